// One TOML settings file in memory: flat key/value lines of the root table, kept line for line
// so that a save leaves everything it does not own as it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

class SettingsFile {
 public:
  // Never fails: a missing or unreadable file gives a document with no lines.
  static SettingsFile Load(const std::string& path);
  // The document for the given file contents, lines split at LF and kept unchanged.
  static SettingsFile Parse(const std::string& path, std::string_view bytes);

  // The raw value text of the first root-table line for key.
  std::optional<std::string> Find(std::string_view key) const;
  bool GetBool(std::string_view key, bool fallback) const;
  int GetInt(std::string_view key, int fallback) const;
  std::string GetString(std::string_view key, const std::string& fallback) const;

  // Replaces the first root-table line for key, or inserts one at the top.
  void Set(std::string_view key, const std::string& value_text);
  void SetString(std::string_view key, std::string_view text);

  // Writes a temporary file beside path and renames it over path, so that a failed write
  // never leaves a half-written file. True when every line reached the disk.
  bool Save() const;

  const std::string& path() const { return path_; }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  // Index of the first root-table line that yields a value for key, and that value.
  std::optional<std::pair<size_t, std::string>> FindLine(std::string_view key) const;

  std::string path_;
  std::vector<std::string> lines_;
};

// The quoted form of text as SetString writes it.
std::string QuoteSettingsString(std::string_view text);

}  // namespace launcher

/*
 * Reads and edits a settings file as a list of raw lines. Load feeds Parse, which only splits; a
 * line is interpreted when a getter or Set looks for a key through FindLine. Set swaps or adds one
 * whole line in memory, and nothing reaches the disk until Save. QuotedValue and
 * QuoteSettingsString must stay inverse to each other, or text changes with each save and load.
 */
#include "launcher/settings/settings_file.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "platform/random.h"

namespace launcher {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

size_t SkipBlanks(std::string_view s, size_t i) {
  while (i < s.size() && IsBlank(s[i])) ++i;
  return i;
}

bool IsTableHeader(std::string_view line) {
  size_t i = SkipBlanks(line, 0);
  return i < line.size() && line[i] == '[';
}

// Starts just after the opening quote and stops at the first unescaped one; whatever follows is
// ignored. Without a closing quote the rest of the line is the value.
std::string QuotedValue(std::string_view s, size_t i) {
  std::string value;
  for (; i < s.size() && s[i] != '"'; ++i) {
    // A backslash as the last character has nothing to escape and is kept.
    if (s[i] != '\\' || i + 1 == s.size()) {
      value += s[i];
      continue;
    }
    const char next = s[++i];
    // Apart from n and t, an escaped character stands for itself, which covers the quote and the
    // backslash.
    value += next == 'n' ? '\n' : next == 't' ? '\t' : next;
  }
  return value;
}

// Cuts a trailing comment and the blanks before it: "3  # note" gives "3".
std::string BareValue(std::string_view s, size_t i) {
  size_t end = s.find('#', i);
  if (end == std::string_view::npos) end = s.size();
  while (end > i && (IsBlank(s[end - 1]) || s[end - 1] == '\r')) --end;
  return std::string(s.substr(i, end - i));
}

// The value one line gives for key, if any.
std::optional<std::string> LineValue(std::string_view line, std::string_view key) {
  // A file written with CR LF reads the same as one written with LF.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  size_t i = SkipBlanks(line, 0);
  // This compares only the beginning; the '=' test below rejects longer keys. Looking for "page"
  // in "page_size = 3" stops at the '_'.
  if (i == line.size() || line.substr(i, key.size()) != key) return std::nullopt;
  i = SkipBlanks(line, i + key.size());
  if (i == line.size() || line[i] != '=') return std::nullopt;
  i = SkipBlanks(line, i + 1);
  // A key with nothing after '=' counts as found with an empty value, which GetInt treats as
  // missing.
  if (i == line.size()) return std::string();
  if (line[i] == '"') return QuotedValue(line, i + 1);
  return BareValue(line, i);
}

}  // namespace

SettingsFile SettingsFile::Load(const std::string& path) {
  // read() reports errors through the stream state, also for a folder in the file's place.
  std::ifstream in(path, std::ios::binary);
  std::string bytes;
  // The last block is usually short: read() then fails, but gcount() still tells how many bytes
  // arrived. A file of 5000 bytes comes as 4096 and 904.
  char buffer[4096];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) bytes.append(buffer, in.gcount());
  return Parse(path, bytes);
}

SettingsFile SettingsFile::Parse(const std::string& path, std::string_view bytes) {
  SettingsFile file;
  file.path_ = path;
  // A final line feed adds no empty line: "a\n" and "a" both give one line, so repeated saves do
  // not lengthen the file.
  while (!bytes.empty()) {
    const size_t end = bytes.find('\n');
    file.lines_.emplace_back(bytes.substr(0, end));
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
  }
  return file;
}

std::optional<std::pair<size_t, std::string>> SettingsFile::FindLine(std::string_view key) const {
  // Keys after the first table header belong to that table, so the search ends there even if the
  // same key follows.
  for (size_t i = 0; i < lines_.size() && !IsTableHeader(lines_[i]); ++i) {
    if (auto value = LineValue(lines_[i], key)) return std::make_pair(i, std::move(*value));
  }
  return std::nullopt;
}

std::optional<std::string> SettingsFile::Find(std::string_view key) const {
  auto found = FindLine(key);
  if (!found) return std::nullopt;
  return std::move(found->second);
}

bool SettingsFile::GetBool(std::string_view key, bool fallback) const {
  auto value = Find(key);
  return value ? *value == "true" : fallback;
}

int SettingsFile::GetInt(std::string_view key, int fallback) const {
  auto value = Find(key);
  if (!value || value->empty()) return fallback;
  char* end = nullptr;
  const long long parsed = std::strtoll(value->c_str(), &end, 10);
  // The whole value must be a number: "12px" stops at the 'p' and gives the fallback.
  if (end != value->c_str() + value->size()) return fallback;
  // Parsing in the wider type lets large values be limited instead of wrapped: 3000000000 becomes
  // INT_MAX, which a caller's clamp then handles.
  if (parsed > INT_MAX) return INT_MAX;
  if (parsed < INT_MIN) return INT_MIN;
  return static_cast<int>(parsed);
}

std::string SettingsFile::GetString(std::string_view key, const std::string& fallback) const {
  auto value = Find(key);
  return value ? std::move(*value) : fallback;
}

void SettingsFile::Set(std::string_view key, const std::string& value_text) {
  std::string line = std::string(key) + " = " + value_text;
  if (auto found = FindLine(key)) {
    lines_[found->first] = std::move(line);
  } else {
    // At the end of the file the new line could fall under a table header, where FindLine would
    // not see it.
    lines_.insert(lines_.begin(), std::move(line));
  }
}

void SettingsFile::SetString(std::string_view key, std::string_view text) {
  Set(key, QuoteSettingsString(text));
}

bool SettingsFile::Save() const {
  char suffix[16];
  // The random part makes it unlikely that two saves at once share a temporary file. The suffix is
  // 13 characters and a final zero, within the 16.
  std::snprintf(suffix, sizeof suffix, ".%08x.tmp", platform::SecureRandom32());
  const std::string temporary = path_ + suffix;
  bool written;
  {
    // Binary mode leaves the line ends to line_end alone. The enclosing block closes the file
    // before it is moved.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    const std::string_view line_end = platform::TextLineEnd();
    for (std::string_view line : lines_) {
      // A line read from a CR LF file ends like every other one.
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      out << line << line_end;
    }
    // Pushes out buffered bytes first, so that good() also covers a failure in writing them.
    out.flush();
    written = out.good();
  }
  // After a failed write the move is not tried, and path_ keeps its old contents.
  if (written && platform::MoveReplace(temporary, path_, nullptr)) return true;
  // This overload of remove reports through the error code instead of throwing; the save has
  // failed either way.
  std::error_code ignored;
  std::filesystem::remove(temporary, ignored);
  return false;
}

// The text a"b becomes "a\"b", which QuotedValue reads back as a"b.
std::string QuoteSettingsString(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    switch (c) {
      case '\\':
      case '"':
        quoted += '\\';
        quoted += c;
        break;
      // A raw line feed would end the line and could start another key; TAB follows it.
      case '\n':
        quoted += "\\n";
        break;
      case '\t':
        quoted += "\\t";
        break;
      default:
        quoted += c;
    }
  }
  return quoted + '"';
}

}  // namespace launcher

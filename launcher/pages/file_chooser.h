// The launcher's own file and folder chooser, drawn in place of the page where the system has
// no chooser (no zenity or kdialog, or one that fails to start). Mouse, keyboard and pad work it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/dialogs.h"

struct ImFont;

namespace launcher {

struct ChooserEntry {
  std::string name;
  bool folder = false;

  bool operator==(const ChooserEntry&) const = default;
};

// Whether a file name matches a filter's pattern: "*.*" and "*" match all; "*.ext" matches the
// extension in any case.
bool MatchesFilter(const std::string& name, const platform::FileFilter& filter);
// What the chooser lists in folder: its sub-folders, then (unless filter is null) its files
// that match filter, each by name without regard to case; hidden names (".name") left out.
std::vector<ChooserEntry> ListFolder(const std::string& folder, const platform::FileFilter* filter);
// A typed or pasted path as a path: spaces and line ends around it, surrounding quotes and a
// "file://" prefix (with its %XX escapes) taken off; relative paths are inside folder.
std::string CleanTypedPath(const std::string& text, const std::string& folder);

class FileChooser {
 public:
  using Chosen = std::function<void(const std::string& path)>;

  // Opens it on start_folder (the home folder when that is not a folder). No filters: it
  // chooses a folder.
  void Open(std::string title, std::vector<platform::FileFilter> filters,
            const std::string& start_folder, Chosen on_chosen);
  bool IsOpen() const { return open_; }
  // Draws it in the content column; calls on_chosen and closes once a choice is made.
  void Draw(float scale, ImFont* title_font);

 private:
  void Enter(const std::string& folder);
  // The path field's text, or an entry: a folder opens, a file (in file mode) is chosen.
  void Take(const std::string& path);
  void Finish(const std::string& path);
  void DrawEntries(float height, float scale);
  bool FolderMode() const { return filters_.empty(); }

  bool open_ = false;
  bool focus_ = false;  // the first frame after opening
  std::string title_;
  std::vector<platform::FileFilter> filters_;
  int filter_ = 0;
  Chosen on_chosen_;
  std::string folder_;
  std::vector<ChooserEntry> entries_;
  std::string typed_;
  std::string error_;
};

}  // namespace launcher

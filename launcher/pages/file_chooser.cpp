/*
 * Lets the player walk through folders and pick a file or folder inside the launcher's window.
 * Draw turns the path field, the rows and the buttons into a path; Take then enters it, refuses it
 * with an error or passes it to Finish, which closes the chooser and calls the callback. Having no
 * filters is what makes it a folder chooser. The typed path ties the parts together: clicking a
 * row writes it and the main button reads it. Open must come before Draw, since it sets the mode
 * and the folder.
 */
#include "launcher/pages/file_chooser.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "launcher/pages/column.h"
#include "launcher/pages/nav_pressed.h"
#include "launcher/pages/text_field.h"
#include "launcher/pages/theme.h"
#include "platform/files.h"
#include "platform/utf8_path.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using platform::PathUtf8;
using platform::Utf8Path;

std::string Lower(std::string text) {
  // tolower is undefined for negative values, which a plain char can hold for non-ASCII bytes,
  // hence the cast.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool IsFolder(const std::string& path) {
  // The error_code overload makes a missing or unreadable folder answer false instead of throwing.
  std::error_code ignored;
  return !path.empty() && fs::is_directory(Utf8Path(path), ignored);
}

// Gives -1 for anything but a hex digit, which PercentDecoded uses as its test.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "%20" becomes 2 * 16 + 0 = 32, a space. A % without two hex digits after it is kept as it
// stands.
std::string PercentDecoded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

bool MatchesFilter(const std::string& name, const platform::FileFilter& filter) {
  const std::string& pattern = filter.pattern;
  if (pattern == "*" || pattern == "*.*") return true;
  // A pattern that doesn't start with "*." has to equal the whole name, case included.
  if (pattern.rfind("*.", 0) != 0) return name == pattern;
  const std::string extension = Lower(pattern.substr(1));
  // For "*.iso" the extension is ".iso", so "Disc.ISO" matches by its last four characters. The
  // name must be longer than the extension, so a bare ".iso" does not.
  return name.size() > extension.size() &&
         Lower(name.substr(name.size() - extension.size())) == extension;
}

std::vector<ChooserEntry> ListFolder(const std::string& folder,
                                     const platform::FileFilter* filter) {
  std::vector<ChooserEntry> entries;
  std::error_code error;
  // An error ends the loop without throwing: a folder that can't be opened gives an empty list,
  // and one that fails midway gives what was read so far.
  for (fs::directory_iterator it(Utf8Path(folder), error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = PathUtf8(it->path().filename());
    if (name.empty() || name[0] == '.') continue;
    std::error_code ignored;
    const bool is_folder = it->is_directory(ignored);  // follows links, as opening it would
    if (is_folder || (filter && MatchesFilter(name, *filter) && !it->is_directory(ignored))) {
      entries.push_back({name, is_folder});
    }
  }
  // Directory order is unspecified. Names that differ just in case are ordered by their exact
  // bytes, so the list comes out the same each time.
  std::sort(entries.begin(), entries.end(), [](const ChooserEntry& a, const ChooserEntry& b) {
    if (a.folder != b.folder) return a.folder;
    const std::string la = Lower(a.name), lb = Lower(b.name);
    return la != lb ? la < lb : a.name < b.name;
  });
  return entries;
}

std::string CleanTypedPath(const std::string& text, const std::string& folder) {
  const fs::path base = Utf8Path(folder);
  const size_t first = text.find_first_not_of(" \t\r\n");
  // Blank text means the current folder itself.
  if (first == std::string::npos) return PathUtf8(base.lexically_normal());
  std::string path = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
  // Both ends must carry the same quote, and the length check keeps a lone quote from counting as
  // a pair.
  if (path.size() >= 2 && (path[0] == '"' || path[0] == '\'') && path.back() == path[0]) {
    path = path.substr(1, path.size() - 2);
  }
  if (path.rfind("file://", 0) == 0) {
    path = PercentDecoded(path.substr(7));
    // file:///C:/games/disc.iso names C:/games/disc.iso.
    if (path.size() >= 3 && path[0] == '/' && path[2] == ':') path.erase(0, 1);
  }
  // An absolute path replaces the folder; a relative one is inside it.
  return PathUtf8((base / Utf8Path(path)).lexically_normal());
}

void FileChooser::Open(std::string title, std::vector<platform::FileFilter> filters,
                       const std::string& start_folder, Chosen on_chosen) {
  open_ = true;
  focus_ = true;
  title_ = std::move(title);
  filters_ = std::move(filters);
  // Reset before Enter, which uses it as an index into the new filters.
  filter_ = 0;
  on_chosen_ = std::move(on_chosen);
  error_.clear();
  Enter(IsFolder(start_folder) ? start_folder : platform::HomeFolder());
}

void FileChooser::Enter(const std::string& folder) {
  // The filter box passes folder_ itself as the argument. The new value is complete before it is
  // assigned, and the argument isn't read afterwards.
  folder_ = PathUtf8(Utf8Path(folder).lexically_normal());
  entries_ = ListFolder(folder_, FolderMode() ? nullptr : &filters_[filter_]);
  typed_ = folder_;
  focus_ = true;
}

// A refused path leaves the listing and the typed text alone, so the player can correct it.
void FileChooser::Take(const std::string& path) {
  error_.clear();
  std::error_code ignored;
  if (IsFolder(path)) {
    Enter(path);
  } else if (!fs::exists(Utf8Path(path), ignored)) {
    error_ = "There is no such file or folder.";
  } else if (FolderMode()) {
    error_ = "That is a file: choose a folder.";
  } else {
    Finish(path);
  }
}

void FileChooser::Finish(const std::string& path) {
  open_ = false;
  // The callback is moved out and the chooser marked closed before the call, so a callback that
  // calls Open again doesn't have its new state wiped.
  Chosen chosen = std::move(on_chosen_);
  on_chosen_ = nullptr;
  if (chosen) chosen(path);
}

void FileChooser::DrawEntries(float height, float scale) {
  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4{1, 1, 1, 0.7f});
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 8 * scale);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {12 * scale, 8 * scale});
  ImGui::BeginChild("##entries", {0, height}, false,
                    ImGuiWindowFlags_NavFlattened | ImGuiWindowFlags_AlwaysUseWindowPadding);
  std::string open_path;
  bool take = false;
  // With the keyboard or pad cursor showing, a folder opens with the cursor on its first row.
  bool focus_row = focus_ && ImGui::GetIO().NavVisible;
  // Acts on the item just drawn and then switches itself off, so the first row gets the cursor, be
  // it the parent row or an entry.
  auto take_focus = [&focus_row] {
    if (!focus_row) return;
    ImGui::SetFocusID(ImGui::GetItemID(), ImGui::GetCurrentWindow());
    ImGui::GetCurrentContext()->NavDisableHighlight = false;
    focus_row = false;
  };
  const fs::path folder = Utf8Path(folder_);
  // A root such as "/" has no relative part and so gets no parent row.
  if (folder.has_relative_path()) {
    if (ImGui::Selectable("..  (up one folder)")) {
      open_path = PathUtf8(folder.parent_path());
      take = true;
    }
    take_focus();
  }
  if (entries_.empty()) {
    ImGui::TextColored(kMutedText, FolderMode() ? "No folders here." : "No matching files here.");
  }
  for (size_t i = 0; i < entries_.size(); ++i) {
    const ChooserEntry& entry = entries_[i];
    const std::string path = PathUtf8(folder / Utf8Path(entry.name));
    const std::string label = entry.folder ? entry.name + platform::PathSeparator() : entry.name;
    ImGui::PushID(static_cast<int>(i));
    if (ImGui::Selectable(label.c_str(), typed_ == path, ImGuiSelectableFlags_AllowDoubleClick)) {
      // A click picks the entry; a double click, Space, Enter or the pad's A opens it.
      const bool click = ImGui::IsMouseReleased(ImGuiMouseButton_Left) ||
                         ImGui::IsMouseClicked(ImGuiMouseButton_Left);
      // A single click stops here: it fills the path field, ready for the main button.
      typed_ = path;
      if (!click || ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
        open_path = path;
        take = true;
      }
    }
    take_focus();
    if (ImGui::IsItemFocused() && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter))) {
      open_path = path;
      take = true;
    }
    ImGui::PopID();
  }
  ImGui::EndChild();
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor();
  // Acting waits until the loop and the child window have ended, because Enter replaces the
  // entries_ being walked and Finish runs outside code.
  if (take) Take(open_path);
}

void FileChooser::Draw(float scale, ImFont* title_font) {
  const float s = scale;
  const ImGuiStyle& style = ImGui::GetStyle();
  ImGui::PushFont(title_font);
  ImGui::TextUnformatted(title_.c_str());
  ImGui::PopFont();
  ImGui::TextColored(kMutedText, "%s",
                     FolderMode() ? "Open a folder, then choose it, or type or paste its path."
                                  : "Open a file, or type or paste its path.");

  // The path field: Enter opens the folder or takes the file it names.
  const bool first = focus_;
  // With the navigation cursor showing, DrawEntries places the focus on a row instead.
  if (first && !ImGui::GetIO().NavVisible) ImGui::SetKeyboardFocusHere();
  const float width = ImGui::GetContentRegionAvail().x;
  if (TextField("##path", "Type or paste a path", &typed_, 0, width,
                ImGuiInputTextFlags_EnterReturnsTrue)) {
    Take(CleanTypedPath(typed_, folder_));
  }
  if (!FolderMode() && filters_.size() > 1) {
    ImGui::SetNextItemWidth(std::min(width, 320 * s));
    if (ImGui::BeginCombo("##filter", filters_[filter_].label.c_str())) {
      for (int i = 0; i < static_cast<int>(filters_.size()); ++i) {
        if (ImGui::Selectable(filters_[i].label.c_str(), i == filter_)) {
          filter_ = i;
          Enter(folder_);
        }
      }
      ImGui::EndCombo();
    }
  }
  if (!error_.empty()) ImGui::TextColored(kRedText, "%s", error_.c_str());

  const float buttons = 42 * s;
  const float bottom = ColumnBottom(s);
  // The list takes what the buttons leave: at scale 1, a 600 high window, spacing 8 and the cursor
  // at 120 give 594 - 42 - 8 - 120 = 424. The floor of three rows keeps it usable in a low window,
  // where the column scrolls.
  const float list = std::max(bottom - buttons - style.ItemSpacing.y - ImGui::GetCursorPosY(),
                              ImGui::GetFrameHeightWithSpacing() * 3);
  DrawEntries(list, s);
  focus_ = false;
  // The path field or a row may have finished the choice this frame, so the buttons must not act
  // on a closed chooser.
  if (!open_) return;

  // Cancel counts here when no item is active, so pressing it while typing doesn't close the
  // chooser.
  if (ImGui::Button("Cancel", {150 * s, buttons}) ||
      (!ImGui::IsAnyItemActive() && (NavPressed(ImGuiNavInput_Cancel)))) {
    open_ = false;
    on_chosen_ = nullptr;
    return;
  }
  const char* main = FolderMode() ? "Choose this folder" : "Open";
  ImGui::SameLine();
  ImGui::SetCursorPosX(ColumnRight() - 200 * s);
  if (ImGui::Button(main, {200 * s, buttons})) {
    const std::string path = CleanTypedPath(typed_, folder_);
    // Take would merely enter a folder, so choosing one goes straight to Finish. Other paths go to
    // Take, which also reports errors.
    if (FolderMode() && IsFolder(path)) {
      Finish(path);
    } else {
      Take(path);
    }
  }
}

}  // namespace launcher

// The game's data files as the pages show them: which are missing from the game folder, looked
// at again every 2 s and when asked, and the panel that offers to get them.
#pragma once

#include <string>
#include <vector>

namespace launcher {

class Launcher;

// The five files of a complete game folder, in the order they are reported.
inline constexpr const char* kRequiredGameFiles[] = {"default.xex", "data.big", "movies.big",
                                                     "movies2.big", "music.big"};
// The names of kRequiredGameFiles missing from folder (a folder in a file's place is missing).
std::vector<std::string> MissingGameFiles(const std::string& folder);

class GameFiles {
 public:
  const std::vector<std::string>& Missing() const { return missing_; }
  bool Complete() const { return missing_.empty(); }
  // Looks at data_folder; now: the user interface's clock.
  void Check(const std::string& data_folder, double now);
  // Looks again once 2 s have passed since the last look, or at once after Recheck.
  void CheckWhenDue(const std::string& data_folder, double now);
  // Asks the next frame to look again.
  void Recheck() { checked_at_ = kLongAgo; }
  double CheckedAt() const { return checked_at_; }
  // Whether data_folder's files differ from what the pages last showed.
  bool Changed(const std::string& data_folder) const;

 private:
  static constexpr double kLongAgo = -10.0;
  std::vector<std::string> missing_;
  double checked_at_ = kLongAgo;
};

// "Install from disc image..." and "Choose folder...".
void DrawGameFilesButtons(Launcher& app);
// The panel at the top of the Play and Host pages while files are missing.
void DrawGameFilesPanel(Launcher& app);

}  // namespace launcher

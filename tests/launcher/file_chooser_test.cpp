// The launcher's own file chooser: what it lists and how it reads a typed or pasted path.
#include "launcher/pages/file_chooser.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/utf8_path.h"
#include "tests/launcher/temp_folder.h"

namespace launcher {
namespace {

using launcher_test::TempFolder;

const platform::FileFilter kDiscImages{"Xbox 360 disc image (*.iso)", "*.iso"};
const platform::FileFilter kAllFiles{"All files", "*.*"};

// Only the last extension counts, so "game.iso.part" fails, and a name that is nothing but the
// extension, ".iso", fails too. "*.*" takes every kind of name, even "README", which has no dot.
TEST(FileChooser, FilterMatchesTheExtensionInAnyCase) {
  const struct {
    const char* name;
    const platform::FileFilter& filter;
    bool matches;
  } cases[] = {
      {"game.iso", kDiscImages, true},   {"GAME.ISO", kDiscImages, true},
      {"Game.Iso", kDiscImages, true},   {"game.iso.part", kDiscImages, false},
      {"gameiso", kDiscImages, false},   {".iso", kDiscImages, false},
      {"notes.txt", kDiscImages, false}, {"notes.txt", kAllFiles, true},
      {"README", kAllFiles, true},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchesFilter(c.name, c.filter), c.matches) << c.name;
}

TEST(FileChooser, ListsFoldersFirstThenMatchingFilesByName) {
  TempFolder folder;
  // Both dot names, the file ".hidden.iso" and the folder ".cache", must stay out of every
  // listing, even though the file's ending fits the filter.
  for (const char* name : {"b.ISO", "a.iso", "notes.txt", ".hidden.iso"}) folder.Write(name, "x");
  for (const char* name : {"Zeta", "alpha", ".cache", "disc.iso"}) {
    std::filesystem::create_directory(folder.File(name));  // "disc.iso" is a folder here
  }
  using Entries = std::vector<ChooserEntry>;
  // The filter applies to files alone, so folders show whatever they are called. Names sort
  // without regard to case: plain byte order would put "Zeta" before "alpha".
  EXPECT_EQ(ListFolder(folder.path(), &kDiscImages), (Entries{{"alpha", true},
                                                              {"disc.iso", true},
                                                              {"Zeta", true},
                                                              {"a.iso", false},
                                                              {"b.ISO", false}}));
  // Six are the three visible folders plus a.iso, b.ISO and notes.txt.
  EXPECT_EQ(ListFolder(folder.path(), &kAllFiles).size(), 6u);
  // A null filter lists folders only.
  EXPECT_EQ(ListFolder(folder.path(), nullptr),
            (Entries{{"alpha", true}, {"disc.iso", true}, {"Zeta", true}}));
  // A folder that cannot be read gives an empty list, not an exception.
  EXPECT_TRUE(ListFolder(folder.File("missing"), &kAllFiles).empty());
}

// Relative text is resolved against the second argument, and empty text gives that folder itself.
// Quotes come off only as a pair, so a single quote mark is kept as a file name.
TEST(FileChooser, TypedOrPastedPaths) {
  const struct {
    const char* text;
    const char* path;
  } cases[] = {
      {"/media/disc/game.iso", "/media/disc/game.iso"},
      {"  /media/disc/game.iso\n", "/media/disc/game.iso"},
      {"\"/media/my disc/game.iso\"", "/media/my disc/game.iso"},
      {"'/media/my disc/game.iso'", "/media/my disc/game.iso"},
      {"file:///media/my%20disc/game%2Eiso", "/media/my disc/game.iso"},
      {"file:///media/100%/x", "/media/100%/x"},  // a lone % stays
      {"game.iso", "/home/ann/game.iso"},
      {"../bob/./game.iso", "/home/bob/game.iso"},
      {"", "/home/ann"},
      {"\"", "/home/ann/\""},
  };
  // In this OS's own form (on Windows with backslashes).
  auto native = [](const std::string& path) {
    // lexically_normal works on the text alone, so none of these paths has to exist.
    return platform::PathUtf8(platform::Utf8Path(path).lexically_normal());
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CleanTypedPath(c.text, "/home/ann"), native(c.path)) << c.text;
  }
}

}  // namespace
}  // namespace launcher

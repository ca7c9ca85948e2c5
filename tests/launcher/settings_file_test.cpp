/*
 * Checks how SettingsFile reads, edits and saves a text file of "key = value" lines. Most tests
 * write a text into a temporary folder, load it through FromText, then compare the found values,
 * the stored lines or the bytes that end up on disk. Lookups and edits reach only the root part,
 * meaning the lines above the first table header. Set and SetString change the lines in memory, so
 * a round trip needs Save and then a second Load.
 */
#include "launcher/settings/settings_file.h"

#include <gtest/gtest.h>

#include <climits>

#include "tests/launcher/temp_folder.h"

namespace launcher {
namespace {

using launcher_test::TempFolder;
using launcher_test::WithLineEnds;

// Goes through a real file, so that the object has a path to which a later Save can write. Each
// call writes the same s.toml, which lets one folder serve many texts in turn.
SettingsFile FromText(const TempFolder& folder, const std::string& text) {
  folder.Write("s.toml", text);
  return SettingsFile::Load(folder.File("s.toml"));
}

struct FindCase {
  const char* text;
  const char* key;
  // nullopt means that the root has no such key, while an empty string means that the key is there
  // with nothing after its equals sign.
  std::optional<std::string> value;
};

TEST(SettingsFileTest, FindFollowsTheValueRules) {
  // The first match wins even if its value is empty, and a table header ends the search. Inside
  // quotes a # is plain text, \n and \t become a line feed and a tab, and an unknown escape loses
  // its backslash, so \q gives q. Without a closing quote the value runs to the end of the line
  // and keeps its trailing spaces, but not the CR.
  const FindCase cases[] = {
      {"net_port = 27360\n", "net_port", "27360"},
      {" \t net_port\t=\t 4000  \t\n", "net_port", "4000"},
      {"net_port=1", "net_port", "1"},  // last line without a line break
      {"net_port = 27360 # default\n", "net_port", "27360"},
      {"net_port = 27360\r\n", "net_port", "27360"},
      {"net_port = #only a comment\n", "net_port", ""},
      {"net_port =\n", "net_port", ""},
      {"net_port = \t \n", "net_port", ""},
      {"net_port\n", "net_port", std::nullopt},
      {"net_port 4000\n", "net_port", std::nullopt},
      {"net_name2 = \"x\"\n", "net_name", std::nullopt},
      {"Net_Port = 1\n", "net_port", std::nullopt},
      {"\n  \nnet_port = 2\n", "net_port", "2"},
      {"net_port = 2\nnet_port = 3\n", "net_port", "2"},
      {"net_port = \nnet_port = 3\n", "net_port", ""},
      {"x = 1\n[table]\nnet_port = 3\n", "net_port", std::nullopt},
      {"  \t[table]\nnet_port = 3\n", "net_port", std::nullopt},
      {"[[array]]\nnet_port = 3\n", "net_port", std::nullopt},
      {"net_name = \"Ann\" trailing words\n", "net_name", "Ann"},
      {"net_name = \"a # b\"\n", "net_name", "a # b"},
      {"net_name = \"say \\\"hi\\\"\"\n", "net_name", "say \"hi\""},
      {"net_name = \"back\\\\slash\"\n", "net_name", "back\\slash"},
      {"net_name = \"line\\nfeed\\ttab\\q\"\n", "net_name", "line\nfeed\ttabq"},
      {"net_name = \"ends in \\", "net_name", "ends in \\"},
      {"net_name = \"no closing quote  \n", "net_name", "no closing quote  "},
      {"net_name = \"crlf\"\r\n", "net_name", "crlf"},
      {"net_name = \"unclosed crlf\r\n", "net_name", "unclosed crlf"},
      {"net_name = \"\"\n", "net_name", ""},
      {"", "net_name", std::nullopt},
  };
  TempFolder folder;
  for (const auto& c : cases) {
    EXPECT_EQ(FromText(folder, c.text).Find(c.key), c.value) << "text: " << c.text;
  }
}

TEST(SettingsFileTest, LoadKeepsEveryLineAsRead) {
  TempFolder folder;
  auto file = FromText(folder, "a = 1\r\n\n# c\n[t]\nlast");
  // Lines are split at LF alone, so the CR stays in the first one and Find and Save have to cope
  // with it.
  EXPECT_EQ(file.lines(), (std::vector<std::string>{"a = 1\r", "", "# c", "[t]", "last"}));
  EXPECT_TRUE(SettingsFile::Load(folder.File("missing.toml")).lines().empty());
  EXPECT_TRUE(SettingsFile::Load(folder.path()).lines().empty());  // a folder, not a file
}

TEST(SettingsFileTest, TypedReads) {
  TempFolder folder;
  auto file = FromText(folder,
                       "t = true\nupper = TRUE\none = 1\nquoted = \"true\"\nempty =\n"
                       "num = 12\nneg = -5\nplus = +7\nhex = 0x10\nbad = 12a\nblank = \" 12\"\n"
                       "tail = \"12 \"\nbig = 99999999999\nsmall = -99999999999\nsign = -\n"
                       "s = \"text\"\n");
  EXPECT_TRUE(file.GetBool("t", false));
  // A key that is present but not exactly true reads as false even when the fallback is true. The
  // fallback counts only for an absent key.
  EXPECT_FALSE(file.GetBool("upper", true));
  EXPECT_FALSE(file.GetBool("one", true));
  EXPECT_TRUE(file.GetBool("quoted", false));
  EXPECT_FALSE(file.GetBool("empty", true));
  EXPECT_TRUE(file.GetBool("absent", true));
  EXPECT_FALSE(file.GetBool("absent", false));

  // Leading blanks and a sign are accepted, but anything left after the digits gives the fallback
  // 42, even the one space in "12 ". Numbers beyond the range of int stop at its limits instead.
  const std::pair<const char*, int> ints[] = {
      {"num", 12},      {"neg", -5},        {"plus", 7},   {"hex", 42},
      {"bad", 42},      {"empty", 42},      {"blank", 12}, {"tail", 42},
      {"big", INT_MAX}, {"small", INT_MIN}, {"sign", 42},  {"absent", 42},
  };
  for (const auto& [key, expected] : ints) EXPECT_EQ(file.GetInt(key, 42), expected) << key;

  EXPECT_EQ(file.GetString("s", "d"), "text");
  EXPECT_EQ(file.GetString("num", "d"), "12");
  EXPECT_EQ(file.GetString("absent", "d"), "d");
}

TEST(SettingsFileTest, SetReplacesTheFirstMatchOrInsertsAtTheTop) {
  TempFolder folder;
  auto file = FromText(folder, "# top\nport = 1 # old comment\nport = 2\n[t]\nname = \"x\"\n");
  file.Set("port", "3");
  // Set takes the value as raw file text, so the caller supplies the quotes. The name under [t] is
  // no match, and the new line goes to the top because below the header it would belong to the
  // table.
  file.Set("name", "\"y\"");
  EXPECT_EQ(file.lines(), (std::vector<std::string>{"name = \"y\"", "# top", "port = 3", "port = 2",
                                                    "[t]", "name = \"x\""}));
  auto empty = FromText(folder, "");
  empty.Set("a", "1");
  EXPECT_EQ(empty.lines(), std::vector<std::string>{"a = 1"});
}

TEST(SettingsFileTest, StringsRoundTripWithoutAddingLines) {
  const std::string texts[] = {"",
                               "plain",
                               "C:\\Games\\Quintora\\",
                               "say \"hi\"",
                               "/home/ann/odd\nname\tfolder",
                               "x\npage = 3",
                               "trailing backslash \\",
                               "\"",
                               "caf\xC3\xA9"};
  TempFolder folder;
  for (const auto& text : texts) {
    auto file = FromText(folder, "");
    file.SetString("join_address", text);
    ASSERT_TRUE(file.Save());
    auto back = SettingsFile::Load(folder.File("s.toml"));
    // An unescaped line break would show up here as a second line, and "x\npage = 3" would then
    // plant a page key in the root.
    ASSERT_EQ(back.lines().size(), 1u) << text;
    EXPECT_EQ(back.Find("join_address"), text);
    EXPECT_EQ(back.Find("page"), std::nullopt);
  }
  EXPECT_EQ(QuoteSettingsString("a\\b\"c\nd\te"), "\"a\\\\b\\\"c\\nd\\te\"");
}

TEST(SettingsFileTest, SaveEndsLinesLikeTheSystemAndLeavesNoTemporaryFile) {
  TempFolder folder;
  auto file = FromText(folder, "keep = 1\r\n[t]\r\nx = 2");
  file.Set("new", "true");
  ASSERT_TRUE(file.Save());
  // Every line, read with CR LF or LF or added, ends with the OS's line break.
  EXPECT_EQ(folder.Read("s.toml"), WithLineEnds("new = true\nkeep = 1\n[t]\nx = 2\n"));
  EXPECT_EQ(folder.Entries(), 1u);
}

TEST(SettingsFileTest, FailedSaveKeepsTheOldFileWhole) {
  TempFolder folder;
  std::filesystem::create_directory(folder.File("s.toml"));  // a rename cannot replace it
  folder.Write("s.toml/inside", "x");
  // Loading a folder gives no lines and no error, so the failure first shows in Save.
  auto file = SettingsFile::Load(folder.File("s.toml"));
  file.Set("a", "1");
  EXPECT_FALSE(file.Save());
  EXPECT_EQ(folder.Read("s.toml/inside"), "x");
  EXPECT_EQ(folder.Entries(), 1u);  // the temporary file is gone again

  auto nowhere = SettingsFile::Load(folder.File("no/such/folder/s.toml"));
  nowhere.Set("a", "1");
  EXPECT_FALSE(nowhere.Save());
}

}  // namespace
}  // namespace launcher

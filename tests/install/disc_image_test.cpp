/*
 * Checks which disc images ReadDiscImage accepts, where it finds the game's files, and the exact
 * message for each refusal. Most tests start from the recipe of a good disc, change one property,
 * write the image to a temporary folder and read it back. Expected offsets and sizes come from the
 * record kept when the image was written. Where a recipe is not enough, bytes of the written file
 * are patched afterwards. The folder must stay alive until the reading is done.
 */
#include "install/disc_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "tests/install/fixture.h"

namespace install {
namespace {

// Messages are compared whole, so a change of wording in the reader has to be made here too.
const char kNotXbox[] = "That file isn't an Xbox 360 disc image.";
const char kCutShort[] = "The disc image is cut short.";
const char kDamaged[] = "The disc image's file table is damaged.";
const char kTitleZero[] =
    "That disc image is a different game (title 00000000); this port needs Quintora (2008).";

// An image that is accepted fails the test here, whatever message the caller goes on to compare.
std::string ReadError(const std::string& path) {
  std::string error;
  std::optional<DiscImage> image = ReadDiscImage(path, &error);
  EXPECT_FALSE(image.has_value());
  return error;
}

std::string ReadError(const discgen::ImageRecipe& recipe) {
  TempDir dir;
  // The folder lives until the return value is ready, so the image is still on disk while it is
  // read.
  return ReadError(WriteImage(dir, recipe).path);
}

// Overwrites bytes of a written image in place.
void Patch(const std::string& path, uint64_t at, const std::vector<uint8_t>& bytes) {
  // Opening for both reading and writing keeps the contents; opening for writing alone would empty
  // the file first.
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(static_cast<std::streamoff>(at));
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The root table of images from discgen starts right after the volume descriptor's sector.
constexpr uint64_t kRootTable = 0x10000 + 2048;

TEST(DiscImage, EveryPartitionBaseIsFoundAndUsedForOffsets) {
  // The last base lies 387 MiB into the file, which is why the recipe asks for a sparse image.
  for (uint64_t base : std::vector<uint64_t>{0, 0x0FD90000, 0x0FDA0000, 0x02080000, 0x18300000}) {
    SCOPED_TRACE(base);
    TempDir dir;
    discgen::ImageRecipe recipe = GameDisc(base);
    recipe.sparse = true;
    Image image = WriteImage(dir, recipe);
    std::string error;
    std::optional<DiscImage> read = ReadDiscImage(image.path, &error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->contents.title, ExpectedTitleId());
    // An ASSERT, because the loop below indexes the list by the number of required files.
    ASSERT_EQ(read->contents.files.size(), kRequiredDiscFiles.size());
    for (size_t i = 0; i < kRequiredDiscFiles.size(); ++i) {
      const DiscFile& f = read->contents.files[i];
      EXPECT_EQ(f.name, kRequiredDiscFiles[i]);
      EXPECT_EQ(f.offset, Written(image, f.name).offset);
      EXPECT_EQ(f.size, Written(image, f.name).size);
      // Offsets count from the start of the file, not of the partition. A reader that left out a
      // large base would fall below it.
      EXPECT_GE(f.offset, base);
    }
  }
}

TEST(DiscImage, OtherFilesAreNotDiscImages) {
  TempDir dir;
  EXPECT_EQ(ReadError(dir.Path("missing.iso")), "Couldn't open the disc image.");
  EXPECT_EQ(ReadError(dir.Path()), "Couldn't open the disc image.");  // a folder
  // A file without a single byte can still be opened, so the message changes from the one for a
  // missing file.
  std::ofstream(dir.Path("empty.iso")).close();
  EXPECT_EQ(ReadError(dir.Path("empty.iso")), kNotXbox);
  // A plain data image: the volume descriptor's places hold something else.
  {
    std::ofstream data(dir.Path("data.iso"), std::ios::binary);
    // 0x20000 bytes reach well past 0x10000, so the place of the first descriptor can be read and
    // is refused for what it holds.
    std::string filler(0x20000, 'x');
    data << filler;
  }
  EXPECT_EQ(ReadError(dir.Path("data.iso")), kNotXbox);
  // A descriptor at a base outside the list is not looked for.
  EXPECT_EQ(ReadError(GameDisc(0x1000)), kNotXbox);
  // Cut inside the 20 magic bytes.
  discgen::ImageRecipe cut = GameDisc();
  // With 19 of the 20 magic bytes the file is not yet known as a disc image, so it is not called
  // cut short. That message starts once the magic is complete, as the test of cut images shows.
  cut.truncate_at = 0x10000 + 19;
  EXPECT_EQ(ReadError(cut), kNotXbox);
}

TEST(DiscImage, RootTableSizeLimits) {
  // The limit of 16777216 bytes (16 MiB) is itself accepted. One byte more, no bytes at all and
  // the largest 32-bit value are refused.
  struct Case {
    uint32_t size;
    const char* error;  // nullptr: accepted
  } cases[] = {{16777216, nullptr}, {16777217, kDamaged}, {0, kDamaged}, {0xFFFFFFFF, kDamaged}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    TempDir dir;
    discgen::ImageRecipe recipe = GameDisc();
    recipe.root_size = c.size;
    recipe.sparse = true;
    Image image = WriteImage(dir, recipe);
    std::string error;
    std::optional<DiscImage> read = ReadDiscImage(image.path, &error);
    EXPECT_EQ(read.has_value(), c.error == nullptr);
    EXPECT_EQ(error, c.error ? c.error : "");
  }
}

TEST(DiscImage, CutShortBeforeTheTableEnds) {
  // The first two ends fall after the magic but inside the descriptor; the size field takes bytes
  // 24 to 27, so an end at 27 lacks its last byte. The third leaves no table at all, and the
  // fourth stops just before the root entry's name length at byte 13.
  for (uint64_t end :
       std::vector<uint64_t>{0x10000 + 21, 0x10000 + 27, kRootTable, kRootTable + 13}) {
    SCOPED_TRACE(end);
    discgen::ImageRecipe recipe = GameDisc();
    recipe.truncate_at = end;
    EXPECT_EQ(ReadError(recipe), kCutShort);
  }
}

TEST(DiscImage, NamesMatchWithoutRegardToCase) {
  TempDir dir;
  discgen::ImageRecipe recipe = GameDisc();
  recipe.files[0].name = "DEFAULT.XEX";
  recipe.files[1].name = "Data.Big";
  recipe.files[4].name = "MuSiC.bIg";
  Image image = WriteImage(dir, recipe);
  std::string error;
  std::optional<DiscImage> read = ReadDiscImage(image.path, &error);
  ASSERT_TRUE(read) << error;
  // The result carries the required spelling, not the one on the disc. Written is asked with the
  // spelling used in the recipe.
  EXPECT_EQ(read->contents.files[0].name, "default.xex");
  EXPECT_EQ(read->contents.files[0].offset, Written(image, "DEFAULT.XEX").offset);
  EXPECT_EQ(read->contents.files[1].name, "data.big");
  EXPECT_EQ(read->contents.files[4].offset, Written(image, "MuSiC.bIg").offset);
}

TEST(DiscImage, EachMissingFileIsNamed) {
  for (std::string_view missing : kRequiredDiscFiles) {
    SCOPED_TRACE(missing);
    discgen::ImageRecipe recipe = GameDisc();
    std::erase_if(recipe.files, [&](const discgen::FileRecipe& f) { return f.name == missing; });
    // A near name does not stand in for the real one.
    recipe.files.emplace_back(std::string(missing) + ".bak", 100);
    EXPECT_EQ(ReadError(recipe), "That disc image isn't Quintora for Xbox 360 (it has no " +
                                     std::string(missing) + ").");
  }
}

TEST(DiscImage, FilesInsideDirectoriesAreNotFound) {
  // The root holds nothing but the GAME directory, so every required file is missing there and the
  // message names default.xex.
  discgen::ImageRecipe nested;
  nested.files.push_back(
      discgen::FileRecipe::Directory("GAME", discgen::GameFiles(ExpectedTitleId())));
  EXPECT_EQ(ReadError(nested),
            "That disc image isn't Quintora for Xbox 360 (it has no default.xex).");

  // A directory carrying a required name does not count as that file.
  discgen::ImageRecipe recipe = GameDisc();
  recipe.files[2] = discgen::FileRecipe::Directory("movies.big", {{"movies.big", 10}});
  EXPECT_EQ(ReadError(recipe),
            "That disc image isn't Quintora for Xbox 360 (it has no movies.big).");
}

TEST(DiscImage, HeadersWithoutATitleCountAsTitleZero) {
  // Size and content are set separately, so the file can be declared shorter than its header, as
  // with 10 bytes, or padded out to 4096.
  auto with_xex = [](uint64_t size, std::vector<uint8_t> content) {
    discgen::ImageRecipe recipe = GameDisc();
    recipe.files[0].size = size;
    recipe.files[0].content = std::move(content);
    return recipe;
  };
  const uint32_t title = ExpectedTitleId();
  std::vector<uint8_t> good = discgen::XexHeader(title);
  discgen::XexRecipe no_info;
  no_info.title = title;
  no_info.execution_info = false;
  std::vector<uint8_t> wrong_magic = good;
  // Turns the magic "XEX2" into "XEX1" and leaves the rest of the header good.
  wrong_magic[3] = '1';
  std::vector<uint8_t> no_headers = good;
  // Bytes 20 to 23 hold the number of optional headers. They end at byte 24, so the 23-byte case
  // below cuts this field one byte short.
  std::fill(no_headers.begin() + 20, no_headers.begin() + 24, 0);
  discgen::XexRecipe beyond;
  beyond.title = title;
  beyond.info_at = 4096 - 15;  // the 16 bytes would run one past the file's end
  discgen::XexRecipe sixty_fifth;
  sixty_fifth.title = title;
  // 64 other headers come first, which makes the wanted key number 65, one past the last that is
  // looked at.
  sixty_fifth.other_headers = 64;

  struct Case {
    const char* what;
    discgen::ImageRecipe recipe;
  } cases[] = {
      {"ten bytes", with_xex(10, good)},
      {"23 bytes", with_xex(23, good)},
      {"no execution information", with_xex(4096, discgen::XexHeader(no_info))},
      {"not XEX2", with_xex(4096, wrong_magic)},
      {"no optional headers", with_xex(4096, no_headers)},
      {"record past the end", with_xex(4096, discgen::XexHeader(beyond))},
      {"key after the first 64", with_xex(4096, discgen::XexHeader(sixty_fifth))},
      {"header table past the file", with_xex(40, good)},
  };
  // None of these headers gets a message of its own: each reads as a different game with title 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadError(c.recipe), kTitleZero);
  }

  // The key as the 64th header is still looked at, and the record may end the file exactly.
  discgen::XexRecipe sixty_fourth;
  sixty_fourth.title = title;
  sixty_fourth.other_headers = 63;
  std::vector<uint8_t> last = discgen::XexHeader(sixty_fourth);
  // The same header is tried in a larger file and in one that ends with the header's last byte.
  for (const auto& recipe : {with_xex(4096, last), with_xex(last.size(), last)}) {
    TempDir dir;
    std::string error;
    EXPECT_TRUE(ReadDiscImage(WriteImage(dir, recipe).path, &error)) << error;
  }
}

TEST(DiscImage, AnotherGameShowsItsTitle) {
  discgen::ImageRecipe recipe = GameDisc();
  recipe.files[0].content = discgen::XexHeader(0x4D5307E6);
  EXPECT_EQ(
      ReadError(recipe),
      "That disc image is a different game (title 4D5307E6); this port needs Quintora (2008).");
  // A small title keeps its leading zeros in the message.
  recipe.files[0].content = discgen::XexHeader(0x0000ABCD);
  EXPECT_EQ(
      ReadError(recipe),
      "That disc image is a different game (title 0000ABCD); this port needs Quintora (2008).");
}

TEST(DiscImage, CyclicTableIsWalkedOnceAndEnds) {
  TempDir dir;
  discgen::ImageRecipe recipe = GameDisc();
  recipe.cyclic = true;
  std::string error;
  std::optional<DiscImage> read = ReadDiscImage(WriteImage(dir, recipe).path, &error);
  ASSERT_TRUE(read) << error;
  // Five entries, one for each required file: meeting an entry again through the cycle adds
  // nothing to the list.
  EXPECT_EQ(read->contents.files.size(), 5u);
}

TEST(DiscImage, LargeTableWithEveryEntryReachable) {
  TempDir dir;
  discgen::ImageRecipe recipe = GameDisc();
  // Guards the other side of the cycle check: whatever ends a cyclic walk must not cut off an
  // honest table of more than 10000 entries.
  recipe.cyclic = true;
  // Subtree fields reach 256 KiB into the table; fill most of that.
  for (int i = 0; i < 10000; ++i) recipe.files.emplace_back("extra" + std::to_string(i), 0);
  Image image = WriteImage(dir, recipe);
  std::string error;
  std::optional<DiscImage> read = ReadDiscImage(image.path, &error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(read->contents.files[4].offset, Written(image, "music.big").offset);
}

TEST(DiscImage, UnusedSlotsAndEntriesPastTheTableAreSkipped) {
  {
    TempDir dir;
    Image image = WriteImage(dir, GameDisc());
    // 0xFFFF in this field marks an unused slot, so the walk passes over the root entry and
    // default.xex is not found.
    Patch(image.path, kRootTable, {0xFF, 0xFF});  // the root entry's left field
    EXPECT_EQ(ReadError(image.path),
              "That disc image isn't Quintora for Xbox 360 (it has no default.xex).");
  }
  {
    // A table one byte too short for its root entry's name.
    TempDir dir;
    discgen::ImageRecipe recipe = GameDisc();
    Image image = WriteImage(dir, recipe);
    std::string error;
    // Reading the image before the patch shows that it was good, so the failure below comes from
    // the new size alone.
    std::optional<DiscImage> full = ReadDiscImage(image.path, &error);
    ASSERT_TRUE(full) << error;
    std::ifstream in(image.path, std::ios::binary);
    in.seekg(kRootTable + 13);
    int name_length = in.get();
    // An entry has 14 bytes before its name, the last of them the name's length. A name of 11
    // bytes would end at 25, so the table is cut to 24.
    uint32_t cut = static_cast<uint32_t>(14 + name_length - 1);
    // The size is stored low byte first. Two bytes are enough, since a one-byte name length gives
    // at most 14 + 255 - 1 = 268.
    Patch(image.path, 0x10000 + 24,
          {static_cast<uint8_t>(cut), static_cast<uint8_t>(cut >> 8), 0, 0});
    // The entry that no longer fits is skipped, so the message speaks of a missing file and not of
    // a damaged table.
    EXPECT_EQ(ReadError(image.path),
              "That disc image isn't Quintora for Xbox 360 (it has no default.xex).");
  }
}

TEST(DiscImage, TitleTextIsEightUpperCaseDigits) {
  EXPECT_EQ(TitleText(0), "00000000");
  EXPECT_EQ(TitleText(0xABCDEF01), "ABCDEF01");
  EXPECT_EQ(TitleText(0x1F), "0000001F");
}

}  // namespace
}  // namespace install

#include "platform/binary_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/install/fixture.h"

namespace platform {
namespace {

std::string Bytes(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>(i * 131 + i / 251);
  return s;
}

// Copies source[offset, offset + count) in steps of step bytes; what arrived at the other end.
std::string CopyInSteps(const std::string& from, const std::string& to, uint64_t offset,
                        size_t count, size_t step, size_t* last_count) {
  auto in = InputFile::Open(from);
  auto out = OutputFile::Create(to);
  EXPECT_TRUE(in && out);
  std::vector<char> buffer(step);
  for (size_t done = 0; done < count;) {
    size_t n = std::min(step, count - done);
    std::optional<size_t> got =
        out->CopyFrom(*in, offset + done, std::span<char>(buffer.data(), n));
    EXPECT_TRUE(got);
    *last_count = got.value_or(0);
    done += n;
    if (*last_count < n) break;
  }
  EXPECT_TRUE(out->Close());
  return install::ReadAll(to);
}

TEST(BinaryFiles, StepwiseCopiesWithinAndAcrossFileSystems) {
  install::TempDir here;
  std::vector<std::string> targets = {here.Path("out")};
  // tmpfs refuses the kernel copy from another file system: the buffer carries the bytes.
  std::unique_ptr<install::TempDir> shm;
  if (std::filesystem::is_directory("/dev/shm")) {
    shm = std::make_unique<install::TempDir>("/dev/shm");
    targets.push_back(shm->Path("out"));
  }
  const std::string data = Bytes(3 * 65536 + 77);
  std::ofstream(here.Path("in"), std::ios::binary) << data;
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    size_t last = 0;
    // From an odd 2 KiB sector (through the buffer) and from a page boundary (the kernel's
    // copy where the file systems allow it).
    for (const uint64_t offset : {2048u, 65536u}) {
      EXPECT_TRUE(CopyInSteps(here.Path("in"), target, offset, 100000, 65536, &last) ==
                  data.substr(offset, 100000))
          << offset;
      EXPECT_EQ(last, 100000u - 65536);
    }
    // Asking past the end gives what is there, then a short count.
    EXPECT_TRUE(CopyInSteps(here.Path("in"), target, 3, data.size(), 65536, &last) ==
                data.substr(3));
    EXPECT_EQ(last, (data.size() - 3) % 65536);
  }
}

TEST(BinaryFiles, ReadAtStopsAtTheEnd) {
  install::TempDir dir;
  std::ofstream(dir.Path("f"), std::ios::binary) << "0123456789";
  auto in = InputFile::Open(dir.Path("f"));
  ASSERT_TRUE(in);
  char buffer[8];
  EXPECT_EQ(in->ReadAt(6, buffer, sizeof buffer), 4u);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_EQ(in->ReadAt(10, buffer, 1), 0u);
  EXPECT_EQ(in->ReadAt(~0ull >> 1, buffer, 1), 0u);
  EXPECT_EQ(InputFile::Open(dir.Path("none")), nullptr);
  EXPECT_EQ(OutputFile::Create(dir.Path("no/such/folder/f")), nullptr);
}

TEST(BinaryFiles, FullDiskIsAWriteFailure) {
  if (!install::IsRoot()) GTEST_SKIP() << "needs root to mount a small tmpfs";
  install::TempDir dir;
  install::Mount small(dir.Path("small"), "size=1m");
  if (!small.mounted()) GTEST_SKIP() << "cannot mount a tmpfs";
  std::ofstream(dir.Path("in"), std::ios::binary) << Bytes(3 * 1048576);
  // Both the kernel copy (same tmpfs) and the buffered one (from another file system) fail.
  std::ofstream(dir.Path("small/in"), std::ios::binary) << Bytes(300000);
  for (const std::string& source : {dir.Path("in"), dir.Path("small/in")}) {
    SCOPED_TRACE(source);
    auto in = InputFile::Open(source);
    auto out = OutputFile::Create(dir.Path("small/out"));
    ASSERT_TRUE(in && out);
    std::vector<char> buffer(262144);
    bool failed = false;
    for (uint64_t at = 0; at < 3 * 1048576 && !failed; at += buffer.size()) {
      std::optional<size_t> got = out->CopyFrom(*in, at % 262144, buffer);
      failed = !got;
    }
    EXPECT_TRUE(failed);
    out.reset();
    std::filesystem::remove(dir.Path("small/out"));
  }
}

}  // namespace
}  // namespace platform

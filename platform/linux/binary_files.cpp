#include "platform/binary_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

int Fd(intptr_t handle) { return static_cast<int>(handle); }

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::unique_ptr<InputFile> InputFile::Open(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::unique_ptr<InputFile>(new InputFile(fd));
}

InputFile::~InputFile() { close(Fd(handle_)); }

size_t InputFile::ReadAt(uint64_t offset, void* out, size_t size) {
  char* to = static_cast<char*>(out);
  size_t got = 0;
  while (got < size) {
    ssize_t n = pread(Fd(handle_), to + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

std::unique_ptr<OutputFile> OutputFile::Create(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  return std::unique_ptr<OutputFile>(new OutputFile(fd));
}

OutputFile::~OutputFile() {
  if (handle_ >= 0) close(Fd(handle_));
}

std::optional<size_t> OutputFile::CopyFrom(InputFile& from, uint64_t offset,
                                           std::span<char> buffer) {
  size_t done = 0;
  // The kernel's copy is slower than the buffer from a source offset that is not a multiple of
  // the page size (a disc's files start at any 2 KiB sector): such a copy goes through the
  // buffer.
  static const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  const bool aligned = offset % page == 0;
  while (kernel_copy_ && aligned && done < buffer.size()) {
    off_t at = static_cast<off_t>(offset + done);
    ssize_t n =
        copy_file_range(Fd(from.handle_), &at, Fd(handle_), nullptr, buffer.size() - done, 0);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n == 0) return done;
    if (errno == EINTR) continue;
    // Some file systems refuse, and the failure may be the image's or ours: carry the rest
    // through the buffer, where a read error shows as a short count and a write error as such.
    kernel_copy_ = false;
  }
  if (done == buffer.size()) return done;
  size_t got = from.ReadAt(offset + done, buffer.data(), buffer.size() - done);
  if (!WriteAll(Fd(handle_), buffer.data(), got)) return std::nullopt;
  return done + got;
}

bool OutputFile::Close() {
  int fd = Fd(handle_);
  handle_ = -1;
  return close(fd) == 0;
}

}  // namespace platform

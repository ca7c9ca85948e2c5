#include "platform/binary_files.h"

#include <windows.h>

#include "platform/windows/wide_text.h"

namespace platform {
namespace {

HANDLE Native(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

bool WriteAll(HANDLE file, const char* data, size_t size) {
  while (size > 0) {
    const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(file, data, chunk, &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

}  // namespace

std::unique_ptr<InputFile> InputFile::Open(const std::string& path) {
  HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  return std::unique_ptr<InputFile>(new InputFile(reinterpret_cast<intptr_t>(file)));
}

InputFile::~InputFile() { CloseHandle(Native(handle_)); }

size_t InputFile::ReadAt(uint64_t offset, void* out, size_t size) {
  char* to = static_cast<char*>(out);
  size_t got = 0;
  while (got < size) {
    // The position travels with each read, so no shared file pointer is relied on.
    OVERLAPPED at{};
    const uint64_t position = offset + got;
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    const size_t left = size - got;
    const DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    DWORD n = 0;
    if (!ReadFile(Native(handle_), to + got, chunk, &n, &at) || n == 0) break;
    got += n;
  }
  return got;
}

std::unique_ptr<OutputFile> OutputFile::Create(const std::string& path) {
  HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  return std::unique_ptr<OutputFile>(new OutputFile(reinterpret_cast<intptr_t>(file)));
}

OutputFile::~OutputFile() {
  if (handle_ != -1) CloseHandle(Native(handle_));
}

// Windows copies between handles only whole files, so every byte goes through the buffer.
std::optional<size_t> OutputFile::CopyFrom(InputFile& from, uint64_t offset,
                                           std::span<char> buffer) {
  const size_t got = from.ReadAt(offset, buffer.data(), buffer.size());
  if (!WriteAll(Native(handle_), buffer.data(), got)) return std::nullopt;
  return got;
}

bool OutputFile::Close() {
  HANDLE file = Native(handle_);
  handle_ = -1;
  return CloseHandle(file) != 0;
}

}  // namespace platform

// Binary files read at any position and written from the start, with a copy between them that
// stays inside the kernel where the OS can do that. Paths are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace platform {

// Opened for reading, shared with other readers and writers.
class InputFile {
 public:
  static std::unique_ptr<InputFile> Open(const std::string& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Reads up to size bytes at offset; fewer only at the end of the file or on an error.
  size_t ReadAt(uint64_t offset, void* out, size_t size);

 private:
  friend class OutputFile;
  explicit InputFile(intptr_t handle) : handle_(handle) {}
  intptr_t handle_;
};

// Created (or truncated) for writing; each write appends.
class OutputFile {
 public:
  static std::unique_ptr<OutputFile> Create(const std::string& path);
  ~OutputFile();  // closes without reporting
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Appends up to buffer.size() bytes of from, read at offset; buffer carries them where the
  // kernel cannot copy by itself. The count copied (short only at the end of from or on a read
  // error), or nothing when writing failed.
  std::optional<size_t> CopyFrom(InputFile& from, uint64_t offset, std::span<char> buffer);
  // Closes the file; false when the last writes could not be stored.
  bool Close();

 private:
  explicit OutputFile(intptr_t handle) : handle_(handle) {}
  intptr_t handle_;
  bool kernel_copy_ = true;
};

}  // namespace platform

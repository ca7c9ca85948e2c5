// File-system facts that the C++ library does not give portably.
// Paths are UTF-8 byte strings on every OS.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Folder of the running executable, without a trailing separator.
std::string ExecutableFolder();
// The user's account name; empty when unknown.
std::string AccountName();
// The user's home folder; empty when unknown.
std::string HomeFolder();
// Bytes free to this user on the volume holding path.
std::optional<uint64_t> FreeSpace(const std::string& path);
// Renames from over to, replacing to if it exists; error text on failure.
bool MoveReplace(const std::string& from, const std::string& to, std::string* error);
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// The file name of a program of this OS: "quintora" here, "quintora.exe" on Windows.
std::string ExecutableFileName(const std::string& stem);
// Path separator of this OS.
char PathSeparator();
// The line break of this OS's text files: "\n", or "\r\n" on Windows.
const char* TextLineEnd();

}  // namespace platform

// Command lines: how one argument is quoted for the Windows command-line parser, and the
// program's own arguments as UTF-8 on every OS.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Quotes one argument so that CommandLineToArgvW and the C runtime's splitting give it back
// unchanged. UTF-8 in and out: only ASCII characters are special, so UTF-16 gives the same.
std::string QuoteArgument(std::string_view argument);

// Each argument quoted, joined by single spaces: with the program path first, a command line.
std::string JoinArguments(const std::vector<std::string>& arguments);

// The arguments after the program name, UTF-8 (main's argv on POSIX; on Windows the UTF-16
// command line, since argv there is in the ANSI code page).
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace platform

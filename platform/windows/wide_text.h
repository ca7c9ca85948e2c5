// UTF-8 inside the program, UTF-16 at the Windows boundary (paths, command lines, titles).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Invalid UTF-8 bytes become replacement characters.
std::wstring Widen(std::string_view text);
// Unpaired surrogates become replacement characters.
std::string Narrow(std::wstring_view text);
// The system's message for an error code from GetLastError or WSAGetLastError, in UTF-8.
std::string SystemErrorText(unsigned long code);

}  // namespace platform

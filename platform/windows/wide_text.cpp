/*
 * Converts between UTF-8 and UTF-16 by calling the Windows converter twice, first to measure and
 * then to fill, and turns system error codes into UTF-8 text by way of Narrow.
 */
#include "platform/windows/wide_text.h"

#include <windows.h>

namespace platform {

std::wstring Widen(std::string_view text) {
  // The converter treats a length of 0 as an error, so empty text must return here.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring out(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), units);
  return out;
}

std::string Narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), bytes, nullptr, nullptr);
  return out;
}

std::string SystemErrorText(unsigned long code) {
  wchar_t* message = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  // On failure length is 0 and message stays null, which LocalFree accepts.
  std::string text = length ? Narrow(std::wstring_view(message, length)) : std::string();
  LocalFree(message);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  // If code 99999 has no message, the result is "error 99999".
  return text.empty() ? "error " + std::to_string(code) : text;
}

}  // namespace platform

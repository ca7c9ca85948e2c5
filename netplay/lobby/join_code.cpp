/*
 * Packs an IPv4 address and a port into one 48-bit number, the address in the upper 32 bits, and
 * spells it in base 32; parsing runs the same steps backwards.
 */
#include "netplay/lobby/join_code.h"

#include "platform/socket.h"

namespace netplay {
namespace {

constexpr char kAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
constexpr int kDigits = 10;

int DigitValue(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (c == 'O') c = '0';
  if (c == 'L' || c == 'I') c = '1';
  for (int i = 0; i < 32; ++i) {
    if (kAlphabet[i] == c) return i;
  }
  return -1;
}

}  // namespace

std::string MakeJoinCode(const std::string& address, uint16_t port) {
  const auto ip = platform::ParseIpv4(address);
  if (!ip) return {};
  const uint64_t v = (uint64_t{*ip} << 16) | port;
  std::string code;
  for (int k = 0; k < kDigits; ++k) {
    if (k == 5) code += '-';
    // Ten digits hold 50 bits, so the shifts run from 45 down to 0 and the first digit is at most
    // 7.
    code += kAlphabet[(v >> (45 - 5 * k)) & 31];
  }
  return code;
}

std::optional<JoinTarget> ParseJoinCode(const std::string& text) {
  uint64_t v = 0;
  int digits = 0;
  for (char c : text) {
    if (c == ' ' || c == '-') continue;
    const int value = DigitValue(c);
    if (value < 0 || ++digits > kDigits) return std::nullopt;
    v = v * 32 + static_cast<uint64_t>(value);
  }
  const auto port = static_cast<uint16_t>(v & 0xFFFF);
  // A first digit of 8 or more reaches bit 48, beyond any address.
  if (digits != kDigits || v >= (uint64_t{1} << 48) || port == 0) return std::nullopt;
  return JoinTarget{platform::Ipv4ToText(static_cast<uint32_t>(v >> 16)), port};
}

}  // namespace netplay

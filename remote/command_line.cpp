/*
 * Turns the program's arguments into a CommandLine and splits a join address into host and port.
 * ParseCommandLine first collects the option values, then checks the port and the address, and
 * sets the mode last, so a result with a mode other than kUsage has passed those checks. Numbers
 * go through LeadingNumber, which ignores whatever follows the digits; ports outside 16 bits are
 * refused, other numbers are clamped to int.
 */
#include "remote/command_line.h"

#include <climits>
#include <optional>

namespace remote {

const char kUsageText[] =
    "quintora_net --join <address>[:port] [--name <name>] [--slot <1-3>] [--wait <seconds>]\n"
    "quintora_net --test-host [--port <port>] [--name <name>]\n"
    "--stats starts join mode with the statistics shown; F3 shows or hides them";

namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The signed leading number, or nothing when there are no digits; saturates at the int64 ends.
std::optional<int64_t> LeadingNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size() || !IsDigit(text[i])) return std::nullopt;
  int64_t value = 0;
  constexpr int64_t kLimit = int64_t{1} << 40;  // far beyond every range read here
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    // Once the limit is reached, further digits are passed over without being added, so a long run
    // cannot overflow. The value then is at least 2^40, still outside int and the port range, so
    // callers clamp or refuse it.
    if (value < kLimit) value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

std::optional<uint16_t> ReadPort(const std::string& text) {
  const auto value = LeadingNumber(text);
  // "80x" gives 80, while "", "x" and "65536" give nothing.
  if (!value || *value < 0 || *value > 65535) return std::nullopt;
  return static_cast<uint16_t>(*value);
}

}  // namespace

int ReadLeadingInt(const std::string& text) {
  const int64_t value = LeadingNumber(text).value_or(0);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

JoinAddress ParseJoinAddress(const std::string& address) {
  JoinAddress result;
  std::string port_text;
  bool has_port = false;
  if (!address.empty() && address[0] == '[') {
    const size_t close = address.find(']');
    // In "[::1]:27361" the bracket closes at 4, so the host is the 3 characters from 1 and the
    // port text starts at 6. Without a closing bracket the whole rest is the host.
    result.host = address.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    // "]:" followed by at least one character names the port.
    if (close != std::string::npos && close + 2 < address.size() && address[close + 1] == ':') {
      port_text = address.substr(close + 2);
      has_port = true;
    }
  } else if (const size_t colon = address.find(':');
             colon != std::string::npos && address.find(':', colon + 1) == std::string::npos) {
    // Exactly one colon. "host:" leaves an empty port text, which ReadPort refuses, so ok becomes
    // false.
    result.host = address.substr(0, colon);
    port_text = address.substr(colon + 1);
    has_port = true;
  } else {
    result.host = address;
  }
  if (has_port) {
    const auto port = ReadPort(port_text);
    result.ok = port.has_value();
    if (port) result.port = *port;
  }
  return result;
}

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  Mode mode = Mode::kUsage;
  std::string port_text;
  bool port_given = false;
  // Runs before any option is read: one overlong argument anywhere gives the usage result.
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i].size() > kMaxArgumentBytes) return CommandLine{};
  }
  for (size_t i = 0; i < arguments.size(); ++i) {
    // value() moves i past what it returns, so a value is not read as an option too: "--name
    // --stats" sets the name to "--stats".
    const std::string& a = arguments[i];
    // An option's value is the next argument, or empty when the option comes last.
    auto value = [&]() -> std::string { return i + 1 < arguments.size() ? arguments[++i] : ""; };
    if (a == "--join") {
      line.address = value();
      mode = Mode::kJoin;
    } else if (a == "--test-host") {
      mode = Mode::kTestHost;
    } else if (a == "--port") {
      port_text = value();
      port_given = true;
    } else if (a == "--name") {
      line.name = value();
    } else if (a == "--slot") {
      line.slot = ReadLeadingInt(value());
    } else if (a == "--wait") {
      line.wait = ReadLeadingInt(value());
    } else if (a == "--stats") {
      line.stats = true;
    }
  }
  if (port_given) {
    // Checked after the loop, so the last of several --port options counts.
    const auto port = ReadPort(port_text);
    if (!port) return CommandLine{};
    line.port = *port;
  }
  if (mode == Mode::kJoin && !line.address.empty()) {
    const JoinAddress join = ParseJoinAddress(line.address);
    if (!join.ok) return CommandLine{};
    line.join_host = join.host;
    line.join_port = join.port;
    line.mode = Mode::kJoin;
  } else if (mode == Mode::kTestHost) {
    line.mode = Mode::kTestHost;
  }
  return line;
}

}  // namespace remote

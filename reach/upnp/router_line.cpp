#include "reach/upnp/router_line.h"

#include "reach/upnp/public_address.h"

namespace reach {

std::string PublicAddress(const std::optional<RouterPort>& result,
                          const std::string& announcer_external_address) {
  if (result && !result->external_address.empty() &&
      !IsNonPublicAddress(result->external_address)) {
    return result->external_address;
  }
  if (!announcer_external_address.empty() && !IsNonPublicAddress(announcer_external_address)) {
    return announcer_external_address;
  }
  return {};
}

std::string RouterLine(uint16_t port, bool job_running, const std::optional<RouterPort>& result,
                       const std::string& first_local_address, const std::string& public_address) {
  const std::string n = std::to_string(port);
  const bool public_known = !public_address.empty();
  if (job_running) return "Asking your router to open port " + n + "...";
  if (result && result->opened) {
    if (!result->external_address.empty() && IsNonPublicAddress(result->external_address)) {
      return "Your router opened port " + n +
             ", but it sits behind another router or your provider's network, so friends over "
             "the internet probably can't reach you.";
    }
    return "Port " + n + " is open on your router" +
           (public_known ? ": friends anywhere can join with this code."
                         : ". Send friends your public IP address to join with.");
  }
  std::string line;
  if (result && !result->message.empty()) line = result->message + " ";
  line += "For friends over the internet, forward TCP port " + n + " to " +
          (first_local_address.empty() ? "this PC" : first_local_address) + " on your router" +
          (public_known ? "." : " and send them your public IP address.");
  return line;
}

}  // namespace reach

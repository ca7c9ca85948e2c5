// Which of this computer's addresses the lobby offers and the router job uses.
#include <gtest/gtest.h>

#include "launcher/online/local_addresses.h"

namespace launcher {
namespace {

platform::Ipv4Adapter Adapter(uint32_t address, bool gateway, bool up = true,
                              bool loopback = false) {
  platform::Ipv4Adapter a;
  a.address = address;
  a.prefix_length = 24;
  a.up = up;
  a.loopback = loopback;
  a.has_default_gateway = gateway;
  return a;
}

TEST(LocalAddresses, GatewayAdaptersFirstAndAloneInAdapterOrder) {
  const std::vector<platform::Ipv4Adapter> adapters = {
      Adapter(0x0A000005, false),              // 10.0.0.5
      Adapter(0xC0A80114, true),               // 192.168.1.20
      Adapter(0x7F000001, false, true, true),  // loopback
      Adapter(0xA9FE0102, true),               // 169.254.1.2, link-local
      Adapter(0xC0A80201, false, false),       // down
      Adapter(0xAC100001, true),               // 172.16.0.1
  };
  EXPECT_EQ(LocalAddresses(adapters), (std::vector<std::string>{"192.168.1.20", "172.16.0.1"}));
}

TEST(LocalAddresses, WithoutGatewaysTheOthersInOrder) {
  EXPECT_EQ(LocalAddresses({Adapter(0x0AD50901, false), Adapter(0x0A000005, false),
                            Adapter(0xA9FE0102, false)}),
            (std::vector<std::string>{"10.213.9.1", "10.0.0.5"}));
  EXPECT_TRUE(LocalAddresses({Adapter(0x7F000001, false, true, true)}).empty());
  EXPECT_TRUE(LocalAddresses({}).empty());
}

}  // namespace
}  // namespace launcher

// Hostile connections next to real joiners. The reliability figures are printed, not asserted
// on time.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "netplay/lobby/query_lobby.h"
#include "tests/lobby/lobby_test_support.h"

namespace netplay {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool kAddressSanitizer = false;
#endif

using testing::Chatters;
using testing::Eventually;

size_t CountEntries(const char* folder) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

long StatusKb(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  }
  return -1;
}

// The number of each chatter's latest line in a chat history (-1 when none is there).
std::array<int, 3> LatestLines(const std::vector<ChatLine>& chat) {
  std::array<int, 3> latest{-1, -1, -1};
  for (const ChatLine& line : chat) {
    int who = 0, n = 0;
    if (std::sscanf(line.text.c_str(), "chatter %d line %d", &who, &n) == 2 && who >= 0 &&
        who < 3) {
      latest[who] = std::max(latest[who], n);
    }
  }
  return latest;
}

platform::Socket Connect(uint16_t port) {
  auto s = platform::Socket::Create(platform::AddressFamily::kIPv4, platform::SocketType::kStream);
  s.Connect(platform::SocketAddress::FromIpv4(0x7F000001, port));
  return s;
}

class LobbyReliability : public testing::ThreeJoiners {};

TEST_F(LobbyReliability, HostileConnectionsNextToChattingJoiners) {
  Chatters chatting({bo.get(), cy.get(), di.get()});

  // Baseline with one finished query connection in the list, as there will be at the end.
  ASSERT_TRUE(QueryLobby("127.0.0.1", host->Port(), 2000));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const size_t threads_before = CountEntries("/proc/self/task");
  const size_t fds_before = CountEntries("/proc/self/fd");
  const long rss_before = StatusKb("VmRSS");
  const auto said_before = LatestLines(host->GetChat());

  std::atomic<bool> sampling{true};
  long rss_peak = rss_before;
  size_t threads_peak = 0, fds_peak = 0;
  std::thread sampler([&] {
    while (sampling) {
      rss_peak = std::max(rss_peak, StatusKb("VmRSS"));
      threads_peak = std::max(threads_peak, CountEntries("/proc/self/task"));
      fds_peak = std::max(fds_peak, CountEntries("/proc/self/fd"));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });

  constexpr int kHostile = 300;
  std::vector<platform::Socket> hostile;
  for (int i = 0; i < kHostile; ++i) {
    platform::Socket s = Connect(host->Port());
    std::vector<uint8_t> bytes;
    switch (i % 4) {
      case 0:  // idle: never sends
        break;
      case 1:  // garbage first frame
        bytes = {0x10, 0, 0, 0, 0xEE};
        bytes.resize(5 + 16, static_cast<uint8_t>(i));
        break;
      case 2:  // announces 8 MiB, then silence
        bytes = {0, 0, 0x80, 0, kLobbyChat};
        break;
      case 3:  // half a header, then gone
        bytes = {3, 0};
        break;
    }
    if (!bytes.empty()) SendAll(s, bytes.data(), bytes.size());
    if (i % 4 != 3) hostile.push_back(std::move(s));  // the half-open ones close here
  }

  // The host drops every hostile connection on its own (the first-message wait is 5 s).
  for (auto& s : hostile) {
    s.SetReceiveTimeout(15000);
    uint8_t byte;
    EXPECT_EQ(s.Receive(&byte, 1), 0);
  }
  hostile.clear();
  sampling = false;
  sampler.join();

  const LobbyState state = host->GetState();
  EXPECT_EQ(state.player_names, (std::array<std::string, 4>{"Ana", "Bo", "Cy", "Di"}));
  const auto said_after = LatestLines(host->GetChat());
  chatting.Stop();
  for (int i = 0; i < 3; ++i) EXPECT_GT(said_after[i], said_before[i]) << "joiner " << i;

  // The next connection prunes the finished peers.
  ASSERT_TRUE(QueryLobby("127.0.0.1", host->Port(), 2000));
  EXPECT_TRUE(Eventually([&] {
    return CountEntries("/proc/self/task") <= threads_before - 3 &&  // the chatters stopped
           CountEntries("/proc/self/fd") <= fds_before;
  }));
  const size_t threads_after = CountEntries("/proc/self/task");
  const size_t fds_after = CountEntries("/proc/self/fd");
  EXPECT_EQ(threads_after, threads_before - 3);
  EXPECT_EQ(fds_after, fds_before);
  // A host that allocated each announced 8 MiB would grow by 600 MiB here. AddressSanitizer's
  // quarantine keeps freed memory resident, so its figure says nothing about the host.
  if (!kAddressSanitizer) {
    EXPECT_LT(rss_peak - rss_before, 64 * 1024);
  }

  std::printf(
      "lobby reliability, %d hostile connections (idle, garbage, 8 MiB header, half-open):\n"
      "  threads: %zu before, %zu at peak, %zu after (3 chatter threads stopped)\n"
      "  descriptors: %zu before, %zu at peak, %zu after\n"
      "  resident memory: %ld KiB before, %ld KiB peak (+%ld KiB)\n"
      "  joiners kept seats 1-3 and went on chatting: lines %d/%d/%d before, %d/%d/%d after\n",
      kHostile, threads_before, threads_peak, threads_after, fds_before, fds_peak, fds_after,
      rss_before, rss_peak, rss_peak - rss_before, said_before[0], said_before[1], said_before[2],
      said_after[0], said_after[1], said_after[2]);
}

}  // namespace
}  // namespace netplay

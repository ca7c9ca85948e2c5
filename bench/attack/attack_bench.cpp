// A lobby host and a stream host, each with three real peers (chatting, streaming), under a
// minute of hostile connections from a second process: idle ones, first frames trickled a byte
// at a time, 8 MiB headers then silence, half-open closes and garbage. All on loopback. Prints
// this process's resident memory, threads and descriptors before, at the peak and after, the
// good peers' chat round trip and pictures a second during the attack, and whether they kept
// their seats.
//
//   bench/attack_bench [connections] [seconds]      (default 1000 over 60)
#include <dirent.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/stream/stamped_video.h"
#include "netplay/lobby/lobby_client.h"
#include "netplay/lobby/lobby_host.h"
#include "netplay/stream/client.h"
#include "netplay/stream/host.h"
#include "netplay/wire/frame.h"
#include "netplay/wire/frame_types.h"
#include "netplay/wire/little_endian.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/random.h"
#include "platform/socket.h"

namespace {

using Clock = std::chrono::steady_clock;

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

struct Usage {
  long rss_kib = 0;
  long threads = 0;
  long descriptors = 0;
};

Usage Measure() {
  Usage u;
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") status >> u.rss_kib;
    if (key == "Threads:") status >> u.threads;
  }
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++u.descriptors;
    closedir(d);
    u.descriptors -= 3;  // ".", ".." and the directory itself
  }
  return u;
}

// ---- The attacker, in a process of its own so that its sockets do not count here. ----

enum Kind { kIdle, kTrickle, kBigHeader, kHalfOpen, kGarbage, kKinds };
const char* const kKindNames[kKinds] = {"idle", "trickled first frame", "8 MiB header",
                                        "half-open close", "garbage"};

struct Attack {
  platform::Socket socket;
  Kind kind;
  int64_t opened_ms;
  int64_t next_ms = 0;
  size_t sent = 0;
};

int RunAttacker(uint16_t lobby_port, uint16_t stream_port, int count, int seconds) {
  std::vector<Attack> open;
  int cut[kKinds] = {}, kept[kKinds] = {};
  int64_t longest_ms[kKinds] = {};
  const std::vector<uint8_t> hello =
      netplay::EncodeFrame(netplay::kFrameLobbyHello, "\1\0\0\0hostile name", 16);
  const int64_t start = platform::MonotonicMillis();
  const int64_t end = start + int64_t{seconds} * 1000;
  int made = 0;
  while (made < count || (!open.empty() && platform::MonotonicMillis() < end + 15000)) {
    const int64_t now = platform::MonotonicMillis();
    while (made < count && now >= start + int64_t{made} * seconds * 1000 / count) {
      Attack a;
      a.kind = static_cast<Kind>(made % kKinds);
      const uint16_t port = (made / kKinds) % 2 ? lobby_port : stream_port;
      a.socket =
          platform::Socket::Create(platform::AddressFamily::kIPv4, platform::SocketType::kStream);
      a.opened_ms = now;
      ++made;
      if (!a.socket.Connect(platform::SocketAddress::FromIpv4(0x7F000001, port))) continue;
      if (a.kind == kBigHeader) {
        std::vector<uint8_t> header;
        netplay::AppendU32(header, netplay::kMaxPayload);
        header.push_back(port == lobby_port ? netplay::kFrameLobbyHello : netplay::kFrameHello);
        netplay::SendAll(a.socket, header.data(), header.size());
      } else if (a.kind == kHalfOpen) {
        netplay::SendAll(a.socket, hello.data(), 3);
        shutdown(static_cast<int>(a.socket.handle()), SHUT_WR);
      } else if (a.kind == kGarbage) {
        std::vector<uint8_t> junk(4096);
        for (auto& b : junk) b = static_cast<uint8_t>(platform::SecureRandom32());
        netplay::SendAll(a.socket, junk.data(), junk.size());
      }
      open.push_back(std::move(a));
    }
    for (size_t i = 0; i < open.size();) {
      Attack& a = open[i];
      bool closed = false;
      if (a.socket.WaitReadable(0) != 0) {
        uint8_t buffer[4096];
        closed = a.socket.Receive(buffer, sizeof buffer) <= 0;
      }
      if (!closed && a.kind == kTrickle && now >= a.next_ms && a.sent < hello.size()) {
        netplay::SendAll(a.socket, &hello[a.sent++], 1);
        a.next_ms = now + 500;
      }
      // The attacker gives up on its own after 30 s: a host that never cut it.
      const bool given_up = now - a.opened_ms > 30000;
      if (closed || given_up) {
        (closed ? cut : kept)[a.kind]++;
        longest_ms[a.kind] = std::max(longest_ms[a.kind], now - a.opened_ms);
        open[i] = std::move(open.back());
        open.pop_back();
        continue;
      }
      ++i;
    }
    SleepMs(10);
  }
  for (const Attack& a : open) kept[a.kind]++;
  for (int k = 0; k < kKinds; ++k) {
    std::printf(
        "  attacker: %-22s cut by the host %4d, still open after 30 s %3d, longest held "
        "%6.1f s\n",
        kKindNames[k], cut[k], kept[k], longest_ms[k] / 1000.0);
  }
  std::fflush(stdout);
  return 0;
}

// ---- The hosts and their good peers. ----

struct ChatProbe {
  std::mutex lock;
  std::vector<double> attack_ms, quiet_ms;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::string(argv[1]) == "--attacker") {
    return RunAttacker(static_cast<uint16_t>(std::atoi(argv[2])),
                       static_cast<uint16_t>(std::atoi(argv[3])), std::atoi(argv[4]),
                       std::atoi(argv[5]));
  }
  const int connections = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
  platform::StartSockets();

  std::string error;
  auto lobby = netplay::CreateLobbyHost(0, "Bench lobby", "Ana", &error);
  if (!lobby) {
    std::fprintf(stderr, "lobby: %s\n", error.c_str());
    return 1;
  }
  std::vector<std::unique_ptr<netplay::LobbyClient>> joiners;
  for (const char* name : {"Bo", "Cy", "Di"}) {
    joiners.push_back(netplay::ConnectLobby("127.0.0.1", lobby->Port(), name, &error));
    if (!joiners.back()) {
      std::fprintf(stderr, "join: %s\n", error.c_str());
      return 1;
    }
  }
  uint16_t stream_port = 0;
  auto host = bench::StartHost(&stream_port, &error);
  if (!host) {
    std::fprintf(stderr, "stream host: %s\n", error.c_str());
    return 1;
  }
  std::atomic<int> pictures[3] = {};
  std::vector<std::unique_ptr<netplay::Client>> players;
  for (int i = 0; i < 3; ++i) {
    netplay::ClientCallbacks callbacks;
    callbacks.on_frame = [&pictures, i](const netplay::Frame&) { ++pictures[i]; };
    players.push_back(netplay::Client::Connect("127.0.0.1", stream_port, "P" + std::to_string(i),
                                               i + 1, callbacks, &error));
    if (!players.back()) {
      std::fprintf(stderr, "stream join: %s\n", error.c_str());
      return 1;
    }
  }

  std::atomic<bool> stop{false}, attacking{false};
  std::thread producer([&] {
    bench::Canvas canvas;
    std::vector<int16_t> tone(800 * 2, 0);
    for (uint32_t n = 0; !stop; ++n) {
      host->SubmitVideo(canvas.Step(n), bench::kWidth, bench::kHeight, bench::kWidth * 4);
      host->SubmitAudio(tone.data(), 800);
      SleepMs(16);
    }
  });
  ChatProbe probe;
  std::vector<std::thread> chatters;
  for (int i = 0; i < 3; ++i) {
    chatters.emplace_back([&, i] {
      for (int n = 0; !stop; ++n) {
        const std::string text = "probe " + std::to_string(i) + " " + std::to_string(n);
        const auto sent = Clock::now();
        joiners[i]->Say(text);
        bool back = false;
        while (!back && !stop && Clock::now() - sent < std::chrono::seconds(5)) {
          for (const auto& line : joiners[i]->GetChat()) back = back || line.text == text;
          if (!back) std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
        {
          std::lock_guard<std::mutex> hold(probe.lock);
          (attacking ? probe.attack_ms : probe.quiet_ms).push_back(back ? ms : 5000.0);
        }
        SleepMs(200);
      }
    });
  }

  SleepMs(5000);  // the encoder and the queues settle
  const Usage baseline = Measure();
  int before[3];
  for (int i = 0; i < 3; ++i) before[i] = pictures[i];
  const int64_t attack_start = platform::MonotonicMillis();
  attacking = true;
  auto attacker = platform::SpawnProcess(
      "/proc/self/exe",
      {"--attacker", std::to_string(lobby->Port()), std::to_string(stream_port),
       std::to_string(connections), std::to_string(seconds)},
      {}, &error);
  if (!attacker) {
    std::fprintf(stderr, "attacker: %s\n", error.c_str());
    return 1;
  }
  Usage peak = baseline;
  while (platform::MonotonicMillis() - attack_start < int64_t{seconds} * 1000) {
    const Usage u = Measure();
    peak.rss_kib = std::max(peak.rss_kib, u.rss_kib);
    peak.threads = std::max(peak.threads, u.threads);
    peak.descriptors = std::max(peak.descriptors, u.descriptors);
    SleepMs(100);
  }
  const double attack_s = (platform::MonotonicMillis() - attack_start) / 1000.0;
  int during[3];
  for (int i = 0; i < 3; ++i) during[i] = pictures[i] - before[i];
  attacking = false;
  attacker->Wait(60000);
  SleepMs(5000);  // the hosts close what has ended
  const Usage after = Measure();

  const netplay::LobbyState state = lobby->GetState();
  bool seats_kept = state.SeatedCount() == 4 && host->ClientCount() == 3;
  for (const auto& j : joiners)
    seats_kept = seats_kept && j->GetStatus() == netplay::LobbyStatus::kInLobby;

  std::printf("attack: %d hostile connections over %d s on the lobby and the stream port\n",
              connections, seconds);
  std::printf("  resident memory  baseline %7.1f MiB  peak %+7.1f MiB  after %+7.1f MiB\n",
              baseline.rss_kib / 1024.0, (peak.rss_kib - baseline.rss_kib) / 1024.0,
              (after.rss_kib - baseline.rss_kib) / 1024.0);
  std::printf("  threads          baseline %7ld      peak %7ld      after %7ld\n", baseline.threads,
              peak.threads, after.threads);
  std::printf("  descriptors      baseline %7ld      peak %7ld      after %7ld\n",
              baseline.descriptors, peak.descriptors, after.descriptors);
  for (int i = 0; i < 3; ++i) {
    std::printf("  stream player %d  %.1f pictures/s during the attack\n", i + 1,
                during[i] / attack_s);
  }
  {
    std::lock_guard<std::mutex> hold(probe.lock);
    bench::PrintSpread("chat round trip, quiet", probe.quiet_ms);
    bench::PrintSpread("chat round trip, attack", probe.attack_ms);
  }
  std::printf("  good peers kept their seats: %s\n", seats_kept ? "yes" : "NO");
  stop = true;
  producer.join();
  for (auto& t : chatters) t.join();
  return 0;
}

// A client that stops reading: what it costs the host and the other client. A real Client
// watches latency throughout; a second connection reads normally, stops for 10 s, then reads
// again. Prints the backlog it finds when it reads again (the host's 2 MiB queue plus the
// kernel's socket buffers), the pictures it lost and whether it resumed at a keyframe.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "bench/stream/stamped_video.h"
#include "netplay/stream/client.h"
#include "netplay/stream/host.h"
#include "netplay/stream/stream_messages.h"
#include "netplay/stream/video_decoder.h"
#include "netplay/wire/frame.h"
#include "platform/clock.h"
#include "platform/socket.h"

namespace {

// Runs a 20-second session in three phases that main moves through on the picture schedule. main
// stamps each picture with its number and notes the time in submitted before handing it to the
// host; the watcher's callback and SlowReader::Run look numbers up there, under one shared lock.
// Atomics carry the pause and resume to the reader's thread. The figures are printed only after
// the watcher and host are gone and that thread is joined.
enum Phase { kBefore, kStalled, kAfter, kPhases };
const char* const kPhaseNames[kPhases] = {"before the stall", "while it is stalled",
                                          "after it reads again"};

// A bare connection with its own read loop, so that reading can stop while the socket stays open.
// main sets the two flags; the loop acts on them between messages.
struct SlowReader {
  platform::Socket socket;
  std::atomic<bool> paused{false};
  std::atomic<bool> resumed{false};
  std::thread thread;
  // Filled by the thread; read after it ended.
  uint64_t backlog_bytes = 0;  // from resuming to the first picture made after it
  int pictures = 0, audio = 0;
  std::vector<std::pair<uint32_t, bool>> shown;  // picture number, keyframe
  int64_t resume_ns = 0;

  // Reads until ReadMessage fails. The lock guards only the map; the tallies belong to this thread
  // until it is joined.
  void Run(const std::map<uint32_t, int64_t>* submitted, std::mutex* lock) {
    auto decoder = netplay::CreateDecoder();
    netplay::Message m;
    netplay::Frame frame;
    bool counting_backlog = false;
    while (netplay::ReadMessage(socket, &m)) {
      while (paused) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      // The exchange clears the flag, so the count starts once. The message in hand was read
      // before the pause, and its bytes count too.
      if (resumed.exchange(false)) {
        counting_backlog = true;
        resume_ns = platform::MonotonicNanos();
      }
      if (counting_backlog) backlog_bytes += netplay::kFrameHeaderSize + m.payload.size();
      if (m.type == netplay::kAudioChunk) ++audio;
      if (m.type != netplay::kVideoFrame || m.payload.size() < netplay::kVideoHeaderSize) continue;
      const bool keyframe = m.payload[8] == 1;
      // A picture that fails to decode stays out of shown, so it can appear as a gap, and it
      // cannot end the backlog count.
      if (!decoder->Decode(m.payload.data() + netplay::kVideoHeaderSize,
                           m.payload.size() - netplay::kVideoHeaderSize, bench::kWidth,
                           bench::kHeight, &frame)) {
        continue;
      }
      ++pictures;
      const uint32_t number = bench::ReadStamp(frame);
      shown.emplace_back(number, keyframe);
      if (counting_backlog) {
        std::lock_guard<std::mutex> hold(*lock);
        auto it = submitted->find(number);
        // Pictures submitted during the stall are older than resume_ns and keep the count going;
        // the first newer one ends it, its own bytes included.
        if (it != submitted->end() && it->second >= resume_ns) counting_backlog = false;
      }
    }
  }
};

}  // namespace

int main() {
  std::printf("slow client: %ux%u at 30 pictures a second plus 48 kHz sound, loopback\n",
              bench::kWidth, bench::kHeight);
  uint16_t port = 0;
  std::string error;
  std::unique_ptr<netplay::Host> host = bench::StartHost(&port, &error);
  if (!host) {
    std::printf("host: %s\n", error.c_str());
    return 1;
  }
  std::mutex lock;
  std::map<uint32_t, int64_t> submitted;
  std::atomic<int> phase{kBefore};
  std::vector<double> latency[kPhases];
  std::set<uint32_t> watcher_saw;  // every picture the encoder produced, as the watcher got it
  netplay::ClientCallbacks callbacks;
  callbacks.on_frame = [&](const netplay::Frame& frame) {
    const int64_t now = platform::MonotonicNanos();
    std::lock_guard<std::mutex> hold(lock);
    const uint32_t number = bench::ReadStamp(frame);
    watcher_saw.insert(number);
    auto it = submitted.find(number);
    if (it != submitted.end()) {
      // Filed under the phase in which the picture arrives, not the one in which it was submitted.
      latency[phase].push_back(static_cast<double>(now - it->second) / 1e6);
    }
  };
  auto watcher = netplay::Client::Connect("127.0.0.1", port, "watcher", 1, callbacks, &error);
  if (!watcher) {
    std::printf("client: %s\n", error.c_str());
    return 1;
  }
  SlowReader slow;
  slow.socket =
      platform::Socket::Create(platform::AddressFamily::kIPv4, platform::SocketType::kStream);
  // Set before connecting, since TCP settles its window scaling in the handshake. A small buffer
  // fills soon after reading stops, which leaves the rest to the host's side.
  slow.socket.SetReceiveBufferSize(16384);
  slow.socket.Connect(platform::SocketAddress::FromIpv4(0x7F000001, port));
  const auto hello = netplay::EncodeHello({2, 2, "slow"});
  const auto frame = netplay::EncodeFrame(netplay::kHello, hello.data(), hello.size());
  netplay::SendAll(slow.socket, frame.data(), frame.size());
  slow.thread = std::thread([&] { slow.Run(&submitted, &lock); });

  bench::Canvas canvas;
  // One picture's share of stereo sound: 48000 / 30 = 1600 frames, two samples each.
  std::vector<int16_t> sound(2 * 1600, 100);
  const auto start = std::chrono::steady_clock::now();
  uint32_t number = 0;
  for (auto next = start; next < start + std::chrono::seconds(20);
       next += std::chrono::microseconds(33334)) {
    std::this_thread::sleep_until(next);
    // Taken from the schedule, not the clock, so the phases change at fixed pictures: 150 * 33334
    // us is the first past 5 s, 450 * 33334 us the first past 15 s.
    const auto elapsed = next - start;
    if (phase == kBefore && elapsed >= std::chrono::seconds(5)) {
      phase = kStalled;
      slow.paused = true;
    } else if (phase == kStalled && elapsed >= std::chrono::seconds(15)) {
      phase = kAfter;
      // Set before paused is cleared, or the reader could leave its wait and handle messages
      // without starting the backlog count.
      slow.resumed = true;
      slow.paused = false;
    }
    const uint8_t* pixels = canvas.Step(number);
    {
      std::lock_guard<std::mutex> hold(lock);
      // Noted before SubmitVideo, so the number is already in the map when the picture reaches a
      // client.
      submitted[number] = platform::MonotonicNanos();
    }
    host->SubmitVideo(pixels, bench::kWidth, bench::kHeight, bench::kWidth * 4);
    host->SubmitAudio(sound.data(), 1600);
    ++number;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  watcher.reset();
  // The reader's loop ends only when its connection does, so the host goes before the join.
  host.reset();
  slow.thread.join();

  std::printf("%u pictures submitted; the slow client stopped reading from 5 s to 15 s\n", number);
  std::printf("the other client's latency (SubmitVideo -> on_frame):\n");
  for (int p = 0; p < kPhases; ++p) bench::PrintSpread(kPhaseNames[p], latency[p]);
  std::printf("the slow client:\n");
  std::printf(
      "  backlog read after resuming, up to the first new picture: %.2f MiB "
      "(host queue limit 2.00 MiB, plus socket buffers)\n",
      static_cast<double>(slow.backlog_bytes) / 1048576.0);
  std::printf("  pictures shown %d of %u; %d audio chunks of %u\n", slow.pictures, number,
              slow.audio, number);
  // A gap is a picture the watcher got and the slow client did not; pictures the host never
  // encoded (dropped at hand-over) are no gap.
  int gaps = 0, resumed_at_keyframe = 0;
  for (size_t i = 1; i < slow.shown.size(); ++i) {
    const uint32_t before = slow.shown[i - 1].first, after = slow.shown[i].first;
    auto missed = watcher_saw.upper_bound(before);
    // With 10 and 12 shown, a watcher that also went from 10 to 12 gives no gap; one that saw 11
    // does.
    if (missed != watcher_saw.end() && *missed < after) {
      ++gaps;
      resumed_at_keyframe += slow.shown[i].second;
    }
  }
  std::printf("  gaps in its pictures %d, resumed at a keyframe %d\n", gaps, resumed_at_keyframe);
  return 0;
}

// End-to-end latency on loopback: a Host fed a moving 1280 x 720 picture at 30 a second and 1,
// then 3 Clients in a child process; then 1 Client with the picture submitted at 2560 x 1440 and
// 3840 x 2160, which the host scales down to 1280 x 720. Per picture: SubmitVideo to on_frame, and
// the encode and decode times of the same pictures measured on their own, the rest being queue and
// network.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "bench/stream/stamped_video.h"
#include "netplay/stream/client.h"
#include "netplay/stream/host.h"
#include "netplay/stream/stream_messages.h"
#include "netplay/stream/video_decoder.h"
#include "netplay/stream/video_encoder.h"
#include "netplay/wire/frame.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/socket.h"

namespace {

constexpr int kSeconds = 10;

// std::clock adds up the processor time of all threads in the process, so the percentages printed
// from it can pass 100% of one core.
double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// Child: N clients; writes "client number arrival_ns" lines, then its CPU time.
int RunClients(int count, uint16_t port, const std::string& out_path) {
  std::mutex lock;
  // The callbacks hold references to lock, lines and gone, so these are declared before clients:
  // on each way out, the early return included, the clients are destroyed first.
  std::vector<std::string> lines;
  std::atomic<int> gone{0};
  std::vector<std::unique_ptr<netplay::Client>> clients;
  const double cpu_start = CpuSeconds();
  for (int i = 0; i < count; ++i) {
    netplay::ClientCallbacks callbacks;
    // i is captured by value because the loop goes on changing it; the rest is shared by reference
    // between the clients' callbacks.
    callbacks.on_frame = [&, i](const netplay::Frame& frame) {
      // The time is taken before the stamp is read and before the wait for the lock, so neither
      // counts as latency.
      const int64_t now = platform::MonotonicNanos();
      const uint32_t number = bench::ReadStamp(frame);
      std::lock_guard<std::mutex> hold(lock);
      lines.push_back(std::to_string(i) + " " + std::to_string(number) + " " + std::to_string(now));
    };
    // The wait below ends only when this has counted every client, which happens once the parent
    // has dropped its host.
    callbacks.on_disconnected = [&](const std::string&) { ++gone; };
    std::string error;
    auto client =
        netplay::Client::Connect("127.0.0.1", port, "bench", i + 1, std::move(callbacks), &error);
    if (!client) {
      std::fprintf(stderr, "client: %s\n", error.c_str());
      return 1;
    }
    clients.push_back(std::move(client));
  }
  while (gone < count) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Read before the clients are torn down and the file is written, so that neither adds to the CPU
  // figure.
  const double cpu = CpuSeconds() - cpu_start;
  clients.clear();
  std::ofstream out(out_path);
  for (const auto& line : lines) out << line << "\n";
  out << "cpu " << cpu << "\n";
  return 0;
}

// One entry per picture in each list, in picture order. bits_per_second counts the encoded bytes
// alone, without message headers.
struct Standalone {
  std::vector<double> encode_ms, network_ms, decode_ms;
  double bits_per_second = 0;
};

// The same pictures through our encoder, a loopback connection (the whole VideoFrame message,
// written by one thread and read by another, as between host and client) and our decoder,
// each step timed on its own.
Standalone MeasureSteps(int pictures) {
  Standalone s;
  platform::Socket sender, receiver;
  platform::SocketPair(&sender, &receiver);
  // Switches off Nagle's algorithm, which could hold back the short tail of a message and show up
  // as network time.
  sender.SetNoDelay(true);
  bench::Canvas canvas;
  auto encoder = netplay::CreateEncoder(bench::kWidth, bench::kHeight, netplay::kStreamFrameRate,
                                        netplay::kStreamBitRate);
  auto decoder = netplay::CreateDecoder();
  std::vector<uint8_t> bytes;
  netplay::Frame frame;
  size_t total = 0;
  for (int i = 0; i < pictures; ++i) {
    const uint8_t* pixels = canvas.Step(static_cast<uint32_t>(i));
    bool keyframe = false;
    auto t0 = std::chrono::steady_clock::now();
    encoder->Encode(pixels, bench::kWidth * 4, false, &bytes, &keyframe);
    auto t1 = std::chrono::steady_clock::now();
    // The encode time stops at t1, so building the message and starting the writer thread count as
    // network time.
    const auto payload = netplay::EncodeVideoFrame({bench::kWidth, bench::kHeight, keyframe},
                                                   bytes.data(), bytes.size());
    const auto message = netplay::EncodeFrame(netplay::kVideoFrame, payload.data(), payload.size());
    // The writer needs its own thread: a message larger than the socket buffers would block the
    // send until someone reads, and a single thread doing both would hang.
    std::thread writer([&] { netplay::SendAll(sender, message.data(), message.size()); });
    netplay::Message got;
    netplay::ReadMessage(receiver, &got);
    writer.join();
    auto t2 = std::chrono::steady_clock::now();
    // The payload starts with the video header, which the decoder must not see.
    decoder->Decode(got.payload.data() + netplay::kVideoHeaderSize,
                    got.payload.size() - netplay::kVideoHeaderSize, bench::kWidth, bench::kHeight,
                    &frame);
    auto t3 = std::chrono::steady_clock::now();
    s.encode_ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    s.network_ms.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    s.decode_ms.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count());
    total += bytes.size();
  }
  // Average bytes per picture, times 8, times the frame rate. At 30 a second, 300 pictures of
  // 3,000,000 bytes in total average 10,000 bytes and give 2.4 Mbit/s. pictures must not be zero.
  s.bits_per_second = 8.0 * static_cast<double>(total) * netplay::kStreamFrameRate / pictures;
  return s;
}

// Starts a host, runs this same program again as the child that holds the clients, feeds pictures
// for kSeconds, then drops the host and reads the arrival times from the child's file. Latency is
// the child's clock minus the parent's, so it relies on MonotonicNanos counting from the same
// origin in both processes.
void RunOnce(const std::string& self, int clients, uint32_t scale, const Standalone& codec) {
  uint16_t port = 0;
  std::string error;
  std::unique_ptr<netplay::Host> host = bench::StartHost(&port, &error);
  if (!host) {
    std::printf("host: %s\n", error.c_str());
    return;
  }
  // The port in the name keeps runs that are going on at the same time from sharing a file.
  const auto out_path = std::filesystem::temp_directory_path() /
                        ("quintora_latency_" + std::to_string(port) + ".txt");
  auto child = platform::SpawnProcess(
      self, {"--clients", std::to_string(clients), std::to_string(port), out_path.string()}, {},
      &error);
  if (!child) {
    std::printf("child: %s\n", error.c_str());
    return;
  }
  // The check on the child keeps this from waiting forever when a client fails to connect and the
  // child exits early.
  while (host->ClientCount() < clients && child->Running()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  bench::Canvas canvas(scale);
  std::map<uint32_t, int64_t> submitted;
  const double cpu_start = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  uint32_t number = 0;
  // Each deadline is counted from start, not from the end of the last step, so slow steps do not
  // add up to drift. The step is rounded up to 33334 us so that 300 pictures fit: number 299 is
  // due at 9.967 s, and the next would fall at 10.0002 s, past the end. With 33333 there would be
  // a 301st.
  for (auto next = start; next < start + std::chrono::seconds(kSeconds);
       next += std::chrono::microseconds(33334)) {
    std::this_thread::sleep_until(next);
    const uint8_t* pixels = canvas.Step(number);
    // Taken after the drawing, which is not part of the latency, and before SubmitVideo, whose own
    // time is.
    submitted[number] = platform::MonotonicNanos();
    host->SubmitVideo(pixels, canvas.width(), canvas.height(), size_t{canvas.width()} * 4);
    ++number;
  }
  // Gives the last pictures time to arrive before the host goes away.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const double host_cpu = CpuSeconds() - cpu_start;
  // Dropping the host disconnects the clients, which is what lets the child leave its wait loop
  // and write the file. It has to come before Wait, and the file can only be read after both.
  host.reset();
  child->Wait(20000);

  std::ifstream in(out_path);
  std::vector<double> total;
  std::vector<int> received(clients, 0);
  double client_cpu = 0;
  std::string word;
  // A line starts either with a client index, followed by picture number and arrival time, or with
  // the word cpu, followed by seconds.
  while (in >> word) {
    if (word == "cpu") {
      in >> client_cpu;
      continue;
    }
    uint32_t n;
    int64_t arrival;
    in >> n >> arrival;
    ++received[std::stoi(word)];
    // An arrival whose number was not submitted still counts as received but adds no latency. The
    // division turns nanoseconds into milliseconds.
    if (auto it = submitted.find(n); it != submitted.end()) {
      total.push_back(static_cast<double>(arrival - it->second) / 1e6);
    }
  }
  std::filesystem::remove(out_path);
  std::printf("%d client%s, %u pictures of %ux%u submitted over %d s\n", clients,
              clients > 1 ? "s" : "", number, canvas.width(), canvas.height(), kSeconds);
  bench::PrintSpread("SubmitVideo -> on_frame", total);
  bench::PrintSpread("  encode (alone)", codec.encode_ms);
  bench::PrintSpread("  network (alone)", codec.network_ms);
  bench::PrintSpread("  decode (alone)", codec.decode_ms);
  // A difference of medians, not the median of per-picture differences, so it is an estimate and
  // can even be negative. A total of 12 ms with 4, 1 and 3 ms for the steps leaves 4 ms.
  std::printf("  %-28s p50 %6.2f ms\n", "  rest (queues, waking)",
              bench::Percentile(total, 0.5) - bench::Percentile(codec.encode_ms, 0.5) -
                  bench::Percentile(codec.network_ms, 0.5) -
                  bench::Percentile(codec.decode_ms, 0.5));
  // With 300 submitted and 297 shown, 3 are printed as dropped.
  for (int i = 0; i < clients; ++i) {
    std::printf("  client %d: %d pictures shown, %u dropped\n", i + 1, received[i],
                number - static_cast<uint32_t>(received[i]));
  }
  // The bit rate comes from the standalone encoder run, not from this host's traffic. The extra
  // 0.2 s in the clients' share is the 200 ms wait after the last picture.
  std::printf("  bit rate %.2f Mbit/s; CPU: host %.0f%% of one core, clients %.0f%% together\n",
              codec.bits_per_second / 1e6, 100 * host_cpu / kSeconds,
              100 * client_cpu / (kSeconds + 0.2));
}

}  // namespace

int main(int argc, char** argv) {
  // The child's command line, as RunOnce builds it: client count, port and output path. It must be
  // handled before anything else, or the child would start the whole benchmark again.
  if (argc == 5 && std::string(argv[1]) == "--clients") {
    return RunClients(std::stoi(argv[2]), static_cast<uint16_t>(std::stoi(argv[3])), argv[4]);
  }
  std::printf("stream latency on loopback, %ux%u at 30 pictures a second, %u hardware threads\n",
              bench::kWidth, bench::kHeight, std::thread::hardware_concurrency());
  // Measured once, before any host or child competes for the processor, and reused for all four
  // runs. The steps are timed at 1280 x 720 only, so for the larger pictures the cost of scaling
  // down ends up in the rest line.
  const Standalone codec = MeasureSteps(300);
  const std::string self = std::filesystem::absolute(argv[0]).string();
  RunOnce(self, 1, 1, codec);
  RunOnce(self, 3, 1, codec);
  RunOnce(self, 1, 2, codec);
  RunOnce(self, 1, 3, codec);
  return 0;
}

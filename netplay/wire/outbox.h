// Frames waiting for one connection, written by a thread of their own, so that whoever queues a
// frame (the launcher's window among them) never waits on the peer.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/socket.h"

namespace netplay {

class Outbox {
 public:
  // socket must outlive the outbox. Past limit queued bytes the peer counts as stalled.
  Outbox(platform::Socket& socket, size_t limit) : socket_(socket), limit_(limit) {}
  ~Outbox() { Stop(); }
  Outbox(const Outbox&) = delete;
  Outbox& operator=(const Outbox&) = delete;

  // Queues one whole frame. A frame that would pass the limit waits up to wait_ms for room (a
  // connection's own thread, so that a chatty peer is slowed to the pace of the slowest reader);
  // still no room: false, and the connection is shut down. False when the outbox is ending.
  // The sending thread starts with the first frame.
  bool Post(std::vector<uint8_t> frame, int wait_ms = 0);
  // Sends what is queued, then shuts the connection down.
  void EndAfterQueued();
  // Shuts the connection down now and waits for the sending thread.
  void Stop();
  // EndAfterQueued, then Stop once what was queued is out or after wait_ms, whichever is first:
  // a last chat line goes out when the peer reads, and a stalled peer holds nobody up for long.
  void Finish(int wait_ms);
  // No frame is being sent and none will be.
  bool Done() const { return done_; }

 private:
  void Run();

  platform::Socket& socket_;
  const size_t limit_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::condition_variable room_;
  std::deque<std::vector<uint8_t>> queue_;
  size_t bytes_ = 0;
  bool ending_ = false;
  bool stop_ = false;
  std::condition_variable over_;
  std::thread thread_;
  std::atomic<bool> done_{false};
};

}  // namespace netplay

/*
 * Hands frames from the posting threads to one sending thread through a queue bounded in bytes.
 * lock_ guards the queue, its byte count and both flags, and is not held during a send. ending_
 * refuses new frames but lets queued ones go out, while stop_ drops what is still queued.
 */
#include "netplay/wire/outbox.h"

#include <chrono>

#include "netplay/wire/frame.h"

namespace netplay {

bool Outbox::Post(std::vector<uint8_t> frame, int wait_ms) {
  {
    std::unique_lock<std::mutex> hold(lock_);
    room_.wait_for(hold, std::chrono::milliseconds(wait_ms),
                   [&] { return ending_ || stop_ || bytes_ + frame.size() <= limit_; });
    if (ending_ || stop_) return false;
    // Tested again because the wait may have timed out. A frame larger than limit_ never fits,
    // even into an empty queue.
    if (bytes_ + frame.size() <= limit_) {
      bytes_ += frame.size();
      queue_.push_back(std::move(frame));
      if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
      wake_.notify_one();
      return true;
    }
    ending_ = true;
  }
  socket_.Shutdown();
  return false;
}

void Outbox::EndAfterQueued() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (ending_ || stop_) return;
    ending_ = true;
    room_.notify_all();
    if (thread_.joinable()) {
      wake_.notify_one();
      return;
    }
  }
  socket_.Shutdown();
  done_ = true;
}

void Outbox::Stop() {
  std::thread thread;
  {
    std::lock_guard<std::mutex> hold(lock_);
    stop_ = true;
    // Taken out under the lock, so only one caller joins; the join itself runs without the lock,
    // which Run needs to finish.
    thread.swap(thread_);
    wake_.notify_one();
    room_.notify_all();
  }
  if (thread.joinable()) {
    socket_.Shutdown();  // ends a send that waits on the peer
    thread.join();
  }
  done_ = true;
}

void Outbox::Finish(int wait_ms) {
  EndAfterQueued();
  {
    std::unique_lock<std::mutex> hold(lock_);
    over_.wait_for(hold, std::chrono::milliseconds(wait_ms), [this] { return done_.load(); });
  }
  Stop();
}

void Outbox::Run() {
  for (;;) {
    std::vector<uint8_t> frame;
    {
      std::unique_lock<std::mutex> hold(lock_);
      wake_.wait(hold, [this] { return stop_ || ending_ || !queue_.empty(); });
      if (stop_ || queue_.empty()) break;
      frame = std::move(queue_.front());
      queue_.pop_front();
      // Room is freed when a frame leaves the queue, so the one being sent no longer counts.
      bytes_ -= frame.size();
      room_.notify_all();
    }
    // A failed send may have left part of a frame: the connection ends.
    if (!SendAll(socket_, frame.data(), frame.size())) break;
  }
  socket_.Shutdown();
  // done_ changes under the lock, so Finish cannot test it and then miss the notification.
  std::lock_guard<std::mutex> hold(lock_);
  ending_ = true;  // a frame waiting for room gives up now, not at the end of its wait
  done_ = true;
  over_.notify_all();
  room_.notify_all();
}

}  // namespace netplay

// One connection attempt on a thread of its own, so that the window keeps drawing and can be
// closed at once while a host is looked up, connected to and asked for a seat.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "netplay/stream/client.h"
#include "remote/command_line.h"

namespace remote {

class ConnectAttempt {
 public:
  // done runs on the attempt's thread when it ends (to wake the window's wait).
  ConnectAttempt(const CommandLine& line, netplay::ClientCallbacks callbacks,
                 std::function<void()> done);
  // Cancels a running attempt and waits for it: about 50 ms, or a name look-up in progress.
  ~ConnectAttempt();
  ConnectAttempt(const ConnectAttempt&) = delete;
  ConnectAttempt& operator=(const ConnectAttempt&) = delete;

  bool Done() const { return done_; }
  // Once Done: the seated client, or null with *error and *failure set.
  std::unique_ptr<netplay::Client> Take(std::string* error, netplay::ConnectFailure* failure);

 private:
  std::atomic<bool> cancel_{false};
  std::atomic<bool> done_{false};
  std::unique_ptr<netplay::Client> client_;
  std::string error_;
  netplay::ConnectFailure failure_ = netplay::ConnectFailure::kNone;
  std::thread thread_;
};

}  // namespace remote

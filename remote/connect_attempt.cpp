/*
 * Runs Client::Connect on its own thread and keeps the outcome for Take.
 */
#include "remote/connect_attempt.h"

namespace remote {

ConnectAttempt::ConnectAttempt(const CommandLine& line, netplay::ClientCallbacks callbacks,
                               std::function<void()> done) {
  // The thread works on copies of the arguments. The results are written before done_ is set, so
  // whoever sees Done may read them, and done() wakes the waiter after that.
  thread_ = std::thread([this, line, callbacks = std::move(callbacks), done = std::move(done)] {
    client_ = netplay::Client::Connect(line.join_host, line.join_port, line.name, line.slot,
                                       callbacks, &error_, &failure_, &cancel_);
    done_ = true;
    if (done) done();
  });
}

ConnectAttempt::~ConnectAttempt() {
  cancel_ = true;
  thread_.join();
}

std::unique_ptr<netplay::Client> ConnectAttempt::Take(std::string* error,
                                                      netplay::ConnectFailure* failure) {
  *error = error_;
  *failure = failure_;
  return std::move(client_);
}

}  // namespace remote

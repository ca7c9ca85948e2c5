// A private DHT of real libtorrent nodes in network namespaces of the test's own, on one bridge
// in 100.64.0.0/10: the nodes at 100.64.1.1..N in one namespace, and client namespaces with
// addresses the test picks. Needs root; names carry a per-run suffix so runs can overlap.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/process.h"

namespace reach::testing {

// One dht_nodes.py process: libtorrent nodes on the given addresses, driven by its control
// socket.
class DhtNodeProcess {
 public:
  // ips and join in the script's form ("100.64.1.1-24"); waits until the nodes know each other.
  static std::unique_ptr<DhtNodeProcess> Start(const std::string& ns, const std::string& ips,
                                               const std::string& join, const std::string& dir,
                                               std::string* error);
  ~DhtNodeProcess();
  // Sends one command line; returns the JSON answer line (empty on failure).
  std::string Control(const std::string& command) const;

 private:
  DhtNodeProcess() = default;
  std::unique_ptr<platform::ChildProcess> child_;
  std::string socket_path_;
};

class PrivateDht {
 public:
  // client_addresses: per client namespace, its addresses (the first is its default source).
  static std::unique_ptr<PrivateDht> Start(int nodes,
                                           const std::vector<std::vector<std::string>>& clients,
                                           std::string* error);
  ~PrivateDht();

  const std::string& ClientNamespace(size_t i) const { return clients_[i]; }
  const std::string& folder() const { return folder_; }
  // "100.64.1.1:6881": a value for QUINTORA_DHT_BOOTSTRAP.
  std::string Bootstrap() const { return "100.64.1.1:6881"; }
  std::string Control(const std::string& command) const { return nodes_->Control(command); }

 private:
  PrivateDht() = default;
  std::string suffix_;
  std::string folder_;
  std::vector<std::string> namespaces_;  // every one made, for the teardown
  std::vector<std::string> clients_;
  std::unique_ptr<DhtNodeProcess> nodes_;
};

// Empty when this process may build namespaces, otherwise why not.
std::string NamespacesUnavailable();

// Runs fn on a thread that has entered the named namespace, and waits for it. Sockets and
// threads made there stay in that namespace.
void RunInNamespace(const std::string& ns, const std::function<void()>& fn);

// Runs a program inside the namespace (through "ip netns exec"), with extra environment.
std::unique_ptr<platform::ChildProcess> SpawnInNamespace(const std::string& ns,
                                                         const std::string& program,
                                                         const std::vector<std::string>& args,
                                                         const std::vector<std::string>& env,
                                                         std::string* error);

// The folder holding dht_nodes.py and dht_announce.py.
std::string DhtScriptFolder();

}  // namespace reach::testing

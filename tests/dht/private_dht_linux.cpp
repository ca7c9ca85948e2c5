/*
 * Builds a small network out of namespaces and runs DHT nodes in it. PrivateDht::Start makes a
 * bridge namespace, joins one namespace per member to it by a veth pair, and then starts the node
 * script, which is steered through a Unix socket. Each step that fails returns null, and the
 * destructors undo whatever had been made by then. The node process has to end before its
 * namespace and folder are removed.
 */
#include "tests/dht/private_dht.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/random.h"

namespace reach::testing {
namespace {

namespace fs = std::filesystem;

// Succeeds only if ip could be started and exited with 0. On failure the whole command line
// replaces any error text from the spawn, so error must not be null.
bool RunIp(const std::vector<std::string>& args, std::string* error) {
  auto child = platform::SpawnProcess(platform::FindOnPath("ip"), args, {}, error);
  if (child && child->Wait(20000) == 0) return true;
  std::string line = "ip";
  for (const std::string& a : args) line += " " + a;
  *error = "failed: " + line;
  return false;
}

std::string HexSuffix() {
  // Eight hex digits and the terminating zero.
  char text[9];
  std::snprintf(text, sizeof text, "%08x", platform::SecureRandom32());
  return text;
}

}  // namespace

std::string DhtScriptFolder() { return QUINTORA_DHT_SCRIPTS; }

std::string NamespacesUnavailable() {
  if (geteuid() != 0) return "needs root to create network namespaces";
  if (platform::FindOnPath("ip").empty()) return "needs the ip command (iproute2)";
  if (!fs::exists("/usr/bin/python3")) return "needs /usr/bin/python3 with python3-libtorrent";
  return "";
}

std::unique_ptr<platform::ChildProcess> SpawnInNamespace(const std::string& ns,
                                                         const std::string& program,
                                                         const std::vector<std::string>& args,
                                                         const std::vector<std::string>& env,
                                                         std::string* error) {
  std::vector<std::string> all = {"netns", "exec", ns, program};
  all.insert(all.end(), args.begin(), args.end());
  platform::SpawnOptions options;
  options.environment = env;
  options.new_process_group = true;
  return platform::SpawnProcess(platform::FindOnPath("ip"), all, options, error);
}

void RunInNamespace(const std::string& ns, const std::function<void()>& fn) {
  // setns moves only the calling thread, so a short-lived thread enters the namespace and the
  // caller stays in its own. The join below lets fn refer to the caller's locals.
  std::thread worker([&] {
    const int fd = open(("/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || setns(fd, CLONE_NEWNET) != 0) std::abort();  // the fixture made it
    close(fd);
    fn();
  });
  worker.join();
}

std::unique_ptr<DhtNodeProcess> DhtNodeProcess::Start(const std::string& ns, const std::string& ips,
                                                      const std::string& join,
                                                      const std::string& dir, std::string* error) {
  // The constructor is private, which rules out make_unique.
  std::unique_ptr<DhtNodeProcess> p(new DhtNodeProcess);
  fs::create_directories(dir);
  p->socket_path_ = dir + "/ctl.sock";
  std::vector<std::string> args = {DhtScriptFolder() + "/dht_nodes.py", "--ips", ips, "--dir", dir};
  if (!join.empty()) args.insert(args.end(), {"--join", join});
  p->child_ = SpawnInNamespace(ns, "/usr/bin/python3", args, {}, error);
  if (!p->child_) return nullptr;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(150);
  // Both files must exist: the ready marker and the socket that Control connects to. Checking the
  // child as well ends the wait early if the script exits, instead of after 150 seconds.
  while (!fs::exists(dir + "/ready") || !fs::exists(p->socket_path_)) {
    if (!p->child_->Running() || std::chrono::steady_clock::now() > deadline) {
      *error = "the libtorrent nodes did not get ready";
      return nullptr;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return p;
}

DhtNodeProcess::~DhtNodeProcess() {
  if (!child_) return;
  // An empty answer means the quit request did not get through, so the wait is skipped and the
  // child is terminated at once.
  if (Control("quit").empty() || !child_->Wait(10000)) {
    child_->Terminate(true);
    child_->Wait(5000);
  }
}

std::string DhtNodeProcess::Control(const std::string& command) const {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return "";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copying one byte less than the array holds leaves the last zero of the cleared struct as
  // terminator. The folder path must be short enough for the socket path to fit.
  std::strncpy(address.sun_path, socket_path_.c_str(), sizeof address.sun_path - 1);
  std::string answer;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string line = command + "\n";
    // MSG_NOSIGNAL turns a peer that has gone away into a failed send; otherwise SIGPIPE could end
    // the test process.
    if (send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size())) {
      char buffer[4096];
      ssize_t n;
      // An answer can arrive in several pieces, so reading goes on until a newline ends the data,
      // the peer closes or an error occurs.
      while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) {
        answer.append(buffer, static_cast<size_t>(n));
        if (answer.back() == '\n') break;
      }
    }
  }
  close(fd);
  return answer;
}

std::unique_ptr<PrivateDht> PrivateDht::Start(int nodes,
                                              const std::vector<std::vector<std::string>>& clients,
                                              std::string* error) {
  std::unique_ptr<PrivateDht> d(new PrivateDht);
  d->suffix_ = "qd" + HexSuffix();
  d->folder_ = (fs::temp_directory_path() / ("quintora-" + d->suffix_)).string();
  fs::create_directories(d->folder_);
  const std::string sw = d->suffix_ + "sw";
  // Names are recorded before the namespaces are made, so a failure halfway still gets them
  // deleted.
  d->namespaces_.push_back(sw);
  if (!RunIp({"netns", "add", sw}, error) ||
      !RunIp({"-n", sw, "link", "add", "br0", "type", "bridge", "mcast_snooping", "0"}, error) ||
      !RunIp({"-n", sw, "link", "set", "br0", "up"}, error)) {
    return nullptr;
  }
  // Member 0 holds the nodes, the others are the clients.
  std::vector<std::vector<std::string>> members = {{}};
  // j becomes the last part of the address, so nodes must not exceed 255.
  for (int j = 1; j <= nodes; ++j) members[0].push_back("100.64.1." + std::to_string(j));
  members.insert(members.end(), clients.begin(), clients.end());
  for (size_t m = 0; m < members.size(); ++m) {
    // Clients are numbered one below their member index: member 1 becomes "c0", which
    // ClientNamespace(0) returns.
    const std::string ns = d->suffix_ + (m == 0 ? "nodes" : "c" + std::to_string(m - 1));
    // The veth is first created in the current namespace, where overlapping runs would clash
    // without the suffix. Linux allows 15 characters for an interface name; "qd", eight digits,
    // "v" and a one-digit index use 12.
    const std::string veth = d->suffix_ + "v" + std::to_string(m);
    d->namespaces_.push_back(ns);
    if (m > 0) d->clients_.push_back(ns);
    if (!RunIp({"netns", "add", ns}, error) ||
        !RunIp({"-n", ns, "link", "set", "lo", "up"}, error) ||
        !RunIp({"link", "add", veth, "type", "veth", "peer", "name", "eth0", "netns", ns}, error) ||
        !RunIp({"link", "set", veth, "netns", sw}, error) ||
        !RunIp({"-n", sw, "link", "set", veth, "master", "br0", "up"}, error) ||
        !RunIp({"-n", ns, "link", "set", "eth0", "up"}, error)) {
      return nullptr;
    }
    const std::string batch = d->folder_ + "/addresses-" + std::to_string(m);
    {
      // The inner scope closes the file, so all lines are written before ip reads them. The /10
      // prefix puts every member on one subnet, and no routes are needed.
      std::ofstream out(batch);
      for (const std::string& ip : members[m]) out << "addr add " << ip << "/10 dev eth0\n";
    }
    if (!RunIp({"-n", ns, "-batch", batch}, error)) return nullptr;
  }
  d->nodes_ = DhtNodeProcess::Start(d->suffix_ + "nodes", "100.64.1.1-" + std::to_string(nodes), "",
                                    d->folder_ + "/nodes", error);
  if (!d->nodes_) return nullptr;
  return d;
}

PrivateDht::~PrivateDht() {
  // The nodes quit first, while their control socket still exists. Namespaces then go in reverse
  // order, the bridge last, and failures are ignored because some may never have been made.
  nodes_.reset();
  std::string ignored;
  for (auto it = namespaces_.rbegin(); it != namespaces_.rend(); ++it) {
    RunIp({"netns", "del", *it}, &ignored);
  }
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

}  // namespace reach::testing

// Scripted DHT nodes on 100.64.0.x inside a network namespace of each test's own.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "tests/dht/private_network.h"
#include "tests/dht/scripted_node.h"

namespace reach::testing {

inline const std::string kTarget(20, '\x55');

// An id at distance k from the target (k in the first byte), so smaller k is closer.
inline std::string IdAt(int k) {
  std::string id = kTarget;
  id[0] = static_cast<char>(id[0] ^ k);
  return id;
}

inline std::string Ip(int last) { return "100.64.0." + std::to_string(last); }

// putenv (unlike setenv) exists on every OS this builds for; it keeps the entry's storage, so
// the entries are never freed (threads still running at exit may read the environment).
inline void SetVariable(const std::string& name, const std::string& value) {
  static auto* entries = new std::list<std::string>;
  entries->push_back(name + "=" + value);
  putenv(entries->back().data());
}

// "NAME=" removes the variable on Windows and empties it with glibc, where a bare "NAME" removes
// it.
inline void UnsetVariable(const std::string& name) {
  SetVariable(name, "");
  if (std::getenv(name.c_str())) {
    static auto* names = new std::list<std::string>;
    names->push_back(name);
    putenv(names->back().data());
  }
}

// Each test runs in a network namespace of its own, with scripted nodes on 100.64.0.x.
class ScriptedDhtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = testing::EnterPrivateNetwork();
    if (!why.empty()) GTEST_SKIP() << why;
  }

  ScriptedNode& AddNode(int last, ScriptedNode::Script script) {
    nodes_.push_back(std::make_unique<ScriptedNode>(Ip(last), 6881, std::move(script)));
    return *nodes_.back();
  }

  static void Bootstrap(const std::vector<int>& lasts) {
    std::string list;
    for (int last : lasts) list += (list.empty() ? "" : ",") + Ip(last) + ":6881";
    SetVariable("QUINTORA_DHT_BOOTSTRAP", list);
  }

  // A node that answers every get_peers once with this answer, after delay_ms.
  static ScriptedNode::Script Answers(Answer answer, int delay_ms = 0) {
    return [answer, delay_ms](const ReceivedQuery& q) -> std::vector<Reply> {
      if (q.method != "get_peers") return {};
      return {{EncodeAnswer(q.transaction_id, answer), delay_ms}};
    };
  }

  // Whether two UDP sockets on one port at two addresses each get their own datagrams, as
  // nodes sharing port 6881 need. Wine binds a UDP socket to the whole interface (for
  // broadcasts), so there the first socket gets them all.
  static bool NodesOnOnePortApart() {
    using platform::Socket;
    const auto bound = [](const char* ip) {
      Socket s = Socket::Create(platform::AddressFamily::kIPv4, platform::SocketType::kDatagram);
      s.Bind(*platform::SocketAddress::FromIp(ip, 6999));
      s.SetReceiveTimeout(300);
      return s;
    };
    Socket first = bound("100.64.0.250"), second = bound("100.64.0.251");
    Socket sender = Socket::Create(platform::AddressFamily::kIPv4, platform::SocketType::kDatagram);
    sender.SendTo("x", 1, *platform::SocketAddress::FromIp("100.64.0.251", 6999));
    char byte;
    platform::SocketAddress from;
    return second.ReceiveFrom(&byte, 1, &from) == 1;
  }

  std::vector<std::unique_ptr<ScriptedNode>> nodes_;
};

}  // namespace reach::testing

#define SKIP_UNLESS_NODES_APART()                                                          \
  if (!NodesOnOnePortApart()) {                                                            \
    GTEST_SKIP() << "UDP sockets on one port at two addresses share their datagrams here " \
                    "(Wine binds them to the whole interface)";                            \
  }

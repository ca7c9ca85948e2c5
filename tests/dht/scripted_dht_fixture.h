// Scripted DHT nodes on 100.64.0.x inside a network namespace of each test's own.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/dht/private_network.h"
#include "tests/dht/scripted_node.h"

namespace netplay::testing {

inline const std::string kTarget(20, '\x55');

// An id at distance k from the target (k in the first byte), so smaller k is closer.
inline std::string IdAt(int k) {
  std::string id = kTarget;
  id[0] = static_cast<char>(id[0] ^ k);
  return id;
}

inline std::string Ip(int last) { return "100.64.0." + std::to_string(last); }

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
    ::setenv("QUINTORA_DHT_BOOTSTRAP", list.c_str(), 1);
  }

  // A node that answers every get_peers once with this answer, after delay_ms.
  static ScriptedNode::Script Answers(Answer answer, int delay_ms = 0) {
    return [answer, delay_ms](const ReceivedQuery& q) -> std::vector<Reply> {
      if (q.method != "get_peers") return {};
      return {{EncodeAnswer(q.transaction_id, answer), delay_ms}};
    };
  }

  std::vector<std::unique_ptr<ScriptedNode>> nodes_;
};

}  // namespace netplay::testing

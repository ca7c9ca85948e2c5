// Network namespaces for tests that broadcast or need an isolated resolver. They need root (CI
// runs as root) and skip, saying why, without it. Every name carries a per-run random suffix.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/random.h"

namespace netplay::testing {

// Set inside the namespace; "loopback-up" when the run that made it (a Windows program's whole
// Wine run, cmake/wine_run.sh) has brought loopback up already.
constexpr const char* kInNetnsVariable = "QUINTORA_TEST_IN_NETNS";

inline int RunTool(const std::string& name, const std::vector<std::string>& args) {
  const std::string path = platform::FindOnPath(name);
  if (path.empty()) return -1;
  std::string error;
  auto child = platform::SpawnProcess(path, args, {}, &error);
  if (!child) return -1;
  return child->Wait(-1).value_or(-1);
}

inline bool CanMakeNamespaces() { return RunTool("unshare", {"-n", "true"}) == 0; }

inline void SkipOrRunInChild(bool* here) {
  *here = false;
  if (const char* inside = std::getenv(kInNetnsVariable)) {
    if (std::string(inside) != "loopback-up") {
      ASSERT_EQ(RunTool("ip", {"link", "set", "lo", "up"}), 0);
    }
    *here = true;
    return;
  }
  if (platform::FindOnPath("unshare").empty()) {
    GTEST_SKIP() << "needs a network namespace of its own, and this program cannot make one: "
                    "under Wine the whole Wine run goes into one (as root, "
                    "QUINTORA_WINE_OWN_NETWORK=1 cmake/wine_run.sh)";
  }
  if (!CanMakeNamespaces()) GTEST_SKIP() << "needs root to make a network namespace";
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter =
      std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  platform::SpawnOptions options;
  options.environment.push_back(std::string(kInNetnsVariable) + "=1");
  std::string error;
  auto child = platform::SpawnProcess(platform::FindOnPath("unshare"), {"-n", "--", self, filter},
                                      options, &error);
  ASSERT_TRUE(child) << error;
  EXPECT_EQ(child->Wait(-1), 0) << "the test failed inside its network namespace";
}

// Runs the current test again in a fresh network namespace with only loopback up. True inside
// it (run the test body); false outside, once the inner run has been checked or skipped.
inline bool RunInOwnNetworkNamespace() {
  bool here = false;
  SkipOrRunInChild(&here);
  return here;
}

inline std::string RandomSuffix() {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", platform::SecureRandom32());
  return text;
}

// Inside a namespace of the test's own (RunInOwnNetworkNamespace): from now on every packet that
// arrives is dropped, as on a line that went dead. True once the rule is in place.
inline bool DropEveryArrivingPacket() {
  const std::string rules = ::testing::TempDir() + "/dead_line_" + RandomSuffix() + ".nft";
  std::ofstream(rules) << "table inet dead_line {\n"
                          "  chain input { type filter hook input priority 0; policy drop; }\n"
                          "}\n";
  const bool ok = RunTool("nft", {"-f", rules}) == 0;
  std::filesystem::remove(rules);
  return ok;
}

// Two namespaces joined by a veth pair: 10.213.7.1/24 in a(), 10.213.7.2/24 in b().
class IsolatedLan {
 public:
  IsolatedLan() : suffix_(RandomSuffix()), a_("qla" + suffix_), b_("qlb" + suffix_) {
    const std::string va = "qva" + suffix_, vb = "qvb" + suffix_;
    ok_ = Ip({"netns", "add", a_}) && Ip({"netns", "add", b_}) &&
          Ip({"link", "add", va, "type", "veth", "peer", "name", vb}) &&
          Ip({"link", "set", va, "netns", a_}) && Ip({"link", "set", vb, "netns", b_}) &&
          Ip({"-n", a_, "addr", "add", "10.213.7.1/24", "dev", va}) &&
          Ip({"-n", b_, "addr", "add", "10.213.7.2/24", "dev", vb}) &&
          Ip({"-n", a_, "link", "set", va, "up"}) && Ip({"-n", b_, "link", "set", vb, "up"}) &&
          Ip({"-n", a_, "link", "set", "lo", "up"}) && Ip({"-n", b_, "link", "set", "lo", "up"});
  }
  ~IsolatedLan() {
    Ip({"netns", "del", a_});  // takes the veth pair with it
    Ip({"netns", "del", b_});
  }
  bool ok() const { return ok_; }
  const std::string& a() const { return a_; }
  const std::string& b() const { return b_; }

 private:
  static bool Ip(const std::vector<std::string>& args) { return RunTool("ip", args) == 0; }
  std::string suffix_, a_, b_;
  bool ok_ = false;
};

// A netcheck process inside a namespace, its output going to a file that the test reads.
class NetcheckIn {
 public:
  // With with_input, the process reads commands from a FIFO that Send() writes to.
  NetcheckIn(const std::string& ns, const std::vector<std::string>& args, bool with_input = false)
      : folder_(std::filesystem::temp_directory_path() / ("qnetcheck-" + RandomSuffix())) {
    std::filesystem::create_directories(folder_);
    const std::string out = (folder_ / "out").string(), in = (folder_ / "in").string();
    if (with_input) {
      EXPECT_EQ(RunTool("mkfifo", {in}), 0);
    }
    std::vector<std::string> argv = {"netns",
                                     "exec",
                                     ns,
                                     "sh",
                                     "-c",
                                     std::string("exec \"$0\" \"$@\" <") +
                                         (with_input ? "\"$QIN\"" : "/dev/null") +
                                         " >\"$QOUT\" 2>&1",
                                     std::string(std::getenv("QUINTORA_BIN")) + "/netcheck"};
    argv.insert(argv.end(), args.begin(), args.end());
    platform::SpawnOptions options;
    options.environment = {"QIN=" + in, "QOUT=" + out};
    std::string error;
    child_ = platform::SpawnProcess(platform::FindOnPath("ip"), argv, options, &error);
    EXPECT_TRUE(child_) << error;
    if (with_input) input_.open(in);  // waits until the shell has opened its end
  }
  ~NetcheckIn() {
    if (child_ && child_->Running()) {
      child_->Terminate(false);
      child_->Wait(5000);
    }
    input_.close();
    std::filesystem::remove_all(folder_);
  }
  void Send(const std::string& line) { input_ << line << std::endl; }
  std::string Output() const {
    std::ifstream file(folder_ / "out");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
  // Polls until the output holds text; false after 10 s.
  bool WaitFor(const std::string& text) const {
    for (int i = 0; i < 1000; ++i) {
      if (Output().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  std::optional<int> Wait() { return child_->Wait(15000); }
  void Stop() { child_->Terminate(false); }

 private:
  std::filesystem::path folder_;
  std::unique_ptr<platform::ChildProcess> child_;
  std::ofstream input_;
};

}  // namespace netplay::testing

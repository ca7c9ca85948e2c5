// A home network with a real UPnP router daemon, built in namespaces of this run's own.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/random.h"

namespace netplay::testing {

class RouterNetwork : public ::testing::Test {
 protected:
  // The PC the launcher runs on, and a second PC on the same network.
  static constexpr const char* kPc = "192.168.77.10";
  static constexpr const char* kOtherPc = "192.168.77.11";

  void SetUp() override { Start(false); }
  void TearDown() override {
    if (!prefix_.empty()) Script({"down"});
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }

  void Start(bool igd_v1) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to build network namespaces";
    for (const char* program : {"miniupnpd", "upnpc", "nft", "ip"}) {
      if (platform::FindOnPath(program).empty() &&
          !std::filesystem::exists(std::string("/usr/sbin/") + program)) {
        GTEST_SKIP() << program << " is not installed (see .ci/packages.txt)";
      }
    }
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, "%06x", platform::SecureRandom32() & 0xFFFFFF);
    prefix_ = std::string("qu") + suffix;
    folder_ = std::filesystem::temp_directory_path() / ("quintora-router-" + prefix_);
    std::filesystem::create_directories(folder_);
    igd_v1_ = igd_v1;
    ASSERT_EQ(Script({"up"}), 0) << Log();
  }

  // Restarts the network with the router describing itself as IGD:1.
  void RestartAsIgdV1() {
    Script({"down"});
    Start(true);
  }

  void StopDaemon() { ASSERT_EQ(Script({"stop-daemon"}), 0); }
  void BlockHttp() { ASSERT_EQ(Script({"block-http"}), 0); }

  struct Output {
    int code = -1;
    std::string text;
  };

  // Runs a program inside one of the namespaces ("pc", "pc2", "rt"), with its output.
  Output Run(const std::string& ns, const std::vector<std::string>& command) {
    const std::string out = (folder_ / "out.txt").string();
    std::vector<std::string> args = {"run", ns, out};
    args.insert(args.end(), command.begin(), command.end());
    Output o;
    o.code = Script(args);
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    o.text = text.str();
    return o;
  }

  Output Netcheck(const std::vector<std::string>& args) {
    std::vector<std::string> command = {Bin() + "/netcheck"};
    command.insert(command.end(), args.begin(), args.end());
    return Run("pc", command);
  }

  // upnpc's list of mappings, as the PC sees them.
  std::string Mappings() { return Run("pc", {"upnpc", "-m", kPc, "-l"}).text; }

  std::string Log() {
    std::ifstream in(folder_ / "miniupnpd.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  static std::string Bin() {
    const char* bin = std::getenv("QUINTORA_BIN");
    return bin ? bin : ".";
  }

  int Script(const std::vector<std::string>& args) {
    const char* source = std::getenv("QUINTORA_SOURCE");
    std::vector<std::string> argv = {std::string(source ? source : ".") +
                                     "/tests/upnp/router_netns.sh"};
    argv.insert(argv.end(), args.begin(), args.end());
    platform::SpawnOptions options;
    options.environment = {"P=" + prefix_, "DIR=" + folder_.string(),
                           std::string("IGDV1=") + (igd_v1_ ? "1" : "0")};
    std::string error;
    auto child = platform::SpawnProcess("/bin/bash", argv, options, &error);
    if (!child) {
      ADD_FAILURE() << error;
      return -1;
    }
    const std::optional<int> code = child->Wait(60000);
    if (!code) {
      child->Terminate(true);
      child->Wait(-1);
      ADD_FAILURE() << "router_netns.sh " << args[0] << " hung";
      return -1;
    }
    return *code;
  }

  std::string prefix_;
  std::filesystem::path folder_;
  bool igd_v1_ = false;
};

}  // namespace netplay::testing

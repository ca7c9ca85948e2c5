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

namespace reach::testing {

// What the router daemon answers.
struct RouterConfig {
  bool igd_v1 = false;  // describes itself as IGD:1
  bool upnp = true;
  bool natpmp = false;  // NAT-PMP and PCP
  int min_lifetime = 120;
  bool ipv6 = false;  // the network has a global IPv6 prefix
};

class RouterNetwork : public ::testing::Test {
 protected:
  // The PC the launcher runs on, and a second PC on the same network.
  static constexpr const char* kPc = "192.168.77.10";
  static constexpr const char* kOtherPc = "192.168.77.11";

  void SetUp() override { Start(RouterConfig{}); }
  void TearDown() override {
    if (!prefix_.empty()) Script({"down"});
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }

  void Start(const RouterConfig& config) {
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
    config_ = config;
    ASSERT_EQ(Script({"up"}), 0) << Log();
  }

  // Builds the network again with another router.
  void Restart(const RouterConfig& config) {
    Script({"down"});
    std::filesystem::remove_all(folder_);
    Start(config);
  }

  void StopDaemon() { ASSERT_EQ(Script({"stop-daemon"}), 0); }
  void BlockHttp() { ASSERT_EQ(Script({"block-http"}), 0); }
  // The router drops PCP requests ("pcp") or all of its NAT-PMP/PCP port ("all") silently.
  void Silence(const std::string& what) { ASSERT_EQ(Script({"silence", what}), 0); }
  // The router's forwarding rules that the daemon made (its nftables chain).
  std::string Rules() {
    const std::string out = (folder_ / "rules.txt").string();
    Script({"rules", out});
    return ReadFile(out);
  }

  struct Output {
    int code = -1;
    std::string text;
  };

  // Runs a program inside one of the namespaces ("pc", "pc2", "rt"), with its output.
  // Runs a program inside one of the namespaces ("pc", "pc2", "rt"), with its output. Runs
  // at the same time need output files of their own.
  Output Run(const std::string& ns, const std::vector<std::string>& command,
             const std::string& output_file = "out.txt") {
    const std::string out = (folder_ / output_file).string();
    std::vector<std::string> args = {"run", ns, out};
    args.insert(args.end(), command.begin(), command.end());
    Output o;
    o.code = Script(args);
    o.text = ReadFile(out);
    return o;
  }

  // QUINTORA_NETCHECK names another netcheck to try against the router: the Windows one under
  // Wine (tests/windows).
  Output Netcheck(const std::vector<std::string>& args,
                  const std::string& output_file = "out.txt") {
    const char* other = std::getenv("QUINTORA_NETCHECK");
    std::vector<std::string> command = {other ? other : Bin() + "/netcheck"};
    command.insert(command.end(), args.begin(), args.end());
    return Run("pc", command, output_file);
  }

  // upnpc's list of mappings, as the PC sees them.
  std::string Mappings() { return Run("pc", {"upnpc", "-m", kPc, "-l"}).text; }

  std::string Log() { return ReadFile(folder_ / "miniupnpd.log"); }

 private:
  static std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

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
    options.environment = {"P=" + prefix_,
                           "DIR=" + folder_.string(),
                           std::string("IGDV1=") + (config_.igd_v1 ? "1" : "0"),
                           std::string("UPNP=") + (config_.upnp ? "yes" : "no"),
                           std::string("NATPMP=") + (config_.natpmp ? "yes" : "no"),
                           "MIN_LIFETIME=" + std::to_string(config_.min_lifetime),
                           std::string("IPV6=") + (config_.ipv6 ? "yes" : "no")};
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
  RouterConfig config_;
};

}  // namespace reach::testing

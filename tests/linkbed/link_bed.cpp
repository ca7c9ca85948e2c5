/*
 * Builds and changes the emulated lines by running a bash script, one run for each step. Create
 * checks for root and the needed programs, then makes the bed's object and has the script bring
 * the network up. The script learns which bed it works on from two environment variables, the name
 * prefix and the folder, so beds with different prefixes stay apart. Setting a line waits for the
 * script to end, while Spawn hands the running process to the caller. Destroying the bed runs the
 * script's "down" step.
 */
#include "tests/linkbed/link_bed.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/random.h"

namespace linkbed {
namespace {

constexpr int kScriptMs = 60000;

const std::string kScript = QUINTORA_SOURCE_DIR "/tests/linkbed/link_bed.sh";

class LinkBedImpl final : public LinkBed {
 public:
  LinkBedImpl() {
    char suffix[8];
    // %06x sets only a least width, so the mask is what keeps the number to six digits, which with
    // the closing null take 7 of the 8 bytes. A prefix such as lb00a1f3 gives the namespace
    // lb00a1f3c1 for c1.
    std::snprintf(suffix, sizeof suffix, "%06x", platform::SecureRandom32() & 0xFFFFFF);
    prefix_ = std::string("lb") + suffix;
    folder_ = std::filesystem::temp_directory_path() / ("quintora-linkbed-" + prefix_);
    std::filesystem::create_directories(folder_);
  }

  ~LinkBedImpl() override {
    std::string ignored;
    // Must come before the folder is removed, since the script's output file lies in it. A failure
    // is ignored, as a destructor has nobody to report it to.
    Script({"down"}, &ignored);
    std::error_code e;
    std::filesystem::remove_all(folder_, e);
  }

  bool Up(int clients, std::string* error) {
    return Script({"up", std::to_string(clients)}, error);
  }

  bool Delay(const std::string& who, int ms, int jitter_ms, std::string* error) override {
    return Script({"delay", who, std::to_string(ms), std::to_string(jitter_ms)}, error);
  }
  bool Rate(const std::string& who, Direction direction, int kbit, std::string* error) override {
    return Script({"rate", who, direction == Direction::kUp ? "up" : "down", std::to_string(kbit)},
                  error);
  }
  bool Loss(const std::string& who, int percent, std::string* error) override {
    return Script({"loss", who, std::to_string(percent)}, error);
  }
  bool Dead(const std::string& who, bool dead, std::string* error) override {
    return Script({"dead", who, dead ? "on" : "off"}, error);
  }
  bool DropPort(uint16_t port, std::string* error) override {
    return Script({"drop-port", std::to_string(port)}, error);
  }

  std::unique_ptr<platform::ChildProcess> Spawn(const std::string& who,
                                                const std::filesystem::path& out,
                                                const std::string& program,
                                                const std::vector<std::string>& args,
                                                std::string* error) override {
    // The "run" step takes who, the output file and the program in this order; what follows are
    // the program's own arguments.
    std::vector<std::string> argv = {kScript, "run", who, out.string(), program};
    argv.insert(argv.end(), args.begin(), args.end());
    return platform::SpawnProcess("/bin/bash", argv, Options(), error);
  }

  std::string Namespace(const std::string& who) const override { return prefix_ + who; }
  const std::filesystem::path& Folder() const override { return folder_; }

 private:
  platform::SpawnOptions Options() const {
    platform::SpawnOptions options;
    options.environment = {"P=" + prefix_, "DIR=" + folder_.string()};
    return options;
  }

  // Runs one step of the script; its output is the error text when it fails.
  bool Script(const std::vector<std::string>& args, std::string* error) {
    // Each step of this bed writes to the same file, so steps must run one after another.
    const std::filesystem::path out = folder_ / "script.txt";
    std::vector<std::string> argv = {kScript, "--out", out.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    auto child = platform::SpawnProcess("/bin/bash", argv, Options(), error);
    if (!child) return false;
    const std::optional<int> code = child->Wait(kScriptMs);
    // No code means the time ran out. The script is then killed and waited for, so that it does
    // not go on changing the network, and the text says "hung" rather than "failed".
    if (!code) {
      child->Terminate(true);
      child->Wait(-1);
    }
    if (code && *code == 0) return true;
    std::ifstream in(out);
    std::stringstream text;
    text << "link_bed.sh " << args[0] << (code ? " failed: " : " hung: ") << in.rdbuf();
    *error = text.str();
    return false;
  }

  std::string prefix_;
  std::filesystem::path folder_;
};

}  // namespace

std::unique_ptr<LinkBed> LinkBed::Create(int clients, BedError* error) {
  // Missing rights or programs set skip, while a failing "up" step leaves it false, so that a
  // broken bed fails the test instead of skipping it.
  if (geteuid() != 0) {
    *error = {true, "needs root to build network namespaces"};
    return nullptr;
  }
  for (const char* program : {"ip", "tc", "nft", "ping", "vde_switch", "wirefilter"}) {
    // The PATH may leave out /usr/sbin, where network tools are often installed, so that folder is
    // tried as well.
    if (platform::FindOnPath(program).empty() &&
        !std::filesystem::exists(std::string("/usr/sbin/") + program)) {
      *error = {true, std::string(program) + " is not installed (see .ci/packages.txt)"};
      return nullptr;
    }
  }
  auto bed = std::make_unique<LinkBedImpl>();
  // Returning null destroys the bed, whose destructor takes down whatever "up" had already made.
  if (!bed->Up(clients, &error->text)) return nullptr;
  return bed;
}

}  // namespace linkbed

// Installing a 1 GiB generated disc image against cp of the same five files to the same disk,
// best of three each, taken in turns so both meet the same state of the disk and page cache.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "install/disc_image.h"
#include "install/install_game.h"
#include "platform/process.h"
#include "tools/discgen/disc_writer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint64_t kMiB = 1048576;

bool Run(const std::string& program, const std::vector<std::string>& args) {
  std::string error;
  auto child = platform::SpawnProcess(platform::FindOnPath(program), args, {}, &error);
  if (!child) std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
  return child && child->Wait(-1) == 0;
}

// Dirty pages from the previous run are written out first, so no run pays for another's.
void Settle() { Run("sync", {}); }

template <typename F>
double Seconds(F&& f) {
  Clock::time_point start = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main() {
  std::random_device random;
  const fs::path root =
      fs::temp_directory_path() / ("quintora-install-bench-" + std::to_string(random()));
  fs::create_directories(root);
  const std::string image = (root / "disc.iso").string();

  discgen::DiscSpec spec;
  spec.files = discgen::GameFiles(install::ExpectedTitleId());
  spec.files[1].size = 600 * kMiB;
  spec.files[2].size = 250 * kMiB;
  spec.files[3].size = 100 * kMiB;
  spec.files[4].size = 74 * kMiB - 4096;  // with default.xex: 1 GiB of game in all
  std::string error;
  std::vector<discgen::WrittenFile> written;
  if (!discgen::WriteDiscImage(image, spec, &written, &error)) {
    std::fprintf(stderr, "cannot write the image: %s\n", error.c_str());
    return 1;
  }
  uint64_t total = 0;
  for (const auto& f : written) total += f.size;

  // cp's source: the same five files, as the first installation leaves them.
  const fs::path source = root / "source";
  install::InstallProgress first;
  install::InstallGame(image, source.string(), first);
  if (!first.Error().empty()) {
    std::fprintf(stderr, "installation failed: %s\n", first.Error().c_str());
    return 1;
  }
  std::vector<std::string> cp_args;
  for (std::string_view name : install::kRequiredDiscFiles) {
    cp_args.push_back((source / name).string());
  }

  double best_install = 1e9;
  double best_cp = 1e9;
  for (int round = 0; round < 3; ++round) {
    const fs::path game = root / "game";
    Settle();
    double install_time = Seconds([&] {
      install::InstallProgress progress;
      install::InstallGame(image, game.string(), progress);
      if (!progress.Error().empty()) std::fprintf(stderr, "%s\n", progress.Error().c_str());
    });
    fs::remove_all(game);

    const fs::path copy = root / "copy";
    fs::create_directories(copy);
    std::vector<std::string> args = cp_args;
    args.push_back(copy.string());
    Settle();
    double cp_time = Seconds([&] { Run("cp", args); });
    fs::remove_all(copy);

    std::printf("round %d: install %.3f s, cp %.3f s\n", round + 1, install_time, cp_time);
    best_install = std::min(best_install, install_time);
    best_cp = std::min(best_cp, cp_time);
  }
  fs::remove_all(root);

  const double mib = static_cast<double>(total) / kMiB;
  std::printf("install: %.3f s, %.0f MiB/s (best of 3, %.0f MiB)\n", best_install,
              mib / best_install, mib);
  std::printf("cp:      %.3f s, %.0f MiB/s (best of 3, same bytes, same disk)\n", best_cp,
              mib / best_cp);
  std::printf("install speed / cp speed: %.2f (goal >= 0.90)\n", best_cp / best_install);
  return 0;
}

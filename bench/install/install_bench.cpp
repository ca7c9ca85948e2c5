// Installing a 1 GiB generated disc image against cp of the same five files to the same disk,
// best of three each, taken in turns so both meet the same state of the disk and page cache;
// once with the files on page boundaries and once at odd 2 KiB sectors.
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

// Installs image three times against cp of the same files, in turns; prints the figures.
void Compare(const std::string& label, const std::string& image, const fs::path& root,
             const std::vector<std::string>& cp_args, uint64_t total) {
  // An untimed installation first, so that the image is read from the page cache like cp's
  // source, which an installation wrote.
  install::InstallProgress warm;
  install::InstallGame(image, (root / "game").string(), warm);
  fs::remove_all(root / "game");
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

    std::printf("%s, round %d: install %.3f s, cp %.3f s\n", label.c_str(), round + 1, install_time,
                cp_time);
    best_install = std::min(best_install, install_time);
    best_cp = std::min(best_cp, cp_time);
  }
  const double mib = static_cast<double>(total) / kMiB;
  std::printf("%s: install %.3f s, %.0f MiB/s; cp %.3f s, %.0f MiB/s (best of 3, %.0f MiB)\n",
              label.c_str(), best_install, mib / best_install, best_cp, mib / best_cp, mib);
  std::printf("%s: install speed / cp speed: %.2f (goal >= 0.95)\n", label.c_str(),
              best_cp / best_install);
}

}  // namespace

int main() {
  std::random_device random;
  const fs::path root =
      fs::temp_directory_path() / ("quintora-install-bench-" + std::to_string(random()));
  fs::create_directories(root);

  // Two images of the same game: one whose big files start on page boundaries, and one where
  // a longer default.xex moves every later file by one 2 KiB sector, as on real discs.
  struct Kind {
    const char* label;
    uint64_t xex_extra;
  };
  const Kind kinds[] = {{"files on page boundaries", 0}, {"files at odd sectors", 2048}};
  std::vector<std::string> images;
  uint64_t total = 0;
  for (const Kind& kind : kinds) {
    discgen::ImageRecipe recipe;
    recipe.files = discgen::GameFiles(install::ExpectedTitleId());
    recipe.files[0].size += kind.xex_extra;
    recipe.files[1].size = 600 * kMiB;
    recipe.files[2].size = 250 * kMiB;
    recipe.files[3].size = 100 * kMiB;
    recipe.files[4].size = 74 * kMiB - 4096;  // with default.xex: about 1 GiB of game in all
    std::string error;
    std::vector<discgen::WrittenFile> written;
    const std::string image = (root / ("disc" + std::to_string(images.size()) + ".iso")).string();
    if (!discgen::WriteDiscImage(image, recipe, &written, &error)) {
      std::fprintf(stderr, "cannot write the image: %s\n", error.c_str());
      return 1;
    }
    std::printf("%s: offsets", kind.label);
    total = 0;
    for (const auto& f : written) {
      std::printf(" %s %llu (page %s)", f.name.c_str(), static_cast<unsigned long long>(f.offset),
                  f.offset % 4096 == 0 ? "aligned" : "unaligned");
      total += f.size;
    }
    std::printf("\n");
    images.push_back(image);
  }

  // cp's source: the same five files, as an installation leaves them.
  const fs::path source = root / "source";
  install::InstallProgress first;
  install::InstallGame(images[1], source.string(), first);
  if (!first.Error().empty()) {
    std::fprintf(stderr, "installation failed: %s\n", first.Error().c_str());
    return 1;
  }
  std::vector<std::string> cp_args;
  for (std::string_view name : install::kRequiredDiscFiles) {
    cp_args.push_back((source / name).string());
  }
  for (size_t i = 0; i < images.size(); ++i)
    Compare(kinds[i].label, images[i], root, cp_args, total);
  fs::remove_all(root);
  return 0;
}

// Stand-in for the game program: takes the game's command line, reads quintora.toml next to
// itself, writes a line to logs/quintora.log, and in host mode serves the stream protocol on
// net_port with a moving picture. Extra options for tests:
//   --exit-after SECONDS   end by itself (default: when the window closes)
//   --exit-code N          the exit code to end with (default 0)
// The launcher passes only the game's own options, so its tests give these two through the
// environment instead: QUINTORA_STANDIN_EXIT_AFTER and QUINTORA_STANDIN_EXIT_CODE.
#include <SDL.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "launcher/settings/settings.h"
#include "netplay/lobby/lobby_info.h"
#include "netplay/stream/host.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace {

constexpr uint32_t kWidth = 320, kHeight = 180;

std::atomic<bool> stop_requested{false};

struct Options {
  bool host = false;
  std::string lobby;
  std::string data_root;
  double exit_after = -1;
  int exit_code = 0;
};

Options ParseOptions(const std::vector<std::string>& args) {
  Options o;
  if (const char* after = std::getenv("QUINTORA_STANDIN_EXIT_AFTER"))
    o.exit_after = std::atof(after);
  if (const char* code = std::getenv("QUINTORA_STANDIN_EXIT_CODE")) o.exit_code = std::atoi(code);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--net_host") {
      o.host = true;
    } else if (a.rfind("--net_lobby=", 0) == 0) {
      o.lobby = a.substr(12);
    } else if (a.rfind("--game_data_root=", 0) == 0) {
      o.data_root = a.substr(17);
    } else if (a == "--exit-after" && i + 1 < args.size()) {
      o.exit_after = std::atof(args[++i].c_str());
    } else if (a == "--exit-code" && i + 1 < args.size()) {
      o.exit_code = std::atoi(args[++i].c_str());
    }
  }
  return o;
}

// Each argument in double quotes, with quotes and backslashes escaped, so tests can read the
// exact argument vector back.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

void Log(const std::string& folder, const std::string& line) {
  std::filesystem::create_directories(folder + "/logs");
  std::ofstream(folder + "/logs/quintora.log", std::ios::app) << line << std::endl;
}

// A picture that changes every frame: a gradient with a bar sweeping across it.
void DrawPicture(std::vector<uint8_t>* bgra, int64_t frame) {
  const uint32_t bar = static_cast<uint32_t>(frame * 4 % kWidth);
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      uint8_t* p = &(*bgra)[(y * kWidth + x) * 4];
      const bool on_bar = x >= bar && x < bar + 16;
      p[0] = on_bar ? 255 : static_cast<uint8_t>(x * 255 / kWidth);
      p[1] = on_bar ? 255 : static_cast<uint8_t>(y * 255 / kHeight);
      p[2] = on_bar ? 255 : 120;
      p[3] = 255;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGTERM, [](int) { stop_requested = true; });
  std::signal(SIGINT, [](int) { stop_requested = true; });
  const std::vector<std::string> args(argv + 1, argv + argc);
  const Options options = ParseOptions(args);
  const std::string folder = platform::ExecutableFolder();
  const launcher::Settings settings = launcher::LoadSettings(folder);

  std::string line = "start argv=[";
  for (size_t i = 0; i < args.size(); ++i) line += (i ? "," : "") + Quoted(args[i]);
  line += "] cwd=" + Quoted(std::filesystem::current_path().string()) +
          " net_port=" + std::to_string(settings.net_port) +
          " net_name=" + Quoted(settings.net_name) +
          " fullscreen=" + (settings.fullscreen ? "true" : "false");
  Log(folder, line);

  std::unique_ptr<netplay::Host> host;
  if (options.host) {
    std::string error;
    host =
        netplay::Host::Start(static_cast<uint16_t>(settings.net_port), settings.net_name, &error);
    if (!host) {
      Log(folder, "host failed: " + error);
      return 3;
    }
    const std::string lobby_name = options.lobby;
    const std::string host_name = settings.net_name;
    netplay::Host* h = host.get();
    host->SetInfoHandler([lobby_name, host_name, h] {
      netplay::LobbyInfo info;
      info.name = lobby_name;
      info.host_name = host_name;
      info.players = 1 + h->ClientCount();
      info.playing = true;
      return netplay::EncodeLobbyInfoBlob(info);
    });
    Log(folder, "hosting on port " + std::to_string(settings.net_port));
  }

  // Without a display the stand-in runs windowless, for the online tests.
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO) == 0) {
    window = SDL_CreateWindow("Quintora (stand-in)", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              640, 360, 0);
    if (window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (renderer) {
      texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  kWidth, kHeight);
    }
  }
  // Tests look for the window on the X display they gave: say why it is not there. SDL falls
  // back to another video driver by itself when the display cannot be reached.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (std::getenv("DISPLAY") && (!texture || !driver || std::string(driver) != "x11")) {
    Log(folder, std::string("no window on the display: driver ") + (driver ? driver : "none") +
                    ", " + SDL_GetError());
  }

  const int64_t start = platform::MonotonicNanos();
  std::vector<uint8_t> picture(kWidth * kHeight * 4);
  std::vector<int16_t> sound(1600 * 2);
  for (int64_t frame = 0; !stop_requested; ++frame) {
    const double elapsed = (platform::MonotonicNanos() - start) / 1e9;
    if (options.exit_after >= 0 && elapsed >= options.exit_after) break;
    SDL_Event event;
    while (window && SDL_PollEvent(&event)) {
      if (event.type == SDL_QUIT) stop_requested = true;
    }
    DrawPicture(&picture, frame);
    if (host) {
      for (size_t i = 0; i < sound.size(); i += 2) {
        const double t = (frame * 1600 + static_cast<double>(i / 2)) / 48000.0;
        sound[i] = sound[i + 1] = static_cast<int16_t>(3000 * std::sin(2 * M_PI * 440 * t));
      }
      host->SubmitVideo(picture.data(), kWidth, kHeight, kWidth * 4);
      host->SubmitAudio(sound.data(), 1600);
    }
    if (texture) {
      SDL_UpdateTexture(texture, nullptr, picture.data(), kWidth * 4);
      SDL_RenderCopy(renderer, texture, nullptr, nullptr);
      SDL_RenderPresent(renderer);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(33));
  }
  host.reset();
  Log(folder, "exit " + std::to_string(options.exit_code));
  if (texture) SDL_DestroyTexture(texture);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) SDL_DestroyWindow(window);
  SDL_Quit();
  return options.exit_code;
}

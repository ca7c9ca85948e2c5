// The window on SDL2: a renderer with a streaming texture, stretched with linear filtering.
#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include "remote/letterbox.h"
#include "remote/window.h"

namespace remote {
namespace {

constexpr char kCaption[] = "Quintora online";

// SDL falls back to drivers that draw nowhere when there is no display; they count as none.
bool OnRealDisplay() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::strcmp(driver, "offscreen") != 0 &&
         std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "evdev") != 0;
}

// Every box is also one line on stderr; without a display only that line remains.
void ShowBox(Uint32 flags, const std::string& text, SDL_Window* owner) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  const bool had_video = SDL_WasInit(SDL_INIT_VIDEO) != 0;
  if (!had_video && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
  if (OnRealDisplay()) SDL_ShowSimpleMessageBox(flags, kCaption, text.c_str(), owner);
  if (!had_video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

class WindowSdl : public Window {
 public:
  WindowSdl() : owner_thread_(std::this_thread::get_id()) {}

  ~WindowSdl() override {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (subsystems_) SDL_QuitSubSystem(subsystems_);
  }

  bool Open(const std::string& title, std::string* error) {
    // Controllers are read even while another window has the focus, like the keyboard is not.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Fail(error);
    subsystems_ = SDL_INIT_VIDEO;
    if (!OnRealDisplay()) {
      *error = "could not open the window: no display";
      return false;
    }
    // Without controller support the keyboard still works.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) subsystems_ |= SDL_INIT_GAMECONTROLLER;
    wake_event_ = SDL_RegisterEvents(1);
    // Hidden until the renderer exists: an OpenGL renderer replaces the window with a new one,
    // and the first one would otherwise flash up and vanish.
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               1280, 720, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (!window_) return Fail(error);
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) return Fail(error);
    SDL_ShowWindow(window_);
    Paint();
    return true;
  }

  bool HandleEvents() override {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) {
        closed_ = true;
      } else if (e.type == SDL_KEYDOWN) {
        if (e.key.keysym.sym == SDLK_F3 && !e.key.repeat) ++stats_presses_;
      } else if (e.type == SDL_WINDOWEVENT) {
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) closed_ = true;
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
            e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          paint_pending_ = true;
        }
      }
    }
    TakeTitle();
    if (paint_pending_.exchange(false)) Paint();
    return !closed_;
  }

  void WaitForEvents(int ms) override {
    if (paint_pending_.exchange(false)) Paint();
    SDL_WaitEventTimeout(nullptr, ms);
  }

  void SetTitle(const std::string& title) override {
    {
      std::lock_guard<std::mutex> hold(title_lock_);
      title_ = title;
      title_pending_ = true;
    }
    Wake();
  }

  void Invalidate() override {
    paint_pending_ = true;
    Wake();
  }

  DisplayBuffer& Display() override { return display_; }

  bool HasKeyboardFocus() const override { return SDL_GetKeyboardFocus() == window_; }

  int TakeStatsKeyPresses() override { return std::exchange(stats_presses_, 0); }

  void ShowError(const std::string& text) override { ShowBox(SDL_MESSAGEBOX_ERROR, text, window_); }

 private:
  bool Fail(std::string* error) {
    *error = std::string("could not open the window: ") + SDL_GetError();
    return false;
  }

  // Another thread's change wakes the window thread's wait; the window thread's own change is
  // picked up by its next HandleEvents without cutting its wait short.
  void Wake() {
    if (std::this_thread::get_id() == owner_thread_) return;
    SDL_Event e{};
    e.type = wake_event_;
    SDL_PushEvent(&e);
  }

  void TakeTitle() {
    std::string title;
    {
      std::lock_guard<std::mutex> hold(title_lock_);
      if (!title_pending_) return;
      title_pending_ = false;
      title = title_;
    }
    SDL_SetWindowTitle(window_, title.c_str());
  }

  void Paint() {
    int client_w = 0, client_h = 0;
    SDL_GetRendererOutputSize(renderer_, &client_w, &client_h);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    PictureRect place;
    display_.Read([&](const uint8_t* pixels, uint32_t width, uint32_t height, uint64_t version) {
      if (width == 0 || height == 0) return;
      if (!texture_ || width != texture_w_ || height != texture_h_) {
        if (texture_) SDL_DestroyTexture(texture_);
        // ARGB8888 is B, G, R, A in memory on little-endian machines: the buffer's own order.
        texture_ =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                              static_cast<int>(width), static_cast<int>(height));
        texture_w_ = width;
        texture_h_ = height;
        shown_version_ = version - 1;
      }
      if (texture_ && version != shown_version_) {
        SDL_UpdateTexture(texture_, nullptr, pixels, static_cast<int>(width * 4));
        shown_version_ = version;
      }
      place = Letterbox(client_w, client_h, width, height);
    });
    if (texture_ && place.width > 0 && place.height > 0) {
      const SDL_Rect target{place.x, place.y, place.width, place.height};
      SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    }
    SDL_RenderPresent(renderer_);
  }

  const std::thread::id owner_thread_;
  Uint32 subsystems_ = 0;
  Uint32 wake_event_ = 0;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  uint32_t texture_w_ = 0;
  uint32_t texture_h_ = 0;
  uint64_t shown_version_ = 0;
  bool closed_ = false;
  int stats_presses_ = 0;
  std::atomic<bool> paint_pending_{false};
  std::mutex title_lock_;
  std::string title_;
  bool title_pending_ = false;
  DisplayBuffer display_;
};

}  // namespace

std::unique_ptr<Window> OpenWindow(const std::string& title, std::string* error) {
  auto window = std::make_unique<WindowSdl>();
  if (!window->Open(title, error)) return nullptr;
  return window;
}

void ShowMessageBox(BoxIcon icon, const std::string& text) {
  ShowBox(icon == BoxIcon::kError ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION, text,
          nullptr);
}

}  // namespace remote

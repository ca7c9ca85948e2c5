// The launcher program on SDL2 + OpenGL 3: one fixed-size window, the user interface, and the
// main loop that sleeps while the window is minimised or a child program runs.
#include <SDL.h>
#include <SDL_opengl.h>
#include <SDL_syswm.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <poll.h>
#include <stb_image.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "launcher/folders.h"
#include "launcher/launcher.h"
#include "launcher/shell/shell_parts.h"

namespace launcher {
namespace {

// Turns the end of a child process into an SDL event, so that the loop can block in
// SDL_WaitEvent for both.
class ChildWatch {
 public:
  ChildWatch(int process_handle, uint32_t event_type)
      : cancel_(eventfd(0, EFD_CLOEXEC)), thread_([=, this] {
          pollfd fds[2] = {{process_handle, POLLIN, 0}, {cancel_, POLLIN, 0}};
          while (poll(fds, 2, -1) < 0) {
          }
          if (fds[0].revents == 0) return;
          SDL_Event event{};
          event.type = event_type;
          SDL_PushEvent(&event);
        }) {}
  ~ChildWatch() {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(cancel_, &one, sizeof one);
    thread_.join();
    close(cancel_);
  }

 private:
  int cancel_;
  std::thread thread_;
};

// Dear ImGui 1.86 looks at each key once per frame, so a key pressed and released between two
// frames would go unseen (a quick tap on a busy computer), and so would the second of two quick
// presses. A key's event therefore waits for the next frame when the same key already changed
// in this one, and the modifier keys are taken from each key event itself rather than from
// SDL's state after the whole batch. A press is seen with the modifiers of its own event: a
// key event that changes them after a press in this frame (Ctrl let go before Page Up) waits
// for the next frame too.
class FrameEvents {
 public:
  template <typename Handle>
  void TakeFrame(Handle handle) {
    std::vector<SDL_Scancode> changed;
    bool pressed = false;
    SDL_Event event;
    while (Next(&event)) {
      const bool key = event.type == SDL_KEYDOWN || event.type == SDL_KEYUP;
      if (key && !event.key.repeat) {
        const SDL_Scancode code = event.key.keysym.scancode;
        if (std::find(changed.begin(), changed.end(), code) != changed.end() ||
            (pressed && Modifiers(event) != mods_)) {
          held_ = event;
          return;
        }
        changed.push_back(code);
        pressed = pressed || event.type == SDL_KEYDOWN;
      }
      handle(event);
      if (key) {
        mods_ = Modifiers(event);
        ImGuiIO& io = ImGui::GetIO();
        io.KeyCtrl = (mods_ & KMOD_CTRL) != 0;
        io.KeyShift = (mods_ & KMOD_SHIFT) != 0;
        io.KeyAlt = (mods_ & KMOD_ALT) != 0;
        io.KeySuper = (mods_ & KMOD_GUI) != 0;
      }
    }
  }

 private:
  bool Next(SDL_Event* event) {
    if (held_) {
      *event = *held_;
      held_.reset();
      return true;
    }
    return SDL_PollEvent(event);
  }

  static Uint16 Modifiers(const SDL_Event& event) {
    return event.key.keysym.mod & (KMOD_CTRL | KMOD_SHIFT | KMOD_ALT | KMOD_GUI);
  }

  std::optional<SDL_Event> held_;
  Uint16 mods_ = 0;
};

struct Logo {
  GLuint texture = 0;
  SDL_Surface* icon = nullptr;
  unsigned char* pixels = nullptr;
};

Logo LoadLogo() {
  Logo logo;
  int width = 0, height = 0, channels = 0;
  logo.pixels = stbi_load_from_memory(kLogoPng, static_cast<int>(kLogoPngSize), &width, &height,
                                      &channels, 4);
  if (!logo.pixels) return logo;
  glGenTextures(1, &logo.texture);
  glBindTexture(GL_TEXTURE_2D, logo.texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, logo.pixels);
  logo.icon = SDL_CreateRGBSurfaceWithFormatFrom(logo.pixels, width, height, 32, width * 4,
                                                 SDL_PIXELFORMAT_RGBA32);
  return logo;
}

void FreeLogo(Logo* logo) {
  if (logo->texture) glDeleteTextures(1, &logo->texture);
  if (logo->icon) SDL_FreeSurface(logo->icon);
  stbi_image_free(logo->pixels);
}

int Fail(const char* text) {
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Quintora", text, nullptr);
  return 1;
}

int Run() {
  // A small window on the desktop: leave the desktop's compositor on.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
    return Fail("Couldn't start OpenGL 3 for the launcher window.");
  }
  Launcher app(LauncherFolder());
  app.dpi_scale = DisplayScale();
  app.settings = LoadSettings(app.folder);

  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  const int width = static_cast<int>(960 * app.dpi_scale);
  const int height = static_cast<int>(620 * app.dpi_scale);
  SDL_Rect usable{0, 0, width, height};
  SDL_GetDisplayUsableBounds(0, &usable);
  SDL_Window* window = SDL_CreateWindow("Quintora", usable.x + (usable.w - width) / 2,
                                        usable.y + (usable.h - height) / 2, width, height,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  SDL_GLContext gl = window ? SDL_GL_CreateContext(window) : nullptr;
  if (!gl) {
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
    return Fail("Couldn't start OpenGL 3 for the launcher window.");
  }
  SDL_GL_MakeCurrent(window, gl);
  SDL_SysWMinfo system_window;
  SDL_VERSION(&system_window.version);
  if (SDL_GetWindowWMInfo(window, &system_window) && system_window.subsystem == SDL_SYSWM_X11) {
    app.window = system_window.info.x11.window;
  }
  SDL_GL_SetSwapInterval(1);

  StartInterface(&app);
  ImGui_ImplSDL2_InitForOpenGL(window, gl);
  ImGui_ImplOpenGL3_Init("#version 150");
  Logo logo = LoadLogo();
  app.logo = reinterpret_cast<void*>(static_cast<intptr_t>(logo.texture));
  if (logo.icon) SDL_SetWindowIcon(window, logo.icon);
  SDL_ShowWindow(window);

  const uint32_t child_ended = SDL_RegisterEvents(1);
  std::unique_ptr<ChildWatch> watch;
  bool quit = false;
  auto handle = [&](const SDL_Event& event) {
    ImGui_ImplSDL2_ProcessEvent(&event);
    // SDL turns SIGTERM and SIGINT into SDL_QUIT as well as the close button.
    if (event.type == SDL_QUIT) quit = true;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) quit = true;
    if (event.type == child_ended && app.child) {
      const int code = app.child->Wait(-1).value_or(-1);
      watch.reset();
      app.ChildEnded(code);
      SDL_ShowWindow(window);
      SDL_RaiseWindow(window);
    }
  };
  FramePace pace;
  FrameEvents frame_events;
  SDL_Event event;
  while (!quit) {
    const bool minimised = (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0;
    if (app.child || minimised) {
      if (app.child && !watch) {
        if (app.child->WaitHandle() >= 0) {
          watch = std::make_unique<ChildWatch>(app.child->WaitHandle(), child_ended);
        } else if (!app.child->Running()) {  // no process handle to wait on: look now and then
          SDL_Event ended{};
          ended.type = child_ended;
          SDL_PushEvent(&ended);
        }
      }
      if (watch || minimised ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, 100)) {
        handle(event);
      }
    }
    frame_events.TakeFrame(handle);
    if (quit || app.child || (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED)) {
      pace.Restart();
      continue;
    }

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    app.DrawPages();
    ImGui::Render();
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    glViewport(0, 0, static_cast<int>(size.x), static_cast<int>(size.y));
    glClearColor(0xF5 / 255.0f, 0xF1 / 255.0f, 0xE4 / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    SDL_GL_SwapWindow(window);
    if (app.child) SDL_HideWindow(window);  // a page started the game or the online client

    SDL_Delay(static_cast<uint32_t>(pace.MillisToNextFrame()));
  }

  StopBackgroundWork(app);
  FreeLogo(&logo);
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  SDL_GL_DeleteContext(gl);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}

}  // namespace
}  // namespace launcher

int main() { return launcher::Run(); }

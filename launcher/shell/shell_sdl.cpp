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

#include <cstdint>
#include <memory>
#include <thread>

#include "launcher/draw_rhythm.h"
#include "launcher/frame_input.h"
#include "launcher/launcher.h"
#include "launcher/settings/folders.h"
#include "launcher/shell/shell_parts.h"
#include "launcher/stop_background_work.h"
#include "launcher/wake_up.h"
#include "workers/worker_pool.h"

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

// What the frame input rule needs of an SDL event.
InputEvent Describe(const SDL_Event& event) {
  constexpr int kButton = SDL_NUM_SCANCODES;  // mouse buttons after every key
  InputEvent out;
  if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
    if (!event.key.repeat) out.input = event.key.keysym.scancode;
    out.press = event.type == SDL_KEYDOWN;
    const Uint16 mod = event.key.keysym.mod;
    out.modifiers = ((mod & KMOD_CTRL) ? kCtrl : 0) | ((mod & KMOD_SHIFT) ? kShift : 0) |
                    ((mod & KMOD_ALT) ? kAlt : 0) | ((mod & KMOD_GUI) ? kSuper : 0);
  } else if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) {
    out.input = kButton + event.button.button;
    out.press = event.type == SDL_MOUSEBUTTONDOWN;
  }
  return out;
}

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
  // Background work wakes the sleeping loop with an event of its own (SDL_PushEvent may be
  // called from any thread).
  static const uint32_t wake_event = SDL_RegisterEvents(1);
  SetWakeUp([] {
    SDL_Event wake{};
    wake.type = wake_event;
    SDL_PushEvent(&wake);
  });
  std::unique_ptr<ChildWatch> watch;
  bool quit = false;
  bool had_input = false;
  auto handle = [&](const SDL_Event& event) {
    had_input = true;
    ImGui_ImplSDL2_ProcessEvent(&event);
    // SDL turns SIGTERM and SIGINT into SDL_QUIT as well as the close button.
    if (event.type == SDL_QUIT) quit = true;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) quit = true;
    if (event.type == child_ended && app.child()) {
      const int code = app.child()->Wait(-1).value_or(-1);
      watch.reset();
      app.ChildEnded(code);
      SDL_ShowWindow(window);
      SDL_RaiseWindow(window);
    }
  };
  FramePace pace;
  FrameInput<SDL_Event> frame_input;
  DrawRhythm rhythm;
  while (!quit) {
    const bool minimised = (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0;
    if (app.child() || minimised) {
      if (app.child() && !watch) {
        if (app.child()->WaitHandle() >= 0) {
          watch = std::make_unique<ChildWatch>(app.child()->WaitHandle(), child_ended);
        } else if (!app.child()->Running()) {  // no process handle to wait on: look now and then
          SDL_Event ended{};
          ended.type = child_ended;
          SDL_PushEvent(&ended);
        }
      }
      // Waits for an event and leaves it queued for the frame below.
      if (watch || minimised) {
        SDL_WaitEvent(nullptr);
      } else {
        SDL_WaitEventTimeout(nullptr, 100);
      }
    } else if (!frame_input.Holding()) {
      for (int wait; (wait = rhythm.WaitMillis(app)) > 0;) {
        if (SDL_WaitEventTimeout(nullptr, wait)) break;
      }
    }
    had_input = false;
    frame_input.TakeFrame([](SDL_Event* next) { return SDL_PollEvent(next) != 0; }, &Describe,
                          handle);
    // The modifiers of the frame's own key events, not SDL's state after the whole batch.
    GiveModifiers(frame_input.Modifiers());
    if (quit || app.child() || (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED)) {
      pace.Restart();
      rhythm.Drawn(true);  // the first frames once it shows again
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
    if (app.child()) SDL_HideWindow(window);  // a page started the game or the online client
    rhythm.Drawn(had_input);

    SDL_Delay(static_cast<uint32_t>(pace.MillisToNextFrame()));
  }

  // Gone from the screen at once; the shutdown below can take some seconds.
  SDL_HideWindow(window);
  StopBackgroundWork(app);
  SetWakeUp(nullptr);
  FreeLogo(&logo);
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  SDL_GL_DeleteContext(gl);
  SDL_DestroyWindow(window);
  SDL_Quit();
  // What outlived its deadline ends by its own time limits: joined before main returns, while
  // everything its jobs use still exists.
  workers::WorkerPool::Shared().Join();
  return 0;
}

}  // namespace
}  // namespace launcher

int main() { return launcher::Run(); }

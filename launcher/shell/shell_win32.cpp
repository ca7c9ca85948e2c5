// The launcher program on Win32 + Direct3D 9: one fixed-size window, the user interface, and the
// main loop that sleeps while the window is minimised or a child program runs.
#include <windows.h>
// After windows.h: these need its types.
#include <backends/imgui_impl_dx9.h>
#include <backends/imgui_impl_win32.h>
#include <d3d9.h>
#include <imgui.h>
#include <objbase.h>
#include <stb_image.h>
#include <xinput.h>

#include <algorithm>
#include <cstdint>

#include "launcher/draw_rhythm.h"
#include "launcher/frame_input.h"
#include "launcher/launcher.h"
#include "launcher/settings/folders.h"
#include "launcher/shell/shell_parts.h"
#include "launcher/stop_background_work.h"
#include "launcher/wake_up.h"
#include "platform/timer_resolution.h"
#include "workers/worker_pool.h"

extern IMGUI_IMPL_API LRESULT ImGui_ImplWin32_WndProcHandler(HWND window, UINT message, WPARAM w,
                                                             LPARAM l);

namespace launcher {
namespace {

constexpr wchar_t kClassName[] = L"QuintoraLauncher";
constexpr wchar_t kTitle[] = L"Quintora";
constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;  // not resizable
constexpr int kIconResource = 1;
constexpr int kLogoResource = 100;

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (ImGui_ImplWin32_WndProcHandler(window, message, w, l)) return 1;
  switch (message) {
    case WM_CLOSE:
      // The window stays until the orderly shutdown after the loop destroys it.
      PostQuitMessage(0);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_SYSCOMMAND:
      if ((w & 0xFFF0) == SC_KEYMENU) return 0;  // Alt alone opens no menu
      break;
  }
  return DefWindowProcW(window, message, w, l);
}

// What the frame input rule needs of a message: the key or mouse button whose state it changes
// (a key's code, or a button's number above every key code; nothing for a held key's repeats),
// and for key messages the modifiers as of this message (the key state follows the messages
// taken from the queue).
InputEvent Describe(const MSG& message) {
  constexpr int kButton = 0x100;
  constexpr LPARAM kWasDown = 1 << 30;
  InputEvent out;
  switch (message.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (!(message.lParam & kWasDown)) out.input = static_cast<int>(message.wParam);
      out.press = true;
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      out.input = static_cast<int>(message.wParam);
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
      out.input = kButton;
      break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_RBUTTONUP:
      out.input = kButton + 1;
      break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_MBUTTONUP:
      out.input = kButton + 2;
      break;
    default:
      return out;
  }
  switch (message.message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      out.press = true;
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      auto held = [](int key) { return (GetKeyState(key) & 0x8000) != 0; };
      out.modifiers = (held(VK_CONTROL) ? kCtrl : 0u) | (held(VK_SHIFT) ? kShift : 0u) |
                      (held(VK_MENU) ? kAlt : 0u) | (held(VK_LWIN) || held(VK_RWIN) ? kSuper : 0u);
      break;
    }
  }
  return out;
}

// XInput sends no messages: while the user interface reads a pad, the sleeping loop looks at
// it about 60 times a second and draws when its state changed.
class PadWatch {
 public:
  PadWatch() {
    // From the system folder only, as the user interface's own reader finds it there.
    for (const wchar_t* name : {L"xinput1_4.dll", L"xinput9_1_0.dll"}) {
      if (HMODULE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        get_state_ = reinterpret_cast<GetState>(
            reinterpret_cast<void*>(GetProcAddress(module, "XInputGetState")));
        if (get_state_) break;
      }
    }
  }
  // How long the loop may sleep before looking again; no limit without a pad.
  DWORD Interval() const {
    const bool pad = (ImGui::GetIO().BackendFlags & ImGuiBackendFlags_HasGamepad) != 0;
    return pad && get_state_ ? 16 : INFINITE;
  }
  // True when the pad's state changed since the last look.
  bool Changed() {
    XINPUT_STATE state{};
    if (!get_state_ || get_state_(0, &state) != ERROR_SUCCESS) return false;
    const bool changed = state.dwPacketNumber != packet_;
    packet_ = state.dwPacketNumber;
    return changed;
  }

 private:
  using GetState = DWORD(WINAPI*)(DWORD, XINPUT_STATE*);
  GetState get_state_ = nullptr;
  DWORD packet_ = 0;
};

// The window's size for a client area of 960 x 620 times scale, centred in the work area.
RECT WindowPlace(float scale) {
  RECT place{0, 0, static_cast<LONG>(960 * scale), static_cast<LONG>(620 * scale)};
  AdjustWindowRect(&place, kStyle, FALSE);
  const LONG width = place.right - place.left, height = place.bottom - place.top;
  RECT work{0, 0, width, height};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  place.left = work.left + (work.right - work.left - width) / 2;
  place.top = work.top + (work.bottom - work.top - height) / 2;
  place.right = place.left + width;
  place.bottom = place.top + height;
  return place;
}

struct Direct3D {
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  D3DPRESENT_PARAMETERS parameters{};  // kept for resets

  bool Start(HWND window) {
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!d3d) return false;
    parameters.Windowed = TRUE;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.BackBufferFormat = D3DFMT_UNKNOWN;  // the desktop's
    parameters.EnableAutoDepthStencil = FALSE;
    // Always waits for vertical blank: the vsync setting is the game's.
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    for (DWORD vertices :
         {D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DCREATE_SOFTWARE_VERTEXPROCESSING}) {
      if (d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, vertices, &parameters,
                            &device) >= 0) {
        return true;
      }
    }
    return false;
  }
  // The device first, then the Direct3D object.
  void Release() {
    if (device) device->Release();
    if (d3d) d3d->Release();
    device = nullptr;
    d3d = nullptr;
  }
  ~Direct3D() { Release(); }
};

// The 256 x 256 logo from the program's resources as a texture; null when unavailable.
IDirect3DTexture9* LoadLogo(IDirect3DDevice9* device) {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(kLogoResource), MAKEINTRESOURCEW(10));
  HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return nullptr;
  int width = 0, height = 0, channels = 0;
  unsigned char* pixels = stbi_load_from_memory(static_cast<const unsigned char*>(bytes),
                                                static_cast<int>(SizeofResource(nullptr, found)),
                                                &width, &height, &channels, 4);
  if (!pixels) return nullptr;
  IDirect3DTexture9* texture = nullptr;
  D3DLOCKED_RECT locked{};
  if (device->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture,
                            nullptr) < 0) {
    texture = nullptr;
  } else if (texture->LockRect(0, &locked, nullptr, 0) < 0) {
    texture->Release();
    texture = nullptr;
  } else {
    for (int y = 0; y < height; ++y) {
      const unsigned char* from = pixels + static_cast<size_t>(y) * width * 4;
      unsigned char* to = static_cast<unsigned char*>(locked.pBits) + y * locked.Pitch;
      for (int x = 0; x < width; ++x, from += 4, to += 4) {
        to[0] = from[2];  // RGBA becomes B, G, R, A in memory
        to[1] = from[1];
        to[2] = from[0];
        to[3] = from[3];
      }
    }
    texture->UnlockRect(0);
  }
  stbi_image_free(pixels);
  return texture;
}

// Draws one frame; false when the device is lost.
bool DrawFrame(Launcher& app, IDirect3DDevice9* device, unsigned modifiers) {
  ImGui_ImplDX9_NewFrame();
  ImGui_ImplWin32_NewFrame();
  // The modifiers of the frame's own key messages, not the keyboard's state after the batch.
  GiveModifiers(modifiers);
  ImGui::NewFrame();
  app.DrawPages();
  ImGui::EndFrame();
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_RGBA(0xF5, 0xF1, 0xE4, 0xFF), 1.0f, 0);
  if (device->BeginScene() >= 0) {
    ImGui::Render();
    ImGui_ImplDX9_RenderDrawData(ImGui::GetDrawData());
    device->EndScene();
  }
  return device->Present(nullptr, nullptr, nullptr, nullptr) != D3DERR_DEVICELOST;
}

// After a lost device: true once drawing can go on.
bool Recover(Direct3D& direct3d) {
  const HRESULT level = direct3d.device->TestCooperativeLevel();
  if (level == D3DERR_DEVICELOST) return false;
  if (level == D3DERR_DEVICENOTRESET) {
    ImGui_ImplDX9_InvalidateDeviceObjects();
    const HRESULT reset = direct3d.device->Reset(&direct3d.parameters);
    ImGui_ImplDX9_CreateDeviceObjects();
    return reset >= 0;  // a failed reset is tried again
  }
  return true;
}

// The end of the watched child: the notice, the hosted game's clean-up, the window back.
void ChildEnded(Launcher& app, HWND window) {
  const int code = app.child()->Wait(-1).value_or(-1);
  app.ChildEnded(code);
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
}

int Run(HINSTANCE instance, int show) {
  const platform::FineTimerResolution fine_timer;  // frame pacing and the exit waits
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);  // file dialogs
  ImGui_ImplWin32_EnableDpiAwareness();
  Launcher app(LauncherFolder());
  app.dpi_scale = DisplayScale();
  app.settings = LoadSettings(app.folder);

  WNDCLASSEXW c{};
  c.cbSize = sizeof c;
  c.style = CS_CLASSDC;
  c.lpfnWndProc = &Procedure;
  c.hInstance = instance;
  c.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kIconResource));
  c.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  c.lpszClassName = kClassName;
  RegisterClassExW(&c);
  const RECT place = WindowPlace(app.dpi_scale);
  HWND window = CreateWindowExW(0, kClassName, kTitle, kStyle, place.left, place.top,
                                place.right - place.left, place.bottom - place.top, nullptr,
                                nullptr, instance, nullptr);
  Direct3D direct3d;
  if (!window || !direct3d.Start(window)) {
    MessageBoxW(window, L"Couldn't start Direct3D 9 for the launcher window.", kTitle,
                MB_OK | MB_ICONERROR);
    if (window) DestroyWindow(window);
    CoUninitialize();
    return 1;
  }
  app.window = reinterpret_cast<uintptr_t>(window);

  StartInterface(&app);
  ImGui_ImplWin32_Init(window);
  ImGui_ImplDX9_Init(direct3d.device);
  IDirect3DTexture9* logo = LoadLogo(direct3d.device);
  app.logo = logo;
  ShowWindow(window, show);
  UpdateWindow(window);

  // Background work wakes the sleeping loop with a message of its own, posted from any thread.
  static HWND wake_window = window;
  SetWakeUp([] { PostMessageW(wake_window, WM_APP, 0, 0); });
  FrameInput<MSG> frame_input;
  FramePace pace;
  DrawRhythm rhythm;
  PadWatch pad;
  bool device_lost = false;
  bool quit = false;
  bool had_input = false;
  while (!quit) {
    if (app.child()) {
      HANDLE process = reinterpret_cast<HANDLE>(static_cast<intptr_t>(app.child()->WaitHandle()));
      if (MsgWaitForMultipleObjects(1, &process, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0) {
        ChildEnded(app, window);
      }
    } else if (IsIconic(window)) {
      WaitMessage();
    }
    bool woken = false;  // by a message alone, which may not need a frame
    if (!app.child() && !IsIconic(window) && !frame_input.Holding()) {
      for (int wait; (wait = rhythm.WaitMillis(app)) > 0;) {
        const DWORD timeout = std::min(static_cast<DWORD>(wait), pad.Interval());
        if (MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE) ==
            WAIT_OBJECT_0) {
          woken = true;
          break;
        }
        if (pad.Changed()) break;
      }
    }
    had_input = false;
    frame_input.TakeFrame(
        [](MSG* next) { return PeekMessageW(next, nullptr, 0, 0, PM_REMOVE) != 0; }, &Describe,
        [&](const MSG& message) {
          // The system's own timers (Wine's caret timer, WM_SYSTIMER) change nothing drawn.
          constexpr UINT kSystemTimer = 0x118;
          if (message.message != WM_TIMER && message.message != kSystemTimer) had_input = true;
          if (message.message == WM_QUIT) quit = true;
          TranslateMessage(&message);
          DispatchMessageW(&message);
        });
    if (quit || app.child() || IsIconic(window)) {
      pace.Restart();
      rhythm.Drawn(true);  // the first frames once it shows again
      continue;
    }
    if (woken && !had_input) continue;
    if (device_lost) {
      if (!Recover(direct3d)) {
        Sleep(10);
        rhythm.Drawn(true);  // tried again soon
        continue;
      }
      device_lost = false;
    }
    device_lost = !DrawFrame(app, direct3d.device, frame_input.Modifiers());
    if (app.child()) ShowWindow(window, SW_HIDE);  // a page started the game or the online client
    rhythm.Drawn(had_input);

    Sleep(static_cast<DWORD>(pace.MillisToNextFrame()));
  }

  // Gone from the screen at once; the shutdown below can take some seconds.
  ShowWindow(window, SW_HIDE);
  StopBackgroundWork(app);
  SetWakeUp(nullptr);
  if (logo) logo->Release();
  ImGui_ImplDX9_Shutdown();
  ImGui_ImplWin32_Shutdown();
  ImGui::DestroyContext();
  direct3d.Release();
  DestroyWindow(window);
  CoUninitialize();
  // What outlived its deadline ends by its own time limits: joined before main returns, while
  // everything its jobs use still exists.
  workers::WorkerPool::Shared().Join();
  return 0;
}

}  // namespace
}  // namespace launcher

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  return launcher::Run(instance, show);
}

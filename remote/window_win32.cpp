// The window on Win32: GDI paints the display buffer with a halftone stretch.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <utility>

#include "platform/windows/wide_text.h"
#include "remote/letterbox.h"
#include "remote/window.h"

namespace remote {
namespace {

constexpr wchar_t kClassName[] = L"QuintoraNet";
constexpr wchar_t kCaption[] = L"Quintora online";
// Posted by other threads: a new title waits under the lock.
constexpr UINT kTitleMessage = WM_APP + 1;

// Every box is also one line on stderr, as on Linux: where the program has one (started from a
// console, or under Wine) the text can be read back.
void ShowBox(HWND owner, UINT icon, const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  MessageBoxW(owner, platform::Widen(text).c_str(), kCaption, MB_OK | icon);
}

class WindowWin32 : public Window {
 public:
  ~WindowWin32() override {
    if (HWND window = window_.load()) DestroyWindow(window);
  }

  bool Open(const std::string& title, std::string* error) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = &WindowWin32::Procedure;
    c.hInstance = instance;
    c.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    c.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    c.lpszClassName = kClassName;
    RegisterClassExW(&c);  // fails harmlessly when a second window registers it again
    // The outer size that gives a 1280 x 720 client area.
    RECT area{0, 0, 1280, 720};
    AdjustWindowRect(&area, WS_OVERLAPPEDWINDOW, FALSE);
    // The procedure stores the handle while the window is created.
    if (!CreateWindowExW(0, kClassName, platform::Widen(title).c_str(),
                         WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                         area.right - area.left, area.bottom - area.top, nullptr, nullptr, instance,
                         this)) {
      *error = "could not open the window: " + platform::SystemErrorText(GetLastError());
      return false;
    }
    return true;
  }

  bool HandleEvents() override {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) closed_ = true;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    return !closed_;
  }

  void WaitForEvents(int ms) override {
    // A pending repaint would end the wait at once (the test host invalidates just before it
    // waits): paint first.
    if (HWND window = window_.load()) UpdateWindow(window);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(ms), QS_ALLINPUT);
  }

  // SetWindowTextW from another thread would wait for this one; a posted message never does.
  void SetTitle(const std::string& title) override {
    {
      std::lock_guard<std::mutex> hold(title_lock_);
      title_ = platform::Widen(title);
    }
    if (HWND window = window_.load()) PostMessageW(window, kTitleMessage, 0, 0);
  }

  void Invalidate() override {
    if (HWND window = window_.load()) InvalidateRect(window, nullptr, FALSE);
  }
  DisplayBuffer& Display() override { return display_; }
  bool HasKeyboardFocus() const override {
    const HWND window = window_.load();
    return window && GetForegroundWindow() == window;
  }
  void ShowError(const std::string& text) override { ShowBox(window_.load(), MB_ICONERROR, text); }
  int TakeStatsKeyPresses() override { return std::exchange(stats_presses_, 0); }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
      auto* opening =
          static_cast<WindowWin32*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(opening));
      opening->window_ = window;
    }
    auto* self = reinterpret_cast<WindowWin32*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
      case WM_DESTROY:
        if (self) self->window_ = nullptr;
        PostQuitMessage(0);
        return 0;
      case WM_ERASEBKGND:
        return 1;  // painting covers every pixel
      case WM_PAINT:
        if (self) self->Paint(window);
        return 0;
      case WM_KEYDOWN:
        // Bit 30: the key was already down (a repeat).
        if (self && w == VK_F3 && !(l & (LPARAM{1} << 30))) ++self->stats_presses_;
        return DefWindowProcW(window, message, w, l);
      case kTitleMessage:
        if (self) self->TakeTitle(window);
        return 0;
      default:
        return DefWindowProcW(window, message, w, l);
    }
  }

  void TakeTitle(HWND window) {
    std::wstring title;
    {
      std::lock_guard<std::mutex> hold(title_lock_);
      title = title_;
    }
    SetWindowTextW(window, title.c_str());
  }

  void Paint(HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    display_.Read([&](const uint8_t* pixels, uint32_t width, uint32_t height, uint64_t) {
      if (width == 0 || height == 0) return;
      const PictureRect place = Letterbox(client.right, client.bottom, width, height);
      BITMAPINFO info{};
      info.bmiHeader.biSize = sizeof info.bmiHeader;
      info.bmiHeader.biWidth = static_cast<LONG>(width);
      info.bmiHeader.biHeight = -static_cast<LONG>(height);  // top row first
      info.bmiHeader.biPlanes = 1;
      info.bmiHeader.biBitCount = 32;
      info.bmiHeader.biCompression = BI_RGB;
      SetStretchBltMode(dc, HALFTONE);
      SetBrushOrgEx(dc, 0, 0, nullptr);
      StretchDIBits(dc, place.x, place.y, place.width, place.height, 0, 0, static_cast<int>(width),
                    static_cast<int>(height), pixels, &info, DIB_RGB_COLORS, SRCCOPY);
      ExcludeClipRect(dc, place.x, place.y, place.x + place.width, place.y + place.height);
    });
    // Only the bars (or the whole area before the first picture): painting the picture's area
    // black first would flicker.
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EndPaint(window, &paint);
  }

  // Read by the client's threads, cleared on the main thread when the window is destroyed.
  std::atomic<HWND> window_{nullptr};
  bool closed_ = false;
  int stats_presses_ = 0;  // the window's own thread only
  DisplayBuffer display_;
  std::mutex title_lock_;
  std::wstring title_;
};

}  // namespace

std::unique_ptr<Window> OpenWindow(const std::string& title, std::string* error) {
  auto window = std::make_unique<WindowWin32>();
  if (!window->Open(title, error)) return nullptr;
  return window;
}

void ShowMessageBox(BoxIcon icon, const std::string& text) {
  ShowBox(nullptr, icon == BoxIcon::kError ? MB_ICONERROR : MB_ICONINFORMATION, text);
}

}  // namespace remote

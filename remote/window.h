// The program's one window: shows the display buffer letterboxed, owns the event queue that the
// join and test-host loops wait on.
#pragma once

#include <memory>
#include <string>

#include "remote/display_buffer.h"

namespace remote {

class Window {
 public:
  virtual ~Window() = default;
  // Handles every pending event and repaints if needed. False once the user closed the window
  // (and from then on).
  virtual bool HandleEvents() = 0;
  // Returns after ms milliseconds or as soon as any input or window event arrives.
  virtual void WaitForEvents(int ms) = 0;
  // Both may be called from any thread; the change shows on the window's own thread.
  virtual void SetTitle(const std::string& title) = 0;
  virtual void Invalidate() = 0;
  virtual DisplayBuffer& Display() = 0;
  virtual bool HasKeyboardFocus() const = 0;
  // How often the statistics key (F3, which no pad button uses) went down since the last call.
  virtual int TakeStatsKeyPresses() = 0;
  // An error box owned by the window.
  virtual void ShowError(const std::string& text) = 0;
};

// Resizable, its client area 1280 x 720 at start. Null with *error set when no window opens.
std::unique_ptr<Window> OpenWindow(const std::string& title, std::string* error);

enum class BoxIcon { kInformation, kError };
// A box without an owner window (the usage box, or errors before the window exists).
void ShowMessageBox(BoxIcon icon, const std::string& text);

}  // namespace remote

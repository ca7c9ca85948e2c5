// Controllers through XInput 1.4, keys through the asynchronous key state while the window is
// in front.
#include <windows.h>
// after windows.h
#include <xinput.h>

#include "remote/local_pad.h"
#include "remote/pad_map.h"
#include "remote/window.h"

namespace remote {
namespace {

using GetStateFunction = DWORD(WINAPI*)(DWORD, XINPUT_STATE*);

// XInputGetState is ordinal 2 of XINPUT1_4.dll; looked up once, at first use. Without the
// library there are no controllers.
GetStateFunction GetState() {
  static const GetStateFunction function = [] {
    // From the system folder only: a DLL of that name beside the program is never loaded.
    HMODULE module = LoadLibraryExW(L"xinput1_4.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return module ? reinterpret_cast<GetStateFunction>(
                        reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(2))))
                  : nullptr;
  }();
  return function;
}

int VirtualKey(Key k) {
  switch (k) {
    case Key::kUp:
      return VK_UP;
    case Key::kDown:
      return VK_DOWN;
    case Key::kLeft:
      return VK_LEFT;
    case Key::kRight:
      return VK_RIGHT;
    case Key::kEnter:
      return VK_RETURN;
    case Key::kZ:
      return 'Z';
    case Key::kBackspace:
      return VK_BACK;
    case Key::kX:
      return 'X';
    case Key::kC:
      return 'C';
    case Key::kV:
      return 'V';
    case Key::kSpace:
      return VK_SPACE;
    case Key::kEscape:
      return VK_ESCAPE;
    case Key::kQ:
      return 'Q';
    case Key::kE:
      return 'E';
  }
  return 0;
}

}  // namespace

netplay::PadState ReadLocalPad(const Window* window) {
  netplay::PadState pad;
  if (GetStateFunction get_state = GetState()) {
    for (DWORD slot = 0; slot < XUSER_MAX_COUNT; ++slot) {
      XINPUT_STATE state{};
      if (get_state(slot, &state) != ERROR_SUCCESS) continue;
      // XInput's bits and axes are the pad's own.
      pad.buttons = state.Gamepad.wButtons;
      pad.left_trigger = state.Gamepad.bLeftTrigger;
      pad.right_trigger = state.Gamepad.bRightTrigger;
      pad.thumb_lx = state.Gamepad.sThumbLX;
      pad.thumb_ly = state.Gamepad.sThumbLY;
      pad.thumb_rx = state.Gamepad.sThumbRX;
      pad.thumb_ry = state.Gamepad.sThumbRY;
      break;
    }
  }
  if (window && window->HasKeyboardFocus()) {
    pad.buttons |=
        KeyboardButtons([](Key k) { return (GetAsyncKeyState(VirtualKey(k)) & 0x8000) != 0; });
  }
  return pad;
}

}  // namespace remote

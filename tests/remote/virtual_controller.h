// A game controller that exists only inside this process (SDL's virtual joystick), with the
// layout SDL maps as a standard controller. Needs SDL's game controller subsystem.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace remote_test {

class VirtualController {
 public:
  VirtualController() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "test controller";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index >= 0) joystick_ = SDL_JoystickOpen(index);
    // A trigger's raw axis runs from -32768 (released) to 32767 (fully pressed).
    Move(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    Move(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
  }
  ~VirtualController() {
    if (!joystick_) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
    SDL_JoystickClose(joystick_);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }
  }
  bool ok() const { return joystick_ != nullptr; }
  void Press(SDL_GameControllerButton b, bool down) {
    SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0);
  }
  void Move(SDL_GameControllerAxis a, int16_t value) {
    if (joystick_) SDL_JoystickSetVirtualAxis(joystick_, a, value);
  }

 private:
  SDL_Joystick* joystick_ = nullptr;
};

}  // namespace remote_test

// Controllers through SDL's game controller layer, keys through its keyboard state.
#include <SDL.h>

#include "remote/local_pad.h"
#include "remote/pad_map.h"
#include "remote/window.h"

namespace remote {
namespace {

// Counts game controllers only; other joysticks do not use up a place.
constexpr int kMaxControllers = 4;

SDL_GameControllerButton SdlButton(ControllerButton b) {
  switch (b) {
    case ControllerButton::kA:
      return SDL_CONTROLLER_BUTTON_A;
    case ControllerButton::kB:
      return SDL_CONTROLLER_BUTTON_B;
    case ControllerButton::kX:
      return SDL_CONTROLLER_BUTTON_X;
    case ControllerButton::kY:
      return SDL_CONTROLLER_BUTTON_Y;
    case ControllerButton::kBack:
      return SDL_CONTROLLER_BUTTON_BACK;
    case ControllerButton::kStart:
      return SDL_CONTROLLER_BUTTON_START;
    case ControllerButton::kLeftStick:
      return SDL_CONTROLLER_BUTTON_LEFTSTICK;
    case ControllerButton::kRightStick:
      return SDL_CONTROLLER_BUTTON_RIGHTSTICK;
    case ControllerButton::kLeftShoulder:
      return SDL_CONTROLLER_BUTTON_LEFTSHOULDER;
    case ControllerButton::kRightShoulder:
      return SDL_CONTROLLER_BUTTON_RIGHTSHOULDER;
    case ControllerButton::kDpadUp:
      return SDL_CONTROLLER_BUTTON_DPAD_UP;
    case ControllerButton::kDpadDown:
      return SDL_CONTROLLER_BUTTON_DPAD_DOWN;
    case ControllerButton::kDpadLeft:
      return SDL_CONTROLLER_BUTTON_DPAD_LEFT;
    case ControllerButton::kDpadRight:
      return SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
  }
  // Reached only by a value outside the cases. Without a default label, compilers can warn when a
  // new ControllerButton has no case here.
  return SDL_CONTROLLER_BUTTON_INVALID;
}

// Letters by the key that carries them in the current layout, the others by position.
SDL_Scancode SdlScancode(Key k) {
  switch (k) {
    case Key::kUp:
      return SDL_SCANCODE_UP;
    case Key::kDown:
      return SDL_SCANCODE_DOWN;
    case Key::kLeft:
      return SDL_SCANCODE_LEFT;
    case Key::kRight:
      return SDL_SCANCODE_RIGHT;
    case Key::kEnter:
      return SDL_SCANCODE_RETURN;
    // The keyboard state is indexed by position, so the letter is looked up in the layout first.
    // On a German keyboard Z lies where a US one has Y, and this returns that position.
    case Key::kZ:
      return SDL_GetScancodeFromKey(SDLK_z);
    case Key::kBackspace:
      return SDL_SCANCODE_BACKSPACE;
    case Key::kX:
      return SDL_GetScancodeFromKey(SDLK_x);
    case Key::kC:
      return SDL_GetScancodeFromKey(SDLK_c);
    case Key::kV:
      return SDL_GetScancodeFromKey(SDLK_v);
    case Key::kSpace:
      return SDL_SCANCODE_SPACE;
    case Key::kEscape:
      return SDL_SCANCODE_ESCAPE;
    case Key::kQ:
      return SDL_GetScancodeFromKey(SDLK_q);
    case Key::kE:
      return SDL_GetScancodeFromKey(SDLK_e);
  }
  return SDL_SCANCODE_UNKNOWN;
}

// The first attached controller among the first four; opened ones stay open for the run.
SDL_GameController* FirstController() {
  // Without the controller subsystem there is nothing to ask, and the pad comes from the keyboard
  // alone.
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) return nullptr;
  // Refreshes the state of the open controllers, so that the reads that follow are current.
  SDL_GameControllerUpdate();
  int seen = 0;
  for (int i = 0; i < SDL_NumJoysticks() && seen < kMaxControllers; ++i) {
    if (!SDL_IsGameController(i)) continue;
    ++seen;
    // Device indexes shift as controllers come and go, so an open one is found by its instance ID.
    // Opening it anew on each call would raise SDL's reference count every time, as nothing here
    // closes it.
    SDL_GameController* c = SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(i));
    if (!c) c = SDL_GameControllerOpen(i);
    // One that cannot be opened or has been unplugged is passed over, and the next index is tried.
    if (c && SDL_GameControllerGetAttached(c)) return c;
  }
  return nullptr;
}

}  // namespace

netplay::PadState ReadLocalPad(const Window* window) {
  // Without a controller the sticks and triggers keep their defaults, as the keyboard adds only
  // buttons.
  netplay::PadState pad;
  if (SDL_GameController* c = FirstController()) {
    pad.buttons = ControllerButtons(
        [c](ControllerButton b) { return SDL_GameControllerGetButton(c, SdlButton(b)) != 0; });
    pad.left_trigger = TriggerValue(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    pad.right_trigger =
        TriggerValue(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    pad.thumb_lx = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
    // SDL's vertical axes grow downwards, so both go through UpIsPositive; the horizontal ones are
    // taken as they are.
    pad.thumb_ly = UpIsPositive(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
    pad.thumb_rx = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX);
    pad.thumb_ry = UpIsPositive(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
  }
  // The focus check keeps keys typed into another window out of the game. A null window skips the
  // keyboard.
  if (window && window->HasKeyboardFocus()) {
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    // Or-ed in, so a button counts as held when either the controller or the keyboard holds it. A
    // letter that the layout lacks gives SDL_SCANCODE_UNKNOWN, which is 0 and still inside the key
    // array.
    pad.buttons |= KeyboardButtons([keys](Key k) {
      // The keypad's Enter is the same key to the player.
      return keys[SdlScancode(k)] != 0 || (k == Key::kEnter && keys[SDL_SCANCODE_KP_ENTER] != 0);
    });
  }
  return pad;
}

}  // namespace remote

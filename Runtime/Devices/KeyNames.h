#pragma once

#include <cstdint>

// Key codes: one number per key, mouse button and joystick button. Settings
// store names, the running engine uses codes.
constexpr int kKeyCodeCount = 570;
constexpr int kMouseButton0KeyCode = 323;
constexpr int kMouseButtonCount = 7;
// "joystick button 0".."joystick button 19": a button of any joystick.
constexpr int kAnyJoystickButton0KeyCode = 330;
// "joystick 1 button 0" onwards, 20 buttons per joystick.
constexpr int kJoystick1Button0KeyCode = 350;
constexpr int kJoystickButtonsPerJoystick = 20;
constexpr int kJoystickNumberCount = 11;

// The fixed name of a code; "" for codes without a name and codes above 569.
const char* KeyCodeToName(int code);
// The code of a name; 0 for "" and for names no code has.
int KeyNameToCode(const char* name);
// The code of "joystick <joystick> button <button>" ("joystick button
// <button>" for joystick 0); 0 when there is no such name.
int JoystickButtonToCode(int joystick, int button);

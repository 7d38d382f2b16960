#pragma once

#include <cstdint>

// The engine key code of an X keysym (the symbol of the key without
// modifiers); 0 for keys without a code.
int KeySymToKeyCode(unsigned long keysym);
// True for the AltGr keysyms, which press right Alt together with AltGr.
bool IsAltGrKeySym(unsigned long keysym);
// The engine key code of a Linux input key (the physical key at its place on
// a United States keyboard, whatever layout is active); 0 for none.
int LinuxKeyToKeyCode(int linuxKey);
// The Linux input key at the place of a key code; 0 for none.
int KeyCodeToLinuxKey(int keyCode);

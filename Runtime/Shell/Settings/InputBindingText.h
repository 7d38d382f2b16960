#pragma once

#include <cstdint>

// A saved joystick number or axis index: a whole decimal number (an
// optional sign and digits only, within 32 bits). False leaves out alone.
bool ParseBindingNumber(const char* text, int32_t& out);

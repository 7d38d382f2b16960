#pragma once

// What the input and time code installs when the area registers (see
// DevicesRegistration.cpp); each is defined beside the code it installs.

// Core: the time and input managers' slots of the core registration sequence.
void ProvideDevicesClassRegistrations();

// Services: the input layer on the shell's window, the time manager's clocks
// for delayed calls.
void InstallX11WindowInput();
void InstallDelayedCallClock();

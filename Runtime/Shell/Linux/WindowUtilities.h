#pragma once

#include <cstdint>

// Process-wide values and questions of the window layer that need no window.

// The module handle dialogs and windows are made with; null on this
// platform, whose windows need none (nothing in the player sets it).
void* GetInstanceHandle();
void SetInstanceHandle(void* handle);

// major * 10 + (minor mod 10) of the desktop's NT version; 0 here, where the
// platform is not NT.
int GetWindowsVersionNumber();

// Mandatory integrity levels (RID values).
constexpr uint32_t kLowIntegrityLevel = 0x1000;
constexpr uint32_t kMediumIntegrityLevel = 0x2000;
// The process's integrity level and 0, or an error code. Processes here have
// no integrity label and run as an ordinary (medium) user process.
int GetProcessIntegrityLevel(uint32_t& level);
// The level is asked once it is known; a failed query is asked again.
bool IsLowIntegrityProcess();

// Two values the OpenGL context code keeps here: an integer and its master
// context record.
struct MasterContextRecord
{
    void* deviceContext;
    void* renderingContext;
    void* window;
};
void SetMasterContextValue(int value);
int GetMasterContextValue();
void SetMasterContext(MasterContextRecord* record);
MasterContextRecord* GetMasterContext();

/*
 * Keeps a few process-wide values for the window layer and answers the version and integrity
 * questions with constants for this platform.
 */
#include "Runtime/Shell/Linux/WindowUtilities.h"

#include <atomic>

namespace
{
void* s_InstanceHandle = nullptr;
// Signed and 64 bits wide, so that -1 for not yet asked differs from every uint32_t level.
std::atomic<int64_t> s_IntegrityLevel{-1};
int s_MasterContextValue = 0;
MasterContextRecord* s_MasterContext = nullptr;
} // namespace

void* GetInstanceHandle()
{
    return s_InstanceHandle;
}

void SetInstanceHandle(void* handle)
{
    s_InstanceHandle = handle;
}

int GetWindowsVersionNumber()
{
    return 0;
}

int GetProcessIntegrityLevel(uint32_t& level)
{
    level = kMediumIntegrityLevel;
    return 0;
}

bool IsLowIntegrityProcess()
{
    int64_t cached = s_IntegrityLevel.load(std::memory_order_acquire);
    if (cached < 0)
    {
        uint32_t level = 0;
        if (GetProcessIntegrityLevel(level) != 0)
            return false;
        cached = level;
        // Threads that get here together store the same level, so no lock is needed.
        s_IntegrityLevel.store(cached, std::memory_order_release);
    }
    return cached == kLowIntegrityLevel;
}

void SetMasterContextValue(int value)
{
    s_MasterContextValue = value;
}

int GetMasterContextValue()
{
    return s_MasterContextValue;
}

void SetMasterContext(MasterContextRecord* record)
{
    s_MasterContext = record;
}

MasterContextRecord* GetMasterContext()
{
    return s_MasterContext;
}

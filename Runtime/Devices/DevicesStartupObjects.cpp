/*
 * Registers two input state records during static initialisation and hands out their instances,
 * which exist only between the create and destroy passes.
 */
#include "Runtime/Devices/DevicesStartupObjects.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"

namespace
{
DeferredStaticRecord s_TimeInput = MakeDeferredStaticRecord(kMemInput);
DeferredStaticRecord s_RawInput = MakeDeferredStaticRecord(kMemInput);

int RegisterRows()
{
    RegisterDeferredStaticRecord<TimeInputState>(s_TimeInput);
    RegisterDeferredStaticRecord<RawInputTouchState>(s_RawInput);
    return 0;
}

[[maybe_unused]] const int s_Rows = RegisterRows();
} // namespace

// Close-on-exec keeps the descriptor out of programs this process starts, and non-blocking makes a
// read without a pending signal fail instead of wait.
RawInputTouchState::RawInputTouchState() : eventHandle(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

RawInputTouchState::~RawInputTouchState()
{
    if (eventHandle >= 0)
        close(eventHandle);
}

TimeInputState* GetTimeInputState()
{
    return GetDeferredStaticInstance<TimeInputState>(s_TimeInput);
}

RawInputTouchState* GetRawInputTouchState()
{
    return GetDeferredStaticInstance<RawInputTouchState>(s_RawInput);
}

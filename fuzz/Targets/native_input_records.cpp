// Records a script sends to the experimental input queue: the input is split
// into a buffer length (its first two bytes) and the buffer; each accepted
// record must be handed over whole at the next flush.

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Devices/NativeInputSystem.h"

namespace
{
size_t s_Delivered = 0;
size_t s_Expected = 0;

void CountEvents(int32_t count, const void* events)
{
    if ((count == 0) != (events == nullptr))
        __builtin_trap();
    const uint8_t* bytes = static_cast<const uint8_t*>(events);
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t size = 0;
        std::memcpy(&size, bytes + 4, 4);
        if (size < kNativeInputMinimumEventSize)
            __builtin_trap();
        s_Delivered += size_t(size);
        bytes += size;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t length = std::min<size_t>(size - 2, size_t(data[0]) | size_t(data[1]) << 8);
    // The buffer on the heap, so that a read past its end is caught.
    std::vector<uint8_t> buffer(data + 2, data + 2 + length);
    NativeInputSystemState& system = GetNativeInputSystem();
    NativeInputManagedMethods methods;
    methods.notifyEvents = &CountEvents;
    system.SetManagedMethods(methods);
    s_Delivered = s_Expected = 0;
    const size_t before = system.GetQueuedByteCount();
    if (SendInputFromScript(buffer.empty() ? nullptr : buffer.data(), buffer.size()))
        s_Expected = system.GetQueuedByteCount() - before;
    system.FlushInputEvents();
    if (s_Delivered != s_Expected + before)
        __builtin_trap();
    return 0;
}

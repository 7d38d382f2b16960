// The synchronisation blocks of the time and input managers: the first byte
// chooses the manager (even: time, odd: input), the rest is the block.

#include "Runtime/Devices/InputManager.h"
#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    BinaryReadTransfer reader(data + 1, size - 1, 0, kMemTempAlloc);
    if (data[0] % 2 == 0)
    {
        TimeManager time(kMemTempAlloc, kCreateObjectDefault);
        time.ReadSyncState(reader);
        time.Update();
        // A block may put the frame clock any distance ahead of the fixed
        // clock; a few steps show that the loop works on it.
        for (int step = 0; step < 100 && time.FixedTimeStep(); ++step)
            ;
    }
    else
    {
        InputManager input(kMemTempAlloc, kCreateObjectDefault);
        input.ReadSyncState(reader);
        input.ProcessInput(0.02f);
        (void)input.GetAxis("Horizontal");
    }
    return 0;
}

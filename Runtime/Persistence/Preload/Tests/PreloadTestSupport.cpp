/*
 * Sleeps briefly between polls of the operation's state and returns once it stops running.
 */
#include "Runtime/Persistence/Preload/Tests/PreloadTestSupport.h"

#include "Runtime/Foundation/Threads/CurrentThread.h"

void WaitForThreadedPart(const AsyncOperation& operation)
{
    while (operation.GetState() == AsyncOperation::kStateRunning)
        ThreadSleep(0.001);
}

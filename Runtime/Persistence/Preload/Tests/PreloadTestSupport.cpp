#include "Runtime/Persistence/Preload/Tests/PreloadTestSupport.h"

#include "Runtime/Foundation/Threads/CurrentThread.h"

ManualPreloadClock::ManualPreloadClock() : m_Previous(SetPreloadClock(&m_Clock)) {}

ManualPreloadClock::~ManualPreloadClock()
{
    SetPreloadClock(m_Previous);
}

void WaitForThreadedPart(const AsyncOperation& operation)
{
    while (operation.GetState() == AsyncOperation::kStateRunning)
        ThreadSleep(0.001);
}

/*
 * Reads the time through the seam on each call, so a newly installed clock counts at once;
 * constinit readies both objects before dynamic initialisation begins.
 */
#include "Runtime/OnlineServices/Cloud/CloudClock.h"

#include <ctime>

namespace
{
constinit SystemCloudClock s_SystemClock;
constinit Seam<CloudClockInterface> s_ClockSeam("OnlineServices", "CloudClockInterface", SeamNeed::kOptional,
                                                s_SystemClock);
} // namespace

int64_t SystemCloudClock::Now()
{
    return static_cast<int64_t>(std::time(nullptr));
}

Seam<CloudClockInterface>& CloudClockSeam()
{
    return s_ClockSeam;
}

int64_t GetCloudTime()
{
    return s_ClockSeam->Now();
}

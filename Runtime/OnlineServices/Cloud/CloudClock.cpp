#include "Runtime/OnlineServices/Cloud/CloudClock.h"

#include <atomic>
#include <ctime>

namespace
{
int64_t SystemTime()
{
    return static_cast<int64_t>(std::time(nullptr));
}

std::atomic<CloudClockFunction> s_Clock{&SystemTime};
} // namespace

int64_t GetCloudTime()
{
    return s_Clock.load(std::memory_order_acquire)();
}

CloudClockFunction SetCloudClock(CloudClockFunction clock)
{
    return s_Clock.exchange(clock != nullptr ? clock : &SystemTime, std::memory_order_acq_rel);
}

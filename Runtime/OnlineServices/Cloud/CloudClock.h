#pragma once

#include <cstdint>

// Seconds since 1970 as the cloud services read them (session keys, expiry,
// retry waits, session timeouts). Tests put a clock of their own in place
// and restore the system clock afterwards.
using CloudClockFunction = int64_t (*)();
int64_t GetCloudTime();
// Null restores the system clock. Returns the clock that was in place.
CloudClockFunction SetCloudClock(CloudClockFunction clock);

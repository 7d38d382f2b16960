#pragma once

#include <cstdint>

#include "Runtime/Foundation/Registry/Seam.h"

// Seconds since 1970 as the cloud services read them (session keys, expiry,
// retry waits, session timeouts): a seam whose absent answer is the system
// clock; tests install a clock of their own with ScopedSeamInstall.
class CloudClockInterface
{
public:
    virtual int64_t Now() = 0;

protected:
    ~CloudClockInterface() = default;
};

class SystemCloudClock final : public CloudClockInterface
{
public:
    int64_t Now() override;
};

Seam<CloudClockInterface>& CloudClockSeam();
int64_t GetCloudTime();

#pragma once

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Strings/String.h"

// The machine as the SystemInfo and Application bindings ask about it. The
// player answers through LinuxSystemQueries; tests install their own answers.
class SystemQueriesInterface
{
public:
    virtual String GetOperatingSystem() = 0;
    // The "model name" of /proc/cpuinfo; "Unknown" without one.
    virtual String GetProcessorType() = 0;
    virtual int GetProcessorFrequencyMHz() = 0;
    virtual int GetProcessorCount() = 0;
    // Rounded up to whole megabytes.
    virtual int GetSystemMemoryMB() = 0;
    // 0 to 1; -1 when unknown.
    virtual float GetBatteryLevel() = 0;
    virtual int GetBatteryStatus() = 0;
    virtual String GetDeviceUniqueIdentifier() = 0;
    virtual String GetDeviceName() = 0;
    virtual String GetDeviceModel() = 0;
    // The engine's language number of the user interface language.
    virtual int GetSystemLanguage() = 0;

protected:
    ~SystemQueriesInterface() = default;
};

// The answers of the Linux layer of the player shell (/proc, sysconf,
// sysinfo, /sys/class/power_supply, LANG, the machine id, the host name,
// uname).
class LinuxSystemQueries final : public SystemQueriesInterface
{
public:
    String GetOperatingSystem() override;
    String GetProcessorType() override;
    int GetProcessorFrequencyMHz() override;
    int GetProcessorCount() override;
    int GetSystemMemoryMB() override;
    float GetBatteryLevel() override;
    int GetBatteryStatus() override;
    String GetDeviceUniqueIdentifier() override;
    String GetDeviceName() override;
    String GetDeviceModel() override;
    int GetSystemLanguage() override;
};

Seam<SystemQueriesInterface>& SystemQueriesSeam();

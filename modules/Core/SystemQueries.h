#pragma once

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Strings/String.h"

// The machine as the SystemInfo and Application bindings ask about it. Its
// default answers come from the Linux layer of the player shell (/proc,
// sysconf, sysinfo, /sys/class/power_supply, LANG, the machine id, the host
// name, uname); tests install their own answers.
class SystemQueriesInterface
{
public:
    virtual String GetOperatingSystem();
    // The "model name" of /proc/cpuinfo; "Unknown" without one.
    virtual String GetProcessorType();
    virtual int GetProcessorFrequencyMHz();
    virtual int GetProcessorCount();
    // Rounded up to whole megabytes.
    virtual int GetSystemMemoryMB();
    // 0 to 1; -1 when unknown.
    virtual float GetBatteryLevel();
    virtual int GetBatteryStatus();
    virtual String GetDeviceUniqueIdentifier();
    virtual String GetDeviceName();
    virtual String GetDeviceModel();
    // The engine's language number of the user interface language.
    virtual int GetSystemLanguage();

protected:
    ~SystemQueriesInterface() = default;
};

class LinuxSystemQueries final : public SystemQueriesInterface
{
};

Seam<SystemQueriesInterface>& SystemQueriesSeam();

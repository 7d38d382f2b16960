/*
 * Forwards machine queries to the free functions of the system layer and caches nothing itself.
 * Callers reach them through SystemQueriesSeam, whose default is the Linux implementation.
 */
#include "modules/Core/SystemQueries.h"

#include "Runtime/Shell/System/SystemInfo.h"

String LinuxSystemQueries::GetOperatingSystem()
{
    return GetOperatingSystemName();
}

String LinuxSystemQueries::GetProcessorType()
{
    return GetProcessorName();
}

int LinuxSystemQueries::GetProcessorFrequencyMHz()
{
    // The leading :: is needed: without it the name would find this member first and the method
    // would call itself without end.
    return ::GetProcessorFrequencyMHz();
}

int LinuxSystemQueries::GetProcessorCount()
{
    return ::GetProcessorCount();
}

int LinuxSystemQueries::GetSystemMemoryMB()
{
    return GetPhysicalMemoryMB();
}

float LinuxSystemQueries::GetBatteryLevel()
{
    return ::GetBatteryLevel();
}

int LinuxSystemQueries::GetBatteryStatus()
{
    return ::GetBatteryStatus();
}

String LinuxSystemQueries::GetDeviceUniqueIdentifier()
{
    return ::GetDeviceUniqueIdentifier();
}

String LinuxSystemQueries::GetDeviceName()
{
    return ::GetDeviceName();
}

String LinuxSystemQueries::GetDeviceModel()
{
    return ::GetDeviceModel();
}

int LinuxSystemQueries::GetSystemLanguage()
{
    return ::GetSystemLanguage();
}

Seam<SystemQueriesInterface>& SystemQueriesSeam()
{
    // Declared before the seam that refers to it, so it is built first and destroyed last.
    static LinuxSystemQueries linuxQueries;
    static Seam<SystemQueriesInterface> seam("CoreModule", "SystemQueriesInterface", SeamNeed::kOptional, linuxQueries);
    return seam;
}

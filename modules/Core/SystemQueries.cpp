#include "modules/Core/SystemQueries.h"

#include "Runtime/Shell/System/SystemInfo.h"

String SystemQueriesInterface::GetOperatingSystem()
{
    return GetOperatingSystemName();
}

String SystemQueriesInterface::GetProcessorType()
{
    return GetProcessorName();
}

int SystemQueriesInterface::GetProcessorFrequencyMHz()
{
    return ::GetProcessorFrequencyMHz();
}

int SystemQueriesInterface::GetProcessorCount()
{
    return ::GetProcessorCount();
}

int SystemQueriesInterface::GetSystemMemoryMB()
{
    return GetPhysicalMemoryMB();
}

float SystemQueriesInterface::GetBatteryLevel()
{
    return ::GetBatteryLevel();
}

int SystemQueriesInterface::GetBatteryStatus()
{
    return ::GetBatteryStatus();
}

String SystemQueriesInterface::GetDeviceUniqueIdentifier()
{
    return ::GetDeviceUniqueIdentifier();
}

String SystemQueriesInterface::GetDeviceName()
{
    return ::GetDeviceName();
}

String SystemQueriesInterface::GetDeviceModel()
{
    return ::GetDeviceModel();
}

int SystemQueriesInterface::GetSystemLanguage()
{
    return ::GetSystemLanguage();
}

Seam<SystemQueriesInterface>& SystemQueriesSeam()
{
    static LinuxSystemQueries linuxQueries;
    static Seam<SystemQueriesInterface> seam("CoreModule", "SystemQueriesInterface", SeamNeed::kOptional, linuxQueries);
    return seam;
}

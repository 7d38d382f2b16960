#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Utilities/ProcessorFeatures.h"

// The machine as the engine asks about it, answered from /proc, /sys, the
// machine id and the environment. Text answers are UTF-8. Nothing here fails
// loudly: every answer has its fallback.

// A small text file of /proc or /sys (which report no sizes), read to its end
// or to maxBytes; empty when it cannot be opened.
String ReadSystemFile(const char* path, size_t maxBytes = 1 << 20);

// The processor feature flags (ProcessorFeatures, DetectProcessorFeatures)
// come from the foundation.

// The family code of this platform for scripts: 2, as the player's desktop
// build reports it; -1 until first asked.
int GetOperatingSystemFamily();

struct OSVersionInfo
{
    unsigned major;
    unsigned minor;
    unsigned build; // the kernel's patch level
};
// The kernel version; false when it cannot be read.
bool GetOSVersionInfo(OSVersionInfo& info);
// Whether the kernel is that version or later.
bool IsOSVersionOrGreater(unsigned major, unsigned minor, unsigned build);
// The distribution's name (PRETTY_NAME of os-release, "Linux" without one),
// two blanks and the kernel version in parentheses, e.g.
// "Debian GNU/Linux 12 (bookworm)  (6.1.0)"; "Unknown Linux version" when
// the kernel version cannot be read.
String GetOperatingSystemName();

// Logical processors the system has online; 1 when it cannot tell.
int GetProcessorCount();
// The "model name" of /proc/cpuinfo cleaned by NormalizeProcessorName;
// "Unknown" without one.
String GetProcessorName();
// Leading white space dropped; every other run of white space kept as its
// last character.
String NormalizeProcessorName(const String& name);
// The highest frequency the first processor runs at, else its current
// "cpu MHz"; 0 when neither is known.
int GetProcessorFrequencyMHz();
// Total physical memory rounded up to megabytes: (bytes + 0xFFFFF) >> 20.
int GetPhysicalMemoryMB();

// The engine's language code of the user's interface language (LC_ALL,
// LC_MESSAGES or LANG, the first set), 42 for an unlisted one.
int GetSystemLanguage();
// The same for a locale name such as "pt_BR.UTF-8".
int SystemLanguageFromLocale(const char* locale);

// Battery state as read from a power-supply folder (/sys/class/power_supply).
struct PowerSupplyReading
{
    bool readable; // the folder could be read
    bool hasBattery;
    int batteryPercent; // -1 when unknown
    int lineStatus;     // 1 on mains, 0 on battery, 255 unknown
};
PowerSupplyReading ReadPowerSupplies(const char* folder);
// Percentage / 100, or -1 when unreadable or unknown.
float BatteryLevelFromReading(const PowerSupplyReading& reading);
// 0 unreadable; 1 on mains and below full; 2 on battery or line unknown;
// 4 on mains and full (an unknown percentage counts as empty).
int BatteryStatusFromReading(const PowerSupplyReading& reading);
float GetBatteryLevel();
int GetBatteryStatus();

// The host name; "." when the system gives none. Cached.
String GetDeviceName();
// 40 lower-case hex digits: the SHA-1 digest (GenerateHash) of the machine
// id, or of the stored device id when the machine has none. Cached.
String GetDeviceUniqueIdentifier();
// The same, uncached, over a given machine-id text (empty: use the stored
// device id).
String MakeDeviceUniqueIdentifier(const String& machineId);
// The machine id of /etc/machine-id (or the D-Bus copy), trimmed; empty
// without one.
String ReadMachineId();
// The text value "DeviceId" under "Software\Velmarin" of the per-user store,
// created as a new GUID in braces when missing; the zero GUID in braces when
// it cannot be read or stored.
String GetRegistryDeviceId();
// Model and maker from the firmware tables (/sys/class/dmi/id), else
// "<processor name> (<memory> MB)". Cached.
String GetDeviceModel();
String ComposeDeviceModel(const String& model, const String& manufacturer, const String& processorName,
                          int physicalMemoryMB);

// One display adapter as /sys/class/drm describes it.
struct AdapterDescription
{
    char description[128]; // the kernel driver's name
    uint32_t vendorId;
    uint32_t deviceId;
    uint32_t subSysId; // subsystem device << 16 | subsystem vendor
    uint32_t revision;
    uint64_t dedicatedVideoMemory;
    uint64_t dedicatedSystemMemory;
    uint64_t sharedSystemMemory;
};
// The adapterIndex-th "card<N>" below folder (in ascending N); a cleared
// description when there is none.
AdapterDescription GetAdapterDescription(int adapterIndex, const char* folder = "/sys/class/drm");
// The driver's version (its module version, else the kernel release for a
// driver built into it), at most 127 bytes; false when empty.
bool GetDriverVersion(int adapterIndex, String& out, const char* folder = "/sys/class/drm");
// Video memory in megabytes: from the adapter's memory sizes (source
// "sysfs"), else 64 (source "fallback").
int GetVideoMemoryMB(int adapterIndex, const char*& source, const char* folder = "/sys/class/drm");
// The adapter rule: dedicated video memory (plus half the shared memory when
// below 512 MB), else dedicated system memory, else shared memory; 0 when
// none reaches 1 MB.
int VideoMemoryMBFromAdapter(const AdapterDescription& adapter);

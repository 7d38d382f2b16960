/*
 * Answers questions about the machine from small kernel text files, a few system calls and the
 * locale variables, turning a failed read into a fallback value. The text files go through
 * ReadSystemFile, mostly by way of ReadTrimmedFile, after which a missing file and an empty one
 * look the same. Reading is kept apart from judging: ReadPowerSupplies and GetAdapterDescription
 * fill plain structs, and BatteryStatusFromReading or VideoMemoryMBFromAdapter work on those
 * structs alone. The device name, identifier and model sit in function-local statics, so a change
 * to them shows only after a restart of the process.
 */
#include "Runtime/Shell/System/SystemInfo.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

#include "Runtime/Foundation/Files/PathNameUtility.h"
#include "Runtime/Foundation/Files/PreferenceStore.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Utilities/GUID.h"
#include "Runtime/Shell/Caching/Digests.h"

namespace
{
constexpr int kLanguageUnknown = 42;
constexpr char kDeviceIdKey[] = "Software\\Velmarin";
constexpr char kDeviceIdValue[] = "DeviceId";
constexpr char kZeroGuid[] = "{00000000-0000-0000-0000-000000000000}";
constexpr size_t kMaxDeviceIdBytes = 128;

std::atomic<int> s_OperatingSystemFamily{-1};

String ReadTrimmedFile(const String& path)
{
    return TrimString(ReadSystemFile(path.CStr()), " \t\r\n");
}

String JoinPath(const char* folder, const char* name)
{
    return AppendPathName(String(folder, kMemString), String(name, kMemString));
}

bool IsBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The value after "key<blanks>:" on the first line that starts with key.
bool FindKeyedLine(const String& text, const char* key, String& value)
{
    const size_t keyLength = strlen(key);
    for (size_t at = 0; at < text.Length();)
    {
        size_t end = text.Find('\n', at);
        if (end == String::npos)
            end = text.Length();
        if (end - at >= keyLength && memcmp(text.CStr() + at, key, keyLength) == 0)
        {
            size_t p = at + keyLength;
            while (p < end && (text[p] == ' ' || text[p] == '\t'))
                ++p;
            if (p < end && text[p] == ':')
            {
                value = text.Substr(p + 1, end - p - 1);
                return true;
            }
        }
        // When the last line has no newline, end is the text length, so this steps past it and
        // ends the loop.
        at = end + 1;
    }
    return false;
}

// Base 16 accepts the digits with or without a "0x" prefix. An absent or empty file gives 0, which
// callers cannot tell from a stored 0.
uint64_t ReadHexFile(const String& path)
{
    const String text = ReadTrimmedFile(path);
    return text.Empty() ? 0 : strtoull(text.CStr(), nullptr, 16);
}

uint64_t ReadDecimalFile(const String& path)
{
    const String text = ReadTrimmedFile(path);
    return text.Empty() ? 0 : strtoull(text.CStr(), nullptr, 10);
}

String KernelRelease()
{
    struct utsname name;
    return uname(&name) == 0 ? String(name.release, kMemString) : String();
}

// The card folders ("card<N>", N digits only) in ascending N.
std::vector<String> ListCards(const char* folder)
{
    std::vector<std::pair<unsigned long, String>> cards;
    if (DIR* directory = opendir(folder))
    {
        while (const dirent* entry = readdir(directory))
        {
            const char* name = entry->d_name;
            if (strncmp(name, "card", 4) != 0 || !name[4])
                continue;
            bool digits = true;
            // Requiring digits to the end drops connector entries such as "card0-HDMI-A-1", which
            // sit in the same folder.
            for (const char* c = name + 4; *c; ++c)
                digits = digits && *c >= '0' && *c <= '9';
            if (digits)
                cards.emplace_back(strtoul(name + 4, nullptr, 10), JoinPath(folder, name));
        }
        closedir(directory);
    }
    // Sorting by number puts card2 before card10, which a sort by name would reverse; readdir
    // itself promises no order.
    std::sort(cards.begin(), cards.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<String> paths;
    for (auto& card : cards)
        paths.push_back(card.second);
    return paths;
}
} // namespace

String ReadSystemFile(const char* path, size_t maxBytes)
{
    String text(kMemString);
    const int descriptor = open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return text;
    char chunk[4096];
    while (text.Length() < maxBytes)
    {
        const ssize_t n = read(descriptor, chunk, sizeof(chunk));
        // A read interrupted by a signal has delivered nothing and is repeated; taking it for the
        // end would cut the text short.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.Append(chunk, size_t(n));
    }
    close(descriptor);
    return text;
}

int GetOperatingSystemFamily()
{
    s_OperatingSystemFamily.store(2, std::memory_order_relaxed);
    return s_OperatingSystemFamily.load(std::memory_order_relaxed);
}

bool GetOSVersionInfo(OSVersionInfo& info)
{
    // Clearing first leaves parts that the release text lacks at 0, and leaves the whole struct 0
    // on failure.
    info = {};
    const String release = KernelRelease();
    if (release.Empty() || release[0] < '0' || release[0] > '9')
        return false;
    unsigned* parts[3] = {&info.major, &info.minor, &info.build};
    const char* p = release.CStr();
    // Reads up to three dotted numbers and stops at the first other character: "6.1.12-generic"
    // gives 6, 1 and 12, and "6.1-rc3" gives 6, 1 and 0.
    for (unsigned* part : parts)
    {
        while (*p >= '0' && *p <= '9')
            *part = *part * 10 + unsigned(*p++ - '0');
        if (*p != '.')
            break;
        ++p;
    }
    return true;
}

bool IsOSVersionOrGreater(unsigned major, unsigned minor, unsigned build)
{
    OSVersionInfo info;
    if (!GetOSVersionInfo(info))
        return false;
    // The first part that differs decides, so 6.0.0 counts as later than 5.19.7 although its minor
    // number is smaller.
    if (info.major != major)
        return info.major > major;
    if (info.minor != minor)
        return info.minor > minor;
    return info.build >= build;
}

String GetOperatingSystemName()
{
    OSVersionInfo info;
    if (!GetOSVersionInfo(info))
        return String("Unknown Linux version");
    String release = ReadSystemFile("/etc/os-release");
    // An empty result also stands for a file that could not be opened, so this is the step to the
    // second location.
    if (release.Empty())
        release = ReadSystemFile("/usr/lib/os-release");
    String name("Linux", kMemString);
    for (size_t at = 0; at < release.Length();)
    {
        size_t end = release.Find('\n', at);
        if (end == String::npos)
            end = release.Length();
        if (BeginsWith(release.CStr() + at, "PRETTY_NAME="))
        {
            // The 12 is the length of "PRETTY_NAME=". The trim set includes both quote characters,
            // since the value is usually written in quotes.
            String value = TrimString(release.Substr(at + 12, end - at - 12), "\"' \t\r");
            if (!value.Empty())
                name = value;
            // The first matching line ends the search even when its value is empty, in which case
            // the name stays "Linux".
            break;
        }
        at = end + 1;
    }
    // The name, the service-pack text (none here), the version, and the
    // 32-bit-on-64-bit note (never: the process is 64-bit).
    return FormatString("%s %s (%u.%u.%u)%s", name.CStr(), "", info.major, info.minor, info.build & 0xFFFF, "");
}

int GetProcessorCount()
{
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? int(count) : 1;
}

String NormalizeProcessorName(const String& name)
{
    String result(kMemString);
    size_t i = 0;
    while (i < name.Length() && IsBlank(name[i]))
        ++i;
    // A blank is dropped when another blank follows it, so the last of each run survives: "A", two
    // spaces and "B" become "A B". A single blank at the very end has no follower and stays.
    for (; i < name.Length(); ++i)
    {
        if (IsBlank(name[i]) && i + 1 < name.Length() && IsBlank(name[i + 1]))
            continue;
        result.Append(name[i]);
    }
    return result;
}

String GetProcessorName()
{
    String value(kMemString);
    if (!FindKeyedLine(ReadSystemFile("/proc/cpuinfo", 1 << 20), "model name", value))
        return String("Unknown");
    return NormalizeProcessorName(value);
}

int GetProcessorFrequencyMHz()
{
    const uint64_t maxKHz = ReadDecimalFile("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
    // The file gives kilohertz, so 3600000 becomes 3600. Systems without frequency scaling lack
    // the file and fall through to /proc/cpuinfo.
    if (maxKHz > 0)
        return int(maxKHz / 1000);
    String value(kMemString);
    // strtod skips the blank left before the number, and the cast drops the fraction: 2399.998
    // gives 2399.
    if (FindKeyedLine(ReadSystemFile("/proc/cpuinfo", 1 << 20), "cpu MHz", value))
        return int(strtod(value.CStr(), nullptr));
    return 0;
}

int GetPhysicalMemoryMB()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    // Both factors are widened before multiplying, so the byte count is formed in 64 bits.
    const uint64_t bytes = uint64_t(pages) * uint64_t(pageSize);
    // Adding one byte less than a megabyte before the shift rounds up: 1048577 bytes give 2, while
    // exactly 1048576 give 1.
    return int((bytes + 0xFFFFF) >> 20);
}

int SystemLanguageFromLocale(const char* locale)
{
    // Several spellings may share a code: "he" and "iw" both give 17, and "no", "nb" and "nn" all
    // give 26. Entries must be lower case, because the locale's language part is lowered before it
    // is compared.
    static const struct
    {
        const char* language;
        int code;
    } kLanguages[] = {
        {"af", 0},  {"ar", 1},  {"eu", 2},  {"be", 3},  {"bg", 4},  {"ca", 5},  {"zh", 6},  {"cs", 7},
        {"da", 8},  {"nl", 9},  {"en", 10}, {"et", 11}, {"fo", 12}, {"fi", 13}, {"fr", 14}, {"de", 15},
        {"el", 16}, {"he", 17}, {"iw", 17}, {"hu", 18}, {"is", 19}, {"id", 20}, {"in", 20}, {"it", 21},
        {"ja", 22}, {"ko", 23}, {"lv", 24}, {"lt", 25}, {"no", 26}, {"nb", 26}, {"nn", 26}, {"pl", 27},
        {"pt", 28}, {"ro", 29}, {"ru", 30}, {"hr", 31}, {"sr", 31}, {"bs", 31}, {"sk", 32}, {"sl", 33},
        {"es", 34}, {"sv", 35}, {"th", 36}, {"tr", 37}, {"uk", 38}, {"vi", 39},
    };
    if (!locale)
        return kLanguageUnknown;
    char language[8];
    size_t length = 0;
    // Copies the part before the territory, encoding or modifier: "pt_BR.UTF-8" yields "pt" and so
    // 28, while "C" yields "c", which is not listed, and so 42. The size limit leaves room for the
    // terminator; a longer name is cut at 7 characters and still matches no two-letter entry.
    while (locale[length] && locale[length] != '_' && locale[length] != '.' && locale[length] != '@' &&
           length < sizeof(language) - 1)
    {
        language[length] = ToLowerAscii(locale[length]);
        ++length;
    }
    language[length] = '\0';
    for (const auto& entry : kLanguages)
    {
        if (strcmp(entry.language, language) == 0)
            return entry.code;
    }
    return kLanguageUnknown;
}

int GetSystemLanguage()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char* value = getenv(variable);
        // An empty variable counts as unset. The first one with text decides alone: LC_ALL=C with
        // LANG=de_DE gives 42, not German.
        if (value && value[0])
            return SystemLanguageFromLocale(value);
    }
    return kLanguageUnknown;
}

PowerSupplyReading ReadPowerSupplies(const char* folder)
{
    // These starting values mean unknown, and they stay wherever the folder or a file gives no
    // answer.
    PowerSupplyReading reading = {false, false, -1, 255};
    DIR* directory = opendir(folder);
    if (!directory)
        return reading;
    // Set as soon as the folder opens, so an empty folder is still a readable one: line status 1
    // and percentage -1.
    reading.readable = true;
    bool hasMains = false, mainsOnline = false;
    String batteryStatus(kMemString);
    while (const dirent* entry = readdir(directory))
    {
        if (entry->d_name[0] == '.')
            continue;
        const String supply = JoinPath(folder, entry->d_name);
        const String type = ReadTrimmedFile(JoinPath(supply.CStr(), "type"));
        // Only the first battery that readdir delivers is used; further ones change neither
        // percentage nor status.
        if (type == "Battery" && !reading.hasBattery)
        {
            reading.hasBattery = true;
            const String capacity = ReadTrimmedFile(JoinPath(supply.CStr(), "capacity"));
            if (!capacity.Empty())
                reading.batteryPercent = std::clamp(atoi(capacity.CStr()), 0, 100);
            batteryStatus = ReadTrimmedFile(JoinPath(supply.CStr(), "status"));
        }
        else if (type == "Mains")
        {
            hasMains = true;
            // One online mains supply is enough, whatever the others report and in whichever order
            // they come.
            mainsOnline = mainsOnline || ReadTrimmedFile(JoinPath(supply.CStr(), "online")) == "1";
        }
    }
    closedir(directory);
    // Mains entries outrank the battery's own status text, which is consulted only when no mains
    // supply is listed. A battery with some other status then leaves the line at 255, which
    // BatteryStatusFromReading reports as 2.
    if (hasMains)
        reading.lineStatus = mainsOnline ? 1 : 0;
    else if (!reading.hasBattery)
        reading.lineStatus = 1; // a machine without any supply listed runs on mains
    else if (batteryStatus == "Discharging")
        reading.lineStatus = 0;
    else if (batteryStatus == "Charging" || batteryStatus == "Full" || batteryStatus == "Not charging")
        reading.lineStatus = 1;
    return reading;
}

float BatteryLevelFromReading(const PowerSupplyReading& reading)
{
    if (!reading.readable || reading.batteryPercent < 0)
        return -1.0f;
    return float(reading.batteryPercent) / 100.0f;
}

int BatteryStatusFromReading(const PowerSupplyReading& reading)
{
    if (!reading.readable)
        return 0;
    if (reading.lineStatus != 1)
        return 2;
    const float level = reading.batteryPercent < 0 ? 0.0f : float(reading.batteryPercent) / 100.0f;
    // 100 percent on mains gives 4 and 99 percent gives 1. An unknown percentage was turned into 0
    // above, so a desktop without a battery gives 1.
    return level >= 1.0f ? 4 : 1;
}

float GetBatteryLevel()
{
    return BatteryLevelFromReading(ReadPowerSupplies("/sys/class/power_supply"));
}

int GetBatteryStatus()
{
    return BatteryStatusFromReading(ReadPowerSupplies("/sys/class/power_supply"));
}

String GetDeviceName()
{
    static const String name = []
    {
        // The zeroed buffer and the size less one keep the name terminated even if gethostname
        // cuts it without adding a terminator.
        char buffer[1024] = {};
        if (gethostname(buffer, sizeof(buffer) - 1) != 0 || !buffer[0])
            return String(".", kMemString);
        return String(buffer, kMemString);
    }();
    return name;
}

String ReadMachineId()
{
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"})
    {
        // An existing but empty first file does not end the search; the second path is still
        // tried.
        const String id = ReadTrimmedFile(path);
        if (!id.Empty())
            return id;
    }
    return String();
}

String GetRegistryDeviceId()
{
    String stored = PreferenceStore::GetString(kDeviceIdKey, kDeviceIdValue);
    if (stored.Length() > kMaxDeviceIdBytes)
        stored = stored.Substr(0, kMaxDeviceIdBytes);
    // A stored text is used as it is, cut to the length limit but not checked for the GUID form.
    if (!stored.Empty())
        return stored;
    GUID guid;
    if (guid.Init() != 0)
        return String(kZeroGuid);
    // Splits the four 32-bit words into the 8-4-4-4-12 layout: a second word of 0x89ABCDEF is
    // written as "89AB-CDEF", and the last group joins the low half of the third word with the
    // whole fourth.
    const String text = FormatString("{%08X-%04X-%04X-%04X-%04X%08X}", guid.data[0], guid.data[1] >> 16,
                                     guid.data[1] & 0xFFFF, guid.data[2] >> 16, guid.data[2] & 0xFFFF, guid.data[3]);
    // The new text is handed out only once it is stored; otherwise each call would make up a
    // different id.
    if (!PreferenceStore::SetString(kDeviceIdKey, kDeviceIdValue, text))
        return String(kZeroGuid);
    return text;
}

String MakeDeviceUniqueIdentifier(const String& machineId)
{
    // The stored id is read, and if need be created, only when there is no machine id, so a
    // machine with one never touches the preference store here.
    const String text = machineId.Empty() ? GetRegistryDeviceId() : machineId;
    return GenerateHash(text.CStr(), text.Length());
}

String GetDeviceUniqueIdentifier()
{
    static const String identifier = MakeDeviceUniqueIdentifier(ReadMachineId());
    return identifier;
}

// With model M and maker V the answer is "M (V)". A model alone gives "M", a maker alone gives
// "Unknown (V)", and only when both are empty do the processor name and memory size step in.
String ComposeDeviceModel(const String& model, const String& manufacturer, const String& processorName,
                          int physicalMemoryMB)
{
    String answer(kMemString);
    if (!model.Empty())
        answer = model;
    else if (!manufacturer.Empty())
        answer = "Unknown";
    if (!manufacturer.Empty())
    {
        answer.Append(" (");
        answer.Append(manufacturer);
        answer.Append(")");
    }
    if (answer.Empty())
        answer = FormatString("%s (%d MB)", processorName.CStr(), physicalMemoryMB);
    return answer;
}

String GetDeviceModel()
{
    // The processor name and memory size are read even when the firmware supplies a model, because
    // they are plain arguments; the static limits that cost to one time.
    static const String model =
        ComposeDeviceModel(ReadTrimmedFile("/sys/class/dmi/id/product_name"),
                           ReadTrimmedFile("/sys/class/dmi/id/sys_vendor"), GetProcessorName(), GetPhysicalMemoryMB());
    return model;
}

AdapterDescription GetAdapterDescription(int adapterIndex, const char* folder)
{
    // Starts all zero. An index outside the list returns it so, and files a driver does not
    // provide leave their fields at 0. Nothing here fills dedicatedSystemMemory, which therefore
    // stays 0.
    AdapterDescription adapter = {};
    const std::vector<String> cards = ListCards(folder);
    if (adapterIndex < 0 || size_t(adapterIndex) >= cards.size())
        return adapter;
    const String device = JoinPath(cards[size_t(adapterIndex)].CStr(), "device");
    auto file = [&device](const char* name) { return JoinPath(device.CStr(), name); };
    adapter.vendorId = uint32_t(ReadHexFile(file("vendor")));
    adapter.deviceId = uint32_t(ReadHexFile(file("device")));
    // Packs both ids into one word: device 0x1234 and vendor 0x5678 give 0x12345678. The mask
    // keeps the vendor out of the upper half.
    adapter.subSysId = uint32_t(ReadHexFile(file("subsystem_device")) << 16) |
                       uint32_t(ReadHexFile(file("subsystem_vendor")) & 0xFFFF);
    adapter.revision = uint32_t(ReadHexFile(file("revision")));
    adapter.dedicatedVideoMemory = ReadDecimalFile(file("mem_info_vram_total"));
    adapter.sharedSystemMemory = ReadDecimalFile(file("mem_info_gtt_total"));
    char driver[4096];
    // readlink writes no terminator, so one byte is held back for the one set below.
    const ssize_t length = readlink(file("driver").CStr(), driver, sizeof(driver) - 1);
    if (length > 0)
    {
        driver[length] = '\0';
        // The link leads to the driver's folder, and its last component is the driver's name.
        const char* slash = strrchr(driver, '/');
        const char* name = slash ? slash + 1 : driver;
        const size_t nameLength = std::min(strlen(name), sizeof(adapter.description) - 1);
        memcpy(adapter.description, name, nameLength);
        adapter.description[nameLength] = '\0';
    }
    return adapter;
}

bool GetDriverVersion(int adapterIndex, String& out, const char* folder)
{
    out.Clear();
    const AdapterDescription adapter = GetAdapterDescription(adapterIndex, folder);
    // An empty description means no such card or no driver link, and without a name there is no
    // module folder to look in.
    if (!adapter.description[0])
        return false;
    const String module = JoinPath("/sys/module", adapter.description);
    String version = ReadTrimmedFile(JoinPath(module.CStr(), "version"));
    if (version.Empty())
        version = KernelRelease();
    if (version.Length() > 127)
        version = version.Substr(0, 127);
    out = version;
    return !out.Empty();
}

int VideoMemoryMBFromAdapter(const AdapterDescription& adapter)
{
    constexpr uint64_t kOneMB = uint64_t(1) << 20;
    if (adapter.dedicatedVideoMemory >= kOneMB)
    {
        uint64_t mb = adapter.dedicatedVideoMemory >> 20;
        // Below 512 MB, half of the shared memory is added, since a shift by 21 halves and
        // converts to megabytes at once: 256 MB dedicated with 4096 MB shared gives 256 + 2048 =
        // 2304. At exactly 512 MB the shared part is no longer counted.
        if (adapter.dedicatedVideoMemory < 512 * kOneMB)
            mb += adapter.sharedSystemMemory >> 21;
        return int(mb);
    }
    if (adapter.dedicatedSystemMemory >= kOneMB)
        return int(adapter.dedicatedSystemMemory >> 20);
    if (adapter.sharedSystemMemory >= kOneMB)
        return int(adapter.sharedSystemMemory >> 20);
    return 0;
}

// source is set on both paths to a string literal, so the caller has nothing to free. An absent
// adapter and one whose sizes are all below 1 MB both end in the fallback.
int GetVideoMemoryMB(int adapterIndex, const char*& source, const char* folder)
{
    const int mb = VideoMemoryMBFromAdapter(GetAdapterDescription(adapterIndex, folder));
    if (mb > 0)
    {
        source = "sysfs";
        return mb;
    }
    source = "fallback";
    return 64;
}

/*
 * Checks the answers about processor, device, battery, graphics adapter and operating system.
 * Rules that turn raw data into an answer get prepared input, such as CPUID words or folders laid
 * out like sysfs, and must give exact results. Answers about the real machine are checked for
 * their form, for plausible limits or against a second source. Tests that touch the stored device
 * id run in the fixture, which points XDG_CONFIG_HOME at a temporary folder.
 */
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Runtime/Foundation/Files/PreferenceStore.h"
#include "Runtime/Shell/Caching/Digests.h"
#include "Runtime/Shell/System/SystemInfo.h"
#include "Runtime/Shell/Tests/ShellTestProcesses.h"

namespace
{
// The assertion returns from this function alone, so a test goes on after a failed open, with the
// failure recorded.
void WriteText(const std::string& path, const std::string& text)
{
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
}

// Leading blanks go, and each later run of spaces or tabs shrinks to its first character: two tabs
// become one tab, not a space. A run at the end also leaves one blank, so "  Intel  Xeon  " keeps
// a final space.
TEST(SystemInfoTest, ProcessorNamesLoseExtraBlanks)
{
    const struct
    {
        const char* raw;
        const char* clean;
    } cases[] = {
        {"  Intel  Xeon  ", "Intel Xeon "},
        {" \tAMD\t\tRyzen 7 5800X", "AMD\tRyzen 7 5800X"},
        {"Plain", "Plain"},
        {"   ", ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(NormalizeProcessorName(c.raw).CStr(), c.clean) << '"' << c.raw << '"';
    const String name = GetProcessorName();
    EXPECT_FALSE(name.Empty());
    EXPECT_EQ(name.Find("  "), String::npos);
}

bool IsLowerHex40(const std::string& text)
{
    return HasShape(text, "%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x");
}

// Runs with the per-user store in a folder of its own.
class ConfigFolderFixture : public testing::Test
{
protected:
    // Must stay declared before m_ConfigHome, whose initializer reads its path. Destruction runs
    // the other way round, so the variable is put back before the folder goes.
    TemporaryFolder m_Config;
    ScopedEnvironment m_ConfigHome{"XDG_CONFIG_HOME", m_Config.Path().c_str()};
};

TEST_F(ConfigFolderFixture, TheDeviceIdentifierIsAStableDigestOfTheMachineId)
{
    const std::string identifier = GetDeviceUniqueIdentifier().CStr();
    EXPECT_TRUE(IsLowerHex40(identifier)) << identifier;
    const String machineId = ReadMachineId();
    // Without a machine id the digest comes from the stored device id, so here the form and the
    // repeat runs are the checks left.
    if (!machineId.Empty())
    {
        EXPECT_EQ(identifier, GenerateHash(machineId.CStr(), machineId.Length()).CStr());
    }
    // Another run of the program gives the same identifier.
    for (int run = 0; run < 2; ++run)
    {
        // The helper gets this test's environment, including XDG_CONFIG_HOME, so a stored device
        // id is the same one for both processes.
        HelperProcess helper;
        ASSERT_TRUE(helper.Start(GetTestProgramPath(), "device-id", {}));
        std::string line;
        ASSERT_TRUE(helper.ReadLine(line));
        EXPECT_EQ(line, identifier);
        // The raw wait status is 0 just when the helper exited normally with code 0.
        EXPECT_EQ(helper.Wait(), 0);
    }
}

// The empty machine id forces the fallback even on a machine that has one. The folder is fresh, so
// the first call has to create and store an id, and the second has to find it again. The stored
// text is a GUID in braces with upper-case digits; the identifier is the digest of that text,
// braces included.
TEST_F(ConfigFolderFixture, WithoutAMachineIdTheStoredDeviceIdIsHashedAndKept)
{
    const std::string first = MakeDeviceUniqueIdentifier(String()).CStr();
    const std::string second = MakeDeviceUniqueIdentifier(String()).CStr();
    const String stored = PreferenceStore::GetString("Software\\Velmarin", "DeviceId");
    EXPECT_TRUE(HasShape(stored.CStr(), "{%X%X%X%X%X%X%X%X-%X%X%X%X-%X%X%X%X-%X%X%X%X-%X%X%X%X%X%X%X%X%X%X%X%X}"))
        << stored.CStr();
    EXPECT_TRUE(IsLowerHex40(first));
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, GenerateHash(stored.CStr(), stored.Length()).CStr());
}

// Feeds made-up CPUID words through FeaturesFromCpuid and changes one condition at a time, so each
// step builds on the words left by the one before. A feature bit says what the processor can do;
// extendedControl says which registers the system saves on a task switch, and the AVX family needs
// both.
TEST(SystemInfoTest, AvxNeedsTheSystemToSaveItsRegisters)
{
    CpuidAnswers answers = {};
    answers.highestLeaf = 7;
    answers.leaf1Edx = 1u << 26;
    // Bit 27 says that the system has enabled the extended control register, and bit 28 is AVX
    // itself. The others are SSE3, SSSE3, FMA, SSE4.1, SSE4.2 and F16C.
    answers.leaf1Ecx = 1u | (1u << 9) | (1u << 12) | (1u << 19) | (1u << 20) | (1u << 27) | (1u << 28) | (1u << 29);
    // Bit 5 is AVX2 and bit 16 the AVX-512 foundation; bit 17, set further down, is AVX-512 DQ.
    answers.leaf7Ebx = (1u << 5) | (1u << 16);
    answers.extendedControl = 0x1; // SSE state only
    ProcessorFeatureSet features = FeaturesFromCpuid(answers);
    EXPECT_TRUE(features.sse2 && features.sse3 && features.ssse3 && features.sse41 && features.sse42);
    // FMA and F16C follow their own feature bits here, even while AVX is held back.
    EXPECT_TRUE(features.fma && features.f16c && features.detected);
    EXPECT_FALSE(features.avx || features.avx2 || features.avx512f);

    // Bits 1 and 2, the SSE and AVX register state, are now both set.
    answers.extendedControl = 0x7;
    features = FeaturesFromCpuid(answers);
    EXPECT_TRUE(features.avx && features.avx2);
    // AVX-512 also needs the system to save the opmask and both ZMM halves.
    EXPECT_FALSE(features.avx512f || features.avx512dq);
    answers.leaf7Ebx |= 1u << 17;
    // 0xE7 is 0x7 plus bits 5, 6 and 7: the opmask, the upper halves of ZMM0-15, and ZMM16-31.
    answers.extendedControl = 0xE7;
    features = FeaturesFromCpuid(answers);
    EXPECT_TRUE(features.avx512f && features.avx512dq);
    // 0x67 lacks bit 7 alone, and one missing part is enough to rule AVX-512 out.
    answers.extendedControl = 0x67;
    EXPECT_FALSE(FeaturesFromCpuid(answers).avx512f);
    answers.extendedControl = 0xE7;
    // leaf7Ebx keeps its bits, so this passes only if the highest leaf is checked before the word
    // is used.
    answers.highestLeaf = 6; // no leaf 7
    features = FeaturesFromCpuid(answers);
    EXPECT_TRUE(features.avx);
    EXPECT_FALSE(features.avx2 || features.avx512f);

    // With no leaf 1 even SSE2 is unknown. The detected flag is still set: it tells that detection
    // ran, not that it found something.
    answers.highestLeaf = 0;
    features = FeaturesFromCpuid(answers);
    EXPECT_FALSE(features.sse2 || features.avx);
    EXPECT_TRUE(features.detected);
    // This machine runs the tests, so it has SSE2; its answers agree with
    // the compiler's own detection, and both detections with each other.
    EXPECT_TRUE(ProcessorFeatures.detected && ProcessorFeatures.sse2);
    const ProcessorFeatureSet& here = DetectedProcessorFeatures();
    __builtin_cpu_init();
    const struct
    {
        bool ours;
        bool compilers;
        bool early;
    } agree[] = {
        {here.sse41, __builtin_cpu_supports("sse4.1") != 0, ProcessorFeatures.sse41},
        {here.pclmul, __builtin_cpu_supports("pclmul") != 0, ProcessorFeatures.pclmul},
        {here.avx, __builtin_cpu_supports("avx") != 0, ProcessorFeatures.avx},
        {here.avx2, __builtin_cpu_supports("avx2") != 0, ProcessorFeatures.avx2},
        {here.avx512f, __builtin_cpu_supports("avx512f") != 0, ProcessorFeatures.avx512f},
        {here.avx512dq, __builtin_cpu_supports("avx512dq") != 0, ProcessorFeatures.avx512dq},
    };
    for (size_t i = 0; i < std::size(agree); ++i)
    {
        // The number printed on failure is the row: 0 is sse41, 5 is avx512dq.
        EXPECT_EQ(agree[i].ours, agree[i].compilers) << i;
        EXPECT_EQ(agree[i].ours, agree[i].early) << i;
    }
}

// A bare language such as "de" is enough, and a region, an encoding or a modifier may follow it.
// "EN_us" shows that letter case does not matter. "fa_IR", "C" and the empty string share the code
// 42.
TEST(SystemInfoTest, LocalesMapToLanguageCodes)
{
    const struct
    {
        const char* locale;
        int code;
    } cases[] = {
        {"pt_BR.UTF-8", 28}, {"fa_IR", 42}, {"de", 15}, {"nb_NO.UTF-8", 26},
        {"sr_RS@latin", 31}, {"C", 42},     {"", 42},   {"EN_us", 10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemLanguageFromLocale(c.locale), c.code) << c.locale;
}

// The steps share one folder, and check reads it afresh each time, so their order matters. A
// missing folder gives level -1 and status 0, an empty one -1 and status 1.
TEST(SystemInfoTest, BatteryStatesFollowThePowerSupplies)
{
    TemporaryFolder power;
    auto supply = [&](const std::string& name, const std::vector<std::pair<std::string, std::string>>& files)
    {
        mkdir((power.Path() + "/" + name).c_str(), 0755);
        for (const auto& file : files)
            WriteText(power.Path() + "/" + name + "/" + file.first, file.second + "\n");
    };
    auto check = [&](float level, int status)
    {
        const PowerSupplyReading reading = ReadPowerSupplies(power.Path().c_str());
        EXPECT_FLOAT_EQ(BatteryLevelFromReading(reading), level);
        EXPECT_EQ(BatteryStatusFromReading(reading), status);
    };
    const PowerSupplyReading missing = ReadPowerSupplies((power.Path() + "/none").c_str());
    EXPECT_FLOAT_EQ(BatteryLevelFromReading(missing), -1.0f);
    EXPECT_EQ(BatteryStatusFromReading(missing), 0);
    check(-1.0f, 1); // a desktop: no supply listed, mains power
    supply("BAT0", {{"type", "Battery"}, {"capacity", "55"}, {"status", "Discharging"}});
    check(0.55f, 2);
    // BAT0 still says "Discharging", yet the mains supply being online decides the status. At 100
    // percent with mains it becomes 4, and with mains offline again 2, even though the battery is
    // full.
    supply("AC", {{"type", "Mains"}, {"online", "1"}});
    check(0.55f, 1);
    WriteText(power.Path() + "/BAT0/capacity", "100\n");
    check(1.0f, 4);
    WriteText(power.Path() + "/AC/online", "0\n");
    check(1.0f, 2);
}

// The vendor is only added to a product name or to "Unknown"; processor and memory size step in
// when both names are empty.
TEST(SystemInfoTest, DeviceModelsFallBackInOrder)
{
    EXPECT_STREQ(ComposeDeviceModel("ThinkPad X1", "LENOVO", "CPU", 8192).CStr(), "ThinkPad X1 (LENOVO)");
    EXPECT_STREQ(ComposeDeviceModel("", "LENOVO", "CPU", 8192).CStr(), "Unknown (LENOVO)");
    EXPECT_STREQ(ComposeDeviceModel("Box", "", "CPU", 8192).CStr(), "Box");
    EXPECT_STREQ(ComposeDeviceModel("", "", "Intel Xeon", 8192).CStr(), "Intel Xeon (8192 MB)");
    EXPECT_FALSE(GetDeviceModel().Empty());
}

TEST(SystemInfoTest, OperatingSystemAndMachineAnswers)
{
    const std::string name = GetOperatingSystemName().CStr();
    // The shape asks for a name, two spaces, then a bracket that opens with a digit and holds at
    // least one more character.
    EXPECT_TRUE(HasShape(name, "%+  (%d%+)")) << name;
    EXPECT_EQ(GetOperatingSystemFamily(), 2);
    EXPECT_EQ(GetOperatingSystemFamily(), 2);
    EXPECT_GE(GetProcessorCount(), 1);
    EXPECT_GT(GetPhysicalMemoryMB(), 0);
    EXPECT_FALSE(GetDeviceName().Empty());
    OSVersionInfo version;
    ASSERT_TRUE(GetOSVersionInfo(version));
    EXPECT_TRUE(IsOSVersionOrGreater(version.major, version.minor, version.build));
    // A higher major version settles the comparison, whatever minor and build are.
    EXPECT_FALSE(IsOSVersionOrGreater(version.major + 1, 0, 0));
}

TEST(SystemInfoTest, AdaptersAreReadFromTheirCardFolders)
{
    TemporaryFolder drm;
    const std::string card = drm.Path() + "/card0";
    // mkdir makes no parent folders, so card comes before its device folder.
    for (const std::string& folder :
         {card, card + "/device", drm.Path() + "/card0-HDMI-A-1", drm.Path() + "/card1", drm.Path() + "/renderD128"})
        mkdir(folder.c_str(), 0755);
    WriteText(card + "/device/vendor", "0x1002\n");
    WriteText(card + "/device/device", "0x73bf\n");
    WriteText(card + "/device/subsystem_vendor", "0x1da2\n");
    WriteText(card + "/device/subsystem_device", "0xe439\n");
    WriteText(card + "/device/revision", "0xc1\n");
    WriteText(card + "/device/mem_info_vram_total", "17163091968\n");
    // The link's target does not exist below the temporary folder: the driver name comes from the
    // last part of the link's text.
    ASSERT_EQ(symlink("../../../bus/pci/drivers/amdgpu", (card + "/device/driver").c_str()), 0);

    const AdapterDescription adapter = GetAdapterDescription(0, drm.Path().c_str());
    EXPECT_EQ(adapter.vendorId, 0x1002u);
    EXPECT_EQ(adapter.deviceId, 0x73bfu);
    // The subsystem device fills the upper 16 bits and the subsystem vendor the lower: 0xe439 and
    // 0x1da2 give 0xe4391da2.
    EXPECT_EQ(adapter.subSysId, 0xe4391da2u);
    EXPECT_EQ(adapter.revision, 0xc1u);
    EXPECT_STREQ(adapter.description, "amdgpu");
    const char* source = nullptr;
    // 17163091968 bytes divided by 1048576 is 16368 MB.
    EXPECT_EQ(GetVideoMemoryMB(0, source, drm.Path().c_str()), 16368);
    EXPECT_STREQ(source, "sysfs");
    // card1 has no device: no memory to tell.
    EXPECT_EQ(GetVideoMemoryMB(1, source, drm.Path().c_str()), 64);
    EXPECT_STREQ(source, "fallback");
    EXPECT_EQ(GetAdapterDescription(2, drm.Path().c_str()).vendorId, 0u);
}

// Each step keeps the sizes set before it, so a changed result shows which one wins: dedicated
// video memory, then dedicated system memory, then shared memory. With 256 MB dedicated, half of
// the shared 2048 MB is added and the 128 MB of system memory is left out; with 4096 MB nothing is
// added.
TEST(SystemInfoTest, VideoMemoryRuleTakesTheFirstKnownSize)
{
    constexpr uint64_t kMB = uint64_t(1) << 20;
    AdapterDescription adapter = {};
    EXPECT_EQ(VideoMemoryMBFromAdapter(adapter), 0);
    adapter.sharedSystemMemory = 2048 * kMB;
    EXPECT_EQ(VideoMemoryMBFromAdapter(adapter), 2048);
    adapter.dedicatedSystemMemory = 128 * kMB;
    EXPECT_EQ(VideoMemoryMBFromAdapter(adapter), 128);
    adapter.dedicatedVideoMemory = 256 * kMB; // below 512 MB: half the shared memory is added
    EXPECT_EQ(VideoMemoryMBFromAdapter(adapter), 256 + 1024);
    adapter.dedicatedVideoMemory = 4096 * kMB;
    EXPECT_EQ(VideoMemoryMBFromAdapter(adapter), 4096);
}
} // namespace

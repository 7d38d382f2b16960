/*
 * Exercises what engine modules register and share: caches of managed classes and methods, native
 * binding tables, the native input queue, the D3D12 plugin interfaces, the per-type order table
 * and the module start and cleanup passes. A fake scripting lookup replaces the real one, supplies
 * made-up class and method pointers, and records the calls made through it. Most of the state is
 * process-wide, so fixtures and tests put back or reset what they change. The module passes run
 * once a process and are therefore checked in a child process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/PluginPreload.h"
#include "Runtime/Objects/Tests/FakeScriptingLookup.h"
#include "Runtime/Objects/TypeRegistry.h"

namespace
{
// Puts the fake lookup in place for one test. The made-up pointers, such as 0x1000, are compared
// but not dereferenced.
class ModuleRegistrationTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Previous = SetScriptingLookup(&m_Lookup); }
    void TearDown() override
    {
        // The caches are process-wide and would keep the fake's pointers. A later test would then
        // find them already built and do no lookups.
        for (int i = 0; i < kManagedCacheModuleCount; ++i)
            GetManagedCallbackCache(static_cast<ManagedCacheModule>(i)).Clear();
        SetScriptingLookup(m_Previous);
    }
    FakeLookup m_Lookup;
    ScriptingLookup* m_Previous = nullptr;
};

// The fake knows the AudioClip class and one of its methods. The three names it lacks each give
// one log line and an empty entry, while the entry that was found stays usable.
TEST_F(ModuleRegistrationTest, MissingNamesAreLoggedAndLeaveEntriesEmpty)
{
    m_Lookup.classes[FakeLookup::Key("SorviEngine.dll", "SorviEngine", "AudioClip")] = 0x1000;
    m_Lookup.methods["[SorviEngine.dll]SorviEngine.AudioClip::InvokePCMReaderCallback_Internal"] = 0x2000;
    LogCapture log;
    ManagedCallbackCache& audio = GetManagedCallbackCache(kManagedCacheAudio).Get();
    // A cache counts as built even with entries missing, so failed lookups are not repeated at
    // each Get.
    EXPECT_TRUE(audio.IsBuilt());
    EXPECT_EQ(audio.Entry(0).method, reinterpret_cast<ScriptingMethodPtr>(0x2000));
    EXPECT_EQ(audio.Entry(1).method, nullptr);
    EXPECT_EQ(log.Count("Unable to find method InvokePCMSetPositionCallback_Internal in "
                        "[SorviEngine.dll]SorviEngine.AudioClip"),
              1u);
    // The AudioSettings class is missing as well, but an entry for a method reports just the
    // method. The text about a missing type comes from an entry for a class.
    EXPECT_EQ(log.Count("Unable to find method InvokeOnAudioConfigurationChanged in "
                        "[SorviEngine.dll]SorviEngine.AudioSettings"),
              1u);
    EXPECT_EQ(log.Count("Unable to find type [SorviEngine.dll]SorviEngine.WebCamDevice"), 1u);
    EXPECT_EQ(log.Messages().size(), 3u);

    // A second Get uses the cache: no lookups, no messages.
    const int lookups = m_Lookup.classLookups;
    GetManagedCallbackCache(kManagedCacheAudio).Get();
    EXPECT_EQ(m_Lookup.classLookups, lookups);
    EXPECT_EQ(log.Messages().size(), 3u);
}

// Some class entries may be absent without a log line. The test then goes through a domain reload,
// where clearing comes first and rebuilding has to pick up a class that was added in between.
TEST_F(ModuleRegistrationTest, QuietClassLookupsAndTheDomainReloadCycle)
{
    LogCapture log;
    ManagedCallbackCache& cloth = GetManagedCallbackCache(kManagedCacheCloth).Get();
    EXPECT_EQ(cloth.Entry(0).klass, nullptr);
    EXPECT_TRUE(log.Messages().empty());

    // The domain unloads: caches drop their entries; after the reload they are
    // rebuilt and find what the new domain has.
    m_Lookup.classes[FakeLookup::Key("SorviEngine.dll", "SorviEngine", "ClothSphereColliderPair")] = 0x3000;
    ClearScriptingClassCaches();
    // Asking for the cache does not build it, only its Get does, so this sees the cleared state.
    EXPECT_FALSE(GetManagedCallbackCache(kManagedCacheCloth).IsBuilt());
    RebuildScriptingClassCaches();
    // The reference taken before the reload is still valid, because the cache is refilled in
    // place.
    EXPECT_TRUE(cloth.IsBuilt());
    EXPECT_EQ(cloth.Entry(1).klass, reinterpret_cast<ScriptingClassPtr>(0x3000));

    ManagedCallbackCache& input = GetManagedCallbackCache(kManagedCacheExperimentalInput).Get();
    EXPECT_EQ(input.GetEntryCount(), 3);
    EXPECT_EQ(
        log.Count("Unable to find method NotifyUpdate in [SorviEngine]SorviEngineInternal.Input.NativeInputSystem"),
        1u);
    EXPECT_EQ(GetManagedCallbackCache(kManagedCacheVideo).GetEntryCount(), 7);
    EXPECT_EQ(GetManagedCallbackCache(kManagedCacheIMGUI).GetEntryCount(), 11);
}

// Two functions that serve as addresses to register. Nothing here calls them.
void NativeA() {}
void NativeB() {}

TEST_F(ModuleRegistrationTest, BindingTablesRegisterEveryPair)
{
    // The null at the end of the names gives the length for both arrays. The function array has no
    // end mark, so it needs at least as many entries as there are names, in the same order.
    const char* const names[] = {"SorviEngine.ParticleEmitter::get_emit", "SorviEngine.ParticleEmitter::set_emit",
                                 nullptr};
    const void* const functions[] = {reinterpret_cast<const void*>(&NativeA), reinterpret_cast<const void*>(&NativeB)};
    RegisterBindingTable(names, functions);
    ASSERT_EQ(m_Lookup.internalCalls.size(), 2u);
    EXPECT_EQ(m_Lookup.internalCalls[0].first, "SorviEngine.ParticleEmitter::get_emit");
    EXPECT_EQ(m_Lookup.internalCalls[1].second, reinterpret_cast<const void*>(&NativeB));
}

// A runtime that has the input system's three methods.
class NativeInputTest : public ModuleRegistrationTest
{
protected:
    void SetUp() override
    {
        // The base class comes first, since it installs the lookup that is filled here. The reset
        // at the end drops events and devices an earlier test may have left in the process-wide
        // input state.
        ModuleRegistrationTest::SetUp();
        const std::string input = FakeLookup::Key("SorviEngine", "SorviEngineInternal.Input", "NativeInputSystem");
        m_Lookup.classes[input] = 0x4000;
        m_Lookup.methods[input + "::NotifyUpdate"] = 0x4001;
        m_Lookup.methods[input + "::NotifyEvents"] = 0x4002;
        m_Lookup.methods[input + "::NotifyDeviceDiscovered"] = 0x4003;
        NativeInputReset();
    }
    void TearDown() override
    {
        // Input state is reset while the fake lookup is still installed, in the reverse order of
        // SetUp.
        NativeInputReset();
        ModuleRegistrationTest::TearDown();
    }
    static ScriptingMethodPtr Method(int id) { return reinterpret_cast<ScriptingMethodPtr>(static_cast<intptr_t>(id)); }
};

// An event record: {type, size in bytes, payload}.
std::vector<uint8_t> EventRecord(uint32_t type, uint32_t size)
{
    // The header takes 8 bytes, so the buffer is at least that long even when the record claims
    // less. EventRecord(3, 7) is 8 bytes long but says 7, which lets the queue read the size field
    // within bounds.
    std::vector<uint8_t> bytes(size < 8 ? 8 : size, 0xAB);
    memcpy(bytes.data(), &type, 4);
    memcpy(bytes.data() + 4, &size, 4);
    return bytes;
}

// Records of 12 and 8 bytes are accepted and add up to 20. The one that claims 7 bytes is smaller
// than its own header and is dropped, as is the null pointer.
TEST_F(NativeInputTest, EventsAreQueuedAndFlushedAsOneBuffer)
{
    const std::vector<uint8_t> first = EventRecord(1, 12), second = EventRecord(2, 8), tooSmall = EventRecord(3, 7);
    NativeInputQueueEvent(first.data());
    NativeInputQueueEvent(tooSmall.data());
    NativeInputQueueEvent(second.data());
    NativeInputQueueEvent(nullptr);
    EXPECT_EQ(NativeInputGetQueuedEventCount(), 2);
    EXPECT_EQ(NativeInputGetQueuedEventBytes(), 20u);

    // The managed side sees the count and the bytes in queue order.
    static std::vector<uint8_t> seen;
    // Static variables can be used in the lambda without a capture.
    static int32_t seenCount;
    seen.clear();
    m_Lookup.onInvoke = [](const FakeLookup::Call& call)
    {
        // Each argument is the address of a value: the first leads to the count and the second to
        // the buffer pointer, hence the double dereference below.
        seenCount = *static_cast<int32_t*>(call.arguments[0]);
        const uint8_t* bytes = *static_cast<uint8_t**>(call.arguments[1]);
        if (bytes != nullptr)
            seen.assign(bytes, bytes + 20);
    };
    NativeInputFlushEvents();
    ASSERT_EQ(m_Lookup.calls.size(), 1u);
    EXPECT_EQ(m_Lookup.calls[0].method, Method(0x4002));
    EXPECT_EQ(seenCount, 2);
    // Byte 4 is the low byte of the first record's size, 12. The second record starts right behind
    // it at offset 12 with its type, 2.
    EXPECT_EQ(seen[4], 12);
    EXPECT_EQ(seen[12], 2);
    EXPECT_EQ(NativeInputGetQueuedEventCount(), 0);
    EXPECT_EQ(NativeInputGetQueuedEventBytes(), 0u);

    // An empty flush passes a count of 0 and no buffer.
    m_Lookup.onInvoke = [](const FakeLookup::Call& call)
    {
        seenCount = *static_cast<int32_t*>(call.arguments[0]);
        EXPECT_EQ(*static_cast<uint8_t**>(call.arguments[1]), nullptr);
    };
    // The managed method is called even with nothing queued. The count was 2 from the flush
    // before, so reading 0 shows that the call took place.
    NativeInputFlushEvents();
    EXPECT_EQ(seenCount, 0);
}

// Builds its answer from the user data, the device id and the command, so the text shows that all
// three arrived: "pad", 7 and "layout" give "pad:7:layout".
bool AnswerCommand(void* userData, int32_t deviceId, const char* command, String& answer)
{
    answer = String(static_cast<const char*>(userData)) + FormatString(":%d:%s", deviceId, command);
    return true;
}

// One flush makes three calls: the two devices in the order they were reported, then the event
// buffer. The managed side thus hears of a device before it gets events queued along with it.
TEST_F(NativeInputTest, DevicesAreAnnouncedDevicesFirstAndAnswerCommands)
{
    // The device keeps this pointer and hands it back with each command, so the text has to live
    // as long as the device is known.
    static char tag[] = "pad";
    NativeInputReportDevice(7, "Gamepad", "{\"interface\":\"HID\"}", &AnswerCommand, tag);
    NativeInputReportDevice(9, "Keyboard", "", nullptr, nullptr);
    const std::vector<uint8_t> event = EventRecord(1, 8);
    NativeInputQueueEvent(event.data());

    NativeInputFlush();
    ASSERT_EQ(m_Lookup.calls.size(), 3u);
    EXPECT_EQ(m_Lookup.calls[0].method, Method(0x4003));
    EXPECT_EQ(m_Lookup.calls[0].firstInt, 7);
    EXPECT_EQ(m_Lookup.StringOf(m_Lookup.calls[0].arguments[1]), "Gamepad");
    EXPECT_EQ(m_Lookup.StringOf(m_Lookup.calls[0].arguments[2]), "{\"interface\":\"HID\"}");
    EXPECT_EQ(m_Lookup.StringOf(m_Lookup.calls[1].arguments[1]), "Keyboard");
    EXPECT_EQ(m_Lookup.calls[2].method, Method(0x4002));
    EXPECT_EQ(NativeInputGetPendingDeviceCount(), 0);

    String answer;
    // A device still answers after its announcement, when it is no longer pending. A device
    // without a callback and an unknown id both give false.
    EXPECT_TRUE(NativeInputDeviceCommand(7, "layout", answer));
    EXPECT_TRUE(answer == "pad:7:layout");
    EXPECT_FALSE(NativeInputDeviceCommand(9, "layout", answer));
    EXPECT_FALSE(NativeInputDeviceCommand(100, "layout", answer));

    m_Lookup.onInvoke = nullptr;
    NativeInputNotifyUpdate(2);
    ASSERT_EQ(m_Lookup.calls.size(), 4u);
    EXPECT_EQ(m_Lookup.calls[3].method, Method(0x4001));
    EXPECT_EQ(m_Lookup.calls[3].firstInt, 2);
}

// Without managed methods to call, a flush must keep the event and the device, so they can still
// be delivered once the methods exist.
TEST_F(ModuleRegistrationTest, NativeInputWithoutManagedMethodsKeepsItsQueue)
{
    // The plain fixture does not reset the input state, so this test does it itself at both ends.
    NativeInputReset();
    LogCapture log;
    const std::vector<uint8_t> event = EventRecord(1, 16);
    NativeInputQueueEvent(event.data());
    NativeInputReportDevice(1, "Mouse", "", nullptr, nullptr);
    NativeInputFlush();
    NativeInputNotifyUpdate(1);
    EXPECT_TRUE(m_Lookup.internalCalls.empty());
    EXPECT_EQ(NativeInputGetQueuedEventCount(), 1);
    EXPECT_EQ(NativeInputGetPendingDeviceCount(), 1);
    NativeInputReset();
}

TEST_F(ModuleRegistrationTest, NativeInputBindingsAreRegisteredByTheModule)
{
    // A local registry keeps the module's classes out of the process-wide one. The binding
    // callbacks are shared by the process, though, so Invoke may register other names too, and
    // each expected name is searched for instead of comparing whole lists.
    TypeRegistry registry;
    RegisterNativeInputModule(registry);
    GetModuleCallbacks().scriptBindings.Invoke();
    std::vector<std::string> names;
    for (const auto& call : m_Lookup.internalCalls)
        names.push_back(call.first);
    for (const char* const* name = GetNativeInputBindingNames(); *name != nullptr; ++name)
        EXPECT_NE(std::find(names.begin(), names.end(), *name), names.end()) << *name;
    EXPECT_STREQ(GetNativeInputBindingNames()[0], "SorviEngineInternal.Input.NativeInputSystem::get_enabled");
}

PluginInterfaceGUID Guid(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    // The first word of each pair goes into the high half, so 1 and 2 give 0x0000000100000002. The
    // cast comes before the shift because shifting a 32-bit value by 32 is undefined.
    return PluginInterfaceGUID{(uint64_t(a) << 32) | b, (uint64_t(c) << 32) | d};
}

TEST(D3D12PluginInterfacesTest, TablesAreFoundByTheirIdsAndShareTheFence)
{
    RegisterD3D12PluginInterfaces();
    PluginInterfaceRegistry* registry = GetPluginInterfaceRegistry();
    auto* v2 = static_cast<PluginD3D12InterfaceV2*>(
        registry->GetInterface(Guid(0x59E5E843, 0x57C3FAFE, 0x474BB600, 0xBF4F5998)));
    auto* v1 = static_cast<PluginD3D12InterfaceV1*>(
        registry->GetInterface(Guid(0x8446C745, 0xEC39D2F1, 0x41D6B11F, 0xB1A26266)));
    ASSERT_NE(v2, nullptr);
    ASSERT_NE(v1, nullptr);
    EXPECT_EQ(v1->GetDevice, v2->GetDevice);

    D3D12PluginDevice& device = GetD3D12PluginDevice();
    // The device record is process-wide and gets test callbacks below, so a copy is kept and put
    // back at the end. The ASSERTs above come before the first change, so leaving early alters
    // nothing.
    const D3D12PluginDevice saved = device;
    static int device0;
    static std::vector<uint64_t> submitted;
    static uint64_t reservation;
    submitted.clear();
    reservation = 0;
    device.device = &device0;
    device.lastSignaledFenceValue = 0xFFFFFFFFull; // the next value needs 64 bits
    device.submit = [](void*, int, void*, uint64_t value) { submitted.push_back(value); };
    device.setAdapterReservation = [](uint64_t bytes) { reservation = bytes; };

    EXPECT_EQ(v2->GetDevice(), &device0);
    // Asking for the next value does not use it up: the command list submitted through the older
    // table gets this same 0x100000000, and only then does the newer table report one more.
    EXPECT_EQ(v2->GetNextFrameFenceValue(), 0x100000000ull);
    EXPECT_EQ(v1->ExecuteCommandList(nullptr, 0, nullptr), 0x100000000ull);
    EXPECT_EQ(v2->GetNextFrameFenceValue(), 0x100000001ull);
    EXPECT_EQ(submitted, std::vector<uint64_t>{0x100000000ull});

    const PhysicalVideoMemoryControlValues values{1u << 30, 2, 3};
    // Without adapter support the values are stored but no reservation is made, so it stays 0
    // while the threshold already reads 3. With support, the same call passes on 1 << 30 bytes.
    device.adapterSupportsReservations = false;
    v2->SetPhysicalVideoMemoryControlValues(&values);
    EXPECT_EQ(reservation, 0u);
    EXPECT_EQ(device.memoryControl.residencyHysteresisThreshold, 3u);
    device.adapterSupportsReservations = true;
    v2->SetPhysicalVideoMemoryControlValues(&values);
    EXPECT_EQ(reservation, 1u << 30);
    device = saved;
}
} // namespace

namespace
{
TEST(PerTypeOrderTest, UnsetTypesReadTheDefaultsAndSetPairsStay)
{
    TypeRegistry* registry = GetTypeRegistry();
    ASSERT_NE(registry, nullptr);
    const TypeDescriptor* type = TypeOf<Object>();
    EXPECT_EQ(GetTypeOrder(type), kTypeLoadOrderNotSet); // no table yet, or never set
    CreatePerTypeOrderTable(*registry);
    ASSERT_NE(GetPerTypeOrderTable(), nullptr);
    EXPECT_EQ(GetTypeOrder(type), 16);
    EXPECT_EQ(GetTypeExecutionOrder(type), 0);
    // A successful set returns the type's runtime index. A null type gives -1, as checked below.
    EXPECT_EQ(SetTypeOrder(type, 15, -100), static_cast<int32_t>(type->runtimeIndex));
    CreatePerTypeOrderTable(*registry); // a second creation keeps the entries
    EXPECT_EQ(GetTypeOrder(type), 15);
    EXPECT_EQ(GetTypeExecutionOrder(type), -100);
    EXPECT_EQ(SetTypeOrder(nullptr, 1, 1), -1);
    // The table outlives this test, so the entry goes back to the defaults of 16 and 0.
    SetTypeOrder(type, 16, 0);
}

int s_Initialized = 0;
int s_CleanedUp = 0;

// The module passes run once a process, so the test runs them in a fresh
// program of its own; the program answers 0 when every check held.
void RunModulePassesOnce()
{
    GetModuleCallbacks().initialize.Register([] { ++s_Initialized; });
    GetModuleCallbacks().cleanup.Register([] { ++s_CleanedUp; });
    // Adds 1 when the callback gets the process-wide object and 100 otherwise, so a total of 1
    // proves both a single call and the right argument.
    static int s_Announced = 0;
    GetModuleCallbacks().modulesRegistered.Register([](ModuleCallbacks& callbacks)
                                                    { s_Announced += &callbacks == &GetModuleCallbacks() ? 1 : 100; });
    // This early call must not use up the one cleanup run, which is still expected to happen
    // further down.
    CleanupEngineModules(); // before initialisation: nothing to clean up
    EXPECT_EQ(s_CleanedUp, 0);

    RunDeferredCreates();
    const DeferredCreateDestroyTable& table = GetDeferredCreateDestroyTable();
    // A snapshot of the flags after the first create pass. Initialization must leave both the
    // flags and the number of entries as they are.
    std::vector<uint8_t> created;
    for (int i = 0; i < table.count; ++i)
        created.push_back(table.entries[i].created);

    InitializeEngineModules();
    InitializeEngineModules();
    EXPECT_EQ(s_Initialized, 1);
    EXPECT_EQ(s_Announced, 1);
    // A module whose classes register after the pass (the scripting runtime
    // starts it first) still gets its step, at once.
    static int s_Late = 0;
    AddModuleInitializeStep([] { ++s_Late; });
    EXPECT_EQ(s_Late, 1);
    EXPECT_TRUE(GetModuleCallbacks().initialized);
    EXPECT_EQ(table.count, static_cast<int>(created.size()));
    // Both bounds are needed because the EXPECT above does not stop the function when the counts
    // differ.
    for (int i = 0; i < table.count && i < static_cast<int>(created.size()); ++i)
        EXPECT_EQ(table.entries[i].created, created[i]) << i;

    CleanupEngineModules();
    CleanupEngineModules();
    EXPECT_EQ(s_CleanedUp, 1);
    // The program's own report is not shown: its failures go to the error
    // stream, which the test shows when the exit code says one failed.
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int i = 0; i < result->total_part_count(); ++i)
        if (const ::testing::TestPartResult& part = result->GetTestPartResult(i); part.failed())
            std::fprintf(stderr, "%s:%d: %s\n", part.file_name(), part.line_number(), part.message());
    // _Exit ends the child without running static destructors or exit handlers, so the exit code
    // depends on the checks alone.
    std::_Exit(result->Failed() ? 1 : 0);
}

TEST(EngineModulesTest, InitialiseAndCleanupListsRunOnceAndTheSecondCreatePassBuildsNothing)
{
    const std::string style = GTEST_FLAG_GET(death_test_style);
    // In this style the child starts the test program anew instead of continuing from a copy of
    // the parent, so callbacks and counters are untouched by earlier tests. The former style is
    // restored afterwards for other death tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The empty pattern matches whatever the child prints, which leaves the decision to the exit
    // code.
    EXPECT_EXIT(RunModulePassesOnce(), ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}
} // namespace

namespace
{
// Changed from the callback, which runs on the flushing main thread, so it needs no atomic.
int64_t s_FlushedEvents = 0;

class NativeInputConcurrencyTest : public NativeInputTest
{
};

// Input threads queue events while the main thread flushes them.
TEST_F(NativeInputConcurrencyTest, EventsFromInputThreadsAreFlushedExactlyOnce)
{
    s_FlushedEvents = 0;
    m_Lookup.onInvoke = [](const FakeLookup::Call& call)
    {
        // Device announcements arrive here too, with the device id as their first integer. Without
        // this test the ids would be added to the event count.
        if (call.method == reinterpret_cast<ScriptingMethodPtr>(0x4002))
            s_FlushedEvents += call.firstInt;
    };
    constexpr int kThreads = 4;
    constexpr int kEventsPerThread = 2000;
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&running, t]
            {
                const std::vector<uint8_t> event = EventRecord(static_cast<uint32_t>(t), 16);
                for (int i = 0; i < kEventsPerThread; ++i)
                    NativeInputQueueEvent(event.data());
                NativeInputReportDevice(t, "Device", "", nullptr, nullptr);
                // Comes last in the thread, so once the counter reads 0 all events and devices
                // have been handed over.
                running.fetch_sub(1);
            });
    while (running.load() > 0)
        NativeInputFlush();
    for (std::thread& thread : threads)
        thread.join();
    // The loop can end right after the last thread queued something that its final flush did not
    // see. This flush collects the rest, which brings the total to 4 * 2000 = 8000.
    NativeInputFlush();
    EXPECT_EQ(s_FlushedEvents, int64_t{kThreads} * kEventsPerThread);
    EXPECT_EQ(NativeInputGetQueuedEventCount(), 0);
    EXPECT_EQ(NativeInputGetPendingDeviceCount(), 0);
}
} // namespace

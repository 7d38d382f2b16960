/*
 * Compiles small C libraries while the tests run and sends them through the plug-in loader,
 * checking which names load, where they resolve, which events they hear and what is logged on
 * failure. SetUp makes a temporary data folder and points the application folder seam at it,
 * BuildPlugin puts libraries there, and the helpers read the library's own counters back through
 * dlsym. Loaded plug-ins stay for the whole process, so counts are compared with a value taken at
 * the start of the test. Tests that build a plug-in skip themselves when the compiler call fails.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/PluginPreload.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Tools/Testing/TestApplicationFolders.h"

namespace
{
// A plug-in that counts its loads and records every device event it hears.
const char kPluginSource[] = R"(
static int s_Loads;
static int s_Events[64][3];
static int s_EventCount;
void SorviPluginLoad(void* registry) { (void)registry; ++s_Loads; }
void SorviSetGraphicsDevice(void* device, int type, int event)
{
    if (s_EventCount < 64)
    {
        s_Events[s_EventCount][0] = device != 0;
        s_Events[s_EventCount][1] = type;
        s_Events[s_EventCount][2] = event;
        ++s_EventCount;
    }
}
int TestPluginLoads(void) { return s_Loads; }
int TestPluginEvent(int i, int field) { return s_Events[i][field]; }
int TestPluginEventCount(void) { return s_EventCount; }
static void* s_Queue;
void SorviSetEventQueue(void* queue) { s_Queue = queue; }
void* TestPluginQueue(void) { return s_Queue; }
)";

// Kept outside the fixture because the seam takes a plain function pointer, and DataFolder has no
// fixture object to read the path from.
std::string s_DataFolder;
// Unique to the test's run: the loaded plug-ins and the paths their names
// resolved to stay for the whole process, so a name of an earlier test would
// still find that test's (removed) folder.
std::string s_NameSuffix;

String DataFolder()
{
    return String(s_DataFolder.c_str());
}

// A data folder with a "Plugins" folder, the data folder of the run while
// the test lives. Plug-ins are compiled into it from the source above, under
// names of the test's own (Named).
class PluginPreloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/sorvi-plugins-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        s_DataFolder = pattern;
        // Takes what follows the last dash: a folder ending in "-Ab12Cd" gives "_Ab12Cd", and the
        // base name "bare" becomes "bare_Ab12Cd".
        s_NameSuffix = "_" + s_DataFolder.substr(s_DataFolder.rfind('-') + 1);
        // Creates "Plugins" on the way, so BuildPlugin can write to either folder without making
        // it first.
        std::filesystem::create_directories(s_DataFolder + "/Plugins/x86_64");
        m_Folders.dataFolderPath = &DataFolder;
        m_PreviousFolders = ApplicationFolderSeam().Install(&m_Folders);
    }
    void TearDown() override
    {
        // The seam goes back before the fixture is destroyed, because m_Folders is a member and
        // the seam would be left with a dangling pointer. Removing the files does not unload
        // libraries that are already mapped.
        ApplicationFolderSeam().Install(m_PreviousFolders);
        std::filesystem::remove_all(s_DataFolder);
    }

    // The plug-in name of this run for the base name.
    static std::string Named(const char* base) { return base + s_NameSuffix; }

    // Compiles the plug-in into Plugins/<folder>/<name>.so; false without a compiler.
    static bool BuildPlugin(const std::string& name, const std::string& folder = "")
    {
        const std::string source = s_DataFolder + "/plugin.c";
        // The unnamed stream closes at the end of the statement, so the source is completely on
        // disk before the compiler starts.
        std::ofstream(source) << kPluginSource;
        const std::string target = s_DataFolder + "/Plugins/" + (folder.empty() ? "" : folder + "/") + name + ".so";
        const std::string command = "cc -shared -fPIC -o '" + target + "' '" + source + "' >/dev/null 2>&1";
        // The compiler's output is thrown away and only its exit status counts. A missing compiler
        // and a failed build both give false, and the callers skip in either case.
        return std::system(command.c_str()) == 0;
    }

    template <class Function> static Function Export(void* module, const char* name)
    {
        // The result is not checked, so the name must be a function that kPluginSource defines.
        // Calling through a null pointer would crash the test.
        return reinterpret_cast<Function>(dlsym(module, name));
    }
    // "device,type,event" of every event the plug-in heard.
    static std::vector<std::string> EventsOf(const std::string& name)
    {
        void* module = nullptr;
        // Asking by name again returns the library already loaded, with its recorded events. A
        // name not loaded yet would be loaded by this very call.
        FindOrLoadNativePlugin(name.c_str(), &module);
        std::vector<std::string> events;
        if (module == nullptr)
            return events;
        auto event = Export<int (*)(int, int)>(module, "TestPluginEvent");
        const int count = Export<int (*)()>(module, "TestPluginEventCount")();
        for (int i = 0; i < count; ++i)
            events.push_back(std::to_string(event(i, 0)) + "," + std::to_string(event(i, 1)) + "," +
                             std::to_string(event(i, 2)));
        return events;
    }
    static int LoadsOf(const std::string& name)
    {
        void* module = nullptr;
        FindOrLoadNativePlugin(name.c_str(), &module);
        // -1 means that no library was found, which keeps it apart from a loaded one whose load
        // function never ran.
        return module != nullptr ? Export<int (*)()>(module, "TestPluginLoads")() : -1;
    }

    TestApplicationFolders m_Folders;
    ApplicationFolderInterface* m_PreviousFolders = nullptr;
};

TEST_F(PluginPreloadTest, EachNewlyLoadedPluginHearsTheInitialiseEventOnce)
{
    const std::string a = Named("preloadA"), b = Named("preloadB");
    if (!BuildPlugin(a) || !BuildPlugin(b))
        GTEST_SKIP() << "no C compiler to build test plug-ins";
    const int before = GetNativePluginCount();
    ObjectLogCapture log;
    // Of the six entries only the first two load. The repeated name is passed over quietly, while
    // the two names with a path and the empty one are refused, which makes the three refusals
    // counted below.
    PreloadNativePluginList({String(a.c_str()), String(b.c_str()), String(a.c_str()), String(("../" + a).c_str()),
                             String(("Plugins/" + b).c_str()), String("")});

    EXPECT_EQ(GetNativePluginCount(), before + 2);
    // No device, type 4, event 0. The single entry also shows that naming the plug-in twice did
    // not send the event twice.
    EXPECT_EQ(EventsOf(a), std::vector<std::string>{"0,4,0"});
    EXPECT_EQ(EventsOf(b), std::vector<std::string>{"0,4,0"});
    EXPECT_EQ(LoadsOf(a), 1);
    EXPECT_EQ(GetPluginDeviceType(), 4);
    size_t refusals = 0;
    // A find result of 0 means that the message starts with this text, so other log lines are not
    // counted.
    for (const std::string& message : log.Messages())
        refusals += message.find("Refusing to preload the native plug-in") == 0 ? 1 : 0;
    EXPECT_EQ(refusals, 3u);

    // Device events reach every loaded plug-in, in load order.
    EXPECT_EQ(SendGraphicsDeviceEventToPlugins(nullptr, 2, 1), before + 2);
    // The new event, type 2 and event 1, is added behind the first one. The number returned above
    // includes plug-ins that earlier tests left loaded, hence before + 2 and not 2.
    EXPECT_EQ(EventsOf(b), (std::vector<std::string>{"0,4,0", "0,2,1"}));
}

TEST_F(PluginPreloadTest, NothingLoadsWithoutNames)
{
    const int before = GetNativePluginCount();
    PreloadNativePluginList({});
    EXPECT_EQ(GetNativePluginCount(), before);
}

TEST_F(PluginPreloadTest, PluginsResolveInsideThePluginsFolder)
{
    const std::string resolved = Named("resolved");
    // The same name is built in both folders, so the resolved path reveals which one is searched
    // first.
    if (!BuildPlugin(resolved, "x86_64") || !BuildPlugin(resolved))
        GTEST_SKIP() << "no C compiler to build test plug-ins";
    // The architecture folder comes first.
    void* module = nullptr;
    EXPECT_EQ(std::string(FindOrLoadNativePlugin(resolved.c_str(), &module).CStr()),
              s_DataFolder + "/Plugins/x86_64/" + resolved + ".so");
    EXPECT_NE(module, nullptr);
    const int count = GetNativePluginCount();
    // The module pointer is optional. A second request for a loaded name must neither raise the
    // count nor run the load function again.
    FindOrLoadNativePlugin(resolved.c_str(), nullptr);
    EXPECT_EQ(GetNativePluginCount(), count);
    EXPECT_EQ(LoadsOf(resolved), 1);

    // No file: the name itself, nothing loaded.
    const std::string absent = Named("absent");
    EXPECT_EQ(std::string(FindOrLoadNativePlugin(absent.c_str(), &module).CStr()), absent);
    // The variable still held the library found above, so a null here proves that a failed search
    // clears it.
    EXPECT_EQ(module, nullptr);

    // A file that is no library: logged, and the name comes back.
    const std::string broken = Named("broken");
    const std::string brokenPath = s_DataFolder + "/Plugins/" + broken + ".so";
    std::ofstream(brokenPath) << "not a library";
    ObjectLogCapture log;
    EXPECT_EQ(std::string(FindOrLoadNativePlugin(broken.c_str(), &module).CStr()), broken);
    ASSERT_EQ(log.Messages().size(), 1u);
    // Only the start of the message is compared, because the error text after the quote is not
    // fixed by this test.
    EXPECT_EQ(log.Messages()[0].find("Failed to load '" + brokenPath + "' with error '"), 0u);
}

TEST_F(PluginPreloadTest, OnlyBareNamesAreLoaded)
{
    const std::string bare = Named("bare");
    if (!BuildPlugin(bare))
        GTEST_SKIP() << "no C compiler to build test plug-ins";
    ObjectLogCapture log;
    void* module = nullptr;
    // Names with a separator, the parent folder and the empty name are turned down before a load
    // is tried. No message is logged for them, unlike in the preload list, where a refusal is
    // reported.
    for (const std::string& name :
         {"../Plugins/" + bare, "Plugins/" + bare, bare + "/..", std::string(".."), std::string("")})
    {
        FindOrLoadNativePlugin(name.c_str(), &module);
        EXPECT_EQ(module, nullptr) << name;
    }
    EXPECT_TRUE(log.Messages().empty());
    // The plain name of the same file loads, so the refusals above came from the form of the names
    // and not from a missing library.
    FindOrLoadNativePlugin(bare.c_str(), &module);
    EXPECT_NE(module, nullptr);
}

TEST_F(PluginPreloadTest, LibraryOfAnotherMachineNamesBothArchitectures)
{
    const std::string foreign = Named("foreign");
    if (!BuildPlugin(foreign))
        GTEST_SKIP() << "no C compiler to build test plug-ins";
    const std::string path = s_DataFolder + "/Plugins/" + foreign + ".so";
    // Reads the type from the file while it is still intact. The check expects the compiler to
    // build for x86-64.
    EXPECT_EQ(GetPluginMachineType(String(path.c_str())), kPluginMachineX86_64);
    // e_machine (offset 18, little-endian) made ARM.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    // Opening for both reading and writing keeps the existing content, so only the two bytes at
    // this offset change and the rest is still a well-formed library.
    file.seekp(18);
    file.put(0x28).put(0x00);
    // Closing writes the bytes out. The loader opens the file by its path and might otherwise
    // still see the old machine type.
    file.close();
    ObjectLogCapture log;
    void* module = nullptr;
    EXPECT_EQ(std::string(FindOrLoadNativePlugin(foreign.c_str(), &module).CStr()), foreign);
    EXPECT_EQ(module, nullptr);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], "Failed to load '" + path +
                                     "', expected x86-64 architecture, but was ARM architecture. You must recompile "
                                     "your plugin for x86-64 architecture.");
}

TEST_F(PluginPreloadTest, PluginsReceiveTheEventQueue)
{
    const std::string queued = Named("queued");
    if (!BuildPlugin(queued))
        GTEST_SKIP() << "no C compiler to build test plug-ins";
    struct TestQueue final : NativePluginEventQueueInterface
    {
        int queue = 0;
        void* GetEventQueue() override { return &queue; }
    } queue;
    void* module = nullptr;
    {
        // The replacement queue is installed only inside this block, so the plug-in has to be
        // loaded here to be handed it. Leaving the block ends the installation.
        ScopedSeamInstall<NativePluginEventQueueInterface> install(NativePluginEventQueueSeam(), &queue);
        FindOrLoadNativePlugin(queued.c_str(), &module);
    }
    ASSERT_NE(module, nullptr);
    // The plug-in keeps the pointer it was given, so the address can still be compared after the
    // block has ended.
    EXPECT_EQ(Export<void* (*)()>(module, "TestPluginQueue")(), &queue.queue);
    EXPECT_EQ(LoadsOf(queued), 1);
}
} // namespace

/*
 * Checks how the manager loads its assembly list, fills its class tables, reads older stored data
 * and finds classes. Cases that need a start or reload of their own run in a child process and are
 * judged by its output, cut into sections by marker lines. Lookup tests use the shared runtime of
 * this process and assert that its manager exists before using it. The list layout matters
 * throughout: index 0 is the engine assembly, 1 an empty name, and game assemblies start at 2.
 */
#include <algorithm>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Mono/Scripts/MonoManager.h"
#include "Runtime/Mono/Scripts/MonoScript.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Persistence/Serialize/Tests/GuidedReadTestSupport.h"

namespace
{
size_t Find(const std::string& text, const std::string& part)
{
    return text.find(part);
}

// Moves on by one character after a match, so overlapping matches count too: "aa" in "aaa" is
// found at 0 and 1 and gives 2.
size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Extra.dll is listed by the child role but not put into the data folder. Such an absence is no
// failure: the result stays 0 and the name never reaches the output.
TEST(MonoManagerTest, LoadsTheListedAssembliesThatExist)
{
    const std::string data = MakeDataFolder({EngineAssembly(), GameAssembly()});
    const ChildResult child = RunChild("manager", {data});
    ASSERT_EQ(child.exitCode, 0) << child.output;
    EXPECT_NE(Find(child.output, "reload result 0\n"), std::string::npos) << child.output;
    EXPECT_NE(Find(child.output, "engine image 1, game image 1, extra image 0\n"), std::string::npos);
    EXPECT_NE(Find(child.output, "class library initializer ran 1\n"), std::string::npos) << child.output;
    const size_t begin = Find(child.output, "Begin MonoManager ReloadAssembly\n");
    const size_t engine = Find(child.output, "Loading " + data + "/Managed/SorviEngine.dll into Sorvi Child Domain\n");
    const size_t game = Find(child.output, "Loading " + data + "/Managed/Game.dll into Sorvi Child Domain\n");
    const size_t completed = Find(child.output, "- Completed reload, in ");
    ASSERT_NE(begin, std::string::npos) << child.output;
    ASSERT_NE(engine, std::string::npos) << child.output;
    ASSERT_NE(game, std::string::npos) << child.output;
    ASSERT_NE(completed, std::string::npos) << child.output;
    EXPECT_LT(begin, engine);
    EXPECT_LT(engine, game);
    EXPECT_LT(game, completed);
    // "%6.3f seconds": three decimals.
    const std::string seconds =
        child.output.substr(completed + 23, child.output.find('\n', completed) - completed - 23);
    EXPECT_EQ(seconds.substr(seconds.size() - 8), " seconds") << seconds;
    // Three decimals and the 8 characters of " seconds" make 11, so the point is the twelfth
    // character from the end. In " 0.123 seconds", 14 characters long, that is index 2.
    EXPECT_EQ(seconds[seconds.size() - 12], '.') << seconds;
    EXPECT_EQ(Occurrences(child.output, "Extra.dll"), 0u) << child.output;
}

// Unlike an absent file, one that exists but cannot be loaded turns the reload result into 1.
// Extra.dll comes after it in the list, so its image shows that loading went on past the failure.
// The initializer count comes from Extra.dll here, as the role finds no method in Game.dll.
TEST(MonoManagerTest, CorruptGameAssemblyFailsAloneAndTheOthersLoad)
{
    const std::string data =
        MakeDataFolder({EngineAssembly(), {"Game.dll", "", "not an assembly at all"}, GameAssembly("Extra.dll")});
    const ChildResult child = RunChild("manager", {data});
    ASSERT_EQ(child.exitCode, 0) << child.output;
    EXPECT_NE(Find(child.output, "Loading script assembly \"Managed/Game.dll\" failed!"), std::string::npos)
        << child.output;
    EXPECT_NE(Find(child.output, "Failed loading assembly Managed/Game.dll\n"), std::string::npos);
    EXPECT_NE(Find(child.output, "reload result 1\n"), std::string::npos);
    EXPECT_NE(Find(child.output, "engine image 1, game image 0, extra image 1\n"), std::string::npos);
    EXPECT_NE(Find(child.output, "class library initializer ran 1\n"), std::string::npos) << child.output;
}

// The engine assembly used here lacks one class of the table, so each fill has exactly one line to
// log, and the lines show how often the table was filled.
TEST(MonoManagerTest, EngineAssemblyWithoutBitStreamLogsOncePerFill)
{
    const std::string data =
        MakeDataFolder({{"SorviEngine.dll", std::string(SORVI_TEST_FIXTURE_DIR) + "/NoBitStream/SorviEngine.dll", ""}});
    const ChildResult child = RunChild("fills", {data});
    ASSERT_EQ(child.exitCode, 0) << child.output;
    const std::string line = "Unable to find type [SorviEngine.dll]SorviEngine.BitStream";
    const size_t second = Find(child.output, "second fill\n");
    ASSERT_NE(second, std::string::npos) << child.output;
    // The output before the first marker holds the fill done while the manager was created.
    EXPECT_EQ(Occurrences(child.output.substr(0, second), line), 1u) << child.output;
    const size_t reload = Find(child.output, "second reload\n");
    ASSERT_NE(reload, std::string::npos) << child.output;
    // substr takes a length, so the end offset has the start taken off. This section holds only
    // the explicit second fill.
    EXPECT_EQ(Occurrences(child.output.substr(second, reload - second), line), 1u) << child.output;
    // Every other entry of the table exists in the engine assembly.
    EXPECT_EQ(Occurrences(child.output.substr(0, reload), "Unable to find"), 2u) << child.output;
    // A second reload is refused nothing but reported.
    EXPECT_EQ(
        Occurrences(child.output.substr(reload), "Reload Assembly may not be called multiple times in the player"), 1u)
        << child.output;
    EXPECT_NE(Find(child.output, "second reload result 0\n"), std::string::npos) << child.output;
}

// The stored layout of version 1.
struct StoredManagerV1
{
    MonoManager::ScriptSet m_Scripts;
    TransferVector<String> m_AssemblyNames;
    TransferVector<String> m_CustomDlls;
    static const char* GetTypeString() { return "MonoManager"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(m_Scripts, "m_Scripts");
        transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
        transfer.Transfer(m_CustomDlls, "m_CustomDlls");
    }
};

// Alpha.dll and Beta.dll do not survive the read, and the list starts with the two fixed entries
// instead. Gamma.dll is in both stored lists but appears once, and Delta.dll, known only from the
// custom list, follows it.
TEST(MonoManagerTest, VersionOneDataMergesTheCustomAssemblies)
{
    StoredManagerV1 old;
    for (const char* name : {"Alpha.dll", "Beta.dll", "Gamma.dll"})
        old.m_AssemblyNames.push_back(String(name));
    for (const char* name : {"Gamma.dll", "Delta.dll"})
        old.m_CustomDlls.push_back(String(name));
    const StoredLayout stored = StoreLayout(old);
    MonoManager* manager = Object::Produce<MonoManager>();
    // Reads through the stored layout rather than the current one, which is how the version 1
    // fields reach the manager.
    ASSERT_TRUE(ReadObjectGuided(*manager, stored));
    std::vector<std::string> names;
    for (const String& name : manager->GetAssemblyNames())
        names.push_back(name.CStr());
    EXPECT_EQ(names, (std::vector<std::string>{"SorviEngine.dll", "", "Gamma.dll", "Delta.dll"}));
    DestroyObjectInstance(manager);
}

// The same rule as in the child process: a listed assembly without a file leaves a null image at
// its index and does not change the result.
TEST(MonoManagerTest, SharedRuntimeLoadedWithoutTheAbsentAssembly)
{
    const MonoTestRuntime& runtime = GetMonoTestRuntime();
    ASSERT_NE(runtime.manager, nullptr);
    EXPECT_EQ(runtime.reloadResult, 0);
    EXPECT_NE(runtime.manager->GetAssemblyImage(2), nullptr);
    EXPECT_EQ(runtime.manager->GetAssemblyImage(3), nullptr);
}

TEST(MonoManagerTest, ClassLookupsByAssemblyName)
{
    MonoManager* manager = GetMonoTestRuntime().manager;
    ASSERT_NE(manager, nullptr);
    EXPECT_NE(manager->GetScriptingClass("mscorlib.dll", "System", "String"), nullptr);
    // The file name is compared with case, so the upper-case spelling finds nothing.
    EXPECT_EQ(manager->GetScriptingClass("MSCORLIB.DLL", "System", "String"), nullptr);
    // A loaded assembly that is not listed is found by its simple name; an
    // extension other than "dll" stays part of the name.
    EXPECT_NE(manager->GetScriptingClass("mscorlib", "System", "String"), nullptr);
    EXPECT_EQ(manager->GetScriptingClass("Nowhere.dll", "System", "Object"), nullptr);

    // A slash separates a nested class from the class around it. The class itself is named only by
    // the last part, and the outer one is reached through its nesting type.
    ScriptingClassPtr inner = GetScriptingType("Game.dll", "GameCode", "Outer/Inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_STREQ(ScriptingClassGetName(inner), "Inner");
    EXPECT_EQ(ScriptingClassGetNestingType(inner), GetScriptingType("Game.dll", "GameCode", "Outer"));
    // Created just before the checked lookup, so that it captures this one message. The message
    // repeats the requested name, slash included.
    LogCapture log;
    EXPECT_EQ(GetScriptingTypeChecked("Game.dll", "GameCode", "Outer/Missing"), nullptr);
    EXPECT_EQ(log.Count("Unable to find type [Game.dll]GameCode.Outer/Missing"), 1u);
}

// Checks the mapping in both directions, from native type to managed class and back, and that the
// class carries the type as its user data. A game class that is no engine type gives null.
TEST(MonoManagerTest, EngineTypesMapToTheirManagedClasses)
{
    MonoManager* manager = GetMonoTestRuntime().manager;
    ASSERT_NE(manager, nullptr);
    ScriptingClassPtr behaviour = GetScriptingType("SorviEngine.dll", "SorviEngine", "MonoBehaviour");
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(manager->GetClassForNativeType(TypeOf<MonoBehaviour>()), behaviour);
    EXPECT_EQ(manager->FindEngineTypeForScriptingClass(behaviour), TypeOf<MonoBehaviour>());
    EXPECT_EQ(ScriptingClassGetUserData(behaviour), TypeOf<MonoBehaviour>());
    EXPECT_EQ(manager->FindEngineTypeForScriptingClass(GetScriptingType("Game.dll", "GameCode", "Probe")), nullptr);
    // The core library table is filled.
    EXPECT_NE(manager->GetClassCache().IEnumerator, nullptr);
    // Methods in the cache are value objects, so an unfilled one is found with IsNull and not by
    // comparing with nullptr.
    EXPECT_FALSE(manager->GetClassCache().MoveNext.IsNull());
}
} // namespace

TEST(MonoManagerTest, SupportedBuildTargetsAreExactlyTheListedPlatforms)
{
    const int supported[] = {2, 3, 4, 5, 6, 7, 17, 19, 21, 24, 25, 27};
    // Runs past both ends of the list and through its gaps, so negative numbers, 0, 1, 8 to 16 and
    // everything from 28 to 40 must be refused. A newly supported target has to be added to the
    // list above, and the range widened if it is over 40.
    for (int target = -2; target <= 40; ++target)
    {
        const bool listed = std::find(std::begin(supported), std::end(supported), target) != std::end(supported);
        EXPECT_EQ(IsSupportedBuildTarget(target), listed) << target;
    }
}

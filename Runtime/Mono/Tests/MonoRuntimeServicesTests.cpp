/*
 * Checks the services around a running script runtime: which assembly folders count as the
 * platform's, where native plugins are found, object handles, managed calls and arrays, class,
 * method and field queries, frame names, component attributes and message slots. The fixture's
 * tests work on the runtime that GetMonoTestRuntime starts on first use and then keeps for the
 * process, and many take GameCode.Probe from Game.dll as their sample class. Because that runtime,
 * its data folder and the message slots outlive a single test, a test that writes to them removes
 * what it added before it ends.
 */
#include <dlfcn.h>

#include <string>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Scripting/ManagedHandle.h"
#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Scripts/MonoLoader.h"
#include "Runtime/Mono/Runtime/MonoFunctions.h"
#include "Runtime/Mono/Scripts/MonoManager.h"
#include "Runtime/Mono/Scripts/ScriptCacheHooks.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Shell/Linux/CallStackPrinter.h"

namespace
{
class MonoRuntimeServicesTest : public ::testing::Test
{
protected:
    // A fatal assertion in SetUp keeps the test body from running, so the tests may use the
    // manager without checking it again. The first call is also the one that starts the runtime.
    void SetUp() override { ASSERT_NE(GetMonoTestRuntime().manager, nullptr); }
    // Looks the class up on each call, so it must not run before SetUp has started the runtime.
    static ScriptingClassPtr Probe() { return GetScriptingType("Game.dll", "GameCode", "Probe"); }
};

TEST_F(MonoRuntimeServicesTest, PlatformAssembliesAreThoseOfTheSearchPathsExactly)
{
    const std::string managed = GetMonoTestRuntime().dataFolder + "/Managed";
    // The folder counts whether it is spelled directly or through a ".." step, so the comparison
    // is not one of the raw text.
    EXPECT_TRUE(IsPlatformAssemblyFolder(String(managed.c_str())));
    EXPECT_TRUE(IsPlatformAssemblyFolder(String((managed + "/../Managed").c_str())));
    std::string upper = managed;
    // The path ends in "Managed", seven letters, so size() - 7 is the index of its capital M.
    // Changing that one letter shows that the match is case sensitive.
    upper[upper.size() - 7] = 'm';
    EXPECT_FALSE(IsPlatformAssemblyFolder(String(upper.c_str())));
    EXPECT_FALSE(IsPlatformAssemblyFolder(String()));
    // The callback takes the path of an assembly file, not of a folder, and answers 1 or 0. The
    // same file name under another folder gives 0, so the folder decides.
    EXPECT_EQ(PlatformAssemblyCallback((managed + "/Game.dll").c_str()), 1);
    EXPECT_EQ(PlatformAssemblyCallback("/nowhere/Game.dll"), 0);
}

TEST_F(MonoRuntimeServicesTest, NativePluginFilesPreferTheArchitectureFolder)
{
    const std::string data = GetMonoTestRuntime().dataFolder;
    const std::string plugins = data + "/Plugins";
    CreateDirectoryRecursive(String(plugins.c_str()));
    // With no matching file the name comes back unchanged, without a folder or an extension.
    EXPECT_STREQ(FindNativePluginFile("audio").CStr(), "audio");
    WriteWholeFile("x", 1, String((plugins + "/audio.so").c_str()));
    EXPECT_EQ(std::string(FindNativePluginFile("audio").CStr()), plugins + "/audio.so");
    // With the architecture folder only that folder is searched.
    CreateDirectoryRecursive(String((plugins + "/x86_64").c_str()));
    // The new folder is still empty, and Plugins/audio.so exists but is no longer considered, so
    // the bare name comes back again.
    EXPECT_STREQ(FindNativePluginFile("audio").CStr(), "audio");
    WriteWholeFile("x", 1, String((plugins + "/x86_64/audio.so").c_str()));
    EXPECT_EQ(std::string(FindNativePluginFile("audio").CStr()), plugins + "/x86_64/audio.so");
    // The folder lies in the shared data folder. Left there, it would change the first lookup of a
    // later run in the same process, which expects no plugin file.
    DeleteFileOrDirectory(String(plugins.c_str()));
}

TEST_F(MonoRuntimeServicesTest, FallbackHandlerLeavesAbsolutePathsAlone)
{
    char* error = nullptr;
    // The handler answers null for an absolute path, whether or not the library exists there.
    EXPECT_EQ(FallbackLoadLibrary("/usr/lib/libmonosgen-2.0.so.1", 0, &error, nullptr), nullptr);
    // The error pointer may be null, even when the library is not found.
    EXPECT_EQ(FallbackLoadLibrary("libnot-here.so", 0, nullptr, nullptr), nullptr);
}

TEST_F(MonoRuntimeServicesTest, HandlesOfBothKinds)
{
    ScriptingObjectPtr object = ScriptingObjectNew(Probe());
    ManagedHandle strong;
    // The strong handle is released last, so the object stays alive while the weak handle is asked
    // for its target.
    strong.Acquire(object, ManagedHandle::kStrong);
    EXPECT_EQ(strong.GetTarget(), object);
    ManagedHandle weak;
    weak.Acquire(object, ManagedHandle::kWeak);
    // A weak handle does not fill cachedObject. A direct pointer there would go on naming the
    // object after its collection, so the target has to come through the handle.
    EXPECT_EQ(weak.cachedObject, nullptr);
    EXPECT_EQ(weak.GetTarget(), object);
    ManagedHandle empty;
    empty.Acquire(nullptr, ManagedHandle::kWeak);
    // Acquiring null makes no runtime handle but still records the requested kind. Only Release
    // sets the kind back to kNone, so the kind alone does not tell whether there is a target.
    EXPECT_EQ(empty.handle, ManagedHandle::kInvalidHandle);
    EXPECT_EQ(empty.kind, ManagedHandle::kWeak);
    empty.Release();
    EXPECT_EQ(empty.kind, ManagedHandle::kNone);
    weak.Release();
    strong.Release();
}

TEST_F(MonoRuntimeServicesTest, TrimmedArgumentsAndReferenceArrays)
{
    ManagedCall call(FindScriptingMethodByName(Probe(), "Twice", 1));
    // Twice takes one argument and the call gets two, so CheckArguments refuses it until
    // TrimArguments has run. Trimming drops from the end: 5 stays and the result is 10, where
    // keeping 99 would have given 198.
    call.AddInt(5);
    call.AddInt(99);
    EXPECT_FALSE(call.CheckArguments());
    EXPECT_EQ(call.TrimArguments(), 1);
    EXPECT_EQ(call.InvokeInt(nullptr), 10);

    ScriptingClassPtr objectClass = GetMonoTestRuntime().manager->GetClassCache().Object;
    ScriptingArrayPtr array = ScriptingArrayNew(objectClass, 3);
    ASSERT_EQ(ScriptingArrayLength(array), 3u);
    // A null array has length 0, so a caller may loop over the length without a null test.
    EXPECT_EQ(ScriptingArrayLength(nullptr), 0u);
    ScriptingObjectPtr element = ScriptingObjectNew(Probe());
    // Index 2 is the last of the three elements. Index 0 is never written and reads as null.
    ScriptingArraySetRef(array, 2, element);
    EXPECT_EQ(ScriptingArrayGetRef(array, 2), element);
    EXPECT_EQ(ScriptingArrayGetRef(array, 0), nullptr);
}

TEST_F(MonoRuntimeServicesTest, CoreLibraryTypeQueries)
{
    // The runtime names a generic class with a backquote and its number of type parameters, so
    // List<T> is looked up as "List`1".
    ScriptingClassPtr list = GetCorlibType("System.Collections.Generic", "List`1");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(IsCorlibList(list));
    EXPECT_NE(GetListItemsField(list), nullptr);
    EXPECT_FALSE(IsCorlibList(Probe()));
    EXPECT_TRUE(ScriptingClassIsGeneric(list));
    EXPECT_FALSE(ScriptingClassIsGeneric(Probe()));
    EXPECT_TRUE(ScriptingClassIsInterface(GetMonoTestRuntime().manager->GetClassCache().IEnumerator));
    EXPECT_FALSE(ScriptingClassIsAbstract(Probe()));
    ManagedAddressInfo info;
    // The address of a native function belongs to no managed method, so the lookup fails and info
    // must not be used.
    EXPECT_FALSE(DescribeManagedAddress(reinterpret_cast<void*>(&GetMonoTestRuntime), info));
}

// Queries over classes, methods, fields and strings of the loaded runtime.
TEST_F(MonoRuntimeServicesTest, ClassMethodFieldAndStringQueries)
{
    ScriptingClassPtr list = GetCorlibType("System.Collections.Generic", "List`1");
    ScriptingClassPtr dictionary = GetCorlibType("System.Collections.Generic", "Dictionary`2");
    ScriptingClassPtr objectClass = GetMonoTestRuntime().manager->GetClassCache().Object;
    ASSERT_NE(dictionary, nullptr);
    EXPECT_TRUE(IsCorlibDictionary(dictionary));
    EXPECT_FALSE(IsCorlibDictionary(list));
    EXPECT_FALSE(IsCorlibDictionary(Probe()));

    // Generic classes are skipped towards the base, up to the stop class.
    EXPECT_EQ(SkipGenericClasses(Probe(), nullptr), Probe());
    // The open List`1 is generic, so the walk goes on to its base, System.Object. With the list
    // itself as the stop class it ends at once and returns the list.
    EXPECT_EQ(SkipGenericClasses(list, nullptr), objectClass);
    EXPECT_EQ(SkipGenericClasses(list, list), list);

    const ScriptingMethod twice = FindScriptingMethodByName(Probe(), "Twice", 1);
    ASSERT_FALSE(twice.IsNull());
    EXPECT_FALSE(ScriptingMethodIsInstance(twice));
    EXPECT_EQ(ScriptingMethodGetClass(twice.method), Probe());
    // A null stop class means that the whole chain of bases is searched.
    EXPECT_EQ(FindMethodBelowBase(Probe(), "Twice", nullptr).method, twice.method);
    EXPECT_TRUE(FindMethodBelowBase(Probe(), "Twice", Probe()).IsNull()) << "the stop class is not searched";
    EXPECT_FALSE(FindMethodBelowBase(Probe(), "ToString", nullptr).IsNull()) << "found in a base";
    // Probe inherits ToString from Object and declares none itself, so making Object the stop
    // class leaves nothing to find.
    EXPECT_TRUE(FindMethodBelowBase(Probe(), "ToString", objectClass).IsNull());

    ScriptingClassPtr constructed = GetScriptingType("Game.dll", "GameCode", "Constructed");
    ScriptingFieldPtr value = ScriptingClassGetFieldFromName(constructed, "value");
    ASSERT_NE(value, nullptr);
    // The field is a plain Int32. The message below is built all the same, so the formatter does
    // not test whether the field is an enum; its caller has to.
    EXPECT_EQ(ScriptingFieldClass(value), GetCorlibType("System", "Int32"));
    const std::string message = FormatUnsupportedEnumMessage(value).CStr();
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(message.rfind("Unsupported enum type '", 0), 0u) << message;
    EXPECT_NE(message.find("' used for field 'value' in class 'Constructed'"), std::string::npos) << message;

    EXPECT_TRUE(ScriptingStringIsEmpty(ScriptingStringNewUTF8("")));
    EXPECT_FALSE(ScriptingStringIsEmpty(ScriptingStringNewUTF8("a")));
    // Freeing null is allowed and gives 0.
    EXPECT_EQ(FreeWithScriptingRuntime(nullptr), 0);
}

// A loaded module's exports by name; nothing without a module or a symbol.
TEST(MonoLoaderTest, ExportsAreFoundByNameInALoadedModule)
{
    // A null file name gives a handle to the running program, and a search through it also covers
    // the libraries loaded with it, dlsym among them. No script runtime is needed, hence the plain
    // TEST.
    void* self = dlopen(nullptr, RTLD_NOW);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(GetProcAddressByName(self, String("dlsym")), dlsym(self, "dlsym"));
    // Without this line the comparison above would also hold if both lookups had returned null.
    EXPECT_NE(GetProcAddressByName(self, String("dlsym")), nullptr);
    EXPECT_EQ(GetProcAddressByName(self, String("no_such_export_here")), nullptr);
    EXPECT_EQ(GetProcAddressByName(nullptr, String("dlsym")), nullptr);
    dlclose(self);
}

// The call-stack printer names a frame inside compiled managed code through
// what the scripting layer installs, and nothing else.
TEST_F(MonoRuntimeServicesTest, CallStacksNameCompiledManagedFrames)
{
    ScriptingMethod twice = FindScriptingMethodByName(Probe(), "Twice", 1);
    ASSERT_FALSE(twice.IsNull());
    // Compiling returns the address of the method's native code. A method that was never compiled
    // has no address range in which a frame could be found.
    auto* code = static_cast<char*>(SORVI_MONO.mono_compile_method(twice.method));
    ASSERT_NE(code, nullptr);
    ManagedFrameInfo frame = {};
    // One byte past the start is inside the method but not its entry point, as a return address on
    // a real stack would be.
    ASSERT_TRUE(ManagedFrameLookupSeam()->LookupManagedFrame(reinterpret_cast<uintptr_t>(code + 1), frame));
    EXPECT_STREQ(frame.methodName, "Twice");
    EXPECT_NE(std::string(frame.fullName).find("GameCode.Probe:Twice"), std::string::npos) << frame.fullName;
    EXPECT_NE(std::string(frame.assemblyDescription).find("Game"), std::string::npos) << frame.assemblyDescription;
    // A native function's address is declined, so the printer can name that frame by other means.
    EXPECT_FALSE(ManagedFrameLookupSeam()->LookupManagedFrame(reinterpret_cast<uintptr_t>(&GetMonoTestRuntime), frame));
}

TEST_F(MonoRuntimeServicesTest, ComponentAttributesComeFromTheEngineAssembly)
{
    ScriptingClassPtr single = GetScriptingType("Game.dll", "GameCode", "Single");
    ScriptingClassPtr needs = GetScriptingType("Game.dll", "GameCode", "NeedsSingle");
    ASSERT_NE(single, nullptr);
    ASSERT_NE(needs, nullptr);
    // Going from the class to its System.Type object and back must give the same class pointer,
    // since classes are compared by pointer.
    EXPECT_EQ(ScriptingClassFromSystemType(ScriptingClassGetSystemType(needs)), needs);
    ScriptingBackend& backend = GetScriptingBackend();
    // Single answers two separate queries about NeedsSingle: here as the class that forbids a
    // second copy, and below as the component it requires.
    EXPECT_EQ(backend.GetParentTypeDisallowingMultipleInclusion(needs), single);
    EXPECT_EQ(backend.GetParentTypeDisallowingMultipleInclusion(Probe()), nullptr);
    DynamicArray<ScriptingClassPtr> required(kMemTempAlloc);
    EXPECT_TRUE(backend.GetRequiredComponents(needs, required));
    ASSERT_EQ(required.Size(), 1u);
    EXPECT_EQ(required[0], single);
    // With no required components the answer is false. The array still holds the entry of the call
    // before, so only the return value is tested.
    EXPECT_FALSE(backend.GetRequiredComponents(single, required));
}

// A validator that accepts whatever method it is given, for tests that only need a slot to be
// filled.
ScriptingMethod KeepMethod(const ScriptingMethod& method, ScriptingClassPtr, MonoScript*)
{
    return method;
}

TEST(ScriptCacheHooksTest, ModuleSlotsOnly)
{
    LogCapture log;
    // Slot 22 is accepted and slot 21 is refused with one log message, leaving its entry empty.
    // Slot 23 was never registered and has a null name, which is how an unused slot is recognised.
    RegisterScriptCacheMessageSlot(22, &KeepMethod, "OnStateEnter");
    RegisterScriptCacheMessageSlot(21, &KeepMethod, "Update");
    EXPECT_STREQ(GetScriptCacheMessageSlot(22).methodName, "OnStateEnter");
    EXPECT_EQ(GetScriptCacheMessageSlot(23).methodName, nullptr);
    EXPECT_EQ(GetScriptCacheMessageSlot(21).validate, nullptr);
    EXPECT_EQ(log.Messages().size(), 1u);
    // Registering nulls empties the slot again, because the table is shared by the whole process.
    RegisterScriptCacheMessageSlot(22, nullptr, nullptr);
}
} // namespace

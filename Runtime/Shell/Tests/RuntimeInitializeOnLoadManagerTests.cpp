/*
 * Drives the manager that runs start-up methods from its stored tables, with fake lookup and
 * invoke functions in place of a scripting runtime. The fixture installs the fakes in the
 * scripting seam and fills the assembly, namespace and class tables; a test adds methods and order
 * lists, which hold indices into the method table. Running a list goes from method to class to
 * assembly, then through the fakes, and ends as a name in s_Called. The recorded names are
 * globals, so SetUp empties them before each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Persistence/Loading/AwakeFromLoadQueue.h"
#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Shell/Startup/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Shell/Tests/RunOnLoadTestCalls.h"
#include "Runtime/Shell/Tests/SettingsTestSupport.h"

namespace
{
// A scripting runtime of two assemblies: "Game" holds every class but
// "Missing"; every method but "Absent" exists. Calls are recorded by name.
std::vector<std::string> s_Called;
std::vector<std::string> s_MethodNames;

ScriptingClassPtr FindClass(const char* assembly, const char*, const char* className)
{
    if (std::strcmp(assembly, "Game") != 0 || std::strcmp(className, "Missing") == 0)
        return nullptr;
    // The address of this one byte serves as the handle for every class that is found. That is
    // enough because FindMethod ignores its class argument.
    static char someClass;
    return reinterpret_cast<ScriptingClassPtr>(&someClass);
}

void* FindMethod(ScriptingClassPtr, const char* methodName)
{
    if (std::strcmp(methodName, "Absent") == 0)
        return nullptr;
    // The stored string's address is the method handle, and Invoke casts it back to read the name.
    // The handle is good only while the vector does not reallocate.
    s_MethodNames.push_back(methodName);
    return &s_MethodNames.back();
}

void Invoke(void* method)
{
    s_Called.push_back(*static_cast<std::string*>(method));
}

class RunOnLoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Called.clear();
        s_MethodNames.clear();
        // Room for 64 names up front keeps earlier method handles valid while FindMethod appends
        // more. A test that looks up more than 64 methods needs a larger number here.
        s_MethodNames.reserve(64);
        m_Previous = RunOnLoadScriptingSeam().Install(&m_Calls);
        m_Manager = Object::Produce<RuntimeInitializeOnLoadManager>();
        m_Manager->m_AssemblyNames.push_back(String("Game"));
        // Assembly index 1 has a name that FindClass refuses, so "Plugin", class 1, can never be
        // found.
        m_Manager->m_AssemblyNames.push_back(String("NotLoaded"));
        m_Manager->m_NamespaceNames.push_back(String(""));
        AddClass(0, "Boot");
        AddClass(1, "Plugin");
        AddClass(0, "Missing");
    }
    void TearDown() override
    {
        // The global slot is emptied before the manager is destroyed, so it never holds a pointer
        // to a dead object. This is harmless for tests that did not fill the slot.
        GlobalManagerSlots::SetManager(kRuntimeInitializeOnLoadManagerSlot, nullptr);
        DestroyObjectInstance(m_Manager);
        RunOnLoadScriptingSeam().Install(m_Previous);
    }

    void AddClass(int32_t assembly, const char* name)
    {
        RuntimeInitializeClassInfo info;
        info.m_AssemblyNameIndex = assembly;
        info.m_ClassName = name;
        m_Manager->m_ClassInfos.push_back(info);
    }
    // Method entry of a class; returns its index.
    int32_t AddMethod(int32_t classIndex, const char* name)
    {
        RuntimeInitializeMethodInfo method;
        method.m_ClassIndex = classIndex;
        method.m_MethodName = name;
        m_Manager->m_ClassMethodInfos.push_back(method);
        return static_cast<int32_t>(m_Manager->m_ClassMethodInfos.size() - 1);
    }
    static void Set(DynamicArray<int32_t>& list, std::initializer_list<int32_t> values)
    {
        list.Clear();
        for (int32_t value : values)
            list.PushBack(value);
    }

    RunOnLoadTestCalls m_Calls{&FindClass, &FindMethod, &Invoke};
    RunOnLoadScriptingInterface* m_Previous = nullptr;
    RuntimeInitializeOnLoadManager* m_Manager = nullptr;
};

TEST_F(RunOnLoadTest, ListsRunInStoredOrderSkippingWhatCannotBeFound)
{
    AddMethod(0, "A");         // 0
    AddMethod(1, "InPlugin");  // 1: its assembly is not loaded
    AddMethod(0, "C");         // 2
    AddMethod(2, "OfMissing"); // 3: its class is missing
    AddMethod(0, "Absent");    // 4: no such method
    AddMethod(7, "BadClass");  // 5: class index outside the table
    DynamicArray<int32_t> order(kMemTempAlloc);
    // Entries 2 and 0 are the only ones that resolve, which gives "C" then "A". Entries 99 and -1
    // lie outside the method table of six; each bad entry is passed over and the rest of the list
    // still runs.
    Set(order, {2, 1, 3, 4, 5, 99, -1, 0});
    m_Manager->ExecuteMethods(order);
    EXPECT_EQ(s_Called, (std::vector<std::string>{"C", "A"}));
}

TEST_F(RunOnLoadTest, OnlyTheFirstSceneRunsTheBeforeListsEngineFirst)
{
    AddMethod(0, "EngineBefore");
    AddMethod(0, "GameBefore");
    AddMethod(0, "EngineAfter");
    AddMethod(0, "GameAfter");
    Set(m_Manager->m_BeforeSorviMethodExecutionOrders, {0});
    Set(m_Manager->m_BeforeMethodExecutionOrders, {1});
    Set(m_Manager->m_AfterSorviMethodExecutionOrders, {2});
    Set(m_Manager->m_AfterMethodExecutionOrders, {3});
    // The callbacks below are not handed a manager, so it is placed in the global slot first.
    GlobalManagerSlots::SetManager(kRuntimeInitializeOnLoadManagerSlot, m_Manager);

    // The class's initialise callback put the entry on the global list.
    AwakeFromLoadQueue queue(kMemTempAlloc);
    // The last argument is what differs between the three calls: 0 and 1 must run nothing, and 2
    // runs both before lists.
    GetGlobalCallbacks().beforeSceneAwake.Invoke(0, queue, 0);
    GetGlobalCallbacks().beforeSceneAwake.Invoke(0, queue, 1);
    EXPECT_TRUE(s_Called.empty());
    GetGlobalCallbacks().beforeSceneAwake.Invoke(0, queue, 2);
    EXPECT_EQ(s_Called, (std::vector<std::string>{"EngineBefore", "GameBefore"}));
    s_Called.clear();
    m_Manager->ExecuteInitializeOnLoad(0);
    EXPECT_EQ(s_Called, (std::vector<std::string>{"EngineAfter", "GameAfter"}));
}

TEST_F(RunOnLoadTest, WithoutAScriptingRuntimeNothingRuns)
{
    AddMethod(0, "A");
    Set(m_Manager->m_BeforeMethodExecutionOrders, {0});
    // With the seam empty, even a list with a valid entry must end without a call. TearDown puts
    // the earlier interface back as usual.
    RunOnLoadScriptingSeam().Install(nullptr);
    m_Manager->ExecuteInitializeOnLoad(1);
    EXPECT_TRUE(s_Called.empty());
}

TEST_F(RunOnLoadTest, TablesRoundTripThroughTheBinaryForm)
{
    AddMethod(1, "Init");
    // A negative order number, a flag set on one class only and a repeated index are values that a
    // careless transfer would change: the sign, the flag's place and the list length of 2 are
    // checked after reading.
    m_Manager->m_ClassMethodInfos[0].m_OrderNumber = -5;
    m_Manager->m_ClassInfos[1].m_IsSorviClass = true;
    Set(m_Manager->m_AfterMethodExecutionOrders, {0, 0});
    RuntimeInitializeOnLoadManager* read = Object::Produce<RuntimeInitializeOnLoadManager>();
    EXPECT_TRUE(BinaryRoundTrip(*m_Manager, *read));
    ASSERT_EQ(read->m_ClassInfos.size(), 3u);
    EXPECT_STREQ(read->m_ClassInfos[1].m_ClassName.CStr(), "Plugin");
    EXPECT_EQ(read->m_ClassInfos[1].m_AssemblyNameIndex, 1);
    EXPECT_TRUE(read->m_ClassInfos[1].m_IsSorviClass);
    ASSERT_EQ(read->m_ClassMethodInfos.size(), 1u);
    EXPECT_STREQ(read->m_ClassMethodInfos[0].m_MethodName.CStr(), "Init");
    EXPECT_EQ(read->m_ClassMethodInfos[0].m_OrderNumber, -5);
    EXPECT_EQ(read->m_AfterMethodExecutionOrders.Size(), 2u);
    EXPECT_STREQ(read->m_AssemblyNames[1].CStr(), "NotLoaded");
    DestroyObjectInstance(read);
}
} // namespace

/*
 * Supplies the loading tests with recorder classes, serialized files built in memory, and scopes
 * that isolate a load. The recorders append to two process-wide logs as objects are read and
 * awakened, and a test compares those logs with the order it expects. File builders take type tree
 * and object bytes from the same running layout, which LoadTestThing's static switches alter. A
 * ScopedRegistry comes first in a test, since it brings up the memory file system and an empty
 * registry; it does not reset the switches.
 */
#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"
#include "Runtime/Persistence/Loading/Tests/LoadingTestSupport.h"

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/Tests/TemporaryFolder.h"
#include "Runtime/Persistence/Loading/AwakeFromLoadQueue.h"
#include "Runtime/Objects/SerializeUtility.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"
#include "Runtime/Persistence/Loading/ObjectLoader.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Serialize/TypeTree.h"
#include "Tools/SerializedFile/ByteWriter.h"

bool LoadTestThing::s_WithExtraField = false;
bool LoadTestThing::s_ResolveWhileReading = false;
bool LoadTestThing::s_ResolveThreadedWhileReading = false;

std::vector<std::pair<int32_t, int32_t>>& AwakeLog()
{
    static std::vector<std::pair<int32_t, int32_t>> log;
    return log;
}

std::vector<int32_t>& ReadLog()
{
    // Reading appends here on whichever thread loads, without a lock, so during a background load
    // look at it only after Finish.
    static std::vector<int32_t> log;
    return log;
}

void LoadTestThing::OnCreatedOrLoaded(AwakeMode mode)
{
    AwakeLog().emplace_back(GetInstanceID(), mode);
}
void LoadTestManager::OnCreatedOrLoaded(AwakeMode mode)
{
    AwakeLog().emplace_back(GetInstanceID(), mode);
}
void LoadTestComponent::OnCreatedOrLoaded(AwakeMode mode)
{
    AwakeLog().emplace_back(GetInstanceID(), mode);
}
void LoadTestBehaviour::OnCreatedOrLoaded(AwakeMode mode)
{
    // The base class awakens first and the entry follows; the other recorders log without calling
    // their base.
    Super::OnCreatedOrLoaded(mode);
    AwakeLog().emplace_back(GetInstanceID(), mode);
}
void LoadTestTexture::OnCreatedOrLoaded(AwakeMode mode)
{
    AwakeLog().emplace_back(GetInstanceID(), mode);
}

int TestBehaviourAwakeQueue(const TypeDescriptor* type)
{
    // Compares the exact descriptor, so a class derived from LoadTestBehaviour gets no override.
    return type == TypeOf<LoadTestBehaviour>() ? 15 : AwakeFromLoadQueue::kNoAwakeQueueOverride;
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(LoadTestThing)

namespace
{
void RegisterLoadingTestClasses(TypeRegistry& registry)
{
    RegisterObjectClass<LoadTestThing>(registry, {LoadTestThing::kClassID, "LoadTestThing"});
    RegisterObjectClass<LoadTestManager>(registry, {kLoadTestManagerClassID, "LoadTestManager"});
    RegisterObjectClass<LoadTestComponent>(registry, {kLoadTestComponentClassID, "LoadTestComponent"});
    RegisterObjectClass<LoadTestBehaviour>(registry, {kLoadTestBehaviourClassID, "LoadTestBehaviour"});
    RegisterObjectClass<LoadTestTexture>(registry, {LoadTestTexture::kClassID, "LoadTestTexture"});
}

const RegisterTestClass s_Registration(&RegisterLoadingTestClasses);
} // namespace

std::string WriteMemoryFile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = "mem:/" + name;
    // A failed write marks the test failed but does not stop it; the path is returned either way.
    EXPECT_TRUE(WriteWholeFile(bytes.data(), bytes.size(), String(path.c_str())));
    return path;
}

std::string WriteMemoryFile(const std::string& name, const SerializedFileWriter& writer)
{
    return WriteMemoryFile(name, writer.Write().bytes);
}

std::vector<uint8_t> ThingData(const char* name, int32_t value, int32_t fileID, int64_t pathID)
{
    // The order must match LoadTestThing::Transfer, as the bytes carry no field names.
    ByteWriter out;
    out.WriteAlignedString(name);
    out.WriteI32(value);
    out.WriteI32(fileID);
    out.WriteI64(pathID);
    // The switch must stand as it did when AddThingType made the tree, or data and tree disagree.
    if (LoadTestThing::s_WithExtraField)
        out.WriteFloat(0.5f);
    return out.TakeBytes();
}

int32_t AddThingType(SerializedFileWriter& writer)
{
    // The tree is generated from a live instance, so a temporary thing is made and destroyed
    // again.
    LoadTestThing* thing = Object::Produce<LoadTestThing>();
    TypeTree tree(kMemTypeTree);
    GenerateTypeTree(*thing, tree, 0);
    DestroyObjectInstance(thing);
    return writer.AddType(LoadTestThing::kClassID, &tree);
}

SerializedFileWriter ThingsFile(int count)
{
    SerializedFileWriter writer;
    const int32_t type = AddThingType(writer);
    for (int i = 1; i <= count; ++i)
        writer.AddObject(i, type, ThingData("thing", i * 10));
    return writer;
}

int64_t ChainTarget(int64_t localID)
{
    // Zero means no target. With 150 things, 3 points at 10 but 147 at nothing (154 is past the
    // end); 4 points at 3 and 1 at nothing; 41 points at 1 and 38 at nothing.
    switch (localID % 3)
    {
    case 0:
        return localID + 7 <= kChainCount ? localID + 7 : 0;
    case 1:
        return localID - 1;
    default:
        return localID > 40 ? localID - 40 : 0;
    }
}

SerializedFileWriter ChainFile()
{
    SerializedFileWriter writer;
    const int32_t type = AddThingType(writer);
    for (int64_t i = 1; i <= kChainCount; ++i)
        writer.AddObject(i, type, ThingData("link", static_cast<int32_t>(i), 0, ChainTarget(i)));
    return writer;
}

void ExpectChainIntegrated(const DynamicArray<int64_t>& pathIDs, const DynamicArray<int32_t>& ids)
{
    // An empty id list passes without a check, so callers test the count themselves.
    for (size_t i = 0; i < ids.Size(); ++i)
    {
        const LoadTestThing* thing = dynamic_cast<LoadTestThing*>(FindInstanceIDInMap(ids[i]));
        ASSERT_NE(thing, nullptr) << i;
        EXPECT_EQ(thing->m_Value, static_cast<int32_t>(pathIDs[i])) << i;
        EXPECT_EQ(thing->threadedAwakeCalls, 1) << i;
        const int64_t target = ChainTarget(pathIDs[i]);
        // Relies on ids being in local id order from 1: thing 3 targets 10, whose instance id is
        // ids[9].
        EXPECT_EQ(thing->m_Target.GetInstanceID(), target == 0 ? 0 : ids[static_cast<size_t>(target - 1)]) << i;
    }
}

ScopedRegistry::ScopedRegistry()
{
    GetFileSystem().AcquireMemoryHandler();
    // Creating does nothing while a registry exists, so the old one has to end first.
    DestroySerializedFileRegistry();
    CreateSerializedFileRegistry();
    AwakeLog().clear();
    ReadLog().clear();
}

ScopedRegistry::~ScopedRegistry()
{
    // By id: destroying a game object takes its components with it.
    DynamicArray<int32_t> live(kMemTest);
    // The ids are gathered before anything is destroyed, and each is looked up again because an
    // earlier destruction may have removed its object.
    FindAllDerivedInstanceIDs(TypeOf<Object>(), live);
    for (int32_t id : live)
        if (id > 0)
            if (Object* object = FindInstanceIDInMap(id))
                DestroyObjectInstance(object);
    DestroySerializedFileRegistry();
    // Leaves the process with a fresh registry for code that runs after the scope.
    CreateSerializedFileRegistry();
    AwakeLog().clear();
    // The memory files go too, so that no later test finds them.
    DeleteMemoryFiles();
    GetFileSystem().ReleaseMemoryHandler();
}

BackgroundWholeFileLoad::BackgroundWholeFileLoad(SerializedFileRegistry& registry, const std::string& path)
    : pathIDs(kMemTest), ids(kMemTest)
{
    std::atomic<bool> started{false};
    // Set before the thread starts and cleared only after the join, so the whole load sees one
    // value.
    LoadTestThing::s_ResolveThreadedWhileReading = true;
    m_Thread = std::thread(
        [this, &registry, &started, path]
        {
            // The thread's last use of this constructor local, which may be gone once the waiting
            // constructor sees it set.
            started = true;
            LoadProgress progress;
            m_Result = GetObjectLoader().LoadFileCompletely(path.c_str(), pathIDs, ids, -1, false, progress);
            // Stored after the result and both lists are filled, so whoever sees Done can read
            // them.
            m_Done = true;
        });
    while (!started)
        std::this_thread::yield();
}

BackgroundWholeFileLoad::~BackgroundWholeFileLoad()
{
    // Destroying a thread that is still joinable would terminate the process, and the load writes
    // into this object's members.
    Finish();
}

int BackgroundWholeFileLoad::Finish()
{
    // Already joined on a second call, which then just returns the same result.
    if (m_Thread.joinable())
        m_Thread.join();
    LoadTestThing::s_ResolveThreadedWhileReading = false;
    return m_Result;
}

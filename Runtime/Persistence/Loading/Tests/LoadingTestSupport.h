#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/TextAsset.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Foundation/Serialize/TransferProtocol.h"
#include "Runtime/Rendering/Textures/Texture.h"
#include "Tools/SerializedFile/SerializedFileWriter.h"

// What the loading tests share: test classes (registered with the program's
// type system, beside the engine's own classes), file fixtures and a scope of
// its own for each test.

// Every (instance id, awake mode) passed to the recorders' OnCreatedOrLoaded,
// in call order.
std::vector<std::pair<int32_t, int32_t>>& AwakeLog();
// The instance id of every LoadTestThing whose data was read, in read order.
std::vector<int32_t>& ReadLog();

// A named asset with an int, a pointer and an optional trailing field that
// only some layouts have.
class LoadTestThing : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(LoadTestThing, NamedObject)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    static constexpr int32_t kClassID = 9201;

    LoadTestThing(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    void OnCreatedOrLoaded(AwakeMode mode) override;
    void OnLoadedThreaded() override { ++threadedAwakeCalls; }
    void Reset() override { m_Value = -7; }

    int32_t m_Value = 0;
    PPtr<Object> m_Target;
    int threadedAwakeCalls = 0;
    // The running layout has one more field when set (for layout changes).
    static bool s_WithExtraField;
    // Reading dereferences m_Target when set.
    static bool s_ResolveWhileReading;
    // Reading dereferences m_Target as the loading thread does (a placeholder
    // for an object not loaded yet) when set.
    static bool s_ResolveThreadedWhileReading;
    float m_Extra = 0.5f;
};

template <class TransferFunction> void LoadTestThing::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Target, "m_Target");
    if constexpr (TransferFunction::IsReading())
    {
        ReadLog().push_back(GetInstanceID());
        if (s_ResolveWhileReading)
            m_Target.Resolve();
        if (s_ResolveThreadedWhileReading)
            m_Target.ResolveThreaded();
    }
    if (s_WithExtraField)
        transfer.Transfer(m_Extra, "m_Extra");
}

// Recorders in several awake buckets.
class LoadTestManager : public GlobalGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(LoadTestManager, GlobalGameManager)
    LoadTestManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    void OnCreatedOrLoaded(AwakeMode mode) override;
};
class LoadTestComponent : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(LoadTestComponent, Component)
    LoadTestComponent(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    void OnCreatedOrLoaded(AwakeMode mode) override;
};
// A script behaviour class of the tests. Only the engine's own MonoBehaviour
// is awakened with the script behaviours by its class; a script's class joins
// them through the script layer's awake-queue override, which
// TestBehaviourAwakeQueue gives for this one.
class LoadTestBehaviour : public MonoBehaviour
{
    SORVI_DECLARE_OBJECT_CLASS(LoadTestBehaviour, MonoBehaviour)
    LoadTestBehaviour(MemoryLabel label, ObjectCreationMode mode) : MonoBehaviour(label, mode) {}
    void OnCreatedOrLoaded(AwakeMode mode) override;
};
// The script behaviours' queue (15) for LoadTestBehaviour, none (16) else.
int TestBehaviourAwakeQueue(const TypeDescriptor* type);

// A texture kind of the tests: its stream is the named object's.
class LoadTestTexture : public Texture
{
    SORVI_DECLARE_OBJECT_CLASS(LoadTestTexture, Texture)
    static constexpr int32_t kClassID = 9204;
    LoadTestTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}
    int GetDataWidth() const override { return 0; }
    int GetDataHeight() const override { return 0; }
    bool ExtractImage(ImageView&, int, bool, int) const override { return false; }
    void OnCreatedOrLoaded(AwakeMode mode) override;
};

// Class ids of the test classes.
constexpr int32_t kLoadTestManagerClassID = 9202;
constexpr int32_t kLoadTestComponentClassID = 9203;
constexpr int32_t kLoadTestBehaviourClassID = 9205;
// The engine's script behaviour class.
constexpr int32_t kMonoBehaviourClassID = MonoBehaviour::kPersistentTypeID;
// A class id no class is registered under.
constexpr int32_t kUnregisteredClassID = 9299;

// Writes the file into the memory file system; returns its "mem:/" path.
std::string WriteMemoryFile(const std::string& name, const std::vector<uint8_t>& bytes);
std::string WriteMemoryFile(const std::string& name, const SerializedFileWriter& writer);

// The stream bytes of a LoadTestThing (little-endian) as the running layout
// writes them: name, value, pointer (file id, path id).
std::vector<uint8_t> ThingData(const char* name, int32_t value, int32_t fileID = 0, int64_t pathID = 0);
// A type entry of the writer for the running LoadTestThing layout.
int32_t AddThingType(SerializedFileWriter& writer);
// A file of count LoadTestThing objects "thing" with local ids 1 to count and
// values 10 × local id.
SerializedFileWriter ThingsFile(int count);
// A file of kChainCount things "link" with local ids 1 to kChainCount, value
// the local id, each pointing at ChainTarget(its local id) of the same file:
// i + 7 (ahead: a placeholder made while reading, read later in its own
// turn), i - 1 (just read) or i - 40 (read long before), so that a whole-file
// load runs past every short-cut its loop takes for the objects it made.
constexpr int kChainCount = 150;
int64_t ChainTarget(int64_t localID);
SerializedFileWriter ChainFile();
// Every object of a loaded chain file (its path ids and instance ids) is in
// the instance-id map, marked read once, with its value and its pointer.
void ExpectChainIntegrated(const DynamicArray<int64_t>& pathIDs, const DynamicArray<int32_t>& ids);

class SerializedFileRegistry;

// A whole-file load of path on a thread of its own, the test things resolving
// their references while they are read; the constructor returns once the
// thread runs, Finish (or the destructor) waits for it.
class BackgroundWholeFileLoad
{
public:
    BackgroundWholeFileLoad(SerializedFileRegistry& registry, const std::string& path);
    ~BackgroundWholeFileLoad();
    BackgroundWholeFileLoad(const BackgroundWholeFileLoad&) = delete;
    BackgroundWholeFileLoad& operator=(const BackgroundWholeFileLoad&) = delete;

    bool Done() const { return m_Done; }
    // Waits for the load; its result.
    int Finish();

    DynamicArray<int64_t> pathIDs;
    DynamicArray<int32_t> ids;

private:
    std::atomic<bool> m_Done{false};
    int m_Result = -1;
    std::thread m_Thread;
};

// Gives the test a registry of its own (the process's registry is replaced
// for its lifetime) and the "mem:/" files, and destroys what it loaded and
// every memory file at the end.
class ScopedRegistry
{
public:
    ScopedRegistry();
    ~ScopedRegistry();
    ScopedRegistry(const ScopedRegistry&) = delete;
    ScopedRegistry& operator=(const ScopedRegistry&) = delete;
};

#include "Runtime/Persistence/Loading/PersistentStorage.h"

#include <cassert>
#include <new>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/LabelledObject.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Persistence/Loading/ObjectLoader.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"

namespace
{

// The owner of the registry and its loader.
class PersistentStorage
{
public:
    bool IsMade() const { return m_Registry != nullptr; }
    SerializedFileRegistry& GetRegistry() const { return *m_Registry; }
    ObjectLoader& GetLoader() const { return *m_Loader; }

    void Make()
    {
        if (m_Registry != nullptr)
            return;
        m_Registry = NewLabelledReported<PlayerSerializedFileRegistry>(kMemManager);
        m_Loader = NewLabelledReported<ObjectLoader>(kMemSerialization, *m_Registry);
    }

    void End()
    {
        // A use of either while they end finds no registry.
        PlayerSerializedFileRegistry* registry = m_Registry;
        ObjectLoader* loader = m_Loader;
        m_Registry = nullptr;
        m_Loader = nullptr;
        if (registry == nullptr)
            return;
        registry->LockLoad();
        registry->CloseAllFiles();
        DeleteLabelled(loader, kMemSerialization);
        registry->EndTypeTreeConversions();
        registry->UnlockLoad();
        DeleteLabelled(registry, kMemManager);
    }

private:
    PlayerSerializedFileRegistry* m_Registry = nullptr;
    ObjectLoader* m_Loader = nullptr;
};
PersistentStorage s_Storage;

// What a use outside the registry's life answers: a registry whose path
// table gives no path a file index, so no file, object or instance id is
// ever found through it or loaded by its loader. It registers no type-tree
// conversions and lives to the end of the process.
class MissingSerializedFileRegistry final : public SerializedFileRegistry
{
public:
    MissingSerializedFileRegistry() : SerializedFileRegistry(kWithoutTypeTreeConversions) {}
    int32_t InsertFileIdentifier(const FileIdentifier&, bool) override { return -1; }
    int32_t InsertPathName(const char*, bool) override { return -1; }
    String PathIDToPathName(int32_t) override { return String(); }
    FileIdentifier PathIDToFileIdentifier(int32_t) override { return FileIdentifier(); }
    using SerializedFileRegistry::InsertPathName;
};

struct MissingStorage
{
    MissingSerializedFileRegistry registry;
    ObjectLoader loader{registry};
};

MissingStorage& GetMissingStorage(const char* getter)
{
    assert(!"the serialized-file registry is used outside CreateSerializedFileRegistry/DestroySerializedFileRegistry");
    ErrorString(String(getter) + ": the serialized-file registry has not been created (or has been destroyed)");
    // Never destroyed: a use during the process's exit still finds it.
    static MissingStorage* const missing = new MissingStorage();
    return *missing;
}
} // namespace

void CreateSerializedFileRegistry()
{
    s_Storage.Make();
}

void DestroySerializedFileRegistry()
{
    s_Storage.End();
}

SerializedFileRegistry& GetSerializedFileRegistry()
{
    if (!s_Storage.IsMade())
        return GetMissingStorage("GetSerializedFileRegistry").registry;
    return s_Storage.GetRegistry();
}

ObjectLoader& GetObjectLoader()
{
    if (!s_Storage.IsMade())
        return GetMissingStorage("GetObjectLoader").loader;
    return s_Storage.GetLoader();
}

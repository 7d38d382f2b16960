#include "Runtime/Persistence/Loading/PersistentStorage.h"

#include <new>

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
        // A use of either while they end makes a new pair.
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
        s_Storage.Make();
    return s_Storage.GetRegistry();
}

ObjectLoader& GetObjectLoader()
{
    if (!s_Storage.IsMade())
        s_Storage.Make();
    return s_Storage.GetLoader();
}

// The serialized-file registry's side of the stream transfers' persistent
// references.
#include "Runtime/Foundation/Serialize/PersistentReference.h"

#include "Runtime/Persistence/PersistenceInstalls.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"

namespace
{
// Answers the transfers' questions from the serialized-file registry. It holds no state, so one
// static instance serves every call.
class RegistryReferenceMapping final : public PersistentReferenceMappingInterface
{
public:
    int32_t InstanceIDFromStoredReference(int32_t fileID, int64_t pathID) override
    {
        SerializedFileRegistry& registry = GetSerializedFileRegistry();
        // The lookup for the running load is tried first; the registry's general conversion runs
        // when that lookup finds nothing.
        if (int32_t instanceID = 0; registry.FindLoadInstanceID(fileID, pathID, instanceID))
            return instanceID;
        return registry.LocalSerializedObjectIdentifierToInstanceID(fileID, pathID);
    }

    void StoredReferenceFromInstanceID(int32_t instanceID, int32_t& fileID, int64_t& pathID) override
    {
        // Instance id 0 returns without writing, so fileID and pathID keep what the caller put in
        // them.
        if (instanceID == 0)
            return;
        const LocalSerializedObjectIdentifier reference =
            GetSerializedFileRegistry().InstanceIDToLocalSerializedObjectIdentifier(instanceID);
        fileID = reference.localSerializedFileIndex;
        pathID = reference.localIdentifierInFile;
    }
};
RegistryReferenceMapping s_RegistryReferenceMapping;
} // namespace

void InstallPersistentReferenceMapping()
{
    // The seam gets the address of a static object, so the pointer stays valid after this call.
    PersistentReferenceMappingSeam().Install(&s_RegistryReferenceMapping);
}

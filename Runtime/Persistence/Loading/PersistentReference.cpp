// The loader's side of the stream transfers' persistent references: a
// reference read during a whole-file load finds the id the load gave it, any
// other goes to the registry.
#include "Runtime/Foundation/Serialize/PersistentReference.h"

#include "Runtime/Persistence/PersistenceInstalls.h"
#include "Runtime/Persistence/Loading/ObjectLoader.h"

namespace
{
class RegistryReferenceMapping final : public PersistentReferenceMappingInterface
{
public:
    int32_t InstanceIDFromStoredReference(int32_t fileID, int64_t pathID) override
    {
        if (int32_t instanceID = 0; GetObjectLoader().FindLoadInstanceID(fileID, pathID, instanceID))
            return instanceID;
        return GetSerializedFileRegistry().LocalSerializedObjectIdentifierToInstanceID(fileID, pathID);
    }

    void StoredReferenceFromInstanceID(int32_t instanceID, int32_t& fileID, int64_t& pathID) override
    {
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
    PersistentReferenceMappingSeam().Install(&s_RegistryReferenceMapping);
}

// The serialized-file registry's side of the stream transfers' persistent
// references.
#include "Runtime/Foundation/Serialize/PersistentReference.h"

#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"

namespace
{
int32_t RegistryInstanceID(int32_t fileID, int64_t pathID)
{
    return GetSerializedFileRegistry().LocalSerializedObjectIdentifierToInstanceID(fileID, pathID);
}

void RegistryStoredReference(int32_t instanceID, int32_t& fileID, int64_t& pathID)
{
    if (instanceID == 0)
        return;
    const LocalSerializedObjectIdentifier reference =
        GetSerializedFileRegistry().InstanceIDToLocalSerializedObjectIdentifier(instanceID);
    fileID = reference.localSerializedFileIndex;
    pathID = reference.localIdentifierInFile;
}

[[maybe_unused]] const int s_Installed =
    (SetPersistentReferenceMapping(PersistentReferenceMapping{&RegistryInstanceID, &RegistryStoredReference}), 0);
} // namespace

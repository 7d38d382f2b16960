#include "Runtime/Foundation/Serialize/PersistentReference.h"

#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"

int32_t InstanceIDFromStoredReference(int32_t fileID, int64_t pathID)
{
    return GetSerializedFileRegistry().LocalSerializedObjectIdentifierToInstanceID(fileID, pathID);
}

void StoredReferenceFromInstanceID(int32_t instanceID, int32_t& fileID, int64_t& pathID)
{
    fileID = 0;
    pathID = 0;
    if (instanceID == 0)
        return;
    const LocalSerializedObjectIdentifier reference =
        GetSerializedFileRegistry().InstanceIDToLocalSerializedObjectIdentifier(instanceID);
    fileID = reference.localSerializedFileIndex;
    pathID = reference.localIdentifierInFile;
}

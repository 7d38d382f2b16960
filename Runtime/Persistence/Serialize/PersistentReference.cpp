#include "Runtime/Persistence/Serialize/PersistentReference.h"

#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"

int32_t InstanceIDFromStoredReference(int32_t fileID, int64_t pathID)
{
    int32_t instanceID = 0;
    GetSerializedFileRegistry().InstanceIDFromFileAndLocalID(SerializedObjectIdentifier{fileID, pathID}, instanceID);
    return instanceID;
}

void StoredReferenceFromInstanceID(int32_t instanceID, int32_t& fileID, int64_t& pathID)
{
    fileID = 0;
    pathID = 0;
    SerializedObjectIdentifier reference;
    if (instanceID != 0 && GetSerializedFileRegistry().InstanceIDToSerializedObjectIdentifier(instanceID, reference))
    {
        fileID = reference.serializedFileIndex;
        pathID = reference.localIdentifierInFile;
    }
}

#include "Runtime/Foundation/Serialize/PersistentReference.h"

namespace
{
PersistentReferenceMapping s_Mapping;
} // namespace

void SetPersistentReferenceMapping(const PersistentReferenceMapping& mapping)
{
    s_Mapping = mapping;
}

int32_t InstanceIDFromStoredReference(int32_t fileID, int64_t pathID)
{
    return s_Mapping.instanceIDFromStoredReference != nullptr ? s_Mapping.instanceIDFromStoredReference(fileID, pathID)
                                                              : 0;
}

void StoredReferenceFromInstanceID(int32_t instanceID, int32_t& fileID, int64_t& pathID)
{
    fileID = 0;
    pathID = 0;
    if (s_Mapping.storedReferenceFromInstanceID != nullptr)
        s_Mapping.storedReferenceFromInstanceID(instanceID, fileID, pathID);
}

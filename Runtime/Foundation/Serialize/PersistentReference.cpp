/*
 * Forwards both directions of the persistent-pointer mapping to the implementation installed in
 * the seam.
 */
#include "Runtime/Foundation/Serialize/PersistentReference.h"

SORVI_DEFINE_SEAM(PersistentReferenceMappingSeam, PersistentReferenceMappingInterface,
                  NullPersistentReferenceMappingInterface, Foundation, kRequired)

int32_t InstanceIDFromStoredReference(int32_t fileID, int64_t pathID)
{
    return PersistentReferenceMappingSeam()->InstanceIDFromStoredReference(fileID, pathID);
}

void StoredReferenceFromInstanceID(int32_t instanceID, int32_t& fileID, int64_t& pathID)
{
    // An implementation that leaves the outputs alone, as the null one does, thus yields (0, 0).
    fileID = 0;
    pathID = 0;
    PersistentReferenceMappingSeam()->StoredReferenceFromInstanceID(instanceID, fileID, pathID);
}

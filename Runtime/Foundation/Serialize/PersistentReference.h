#pragma once

#include <cstdint>

#include "Runtime/Foundation/Registry/Seam.h"

// How the stream transfers store a persistent pointer: with transfer option
// 1 (data of a serialized file) as the (file id, path id) that the
// serialized-file registry gives for the instance id, relative to the file
// being read or written; otherwise as the instance id followed by 8 zero bytes.
int32_t InstanceIDFromStoredReference(int32_t fileID, int64_t pathID);
void StoredReferenceFromInstanceID(int32_t instanceID, int32_t& fileID, int64_t& pathID);

// The registry's mapping between stored references and instance ids,
// installed by the serialized-file code. Without it a stored reference names
// no object (0) and an instance id is stored as (0, 0).
class PersistentReferenceMappingInterface
{
public:
    virtual int32_t InstanceIDFromStoredReference(int32_t fileID, int64_t pathID) = 0;
    // fileID and pathID come in as 0.
    virtual void StoredReferenceFromInstanceID(int32_t instanceID, int32_t& fileID, int64_t& pathID) = 0;

protected:
    ~PersistentReferenceMappingInterface() = default;
};

class NullPersistentReferenceMappingInterface final : public PersistentReferenceMappingInterface
{
public:
    int32_t InstanceIDFromStoredReference(int32_t, int64_t) override { return 0; }
    void StoredReferenceFromInstanceID(int32_t, int32_t&, int64_t&) override {}
};

Seam<PersistentReferenceMappingInterface>& PersistentReferenceMappingSeam();

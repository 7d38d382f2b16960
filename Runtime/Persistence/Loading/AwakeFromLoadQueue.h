#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"

class Object;
struct TypeDescriptor;

// Sixteen class buckets that fix the order in which newly loaded objects are
// awakened: managers first (bucket 0), game objects (1), transforms (2), ...,
// script behaviours last (15).
class AwakeFromLoadQueue
{
public:
    static constexpr int kBucketCount = 16;
    static constexpr int kNoAwakeQueueOverride = 16;

    struct Item
    {
        Object* object;
        int32_t instanceID;
        const TypeDescriptor* type;
    };

    explicit AwakeFromLoadQueue(MemoryLabel label);

    // The bucket of a class, by the first rule that matches.
    static int BucketOf(const TypeDescriptor* type);
    // The old type tree and converted flag of the callers are not kept.
    void Add(Object& object);
    bool IsEmpty() const;
    size_t Size() const;
    const DynamicArray<Item>& GetBucket(int index) const { return m_Buckets[index]; }

    // Enters every queued object in the instance-id map under the object lock.
    void RegisterObjects();
    // Buckets 0 to 15 in order, bucket 15 sorted by execution order (equal
    // orders by instance id descending); with the consistency check,
    // CheckConsistency runs first over buckets 1 and 2, and over every other
    // bucket just before it is awakened.
    void AwakeFromLoad(int32_t awakeMode, bool checkConsistency);
    // Buckets 0 to 15, each sorted by instance id ascending, awakened with
    // mode 3; game objects with the object-activity flag 4 set. The objects
    // are checked for consistency as by AwakeFromLoad with the check.
    void AwakeFromLoadThreaded();
    void Clear();

    // One object read from a file on its own: consistency check, then awake
    // with mode 3.
    static void AwakeSingleLoadedObject(Object& object);

private:
    void CheckConsistencyOfBucket(int index) const;

    DynamicArray<Item> m_Buckets[kBucketCount];
};

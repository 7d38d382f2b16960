/*
 * Files loaded objects into buckets by class, then checks and awakens them bucket by bucket. The
 * caller adds the objects, calls RegisterObjects, and then runs one of the two awake passes.
 * Registration has to come first because both passes find each object again through its instance
 * id instead of using the stored pointer. An object that no longer resolves is skipped. The passes
 * leave the items queued until Clear or destruction.
 */
#include "Runtime/Persistence/Loading/AwakeFromLoadQueue.h"

#include <algorithm>

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Persistence/Serialize/LoadingScriptInterface.h"

namespace
{

int ExecutionOrder(Object* object)
{
    return LoadingScriptSeam()->ExecutionOrder(object);
}

// The queued object, found again by its instance id: the instance-id map,
// else loaded; null when nothing answers.
Object* Resolve(const AwakeFromLoadQueue::Item& item)
{
    return Object::FindByInstanceID(item.instanceID);
}
} // namespace

AwakeFromLoadQueue::AwakeFromLoadQueue(MemoryLabel label)
{
    for (DynamicArray<Item>& bucket : m_Buckets)
        bucket.SetLabel(label);
}

int AwakeFromLoadQueue::BucketOf(const TypeDescriptor* type)
{
    // An override from 0 to 15 wins over the class's own bucket; 16 or a negative value falls
    // through to the type's facts.
    const int bucket = LoadingScriptSeam()->AwakeQueueOverride(type);
    if (bucket >= 0 && bucket < kNoAwakeQueueOverride)
        return bucket;
    // The class's effective bucket: its own, else its nearest base class's
    // that holds for derived classes too (TypeFacts).
    return type->facts.awakeBucket != kAwakeBucketUnset ? type->facts.awakeBucket : kAwakeBucketOther;
}

void AwakeFromLoadQueue::Add(Object& object)
{
    const TypeDescriptor* type = object.GetType();
    m_Buckets[BucketOf(type)].PushBack(Item{&object, object.GetInstanceID(), type});
}

bool AwakeFromLoadQueue::IsEmpty() const
{
    return Size() == 0;
}

size_t AwakeFromLoadQueue::Size() const
{
    size_t size = 0;
    for (const DynamicArray<Item>& bucket : m_Buckets)
        size += bucket.Size();
    return size;
}

void AwakeFromLoadQueue::RegisterObjects()
{
    // One hold of the lock covers the whole queue, as the call inside does not take it.
    AutoObjectLock lock;
    for (DynamicArray<Item>& bucket : m_Buckets)
        for (const Item& item : bucket)
            Object::RegisterInstanceWithIDNoLock(item.object);
}

void AwakeFromLoadQueue::CheckConsistencyOfBucket(int index) const
{
    for (const Item& item : m_Buckets[index])
        if (Object* object = Resolve(item))
            object->CheckConsistency();
}

void AwakeFromLoadQueue::AwakeFromLoad(int32_t awakeMode, bool checkConsistency)
{
    if (checkConsistency)
    {
        // Buckets 1 and 2 are checked before even bucket 0 awakens, so an awake call that reaches
        // into them finds checked objects.
        CheckConsistencyOfBucket(1);
        CheckConsistencyOfBucket(2);
    }
    for (int index = 0; index < kBucketCount; ++index)
    {
        DynamicArray<Item>& bucket = m_Buckets[index];
        // Only the last bucket is sorted; the others awaken in the order of Add. Execution order
        // -5 runs before 10, and of two objects with equal order, id 40 runs before id 12.
        if (index == kBucketCount - 1)
            std::stable_sort(bucket.begin(), bucket.end(),
                             [](const Item& a, const Item& b)
                             {
                                 const int orderA = ExecutionOrder(a.object);
                                 const int orderB = ExecutionOrder(b.object);
                                 if (orderA != orderB)
                                     return orderA < orderB;
                                 return a.instanceID > b.instanceID;
                             });
        // Buckets 1 and 2 were checked above and are left out here so that they are not checked
        // twice.
        if (checkConsistency && index != 1 && index != 2)
            CheckConsistencyOfBucket(index);
        // An awake call must not add to this queue, since growing the bucket could move the items
        // being walked.
        for (const Item& item : bucket)
            if (Object* object = Resolve(item))
                object->OnCreatedOrLoaded(awakeMode);
    }
}

// Unlike AwakeFromLoad, this pass ignores script execution order: the last bucket is sorted by
// instance id like the rest.
void AwakeFromLoadQueue::AwakeFromLoadThreaded()
{
    // Every object here was read from a file: its stored values are repaired
    // before anything awakes, game objects and transforms first.
    for (int index = 0; index < kBucketCount; ++index)
        std::stable_sort(m_Buckets[index].begin(), m_Buckets[index].end(),
                         [](const Item& a, const Item& b) { return a.instanceID < b.instanceID; });
    CheckConsistencyOfBucket(1);
    CheckConsistencyOfBucket(2);
    for (int index = 0; index < kBucketCount; ++index)
    {
        if (index != 1 && index != 2)
            CheckConsistencyOfBucket(index);
        // Flag 4 is added to the current flags for bucket 1 only, and the value kept here is put
        // back once that bucket is done.
        const int previous = index == 1 ? SetObjectActivityFlags(GetObjectActivityFlags() | 4) : 0;
        for (const Item& item : m_Buckets[index])
            if (Object* object = Resolve(item))
                object->OnCreatedOrLoaded(kAwakeModeLoaded);
        if (index == 1)
            SetObjectActivityFlags(previous);
    }
}

// Uses no queue, so the caller must already have registered the object if its awake code looks it
// up by id.
void AwakeFromLoadQueue::AwakeSingleLoadedObject(Object& object)
{
    object.CheckConsistency();
    object.OnCreatedOrLoaded(kAwakeModeLoaded);
}

void AwakeFromLoadQueue::Clear()
{
    // Drops the items only; the queued objects themselves are not deleted.
    for (DynamicArray<Item>& bucket : m_Buckets)
        bucket.Clear();
}

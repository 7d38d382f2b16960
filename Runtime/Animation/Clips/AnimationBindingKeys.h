#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/AnimationData/BlobTypes.h"
#include "Runtime/AnimationData/GenericBinding.h"
#include "Runtime/Foundation/Strings/String.h"

class Object;
class Transform;
struct Skeleton;

// The keys animation bindings are found and ordered by: hierarchy path
// hashes grown one level at a time, the search for the transform whose
// subtree matches a skeleton, the order of a set's distinct bindings, and
// the small value and address helpers of the binding builder.

// ---- Distinct bindings of an animation set ----------------------------------

// Constness of a binding while a set is collected.
enum AnimationBindingConstness : int32_t
{
    kBindingNotSeen = 0,
    kBindingConstant = 2,
    kBindingVarying = 3,
};

// Kinds of value a binding of a set gets.
enum AnimationBindingValueKind : int32_t
{
    kBindingValueFloat = 1,
    kBindingValueObjectReference = 3,
    kBindingValuePosition = 6,
    kBindingValueRotation = 7,
    kBindingValueScale = 8,
    kBindingValueNone = 10,
};

struct AnimationBindingInfo
{
    int32_t kind = kBindingValueNone;
    int32_t index = -1;
    int32_t constness = kBindingNotSeen;
    float constants[4] = {};
};

struct AnimationBindingEntry
{
    GenericBinding binding;
    AnimationBindingInfo* info = nullptr;
};

// Varying before constant, then by GenericBindingLess.
void SortBindingEntries(AnimationBindingEntry* begin, AnimationBindingEntry* end);

// ---- Named keys and the hash sets over keys ---------------------------------

struct NamedBindingKey
{
    String path;
    uint32_t word0 = 0;
    String attribute;
    int32_t script = 0;
    uint32_t word1 = 0;
};
bool NamedBindingKeyEquals(const NamedBindingKey& a, const NamedBindingKey& b);

struct GenericBindingKeyEqual
{
    bool operator()(const GenericBinding& a, const GenericBinding& b) const { return GenericBindingEquals(a, b); }
};
struct NamedBindingKeyEqual
{
    bool operator()(const NamedBindingKey& a, const NamedBindingKey& b) const { return NamedBindingKeyEquals(a, b); }
};

// An open-addressing set of keys, each with a value, hashed by the caller.
// The bucket count is a power of two; the set grows past half full and
// shrinks below a fifth full; probes visit h, h+1, h+3, h+6, ...
template <class Key, class Value, class Equal> class BindingHashSet
{
public:
    struct Bucket
    {
        Key key{};
        Value value{};
        uint32_t hash = 0;
        uint8_t state = kEmpty;
    };

    size_t Size() const { return m_Count; }
    size_t BucketCount() const { return m_Buckets.size(); }

    Value* Find(const Key& key, uint32_t hash)
    {
        if (m_Buckets.empty())
            return nullptr;
        Bucket& bucket = m_Buckets[Probe(key, hash)];
        return bucket.state == kFull ? &bucket.value : nullptr;
    }

    // The value of the key, inserted with the given value when absent.
    Value& Insert(const Key& key, uint32_t hash, const Value& value, bool* inserted = nullptr)
    {
        if (m_Buckets.empty() || (m_Count + 1) * 2 > m_Buckets.size())
            Rehash(m_Buckets.empty() ? 8 : m_Buckets.size() * 2);
        const size_t slot = Probe(key, hash);
        Bucket& bucket = m_Buckets[slot];
        if (inserted != nullptr)
            *inserted = bucket.state != kFull;
        if (bucket.state != kFull)
        {
            bucket.key = key;
            bucket.value = value;
            bucket.hash = hash;
            bucket.state = kFull;
            ++m_Count;
        }
        return bucket.value;
    }

    bool Erase(const Key& key, uint32_t hash)
    {
        if (m_Buckets.empty())
            return false;
        Bucket& bucket = m_Buckets[Probe(key, hash)];
        if (bucket.state != kFull)
            return false;
        bucket = Bucket();
        bucket.state = kDeleted;
        --m_Count;
        if (m_Buckets.size() > 8 && m_Count * 5 < m_Buckets.size())
            Rehash(m_Buckets.size() / 2);
        return true;
    }

    template <class F> void ForEach(F&& f)
    {
        for (Bucket& bucket : m_Buckets)
            if (bucket.state == kFull)
                f(bucket.key, bucket.value);
    }

private:
    static constexpr uint8_t kEmpty = 0;
    static constexpr uint8_t kFull = 1;
    static constexpr uint8_t kDeleted = 2;

    // The bucket holding an equal key; else the first deleted bucket met,
    // else the empty bucket that ended the probe.
    size_t Probe(const Key& key, uint32_t hash) const
    {
        const size_t mask = m_Buckets.size() - 1;
        size_t slot = hash & mask;
        size_t firstDeleted = SIZE_MAX;
        for (size_t step = 1;; ++step)
        {
            const Bucket& bucket = m_Buckets[slot];
            if (bucket.state == kEmpty)
                return firstDeleted != SIZE_MAX ? firstDeleted : slot;
            if (bucket.state == kDeleted)
            {
                if (firstDeleted == SIZE_MAX)
                    firstDeleted = slot;
            }
            else if (bucket.hash == hash && Equal()(bucket.key, key))
                return slot;
            if (step > m_Buckets.size())
                return firstDeleted != SIZE_MAX ? firstDeleted : slot;
            slot = (slot + step) & mask;
        }
    }

    void Rehash(size_t bucketCount)
    {
        std::vector<Bucket> old;
        old.swap(m_Buckets);
        m_Buckets.resize(bucketCount);
        m_Count = 0;
        for (Bucket& bucket : old)
            if (bucket.state == kFull)
            {
                Bucket& target = m_Buckets[Probe(bucket.key, bucket.hash)];
                target = bucket;
                ++m_Count;
            }
    }

    std::vector<Bucket> m_Buckets;
    size_t m_Count = 0;
};

// ---- Hierarchy paths --------------------------------------------------------

// Appends "/" (unless the register is the empty path's) and the name to the
// CRC-32 register of a path; the path's hash is the complement of the result.
uint32_t ContinuePathHash(uint32_t state, const char* name);

// The first child, tried from start on and wrapping around, whose path hash
// from the parent's register is the target; its register goes to outRegister.
Transform* FindChildByPathHash(const Transform& transform, uint32_t parentRegister, uint32_t targetHash,
                               uint32_t& outRegister, int32_t start);
// Pairs of a child and a hash equal to the CRC-32 of the child's name.
int32_t CountDirectChildMatches(const Transform& transform, int32_t hashCount, const uint32_t* hashes);
// The skeleton nodes below the node that match transforms below the
// transform, parent by parent.
int32_t CountSkeletonMatches(const Transform& transform, const Skeleton& skeleton, int32_t node,
                             uint32_t parentRegister);
void CollectTransformsDepthFirst(Transform& transform, std::vector<Transform*>& out);
// The transform under the root (the root included) that matches the most of
// the skeleton; null when none matches anything. hashes holds one id per
// skeleton node for the direct-child score.
Transform* FindBestSkeletonRoot(const Skeleton& skeleton, const uint32_t* hashes, Transform& root,
                                bool useSkeletonTree);

// ---- Bound fields and values ------------------------------------------------

enum BoundValueType : int32_t
{
    kBoundNotBindable = 0,
    kBoundFloat = 5,
    kBoundBool = 6,
    kBoundBehaviourEnabled = 7,
    kBoundMaterial = 8,
    kBoundObjectReference = 9,
};

// Meta flag of a type-tree node: a byte field that holds a bool.
constexpr uint32_t kTreatAsBoolMetaFlag = 1u << 8;
int32_t BindingTypeFromFieldType(const char* typeName, uint32_t metaFlags);

// A bound field: its byte offset in the engine object, or in the object's
// script object.
struct BoundFieldNode
{
    int32_t offset = 0;
    bool inScriptObject = false;
};
// Where the field lies now; null for a script field whose owner has no
// script object (such a binding counts as unbound). Script objects may move
// between collections: the address is only good until managed code runs.
void* BoundFieldAddress(Object& owner, const BoundFieldNode& field);

// x, y, z reordered for rotation orders 1-5, the fourth lane the first
// listed component; other orders copy the vector.
float4 PermuteByRotationOrder(const float4& vector, int32_t order);
bool Float3Differs(const float3& a, const float3& b);
int32_t ObjectInstanceId(const Object& object);

/*
 * Finds and orders animation bindings, and locates the transform whose subtree best fits a
 * skeleton. Path hashes are carried down the hierarchy as unfinished CRC-32 registers: each level
 * extends its parent's register, and only a finished copy is compared with a stored id.
 * FindBestSkeletonRoot scores candidate transforms with the match counters, which rely on that
 * hashing. The remaining functions classify, locate and compare bound values.
 */
#include "Runtime/Animation/Clips/AnimationBindingKeys.h"

#include <algorithm>
#include <cstring>

#include "Runtime/AnimationData/Skeleton.h"
#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"

void SortBindingEntries(AnimationBindingEntry* begin, AnimationBindingEntry* end)
{
    std::sort(begin, end,
              [](const AnimationBindingEntry& a, const AnimationBindingEntry& b)
              {
                  // Larger constness sorts first, which puts varying (3) before constant (2) and
                  // entries not seen (0) at the end.
                  if (a.info->constness != b.info->constness)
                      return a.info->constness > b.info->constness;
                  return GenericBindingLess(a.binding, b.binding);
              });
}

bool NamedBindingKeyEquals(const NamedBindingKey& a, const NamedBindingKey& b)
{
    // The integers are compared first, so most differing keys are settled without comparing
    // strings.
    return a.word0 == b.word0 && a.word1 == b.word1 && a.script == b.script && a.path == b.path &&
           a.attribute == b.attribute;
}

uint32_t ContinuePathHash(uint32_t state, const char* name)
{
    // The initial register stands for the empty path, so a child of the root hashes as "Hips" and
    // its own child as "Hips/Spine", with no leading slash.
    if (state != Crc32Begin())
        state = Crc32Update(state, "/", 1);
    return Crc32Update(state, name, std::strlen(name));
}

namespace
{
const char* ChildName(const Transform& child)
{
    const GameObject* go = child.GetGameObject();
    // A transform without a GameObject is matched by its own name.
    return go != nullptr ? go->GetName() : child.GetName();
}
} // namespace

Transform* FindChildByPathHash(const Transform& transform, uint32_t parentRegister, uint32_t targetHash,
                               uint32_t& outRegister, int32_t start)
{
    const size_t count = transform.GetChildrenCount();
    if (count == 0)
        return nullptr;
    // Relies on the early return above, as a count of zero would make the remainder undefined.
    // With 4 children and start 3 the order is 3, 0, 1, 2.
    const size_t first = start < 0 ? 0 : size_t(start) % count;
    for (size_t i = 0; i < count; ++i)
    {
        Transform* child = transform.GetChild((first + i) % count);
        const uint32_t state = ContinuePathHash(parentRegister, ChildName(*child));
        if (Crc32End(state) == targetHash)
        {
            // Passes on the unfinished register, not the hash, so that the caller can extend it
            // for the next level. It is left untouched when nothing matches.
            outRegister = state;
            return child;
        }
    }
    return nullptr;
}

int32_t CountDirectChildMatches(const Transform& transform, int32_t hashCount, const uint32_t* hashes)
{
    int32_t matches = 0;
    for (size_t c = 0; c < transform.GetChildrenCount(); ++c)
    {
        const uint32_t hash = ComputeCRC32OfString(ChildName(*transform.GetChild(c)));
        for (int32_t h = 0; h < hashCount; ++h)
            matches += hashes[h] == hash ? 1 : 0;
    }
    return matches;
}

int32_t CountSkeletonMatches(const Transform& transform, const Skeleton& skeleton, int32_t node,
                             uint32_t parentRegister)
{
    const Node* nodes = skeleton.m_Node.Get();
    const uint32_t* ids = skeleton.m_ID.Get();
    int32_t total = 0;
    int32_t found = 0;
    // Starting at the node itself relies on skeleton children being stored after their parent.
    for (uint32_t i = uint32_t(node < 0 ? 0 : node); i < skeleton.m_Count; ++i)
    {
        if (nodes[i].m_ParentId != node)
            continue;
        uint32_t childRegister = 0;
        // The number of children matched so far serves as the starting guess: when transforms and
        // nodes have the same order, each search hits on its first try.
        if (Transform* child = FindChildByPathHash(transform, parentRegister, ids[i], childRegister, found))
        {
            ++found;
            total += 1 + CountSkeletonMatches(*child, skeleton, int32_t(i), childRegister);
        }
    }
    return total;
}

void CollectTransformsDepthFirst(Transform& transform, std::vector<Transform*>& out)
{
    // Parents go in before their children; the early stop in FindBestSkeletonRoot depends on this
    // order.
    out.push_back(&transform);
    for (size_t c = 0; c < transform.GetChildrenCount(); ++c)
        CollectTransformsDepthFirst(*transform.GetChild(c), out);
}

Transform* FindBestSkeletonRoot(const Skeleton& skeleton, const uint32_t* hashes, Transform& root, bool useSkeletonTree)
{
    std::vector<Transform*> candidates;
    candidates.reserve(size_t(skeleton.m_Count) * 2);
    CollectTransformsDepthFirst(root, candidates);
    Transform* best = nullptr;
    int32_t bestScore = 0;
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        const Transform& candidate = *candidates[i];
        // In the tree score the candidate stands for node 0 with an empty path, so its own name
        // does not matter and only its descendants count.
        const int32_t score = useSkeletonTree ? CountSkeletonMatches(candidate, skeleton, 0, Crc32Begin())
                                              : CountDirectChildMatches(candidate, int32_t(skeleton.m_Count), hashes);
        // Strictly greater, so on a tie the candidate met first wins, and a score of 0 never does.
        if (score > bestScore)
        {
            bestScore = score;
            best = candidates[i];
        }
        // A later candidate has its descendants among the transforms still to come, so at one
        // match per transform it cannot do better. With 10 candidates and a score of 6 at index 3,
        // 10 - 3 - 1 = 6 ends the search.
        if (best != nullptr && size_t(bestScore) >= candidates.size() - i - 1)
            break;
    }
    return best;
}

int32_t BindingTypeFromFieldType(const char* typeName, uint32_t metaFlags)
{
    if (std::strcmp(typeName, "float") == 0)
        return kBoundFloat;
    if (std::strcmp(typeName, "bool") == 0)
        return kBoundBool;
    // A byte is bindable only when its meta flag marks it as a bool; a plain number in a byte is
    // refused.
    if (std::strcmp(typeName, "UInt8") == 0)
        return (metaFlags & kTreatAsBoolMetaFlag) != 0 ? kBoundBool : kBoundNotBindable;
    if (std::strcmp(typeName, "PPtr<Material>") == 0)
        return kBoundMaterial;
    if (std::strcmp(typeName, "PPtr<Sprite>") == 0)
        return kBoundObjectReference;
    return kBoundNotBindable;
}

void* BoundFieldAddress(Object& owner, const BoundFieldNode& field)
{
    if (!field.inScriptObject)
        return reinterpret_cast<char*>(&owner) + field.offset;
    // The handle is resolved on each call, because the script object's address can change.
    ScriptingObjectPtr script = owner.GetScriptingHandle().GetTarget();
    return script != nullptr ? reinterpret_cast<char*>(script) + field.offset : nullptr;
}

float4 PermuteByRotationOrder(const float4& v, int32_t order)
{
    // Order 4 turns (1, 2, 3, w) into (2, 3, 1, 2). Orders 1 to 5 overwrite the fourth lane, while
    // the default keeps it.
    switch (order)
    {
    case 1:
        return float4{v.x, v.z, v.y, v.x};
    case 2:
        return float4{v.z, v.x, v.y, v.z};
    case 3:
        return float4{v.y, v.x, v.z, v.y};
    case 4:
        return float4{v.y, v.z, v.x, v.y};
    case 5:
        return float4{v.z, v.y, v.x, v.z};
    default:
        return v;
    }
}

bool Float3Differs(const float3& a, const float3& b)
{
    // An exact comparison without tolerance: 0 and -0 count as equal, and a NaN differs even from
    // itself.
    return a.x != b.x || a.y != b.y || a.z != b.z;
}

int32_t ObjectInstanceId(const Object& object)
{
    return object.GetInstanceID();
}

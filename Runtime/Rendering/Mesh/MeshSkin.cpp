/*
 * Derives from a mesh's four-bone influences what skinning needs: reduced weights for two bones or
 * one, a check of the bone indices, and a bounding box for each bone. The reduced weights, the
 * highest bone index and the boxes are caches built on first use. Changing the skin therefore
 * calls for Mesh::ClearSkinCaches, and the data must be unshared before it, because it drops the
 * shared caches only when the mesh is their sole holder.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Rendering/Mesh/Mesh.h"

// Quality is the number of bones per vertex. For 4 the stored skin is returned directly; 2 and 1
// fill their cache on the first request. An empty skin, another quality or a cache that could not
// be allocated gives null. The pointer refers to the array itself, so it ends when the skin or
// cache is cleared.
const void* MeshSharedState::GetSkinWeights(int quality)
{
    if (skin.Empty())
        return nullptr;
    switch (quality)
    {
    case 4:
        return skin.Data();
    case 2:
        if (twoBoneCache.Empty() && twoBoneCache.Resize(skin.Size()))
        {
            for (size_t v = 0; v < skin.Size(); ++v)
            {
                const BoneInfluence& in = skin[v];
                // The first two weights are scaled to add up to 1 again: 0.5 and 0.3 give a scale
                // of 1.25 and become 0.625 and 0.375.
                const double sum = double(in.weight[0]) + double(in.weight[1]);
                // Both weights 0: the whole vertex goes to the first bone.
                const float scale = sum != 0.0 ? static_cast<float>(1.0 / sum) : 0.0f;
                BoneInfluence2& out = twoBoneCache[v];
                out.weight[0] = sum != 0.0 ? in.weight[0] * scale : 1.0f;
                out.weight[1] = in.weight[1] * scale;
                out.boneIndex[0] = in.boneIndex[0];
                out.boneIndex[1] = in.boneIndex[1];
            }
        }
        return twoBoneCache.Empty() ? nullptr : twoBoneCache.Data();
    case 1:
        // Only the bone index is stored; its weight is implicitly 1.
        if (oneBoneCache.Empty() && oneBoneCache.Resize(skin.Size()))
            for (size_t v = 0; v < skin.Size(); ++v)
                oneBoneCache[v] = skin[v].boneIndex[0];
        return oneBoneCache.Empty() ? nullptr : oneBoneCache.Data();
    default:
        return nullptr;
    }
}

void MeshSharedState::ClearSkinCaches()
{
    twoBoneCache.ClearDealloc();
    oneBoneCache.ClearDealloc();
}

// The shared caches stay when someone else holds the state, as pointers from GetSkinWeights may
// still be in use there. Setting m_MaxBoneIndex to -1 makes the next ValidateBoneIndices scan
// again.
void Mesh::ClearSkinCaches()
{
    m_BonesBounds.ClearDealloc();
    if (m_Shared->GetRefCount() == 1)
        m_Shared->ClearSkinCaches();
    m_MaxBoneIndex = -1;
    DeleteSkinBuffers();
}

// m_MaxBoneIndex is the highest bone index found, -1 before a scan or -2 for an unusable skin. The
// scan is thus done once, while boneCount is compared on each call: a highest index of 3 passes
// with 4 bones and fails with 3. An empty skin counts as 0 and needs at least one bone.
bool Mesh::ValidateBoneIndices(int boneCount)
{
    if (m_MaxBoneIndex == -2)
        return false;
    if (m_MaxBoneIndex >= 0)
        return m_MaxBoneIndex < boneCount;
    // Set before the scan so that each early return leaves the failure recorded.
    m_MaxBoneIndex = -2;
    int32_t highest = 0;
    for (const BoneInfluence& influence : m_Shared->skin)
    {
        for (int32_t index : influence.boneIndex)
        {
            if (index < 0)
                return false;
            highest = std::max(highest, index);
        }
        // Stored weights are outside data: a weight that is not a finite number makes the skin unusable.
        for (float weight : influence.weight)
            if (!std::isfinite(weight))
                return false;
    }
    m_MaxBoneIndex = highest;
    return highest < boneCount;
}

// Builds one box per bind pose, in the space that pose maps vertices to. Bad bone indices give an
// empty array, while unreadable positions leave each box as constructed.
const DynamicArray<MinMaxAABB>& Mesh::GetBonesBounds()
{
    const size_t boneCount = m_Shared->bindPoses.Size();
    // The size serves as the sign that the cache is filled. A mesh without bind poses returns its
    // empty array here, with no error.
    if (m_BonesBounds.Size() == boneCount)
        return m_BonesBounds;
    if (!ValidateBoneIndices(static_cast<int>(boneCount)))
    {
        ErrorStringObject("Bone influences index is not within the number of bones.", this);
        m_BonesBounds.ClearDealloc();
        return m_BonesBounds;
    }
    if (!m_BonesBounds.Resize(boneCount, MinMaxAABB()))
        return m_BonesBounds;
    const VertexData& data = GetVertexData();
    const uint8_t* positions = data.GetChannelPointer(kShaderChannelPosition);
    const DynamicArray<BoneInfluence>& skin = m_Shared->skin;
    if (positions == nullptr || data.GetChannel(kShaderChannelPosition).format != kChannelFormatFloat ||
        data.GetChannel(kShaderChannelPosition).dimension < 3)
        return m_BonesBounds;
    const uint32_t stride = data.GetChannelStride(kShaderChannelPosition);
    const size_t count = std::min<size_t>(skin.Size(), data.GetVertexCount());
    DynamicArray<Vector3f> low(kMemTempAlloc), high(kMemTempAlloc);
    if (!low.Resize(count) || !high.Resize(count))
        return m_BonesBounds;
    for (size_t v = 0; v < count; ++v)
    {
        memcpy(&low[v], positions + v * stride, sizeof(Vector3f));
        high[v] = low[v];
    }
    // Each offset is applied to the base position on its own, not added to the other shapes. A
    // vertex at x = 1 with offsets +2 and -3 gets the range -2 to 3.
    for (const BlendShapeVertex& offset : m_Shapes.vertices)
    {
        if (offset.index >= count)
            continue;
        MinMaxAABB box(low[offset.index], high[offset.index]);
        Vector3f moved;
        memcpy(&moved, positions + size_t(offset.index) * stride, sizeof(Vector3f));
        box.Encapsulate(moved + offset.vertex);
        low[offset.index] = box.m_Min;
        high[offset.index] = box.m_Max;
    }
    const bool withShapes = !m_Shapes.vertices.Empty();
    for (size_t v = 0; v < count; ++v)
        for (int k = 0; k < 4; ++k)
        {
            // Influences with a weight of zero or less do not widen the bone's box.
            if (!(skin[v].weight[k] > 0.0f))
                continue;
            const Matrix4x4f& pose = m_Shared->bindPoses[static_cast<size_t>(skin[v].boneIndex[k])];
            MinMaxAABB& box = m_BonesBounds[static_cast<size_t>(skin[v].boneIndex[k])];
            box.Encapsulate(pose.MultiplyPoint3(low[v]));
            if (withShapes)
                box.Encapsulate(pose.MultiplyPoint3(high[v]));
        }
    return m_BonesBounds;
}

// A count of 0 removes the skin and succeeds. Otherwise there must be one entry per vertex; on a
// mismatch the old skin stays, though its caches are already cleared and will be rebuilt on
// demand.
bool Mesh::SetBoneWeights(const BoneInfluence* weights, size_t count)
{
    UnshareData();
    ClearSkinCaches();
    if (count > 0)
    {
        if (count != GetVertexCount() || weights == nullptr)
        {
            ErrorStringObject("Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the "
                              "Mesh.vertices array.",
                              this);
            return false;
        }
        m_Shared->skin.Assign(weights, count);
        NotifyUsers(kOnDidModifyMesh);
    }
    else
    {
        m_Shared->skin.ClearDealloc();
    }
    FormatVerticesForDevice();
    return true;
}

void Mesh::SetBindPoses(const Matrix4x4f* matrices, size_t count)
{
    UnshareData();
    // A null array counts as empty whatever count says, so it removes the bind poses.
    if (matrices == nullptr)
        count = 0;
    m_Shared->bindPoses.Assign(matrices, count);
}

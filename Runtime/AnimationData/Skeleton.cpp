/*
 * Builds and copies skeletons and poses in memory from a BlobAllocator, converts poses between
 * parent-relative and global transforms, and derives the axis frames of nodes. The conversions
 * rely on parents having smaller indices than their children, with -1 as the parent of a root.
 * Whole-pose functions cover the full skeleton, while node and chain functions work on the joints
 * from a node up to stop and need the global of stop's parent to be current. The conversions do
 * not compare a pose's count with the skeleton's, so a pose must hold an element for every node
 * they visit.
 */
#include "Runtime/AnimationData/Skeleton.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
constexpr float kSmallW = AnimationConstants::FromBits(0x358637bd); // 1e-6

// Null means either a zero count or a failed allocation. Callers treat both alike: they leave the
// matching count at 0, so count and pointer agree.
template <class T> T* NewElements(BlobAllocator& allocator, uint32_t count, size_t alignment)
{
    if (count == 0)
        return nullptr;
    void* memory = allocator.Allocate(size_t(count) * sizeof(T), alignment);
    if (memory == nullptr)
        return nullptr;
    T* elements = static_cast<T*>(memory);
    // The allocator hands out raw memory, so each element is constructed in place to get its
    // default values.
    for (uint32_t i = 0; i < count; ++i)
        new (elements + i) T();
    return elements;
}

// A failed element allocation still returns a pose, with m_Count 0; only a failure of the pose
// itself gives null. Callers that need the elements must check the count too.
template <class T> SkeletonPoseT<T>* NewPose(const Skeleton& skeleton, BlobAllocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(SkeletonPoseT<T>), 4);
    if (memory == nullptr)
        return nullptr;
    SkeletonPoseT<T>* pose = new (memory) SkeletonPoseT<T>();
    T* elements = NewElements<T>(allocator, skeleton.m_Count, 16);
    if (elements != nullptr)
    {
        pose->m_X.Set(elements);
        pose->m_Count = skeleton.m_Count;
    }
    return pose;
}

int32_t ParentOf(const Skeleton& skeleton, int32_t node)
{
    return skeleton.m_Node.Get()[node].m_ParentId;
}

const Axes* AxesOf(const Skeleton& skeleton, int32_t node)
{
    const int32_t id = skeleton.m_Node.Get()[node].m_AxesId;
    return id == -1 ? nullptr : skeleton.m_AxesArray.Get() + id;
}

// Divides the vector part by w, which gives the axis times the tangent of half the angle: a
// quarter turn about X, (0.7071, 0, 0, 0.7071), becomes (1, 0, 0, 1). Near a half turn w
// approaches 0, so the divisor is held at 1e-6 to keep the result finite.
float4 HalfTangents(const float4& q)
{
    const float divisor = std::fabs(q.w) < kSmallW ? kSmallW : q.w;
    return float4{q.x / divisor, q.y / divisor, q.z / divisor, q.w / divisor};
}

// The code's magnitude picks X, Y or Z and its sign the direction. Whatever has no case of its
// own, -3 included, yields -Z, so the caller has to filter out 0, its mark for no fixed axis.
float3 UnitAxisForCode(int32_t code)
{
    switch (code)
    {
    case -2:
        return float3{0.0f, -1.0f, 0.0f, 0.0f};
    case -1:
        return float3{-1.0f, 0.0f, 0.0f, 0.0f};
    case 1:
        return float3{1.0f, 0.0f, 0.0f, 0.0f};
    case 2:
        return float3{0.0f, 1.0f, 0.0f, 0.0f};
    case 3:
        return float3{0.0f, 0.0f, 1.0f, 0.0f};
    default:
        return float3{0.0f, 0.0f, -1.0f, 0.0f};
    }
}
} // namespace

Skeleton* CreateSkeleton(uint32_t nodeCount, uint32_t axesCount, BlobAllocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(Skeleton), 4);
    if (memory == nullptr)
        return nullptr;
    Skeleton* skeleton = new (memory) Skeleton();
    Node* nodes = NewElements<Node>(allocator, nodeCount, 4);
    uint32_t* ids = NewElements<uint32_t>(allocator, nodeCount, 4);
    // Nodes and ids share one count, so they are published together or not at all. The axes have
    // their own count and may be present without them.
    if (nodes != nullptr && ids != nullptr)
    {
        skeleton->m_Node.Set(nodes);
        skeleton->m_ID.Set(ids);
        skeleton->m_Count = nodeCount;
    }
    if (Axes* axes = NewElements<Axes>(allocator, axesCount, 16))
    {
        skeleton->m_AxesArray.Set(axes);
        skeleton->m_AxesCount = axesCount;
    }
    return skeleton;
}

// Copies into the arrays destination already has and never allocates. Node axes ids are copied
// unchanged, so destination needs room for every Axes the copied nodes refer to.
void CopySkeleton(const Skeleton& source, Skeleton& destination)
{
    const uint32_t count = std::min(source.m_Count, destination.m_Count);
    const uint32_t axesCount = std::min(source.m_AxesCount, destination.m_AxesCount);
    for (uint32_t i = 0; i < count; ++i)
    {
        destination.m_Node.Get()[i] = source.m_Node.Get()[i];
        destination.m_ID.Get()[i] = source.m_ID.Get()[i];
    }
    for (uint32_t i = 0; i < axesCount; ++i)
        destination.m_AxesArray.Get()[i] = source.m_AxesArray.Get()[i];
    // The counts shrink to what was copied: 5 nodes copied into room for 8 leave a count of 5, and
    // a later copy cannot use the other 3 places.
    destination.m_Count = count;
    destination.m_AxesCount = axesCount;
}

// Linear search; with duplicate ids the lowest index wins.
int32_t FindSkeletonNodeById(const Skeleton& skeleton, uint32_t id)
{
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
        if (skeleton.m_ID.Get()[i] == id)
            return int32_t(i);
    return -1;
}

// out needs a.m_Count places and receives, for each node of a, its index in b or -1. Each entry is
// a full search of b, so the cost grows with the product of both counts.
void MapSkeletonNodesById(int32_t* out, const Skeleton& a, const Skeleton& b)
{
    for (uint32_t i = 0; i < a.m_Count; ++i)
        out[i] = FindSkeletonNodeById(b, a.m_ID.Get()[i]);
}

// Turns a source-to-target map into a target-to-source one: {1, -1, 0} with outCount 3 becomes {2,
// 0, -1}. Targets that nothing maps to stay -1, entries out of range are skipped, and if two
// sources share a target the later one wins.
void InvertNodeIndexMap(int32_t* out, const int32_t* map, uint32_t mapCount, uint32_t outCount)
{
    for (uint32_t i = 0; i < outCount; ++i)
        out[i] = -1;
    for (uint32_t i = 0; i < mapCount; ++i)
        if (map[i] >= 0 && uint32_t(map[i]) < outCount)
            out[map[i]] = int32_t(i);
}

SkeletonPose* CreateSkeletonPose(const Skeleton& skeleton, BlobAllocator& allocator)
{
    return NewPose<xform>(skeleton, allocator);
}

SkeletonMatrixPose* CreateMatrixPose(const Skeleton& skeleton, BlobAllocator& allocator)
{
    return NewPose<matrix3x4>(skeleton, allocator);
}

void DestroySkeletonPose(SkeletonPose* pose, BlobAllocator& allocator)
{
    if (pose == nullptr)
        return;
    // The elements go first because their address is stored in the pose itself. They are null when
    // the pose was made with no elements.
    if (!pose->m_X.IsNull())
        allocator.Deallocate(pose->m_X.Get());
    allocator.Deallocate(pose);
}

// Copies the common prefix; destination keeps its count and any transforms beyond it.
void CopySkeletonPose(const SkeletonPose& source, SkeletonPose& destination)
{
    const uint32_t count = std::min(source.m_Count, destination.m_Count);
    for (uint32_t i = 0; i < count; ++i)
        destination.m_X.Get()[i] = source.m_X.Get()[i];
}

// map goes from source index to destination index, and a negative entry skips that node.
// Destination nodes that no entry names keep their transforms.
void CopySkeletonPoseByIndex(const SkeletonPose& source, SkeletonPose& destination, uint32_t count, const int32_t* map)
{
    for (uint32_t i = 0; i < count && i < source.m_Count; ++i)
        if (map[i] >= 0 && uint32_t(map[i]) < destination.m_Count)
            destination.m_X.Get()[map[i]] = source.m_X.Get()[i];
}

// Matches nodes by id, so the skeletons may differ in order and size. Nodes of b without a
// counterpart in a keep their transforms.
void CopySkeletonPoseByIds(const Skeleton& a, const SkeletonPose& poseA, const Skeleton& b, SkeletonPose& poseB)
{
    for (uint32_t i = 0; i < a.m_Count && i < poseA.m_Count; ++i)
    {
        const int32_t j = FindSkeletonNodeById(b, a.m_ID.Get()[i]);
        if (j >= 0 && uint32_t(j) < poseB.m_Count)
            poseB.m_X.Get()[j] = poseA.m_X.Get()[i];
    }
}

void PoseToMatrices(const SkeletonPose& pose, SkeletonMatrixPose& matrices)
{
    const uint32_t count = std::min(pose.m_Count, matrices.m_Count);
    for (uint32_t i = 0; i < count; ++i)
        matrices.m_X.Get()[i] = XFormToMatrix3x4(pose.m_X.Get()[i]);
}

void LocalToGlobalPose(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global)
{
    if (skeleton.m_Count == 0)
        return;
    const xform* l = local.m_X.Get();
    xform* g = global.m_X.Get();
    g[0] = l[0];
    // Ascending order means g[parent] is already global when a child reads it. It also lets local
    // and global be the same pose, since l[i] is read before g[i] replaces it.
    for (uint32_t i = 1; i < skeleton.m_Count; ++i)
    {
        const int32_t parent = ParentOf(skeleton, int32_t(i));
        g[i] = parent == -1 ? l[i] : XFormCompose(g[parent], l[i]);
    }
}

void LocalToGlobalMatrixPose(const Skeleton& skeleton, const SkeletonMatrixPose& local, SkeletonMatrixPose& global)
{
    if (skeleton.m_Count == 0)
        return;
    const matrix3x4* l = local.m_X.Get();
    matrix3x4* g = global.m_X.Get();
    g[0] = l[0];
    for (uint32_t i = 1; i < skeleton.m_Count; ++i)
    {
        const int32_t parent = ParentOf(skeleton, int32_t(i));
        // Copied before the slot is written, so this version can also run in place.
        const matrix3x4 value = l[i];
        g[i] = parent == -1 ? value : Matrix3x4Compose(g[parent], value);
    }
}

void GlobalToLocalPose(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local)
{
    if (skeleton.m_Count == 0)
        return;
    const xform* g = global.m_X.Get();
    xform* l = local.m_X.Get();
    // Needs two separate poses: going upwards, a shared one would have its parents turned local
    // before their children read them as global.
    for (uint32_t i = 1; i < skeleton.m_Count; ++i)
    {
        const int32_t parent = ParentOf(skeleton, int32_t(i));
        l[i] = parent == -1 ? g[i] : XFormRelative(g[parent], g[i]);
    }
    l[0] = g[0];
}

// Rebuilds the globals from stop down to node. In a chain 0-1-2-3, node 3 with stop 1 rewrites 1,
// 2 and 3 from the existing global of 0. If stop is not on the way up, the walk goes on to the
// root.
void LocalToGlobalNode(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t node,
                       int32_t stop)
{
    const int32_t parent = ParentOf(skeleton, node);
    if (parent == -1)
    {
        global.m_X.Get()[node] = local.m_X.Get()[node];
        return;
    }
    // The ancestors come first, since the composition below reads the parent's new global.
    if (node != stop)
        LocalToGlobalNode(skeleton, local, global, parent, stop);
    global.m_X.Get()[node] = XFormCompose(global.m_X.Get()[parent], local.m_X.Get()[node]);
}

// Reads globals and rewrites the locals of node, stop and the joints between them. Offsets and
// scales are rederived along with rotations, so the globals of these joints and of stop's parent
// must all be valid.
void GlobalToLocalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t node,
                        int32_t stop)
{
    for (;;)
    {
        const int32_t parent = ParentOf(skeleton, node);
        if (parent == -1)
        {
            local.m_X.Get()[node] = global.m_X.Get()[node];
            return;
        }
        local.m_X.Get()[node] = XFormRelative(global.m_X.Get()[parent], global.m_X.Get()[node]);
        if (node == stop)
            return;
        node = parent;
    }
}

// Rotation-only form of LocalToGlobalNode: global translations and scales stay as they were, and
// scale signs have no effect on the result.
void LocalToGlobalRotationNode(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t node,
                               int32_t stop)
{
    const int32_t parent = ParentOf(skeleton, node);
    if (parent == -1)
    {
        global.m_X.Get()[node].q = local.m_X.Get()[node].q;
        return;
    }
    if (node != stop)
        LocalToGlobalRotationNode(skeleton, local, global, parent, stop);
    global.m_X.Get()[node].q = NormalizeFast(QuaternionProduct(global.m_X.Get()[parent].q, local.m_X.Get()[node].q));
}

namespace
{
void LocalRotationFromGlobal(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t node)
{
    const int32_t parent = ParentOf(skeleton, node);
    if (parent == -1)
        local.m_X.Get()[node].q = global.m_X.Get()[node].q;
    else
        local.m_X.Get()[node].q =
            NormalizeFast(QuaternionProduct(QuaternionConjugate(global.m_X.Get()[parent].q), global.m_X.Get()[node].q));
}
} // namespace

void GlobalToLocalRotations(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local)
{
    if (skeleton.m_Count == 0)
        return;
    // Runs from last to first so that a parent is still global when its children read it, which
    // allows working in place. The early return above keeps the unsigned m_Count - 1 from
    // wrapping; with one node the loop does not run.
    for (uint32_t i = skeleton.m_Count - 1; i >= 1; --i)
        LocalRotationFromGlobal(skeleton, global, local, int32_t(i));
    local.m_X.Get()[0].q = global.m_X.Get()[0].q;
}

void GlobalToLocalRotationChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t node,
                                int32_t stop)
{
    for (;;)
    {
        const int32_t parent = ParentOf(skeleton, node);
        LocalRotationFromGlobal(skeleton, global, local, node);
        if (parent == -1 || node == stop)
            return;
        node = parent;
    }
}

// Walks from the node to the root, taking in each ancestor's rotation and the signs of its scale.
// The node's own scale is ignored because it acts only below the node. The product is not
// renormalized.
float4 GlobalRotationWithMirroring(const Skeleton& skeleton, const SkeletonPose& local, int32_t node)
{
    const xform* l = local.m_X.Get();
    float4 c = l[node].q;
    for (int32_t a = ParentOf(skeleton, node); a != -1; a = ParentOf(skeleton, a))
    {
        // signbit also counts -0.0 as negative, so a scale of zero still has a definite side.
        const float sx = std::signbit(l[a].s.x) ? -1.0f : 1.0f;
        const float sy = std::signbit(l[a].s.y) ? -1.0f : 1.0f;
        const float sz = std::signbit(l[a].s.z) ? -1.0f : 1.0f;
        // A component flips when the other two axes differ in sign: scale (-1, 1, 1) negates y and
        // z and keeps x, as a mirror across the YZ plane does to a rotation. With all three
        // negative nothing flips.
        if (sy * sz < 0.0f)
            c.x = -c.x;
        if (sx * sz < 0.0f)
            c.y = -c.y;
        if (sx * sy < 0.0f)
            c.z = -c.z;
        c = QuaternionProduct(l[a].q, c);
    }
    return c;
}

float4 GetNodeAxisValues(const Skeleton& skeleton, const SkeletonPose& pose, int32_t node)
{
    const float4 q = pose.m_X.Get()[node].q;
    if (const Axes* axes = AxesOf(skeleton, node))
        return QuaternionToAxisValues(q, *axes);
    return HalfTangents(q);
}

void SetNodeAxisValues(const Skeleton& skeleton, SkeletonPose& pose, const float4& values, int32_t node)
{
    float4 q;
    if (const Axes* axes = AxesOf(skeleton, node))
        q = AxisValuesToQuaternion(values, *axes);
    else
        q = NormalizeFast(float4{values.x, values.y, values.z, 1.0f});
    pose.m_X.Get()[node].q = q;
}

void SetupAxesFromBoneDescription(Skeleton& skeleton, const SkeletonPose& globalReference,
                                  const AxesBoneDescription& description, int32_t node, int32_t child, bool keepSide,
                                  float lengthFactor)
{
    const int32_t axesId = skeleton.m_Node.Get()[node].m_AxesId;
    if (axesId == -1)
        return;
    Axes& axes = skeleton.m_AxesArray.Get()[axesId];
    const xform* p = globalReference.m_X.Get();

    axes.m_Limit.m_Min = description.lowerLimits * kDegreesToRadians;
    axes.m_Limit.m_Max = description.upperLimits * kDegreesToRadians;
    // Limits are angles about three axes, so the fourth component is cleared after scaling.
    axes.m_Limit.m_Min.w = 0.0f;
    axes.m_Limit.m_Max.w = 0.0f;
    axes.m_Sgn = description.signs;
    float4 pre = description.preRotation;
    if (!keepSide)
    {
        axes.m_Sgn = axes.m_Sgn * float3{-1.0f, 1.0f, -1.0f, 0.0f};
        // Negating w alone gives the inverse rotation, because (x, y, z, -w) and (-x, -y, -z, w)
        // are the same rotation.
        pre.w = -pre.w;
    }
    axes.m_Type = uint32_t(description.axesType);
    axes.m_Length = 1.0f;

    float3 x{1.0f, 0.0f, 0.0f, 0.0f};
    float3 y{0.0f, 0.0f, 1.0f, 0.0f};
    float3 z{0.0f, 1.0f, 0.0f, 0.0f};
    const float3 reference{description.referenceDirection.x, description.referenceDirection.y,
                           description.referenceDirection.z, 0.0f};
    if (child != -1)
    {
        float3 d = (p[child].t - p[node].t) * lengthFactor;
        d.w = 0.0f;
        const float length = Length3(d);
        const float3 w = Cross(reference, d);
        const float wLength = Length3(w);
        // Fails when the child sits on the node or lies along the reference direction, where no
        // perpendicular exists. The basis set above and a length of 1 then stay.
        if (length > 1e-30f && wLength > 1e-30f)
        {
            x = d * (1.0f / length);
            y = w * (1.0f / wLength);
            z = Cross(x, y);
            axes.m_Length = length;
        }
    }
    // A fixed axis replaces the direction found from the child but keeps the length measured from
    // it.
    if (description.fixedAxis != 0)
    {
        const float3 e = UnitAxisForCode(description.fixedAxis);
        const float3 c2 = Cross(reference, e);
        const float c2Length = Length3(c2);
        if (c2Length > 1e-30f)
        {
            x = e;
            y = c2 * (1.0f / c2Length);
            z = Cross(x, y);
        }
    }
    axes.m_Length = std::fabs(lengthFactor) * axes.m_Length;

    const float4 basis = QuaternionFromBasis(x, y, z);
    // Expresses the basis in the node's own frame, so the node's global rotation times m_PostQ
    // gives the basis back, with its X axis along the bone. AlignBoneDirection relies on this.
    axes.m_PostQ = NormalizeFast(QuaternionProduct(QuaternionConjugate(p[node].q), basis));
    const int32_t parent = skeleton.m_Node.Get()[node].m_ParentId;
    const float4 parentQ = parent == -1 ? float4{0.0f, 0.0f, 0.0f, 1.0f} : p[parent].q;
    // The same basis, turned by pre and seen from the parent's frame; a root uses identity as its
    // parent rotation.
    axes.m_PreQ = NormalizeFast(QuaternionProduct(QuaternionProduct(QuaternionConjugate(parentQ), pre), basis));
}

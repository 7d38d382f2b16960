// World-space queries and world setters of a TransformTree: every query walks
// from a node up through its ancestors over the local-transform and parents
// arrays; every inverse is applied level by level, the root's first. A move
// that keeps a world pose converts through world-to-local values kept per node.

#include <cstring>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Objects/Transform/TransformMath.h"
#include "Runtime/Objects/Transform/TransformTree.h"

using namespace TransformMath;

namespace
{
// The chain node, parent, ..., root of a node, for the root-first walks.
class AncestorPath
{
public:
    // Walks the parent links twice, first to size the storage and then to fill it. For node 5 with
    // parent 2 and root 0 the path is {5, 2, 0}. It is a snapshot: it must not outlive a change of
    // the parents array.
    AncestorPath(const TransformTree& tree, int node)
    {
        int count = 0;
        for (int n = node; n != -1; n = tree.parents[n])
            ++count;
        m_Nodes = m_Inline;
        if (count > kInlineCount)
        {
            void* block = LabelAlloc(sizeof(int) * static_cast<size_t>(count), alignof(int), kMemTempAlloc,
                                     kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
            if (block)
                m_Nodes = static_cast<int*>(block);
            else
                count = 0;
        }
        // The fill stops at count, so it cannot write past the storage chosen above.
        m_Count = count;
        int i = 0;
        for (int n = node; n != -1 && i < count; n = tree.parents[n])
            m_Nodes[i++] = n;
    }
    ~AncestorPath()
    {
        // The pointer itself tells who owns the storage. It leaves m_Inline only when a block was
        // obtained, so a short path, or a block that could not be made, frees nothing here.
        if (m_Nodes != m_Inline)
            LabelFree(m_Nodes, kMemTempAlloc);
    }
    // A copied m_Nodes would point into the other object's inline array, or have both destructors
    // free the same block.
    AncestorPath(const AncestorPath&) = delete;
    AncestorPath& operator=(const AncestorPath&) = delete;

    // Number of levels; index 0 is the node itself, Count() - 1 the root.
    int Count() const { return m_Count; }
    int operator[](int i) const { return m_Nodes[i]; }

private:
    // Up to 64 levels need no allocation; a chain of 65 takes a temporary block.
    static constexpr int kInlineCount = 64;
    int m_Inline[kInlineCount];
    int* m_Nodes;
    int m_Count;
};

const TransformLocal& Local(const TransformTree& tree, int node)
{
    return tree.localTransforms[node];
}

Matrix3x3f RotationScaleOf(const TransformLocal& local)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(ToQuaternion(Load(local.rotation)), m);
    m.Scale(ToVector3(Load(local.scale)));
    return m;
}

// S⁻¹·Rᵀ of one level, with the safe reciprocal of the scale.
Matrix3x3f InverseRotationScaleOf(const TransformLocal& local)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(ToQuaternion(Conjugate(Load(local.rotation))), m);
    const Vector3f inverseScale = ToVector3(SafeReciprocal(Load(local.scale)));
    // S⁻¹ stands on the left, so it scales rows, not columns: with scale (2, 4, 1) the rows of Rᵀ
    // are multiplied by 0.5, 0.25 and 1. Scaling the columns would give Rᵀ·S⁻¹, which undoes the
    // two steps in the wrong order.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            m.Get(r, c) *= inverseScale[r];
    return m;
}

Matrix3x3f Multiply(const Matrix3x3f& a, const Matrix3x3f& b)
{
    // Works on a copy, so callers may assign the result to one of the operands, as the chain walks
    // do with m.
    Matrix3x3f out = a;
    out *= b;
    return out;
}

// The inverse of the world rotation-scale matrix of a node, level by level.
Matrix3x3f InverseWorldRotationScale(const TransformTree& tree, int node)
{
    // The inverse of a product is the product of the inverses in reverse order, so the node's
    // factor stays leftmost and each ancestor's is appended on the right. That lets this walk go
    // upwards without an AncestorPath.
    Matrix3x3f m = InverseRotationScaleOf(Local(tree, node));
    for (int a = tree.parents[node]; a != -1; a = tree.parents[a])
        m = Multiply(m, InverseRotationScaleOf(Local(tree, a)));
    return m;
}

float4 WorldPosition(const TransformTree& tree, int node)
{
    // Starts from the node's own position, which its own scale and rotation do not affect; only
    // ancestors act on it. A child at x = 1 under an unrotated root at x = 10 with scale 2 gives
    // 10 + 2 · 1 = 12.
    float4 p = Load(Local(tree, node).position);
    for (int a = tree.parents[node]; a != -1; a = tree.parents[a])
    {
        const TransformLocal& l = Local(tree, a);
        p = _mm_add_ps(Load(l.position), Rotate(Load(l.rotation), _mm_mul_ps(Load(l.scale), p)));
    }
    return p;
}

float4 WorldRotation(const TransformTree& tree, int node)
{
    float4 q = Load(Local(tree, node).rotation);
    for (int a = tree.parents[node]; a != -1; a = tree.parents[a])
    {
        const TransformLocal& l = Local(tree, a);
        // An ancestor scales before it rotates, so its mirror is applied to the rotation gathered
        // so far and its own rotation is then multiplied on the left. The node's own scale plays
        // no part in its world rotation.
        q = QuaternionMultiply(Load(l.rotation), MirrorRotation(q, Load(l.scale)));
    }
    return q;
}

// p through the node and every ancestor; withTranslation false for vectors.
float4 TransformUp(const TransformTree& tree, int node, float4 p, bool withTranslation)
{
    // Begins at the node itself, unlike WorldPosition, because p is given in the node's space and
    // so passes through the node's own scale, rotation and position as well.
    for (int n = node; n != -1; n = tree.parents[n])
    {
        const TransformLocal& l = Local(tree, n);
        p = Rotate(Load(l.rotation), _mm_mul_ps(Load(l.scale), p));
        if (withTranslation)
            p = _mm_add_ps(p, Load(l.position));
    }
    return p;
}

// The inverse of TransformUp, applied root first.
float4 InverseTransformDown(const TransformTree& tree, int node, float4 p, bool withTranslation)
{
    // The root was applied last on the way up, so it has to be undone first. Parent links lead
    // only upwards, hence the recorded path read from its end.
    const AncestorPath path(tree, node);
    for (int i = path.Count() - 1; i >= 0; --i)
    {
        const TransformLocal& l = Local(tree, path[i]);
        if (withTranslation)
            p = _mm_sub_ps(p, Load(l.position));
        // Each level reverses TransformUp's steps: subtract the position, undo the rotation, then
        // undo the scale. World x = 12 under an unrotated root at 10 with scale 2 becomes (12 -
        // 10) · 0.5 = 1.
        p = _mm_mul_ps(SafeReciprocal(Load(l.scale)), Rotate(Conjugate(Load(l.rotation)), p));
    }
    return p;
}

Matrix4x4f LevelMatrix(const TransformLocal& l)
{
    Matrix4x4f m;
    m.SetTRS(ToVector3(Load(l.position)), ToQuaternion(Load(l.rotation)), ToVector3(Load(l.scale)));
    return m;
}

// S⁻¹·Rᵀ·T(-p) of one level.
Matrix4x4f InverseLevelMatrix(const TransformLocal& l)
{
    Matrix4x4f m;
    m.SetTRInverse(ToVector3(Load(l.position)), ToQuaternion(Load(l.rotation)));
    const Vector3f inverseScale = ToVector3(SafeReciprocal(Load(l.scale)));
    // The loop covers the fourth column too, because the translation -Rᵀ·p must also be divided by
    // the scale; the last row is left alone. With position x = 10, scale 2 and no rotation the
    // translation goes from -10 to -5, and 12 maps to 12 · 0.5 - 5 = 1.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r)
            m.Get(r, c) *= inverseScale[r];
    return m;
}

// The local scale that best keeps a world scale under a parent: the diagonal
// of R(local)⁻¹ · (parent's world RS)⁻¹ · R(world) · worldScale, the parent's
// factor left out for a root.
Vector3f BestLocalScale(const Matrix3x3f* parentInverse, const Quaternionf& worldRotation,
                        const Matrix3x3f& worldScaleMatrix, const Quaternionf& localRotation)
{
    // World rotation times world scale matrix rebuilds the wanted world rotation-scale matrix; the
    // steps below take the parent's part and then the local rotation off its left side. Under an
    // unrotated parent of scale 2, a world scale of 6 comes out as 3.
    Matrix3x3f worldRotationMatrix;
    QuaternionToMatrix3x3(worldRotation, worldRotationMatrix);
    Matrix3x3f m = Multiply(worldRotationMatrix, worldScaleMatrix);
    if (parentInverse != nullptr)
        m = Multiply(*parentInverse, m);
    Matrix3x3f inverseLocalRotation;
    // The conjugate is the inverse only for a unit quaternion, so callers normalise localRotation
    // before they call.
    QuaternionToMatrix3x3(Conjugate(localRotation), inverseLocalRotation);
    m = Multiply(inverseLocalRotation, m);
    // A node stores three scale factors, so any skew left in the off-diagonal elements is dropped.
    // This is why the world scale is matched only as well as possible under a rotated parent with
    // non-uniform scale.
    return Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
}
} // namespace

// ---------------------------------------------------------------------------
// Queries

Vector3f TransformTree::GetWorldPosition(int node) const
{
    return ToVector3(WorldPosition(*this, node));
}

Quaternionf TransformTree::GetWorldRotation(int node) const
{
    return ToQuaternion(WorldRotation(*this, node));
}

// Does the work of WorldPosition and WorldRotation in one walk, with the same steps per level. A
// change to the rule in one of them has to be made here too.
void TransformTree::GetWorldPositionAndRotation(int node, Vector3f& position, Quaternionf& rotation) const
{
    float4 p = Load(localTransforms[node].position);
    float4 q = Load(localTransforms[node].rotation);
    for (int a = parents[node]; a != -1; a = parents[a])
    {
        const TransformLocal& l = localTransforms[a];
        const float4 r = Load(l.rotation);
        const float4 s = Load(l.scale);
        p = _mm_add_ps(Load(l.position), Rotate(r, _mm_mul_ps(s, p)));
        q = QuaternionMultiply(r, MirrorRotation(q, s));
    }
    position = ToVector3(p);
    rotation = ToQuaternion(q);
}

// Returns a full matrix because a non-uniform scale above a rotated child produces skew, which a
// rotation and three factors cannot express. Ancestors multiply on the left, so the node's own
// level acts first.
Matrix3x3f TransformTree::GetWorldRotationScale(int node) const
{
    Matrix3x3f m = RotationScaleOf(localTransforms[node]);
    for (int a = parents[node]; a != -1; a = parents[a])
        m = Multiply(RotationScaleOf(localTransforms[a]), m);
    return m;
}

// Takes the world rotation off the left of the rotation-scale matrix, leaving scale and skew.
// Multiplying the result by the world rotation again restores the full matrix, which is how
// BestLocalScale uses a matrix of this form.
Matrix3x3f TransformTree::GetWorldScaleMatrix(int node) const
{
    Matrix3x3f inverseRotation;
    QuaternionToMatrix3x3(ToQuaternion(Conjugate(WorldRotation(*this, node))), inverseRotation);
    return Multiply(inverseRotation, GetWorldRotationScale(node));
}

Matrix4x4f TransformTree::CalculateLocalToWorld(int node) const
{
    Matrix4x4f m = LevelMatrix(localTransforms[node]);
    for (int a = parents[node]; a != -1; a = parents[a])
    {
        Matrix4x4f product;
        // m is an input here, so the product goes to a separate matrix before it replaces m.
        MultiplyMatrices3x4(LevelMatrix(localTransforms[a]), m, product);
        m = product;
    }
    return m;
}

// Appends each ancestor's inverse on the right, the reverse of the order in CalculateLocalToWorld,
// so a world point meets the root's inverse first.
Matrix4x4f TransformTree::CalculateWorldToLocal(int node) const
{
    Matrix4x4f m = InverseLevelMatrix(localTransforms[node]);
    for (int a = parents[node]; a != -1; a = parents[a])
    {
        Matrix4x4f product;
        MultiplyMatrices3x4(m, InverseLevelMatrix(localTransforms[a]), product);
        m = product;
    }
    return m;
}

// The rigid matrix of the world position and rotation, or its inverse.
static Matrix4x4f RigidWorldMatrix(const TransformTree& tree, int node, bool inverse)
{
    // Leaves out scale only as a factor of the matrix. Ancestor scales still place the node: a
    // child at x = 1 under an unrotated root at the origin with scale 2 sits at x = 2 here as
    // well.
    Vector3f position;
    Quaternionf rotation;
    tree.GetWorldPositionAndRotation(node, position, rotation);
    Matrix4x4f m;
    if (inverse)
        m.SetTRInverse(position, rotation);
    else
        m.SetTR(position, rotation);
    return m;
}

Matrix4x4f TransformTree::CalculateLocalToWorldNoScale(int node) const
{
    return RigidWorldMatrix(*this, node, false);
}

Matrix4x4f TransformTree::CalculateWorldToLocalNoScale(int node) const
{
    return RigidWorldMatrix(*this, node, true);
}

Vector3f TransformTree::TransformPoint(int node, const Vector3f& point) const
{
    return ToVector3(TransformUp(*this, node, FromVector3(point), true));
}

// Vectors skip the positions but keep the scales, so their length can change; TransformDirection
// is the variant that ignores the size of the scales.
Vector3f TransformTree::TransformVector(int node, const Vector3f& vector) const
{
    return ToVector3(TransformUp(*this, node, FromVector3(vector), false));
}

// Uses only the signs of the ancestors' scales, so the length is kept while mirroring still takes
// effect: a parent scale of (-2, 1, 1) turns (1, 0, 0) into (-1, 0, 0), not (-2, 0, 0). The node's
// own scale is not used at all.
Vector3f TransformTree::TransformDirection(int node, const Vector3f& direction) const
{
    float4 d = Rotate(Load(localTransforms[node].rotation), FromVector3(direction));
    for (int a = parents[node]; a != -1; a = parents[a])
    {
        const TransformLocal& l = localTransforms[a];
        d = Rotate(Load(l.rotation), MultiplyBySigns(d, Load(l.scale)));
    }
    return ToVector3(d);
}

Vector3f TransformTree::InverseTransformPoint(int node, const Vector3f& point) const
{
    return ToVector3(InverseTransformDown(*this, node, FromVector3(point), true));
}

Vector3f TransformTree::InverseTransformVector(int node, const Vector3f& vector) const
{
    return ToVector3(InverseTransformDown(*this, node, FromVector3(vector), false));
}

Vector3f TransformTree::InverseTransformDirection(int node, const Vector3f& direction) const
{
    const AncestorPath path(*this, node);
    float4 d = FromVector3(direction);
    for (int i = path.Count() - 1; i >= 0; --i)
    {
        const TransformLocal& l = localTransforms[path[i]];
        d = Rotate(Conjugate(Load(l.rotation)), d);
        // Index 0 is the node, whose own scale TransformDirection does not apply either. For the
        // ancestors, the same sign change undoes itself, so no reciprocal is needed.
        if (i > 0)
            d = MultiplyBySigns(d, Load(l.scale));
    }
    return ToVector3(d);
}

// ---------------------------------------------------------------------------
// World setters

bool TransformTree::SetWorldPosition(int node, const Vector3f& position)
{
    const int parent = parents[node];
    // A local position is expressed in the parent's space, so the conversion goes through the
    // parent and not through the node. A root has no parent, and its world position is stored as
    // it is.
    return SetLocalPosition(node, parent == -1 ? position : InverseTransformPoint(parent, position));
}

// Only computes; nothing in the tree changes. The rotation is returned as multiplied out, so
// SetWorldPose normalises it before use.
void TransformTree::WorldToLocalPose(int node, const Vector3f& worldPosition, const Quaternionf& worldRotation,
                                     Vector3f& localPosition, Quaternionf& localRotation) const
{
    const int parent = parents[node];
    if (parent == -1)
    {
        localPosition = worldPosition;
        localRotation = worldRotation;
        return;
    }
    localPosition = InverseTransformPoint(parent, worldPosition);
    // The inverse of the parent's world rotation, mirrored level by level
    // exactly as GetWorldRotation mirrors on the way up (each mirror is its
    // own inverse), so that negative scales keep the world rotation too.
    const AncestorPath path(*this, parent);
    float4 q = FromQuaternion(worldRotation);
    for (int i = path.Count() - 1; i >= 0; --i)
    {
        const TransformLocal& l = localTransforms[path[i]];
        q = MirrorRotation(QuaternionMultiply(Conjugate(Load(l.rotation)), q), Load(l.scale));
    }
    localRotation = ToQuaternion(q);
}

bool TransformTree::SetWorldPose(int node, const Vector3f& worldPosition, const Quaternionf& worldRotation,
                                 const Matrix3x3f& worldScaleMatrix)
{
    Vector3f localPosition;
    Quaternionf localRotation;
    WorldToLocalPose(node, worldPosition, worldRotation, localPosition, localRotation);
    localRotation = NormalizeTransformRotation(localRotation);

    const int parent = parents[node];
    // Left unfilled for a root; BestLocalScale is then given null and does not read it.
    Matrix3x3f parentInverse;
    if (parent != -1)
        parentInverse = InverseWorldRotationScale(*this, parent);
    const Vector3f localScale =
        BestLocalScale(parent != -1 ? &parentInverse : nullptr, worldRotation, worldScaleMatrix, localRotation);
    return SetLocalTransform(node, localPosition, localRotation, localScale);
}

// ---------------------------------------------------------------------------
// Kept world-to-local values

namespace
{
// The values of a node from its parent's: below a level of position t,
// rotation r and scale s a point is S⁻¹·Rᵀ·(p - t) and a rotation is
// M(r⁻¹·q), M the level's mirror; M keeps products, so the mirrors of the
// levels gather into one mask applied to the world rotation.
void ComposeWorldToLocal(const TransformLocal& local, const TransformWorldToLocal* parent, TransformWorldToLocal& out)
{
    const Matrix3x3f level = InverseRotationScaleOf(local);
    const float4 mirror = MirrorMask(Load(local.scale));
    const Vector3f position = ToVector3(Load(local.position));
    // A mirror keeps products, so M(r⁻¹·q) equals M(r⁻¹)·M(q). This is the first factor; the
    // mirror of the second is applied to the parent's rotation or left to the gathered mask.
    const float4 inverseRotation = _mm_xor_ps(Conjugate(Load(local.rotation)), mirror);
    if (parent == nullptr)
    {
        out.linear = level;
        out.translation = level.MultiplyVector3(-position);
        _mm_store_ps(&out.rotation.x, inverseRotation);
        _mm_store_ps(&out.mirror.x, mirror);
    }
    else
    {
        out.linear = Multiply(level, parent->linear);
        // Follows from putting the parent's result, linear · x + translation, into this level's
        // S⁻¹·Rᵀ·(p - t). With a parent of linear 0.5 and translation -5, an unscaled, unrotated
        // child at x = 1 gets translation -6, and its world position 12 maps to 12 · 0.5 - 6 = 0.
        out.translation = level.MultiplyVector3(parent->translation - position);
        // This level's mirror also acts on the parent's stored rotation, since that rotation is
        // part of the product being mirrored.
        const float4 above = _mm_xor_ps(Load(parent->rotation), mirror);
        _mm_store_ps(&out.rotation.x, QuaternionMultiply(inverseRotation, above));
        // The masks hold sign bits, so XOR combines them and two equal mirrors on the chain cancel
        // out.
        _mm_store_ps(&out.mirror.x, _mm_xor_ps(Load(parent->mirror), mirror));
    }
    out.valid = true;
}
} // namespace

const TransformWorldToLocal* TransformTree::GetWorldToLocal(int node)
{
    // The array is made on first use and indexed by node, so it covers the whole capacity and not
    // just the nodes in use.
    if (worldToLocal == nullptr)
    {
        void* block =
            LabelAlloc(sizeof(TransformWorldToLocal) * static_cast<size_t>(capacity), alignof(TransformWorldToLocal),
                       kMemDefault, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
        if (block == nullptr)
            return nullptr;
        // Zeroed memory makes every valid flag false, so each entry is composed before it is first
        // returned.
        memset(block, 0, sizeof(TransformWorldToLocal) * static_cast<size_t>(capacity));
        worldToLocal = static_cast<TransformWorldToLocal*>(block);
    }
    if (worldToLocal[node].valid)
        return &worldToLocal[node];
    // Up to the nearest node whose values are kept, then down again; a
    // move under the node moved last finds its parent's values kept.
    int top = node;
    int levels = 1;
    // Stopping at the first kept ancestor relies on a change clearing the values of the whole
    // subtree below it: a valid entry then already accounts for everything above it. In a chain 0,
    // 1, 2, 3 where only 0 is kept, a request for 3 stops with levels at 3.
    while (parents[top] != -1 && !worldToLocal[parents[top]].valid)
    {
        top = parents[top];
        ++levels;
    }
    DynamicArray<int> path(kMemTempAlloc);
    // Nothing has been composed yet at this point, so giving up leaves the kept values as they
    // were, and SetWorldPoseAfterMove falls back to SetWorldPose.
    if (!path.TryResize(static_cast<size_t>(levels)))
        return nullptr;
    // Filled from the back while walking up, so the path reads from the top down: {1, 2, 3} for
    // the chain above.
    for (int n = node, i = levels; i-- > 0; n = parents[n])
        path[static_cast<size_t>(i)] = n;
    // Goes from the top down because each entry is composed from its parent's, which must be valid
    // by then.
    for (int i = 0; i < levels; ++i)
    {
        const int n = path[static_cast<size_t>(i)];
        const int parent = parents[n];
        ComposeWorldToLocal(localTransforms[n], parent == -1 ? nullptr : &worldToLocal[parent], worldToLocal[n]);
    }
    return &worldToLocal[node];
}

bool TransformTree::SetWorldPoseAfterMove(int node, const Vector3f& worldPosition, const Quaternionf& worldRotation,
                                          const Matrix3x3f& worldScaleMatrix)
{
    const int parent = parents[node];
    // Asks for the parent's values, not the node's: the move changed what lies above the node,
    // while the parent's own chain is unaffected by it. Null stands for a root as well as for
    // missing memory, and SetWorldPose handles both.
    const TransformWorldToLocal* above = parent == -1 ? nullptr : GetWorldToLocal(parent);
    if (above == nullptr)
        return SetWorldPose(node, worldPosition, worldRotation, worldScaleMatrix);

    const Vector3f localPosition = above->linear.MultiplyVector3(worldPosition) + above->translation;
    // The gathered mask belongs to the world rotation and goes on before the multiplication;
    // applied to the product it would mirror the parent's part a second time.
    const float4 world = _mm_xor_ps(FromQuaternion(worldRotation), Load(above->mirror));
    const Quaternionf localRotation =
        NormalizeTransformRotation(ToQuaternion(QuaternionMultiply(Load(above->rotation), world)));

    // The kept linear part takes the place of InverseWorldRotationScale. It is the same product of
    // levels but multiplied together from the root down, so rounding can differ in the last bits.
    const Vector3f localScale = BestLocalScale(&above->linear, worldRotation, worldScaleMatrix, localRotation);
    return SetLocalTransform(node, localPosition, localRotation, localScale);
}

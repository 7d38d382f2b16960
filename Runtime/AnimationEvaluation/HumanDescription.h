/*
 * Defines the stored records of a humanoid description and how each is transferred field by field.
 * Human is the root: it points to the skeleton, its reference pose, the two hands and the counted
 * handle and collider arrays, and it holds tables indexed by body bone. The order of calls in a
 * Transfer function is the stored order, and the nested records are reached through Human's own
 * Transfer. The defaults describe an avatar with no bones mapped, so code that reads the index
 * tables must expect -1.
 */
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/AnimationData/BlobTransfer.h"
#include "Runtime/AnimationData/Skeleton.h"
#include "Runtime/AnimationEvaluation/HumanTables.h"

// A named attachment point on a body bone.
struct alignas(16) Handle
{
    xform m_X;
    uint32_t m_ParentHumanIndex = 0xFFFFFFFFu;
    uint32_t m_ID = 0xFFFFFFFFu;

    static const char* GetTypeString() { return "Handle"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_X, "m_X");
        transfer.Transfer(m_ParentHumanIndex, "m_ParentHumanIndex");
        transfer.Transfer(m_ID, "m_ID");
        // Covers the bytes between the end of m_ID and the end of the struct, which exist because
        // alignas(16) rounds the size up. A field added after m_ID has to take its place in this
        // expression.
        TransferImageTail(transfer, sizeof(Handle) - (offsetof(Handle, m_ID) + sizeof(m_ID)));
    }
};
template <> struct BlobElementTraits<Handle>
{
    static constexpr bool kIsScalar = false;
    // The two 4-byte ids take 8 of the 48 bytes, which leaves 40 for the transform, the size of
    // ten floats.
    static constexpr size_t kMinStoredSize = 48;
};

// A collision volume on a body bone (stored as "Collider"; not the physics
// component).
struct alignas(16) HumanCollider
{
    xform m_X;
    uint32_t m_Type = 1;
    uint32_t m_XMotionType = 0;
    uint32_t m_YMotionType = 0;
    uint32_t m_ZMotionType = 0;
    float m_MinLimitX = 0.0f;
    float m_MaxLimitX = 0.0f;
    float m_MaxLimitY = 0.0f;
    float m_MaxLimitZ = 0.0f;

    static const char* GetTypeString() { return "Collider"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_X, "m_X");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_XMotionType, "m_XMotionType");
        transfer.Transfer(m_YMotionType, "m_YMotionType");
        transfer.Transfer(m_ZMotionType, "m_ZMotionType");
        transfer.Transfer(m_MinLimitX, "m_MinLimitX");
        transfer.Transfer(m_MaxLimitX, "m_MaxLimitX");
        transfer.Transfer(m_MaxLimitY, "m_MaxLimitY");
        transfer.Transfer(m_MaxLimitZ, "m_MaxLimitZ");
    }
};
template <> struct BlobElementTraits<HumanCollider>
{
    static constexpr bool kIsScalar = false;
    // The same 40 bytes for the transform plus eight 4-byte fields: 40 + 32 = 72.
    static constexpr size_t kMinStoredSize = 72;
};

// Lets a member initializer fill an index table with -1. Zero could not mean "missing" there,
// because 0 is a valid node index.
template <class T, size_t N> StaticVector<T, N> FilledStaticVector(T value)
{
    StaticVector<T, N> vector;
    for (size_t i = 0; i < N; ++i)
        vector.elements[i] = value;
    return vector;
}

// The human skeleton node of each finger bone of one hand, -1 when missing.
struct Hand
{
    StaticVector<int32_t, kHandBoneCount> m_HandBoneIndex = FilledStaticVector<int32_t, kHandBoneCount>(-1);

    static const char* GetTypeString() { return "Hand"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferStaticVector(transfer, m_HandBoneIndex, "m_HandBoneIndex");
    }
};

// The default body-bone masses: the relative weights over their sum.
StaticVector<float, kHumanBoneCount> DefaultHumanBoneMasses();

// The human description of a humanoid avatar.
struct alignas(16) Human
{
    xform m_RootX;
    OffsetPtr<Skeleton> m_Skeleton;
    OffsetPtr<SkeletonPose> m_SkeletonPose;
    OffsetPtr<Hand> m_LeftHand;
    OffsetPtr<Hand> m_RightHand;
    uint32_t m_HandlesCount = 0;
    OffsetPtr<Handle> m_Handles;
    uint32_t m_ColliderCount = 0;
    OffsetPtr<HumanCollider> m_ColliderArray;
    // Skeleton node of each body bone, -1 when the avatar lacks it, so an optional bone is tested
    // before its node is used.
    StaticVector<int32_t, kHumanBoneCount> m_HumanBoneIndex = FilledStaticVector<int32_t, kHumanBoneCount>(-1);
    StaticVector<float, kHumanBoneCount> m_HumanBoneMass = DefaultHumanBoneMasses();
    StaticVector<int32_t, kHumanBoneCount> m_ColliderIndex = FilledStaticVector<int32_t, kHumanBoneCount>(-1);
    float m_Scale = 1.0f;
    float m_ArmTwist = 0.5f;
    float m_ForeArmTwist = 0.5f;
    float m_UpperLegTwist = 0.5f;
    float m_LegTwist = 0.5f;
    // The limb solve multiplies the stretch by the goal's weight: 0.05 at weight 0.5 allows 0.025.
    float m_ArmStretch = 0.05f;
    float m_LegStretch = 0.05f;
    float m_FeetSpacing = 0.0f;
    bool m_HasLeftHand = false;
    bool m_HasRightHand = false;
    bool m_HasTDoF = false;

    static const char* GetTypeString() { return "Human"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_RootX, "m_RootX");
        TransferBlobPtr(transfer, m_Skeleton, "m_Skeleton");
        TransferBlobPtr(transfer, m_SkeletonPose, "m_SkeletonPose");
        TransferBlobPtr(transfer, m_LeftHand, "m_LeftHand");
        TransferBlobPtr(transfer, m_RightHand, "m_RightHand");
        // Count and pointer go through one call under the array's name; the count gets no named
        // entry of its own here.
        TransferBlobArray(transfer, m_HandlesCount, m_Handles, "m_Handles");
        TransferBlobArray(transfer, m_ColliderCount, m_ColliderArray, "m_ColliderArray");
        TransferStaticVector(transfer, m_HumanBoneIndex, "m_HumanBoneIndex");
        TransferStaticVector(transfer, m_HumanBoneMass, "m_HumanBoneMass");
        TransferStaticVector(transfer, m_ColliderIndex, "m_ColliderIndex");
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_ArmTwist, "m_ArmTwist");
        transfer.Transfer(m_ForeArmTwist, "m_ForeArmTwist");
        transfer.Transfer(m_UpperLegTwist, "m_UpperLegTwist");
        transfer.Transfer(m_LegTwist, "m_LegTwist");
        transfer.Transfer(m_ArmStretch, "m_ArmStretch");
        transfer.Transfer(m_LegStretch, "m_LegStretch");
        transfer.Transfer(m_FeetSpacing, "m_FeetSpacing");
        transfer.Transfer(m_HasLeftHand, "m_HasLeftHand");
        transfer.Transfer(m_HasRightHand, "m_HasRightHand");
        transfer.Transfer(m_HasTDoF, "m_HasTDoF");
        // Three one-byte flags leave the position off a four-byte boundary, so padding follows
        // before whatever is stored next.
        transfer.Align();
    }
};

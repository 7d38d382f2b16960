#pragma once

#include <cstdint>

#include "Runtime/AnimationEvaluation/AvatarConstant.h"
#include "Runtime/AnimationEvaluation/AvatarStringTable.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Animation/Clips/UserListSeam.h"
#include "Runtime/Objects/NamedObject.h"

// The engine object of an avatar: its constant blob (skeleton, poses, the
// human of a humanoid rig, root motion) with the node paths, and the users
// told "OnDidModifyAvatar" when it changes.
class Avatar : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(Avatar, NamedObject)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    static void RegisterClass(TypeRegistry& registry);

    Avatar(MemoryLabel label, ObjectCreationMode mode);
    ~Avatar() override;

    void BeforeDestroy() override;
    void OnCreatedOrLoaded(AwakeMode mode) override;
    void CheckConsistency() override;

    // Replaces the constant by a one-block copy of constant and the table of
    // strings by table, then tells the users. False when memory ran out (the
    // avatar is then empty).
    bool SetAsset(const AvatarConstant& constant, const AvatarStringTable& table);
    const AvatarConstant* GetAsset() const { return m_Blob.GetAvatar(); }
    uint32_t GetAvatarSize() const { return m_Blob.GetAvatarSize(); }
    const AvatarStringTable& GetStringTable() const { return m_TOS; }

    bool IsValid() const { return GetAsset() != nullptr; }
    bool IsHuman() const;
    bool HasRootMotion() const;
    float GetHumanScale() const;
    // Internal bone order; a node of the human skeleton, -1 when none.
    int32_t GetHumanBoneNodeIndex(int32_t bone) const;

    // Script queries, script bone order.
    float GetAxisLength(int32_t scriptBone) const;
    Quaternionf GetPreRotation(int32_t scriptBone) const;
    Quaternionf GetPostRotation(int32_t scriptBone) const;
    Vector3f GetLimitSign(int32_t scriptBone) const;
    Quaternionf GetZYRoll(int32_t scriptBone, const Vector3f& uvw) const;
    Quaternionf GetZYPostQ(int32_t scriptBone, const Quaternionf& parentRotation, const Quaternionf& rotation) const;

    // In place, without telling the users. Degrees.
    void SetMuscleMinMax(int32_t muscle, float minimum, float maximum);
    void SetParameter(int32_t parameter, float value);
    // Internal body bone 0-24 with a collider.
    bool HasCollider(int32_t bone) const;

    // The avatar's user list (null while no user lists exist).
    BackLinkedList* GetUsers();

private:
    // The axes of an internal-order bone, null without node or axes.
    Axes* AxesOfBone(int32_t bone) const;
    void NotifyUsers();

    AvatarBlob m_Blob;
    AvatarStringTable m_TOS;
    AssetUserList m_Users{this};
};

template <class TransferFunction> void Avatar::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    m_Blob.Transfer(transfer, GetName());
    transfer.Transfer(m_TOS, "m_TOS");
}

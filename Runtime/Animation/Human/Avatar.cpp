/*
 * Holds an avatar's constant blob and answers questions about its human bones, limits and
 * parameters. A script query turns its script bone into internal order, AxesOfBone follows that
 * bone to a node of the human skeleton and on to the node's axes, and a bone without axes yields a
 * neutral value. SetAsset swaps in a copied constant and then tells the users, as loading and
 * destruction do. SetMuscleMinMax and SetParameter write straight into the blob instead.
 */
#include "Runtime/Animation/Human/Avatar.h"

#include <algorithm>
#include <cstring>

#include "Runtime/AnimationData/Axes.h"
#include "Runtime/AnimationEvaluation/ControllerMemory.h"
#include "Runtime/Animation/Human/HumanTrait.h"
#include "Runtime/Animation/Clips/UserListSeam.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Objects/MessageIdentifier.h"

namespace
{
float4 ToFloat4(const Quaternionf& q)
{
    return float4{q.x, q.y, q.z, q.w};
}

// Divided by its length when the squared length exceeds 1e-30, else identity.
Quaternionf Normalized(const float4& q)
{
    // Summed in double, so components whose squares would vanish or overflow as floats still give
    // a usable length.
    const double n = double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w;
    // The negated test also sends a NaN length to identity.
    if (!(n > 1e-30))
        return Quaternionf::Identity();
    const float inverse = float(1.0 / std::sqrt(n));
    return Quaternionf(q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse);
}
} // namespace

Avatar::Avatar(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

Avatar::~Avatar()
{
    m_Blob.Release();
}

BackLinkedList* Avatar::GetUsers()
{
    return m_Users.Get();
}

void Avatar::NotifyUsers()
{
    m_Users.Send(kOnDidModifyAvatar);
}

void Avatar::BeforeDestroy()
{
    // Users hear of the change while the list still holds them; clearing it first would leave
    // nobody to tell.
    NotifyUsers();
    m_Users.Clear();
    Super::BeforeDestroy();
}

void Avatar::OnCreatedOrLoaded(AwakeMode mode)
{
    Super::OnCreatedOrLoaded(mode);
    NotifyUsers();
}

void Avatar::CheckConsistency()
{
    Super::CheckConsistency();
    AvatarConstant* avatar = m_Blob.GetAvatar();
    if (avatar == nullptr || !avatar->IsHuman() || avatar->m_AvatarSkeleton.IsNull())
        return;
    const Skeleton& human = *avatar->m_Human.Get()->m_Skeleton.Get();
    // A count equal to the human skeleton's is taken to mean the index array is already there, so
    // repeated checks do the mapping once.
    if (avatar->m_HumanSkeletonIndexCount == human.m_Count)
        return;
    // The array comes from the blob's own allocator, as the copy in SetAsset does. Without memory,
    // array and count stay as they were and a later check tries again.
    void* memory = m_Blob.GetAllocator().Allocate(sizeof(int32_t) * human.m_Count, alignof(int32_t));
    if (memory == nullptr)
        return;
    int32_t* indices = static_cast<int32_t*>(memory);
    MapSkeletonNodesById(indices, human, *avatar->m_AvatarSkeleton.Get());
    avatar->m_HumanSkeletonIndexArray.Set(indices);
    avatar->m_HumanSkeletonIndexCount = human.m_Count;
}

bool Avatar::SetAsset(const AvatarConstant& constant, const AvatarStringTable& table)
{
    // The old blob goes before the copy is made, so constant must not lie inside this avatar's own
    // blob.
    m_Blob.Release();
    ChainedBlockAllocator& allocator = m_Blob.GetAllocator();
    size_t size = 0;
    AvatarConstant* copy = CopyBlob(const_cast<AvatarConstant&>(constant), allocator, size);
    bool ok = copy != nullptr;
    if (ok)
        m_Blob.Adopt(copy, uint32_t(size));
    if (&table != &m_TOS)
        m_TOS = table;
    // Sent on failure too, since the old constant is gone either way.
    NotifyUsers();
    return ok;
}

bool Avatar::IsHuman() const
{
    return GetAsset() != nullptr && GetAsset()->IsHuman();
}

bool Avatar::HasRootMotion() const
{
    return GetAsset() != nullptr && GetAsset()->m_RootMotionBoneIndex != -1;
}

float Avatar::GetHumanScale() const
{
    return IsHuman() ? GetAsset()->m_Human.Get()->m_Scale : 1.0f;
}

int32_t Avatar::GetHumanBoneNodeIndex(int32_t bone) const
{
    if (bone < 0 || bone >= HumanTrait::kBoneCount || !IsHuman())
        return -1;
    const Human& human = *GetAsset()->m_Human.Get();
    if (bone < kHumanBoneCount)
        return human.m_HumanBoneIndex[bone];
    const bool left = bone < HumanTrait::kFirstRightHandBone;
    const Hand* hand = left ? human.m_LeftHand.Get() : human.m_RightHand.Get();
    if (hand == nullptr || !(left ? human.m_HasLeftHand : human.m_HasRightHand))
        return -1;
    // The remainder serves both hands with one formula, given that the right hand directly follows
    // the left: its first bone is then kHandBoneCount past the first left-hand bone and wraps to
    // 0.
    return hand->m_HandBoneIndex[(bone - HumanTrait::kFirstLeftHandBone) % kHandBoneCount];
}

// The result points into the blob with const cast away so that SetMuscleMinMax can write through
// it; it is good only until the blob is replaced.
Axes* Avatar::AxesOfBone(int32_t bone) const
{
    const int32_t node = GetHumanBoneNodeIndex(bone);
    if (node == -1)
        return nullptr;
    Skeleton& skeleton = *const_cast<Skeleton*>(GetAsset()->m_Human.Get()->m_Skeleton.Get());
    const int32_t axes = skeleton.m_Node.Get()[node].m_AxesId;
    return axes == -1 ? nullptr : skeleton.m_AxesArray.Get() + axes;
}

float Avatar::GetAxisLength(int32_t scriptBone) const
{
    const Axes* axes = AxesOfBone(HumanTrait::BoneFromScriptIndex(scriptBone));
    return axes != nullptr ? axes->m_Length : 0.0f;
}

Quaternionf Avatar::GetPreRotation(int32_t scriptBone) const
{
    const Axes* axes = AxesOfBone(HumanTrait::BoneFromScriptIndex(scriptBone));
    return axes != nullptr ? Normalized(axes->m_PreQ) : Quaternionf::Identity();
}

Quaternionf Avatar::GetPostRotation(int32_t scriptBone) const
{
    const Axes* axes = AxesOfBone(HumanTrait::BoneFromScriptIndex(scriptBone));
    return axes != nullptr ? Normalized(axes->m_PostQ) : Quaternionf::Identity();
}

Vector3f Avatar::GetLimitSign(int32_t scriptBone) const
{
    const Axes* axes = AxesOfBone(HumanTrait::BoneFromScriptIndex(scriptBone));
    return axes != nullptr ? Vector3f(axes->m_Sgn.x, axes->m_Sgn.y, axes->m_Sgn.z) : Vector3f(1.0f, 1.0f, 1.0f);
}

Quaternionf Avatar::GetZYRoll(int32_t scriptBone, const Vector3f& uvw) const
{
    const Axes* axes = AxesOfBone(HumanTrait::BoneFromScriptIndex(scriptBone));
    if (axes == nullptr)
        return Quaternionf::Identity();
    const float4 angles = DenormalizeByLimit(axes->m_Limit, float4{uvw.x, uvw.y, uvw.z, 0.0f});
    float4 h = HalfAngleTangent(angles);
    // signbit also catches a sign of -0.0, which a comparison with zero would miss.
    if (std::signbit(axes->m_Sgn.x))
        h.x = -h.x;
    if (std::signbit(axes->m_Sgn.y))
        h.y = -h.y;
    if (std::signbit(axes->m_Sgn.z))
        h.z = -h.z;
    // This is the product of (0, y, z, 1) and (x, 0, 0, 1), so the twist about x acts first.
    // Tangents of (1, 0, 1) give (1, 1, 1, 1), which normalizes to 0.5 in each component.
    const Quaternionf q = Normalized(float4{h.x, h.y + h.x * h.z, h.z - h.x * h.y, 1.0f});
    return Normalized(float4{q.x, q.y, q.z, q.w});
}

Quaternionf Avatar::GetZYPostQ(int32_t scriptBone, const Quaternionf& parentRotation, const Quaternionf& rotation) const
{
    const Axes* axes = AxesOfBone(HumanTrait::BoneFromScriptIndex(scriptBone));
    if (axes == nullptr)
        return Quaternionf::Identity();
    const float4 parent = ToFloat4(parentRotation);
    const float4 relative = NormalizeFast(QuaternionProduct(QuaternionConjugate(parent), ToFloat4(rotation)));
    float4 values = QuaternionToAxisValues(relative, *axes);
    // With the x value at zero, the rebuilt rotation keeps the y and z parts and loses the twist.
    values.x = 0.0f;
    const float4 untwisted = AxisValuesToQuaternion(values, *axes);
    return Normalized(QuaternionProduct(QuaternionProduct(parent, untwisted), axes->m_PostQ));
}

void Avatar::SetMuscleMinMax(int32_t muscle, float minimum, float maximum)
{
    const int32_t bone = HumanTrait::BoneFromMuscleInternal(muscle);
    const int32_t dof = HumanTrait::DofOfMuscle(bone, muscle);
    Axes* axes = AxesOfBone(bone);
    // A dof of 0, 1 or 2 selects x, y or z of the limits below; -1, or a bone without axes,
    // changes nothing.
    if (dof == -1 || axes == nullptr)
        return;
    (&axes->m_Limit.m_Min.x)[dof] = minimum * kDegreesToRadians;
    (&axes->m_Limit.m_Max.x)[dof] = maximum * kDegreesToRadians;
}

void Avatar::SetParameter(int32_t parameter, float value)
{
    if (!IsValid() || GetAsset()->m_Human.IsNull())
        return;
    Human& human = *const_cast<Human*>(GetAsset()->m_Human.Get());
    // The order here fixes what a parameter number means: 0 is m_ArmTwist, 4 is m_ArmStretch, 6 is
    // m_FeetSpacing. Other numbers than 0 to 6 are ignored.
    float* fields[] = {&human.m_ArmTwist,   &human.m_ForeArmTwist, &human.m_UpperLegTwist, &human.m_LegTwist,
                       &human.m_ArmStretch, &human.m_LegStretch,   &human.m_FeetSpacing};
    if (parameter >= 0 && parameter < int32_t(sizeof(fields) / sizeof(fields[0])))
        *fields[parameter] = value;
}

bool Avatar::HasCollider(int32_t bone) const
{
    if (bone < 0 || bone >= kHumanBoneCount || !IsHuman())
        return false;
    return GetAsset()->m_Human.Get()->m_ColliderIndex[bone] != -1;
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(Avatar)

void Avatar::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<Avatar>(registry, {90, "Avatar"});
}

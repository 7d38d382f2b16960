/*
 * Turns the stored sizes of box, sphere and capsule colliders into kit geometry, scaled by the
 * transform's lossy scale and kept above a small minimum. Create drops an existing shape and
 * builds a new one, while ScaleChanged recomputes the geometry and sets it on the live shape. Both
 * go through the same ComputeScaled method of their class, so a shape gets the same size either
 * way. The setters pass the stored field and the new value to shared base helpers, and loading and
 * resetting reuse them.
 */
#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics3D/Components/PhysicsClasses.h"
#include "Runtime/Physics3D/Components/PhysicsConversions.h"
#include "Runtime/Physics3D/Components/PhysicsManager.h"
#include "Runtime/Rendering/Renderers/Renderer.h"

SORVI_IMPLEMENT_OBJECT_SERIALIZE(BoxCollider)
SORVI_IMPLEMENT_OBJECT_SERIALIZE(SphereCollider)
SORVI_IMPLEMENT_OBJECT_SERIALIZE(CapsuleCollider)

namespace
{
// The kit does not accept a box, sphere or capsule with a zero or negative dimension, so computed
// sizes are raised to these minimums.
constexpr float kMinimumBoxHalfExtent = 1.1920929e-7f; // 2^-23
constexpr float kMinimumRoundSize = 0.00001f;
// The collider's own change of its shape's turn.
constexpr uint32_t kOrientationChanged = 0x80000000u;

const char* const kNegativeBoxMessage =
    "BoxColliders does not support negative scale or size.\nThe effective box size has been forced positive and is "
    "likely to give unexpected collision geometry.\nIf you absolutely need to use negative scaling you can use the "
    "convex MeshCollider.";

Vector3f LossyScaleOf(const Component& component)
{
    // A component without a transform counts as unscaled, and WorldPointOf likewise leaves the
    // point where it is.
    const Transform* transform = component.GetTransform();
    return transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
}

Vector3f WorldPointOf(const Component& component, const Vector3f& local)
{
    const Transform* transform = component.GetTransform();
    return transform != nullptr ? transform->TransformPoint(local) : local;
}

float Component3(const Vector3f& v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// The collider's centre in the world, turned with its transform.
PxTransform CenteredPose(const Transform& transform, const Vector3f& center, const Quaternionf& turn)
{
    // The centre takes the whole transform, scale included, but the pose itself carries position
    // and rotation alone; scale reaches the shape through its geometry. The turn stands on the
    // right of the product, so it applies first, in the collider's own space.
    return PxTransform(ToKit(transform.TransformPoint(center)), ToKit(transform.GetRotation()) * ToKit(turn));
}

// Passed as the factor when the transform's scale is to be used as it is.
const Vector3f kNoFactor(1.0f, 1.0f, 1.0f);

const char* const kStaticBatchMessage =
    "BoxColliders created at Runtime does not work well with Statically Combined meshes.\nStatically Combined meshes "
    "cannot be expected to have the same size as the original Mesh.\nPlease either add the BoxColliders in the Editor "
    "or avoid setting the GameObject to Static.";

} // namespace

// ---- BoxCollider -------------------------------------------------------------------

BoxCollider::~BoxCollider()
{
    // Both messages are members of this collider, so they have to leave the message list before
    // their storage goes away. BeforeDestroy and Cleanup take them out earlier for the same
    // reason.
    m_NegativeSizeMessage.RemoveFromList();
    m_StaticBatchMessage.RemoveFromList();
}

void BoxCollider::Reset()
{
    Super::Reset();
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_Size = Vector3f(1.0f, 1.0f, 1.0f);
}

template <class TransferFunction> void BoxCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if (IsTypeTreeReadTransfer<TransferFunction>() && !transfer.IsCurrentVersion())
    {
        // Older data stores half sizes.
        Vector3f extents = m_Size * 0.5f;
        // Reached only by type tree reads of another version. Stored extents of (0.5, 1, 2) become
        // a size of (1, 2, 4).
        transfer.Transfer(extents, "m_Extents");
        m_Size = extents * 2.0f;
    }
    else
    {
        transfer.Transfer(m_Size, "m_Size");
    }
    transfer.Transfer(m_Center, "m_Center");
}

void BoxCollider::PostReset()
{
    Super::PostReset();
    AABB bounds;
    const bool fitted = GetFittingBounds(bounds);
    // The fitted extent is a half size, hence the doubling. Without fitting bounds the box falls
    // back to a unit cube at the origin.
    SetSize(fitted ? bounds.m_Extent * 2.0f : Vector3f(1.0f, 1.0f, 1.0f));
    ApplyCenter(m_Center, fitted ? bounds.m_Center : Vector3f(0.0f, 0.0f, 0.0f));
    // Withdraws the warning of an earlier reset first, so that it stands only if the conditions
    // below still hold.
    m_StaticBatchMessage.RemoveFromList();
    GameObject* gameObject = GetGameObject();
    Renderer* renderer = gameObject != nullptr ? gameObject->FindComponent<Renderer>() : nullptr;
    if (fitted && renderer != nullptr && GetShape() != nullptr && renderer->IsPartOfStaticBatch())
        QueueMessage(m_StaticBatchMessage, kStaticBatchMessage);
}

void BoxCollider::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    // Loading writes the fields directly, so a shape that already exists has to be told of them
    // through the setters. Without a shape there is nothing to update yet.
    if (GetShape() != nullptr)
    {
        SetSize(m_Size);
        SetCenter(m_Center);
    }
    Super::OnCreatedOrLoaded(awakeMode);
}

void BoxCollider::BeforeDestroy()
{
    m_NegativeSizeMessage.RemoveFromList();
    m_StaticBatchMessage.RemoveFromList();
    Super::BeforeDestroy();
}

void BoxCollider::Cleanup()
{
    m_NegativeSizeMessage.RemoveFromList();
    m_StaticBatchMessage.RemoveFromList();
    Super::Cleanup();
}

Vector3f BoxCollider::ComputeScaledHalfExtents(const Vector3f& factor)
{
    const Vector3f s = LossyScaleOf(*this);
    // With scale (2, 1, 1) and size (1, 1, 1) the half extents are (1, 0.5, 0.5). A negative scale
    // and a negative size on the same axis cancel out and cause no warning.
    Vector3f h((s.x * factor.x) * m_Size.x * 0.5f, (s.y * factor.y) * m_Size.y * 0.5f,
               (s.z * factor.z) * m_Size.z * 0.5f);
    m_NegativeSizeMessage.RemoveFromList();
    // The sign has to be tested here, because the loop below makes each extent positive.
    if (GetShape() != nullptr && (h.x < 0.0f || h.y < 0.0f || h.z < 0.0f))
        QueueMessage(m_NegativeSizeMessage, kNegativeBoxMessage);
    for (float* c : {&h.x, &h.y, &h.z})
    {
        *c = std::fabs(*c);
        // Written as a negated comparison so that NaN, which fails every comparison, is replaced
        // by the minimum too.
        if (!(*c > kMinimumBoxHalfExtent))
            *c = kMinimumBoxHalfExtent;
    }
    return h;
}

Vector3f BoxCollider::GetWorldCenter() const
{
    return WorldPointOf(*this, m_Center);
}

void BoxCollider::Create(const Rigidbody* skip)
{
    // The old shape goes before the size is computed; Cleanup also withdraws any warning queued
    // for it.
    if (GetShape() != nullptr)
        Cleanup();
    FinalizeCreate(PxBoxGeometry(ToKit(ComputeScaledHalfExtents(kNoFactor))), skip);
}

void BoxCollider::ScaleChanged()
{
    PxShape* shape = GetShape();
    PxBoxGeometry geometry;
    // The geometry getter fails when the shape is of another kind, so this also guards against
    // setting a box on such a shape.
    if (shape == nullptr || !shape->getBoxGeometry(geometry))
        return;
    geometry.halfExtents = ToKit(ComputeScaledHalfExtents(kNoFactor));
    // The named local lives to the end of the function, so the geometry change below happens
    // inside the context.
    PhysicsReportContext context(this);
    shape->setGeometry(geometry);
}

void BoxCollider::SetSize(const Vector3f& size)
{
    ApplySize(m_Size, size);
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    ApplyCenter(m_Center, center);
}

PxTransform BoxCollider::GetShapeWorldPose(const Transform& transform) const
{
    return CenteredPose(transform, m_Center, Quaternionf::Identity());
}

void BoxCollider::TransformChanged(uint32_t changeMask)
{
    TransformChangedWithCenter(changeMask);
}

// ---- SphereCollider ------------------------------------------------------------------

void SphereCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

template <class TransferFunction> void SphereCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Center, "m_Center");
}

void SphereCollider::PostReset()
{
    Super::PostReset();
    AABB bounds;
    const bool fitted = GetFittingBounds(bounds);
    const Vector3f& e = bounds.m_Extent;
    // The largest half extent becomes the radius: (1, 2, 0.5) gives 2. The sphere then reaches the
    // farthest faces of the bounds, though not necessarily their corners.
    SetRadius(fitted ? std::max({e.x, e.y, e.z}) : 0.5f);
    ApplyCenter(m_Center, fitted ? bounds.m_Center : Vector3f(0.0f, 0.0f, 0.0f));
}

void SphereCollider::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    if (GetShape() != nullptr)
    {
        SetRadius(m_Radius);
        SetCenter(m_Center);
    }
    Super::OnCreatedOrLoaded(awakeMode);
}

float SphereCollider::ComputeScaledRadius(const Vector3f& factor) const
{
    const Vector3f s = LossyScaleOf(*this);
    // A sphere cannot be stretched, so the axis with the largest absolute scale decides. Scale (1,
    // -3, 2) with radius 0.5 gives 1.5.
    const float m = std::max({std::fabs(s.x * factor.x), std::fabs(s.y * factor.y), std::fabs(s.z * factor.z)});
    // The second absolute value covers a negative stored radius, which counts as its positive
    // size.
    const float r = std::fabs(m_Radius * m);
    return r < kMinimumRoundSize ? kMinimumRoundSize : r;
}

Vector3f SphereCollider::GetWorldCenter() const
{
    return WorldPointOf(*this, m_Center);
}

AABB SphereCollider::GetBounds() const
{
    if (GetShape() == nullptr)
        return Super::GetBounds();
    // Computed from the stored fields and the transform rather than asked of the kit. Rotation
    // does not matter to a sphere, so one extent serves all three axes.
    const float r = ComputeScaledRadius(kNoFactor);
    return AABB(GetWorldCenter(), Vector3f(r, r, r));
}

void SphereCollider::Create(const Rigidbody* skip)
{
    if (GetShape() != nullptr)
        Cleanup();
    FinalizeCreate(PxSphereGeometry(ComputeScaledRadius(kNoFactor)), skip);
}

void SphereCollider::ScaleChanged()
{
    PxShape* shape = GetShape();
    PxSphereGeometry geometry;
    if (shape == nullptr || !shape->getSphereGeometry(geometry))
        return;
    geometry.radius = ComputeScaledRadius(kNoFactor);
    PhysicsReportContext context(this);
    shape->setGeometry(geometry);
}

void SphereCollider::SetRadius(float radius)
{
    ApplySize(m_Radius, radius);
}

void SphereCollider::SetCenter(const Vector3f& center)
{
    ApplyCenter(m_Center, center);
}

PxTransform SphereCollider::GetShapeWorldPose(const Transform& transform) const
{
    return CenteredPose(transform, m_Center, Quaternionf::Identity());
}

void SphereCollider::TransformChanged(uint32_t changeMask)
{
    TransformChangedWithCenter(changeMask);
}

// ---- CapsuleCollider -----------------------------------------------------------------

void CapsuleCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Height = 1.0f;
    // Direction 1 is the y axis, so a reset capsule stands upright.
    m_Direction = 1;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

template <class TransferFunction> void CapsuleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Direction, "m_Direction");
    transfer.Transfer(m_Center, "m_Center");
}

void CapsuleCollider::PostReset()
{
    Super::PostReset();
    AABB bounds;
    const bool fitted = GetFittingBounds(bounds);
    const Vector3f& e = bounds.m_Extent;
    // The fit assumes a capsule along y: the wider of the x and z half extents is the radius and
    // the full y size the height. Extents (0.5, 1, 0.25) give radius 0.5 and height 2.
    // SetDirection(1) below makes the axis match.
    SetRadius(fitted ? std::max(e.x, e.z) : 0.5f);
    SetHeight(fitted ? e.y * 2.0f : 1.0f);
    ApplyCenter(m_Center, fitted ? bounds.m_Center : Vector3f(0.0f, 0.0f, 0.0f));
    SetDirection(1);
}

void CapsuleCollider::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    if (GetShape() != nullptr)
    {
        SetRadius(m_Radius);
        SetHeight(m_Height);
        SetCenter(m_Center);
        SetDirection(m_Direction);
    }
    Super::OnCreatedOrLoaded(awakeMode);
}

CapsuleCollider::RadiusAndLength CapsuleCollider::ComputeScaledRadiusAndLength(const Vector3f& factor) const
{
    const Vector3f s = LossyScaleOf(*this);
    const Vector3f v(s.x * factor.x, s.y * factor.y, s.z * factor.z);
    const int d = AxisIndex();
    // The height follows the scale along the capsule's axis, the radius the larger scale of the
    // two axes across it. For direction 1, scale (2, 3, 1), radius 0.5 and height 2, the height
    // becomes 6 and the radius 1.
    float height = std::fabs(Component3(v, d) * m_Height);
    if (height < kMinimumRoundSize)
        height = kMinimumRoundSize;
    // Keeps its sign: a negative radius clamps below rather than flipping.
    const float radius =
        m_Radius * std::max(std::fabs(Component3(v, (d + 1) % 3)), std::fabs(Component3(v, (d + 2) % 3)));
    // Height spans both round caps, length only the straight part between them: height 6 and
    // radius 1 leave 4. A capsule no taller than twice its radius gets the minimum length and is
    // practically a sphere.
    const float length = height - 2.0f * radius;
    return {radius < kMinimumRoundSize ? kMinimumRoundSize : radius,
            length < kMinimumRoundSize ? kMinimumRoundSize : length};
}

Quaternionf CapsuleCollider::GetAxisRotation() const
{
    // The kit's capsule lies along x. Each quarter turn lays that axis along y or z; it may point
    // to the negative side, which makes no difference to a symmetric capsule.
    const float half = 0.70710678f; // sin and cos of 45 degrees
    switch (AxisIndex())
    {
    case 1:
        return Quaternionf(0.0f, 0.0f, -half, half);
    case 2:
        return Quaternionf(0.0f, half, 0.0f, half);
    default:
        return Quaternionf::Identity();
    }
}

Vector3f CapsuleCollider::GetWorldCenter() const
{
    return WorldPointOf(*this, m_Center);
}

Matrix4x4f CapsuleCollider::GetWorldPoseMatrix() const
{
    const Transform* transform = GetTransform();
    return transform != nullptr ? GetShapeWorldMatrix(*transform) : Matrix4x4f();
}

AABB CapsuleCollider::GetBounds() const
{
    const Transform* transform = GetTransform();
    if (GetShape() == nullptr || transform == nullptr)
        return Super::GetBounds();
    // Half the straight part is laid along the capsule's axis and turned into the world. The
    // absolute components give the reach of the segment, and the radius adds the caps. Length 2
    // along y and radius 0.5, tilted 45 degrees about z, give extents of about (1.21, 1.21, 0.5).
    const RadiusAndLength size = ComputeScaledRadiusAndLength(kNoFactor);
    Vector3f axis;
    (AxisIndex() == 0 ? axis.x : (AxisIndex() == 1 ? axis.y : axis.z)) = size.length * 0.5f;
    const Vector3f a = transform->TransformDirection(axis);
    return AABB(GetWorldCenter(),
                Vector3f(std::fabs(a.x) + size.radius, std::fabs(a.y) + size.radius, std::fabs(a.z) + size.radius));
}

void CapsuleCollider::Create(const Rigidbody* skip)
{
    if (GetShape() != nullptr)
        Cleanup();
    const RadiusAndLength size = ComputeScaledRadiusAndLength(kNoFactor);
    // The kit wants half of the straight part without the caps, so a length of 4 is passed as 2.
    // ScaleChanged has to halve it in the same way.
    FinalizeCreate(PxCapsuleGeometry(size.radius, size.length * 0.5f), skip);
}

void CapsuleCollider::ScaleChanged()
{
    PxShape* shape = GetShape();
    PxCapsuleGeometry geometry;
    if (shape == nullptr || !shape->getCapsuleGeometry(geometry))
        return;
    const RadiusAndLength size = ComputeScaledRadiusAndLength(kNoFactor);
    geometry.radius = size.radius;
    geometry.halfHeight = size.length * 0.5f;
    PhysicsReportContext context(this);
    shape->setGeometry(geometry);
}

void CapsuleCollider::SetRadius(float radius)
{
    ApplySize(m_Radius, radius);
}

void CapsuleCollider::SetHeight(float height)
{
    ApplySize(m_Height, height);
}

void CapsuleCollider::SetDirection(int32_t direction)
{
    if (direction != m_Direction)
        m_Direction = direction;
    // Sent even when the direction is unchanged: on loading, the field already holds the new
    // value, and the shape's turn still has to be brought in line. The separate flag tells this
    // apart from a change of the transform.
    TransformChanged(kOrientationChanged);
}

void CapsuleCollider::SetCenter(const Vector3f& center)
{
    ApplyCenter(m_Center, center);
}

PxTransform CapsuleCollider::GetShapeWorldPose(const Transform& transform) const
{
    // The one pose here with a turn of its own, which brings the kit's x-aligned capsule onto the
    // chosen axis.
    return CenteredPose(transform, m_Center, GetAxisRotation());
}

void CapsuleCollider::TransformChanged(uint32_t changeMask)
{
    TransformChangedWithCenter(changeMask);
}

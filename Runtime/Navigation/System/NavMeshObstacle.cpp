/*
 * Turns changes to an obstacle's transform and settings into a carve version and a moving or
 * resting state. Transform messages and the shape and carving setters raise bits in m_ChangeFlags;
 * UpdateObstacleState later weighs those bits against the last snapshot of position, rotation,
 * scale and extent. TakeSnapshot clears the bits, so a change too small to count keeps both its
 * bit and its old reference. GetCarveShape works from the current transform instead of the
 * snapshot.
 */
#include "Runtime/Navigation/System/NavMeshObstacle.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Navigation/System/NavigationSystem.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform/Transform.h"

SORVI_IMPLEMENT_OBJECT_SERIALIZE(NavMeshObstacle)

namespace
{
constexpr float kMinimumSize = 0.00001f;

float SquaredLength(const Vector3f& v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

void TransformChangedHandler(Object* receiver, int, MessagePayload& data)
{
    static_cast<NavMeshObstacle*>(receiver)->OnTransformChanged(uint32_t(data.GetInt()));
}
} // namespace

NavMeshObstacle::NavMeshObstacle(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

void NavMeshObstacle::InitializeClass()
{
    GetMessageDispatchTable().SetMessageHandler(TypeOf<NavMeshObstacle>(), kOnTransformChanged,
                                                &TransformChangedHandler, TypeOf<int>());
}

void NavMeshObstacle::Reset()
{
    Behaviour::Reset();
    m_Shape = kObstacleShapeBox;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_Extents = Vector3f(0.5f, 1.0f, 0.5f);
    m_Carve = false;
    m_CarveOnlyStationary = true;
    m_MoveThreshold = 0.1f;
    m_TimeToStationary = 0.5f;
}

void NavMeshObstacle::CheckConsistency()
{
    Behaviour::CheckConsistency();
    // Whatever is not a box becomes a capsule, in step with GetScaledExtents and GetCarveShape,
    // which treat other values as one.
    if (m_Shape != kObstacleShapeBox)
        m_Shape = kObstacleShapeCapsule;
    m_Extents = Vector3f(std::max(m_Extents.x, kMinimumSize), std::max(m_Extents.y, kMinimumSize),
                         std::max(m_Extents.z, kMinimumSize));
    m_MoveThreshold = std::max(m_MoveThreshold, 0.0f);
    m_TimeToStationary = std::max(m_TimeToStationary, 0.0f);
}

void NavMeshObstacle::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Behaviour::OnCreatedOrLoaded(awakeMode);
    // Makes the next update raise the carve version and take a fresh snapshot of the loaded state.
    m_ChangeFlags |= kObstacleChangedSettings;
}

void NavMeshObstacle::AddToManager()
{
    NavigationSystem* system = GetNavigationSystem();
    // The -1 test keeps a second call from registering the obstacle twice.
    if (system != nullptr && m_RegistryIndex == -1)
        m_RegistryIndex = system->RegisterObstacle(*this);
    m_ChangeFlags |= kObstacleChangedSettings;
}

void NavMeshObstacle::RemoveFromManager()
{
    if (NavigationSystem* system = GetNavigationSystem(); system != nullptr && m_RegistryIndex != -1)
        system->UnregisterObstacle(m_RegistryIndex);
}

void NavMeshObstacle::OnTransformChanged(uint32_t flags)
{
    // The message numbers its bits differently from m_ChangeFlags: its 8 becomes
    // kObstacleChangedScale, which is 4. Copied across unchanged, 8 would read as changed
    // settings.
    if ((flags & 1) != 0)
        m_ChangeFlags |= kObstacleChangedPosition;
    if ((flags & 2) != 0)
        m_ChangeFlags |= kObstacleChangedRotation;
    if ((flags & 8) != 0)
        m_ChangeFlags |= kObstacleChangedScale;
}

Vector3f NavMeshObstacle::GetScaledExtents() const
{
    const Transform* transform = GetTransform();
    const Vector3f s = transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
    if (m_Shape == kObstacleShapeBox)
        return Vector3f(std::fabs(s.x) * m_Extents.x, std::fabs(s.y) * m_Extents.y, std::fabs(s.z) * m_Extents.z);
    // A capsule stays round under uneven scale, and its m_Extents.z is not used. Scale (2, 1, -3)
    // on extents (0.5, 1, 0.5) gives (1.5, 1, 1.5), where a box gives (1, 1, 1.5).
    const float radius = std::max(std::fabs(s.x), std::fabs(s.z)) * m_Extents.x;
    return Vector3f(radius, std::fabs(s.y) * m_Extents.y, radius);
}

void NavMeshObstacle::GetWorldCenterAndAxes(Vector3f& center, Vector3f& axisX, Vector3f& axisY, Vector3f& axisZ) const
{
    const Transform* transform = GetTransform();
    const Quaternionf rotation = transform != nullptr ? transform->GetRotation() : Quaternionf::Identity();
    center = transform != nullptr ? transform->TransformPoint(m_Center) : m_Center;
    // The axes take the rotation alone, so they keep unit length; scale enters the size through
    // GetScaledExtents.
    axisX = RotateVectorByQuat(rotation, Vector3f(1.0f, 0.0f, 0.0f));
    axisY = RotateVectorByQuat(rotation, Vector3f(0.0f, 1.0f, 0.0f));
    axisZ = RotateVectorByQuat(rotation, Vector3f(0.0f, 0.0f, 1.0f));
}

void NavMeshObstacle::GetCarveShape(CarveShape& shape) const
{
    shape.kind = m_Shape;
    shape.extents = GetScaledExtents();
    GetWorldCenterAndAxes(shape.centre, shape.axisX, shape.axisY, shape.axisZ);
    // half is measured along the world axes, because bounds does not turn with the shape.
    const Vector3f half = m_Shape == kObstacleShapeBox
                              ? BoxBoundsExtents(shape.extents, shape.axisX, shape.axisY, shape.axisZ)
                              : CapsuleBoundsExtents(shape.extents, shape.axisX, shape.axisY, shape.axisZ);
    shape.bounds = MinMaxAABB(shape.centre - half, shape.centre + half);
}

// Checks just the parts whose bit is set and compares squares, which spares the roots. A pending
// settings change counts as movement whatever the threshold.
bool NavMeshObstacle::HasMoved(float threshold) const
{
    if (m_ChangeFlags == 0)
        return false;
    if ((m_ChangeFlags & kObstacleChangedSettings) != 0)
        return true;
    const Transform* transform = GetTransform();
    if (transform == nullptr)
        return false;
    const float limit = threshold * threshold;
    if ((m_ChangeFlags & kObstacleChangedPosition) != 0 &&
        SquaredLength(m_LastPosition - transform->GetPosition()) > limit)
        return true;
    if ((m_ChangeFlags & kObstacleChangedRotation) != 0)
    {
        // A quaternion and its negative are the same turn, hence the absolute value. The cap at 1
        // matters because rounding can push the dot product slightly above it, where acos gives
        // NaN. A dot of 0.7071 means an angle of about 1.5708, a quarter turn.
        const float a = 2.0f * std::acos(std::min(std::fabs(Dot(m_LastRotation, transform->GetRotation())), 1.0f));
        if (SquaredLength(m_LastScale) * m_LastExtentSquared * a * a > limit)
            return true;
    }
    if ((m_ChangeFlags & kObstacleChangedScale) != 0 &&
        SquaredLength(m_LastScale - transform->GetLossyScale()) * m_LastExtentSquared > limit)
        return true;
    return false;
}

// Makes the current pose the reference for HasMoved. If the flags stayed set, one settings change
// would raise the carve version in every later update.
void NavMeshObstacle::TakeSnapshot()
{
    if (const Transform* transform = GetTransform())
    {
        m_LastPosition = transform->GetPosition();
        m_LastRotation = transform->GetRotation();
        m_LastScale = transform->GetLossyScale();
    }
    m_LastExtentSquared = SquaredLength(GetScaledExtents());
    m_ChangeFlags = 0;
}

// With m_CarveOnlyStationary set, movement raises the version when it starts and again when it
// ends, not in between. By the defaults a shift beyond 0.1 starts it, shifts up to 0.01 pass as
// rest, and more than 0.5 seconds of rest ends it. Without that setting m_IsMoving stays false and
// each move past the full threshold raises the version.
void NavMeshObstacle::UpdateObstacleState(float deltaTime)
{
    if ((m_ChangeFlags & kObstacleChangedSettings) != 0)
    {
        ++m_CarveVersion;
        // With the flags cleared here, the HasMoved calls below do not mistake a settings change
        // for movement.
        TakeSnapshot();
    }
    const float threshold = std::max(m_MoveThreshold, kMinimumSize);
    const float smallThreshold = std::max(m_MoveThreshold * 0.1f, kMinimumSize);
    if (!m_CarveOnlyStationary)
    {
        if (HasMoved(threshold))
        {
            ++m_CarveVersion;
            TakeSnapshot();
        }
        m_StationaryTime = 0.0f;
        m_IsMoving = false;
    }
    else if (m_IsMoving)
    {
        if (HasMoved(smallThreshold))
        {
            m_StationaryTime = 0.0f;
            TakeSnapshot();
        }
        else
        {
            // No snapshot is taken here, so slow creep adds up against the old one and restarts
            // the wait once it passes the small threshold.
            m_StationaryTime += deltaTime;
            if (m_StationaryTime > m_TimeToStationary)
            {
                ++m_CarveVersion;
                m_IsMoving = false;
            }
        }
    }
    else if (HasMoved(threshold))
    {
        ++m_CarveVersion;
        m_IsMoving = true;
        m_StationaryTime = 0.0f;
        TakeSnapshot();
    }
}

void NavMeshObstacle::SetShape(int32_t shape)
{
    if (shape == m_Shape)
        return;
    // FitExtents goes by m_Shape, so the new shape is stored first. The fit replaces centre and
    // extents, so a caller should set the shape before the size.
    m_Shape = shape;
    FitExtents();
    m_ChangeFlags |= kObstacleChangedSettings;
}

void NavMeshObstacle::SetRadius(float radius)
{
    m_Extents.x = m_Extents.z = std::max(radius, kMinimumSize);
    m_ChangeFlags |= kObstacleChangedSettings;
}

void NavMeshObstacle::SetHeight(float height)
{
    // Extents are half sizes: a height of 2 is stored as 1, whereas a radius is stored as it is.
    m_Extents.y = std::max(height, kMinimumSize) * 0.5f;
    m_ChangeFlags |= kObstacleChangedSettings;
}

void NavMeshObstacle::SetSize(const Vector3f& size)
{
    m_Extents = size * 0.5f;
    m_ChangeFlags |= kObstacleChangedSettings;
}

void NavMeshObstacle::SetCarving(bool carve)
{
    // Setting the same value again raises no flag and so causes no new carve version.
    if (carve != m_Carve)
        m_ChangeFlags |= kObstacleChangedSettings, m_Carve = carve;
}

void NavMeshObstacle::SetCarveOnlyStationary(bool value)
{
    if (value != m_CarveOnlyStationary)
        m_ChangeFlags |= kObstacleChangedSettings, m_CarveOnlyStationary = value;
}

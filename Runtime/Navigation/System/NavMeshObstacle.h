#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Navigation/Carving/ObstacleCarving.h"
#include "Runtime/Objects/Behaviour.h"

constexpr int32_t kObstacleShapeCapsule = 0;
constexpr int32_t kObstacleShapeBox = 1;

constexpr int32_t kObstacleChangedPosition = 1;
constexpr int32_t kObstacleChangedRotation = 2;
constexpr int32_t kObstacleChangedScale = 4;
constexpr int32_t kObstacleChangedSettings = 8;

// "NavMeshObstacle", 208: a box or capsule agents must not walk through.
// Each frame the navigation system asks it whether it moved: a moving or
// non-carving obstacle is a crowd obstacle agents steer around; a carving
// one that rests is cut out of the mesh. Every state or settings change
// raises the carve version the carving compares.
class NavMeshObstacle : public Behaviour, public CarvingObstacle
{
    SORVI_DECLARE_OBJECT_CLASS(NavMeshObstacle, Behaviour)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    NavMeshObstacle(MemoryLabel label, ObjectCreationMode mode);

    void Reset() override;
    void CheckConsistency() override;
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    static void InitializeClass();

    // Once per frame, from the navigation system (dt: the frame's delta time).
    void UpdateObstacleState(float deltaTime);
    void OnTransformChanged(uint32_t flags);
    // Whether it carves now: carving on and not held back while it moves.
    bool CarvesNow() const { return m_Carve && !m_IsMoving; }
    bool IsMoving() const { return m_IsMoving; }
    int32_t GetCarveVersion() const override { return m_CarveVersion; }
    // The world shape carving cuts: kind, scaled extents, centre, axes and bounds.
    void GetCarveShape(CarveShape& shape) const override;
    Vector3f GetScaledExtents() const;
    void GetWorldCenterAndAxes(Vector3f& center, Vector3f& axisX, Vector3f& axisY, Vector3f& axisZ) const;
    int32_t GetRegistryIndex() const { return m_RegistryIndex; }
    void SetRegistryIndex(int32_t index) { m_RegistryIndex = index; }

    // ---- script operations ----
    int32_t GetShape() const { return m_Shape; }
    void SetShape(int32_t shape);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center) { m_Center = center, m_ChangeFlags |= kObstacleChangedSettings; }
    const Vector3f& GetExtents() const { return m_Extents; }
    void SetRadius(float radius);
    void SetHeight(float height);
    void SetSize(const Vector3f& size);
    bool GetCarving() const { return m_Carve; }
    void SetCarving(bool carve);
    bool GetCarveOnlyStationary() const { return m_CarveOnlyStationary; }
    void SetCarveOnlyStationary(bool value);
    float GetMoveThreshold() const { return m_MoveThreshold; }
    void SetMoveThreshold(float value) { m_MoveThreshold = value; }
    float GetTimeToStationary() const { return m_TimeToStationary; }
    void SetTimeToStationary(float value) { m_TimeToStationary = value; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    void SetVelocity(const Vector3f& velocity) { m_Velocity = velocity; }
    // The extents and centre from the game object's mesh bounds (the defaults without one).
    void FitExtents();

private:
    bool HasMoved(float threshold) const;
    void TakeSnapshot();

    int32_t m_RegistryIndex = -1;
    int32_t m_Shape = kObstacleShapeBox;
    Vector3f m_Center{0.0f, 0.0f, 0.0f};
    Vector3f m_Extents{0.5f, 1.0f, 0.5f};
    bool m_Carve = false;
    bool m_CarveOnlyStationary = true;
    float m_MoveThreshold = 0.1f;
    float m_TimeToStationary = 0.5f;
    Vector3f m_Velocity{0.0f, 0.0f, 0.0f};
    Vector3f m_LastPosition{0.0f, 0.0f, 0.0f};
    Quaternionf m_LastRotation = Quaternionf::Identity();
    Vector3f m_LastScale{1.0f, 1.0f, 1.0f};
    float m_LastExtentSquared = 0.0f;
    int32_t m_ChangeFlags = kObstacleChangedSettings;
    int32_t m_CarveVersion = 0;
    float m_StationaryTime = 0.0f;
    bool m_IsMoving = false;
};

template <class TransferFunction> void NavMeshObstacle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Shape, "m_Shape");
    transfer.Transfer(m_Extents, "m_Extents");
    transfer.Transfer(m_MoveThreshold, "m_MoveThreshold");
    transfer.Transfer(m_Carve, "m_Carve");
    transfer.Transfer(m_CarveOnlyStationary, "m_CarveOnlyStationary");
    transfer.Align();
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_TimeToStationary, "m_TimeToStationary");
    if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
    {
        if (transfer.IsVersion(1))
        {
            // A capsule standing on the origin.
            float radius = 0.5f, height = 2.0f;
            transfer.Transfer(radius, "m_Radius");
            transfer.Transfer(height, "m_Height");
            m_Extents = Vector3f(radius, height * 0.5f, radius);
            m_Center.y = height * 0.5f;
            m_Shape = kObstacleShapeCapsule;
            m_CarveOnlyStationary = false;
        }
        else if (transfer.IsVersion(2))
        {
            Vector3f size = m_Extents * 2.0f;
            transfer.Transfer(size, "m_Size");
            if (m_Shape == kObstacleShapeCapsule)
            {
                m_Extents = Vector3f(size.x, size.y * 0.5f, size.z);
                m_Center.y = m_Extents.y;
            }
            else if (m_Shape == kObstacleShapeBox)
                m_Extents = size * 0.5f;
            m_CarveOnlyStationary = false;
        }
    }
}

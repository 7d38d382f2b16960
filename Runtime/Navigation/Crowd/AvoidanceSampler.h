#pragma once

// Local avoidance of one agent: neighbours, obstacles and walls become 2D
// circles, swept segments and wall segments in the agent's local plane (the
// agent at the origin), and candidate velocities are scored in an adaptive
// pattern around the desired velocity. One sampler per job, reused.
#include <cstdint>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"

struct AvoidanceSettings;

class AvoidanceSampler
{
public:
    static constexpr int kMaxItems = 104;

    // The local frame: translation the agent's position, rotation its tile's.
    void Begin(const Vector3f& position, const Quaternionf& rotation, float radius, float height);
    void AddCircle(const Vector3f& position, float radius, float weight, const Vector3f& velocity);
    void AddCapsuleObstacle(const Vector3f& centre, const Vector3f& size, const Vector3f& axis,
                            const Vector3f& velocity);
    void AddBoxObstacle(const Vector3f& centre, const Vector3f& size, const Vector3f& axisX, const Vector3f& axisY,
                        const Vector3f& axisZ, const Vector3f& velocity);
    void AddWallSegment(const Vector3f& start, const Vector3f& end);
    // The samples scored; the chosen velocity in world space.
    int SampleVelocity(Vector3f& out, const Vector3f& velocity, const Vector3f& desired, float maxSpeed,
                       float predictionTime, const AvoidanceSettings& settings);

    int GetCircleCount() const { return m_CircleCount; }
    int GetSweptCount() const { return m_SweptCount; }
    int GetWallCount() const { return m_WallCount; }

private:
    struct Circle
    {
        Vector2f position, velocity;
        float radius, weight;
    };
    struct Wall
    {
        Vector2f start, end;
        float timeScale;
    };
    struct Swept
    {
        Vector2f start, end, velocity, midpoint, direction;
        float halfLength, radius, weight;
    };

    Vector3f ToLocal(const Vector3f& world) const;
    Vector3f DirectionToLocal(const Vector3f& world) const;
    Vector2f Flat(const Vector3f& local) const { return Vector2f(local.x, local.z); }
    void AddSwept(const Vector2f& start, const Vector2f& end, float radius, float weight, const Vector2f& velocity);
    void Prepare();
    float ScoreSample(const Vector2f& candidate, const Vector2f& current, const Vector2f& desired) const;

    Vector3f m_Origin;
    Quaternionf m_ToLocal = Quaternionf::Identity();
    Quaternionf m_ToWorld = Quaternionf::Identity();
    float m_Radius = 0.0f;
    float m_Height = 0.0f;
    Circle m_Circles[kMaxItems];
    Wall m_Walls[kMaxItems];
    Swept m_Swept[kMaxItems];
    int m_CircleCount = 0;
    int m_WallCount = 0;
    int m_SweptCount = 0;
    float m_DesiredWeight = 0.0f, m_CurrentWeight = 0.0f, m_ImpactWeight = 0.0f;
    float m_Horizon = 0.0f, m_InverseHorizon = 0.0f, m_InverseMaxSpeed = 0.0f;
};

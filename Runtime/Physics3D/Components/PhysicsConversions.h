#pragma once

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Physics3D/PhysicsKit.h"

// The engine's vectors and rotations to and from the kit's.
inline PxVec3 ToKit(const Vector3f& v)
{
    return PxVec3(v.x, v.y, v.z);
}

inline PxQuat ToKit(const Quaternionf& q)
{
    return PxQuat(q.x, q.y, q.z, q.w);
}

inline Vector3f FromKit(const PxVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

inline Quaternionf FromKit(const PxQuat& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

inline bool IsFinite(const PxTransform& pose)
{
    const float values[7] = {pose.p.x, pose.p.y, pose.p.z, pose.q.x, pose.q.y, pose.q.z, pose.q.w};
    for (float v : values)
        if (!(v - v == 0.0f))
            return false;
    return true;
}

// Kit reports raised while a context is set name that object and are logged
// once per object and text: a value the user gave (a NaN size, centre, mass
// or friction) is refused by the kit, which keeps its last valid state.
class PhysicsReportContext
{
public:
    explicit PhysicsReportContext(const class Object* object);
    ~PhysicsReportContext();
    PhysicsReportContext(const PhysicsReportContext&) = delete;
    PhysicsReportContext& operator=(const PhysicsReportContext&) = delete;
    static const class Object* Current();

private:
    const class Object* m_Previous;
};

/*
 * Supplies the value types for positions, rotations, poses and boxes, and the interfaces through
 * which memory and errors are routed. The math builds upwards: a pose moves a point by rotating it
 * with its quaternion, which in turn uses the vector's cross product, then adding its position. No
 * math operation normalises or checks its input, so callers test with isValid or isSane where it
 * matters. The foundation is created from an allocator and an error callback and hands both back
 * by reference.
 */
#pragma once

// The physics kit's version, math records and foundation (see PhysicsKit.h).

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>

constexpr uint32_t PX_PHYSICS_VERSION = 0x03030300;
// The largest finite float, so it still passes std::isfinite where infinity would not.
constexpr float PX_MAX_F32 = 3.4028235e38f;

// ---------------------------------------------------------------------------
// Math records.

struct PxVec3
{
    float x = 0, y = 0, z = 0;
    constexpr PxVec3() = default;
    constexpr PxVec3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
    constexpr explicit PxVec3(float v) : x(v), y(v), z(v) {}
    PxVec3 operator+(const PxVec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    PxVec3 operator-(const PxVec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    PxVec3 operator-() const { return {-x, -y, -z}; }
    PxVec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    PxVec3& operator+=(const PxVec3& o) { return *this = *this + o; }
    // Exact comparison without tolerance; a vector holding a NaN is unequal even to itself.
    bool operator==(const PxVec3& o) const { return x == o.x && y == o.y && z == o.z; }
    float dot(const PxVec3& o) const { return x * o.x + y * o.y + z * o.z; }
    PxVec3 cross(const PxVec3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    float magnitudeSquared() const { return dot(*this); }
    float magnitude() const { return std::sqrt(magnitudeSquared()); }
    bool isZero() const { return x == 0 && y == 0 && z == 0; }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
};

struct PxQuat
{
    float x = 0, y = 0, z = 0, w = 1;
    constexpr PxQuat() = default;
    constexpr PxQuat(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
    // A rotation by angle (radians) about a unit axis.
    PxQuat(float angle, const PxVec3& axis)
    {
        // The axis must already be unit length, or the result is not a unit quaternion. A quarter
        // turn about z gives z = w = 0.7071.
        const float s = std::sin(angle * 0.5f);
        x = axis.x * s, y = axis.y * s, z = axis.z * s, w = std::cos(angle * 0.5f);
    }
    // Order matters: the product applies q first, then this rotation.
    PxQuat operator*(const PxQuat& q) const
    {
        return {w * q.x + q.w * x + y * q.z - q.y * z, w * q.y + q.w * y + z * q.x - q.z * x,
                w * q.z + q.w * z + x * q.y - q.x * y, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    // Equals the inverse only at unit length, which rotateInv and PxTransform::getInverse rely on.
    PxQuat getConjugate() const { return {-x, -y, -z, w}; }
    PxVec3 rotate(const PxVec3& v) const
    {
        const PxVec3 u(x, y, z);
        // Expands q * v * conjugate(q) into two cross products, valid for unit quaternions only.
        // With z = w = 0.7071 and v = (1, 0, 0), t is (0, 1.414, 0) and the result is (0, 1, 0).
        const PxVec3 t = u.cross(v) * 2.0f;
        return v + t * w + u.cross(t);
    }
    PxVec3 rotateInv(const PxVec3& v) const { return getConjugate().rotate(v); }
    // isSane compares this squared value with 1, so a length of 1.0004 passes (1.0008) and 1.0006
    // fails (1.0012).
    float magnitudeSquared() const { return x * x + y * y + z * z + w * w; }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w); }
    // Finite and of unit length within 1e-3.
    bool isSane() const { return isFinite() && std::fabs(magnitudeSquared() - 1.0f) < 1e-3f; }
};

struct PxTransform
{
    PxVec3 p;
    PxQuat q;
    constexpr PxTransform() = default;
    constexpr explicit PxTransform(const PxVec3& position) : p(position) {}
    constexpr PxTransform(const PxVec3& position, const PxQuat& rotation) : p(position), q(rotation) {}
    // Applies o first, then this pose, so a child's local pose goes on the right of its parent's.
    PxTransform operator*(const PxTransform& o) const { return {transform(o.p), q * o.q}; }
    PxVec3 transform(const PxVec3& v) const { return q.rotate(v) + p; }
    // The translation must be rotated back too: for p = (1, 0, 0) with a quarter turn about z, the
    // inverse position is (0, 1, 0), not (-1, 0, 0).
    PxTransform getInverse() const { return {q.rotateInv(-p), q.getConjugate()}; }
    bool isValid() const { return p.isFinite() && q.isSane(); }
};

// By default both corners are the origin, a point-sized box rather than an empty one, so growing
// it would always keep the origin inside.
struct PxBounds3
{
    PxVec3 minimum, maximum;
};

// ---------------------------------------------------------------------------
// Foundation: the allocator and error callbacks every other object reports to.

namespace PxErrorCode
{
// Each reportable code is a single bit, so codes can be combined into the error level mask; -1 has
// all bits set.
enum Enum : int
{
    eNO_ERROR = 0,
    eDEBUG_INFO = 1,
    eDEBUG_WARNING = 2,
    eINVALID_PARAMETER = 4,
    eINVALID_OPERATION = 8,
    eOUT_OF_MEMORY = 16,
    eINTERNAL_ERROR = 32,
    eABORT = 64,
    ePERF_WARNING = 128,
    eMASK_ALL = -1,
};
}

class PxErrorCallback
{
public:
    virtual ~PxErrorCallback() = default;
    virtual void reportError(PxErrorCode::Enum code, const char* message, const char* file, int line) = 0;
};

class PxAllocatorCallback
{
public:
    virtual ~PxAllocatorCallback() = default;
    // 16-byte aligned memory, or null.
    virtual void* allocate(size_t size, const char* typeName, const char* file, int line) = 0;
    virtual void deallocate(void* ptr) = 0;
};

class PxFoundation
{
public:
    virtual void release() = 0;
    // The error codes that reach the error callback (a mask of PxErrorCode).
    virtual void setErrorLevel(int mask) = 0;
    virtual int getErrorLevel() const = 0;
    virtual PxErrorCallback& getErrorCallback() = 0;
    virtual PxAllocatorCallback& getAllocatorCallback() = 0;

protected:
    // Protected, so outside code cannot delete a foundation through this interface and ends it
    // with release() instead.
    virtual ~PxFoundation() = default;
};

// One foundation per process: null (with a report) for another version or
// while one exists.
PxFoundation* PxCreateFoundation(uint32_t version, PxAllocatorCallback& allocator, PxErrorCallback& errorCallback);
PxFoundation* PxGetFoundation();

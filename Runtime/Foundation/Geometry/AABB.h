#pragma once

#include <cstddef>

#include "Runtime/Foundation/Math/FloatConversion.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"

// Axis-aligned box as centre and half-size. The zero box (zero centre and
// extents) is what renderer bounds queries return for "no bounds".
struct AABB
{
    Vector3f m_Center;
    Vector3f m_Extent;

    constexpr AABB() = default;
    constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}

    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }

    // Faces count as inside.
    bool Contains(const Vector3f& point) const;
    // Corners with x varying fastest: (−,−,−), (+,−,−), (−,+,−), (+,+,−), (−,−,+), ...
    void GetVertices(Vector3f out[8]) const;

    bool operator==(const AABB& o) const { return m_Center == o.m_Center && m_Extent == o.m_Extent; }
    bool operator!=(const AABB& o) const { return !(*this == o); }

    static const char* GetTypeString() { return "AABB"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Center, "m_Center");
        transfer.Transfer(m_Extent, "m_Extent");
    }
};

// Axis-aligned box as its corners. The default value is the empty box
// (minimum +∞, maximum −∞), the starting value of accumulations.
struct MinMaxAABB
{
    Vector3f m_Min{kInfinity, kInfinity, kInfinity};
    Vector3f m_Max{-kInfinity, -kInfinity, -kInfinity};

    constexpr MinMaxAABB() = default;
    constexpr MinMaxAABB(const Vector3f& minimum, const Vector3f& maximum) : m_Min(minimum), m_Max(maximum) {}
    explicit MinMaxAABB(const AABB& box) : m_Min(box.GetMin()), m_Max(box.GetMax()) {}

    void Encapsulate(const Vector3f& point);
    Vector3f GetCenter() const { return (m_Max + m_Min) * 0.5f; }
    Vector3f GetExtent() const { return (m_Max - m_Min) * 0.5f; }
    AABB ToAABB() const { return AABB(GetCenter(), GetExtent()); }

    // Touching boxes overlap.
    bool Overlaps(const MinMaxAABB& other) const;
    // The same test; on success the intersection, flat where the boxes only touch.
    bool Intersects(const MinMaxAABB& other, MinMaxAABB& outIntersection) const;
};

// The point clamped into the box and the squared distance clamped away; a
// point inside comes back unchanged with 0.
void ClosestPointOnAABB(const Vector3f& point, const AABB& box, Vector3f& outPoint, float& outSqrDistance);
// 0 inside the box.
float SqrDistancePointAABB(const Vector3f& point, const AABB& box);

// Centre through the whole affine matrix; extents by the absolute values of the 3x3 block.
void TransformAABB(const AABB& box, const Matrix4x4f& matrix, AABB& out);
// The same sums one value at a time, for targets without SSE2.
void TransformAABBScalar(const AABB& box, const Matrix4x4f& matrix, AABB& out);
// Bounds of the eight transformed corners (upper 3x4 block, no divide).
void TransformAABBCorners(const AABB& box, const Matrix4x4f& matrix, AABB& out);
void TransformMinMaxAABB(const MinMaxAABB& box, const Matrix4x4f& matrix, MinMaxAABB& out);
void TransformAABBRotationTranslation(const AABB& box, const Vector3f& position, const Quaternionf& rotation,
                                      AABB& out);
// Brings a world box into the local frame of (position, rotation).
void InverseTransformAABBRotationTranslation(const AABB& box, const Vector3f& position, const Quaternionf& rotation,
                                             AABB& out);

// Bounds of points, transformed by the matrix unless it is the identity; no
// points give infinite extents around the origin.
AABB CalculateBounds(const Vector3f* points, size_t count, const Matrix4x4f& matrix);

float TriangleArea3D(const Vector3f& a, const Vector3f& b, const Vector3f& c);

// Circle, box and capsule colliders.
#include "Runtime/Physics2D/Collider2D.h"

#include "Runtime/Physics2D/Collider2DInternal.h"

using namespace Physics2DBox2D;
using namespace Collider2DShared;

namespace
{
// A size and offset around the bounds of what the collider's game object draws.
void FitToBounds(const AABB& bounds, Vector2f& size, Vector2f& offset)
{
    // Extents are half sizes, hence the doubling: extents (1, 0) give the size (2, 0.0001).
    size = ClampSize(Vector2f(2.0f * bounds.m_Extent.x, 2.0f * bounds.m_Extent.y));
    offset = Vector2f(bounds.m_Center.x, bounds.m_Center.y);
}

Vector2f ConsistentSize(const Vector2f& size)
{
    // One non-finite component resets both axes to 1, not just the bad one.
    return Finite(size) ? ClampSize(size) : Vector2f(1.0f, 1.0f);
}
} // namespace

void Collider2D::SetShapeSize(Vector2f& field, const Vector2f& size)
{
    // Refused outright: the old size stays and no rebuild follows.
    if (!Finite(size))
    {
        WarnNonFinite("size");
        return;
    }
    // The limit is squared, so a change shorter than 0.00001 is ignored and costs no rebuild.
    if (SquaredDistance(size, field) <= 1e-10f)
        return;
    // The clamp must precede the rebuild, which reads the stored field.
    field = ClampSize(size);
    Recreate(nullptr);
}

// ---- Circle ----------------------------------------------------------------

void CircleCollider2D::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
}

void CircleCollider2D::PostReset()
{
    Super::PostReset();
    AABB bounds;
    if (!RendererBounds(*this, bounds))
        return;
    // The larger half size becomes the radius: extents (2, 1) give 2. The circle spans the longer
    // axis, though the corners of the bounds can lie outside it.
    m_Radius = std::clamp(std::max(bounds.m_Extent.x, bounds.m_Extent.y), kMinimumSize, kBound);
    m_Offset = Vector2f(bounds.m_Center.x, bounds.m_Center.y);
}

void CircleCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    // A finite radius out of range is pulled to the nearest limit; NaN and infinity have no
    // nearest value and get the default.
    m_Radius = Finite(m_Radius) ? std::clamp(m_Radius, kMinimumSize, kBound) : 0.5f;
}

template <class TransferFunction> void CircleCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Radius, "m_Radius");
        if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
        {
            // Data of version 1 names the offset m_Center. It is read after the base class has
            // transferred its fields, so it takes precedence over the offset found there.
            if (transfer.IsVersionAtMost(1))
            {
                Vector2f center = m_Offset;
                transfer.Transfer(center, "m_Center");
                m_Offset = Finite(center) ? center : Vector2f();
            }
        }
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(CircleCollider2D)

void CircleCollider2D::SetRadius(float radius)
{
    if (!Finite(radius))
    {
        WarnNonFinite("radius");
        return;
    }
    // A change this small is ignored, which avoids rebuilding for rounding noise.
    if (std::fabs(radius - m_Radius) <= 1e-6f)
        return;
    m_Radius = std::clamp(radius, kMinimumSize, kBound);
    // With no fixtures there is nothing to replace; the stored radius is used the next time shapes
    // are created.
    if (!GetFixtures().Empty())
        Recreate(nullptr);
}

bool CircleCollider2D::CreateShapes(Collider2DShapeList& shapes, const Matrix4x4f& matrix)
{
    if (GetGameObject() == nullptr || !GetGameObject()->IsActiveInHierarchy())
        return false;
    const Vector3f scale = GetTransform()->GetLossyScale();
    // A circle cannot become an ellipse, so the larger axis scale applies in all directions, and
    // the absolute value takes care of mirroring. Radius 0.5 at scale (2, -3) becomes 1.5. The
    // matrix serves to place the centre only.
    const float s = std::max(std::fabs(scale.x), std::fabs(scale.y));
    Collider2DShape& shape = AppendShape(shapes, kShape2DCircle);
    shape.description.center = TransformPoint(matrix, m_Offset);
    const float radius = m_Radius * s;
    // Scaling can leave the range that the setter enforced, so the limits are applied again; a
    // product that is not finite falls back to the minimum.
    shape.description.radius = Finite(radius) ? std::clamp(radius, kMinimumSize, kBound) : kMinimumSize;
    return true;
}

// ---- Box -------------------------------------------------------------------

void BoxCollider2D::Reset()
{
    Super::Reset();
    m_Size = Vector2f(1.0f, 1.0f);
    m_AutoTiling = false;
}

void BoxCollider2D::PostReset()
{
    Super::PostReset();
    AABB bounds;
    // A sprite renderer is asked for its bounds in the current draw mode, since a tiled or sliced
    // sprite can differ in size from the plain one. Other renderers give their local bounds.
    if (SpriteRenderer* sprite = SpriteRendererOf(*this))
    {
        const SpriteTilingProperty property = sprite->GetTilingProperty();
        m_Tiling.Update(&property);
        bounds = sprite->GetSpriteBounds(sprite->GetDrawMode());
    }
    else if (!RendererBounds(*this, bounds))
    {
        return;
    }
    // The sprite branch has not tested its bounds yet, and an empty box would shrink the collider
    // to the minimum size.
    if (!UsableBounds(bounds))
        return;
    FitToBounds(bounds, m_Size, m_Offset);
}

void BoxCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    // Applied to loaded values, which bypass SetSize and its checks.
    m_Size = ConsistentSize(m_Size);
}

template <class TransferFunction> void BoxCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_AutoTiling, "m_AutoTiling", 0x800000);
        // Follows the single bool so that the size starts at an aligned position; the order of
        // these calls is the stored layout.
        transfer.Align();
        transfer.Transfer(m_Size, "m_Size");
        if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
        {
            // Version 1 stored the offset as m_Center; a non-finite value becomes zero.
            if (transfer.IsVersionAtMost(1))
            {
                Vector2f center = m_Offset;
                transfer.Transfer(center, "m_Center");
                m_Offset = Finite(center) ? center : Vector2f();
            }
        }
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(BoxCollider2D)

void BoxCollider2D::SetSize(const Vector2f& size)
{
    SetShapeSize(m_Size, size);
}

void BoxCollider2D::SetAutoTiling(bool autoTiling)
{
    SetShapeSetting(m_AutoTiling, autoTiling);
}

bool BoxCollider2D::CreateShapes(Collider2DShapeList& shapes, const Matrix4x4f& matrix)
{
    if (GetGameObject() == nullptr || !GetGameObject()->IsActiveInHierarchy())
        return false;
    if (m_Tiling.Applies(m_AutoTiling))
    {
        PathCollection2D tiled;
        // BoxOutline already contains the offset, so the later steps pass a zero offset. The
        // polygon collider does the reverse: it tiles first and adds the offset afterwards.
        m_Tiling.Tile(BoxOutline(m_Size, m_Offset), tiled);
        IntPaths united;
        // United in local space; the matrix is applied once, by the decomposition below.
        if (!UniteTiled(tiled, IdentityMatrix(), Vector2f(), united))
        {
            SetErrorState(1);
            return false;
        }
        int errorState = GetErrorState();
        // Tiles can unite into an outline with more than four corners or with holes, so the result
        // goes through the general decomposition and may give several shapes.
        const bool made = DecomposePolygonPaths(ToFloatPaths(united), matrix, Vector2f(), 0.0025f, errorState, shapes);
        SetErrorState(errorState);
        return made;
    }
    const Vector2f h(0.5f * m_Size.x, 0.5f * m_Size.y);
    const Vector2f& o = m_Offset;
    // Transformed before validation, so the scale counts: a box of size 1 at scale 0.04 has sides
    // of 0.04, below the 0.05 limit. Rotation and shear are carried by the corners themselves.
    const Vector2f corners[4] = {
        TransformPoint(matrix, Vector2f(o.x - h.x, o.y - h.y)), TransformPoint(matrix, Vector2f(o.x + h.x, o.y - h.y)),
        TransformPoint(matrix, Vector2f(o.x + h.x, o.y + h.y)), TransformPoint(matrix, Vector2f(o.x - h.x, o.y + h.y))};
    // Corners closer than 0.05 count as one: such a box builds nothing.
    if (!ValidatePolygonPiece(corners, 4, 0.0025f))
        return false;
    Collider2DShape& shape = AppendShape(shapes, kShape2DPolygon);
    std::copy(corners, corners + 4, shape.description.points);
    shape.description.pointCount = 4;
    return true;
}

bool BoxCollider2D::CreateCompositePaths(IntPaths& paths, const Matrix4x4f& matrix)
{
    if (GetGameObject() == nullptr || !GetGameObject()->IsActiveInHierarchy())
        return false;
    if (m_Tiling.Applies(m_AutoTiling))
    {
        PathCollection2D tiled;
        m_Tiling.Tile(BoxOutline(m_Size, m_Offset), tiled);
        // Unlike in CreateShapes, the matrix goes in here, because composite paths are wanted in
        // final coordinates.
        UniteTiled(tiled, matrix, Vector2f(), paths);
        return true;
    }
    PathsToIntPaths(BoxOutline(m_Size, m_Offset), matrix, Vector2f(), paths);
    return true;
}

void BoxCollider2D::OnSpriteTilingPropertyChange(const SpriteTilingProperty* property)
{
    // A rebuild follows only if Update reports true.
    if (m_Tiling.Update(property))
        Recreate(nullptr);
}

void BoxCollider2D::SetShapeFromPolygon(const PathCollection2D& polygon)
{
    bool any = false;
    // Meaningful only once any is set: the first finite point seeds both, so the box is not
    // stretched to include the origin.
    Vector2f lower, upper;
    for (size_t p = 0; p < polygon.GetPathCount(); ++p)
    {
        const PathCollection2D::Path& path = polygon.GetPath(p);
        for (size_t i = 0; i < path.Size(); ++i)
        {
            const Vector2f& v = path[i];
            if (!Finite(v))
                continue;
            lower = any ? Vector2f(std::min(lower.x, v.x), std::min(lower.y, v.y)) : v;
            upper = any ? Vector2f(std::max(upper.x, v.x), std::max(upper.y, v.y)) : v;
            any = true;
        }
    }
    if (!any)
        return;
    // The box takes the bounding rectangle of all paths: points (1, 1), (3, 1) and (3, 2) give
    // offset (2, 1.5) and size (2, 1).
    SetOffset(Vector2f(0.5f * (lower.x + upper.x), 0.5f * (lower.y + upper.y)));
    const Vector2f size(upper.x - lower.x, upper.y - lower.y);
    // The offset has been handled by SetOffset, so this rebuild is for a changed size alone.
    if (SquaredDistance(size, m_Size) > 1e-10f)
    {
        m_Size = ClampSize(size);
        Recreate(nullptr);
    }
}

// ---- Capsule ---------------------------------------------------------------

void CapsuleCollider2D::Reset()
{
    Super::Reset();
    m_Size = Vector2f(0.5f, 1.0f);
    m_Direction = kVertical;
}

void CapsuleCollider2D::PostReset()
{
    Super::PostReset();
    AABB bounds;
    if (!RendererBounds(*this, bounds))
        return;
    FitToBounds(bounds, m_Size, m_Offset);
}

void CapsuleCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Size = ConsistentSize(m_Size);
    // The direction is loaded as a plain value and could be anything; unknown ones become
    // vertical, which is also how CreateShapes treats whatever is not horizontal.
    if (m_Direction != kVertical && m_Direction != kHorizontal)
        m_Direction = kVertical;
}

template <class TransferFunction> void CapsuleCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Size, "m_Size");
        transfer.Transfer(m_Direction, "m_Direction");
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(CapsuleCollider2D)

void CapsuleCollider2D::SetSize(const Vector2f& size)
{
    SetShapeSize(m_Size, size);
}

void CapsuleCollider2D::SetDirection(int direction)
{
    SetShapeSetting(m_Direction, direction);
}

bool CapsuleCollider2D::CreateShapes(Collider2DShapeList& shapes, const Matrix4x4f& matrix)
{
    if (GetGameObject() == nullptr || !GetGameObject()->IsActiveInHierarchy())
        return false;
    const Vector2f h(0.5f * m_Size.x, 0.5f * m_Size.y);
    const Vector2f& o = m_Offset;
    // The midpoints of the four sides are transformed, and the axes are measured between them.
    // Rotation and uneven scale thus show up directly in the directions and lengths.
    const Vector2f left = TransformPoint(matrix, Vector2f(o.x - h.x, o.y));
    const Vector2f right = TransformPoint(matrix, Vector2f(o.x + h.x, o.y));
    const Vector2f bottom = TransformPoint(matrix, Vector2f(o.x, o.y - h.y));
    const Vector2f top = TransformPoint(matrix, Vector2f(o.x, o.y + h.y));
    auto unit = [](const Vector2f& from, const Vector2f& to, float& length)
    {
        Vector2f d(to.x - from.x, to.y - from.y);
        length = std::sqrt(d.x * d.x + d.y * d.y);
        // Too short to normalise: dividing would blow up the direction. The length is reported as
        // 0, so an axis that sets the radius fails the radius test below.
        if (length < 1.1920929e-7f)
        {
            length = 0.0f;
            return d;
        }
        return Vector2f(d.x / length, d.y / length);
    };
    float width, height;
    const Vector2f u = unit(left, right, width);
    const Vector2f v = unit(bottom, top, height);
    float radius;
    Vector2f p1, p2, e;
    if (m_Direction == kHorizontal)
    {
        radius = 0.5f * height;
        // Normally the cap centres sit one radius in from the ends. If the capsule is no wider
        // than it is high, they would meet or cross, so they stop 0.0001 apart: width 1 and height
        // 2 give radius 1 and k = 0.49995, almost a circle.
        const float k = width <= height ? 0.5f * (width - 0.0001f) : radius;
        p1 = Vector2f(left.x + u.x * k, left.y + u.y * k);
        p2 = Vector2f(right.x - u.x * k, right.y - u.y * k);
        e = Vector2f(v.x * radius, v.y * radius);
    }
    else
    {
        // The same with the axes swapped. The default size (0.5, 1) under an identity matrix gives
        // radius 0.25, k = 0.25 and centres at (0, -0.25) and (0, 0.25).
        radius = 0.5f * width;
        const float k = height <= width ? 0.5f * (height - 0.0001f) : radius;
        p1 = Vector2f(bottom.x + v.x * k, bottom.y + v.y * k);
        p2 = Vector2f(top.x - v.x * k, top.y - v.y * k);
        e = Vector2f(u.x * radius, u.y * radius);
    }
    // The limit is 0.0025 squared. The negated form also rejects a NaN radius.
    if (!(radius * radius >= 6.25e-6f) || !Finite(p1) || !Finite(p2))
    {
        SetErrorState(1);
        return false;
    }
    Collider2DShape& shape = AppendShape(shapes, kShape2DCapsule);
    shape.description.radius = radius;
    shape.description.p1 = p1;
    shape.description.p2 = p2;
    // With centres closer than 0.0025 there is no room for a rectangle between the caps, so the
    // shape keeps just its radius and centres.
    if (SquaredDistance(p1, p2) >= 6.25e-6f)
    {
        // Spans the part between the caps, with e as the half width across the axis. The default
        // capsule gives (-0.25, -0.25), (0.25, -0.25), (0.25, 0.25) and (-0.25, 0.25).
        const Vector2f rectangle[4] = {Vector2f(p1.x - e.x, p1.y - e.y), Vector2f(p1.x + e.x, p1.y + e.y),
                                       Vector2f(p2.x + e.x, p2.y + e.y), Vector2f(p2.x - e.x, p2.y - e.y)};
        if (!ValidatePolygonPiece(rectangle, 4, 6.25e-6f))
        {
            // The shape was appended before this check, so it is removed again to leave the list
            // as it was on entry. The shape reference must not be used after this.
            shapes.pop_back();
            SetErrorState(1);
            return false;
        }
        std::copy(rectangle, rectangle + 4, shape.description.points);
        shape.description.pointCount = 4;
    }
    return true;
}

// Edge and polygon colliders, and the convex pieces of polygon paths.
#include "Runtime/Physics2D/Collider2D.h"

#include "Runtime/Physics2D/Collider2DInternal.h"

using namespace Physics2DBox2D;
using namespace Collider2DShared;

// ---- Edge ------------------------------------------------------------------

void EdgeCollider2D::Reset()
{
    Super::Reset();
    // The default is a horizontal segment of length 1 centred on the origin, which satisfies the
    // two-point minimum of CreateShapes.
    m_Points.clear();
    m_Points.push_back(Vector2f(-0.5f, 0.0f));
    m_Points.push_back(Vector2f(0.5f, 0.0f));
}

void EdgeCollider2D::PostReset()
{
    Super::PostReset();
    AABB bounds;
    // Without usable bounds the current points stay as they are.
    if (!RendererBounds(*this, bounds))
        return;
    // The renderer is too narrow to give two distinct end points, for instance a vertical line, so
    // the default segment is used in place of one that would weld to a single point.
    if (bounds.m_Extent.x < 5.025e-5f)
    {
        m_Points.clear();
        m_Points.push_back(Vector2f(-0.5f, 0.0f));
        m_Points.push_back(Vector2f(0.5f, 0.0f));
        return;
    }
    // The edge runs across the full width at the height of the centre: centre (1, 2) with an x
    // extent of 3 gives (-2, 2) to (4, 2).
    const Vector2f points[2] = {Vector2f(bounds.m_Center.x - bounds.m_Extent.x, bounds.m_Center.y),
                                Vector2f(bounds.m_Center.x + bounds.m_Extent.x, bounds.m_Center.y)};
    SetPoints(points, 2);
}

void EdgeCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    // Repairs silently, unlike SetPoints, which also warns. Points are replaced and not removed,
    // so the count and the indices stay the same.
    for (Vector2f& point : m_Points)
        if (!Finite(point))
            point = Vector2f();
}

template <class TransferFunction> void EdgeCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        transfer.Transfer(m_Points, "m_Points");
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(EdgeCollider2D)

bool EdgeCollider2D::SetPoints(const Vector2f* points, size_t count)
{
    // Rejected before anything is changed, so a failed call leaves the old points and shapes in
    // place.
    if (points == nullptr || count < 2)
        return false;
    m_Points.assign(points, points + count);
    bool replaced = false;
    for (Vector2f& point : m_Points)
        if (!Finite(point))
        {
            point = Vector2f();
            replaced = true;
        }
    // One warning covers the whole call, however many points were replaced.
    if (replaced)
        WarnNonFinitePoints(*this);
    // Comes last, so that shapes are built from the repaired points.
    Recreate(nullptr);
    return true;
}

void EdgeCollider2D::AssignPoints(const Vector2f* points, size_t count)
{
    // Fails for a null pointer or fewer than two points. Non-finite points are not a failure: they
    // are replaced with a warning.
    if (!SetPoints(points, count))
        ErrorStringObject("Invalid points assigned to 2D edge collider.", this);
}

void EdgeCollider2D::SetShapeFromPolygon(const PathCollection2D& polygon)
{
    if (polygon.GetPathCount() == 0)
        return;
    // An edge has a single chain of points, so the first path is taken and further paths are
    // ignored.
    const PathCollection2D::Path& path = polygon.GetPath(0);
    std::vector<Vector2f> points(path.Size());
    for (size_t i = 0; i < path.Size(); ++i)
        points[i] = path[i];
    // The result is dropped on purpose of the flow: a path with fewer than two points simply
    // leaves the edge unchanged.
    SetPoints(points.data(), points.size());
}

bool EdgeCollider2D::CreateShapes(Collider2DShapeList& shapes, const Matrix4x4f& matrix)
{
    if (GetGameObject() == nullptr || !GetGameObject()->IsActiveInHierarchy())
        return false;
    // Compared with a squared distance, so points closer than about 0.0071 are merged.
    constexpr float kWeld = 5.025e-5f;
    if (m_Points.size() < 2)
    {
        SetErrorState(1);
        return false;
    }
    std::vector<Vector2f> kept;
    kept.reserve(m_Points.size());
    for (const Vector2f& point : m_Points)
    {
        // The offset is added before the matrix, so it turns and scales with the object. Welding
        // therefore sees final distances: points 0.01 apart survive at scale 1 (squared 1e-4) but
        // merge at scale 0.5 (squared 2.5e-5).
        const Vector2f q = TransformPoint(matrix, Vector2f(point.x + m_Offset.x, point.y + m_Offset.y));
        // Measures from the last point kept, not from the previous input point, so a long run of
        // closely spaced points still yields a point each time enough distance has built up.
        if (kept.empty() || SquaredDistance(q, kept.back()) > kWeld)
            kept.push_back(q);
    }
    // Enough points were stored, but they all collapsed into one after the transform; this is
    // reported with the same error state as too few points.
    if (kept.size() < 2)
    {
        SetErrorState(1);
        return false;
    }
    Collider2DShape& shape = AppendShape(shapes, kShape2DEdge);
    shape.chain = std::move(kept);
    return true;
}

// ---- Polygon ---------------------------------------------------------------

void PolygonCollider2D::Reset()
{
    Super::Reset();
    m_Points.Clear();
    m_AutoTiling = false;
}

void PolygonCollider2D::PostReset()
{
    Super::PostReset();
    // The outline comes from the first source that works: the sprite's own shape, then a pentagon
    // sized to the renderer bounds, then a pentagon with radius 1 at the origin.
    SpriteRenderer* spriteRenderer = SpriteRendererOf(*this);
    Sprite* sprite = spriteRenderer != nullptr ? spriteRenderer->GetSprite() : nullptr;
    if (sprite != nullptr)
    {
        PathCollection2D outline;
        outline.GenerateFromSprite(sprite, Vector2f(), 0.25f, 200, true);
        // A sprite that yields no outline falls through to the pentagon below.
        if (outline.GetPathCount() > 0)
        {
            m_Points = outline;
            m_Points.ReplaceNonFinitePoints();
            // Records the current tiling so that later change notices are compared with it. No
            // rebuild is requested here, so the result of Update is not needed.
            const SpriteTilingProperty property = spriteRenderer->GetTilingProperty();
            m_Tiling.Update(&property);
            return;
        }
    }
    AABB bounds;
    if (RendererBounds(*this, bounds))
    {
        // The larger extent serves both axes, which keeps the pentagon regular: extents (2, 1)
        // give radii (2, 2).
        float r = std::max(bounds.m_Extent.x, bounds.m_Extent.y);
        if (!(r > 0.0f))
            r = 1.0f;
        m_Points.MakeEllipse(5, Vector2f(r, r), Vector2f(bounds.m_Center.x, bounds.m_Center.y));
    }
    else
    {
        m_Points.MakeEllipse(5, Vector2f(1.0f, 1.0f), Vector2f());
    }
    // The fallback outline can belong to a sprite renderer too, so its tiling is recorded here
    // just as in the branch that returns early.
    if (spriteRenderer != nullptr)
    {
        const SpriteTilingProperty property = spriteRenderer->GetTilingProperty();
        m_Tiling.Update(&property);
    }
}

void PolygonCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    // Loaded points are stored exactly as read, so this is where non-finite values from serialized
    // data get replaced.
    m_Points.ReplaceNonFinitePoints();
}

template <class TransferFunction> void PolygonCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_AutoTiling, "m_AutoTiling", 0x800000);
        // The flag before it is a single bool; aligning afterwards keeps the paths at the same
        // stream position for reading and writing.
        transfer.Align();
        // The paths travel as nested vectors in a record. It is filled from the current points in
        // each direction, so a write sends them out and a read overwrites them.
        Polygon2DRecord record;
        for (size_t p = 0; p < m_Points.GetPathCount(); ++p)
        {
            const PathCollection2D::Path& path = m_Points.GetPath(p);
            record.m_Paths.emplace_back();
            for (size_t i = 0; i < path.Size(); ++i)
                record.m_Paths.back().push_back(path[i]);
        }
        transfer.Transfer(record, "m_Points");
        if constexpr (TransferFunction::IsReading())
        {
            // Old paths are dropped first, so a record with fewer paths leaves none behind. The
            // count is then set before each path goes in by index.
            m_Points.Clear();
            m_Points.SetPathCount(record.m_Paths.size());
            for (size_t p = 0; p < record.m_Paths.size(); ++p)
            {
                PathCollection2D::Path path(kMemPhysics2D);
                for (const Vector2f& point : record.m_Paths[p])
                    path.PushBack(point);
                m_Points.SetPath(static_cast<int>(p), path);
            }
        }
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(PolygonCollider2D)

void PolygonCollider2D::SetPoints(const PathCollection2D& points)
{
    // Tested on the incoming paths, because the stored copy is repaired two steps later.
    if (HasNonFinitePoint(points))
        WarnNonFinitePoints(*this);
    m_Points = points;
    m_Points.ReplaceNonFinitePoints();
    Recreate(nullptr);
}

void PolygonCollider2D::SetPath(int index, const PathCollection2D::Path& points)
{
    // Returns before touching the stored paths, so a bad index causes no rebuild.
    if (index < 0)
    {
        ErrorStringObject(FormatString("Path %d does not exist; negative path index is invalid.", index), this);
        return;
    }
    // Stops at the first bad point, so one call gives at most one warning.
    for (size_t i = 0; i < points.Size(); ++i)
        if (!Finite(points[i]))
        {
            WarnNonFinitePoints(*this);
            break;
        }
    m_Points.SetPath(index, points);
    m_Points.ReplaceNonFinitePoints();
    Recreate(nullptr);
}

void PolygonCollider2D::SetPathCount(int count)
{
    // Clamped before the cast, since -1 as size_t would be an enormous count. With zero paths
    // CreateShapes builds nothing and sets error state 1.
    m_Points.SetPathCount(static_cast<size_t>(std::max(count, 0)));
    m_Points.ReplaceNonFinitePoints();
    Recreate(nullptr);
}

void PolygonCollider2D::SetAutoTiling(bool autoTiling)
{
    SetShapeSetting(m_AutoTiling, autoTiling);
}

void PolygonCollider2D::CreatePrimitive(int sides, const Vector2f& scale, const Vector2f& offset)
{
    if (sides < 3)
    {
        ErrorStringObject("Cannot create a 2D polygon primitive collider with less than two sides.", this);
        return;
    }
    // Written as a negated comparison so that a NaN scale is refused along with zero and negative
    // ones.
    if (!(scale.x > 0.0f) || !(scale.y > 0.0f))
    {
        ErrorStringObject("Cannot create a 2D polygon primitive collider with an axis scale less than or equal to "
                          "zero.",
                          this);
        return;
    }
    m_Points.MakeEllipse(sides, scale, offset);
    // An infinite scale passes the checks above, so the generated points still need the repair.
    m_Points.ReplaceNonFinitePoints();
    Recreate(nullptr);
}

bool PolygonCollider2D::CreateCompositePaths(IntPaths& paths, const Matrix4x4f& matrix)
{
    if (GetGameObject() == nullptr || !GetGameObject()->IsActiveInHierarchy())
        return false;
    // The first path decides for the whole collider: with fewer than three points there, nothing
    // is built even if later paths are complete.
    if (m_Points.GetPathCount() == 0 || m_Points.GetPath(0).Size() <= 2)
    {
        SetErrorState(1);
        return false;
    }
    if (m_Tiling.Applies(m_AutoTiling))
    {
        PathCollection2D tiled;
        m_Tiling.Tile(m_Points, tiled);
        // The outline is tiled without the offset, which is applied here together with the matrix,
        // because composite paths must leave in their final coordinates. The result can be
        // ignored, as the return below tests the same emptiness.
        UniteTiled(tiled, matrix, m_Offset, paths);
        return !paths.empty();
    }
    PathsToIntPaths(m_Points, matrix, m_Offset, paths);
    return !paths.empty();
}

void PolygonCollider2D::SetShapeFromPolygon(const PathCollection2D& polygon)
{
    if (polygon.GetPathCount() == 0)
        return;
    // Replaces path 0 alone; any further paths remain and still take part in the shape.
    m_Points.SetPath(0, polygon.GetPath(0));
    m_Points.ReplaceNonFinitePoints();
    Recreate(nullptr);
}

bool PolygonCollider2D::CreateShapes(Collider2DShapeList& shapes, const Matrix4x4f& matrix)
{
    if (GetGameObject() == nullptr || !GetGameObject()->IsActiveInHierarchy())
        return false;
    if (m_Points.GetPathCount() == 0 || m_Points.GetPath(0).Size() <= 2)
    {
        SetErrorState(1);
        return false;
    }
    const PathCollection2D* paths = &m_Points;
    // Declared outside the tiling block because the paths pointer may refer to it until the
    // decomposition is done.
    PathCollection2D united;
    if (m_Tiling.Applies(m_AutoTiling))
    {
        PathCollection2D tiled;
        m_Tiling.Tile(m_Points, tiled);
        IntPaths integer;
        // The union stays in local space, with identity and zero offset, because
        // DecomposePolygonPaths applies the matrix and offset afterwards. Passing them here as
        // well would apply them twice.
        if (!UniteTiled(tiled, IdentityMatrix(), Vector2f(), integer))
        {
            SetErrorState(1);
            return false;
        }
        united = ToFloatPaths(integer);
        paths = &united;
    }
    // Seeded with the current state, which the decomposition overwrites only when it rejects a
    // piece; otherwise the same value is written back.
    int errorState = GetErrorState();
    const bool made = DecomposePolygonPaths(*paths, matrix, m_Offset, 0.0025f, errorState, shapes);
    SetErrorState(errorState);
    return made;
}

void PolygonCollider2D::OnSpriteTilingPropertyChange(const SpriteTilingProperty* property)
{
    // Rebuilds only when Update reports true, which spares the shapes from notices that need no
    // new ones.
    if (m_Tiling.Update(property))
        Recreate(nullptr);
}

// ---- Convex decomposition --------------------------------------------------

bool DecomposePolygonPaths(const PathCollection2D& paths, const Matrix4x4f& matrix, const Vector2f& offset,
                           float weldDistance, int& errorState, Collider2DShapeList& shapes)
{
    // Points beyond this squared length (1e12 as a float) discard their path.
    constexpr float kFarthest = 999999995904.0f;
    // Squared once to match SquaredDistance: the callers' 0.0025 becomes 6.25e-6.
    const float weld = weldDistance * weldDistance;
    PolygonTessellator tessellator;
    // Under the odd rule a path inside another cuts a hole, and a third path inside that hole is
    // solid again, whichever way the paths run.
    tessellator.SetWindingRule(PolygonTessellator::kWindingOdd);
    bool anyContour = false;
    std::vector<Vector2f> contour;
    for (size_t p = 0; p < paths.GetPathCount(); ++p)
    {
        const PathCollection2D::Path& path = paths.GetPath(p);
        if (path.Size() < 3)
            continue;
        contour.clear();
        bool usable = true;
        for (size_t i = 0; i < path.Size() && usable; ++i)
        {
            const Vector2f q = TransformPoint(matrix, Vector2f(path[i].x + offset.x, path[i].y + offset.y));
            // The negated comparison also catches a sum that is NaN or overflows. One bad point
            // discards its whole path, while the other paths are still used.
            if (!Finite(q) || !(q.x * q.x + q.y * q.y <= kFarthest))
                usable = false;
            else if (contour.empty() || SquaredDistance(q, contour.back()) > weld)
                contour.push_back(q);
        }
        // Welding may have reduced a path of three or more points to a line or a point, so the
        // count is checked again.
        if (!usable || contour.size() < 3)
            continue;
        tessellator.AddContour(contour.data(), sizeof(Vector2f), contour.size());
        anyContour = true;
    }
    // No path survived; the error state is left as the caller passed it.
    if (!anyContour)
        return false;
    std::vector<std::vector<Vector2f>> pieces;
    // At most 8 corners per piece are asked for, matching the size of kept below. Change the two
    // together.
    if (!tessellator.TessellateConvex(pieces, 8))
        return false;
    bool made = false;
    Vector2f kept[8];
    for (const std::vector<Vector2f>& piece : pieces)
    {
        int count = 0;
        // Welds again, because cutting into pieces can place corners close together that were not
        // neighbours in the outline. The inner count test keeps writes within kept.
        for (const Vector2f& v : piece)
            if (count == 0 || SquaredDistance(v, kept[count - 1]) > weld)
                if (count < 8)
                    kept[count++] = v;
        if (count < 3 || !ValidatePolygonPiece(kept, count, weld))
        {
            // A rejected piece does not stop the others, so the function can return true with
            // error state 2: a collider with some pieces left out.
            errorState = 2;
            continue;
        }
        // Appended only after validation, so nothing has to be taken back.
        Collider2DShape& shape = AppendShape(shapes, kShape2DPolygon);
        std::copy(kept, kept + count, shape.description.points);
        shape.description.pointCount = count;
        made = true;
    }
    return made;
}

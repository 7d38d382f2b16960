/*
 * Triangulates stored contours through GLU and can glue the triangles into larger convex polygons.
 * The contours are replayed into a fresh GLU object on each run; GLU answers through the
 * callbacks, which reach the output list and the error flag through the TessellationRun handed
 * over as polygon data. The convex variant runs the plain triangulation first and then merges
 * polygons pairwise across equal edges. Contours stay stored after a run, so later ones add to the
 * earlier ones.
 */
#include "Runtime/Foundation/Geometry/Tessellator.h"

#include <GL/glu.h>

#include <cstddef>
#include <cstring>
#include <utility>
#include <deque>

namespace
{
// The state one tessellation run hands to the callbacks.
struct TessellationRun
{
    // Coordinates stay where they are until the polygon ends, as the tessellator requires.
    std::deque<GLdouble> coordinates;
    // Borrowed from the caller; has to be set before the polygon begins, because OnVertex writes
    // through it unchecked.
    std::vector<Vector2f>* output = nullptr;
    // The callbacks return nothing to GLU, so an error is noted here and read once the polygon has
    // ended.
    bool failed = false;

    GLdouble* NewVertex(double x, double y)
    {
        coordinates.push_back(x);
        coordinates.push_back(y);
        coordinates.push_back(0.0);
        return &coordinates[coordinates.size() - 3];
    }
};

// With separate triangles only, the primitive type carries no information, so begin and end have
// nothing to do.
void GLAPIENTRY OnBegin(GLenum, void*) {}

// A corner shared by several triangles is reported through the same vertex pointer, so its copies
// are equal to the bit; TryMerge compares corners exactly and relies on this.
void GLAPIENTRY OnVertex(void* vertex, void* data)
{
    const GLdouble* v = static_cast<const GLdouble*>(vertex);
    TessellationRun* run = static_cast<TessellationRun*>(data);
    run->output->push_back(Vector2f(static_cast<float>(v[0]), static_cast<float>(v[1])));
}

void GLAPIENTRY OnEnd(void*) {}

// Having an edge-flag callback makes the tessellator emit separate triangles only.
void GLAPIENTRY OnEdgeFlag(GLboolean, void*) {}

// GLU calls this where edges cross or vertices coincide, and reports an error if such a vertex is
// needed and no callback is set. The source vertices and their weights go unused because a vertex
// has no attributes besides its position.
void GLAPIENTRY OnCombine(GLdouble coords[3], void* [4], GLfloat[4], void** outData, void* data)
{
    TessellationRun* run = static_cast<TessellationRun*>(data);
    *outData = run->NewVertex(coords[0], coords[1]);
}

void GLAPIENTRY OnError(GLenum, void* data)
{
    static_cast<TessellationRun*>(data)->failed = true;
}

// GLU takes callbacks of every kind as one generic pointer type. The cast hides the signature from
// the compiler, so each function must match its _DATA enum by hand.
template <class Function> _GLUfuncptr Callback(Function function)
{
    return reinterpret_cast<_GLUfuncptr>(function);
}
} // namespace

PolygonTessellator::PolygonTessellator() = default;
PolygonTessellator::~PolygonTessellator() = default;

// Copies the points, so the caller's buffer may go once this returns. A stride of 32 bytes reads
// point 2 at byte 64; memcpy puts no alignment demand on the source.
void PolygonTessellator::AddContour(const void* points, size_t strideBytes, size_t count)
{
    std::vector<Vector2f> contour(count);
    const unsigned char* bytes = static_cast<const unsigned char*>(points);
    for (size_t i = 0; i < count; ++i)
        memcpy(&contour[i], bytes + i * strideBytes, sizeof(Vector2f));
    m_Contours.push_back(std::move(contour));
}

bool PolygonTessellator::Tessellate(std::vector<Vector2f>& outTriangleCorners)
{
    outTriangleCorners.clear();
    GLUtesselator* tess = gluNewTess();
    if (tess == nullptr)
        return false;
    TessellationRun run;
    run.output = &outTriangleCorners;
    // The _DATA variants pass the pointer given to gluTessBeginPolygon as their last argument,
    // which spares any global state.
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, Callback(&OnBegin));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, Callback(&OnVertex));
    gluTessCallback(tess, GLU_TESS_END_DATA, Callback(&OnEnd));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, Callback(&OnEdgeFlag));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, Callback(&OnCombine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, Callback(&OnError));
    // For two nested squares running the same way the inner winding is 2: the odd rule leaves a
    // hole there, non-zero fills it.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE,
                    m_Rule == kWindingOdd ? GLU_TESS_WINDING_ODD : GLU_TESS_WINDING_NONZERO);
    // Looking down the z axis every triangle comes out counter-clockwise.
    gluTessNormal(tess, 0.0, 0.0, 1.0);

    gluTessBeginPolygon(tess, &run);
    for (const std::vector<Vector2f>& contour : m_Contours)
    {
        gluTessBeginContour(tess);
        for (const Vector2f& p : contour)
        {
            // The pointer goes in twice: as the coordinates to read and as the opaque value
            // OnVertex gets back.
            GLdouble* v = run.NewVertex(p.x, p.y);
            gluTessVertex(tess, v, v);
        }
        gluTessEndContour(tess);
    }
    // The sweep happens here, so run and its coordinates must live until this call returns.
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);

    // An error can leave part of the triangles behind; clearing them keeps the output either
    // complete or empty.
    if (run.failed || outTriangleCorners.size() % 3 != 0)
    {
        outTriangleCorners.clear();
        return false;
    }
    return true;
}

namespace
{
// Twice the signed area of the triangle o, a, b, positive when counter-clockwise: (0,0), (1,0),
// (0,1) gives 1.
float Cross(const Vector2f& o, const Vector2f& a, const Vector2f& b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Expects counter-clockwise order. Straight corners (cross product 0) pass, so merging may leave
// collinear vertices in a polygon.
bool IsConvex(const std::vector<Vector2f>& polygon)
{
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i)
    {
        const Vector2f& a = polygon[(i + n - 1) % n];
        const Vector2f& b = polygon[i];
        const Vector2f& c = polygon[(i + 1) % n];
        if (Cross(a, b, c) < 0.0f)
            return false;
    }
    return true;
}

// The union of the two counter-clockwise polygons across a shared edge,
// when they have one and the union is convex and small enough.
bool TryMerge(const std::vector<Vector2f>& first, const std::vector<Vector2f>& second, size_t maxVertices,
              std::vector<Vector2f>& merged)
{
    const size_t n = first.size(), m = second.size();
    // Both shared endpoints are counted twice, hence the −2: two triangles make 3 + 3 − 2 = 4
    // vertices.
    if (n + m - 2 > maxVertices)
        return false;
    for (size_t k = 0; k < n; ++k)
    {
        const Vector2f& p = first[k];
        const Vector2f& q = first[(k + 1) % n];
        for (size_t l = 0; l < m; ++l)
        {
            // Two counter-clockwise neighbours run along their shared edge in opposite directions,
            // so p→q in first must appear as q→p in second.
            if (!(second[l].x == q.x && second[l].y == q.y))
                continue;
            const Vector2f& s = second[(l + 1) % m];
            if (!(s.x == p.x && s.y == p.y))
                continue;
            // Takes all of first from q round to p, then second without its q and p. (A,B,C) and
            // (C,B,D) share B→C and give C, A, B, D.
            merged.clear();
            for (size_t i = 0; i < n; ++i)
                merged.push_back(first[(k + 1 + i) % n]);
            for (size_t i = 2; i < m; ++i)
                merged.push_back(second[(l + i) % m]);
            return IsConvex(merged);
        }
    }
    return false;
}
} // namespace

bool PolygonTessellator::TessellateConvex(std::vector<std::vector<Vector2f>>& outPolygons, size_t maxVertices)
{
    outPolygons.clear();
    std::vector<Vector2f> corners;
    if (!Tessellate(corners))
        return false;
    for (size_t i = 0; i + 2 < corners.size(); i += 3)
    {
        std::vector<Vector2f> triangle(corners.begin() + static_cast<std::ptrdiff_t>(i),
                                       corners.begin() + static_cast<std::ptrdiff_t>(i + 3));
        // TryMerge and IsConvex depend on counter-clockwise order, so a reversed triangle has two
        // corners swapped.
        if (Cross(triangle[0], triangle[1], triangle[2]) < 0.0f)
            std::swap(triangle[1], triangle[2]);
        outPolygons.push_back(std::move(triangle));
    }
    if (maxVertices <= 3)
        return true;
    // Each polygon grows by its neighbours until none fits; a grown polygon
    // scans the remaining ones again.
    std::vector<Vector2f> merged;
    for (size_t i = 0; i < outPolygons.size(); ++i)
    {
        for (size_t j = i + 1; j < outPolygons.size();)
        {
            // A polygon already at the limit is skipped early, since even a triangle would add one
            // vertex.
            if (outPolygons[i].size() < maxVertices && TryMerge(outPolygons[i], outPolygons[j], maxVertices, merged))
            {
                outPolygons[i] = merged;
                // Fills the gap with the last polygon instead of shifting the rest, so the output
                // order does not follow the triangle order.
                outPolygons[j] = std::move(outPolygons.back());
                outPolygons.pop_back();
                j = i + 1;
            }
            else
            {
                ++j;
            }
        }
    }
    return true;
}

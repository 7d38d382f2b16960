#include "Runtime/Foundation/Geometry/Tessellator.h"

#include <GL/glu.h>

#include <cstring>
#include <deque>

namespace
{
// The state one tessellation run hands to the callbacks.
struct TessellationRun
{
    // Coordinates stay where they are until the polygon ends, as the tessellator requires.
    std::deque<GLdouble> coordinates;
    std::vector<Vector2f>* output = nullptr;
    bool failed = false;

    GLdouble* NewVertex(double x, double y)
    {
        coordinates.push_back(x);
        coordinates.push_back(y);
        coordinates.push_back(0.0);
        return &coordinates[coordinates.size() - 3];
    }
};

void GLAPIENTRY OnBegin(GLenum, void*) {}

void GLAPIENTRY OnVertex(void* vertex, void* data)
{
    const GLdouble* v = static_cast<const GLdouble*>(vertex);
    TessellationRun* run = static_cast<TessellationRun*>(data);
    run->output->push_back(Vector2f(static_cast<float>(v[0]), static_cast<float>(v[1])));
}

void GLAPIENTRY OnEnd(void*) {}

// Having an edge-flag callback makes the tessellator emit separate triangles only.
void GLAPIENTRY OnEdgeFlag(GLboolean, void*) {}

void GLAPIENTRY OnCombine(GLdouble coords[3], void* [4], GLfloat[4], void** outData, void* data)
{
    TessellationRun* run = static_cast<TessellationRun*>(data);
    *outData = run->NewVertex(coords[0], coords[1]);
}

void GLAPIENTRY OnError(GLenum, void* data)
{
    static_cast<TessellationRun*>(data)->failed = true;
}

template <class Function> _GLUfuncptr Callback(Function function)
{
    return reinterpret_cast<_GLUfuncptr>(function);
}
} // namespace

PolygonTessellator::PolygonTessellator() = default;
PolygonTessellator::~PolygonTessellator() = default;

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
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, Callback(&OnBegin));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, Callback(&OnVertex));
    gluTessCallback(tess, GLU_TESS_END_DATA, Callback(&OnEnd));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, Callback(&OnEdgeFlag));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, Callback(&OnCombine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, Callback(&OnError));
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);

    gluTessBeginPolygon(tess, &run);
    for (const std::vector<Vector2f>& contour : m_Contours)
    {
        gluTessBeginContour(tess);
        for (const Vector2f& p : contour)
        {
            GLdouble* v = run.NewVertex(p.x, p.y);
            gluTessVertex(tess, v, v);
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);

    if (run.failed || outTriangleCorners.size() % 3 != 0)
    {
        outTriangleCorners.clear();
        return false;
    }
    return true;
}

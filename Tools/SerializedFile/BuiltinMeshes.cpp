/*
 * Generates the built-in primitive meshes in code and can add them all to a serialized file. Each
 * shape has a builder that fills a Geometry with vertices and triangle indices; round shapes share
 * one routine that sweeps rings about the y axis, and the icosahedron-based ones share another
 * that enlarges them around the unit sphere. A table ties each builder to its resource name, mesh
 * name and local id. Lookup by resource name runs the builder and copies the result into a Mesh,
 * and the file writing goes through that same lookup for each row.
 */
#include "Tools/SerializedFile/BuiltinMeshes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Tools/SerializedFile/SerializedFileWriter.h"

namespace
{
constexpr float kPi = 3.14159265358979f;

// Vertex data in parallel arrays: index i means the same vertex in each, with two floats per
// vertex in uv. Add keeps them the same length, which the mesh upload relies on when it uses the
// number of positions for all of them.
struct Geometry
{
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<Vector4f> tangents;
    std::vector<float> uv;
    std::vector<uint32_t> indices;

    uint32_t Add(const Vector3f& p, const Vector3f& n, const Vector4f& t, float u, float v)
    {
        positions.push_back(p);
        normals.push_back(n);
        tangents.push_back(t);
        uv.push_back(u);
        uv.push_back(v);
        return static_cast<uint32_t>(positions.size() - 1);
    }
    // Splits the quad along the diagonal from a to c. The corners must be given in order around
    // the edge, and that order sets the winding of both triangles.
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
    {
        const uint32_t q[6] = {a, b, c, a, c, d};
        indices.insert(indices.end(), q, q + 6);
    }
};

// A cube of edge 1 about the origin. Each face has four vertices of its own, 24 in all, because a
// corner shared by three faces would need three normals.
Geometry Cube()
{
    Geometry g;
    // Each face: normal, then the two in-plane axes (u, v) with u × v = normal.
    const Vector3f faces[6][3] = {
        {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    };
    for (const auto& face : faces)
    {
        const Vector3f& n = face[0];
        const Vector3f& u = face[1];
        const Vector3f& v = face[2];
        const Vector4f t(u.x, u.y, u.z, -1);
        // The corner where both u and v are lowest. For the first face this is (0.5, -0.5, 0.5),
        // since u points along -x there.
        const uint32_t first = g.Add((n - u - v) * 0.5f, n, t, 0, 0);
        g.Add((n + u - v) * 0.5f, n, t, 1, 0);
        g.Add((n + u + v) * 0.5f, n, t, 1, 1);
        g.Add((n - u + v) * 0.5f, n, t, 0, 1);
        // Clockwise seen from outside (the engine's front faces).
        g.Quad(first, first + 3, first + 2, first + 1);
    }
    return g;
}

// A unit square in the plane z = 0, facing -z.
Geometry QuadMesh()
{
    Geometry g;
    const Vector3f n(0, 0, -1);
    const Vector4f t(1, 0, 0, -1);
    g.Add({-0.5f, -0.5f, 0}, n, t, 0, 0);
    g.Add({0.5f, 0.5f, 0}, n, t, 1, 1);
    g.Add({0.5f, -0.5f, 0}, n, t, 1, 0);
    g.Add({-0.5f, 0.5f, 0}, n, t, 0, 1);
    // Vertices 0 and 1 are opposite corners, not neighbours, so the two triangles are listed by
    // hand along that diagonal instead of through Quad.
    const uint32_t q[6] = {0, 1, 2, 1, 0, 3};
    g.indices.assign(q, q + 6);
    return g;
}

// A flat square of side 10 facing up, made of 10 by 10 cells, which takes 11 by 11 = 121 vertices.
// Positions run from +5 down to -5 while the texture coordinates rise from 0 to 1.
Geometry Plane()
{
    Geometry g;
    const int cells = 10;
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x)
            g.Add({5.0f - x, 0, 5.0f - z}, {0, 1, 0}, {-1, 0, 0, -1}, float(x) / cells, float(z) / cells);
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x)
        {
            // A row holds 11 vertices. For x = 2, z = 1 this is 13, and the quad takes 13, 24, 25
            // and 14, which makes it face up.
            const uint32_t a = z * (cells + 1) + x;
            g.Quad(a, a + cells + 1, a + cells + 2, a + 1);
        }
    return g;
}

// Rings from the bottom to the top; each ring's point k at angle 2πk/segments.
// radiusAt and heightAt give a ring's radius and height, normalAt its normal.
template <class Ring> Geometry Revolve(int segments, int rings, Ring ring)
{
    Geometry g;
    // Both loops include their end value. The last point of a ring lies where the first does but
    // has u = 1 instead of 0, so the texture does not run backwards across the seam.
    for (int r = 0; r <= rings; ++r)
        for (int k = 0; k <= segments; ++k)
        {
            const float angle = 2 * kPi * k / segments;
            const float c = std::cos(angle), s = std::sin(angle);
            float radius, height, normalY, normalRadial, v;
            // The callback fills the radial part of the normal before its y part; a new shape must
            // keep to that order.
            ring(r, radius, height, normalRadial, normalY, v);
            g.Add({radius * c, height, radius * s}, {normalRadial * c, normalY, normalRadial * s}, {-s, 0, c, -1},
                  float(k) / segments, v);
        }
    for (int r = 0; r < rings; ++r)
        for (int k = 0; k < segments; ++k)
        {
            // Each ring has segments + 1 points, so with 24 segments the point above a is a + 25.
            // The faces point outwards only if the rings climb from bottom to top.
            const uint32_t a = r * (segments + 1) + k;
            g.Quad(a, a + segments + 1, a + segments + 2, a + 1);
        }
    return g;
}

// Radius 0.5 with 17 rings. At the poles a ring shrinks to a point, so one triangle of each quad
// there has practically no area.
Geometry Sphere()
{
    const int rings = 16;
    return Revolve(24, rings,
                   [&](int r, float& radius, float& height, float& nr, float& ny, float& v)
                   {
                       // The latitude, from -90 degrees at ring 0 through 0 at ring 8 to 90
                       // degrees at ring 16. Its cosine and sine are the unit normal, and half of
                       // them the position.
                       const float phi = kPi * r / rings - kPi / 2;
                       nr = std::cos(phi);
                       ny = std::sin(phi);
                       radius = 0.5f * nr;
                       height = 0.5f * ny;
                       v = float(r) / rings;
                   });
}

Geometry Capsule()
{
    // Half a sphere's rings below, the same above, 1 apart.
    const int half = 8;
    // One step more than a sphere of the same detail, because the equator ring appears twice.
    return Revolve(24, 2 * half + 1,
                   [&](int r, float& radius, float& height, float& nr, float& ny, float& v)
                   {
                       const bool top = r > half;
                       // Rings 8 and 9 both use step 8, the equator, but lie at heights -0.5 and
                       // 0.5. The quads between them form the straight wall, and the whole capsule
                       // reaches from -1 to 1.
                       const int step = top ? r - 1 : r;
                       const float phi = kPi * step / (2 * half) - kPi / 2;
                       nr = std::cos(phi);
                       ny = std::sin(phi);
                       radius = 0.5f * nr;
                       height = 0.5f * ny + (top ? 0.5f : -0.5f);
                       // Follows height rather than ring number, so the texture is not squeezed on
                       // the wall: v goes from 0.25 to 0.75 across it.
                       v = (height + 1.0f) / 2.0f;
                   });
}

// Radius 0.5 and height 2. The wall is two rings with purely radial normals; the caps get vertices
// of their own, since their normals point straight up or down.
Geometry Cylinder()
{
    Geometry g = Revolve(24, 1,
                         [](int r, float& radius, float& height, float& nr, float& ny, float& v)
                         {
                             radius = 0.5f;
                             height = r == 0 ? -1.0f : 1.0f;
                             nr = 1;
                             ny = 0;
                             v = float(r);
                         });
    for (float y : {-1.0f, 1.0f})
    {
        const Vector3f n(0, y, 0);
        const uint32_t centre = g.Add({0, y, 0}, n, {1, 0, 0, -1}, 0.5f, 0.5f);
        for (int k = 0; k <= 24; ++k)
        {
            const float angle = 2 * kPi * k / 24;
            g.Add({0.5f * std::cos(angle), y, 0.5f * std::sin(angle)}, n, {1, 0, 0, -1}, 0.5f + 0.5f * std::cos(angle),
                  0.5f + 0.5f * std::sin(angle));
        }
        for (uint32_t k = 0; k < 24; ++k)
        {
            // The rim's 25 points follow the centre, the last repeating the first, so k = 23 still
            // has a neighbour. The order of a and b flips between the caps so that both face
            // outwards.
            const uint32_t a = centre + 1 + k, b = centre + 2 + k;
            const uint32_t tri[3] = {centre, y > 0 ? b : a, y > 0 ? a : b};
            g.indices.insert(g.indices.end(), tri, tri + 3);
        }
    }
    return g;
}

// A closed mesh of the triangles over the points, each wound as the cube's
// faces (the cross product of its edges points outwards) and every face at least 1 from the origin, so the mesh holds
// the unit sphere (the light volumes are scaled from it).
Geometry EnclosingMesh(std::vector<Vector3f> points, const std::vector<uint32_t>& triangles)
{
    auto sub = [](const Vector3f& a, const Vector3f& b) { return Vector3f(a.x - b.x, a.y - b.y, a.z - b.z); };
    auto cross = [](const Vector3f& a, const Vector3f& b)
    { return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x); };
    auto dot = [](const Vector3f& a, const Vector3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    // Finds the face plane closest to the origin. A plane's distance is the dot product of its
    // normal with any of its points, divided by the normal's length.
    float nearest = 1e30f;
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
    {
        const Vector3f& a = points[triangles[t]];
        const Vector3f n = cross(sub(points[triangles[t + 1]], a), sub(points[triangles[t + 2]], a));
        nearest = std::min(nearest, std::fabs(dot(n, a)) / std::sqrt(dot(n, n)));
    }
    // Flat faces between points on the unit sphere cut inside it. For the icosahedron the nearest
    // face is about 0.795 away, so everything grows by about 1.26 until the faces touch the
    // sphere. A mesh already large enough is left alone.
    const float scale = nearest > 0.0f && nearest < 1.0f ? 1.0f / nearest : 1.0f;
    Geometry g;
    // The unscaled point serves as the normal, which is of unit length because both callers pass
    // points on the unit sphere.
    for (const Vector3f& p : points)
        g.Add({p.x * scale, p.y * scale, p.z * scale}, p, {1, 0, 0, -1}, 0, 0);
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
    {
        uint32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        const Vector3f n = cross(sub(points[b], points[a]), sub(points[c], points[a]));
        // A negative product means the face looks towards the origin, so two corners are
        // exchanged. This lets the index tables be wound either way, as long as the origin is
        // inside the shape.
        if (dot(n, points[a]) < 0.0f)
            std::swap(b, c);
        g.indices.insert(g.indices.end(), {a, b, c});
    }
    return g;
}

// Appends the 12 corners, scaled to length 1, and sets the 20 triangles over them. The triangle
// indices assume that points was empty on entry.
void IcosahedronPoints(std::vector<Vector3f>& points, std::vector<uint32_t>& triangles)
{
    const float phi = (1.0f + std::sqrt(5.0f)) * 0.5f;
    const float raw[12][3] = {{-1, phi, 0},  {1, phi, 0},  {-1, -phi, 0}, {1, -phi, 0}, {0, -1, phi},  {0, 1, phi},
                              {0, -1, -phi}, {0, 1, -phi}, {phi, 0, -1},  {phi, 0, 1},  {-phi, 0, -1}, {-phi, 0, 1}};
    for (const auto& r : raw)
    {
        // Each raw corner has the length sqrt(1 + phi * phi), about 1.902, so the coordinates come
        // out as 0, 0.526 and 0.851 up to sign.
        const float l = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
        points.push_back({r[0] / l, r[1] / l, r[2] / l});
    }
    triangles = {0, 11, 5, 0, 5, 1, 0, 1, 7, 0, 7, 10, 0, 10, 11, 1, 5, 9, 5, 11, 4,  11, 10, 2,  10, 7, 6, 7, 1, 8,
                 3, 9,  4, 3, 4, 2, 3, 2, 6, 3, 6, 8,  3, 8,  9,  4, 9, 5, 2, 4,  11, 6,  2,  10, 8,  6, 7, 9, 8, 1};
}

Geometry Icosahedron()
{
    std::vector<Vector3f> points;
    std::vector<uint32_t> triangles;
    IcosahedronPoints(points, triangles);
    return EnclosingMesh(points, triangles);
}

// The icosahedron with every triangle split in four, on the unit sphere.
Geometry Icosphere()
{
    std::vector<Vector3f> points;
    std::vector<uint32_t> triangles;
    IcosahedronPoints(points, triangles);
    std::vector<uint32_t> split;
    // Adds the midpoint of an edge, pushed out to the unit sphere, and returns its index. It works
    // by index because push_back may move the points, which would leave references dangling.
    auto middle = [&](uint32_t a, uint32_t b)
    {
        const Vector3f m((points[a].x + points[b].x) * 0.5f, (points[a].y + points[b].y) * 0.5f,
                         (points[a].z + points[b].z) * 0.5f);
        const float l = std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z);
        points.push_back({m.x / l, m.y / l, m.z / l});
        return uint32_t(points.size() - 1);
    };
    // Each triangle makes its own midpoints, so an edge shared by two triangles gets two equal
    // ones: 12 + 20 * 3 = 72 points for 80 triangles. The pieces go to a separate list, as the old
    // one is still being read.
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
    {
        const uint32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        const uint32_t ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
        // Three corner triangles and the middle one, each keeping the winding of the triangle it
        // came from.
        split.insert(split.end(), {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca});
    }
    return EnclosingMesh(points, split);
}

// The apex at the origin, the base spanning -1..1 in x and y at z = 1.
Geometry Pyramid()
{
    Geometry g;
    const Vector3f corners[5] = {{0, 0, 0}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
    for (const Vector3f& c : corners)
        g.Add(c, c, {1, 0, 0, -1}, 0, 0);
    // Wound as the cube's faces.
    g.indices = {0, 2, 1, 0, 3, 2, 0, 4, 3, 0, 1, 4, 1, 3, 4, 1, 2, 3};
    return g;
}

// One row of the table: the resource name used for lookup, the name the mesh is given, the id it
// is written under and the function that makes its geometry.
struct Primitive
{
    const char* resource;
    const char* name;
    int64_t localID;
    Geometry (*build)();
};

const Primitive kPrimitives[] = {
    {"Cube.fbx", "Cube", 10202, Cube},
    {"New-Cylinder.fbx", "Cylinder", 10206, Cylinder},
    {"New-Sphere.fbx", "Sphere", 10207, Sphere},
    {"New-Capsule.fbx", "Capsule", 10208, Capsule},
    {"New-Plane.fbx", "Plane", 10209, Plane},
    {"Quad.fbx", "Quad", 10210, QuadMesh},
    {"icosphere.fbx", "icosphere", 10211, Icosphere},
    {"icosahedron.fbx", "icosahedron", 10212, Icosahedron},
    {"pyramid.fbx", "pyramid", 10213, Pyramid},
};
} // namespace

// Matches the resource name exactly, including case. An unknown name returns false before the mesh
// is touched; a known one replaces whatever the mesh held.
bool BuildBuiltinPrimitiveMesh(const char* resourceName, Mesh& mesh)
{
    for (const Primitive& primitive : kPrimitives)
    {
        if (strcmp(primitive.resource, resourceName) != 0)
            continue;
        const Geometry g = primitive.build();
        const size_t count = g.positions.size();
        mesh.Clear(false);
        mesh.SetName(primitive.name);
        mesh.SetVertices(g.positions.data(), count);
        mesh.SetNormals(g.normals.data(), count);
        mesh.SetTangents(g.tangents.data(), count);
        mesh.SetUV(0, g.uv.data(), 2, count);
        mesh.SetTrianglesImpl(g.indices.data(), g.indices.size(), -1, true);
        // Needs the positions set above, so it comes last.
        mesh.RecalculateBounds();
        return true;
    }
    return false;
}

// Writes the meshes in table order. The result of the build needs no check because the name comes
// from the same table it is looked up in.
void AddBuiltinPrimitiveMeshes(SerializedFileWriter& writer)
{
    for (const Primitive& primitive : kPrimitives)
    {
        Mesh* mesh = Object::Produce<Mesh>();
        BuildBuiltinPrimitiveMesh(primitive.resource, *mesh);
        writer.AddEngineObject(*mesh, primitive.localID);
        // Each mesh lives for one pass only, so the writer must be done with the object when
        // AddEngineObject returns.
        DestroyObjectInstance(mesh);
    }
}

#include "Tools/SerializedFile/BuiltinMeshes.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Tools/SerializedFile/SerializedFileWriter.h"

namespace
{
constexpr float kPi = 3.14159265358979f;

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
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
    {
        const uint32_t q[6] = {a, b, c, a, c, d};
        indices.insert(indices.end(), q, q + 6);
    }
};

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
        const uint32_t first = g.Add((n - u - v) * 0.5f, n, t, 0, 0);
        g.Add((n + u - v) * 0.5f, n, t, 1, 0);
        g.Add((n + u + v) * 0.5f, n, t, 1, 1);
        g.Add((n - u + v) * 0.5f, n, t, 0, 1);
        // Clockwise seen from outside (the engine's front faces).
        g.Quad(first, first + 3, first + 2, first + 1);
    }
    return g;
}

Geometry QuadMesh()
{
    Geometry g;
    const Vector3f n(0, 0, -1);
    const Vector4f t(1, 0, 0, -1);
    g.Add({-0.5f, -0.5f, 0}, n, t, 0, 0);
    g.Add({0.5f, 0.5f, 0}, n, t, 1, 1);
    g.Add({0.5f, -0.5f, 0}, n, t, 1, 0);
    g.Add({-0.5f, 0.5f, 0}, n, t, 0, 1);
    const uint32_t q[6] = {0, 1, 2, 1, 0, 3};
    g.indices.assign(q, q + 6);
    return g;
}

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
    for (int r = 0; r <= rings; ++r)
        for (int k = 0; k <= segments; ++k)
        {
            const float angle = 2 * kPi * k / segments;
            const float c = std::cos(angle), s = std::sin(angle);
            float radius, height, normalY, normalRadial, v;
            ring(r, radius, height, normalRadial, normalY, v);
            g.Add({radius * c, height, radius * s}, {normalRadial * c, normalY, normalRadial * s}, {-s, 0, c, -1},
                  float(k) / segments, v);
        }
    for (int r = 0; r < rings; ++r)
        for (int k = 0; k < segments; ++k)
        {
            const uint32_t a = r * (segments + 1) + k;
            g.Quad(a, a + segments + 1, a + segments + 2, a + 1);
        }
    return g;
}

Geometry Sphere()
{
    const int rings = 16;
    return Revolve(24, rings,
                   [&](int r, float& radius, float& height, float& nr, float& ny, float& v)
                   {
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
    return Revolve(24, 2 * half + 1,
                   [&](int r, float& radius, float& height, float& nr, float& ny, float& v)
                   {
                       const bool top = r > half;
                       const int step = top ? r - 1 : r;
                       const float phi = kPi * step / (2 * half) - kPi / 2;
                       nr = std::cos(phi);
                       ny = std::sin(phi);
                       radius = 0.5f * nr;
                       height = 0.5f * ny + (top ? 0.5f : -0.5f);
                       v = (height + 1.0f) / 2.0f;
                   });
}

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
            const uint32_t a = centre + 1 + k, b = centre + 2 + k;
            const uint32_t tri[3] = {centre, y > 0 ? b : a, y > 0 ? a : b};
            g.indices.insert(g.indices.end(), tri, tri + 3);
        }
    }
    return g;
}

struct Primitive
{
    const char* resource;
    const char* name;
    int64_t localID;
    Geometry (*build)();
};

const Primitive kPrimitives[] = {
    {"Cube.fbx", "Cube", 10202, Cube},           {"New-Cylinder.fbx", "Cylinder", 10206, Cylinder},
    {"New-Sphere.fbx", "Sphere", 10207, Sphere}, {"New-Capsule.fbx", "Capsule", 10208, Capsule},
    {"New-Plane.fbx", "Plane", 10209, Plane},    {"Quad.fbx", "Quad", 10210, QuadMesh},
};
} // namespace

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
        mesh.RecalculateBounds();
        return true;
    }
    return false;
}

void AddBuiltinPrimitiveMeshes(SerializedFileWriter& writer)
{
    for (const Primitive& primitive : kPrimitives)
    {
        Mesh* mesh = Object::Produce<Mesh>();
        BuildBuiltinPrimitiveMesh(primitive.resource, *mesh);
        writer.AddEngineObject(*mesh, primitive.localID);
        DestroyObjectInstance(mesh);
    }
}

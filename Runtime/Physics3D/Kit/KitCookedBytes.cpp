/*
 * Turns cooked convex hulls and triangle meshes into bytes and back. Both layouts open with a
 * four-byte tag and kCookedMeshVersion, then the counts, then the vertices; triangle meshes also
 * carry flags before the counts and indices after the vertices. The writers append to the output
 * and check nothing, while the readers go through a Reader cursor that stops at the first bad
 * field and sets an error text. Writers and readers must change together, along with the version.
 */
#include "Runtime/Physics3D/Kit/KitCookedBytes.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr char kConvexTag[4] = {'S', 'C', 'V', 'X'};
constexpr char kTrianglesTag[4] = {'S', 'T', 'R', 'I'};

// Lowest byte first whatever the machine: 513 goes out as 1, 2, 0, 0.
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

void PutFloat(std::vector<uint8_t>& out, float f)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    Put32(out, v);
}

void PutVertices(std::vector<uint8_t>& out, const std::vector<PxVec3>& vertices)
{
    for (const PxVec3& v : vertices)
    {
        PutFloat(out, v.x);
        PutFloat(out, v.y);
        PutFloat(out, v.z);
    }
}

// Borrows the bytes, which must outlive it. Lengths are checked before at moves, so at stays
// within size and Left() cannot wrap.
struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    size_t Left() const { return size - at; }
    bool Get32(uint32_t& v)
    {
        if (Left() < 4)
            return false;
        v = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
            uint32_t(data[at + 3]) << 24;
        at += 4;
        return true;
    }
    bool Header(const char (&tag)[4], std::string& error)
    {
        uint32_t version = 0;
        if (Left() < 4 || std::memcmp(data, tag, 4) != 0)
            return error = "the bytes are not a cooked mesh of this kind", false;
        at = 4;
        if (!Get32(version) || version != kCookedMeshVersion)
            return error = "the cooked mesh is of another version", false;
        return true;
    }
    bool Vertices(uint32_t count, std::vector<PxVec3>& out, std::string& error)
    {
        // Dividing avoids the overflow that count * 12 could have, and checking before the resize
        // stops a false count from causing a huge allocation: 30 bytes left hold 2 vertices, so a
        // count of 3 is refused.
        if (Left() / 12 < count)
            return error = "the bytes end before the vertices do", false;
        out.resize(count);
        for (PxVec3& v : out)
        {
            float c[3];
            std::memcpy(c, data + at, 12);
            at += 12;
            if (!std::isfinite(c[0]) || !std::isfinite(c[1]) || !std::isfinite(c[2]))
                return error = "a cooked vertex is not finite", false;
            v = PxVec3(c[0], c[1], c[2]);
        }
        return true;
    }
    bool End(std::string& error)
    {
        if (Left() != 0)
            return error = "bytes are left after the cooked mesh", false;
        return true;
    }
};
} // namespace

void WriteCookedConvex(const CookedConvex& mesh, std::vector<uint8_t>& out)
{
    out.insert(out.end(), kConvexTag, kConvexTag + 4);
    Put32(out, kCookedMeshVersion);
    Put32(out, uint32_t(mesh.vertices.size()));
    PutVertices(out, mesh.vertices);
}

void WriteCookedTriangles(const CookedTriangles& mesh, std::vector<uint8_t>& out)
{
    out.insert(out.end(), kTrianglesTag, kTrianglesTag + 4);
    Put32(out, kCookedMeshVersion);
    Put32(out, mesh.flags);
    Put32(out, uint32_t(mesh.vertices.size()));
    // The number of indices must be a multiple of 3: with 7 the count says 2 triangles, and
    // reading fails on the 4 bytes left over.
    Put32(out, uint32_t(mesh.indices.size() / 3));
    PutVertices(out, mesh.vertices);
    for (uint32_t index : mesh.indices)
        Put32(out, index);
}

bool ReadCookedConvex(const uint8_t* data, size_t size, CookedConvex& out, std::string& error)
{
    Reader r{data, size};
    uint32_t count = 0;
    if (!r.Header(kConvexTag, error))
        return false;
    // Fewer than four points cannot enclose a volume.
    if (!r.Get32(count) || count < 4 || count > kCookedConvexVertexLimit)
        return error = "the cooked hull's vertex count is not valid", false;
    // On failure out may already hold vertices, so it is meaningful only after true.
    return r.Vertices(count, out.vertices, error) && r.End(error);
}

bool ReadCookedTriangles(const uint8_t* data, size_t size, CookedTriangles& out, std::string& error)
{
    Reader r{data, size};
    uint32_t vertexCount = 0, triangleCount = 0;
    if (!r.Header(kTrianglesTag, error))
        return false;
    if (!r.Get32(out.flags) || !r.Get32(vertexCount) || !r.Get32(triangleCount) || vertexCount == 0 ||
        triangleCount == 0)
        return error = "the cooked mesh's counts are not valid", false;
    if (!r.Vertices(vertexCount, out.vertices, error))
        return false;
    if (r.Left() / 12 < triangleCount)
        return error = "the bytes end before the triangles do", false;
    out.indices.resize(size_t(triangleCount) * 3);
    for (uint32_t& index : out.indices)
    {
        // The result can be ignored because the length was checked above.
        r.Get32(index);
        if (index >= vertexCount)
            return error = "a cooked triangle names a vertex beyond the vertices", false;
    }
    return r.End(error);
}

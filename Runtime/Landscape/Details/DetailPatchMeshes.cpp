/*
 * Builds one mesh from all detail objects of one render mode in one terrain patch.
 * BuildDetailPatchMesh first lets CountPatchGeometry total the vertices and indices, then
 * FillPatch walks the same layers and samples again and PlaceInstance appends each object to
 * shared arrays, which are copied into the mesh at the end. Both passes must agree on layer order,
 * dither and instance count, since the totals cap the second one. The random generator is seeded
 * from sample and patch numbers, so a rebuild from the same data puts objects in the same places.
 */
#include "Runtime/Landscape/Details/DetailPatchMeshes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Random.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Landscape/Details/PerlinNoise.h"
#include "Runtime/Landscape/Terrain/DetailDatabase.h"
#include "Runtime/Landscape/Terrain/Heightmap.h"
#include "Runtime/Rendering/Mesh/Mesh.h"

namespace DetailPatchMeshes
{
namespace
{
constexpr uint8_t kDither[8][8] = {{1, 49, 13, 61, 4, 52, 16, 64}, {33, 17, 45, 29, 36, 20, 48, 32},
                                   {9, 57, 5, 53, 12, 60, 8, 56},  {41, 25, 37, 21, 44, 28, 40, 24},
                                   {3, 51, 15, 63, 2, 50, 14, 62}, {35, 19, 47, 31, 34, 18, 46, 30},
                                   {11, 59, 7, 55, 10, 58, 6, 54}, {43, 27, 39, 23, 42, 26, 38, 22}};

// A draw of the per-sample generator in 0..1: divided (not multiplied by
// the reciprocal), as the placement is specified.
float Uniform(Rand& random)
{
    // Keeps the low 23 bits, whose largest value is 8388607, so both 0 and exactly 1 can come out.
    return static_cast<float>(random.Get() & 0x7FFFFFu) / 8388607.0f;
}

uint8_t ColourByte(float c)
{
    // Clamping first keeps the cast within a byte, and the added half rounds: 0.5 becomes 128.
    return static_cast<uint8_t>(int(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f));
}

// A prototype of the mode with source geometry.
const DetailPrototype* PrototypeOfMode(const DetailDatabase& database, int layer, int mode)
{
    const auto& prototypes = database.GetDetailPrototypes();
    // A patch may name a layer that the prototype list does not have; both passes then skip it.
    if (layer < 0 || static_cast<size_t>(layer) >= prototypes.size())
        return nullptr;
    const DetailPrototype& p = prototypes[static_cast<size_t>(layer)];
    // Demanding vertices also keeps the vertex count above zero, by which both passes divide.
    return p.renderMode == mode && !p.vertices.empty() ? &p : nullptr;
}

// What one build writes, sized by the counting pass.
struct PatchArrays
{
    std::vector<Vector3f> positions, normals;
    std::vector<Vector2f> uv0, uv1;
    std::vector<ColorRGBA32> colours;
    // Filled in mode 0 only, where each entry is a corner's offset and not a direction.
    std::vector<Vector4f> tangents;
    std::vector<uint16_t> indices;
    float largestHalfWidth = 0.0f, largestHeight = 0.0f;
};

// Holds references, so it must not outlive the call that builds it.
struct PatchInputs
{
    const DetailDatabase& database;
    const Heightmap& heights;
    int x, y;
    Vector3f size;
    int mode;
    float densityScale;
};

// Appends one object's vertices and indices. The caller has already drawn u and v from the
// generator and the turn is drawn here, so changing the order or number of draws moves the
// sample's later objects.
void PlaceInstance(const PatchInputs& in, const DetailPrototype& p, Rand& random, float u, float v, PatchArrays& out)
{
    const Vector3f position(u * in.size.x, in.heights.GetInterpolatedHeight(u, v), v * in.size.z);
    const float noise = PerlinNoise2D(position.x * p.noiseSpread, position.z * p.noiseSpread);
    // A noise of -0.69 gives 0, the dry colour and smallest size; 0.793 gives 1, the healthy
    // colour and largest size. The noise depends on position, so neighbours look alike. Colours
    // are clamped afterwards, sizes are not.
    const float t = (noise + 0.69f) / 1.483f;
    ColorRGBA32 tint(ColourByte(p.dryColor.r * (1 - t) + p.healthyColor.r * t),
                     ColourByte(p.dryColor.g * (1 - t) + p.healthyColor.g * t),
                     ColourByte(p.dryColor.b * (1 - t) + p.healthyColor.b * t),
                     ColourByte(p.dryColor.a * (1 - t) + p.healthyColor.a * t));
    if (GetGraphicsCaps().needsToSwizzleVertexColors)
        std::swap(tint.r, tint.b);
    const size_t pv = p.vertices.size();
    // Taken before any vertex is added, as the prototype's indices count from its own first
    // vertex.
    const uint32_t base = static_cast<uint32_t>(out.positions.size());
    const Vector3f terrainNormal = in.heights.GetInterpolatedNormal(u, v);
    float cosA = 1.0f, sinA = 0.0f, width = 0.0f, height = 0.0f;
    if (in.mode != 0)
    {
        const float angle = Uniform(random) * 6.283185f;
        // The quaternion (0, sin(a/2), 0, cos(a/2)) as a turn about +Y.
        cosA = std::cos(angle), sinA = std::sin(angle);
        width = p.maxWidth * t + p.minWidth * (1 - t);
        height = p.maxHeight * t + p.minHeight * (1 - t);
    }
    const float halfWidth = p.minWidth * 0.5f + t * (p.maxWidth - p.minWidth) * 0.5f;
    const float billboardHeight = p.minHeight + t * (p.maxHeight - p.minHeight);
    for (size_t i = 0; i < pv; ++i)
    {
        const ColorRGBA32 source = i < p.colors.size() ? p.colors[i] : ColorRGBA32(255, 255, 255, 255);
        // Adding 1 makes 255 neutral: 256 * b >> 8 is b itself, while 0 gives 0. For 127 and 200
        // the result is 128 * 200 >> 8 = 100.
        const auto mix = [](uint8_t a, uint8_t b) { return static_cast<uint8_t>(((a + 1) * b) >> 8); };
        out.colours.push_back(
            ColorRGBA32(mix(tint.r, source.r), mix(tint.g, source.g), mix(tint.b, source.b), mix(tint.a, source.a)));
        out.uv0.push_back(i < p.uvs.size() ? p.uvs[i] : Vector2f(0, 0));
        // The second UV set carries the object's place on the whole terrain, the same for all its
        // vertices.
        out.uv1.push_back(Vector2f(u, v));
        if (in.mode == 0)
        {
            // In mode 0 all vertices of an object share one point, and the tangent carries how far
            // each corner lies from it.
            out.positions.push_back(position);
            out.normals.push_back(terrainNormal);
            static constexpr float kCorner[4][2] = {{-1, 0}, {-1, 1}, {1, 1}, {1, 0}};
            // Corners run bottom left, top left, top right, bottom right; vertices after the
            // fourth reuse the last.
            const float* corner = kCorner[std::min<size_t>(i, 3)];
            out.tangents.push_back(Vector4f(corner[0] * halfWidth, corner[1] * billboardHeight, 0, 0));
            continue;
        }
        // Scaled before the turn, with one width for x and z, so the turn does not distort the
        // shape.
        const Vector3f s(p.vertices[i].x * width, p.vertices[i].y * height, p.vertices[i].z * width);
        out.positions.push_back(
            Vector3f(s.x * cosA + s.z * sinA + position.x, s.y + position.y, -s.x * sinA + s.z * cosA + position.z));
        // Mode 2 takes the ground's normal, as does a vertex without one of its own. Otherwise the
        // prototype's normal makes the same turn as the position, without the scale.
        if (in.mode == 2 || i >= p.normals.size())
            out.normals.push_back(terrainNormal);
        else
        {
            const Vector3f& n = p.normals[i];
            out.normals.push_back(Vector3f(n.x * cosA + n.z * sinA, n.y, -n.x * sinA + n.z * cosA));
        }
    }
    if (in.mode == 0)
    {
        out.largestHalfWidth = std::max(out.largestHalfWidth, halfWidth);
        out.largestHeight = std::max(out.largestHeight, billboardHeight);
    }
    for (uint16_t index : p.triangles)
        out.indices.push_back(static_cast<uint16_t>(index + base));
}

// The generation pass: every instance the counted totals leave room for.
void FillPatch(const PatchInputs& in, const GeometryCount& count, PatchArrays& out)
{
    const DetailDatabase& database = in.database;
    const int n = database.GetPatchCount(), samples = database.GetPatchSamples();
    const DetailPatch& patch = database.GetPatches()[static_cast<size_t>(in.x + in.y * n)];
    // The side of one sample cell as a fraction of the terrain: 4 patches of 8 samples give 1/32.
    const float inv = 1.0f / static_cast<float>(n * samples);
    for (size_t k = 0; k < patch.layerIndices.size(); ++k)
    {
        const DetailPrototype* p = PrototypeOfMode(database, patch.layerIndices[k], in.mode);
        if (p == nullptr)
            continue;
        const uint32_t pv = static_cast<uint32_t>(p->vertices.size());
        const uint32_t pi = static_cast<uint32_t>(p->triangles.size());
        for (int r = 0; r < samples; ++r)
            for (int q = 0; q < samples; ++q)
            {
                // Counts are stored by layer, then row, then column, where k is the layer's place
                // in this patch and not its prototype index. With 8 samples, k 1, r 2 and q 3 give
                // 64 + 19 = 83.
                const size_t sample = k * size_t(samples * samples) + size_t(r * samples + q);
                const int e = sample < patch.numberOfObjects.size() ? patch.numberOfObjects[sample] : 0;
                if (e == 0)
                    continue;
                // Each sample has its own seed, so editing one density leaves the draws of the
                // others alone. The patch number here is n * x + y, while the patch list is
                // indexed by x + y * n; changing it would move objects.
                Rand random(static_cast<uint32_t>(sample) + static_cast<uint32_t>(n * in.x + in.y) * 1013u);
                // The cell's corner on the terrain: with n 4 and 8 samples, x 1 and q 3 give 3/32
                // + 1/4 = 0.34375.
                const float uBase = float(q) / float(n * samples) + float(in.x) / float(n);
                const float vBase = float(r) / float(n * samples) + float(in.y) / float(n);
                // How many more objects of this prototype fit under the vertex limit. It caps the
                // density before scaling, so the check inside the loop is still needed for scales
                // above 1.
                const uint32_t room = (kMaxVertices - static_cast<uint32_t>(out.positions.size())) / pv;
                const int instances = InstanceCount(DitherValue(q, r), std::min<int>(e, int(room)), in.densityScale);
                for (int i = 0; i < instances; ++i)
                {
                    // Never past the counted totals (a later layer may have been cut).
                    if (out.positions.size() + pv > count.vertices || out.indices.size() + pi > count.indices)
                        return;
                    const float u = Uniform(random) * inv + uBase;
                    const float v = Uniform(random) * inv + vBase;
                    PlaceInstance(in, *p, random, u, v, out);
                }
            }
    }
}
} // namespace

int DitherValue(int column, int row)
{
    // The masks repeat the table every 8 samples, so larger patches need no bounds check.
    return kDither[column & 7][row & 7];
}

// Turns a scaled density into a whole number whose fraction survives on average. The dither adds
// between 0.5/64 and 63.5/64, always less than one object. Density 3 at scale 0.5 is 1.5: a dither
// of 32 gives 1.99, cut to 1, and 33 gives 2.01, cut to 2, so half the samples get one more. At
// scale 1 the density comes out unchanged.
int InstanceCount(int dither, int density, float densityScale)
{
    const double count = (double(dither) - 0.5) * 0.015625 + double(density) * double(densityScale);
    // A scale beyond the int range (or NaN) asks for no more than an int holds.
    return count < 2147483647.0 ? static_cast<int>(std::max(count, -2147483648.0)) : INT_MAX;
}

GeometryCount CountPatchGeometry(const DetailDatabase& database, const DetailPatch& patch, int mode, float densityScale)
{
    GeometryCount total;
    const int samples = database.GetPatchSamples();
    for (size_t k = 0; k < patch.layerIndices.size(); ++k)
    {
        const DetailPrototype* p = PrototypeOfMode(database, patch.layerIndices[k], mode);
        if (p == nullptr)
            continue;
        uint32_t wanted = 0;
        for (int r = 0; r < samples; ++r)
            for (int q = 0; q < samples; ++q)
            {
                const size_t sample = k * size_t(samples * samples) + size_t(r * samples + q);
                const int e = sample < patch.numberOfObjects.size() ? patch.numberOfObjects[sample] : 0;
                // A negative count must become 0 before the cast, which would turn it into a huge
                // number.
                if (e != 0)
                    wanted += static_cast<uint32_t>(std::max(0, InstanceCount(DitherValue(q, r), e, densityScale)));
            }
        const uint32_t pv = static_cast<uint32_t>(p->vertices.size());
        // Layers share one limit and earlier ones are served first. With 100 vertices left and 4
        // per object, 25 fit; if 40 are wanted, 25 are counted and the warning appears. Later
        // layers are still tried.
        const uint32_t room = (kMaxVertices - total.vertices) / pv;
        if (room < wanted)
            WarningString("The combined number of detail object vertices in one single patch is exceeding the limit "
                          "(65k). Try decreasing detail density or detail resolution per patch.");
        const uint32_t placed = std::min(room, wanted);
        total.vertices += placed * pv;
        total.indices += placed * static_cast<uint32_t>(p->triangles.size());
    }
    return total;
}

// Returns null when the patch does not exist or nothing would be placed, so no empty mesh is made;
// otherwise a new mesh with its data uploaded.
Mesh* BuildDetailPatchMesh(const DetailDatabase& database, const Heightmap& heights, int x, int y,
                           const Vector3f& terrainSize, int mode, float densityScale)
{
    const int n = database.GetPatchCount();
    // x and y are checked one by one because a bad pair can still give a valid index: x -1 with y
    // 1 is n - 1. The size test covers a patch list shorter than n * n.
    if (x < 0 || y < 0 || x >= n || y >= n || static_cast<size_t>(x + y * n) >= database.GetPatches().size())
        return nullptr;
    const DetailPatch& patch = database.GetPatches()[static_cast<size_t>(x + y * n)];
    const GeometryCount count = CountPatchGeometry(database, patch, mode, densityScale);
    if (count.vertices == 0 || count.indices == 0)
        return nullptr;
    PatchArrays arrays;
    arrays.positions.reserve(count.vertices);
    arrays.indices.reserve(count.indices);
    FillPatch(PatchInputs{database, heights, x, y, terrainSize, mode, densityScale}, count, arrays);
    // The second pass may place less than was counted, and the UV pointers below need a first
    // element.
    if (arrays.positions.empty() || arrays.indices.empty())
        return nullptr;

    Mesh* mesh = Object::Produce<Mesh>();
    mesh->SetHideFlags(61);
    const size_t v = arrays.positions.size();
    mesh->SetVertices(arrays.positions.data(), v);
    mesh->SetNormals(arrays.normals.data(), v);
    mesh->SetColors32(arrays.colours.data(), v);
    mesh->SetUV(0, &arrays.uv0[0].x, 2, v);
    mesh->SetUV(1, &arrays.uv1[0].x, 2, v);
    if (mode == 0)
        mesh->SetTangents(arrays.tangents.data(), v);
    mesh->SetIndices16(arrays.indices.data(), arrays.indices.size(), 0, kPrimitiveTriangles, true);
    if (mode == 0)
    {
        // Billboards stand up to their largest size beyond their positions.
        AABB bounds = mesh->GetBounds();
        // Tangent offsets are not part of the positions, so the bounds must grow by hand, or
        // billboards at the patch's edge could be culled while visible.
        const float m = std::max(arrays.largestHalfWidth, arrays.largestHeight);
        bounds.m_Extent.x += m;
        bounds.m_Extent.z += m;
        // Half the height goes to the extent and half to the centre, so the bottom stays and the
        // top rises by all of it: a height of 2 adds 1 to each.
        bounds.m_Extent.y += arrays.largestHeight * 0.5f;
        bounds.m_Center.y += arrays.largestHeight * 0.5f;
        mesh->SetBounds(bounds);
    }
    // Comes last, once the arrays and the bounds are set.
    mesh->UploadMeshData();
    return mesh;
}
} // namespace DetailPatchMeshes

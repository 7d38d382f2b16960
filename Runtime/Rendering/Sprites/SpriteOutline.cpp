/*
 * Turns a rectangle of a texture into outlines and, on request, a triangle mesh, and also recovers
 * an outline from an existing mesh. GenerateSpriteOutline clips the rectangle, fills a generator
 * from given outlines or from the cropped pixels, and then takes paths, mesh and bounds from it;
 * cx and cy, the pivot's place in the crop, link its pixels to pivot-relative positions. It
 * returns early on unusable input, so a caller's outputs can stay as they were. ExtractMeshOutline
 * is separate: the edge set counts how often triangles use an edge, and those used once are
 * chained into the boundary.
 */
#include "Runtime/Rendering/Sprites/SpriteOutline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Geometry/PathCollection2D.h"
#include "Runtime/Foundation/Geometry/SpriteOutlineGenerator.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Sprites/Sprite.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

namespace
{
// The texture's top level as 8-bit RGBA, row by row; false when it keeps no readable pixels.
bool ReadPixels32(const Texture2D& texture, std::vector<ColorRGBA32>& out)
{
    if (!texture.IsReadable())
        return false;
    const TextureImageData* data = texture.GetImageData();
    ImageView level;
    if (data == nullptr || !data->GetImageReference(level, 0, 0))
        return false;
    // Sized before the view below is made, because that view borrows this memory and the blit
    // writes straight into it. A row takes width * 4 bytes.
    out.assign(size_t(level.GetWidth()) * size_t(level.GetHeight()), ColorRGBA32());
    const ImageView destination(level.GetWidth(), level.GetHeight(), level.GetWidth() * 4, kTexFormatRGBA32,
                                out.data());
    BlitImageData(level, destination, 0);
    return true;
}
// The tight mesh from the outlines: positions in local units around the
// pivot, the triangulator's indices reversed (turning the winding round).
void WriteTightMesh(SpriteOutlineGenerator& generator, const SpriteOutlineRequest& request, float cx, float cy)
{
    DynamicArray<Vector2f> points(kMemSprites);
    DynamicArray<uint16_t> indices(kMemSprites);
    generator.Tessellate(points, indices, !request.triangulationFlag);
    // Without triangles the mesh keeps whatever it held.
    if (indices.Empty())
        return;
    MeshSharedState& mesh = *request.mesh;
    constexpr uint32_t kChannels = (1u << kShaderChannelPosition) | (1u << kShaderChannelTexCoord0);
    // Room for texture coordinates is made here, but they are left for
    // SpriteRenderData::GenerateUVs to fill in.
    mesh.vertexData.Resize(uint32_t(points.Size()), kChannels, ~kChannels, GetSingleStreamMasks(),
                           GetDefaultChannelFormats());
    uint8_t* positions = mesh.vertexData.GetChannelPointer(kShaderChannelPosition);
    const uint32_t stride = mesh.vertexData.GetChannelStride(kShaderChannelPosition);
    for (size_t i = 0; i < points.Size() && positions != nullptr; ++i)
    {
        // Moves the pivot to the origin and scales to local units: with cx 50 and 100 pixels per
        // unit, a point at x 150 lands at 1.
        const Vector3f p((points[i].x - cx) / request.pixelsPerUnit, (points[i].y - cy) / request.pixelsPerUnit, 0);
        memcpy(positions + i * stride, &p, sizeof(p));
    }
    mesh.indexBuffer.Resize(indices.Size() * 2);
    uint16_t* out = reinterpret_cast<uint16_t*>(mesh.indexBuffer.Data());
    // Reading the list backwards turns each triangle round and also reverses their order: 0 1 2 3
    // 4 5 becomes 5 4 3 2 1 0.
    for (size_t i = 0; i < indices.Size(); ++i)
        out[i] = indices[indices.Size() - 1 - i];
    SubMesh subMesh;
    subMesh.indexCount = uint32_t(indices.Size());
    subMesh.vertexCount = uint32_t(points.Size());
    mesh.subMeshes.PushBack(subMesh);
}
} // namespace

void GenerateSpriteOutline(const SpriteOutlineRequest& request)
{
    const Texture2D* texture = request.texture.Resolve();
    if (texture == nullptr)
        return;
    const int textureWidth = texture->GetDataWidth();
    const int textureHeight = texture->GetDataHeight();
    const Rectf& rect = request.rect;
    // The rect is rounded outwards so that partly covered pixels are included: x 10.5 with width
    // 20 spans pixels 10 to 31.
    const int x0 = int(std::floor(rect.x));
    const int y0 = int(std::floor(rect.y));
    int x1 = int(std::ceil(rect.x + rect.width));
    int y1 = int(std::ceil(rect.y + rect.height));
    // An overshoot of one pixel, as rounding can cause, is accepted and cut back below. Anything
    // further out returns with the outputs unchanged.
    if (x0 < 0 || y0 < 0 || x1 > textureWidth + 1 || y1 > textureHeight + 1)
        return;
    x1 = std::min(x1, textureWidth);
    y1 = std::min(y1, textureHeight);
    const int w = x1 - x0;
    const int h = y1 - y0;
    if (w <= 0 || h <= 0)
        return;
    // For a rect on whole pixels this is half the width plus the offset: width 100 with offset -25
    // puts the pivot at 25, a quarter of the way in.
    const float cx = request.offset.x + float(w) / 2.0f - (rect.x - float(x0));
    const float cy = request.offset.y + float(h) / 2.0f - (rect.y - float(y0));
    // Undoes the step in WriteTightMesh: a local position times the scale, plus the rect's origin
    // and the pivot's place, gives the texture pixel again. Scales sit in x and z, offsets in y
    // and w.
    if (request.uvTransform != nullptr)
        *request.uvTransform = Vector4f(request.pixelsPerUnit, rect.x + cx, request.pixelsPerUnit, rect.y + cy);

    SpriteOutlineGenerator generator;
    // The same collection is input when it has paths and output when it is empty; input paths are
    // not rewritten.
    const bool hasInput = request.outlines != nullptr && request.outlines->GetPathCount() != 0;
    if (hasInput)
    {
        // Given relative to the rect's centre; moved into the cropped pixels.
        for (size_t i = 0; i < request.outlines->GetPathCount(); ++i)
        {
            OutlineContour contour;
            for (const Vector2f& p : request.outlines->GetPath(i))
            {
                OutlineVertex v;
                v.x = p.x + float(w) / 2.0f;
                v.y = p.y + float(h) / 2.0f;
                contour.corners.PushBack(v);
            }
            contour.SetSize(w, h);
            generator.AddContour(contour);
        }
    }
    else
    {
        std::vector<ColorRGBA32> pixels;
        if (!ReadPixels32(*texture, pixels))
        {
            ErrorString("Sprite outline generation failed - could not read texture pixel data. Did you forget to "
                        "make the texture readable?");
            return;
        }
        std::vector<ColorRGBA32> cropped(size_t(w) * size_t(h));
        // Source rows are textureWidth apart and cropped rows w apart. With a texture 16 wide and
        // the crop starting at (3, 2), the first row is read from pixel 2 * 16 + 3 = 35.
        for (int y = 0; y < h; ++y)
            std::copy_n(pixels.begin() + ptrdiff_t(size_t(y + y0) * size_t(textureWidth) + size_t(x0)), w,
                        cropped.begin() + ptrdiff_t(size_t(y) * size_t(w)));
        pixels.clear();
        // More detail means less tolerance: 0.25 gives 0.75, and 1 or more gives 0. A negative
        // detail passes through unchanged.
        const float tolerance = request.detail >= 0.0f ? 1.0f - std::min(request.detail, 1.0f) : request.detail;
        const int extrude = int(std::min(std::max(request.extrude, 1u), 32u));
        generator.Generate(cropped.data(), w, h, tolerance, request.alphaTolerance, request.holeDetection, extrude,
                           1.0f, request.tracerFlag);
        if (request.outlines != nullptr)
        {
            PathCollection2D& outlines = *request.outlines;
            outlines.SetPathCount(generator.GetContourCount());
            for (size_t i = 0; i < generator.GetContourCount(); ++i)
            {
                const OutlineContour contour = generator.GetContour(i);
                PathCollection2D::Path path(kMemSprites);
                path.Reserve(contour.corners.Size());
                for (const OutlineVertex& v : contour.corners)
                    path.PushBack(Vector2f(v.x - cx, v.y - cy));
                // The path is relative to the pivot but still in pixels; Sprite::GenerateOutline
                // does the division into local units.
                outlines.SetPath(int(i), path);
            }
        }
    }

    // Given and traced contours both sit in the generator by now, so one path builds the mesh for
    // either.
    if (request.mesh != nullptr)
        WriteTightMesh(generator, request, cx, cy);
    // When the generator reports no bounds, the whole crop stands in for them.
    if (request.bounds != nullptr && !generator.GetBounds(*request.bounds))
        *request.bounds = Rectf(0, 0, float(w), float(h));
}

void ExtractMeshOutline(const uint16_t* indices, uint32_t indexCount, const uint8_t* positions, uint32_t positionStride,
                        DynamicArray<Vector2f>& outline)
{
    // Cleared before the null checks, so missing input gives an empty outline rather than an old
    // one.
    outline.Clear();
    if (indices == nullptr || positions == nullptr)
        return;
    SpriteEdgeHashSet edges(indexCount);
    // Indices left over after the last whole triangle are ignored.
    for (uint32_t i = 0; i + 2 < indexCount; i += 3)
    {
        edges.Add(indices[i], indices[i + 1]);
        edges.Add(indices[i + 1], indices[i + 2]);
        edges.Add(indices[i + 2], indices[i]);
    }
    std::vector<std::pair<uint16_t, uint16_t>> boundary;
    edges.ForEach(
        [&](const SpriteEdgeHashSet::Entry& e)
        {
            // An edge shared by two triangles lies inside the mesh. For the quad 0 1 2, 2 1 3 the
            // edge 1-2 counts twice and drops out, leaving 0-1, 2-0, 1-3 and 3-2.
            if (e.count == 1)
                boundary.emplace_back(e.from, e.to);
        });
    // Swaps into place j the edge that starts where edge j - 1 ends, so the quad becomes 0-1, 1-3,
    // 3-2, 2-0. If none fits, the edge already there begins a new run. This relies on triangles
    // wound the same way, since edges keep their direction.
    for (size_t j = 1; j < boundary.size(); ++j)
        for (size_t k = j; k < boundary.size(); ++k)
            if (boundary[k].first == boundary[j - 1].second)
            {
                std::swap(boundary[j], boundary[k]);
                break;
            }
    outline.Reserve(boundary.size());
    for (const auto& edge : boundary)
    {
        float p[2];
        // Only x and y are copied; the depth that follows them is not read.
        memcpy(p, positions + size_t(edge.first) * positionStride, sizeof(p));
        outline.PushBack(Vector2f(p[0], p[1]));
    }
}

SpriteEdgeHashSet::SpriteEdgeHashSet(size_t expected)
{
    // The count stays a power of two because Probe masks instead of dividing: 100 expected edges
    // give 256 buckets.
    size_t buckets = 32;
    while (buckets < expected * 2)
        buckets *= 2;
    Rehash(buckets);
}

size_t SpriteEdgeHashSet::Probe(uint32_t key) const
{
    const size_t mask = m_Buckets.Size() - 1;
    // The multiplication spreads the key and the mask keeps the index in range. Growing offsets of
    // 1, 3, 6 and so on reach every bucket of a power-of-two table, so the loop ends at the key or
    // at an empty bucket, as long as one is free.
    size_t index = (key * 2654435761u) & mask;
    // The n-th probe moves n buckets further.
    for (size_t step = 1; m_Buckets[index].key != kEmpty && m_Buckets[index].key != key; ++step)
        index = (index + step) & mask;
    return index;
}

void SpriteEdgeHashSet::Rehash(size_t bucketCount)
{
    // A key's place depends on the bucket count, so the entries are moved aside and inserted anew
    // instead of being copied across.
    DynamicArray<Entry> old(kMemSprites);
    old.Swap(m_Buckets);
    m_Buckets.Resize(bucketCount, Entry{kEmpty, 0, 0, 0});
    for (const Entry& e : old)
        if (e.key != kEmpty)
            m_Buckets[Probe(e.key)] = e;
}

void SpriteEdgeHashSet::Add(uint16_t from, uint16_t to)
{
    const uint32_t key = KeyOf(from, to);
    Entry& entry = m_Buckets[Probe(key)];
    if (entry.key == key)
    {
        ++entry.count;
        return;
    }
    // The reference points into the bucket array and must not be used after the Rehash below,
    // which replaces that array.
    entry = Entry{key, from, to, 1};
    // Grows at half occupancy.
    if (++m_Size >= m_Buckets.Size() / 2)
        Rehash(m_Buckets.Size() * 2);
}

const SpriteEdgeHashSet::Entry* SpriteEdgeHashSet::Find(uint16_t a, uint16_t b) const
{
    // For an edge that is not in the set, Probe ends at an empty bucket whose key does not match,
    // hence the null. The pointer holds only until an Add makes the table grow.
    const Entry& entry = m_Buckets[Probe(KeyOf(a, b))];
    return entry.key == KeyOf(a, b) ? &entry : nullptr;
}

namespace
{
class SpriteShapeSource final : public SpriteShapeSourceInterface
{
public:
    void GenerateOutline(Sprite& sprite, float detail, unsigned char alphaTolerance, bool holeDetection,
                         PathCollection2D& paths) override
    {
        sprite.GenerateOutline(detail, alphaTolerance, holeDetection, paths, -1);
    }
};

SpriteShapeSource s_SpriteShapeSource;
} // namespace

void InstallSpriteShapeSource()
{
    SpriteShapeSourceSeam().Install(&s_SpriteShapeSource);
}

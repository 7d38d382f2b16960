// Sprite meshes: the full-rect quad, script geometry, sliced and tiled
// generation with its limits, and outlines traced from texture pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Geometry/PathCollection2D.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Rendering/Image/Image.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Sprites/Sprite.h"
#include "Runtime/Rendering/Sprites/SpriteOutline.h"
#include "Runtime/Rendering/Sprites/SpriteTiling.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

namespace
{
// Each class is looked up before it is registered, so running this after another registration of
// the same classes adds nothing twice.
void RegisterSpriteClasses(TypeRegistry& registry)
{
    if (registry.FindByPersistentTypeID(213) == nullptr)
        Sprite::RegisterClass(registry);
    if (registry.FindByName("Texture2D") == nullptr)
        Texture2D::RegisterClass(registry);
}
// Constructed during static initialisation, which hands the callback over before any test body
// runs.
const TypeSystemTestRegistration s_Registration(&RegisterSpriteClasses);

// Engine objects are torn down through DestroyObjectInstance instead of plain delete, so every
// test object is held in an Owned pointer and goes away even when an ASSERT leaves the test early.
template <class T> struct ObjectDeleter
{
    void operator()(T* object) const { DestroyObjectInstance(object); }
};
template <class T> using Owned = std::unique_ptr<T, ObjectDeleter<T>>;

// Copies position by position using the channel's own stride, so it works whether or not other
// channels sit between the positions. For a mesh filled by a job, wait on the fence before calling
// this.
std::vector<Vector3f> Positions(const MeshSharedState& mesh)
{
    std::vector<Vector3f> out(mesh.vertexData.GetVertexCount());
    const uint8_t* p = mesh.vertexData.GetChannelPointer(kShaderChannelPosition);
    for (size_t i = 0; i < out.size(); ++i)
        memcpy(&out[i], p + i * mesh.vertexData.GetChannelStride(kShaderChannelPosition), sizeof(Vector3f));
    return out;
}

// Same stride-based copy as Positions, for the first texture coordinate set; the two results share
// vertex numbering.
std::vector<Vector2f> UVs(const MeshSharedState& mesh)
{
    std::vector<Vector2f> out(mesh.vertexData.GetVertexCount());
    const uint8_t* p = mesh.vertexData.GetChannelPointer(kShaderChannelTexCoord0);
    for (size_t i = 0; i < out.size(); ++i)
        memcpy(&out[i], p + i * mesh.vertexData.GetChannelStride(kShaderChannelTexCoord0), sizeof(Vector2f));
    return out;
}

// The buffer size is in bytes and indices are read as 16-bit values, hence the division by two: 12
// bytes give 6 indices.
std::vector<uint16_t> Indices(const MeshSharedState& mesh)
{
    std::vector<uint16_t> out(mesh.indexBuffer.Size() / 2);
    memcpy(out.data(), mesh.indexBuffer.Data(), out.size() * 2);
    return out;
}

// A texture whose pixels are opaque inside the rectangle [x0, x1) x [y0, y1).
Owned<Texture2D> MakeTexture(int width, int height, int x0 = 0, int y0 = 0, int x1 = 0, int y1 = 0)
{
    Owned<Texture2D> texture(Object::Produce<Texture2D>());
    EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, -1));
    ImageView pixels;
    EXPECT_TRUE(texture->GetWriteImageReference(pixels, 0, 0));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = pixels.GetRowPtr(y) + x * 4;
            p[0] = p[1] = p[2] = 255;
            // The upper bounds are exclusive, so the default arguments describe an empty rectangle
            // and leave every pixel transparent. The colour is white throughout, which leaves
            // alpha as the only thing that differs between pixels.
            p[3] = (x >= x0 && x < x1 && y >= y0 && y < y1) ? 255 : 0;
        }
    return texture;
}

// The tests keep one reference for themselves and call Retain before each generation, because the
// generator takes over the reference it is given. The final Release drops the test's own.
MeshSharedState* NewMesh()
{
    return NewRefCounted<MeshSharedState>(kMemVertexData, kMemVertexData);
}

// 100 x 50 pixels at 100 per unit make 1 x 0.5 units, so a centred pivot puts the corners at plus
// or minus 0.5 and 0.25. The vertices run top left, top right, bottom left, bottom right.
TEST(SpriteGeometryTest, AFullRectSpriteIsOneQuadAroundItsPivot)
{
    Owned<Sprite> sprite(Object::Produce<Sprite>());
    sprite->Initialize(nullptr, Rectf(0, 0, 100, 50), Vector2f(0.5f, 0.5f), 100, 0, 0, Vector4f(0, 0, 0, 0), 0, false);
    const MeshSharedState& mesh = sprite->GetRenderData().GetMeshData();
    const std::vector<Vector3f> p = Positions(mesh);
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0], Vector3f(-0.5f, 0.25f, 0));
    EXPECT_EQ(p[1], Vector3f(0.5f, 0.25f, 0));
    EXPECT_EQ(p[2], Vector3f(-0.5f, -0.25f, 0));
    EXPECT_EQ(p[3], Vector3f(0.5f, -0.25f, 0));
    // The two triangles share the diagonal from 1 to 2 and both wind clockwise seen with y up.
    EXPECT_EQ(Indices(mesh), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
    ASSERT_EQ(mesh.subMeshes.Size(), 1u);
    EXPECT_EQ(mesh.subMeshes[0].indexCount, 6u);
    EXPECT_TRUE(sprite->GetRenderData().IsFullRect());
    EXPECT_FALSE(sprite->IsPacked());

    // Bounds: the rect in units around the pivot, 0.1 deep; flips mirror it.
    AABB bounds = sprite->GetBounds();
    // Extents are half sizes in x and y, so they equal the largest corner coordinates above.
    EXPECT_EQ(bounds.m_Extent, Vector3f(0.5f, 0.25f, 0.1f));
    EXPECT_EQ(sprite->GetOuterUV(), Vector4f(0, 0, 1, 1)) << "no texture";

    // Mesh type 1 on a rect under 32 x 32 pixels stays full rect.
    Owned<Texture2D> texture = MakeTexture(16, 16, 0, 0, 16, 16);
    sprite->Initialize(texture.get(), Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 100, 0, 1, Vector4f(0, 0, 0, 0), 0,
                       false);
    EXPECT_EQ(sprite->GetRenderData().GetMeshData().vertexData.GetVertexCount(), 4u);
    // Its quad still carries the packed flag from bit 0 of the mesh type.
    EXPECT_TRUE(sprite->IsPacked());
    // Mesh type 2 has bit 0 clear, so the same rect now reports unpacked.
    sprite->Initialize(texture.get(), Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 100, 0, 2, Vector4f(0, 0, 0, 0), 0,
                       false);
    EXPECT_FALSE(sprite->IsPacked());
}

// Walks each rejection in turn: too many vertices, a vertex outside the rect, an index count that
// is no multiple of three, and an index past the last vertex. Input vertices are in pixels of the
// 10 x 10 rect.
TEST(SpriteGeometryTest, ScriptGeometryIsCheckedAgainstTheRectAndTheVertexLimit)
{
    Owned<Sprite> sprite(Object::Produce<Sprite>());
    sprite->Initialize(nullptr, Rectf(0, 0, 10, 10), Vector2f(0, 0), 10, 0, 0, Vector4f(0, 0, 0, 0), 0, false);
    // All vertices coincide inside the rect, so only their number can decide the result.
    std::vector<Vector2f> vertices(65535, Vector2f(1, 1));
    const uint16_t triangle[3] = {0, 1, 2};
    LogCapture log;
    EXPECT_TRUE(sprite->OverrideGeometry(vertices.data(), 65535, triangle, 3));
    vertices.push_back(Vector2f(1, 1));
    EXPECT_FALSE(sprite->OverrideGeometry(vertices.data(), 65536, triangle, 3));
    EXPECT_EQ(log.Count("Vertex array is too large. A sprite mesh may not have more than 65535 vertices."), 1);

    const Vector2f corner[3] = {{0, 0}, {10, 0}, {10, 10}};
    EXPECT_TRUE(sprite->OverrideGeometry(corner, 3, triangle, 3)) << "the right edge is inside";
    const Vector2f outside[3] = {{0, 0}, {10.01f, 0}, {10, 10}};
    EXPECT_FALSE(sprite->OverrideGeometry(outside, 3, triangle, 3));
    EXPECT_EQ(log.Count("Invalid vertex array. Some vertices are outside of the Sprite rectangle: (10.000000, "
                        "10.000000)."),
              1);
    const uint16_t pair[2] = {0, 1};
    EXPECT_FALSE(sprite->OverrideGeometry(corner, 3, pair, 2));
    // Three vertices allow indices 0 to 2, so 3 is the first one out of range.
    const uint16_t far[3] = {0, 1, 3};
    EXPECT_FALSE(sprite->OverrideGeometry(corner, 3, far, 3));
    EXPECT_EQ(log.Count("Invalid triangle index array. Some indices are referencing out of bounds vertices. "
                        "IndexCount: 3, VertexCount: 3."),
              1);

    // Accepted geometry: pixels from the lower-left corner, around the pivot.
    EXPECT_TRUE(sprite->OverrideGeometry(corner, 3, triangle, 3));
    // Pixel (10, 10) at 10 pixels per unit with the pivot at the corner lands on (1, 1).
    EXPECT_EQ(Positions(sprite->GetRenderData().GetMeshData())[2], Vector3f(1, 1, 0));
}

TEST(SpriteGeometryTest, ANineSliceSpriteSlicedToItsOwnSizeGivesNineCellsOfItsSlices)
{
    Owned<Sprite> sprite(Object::Produce<Sprite>());
    // 30 x 30 pixels at 10 per unit, borders of 10: three slices of 1 unit each way.
    sprite->Initialize(nullptr, Rectf(0, 0, 30, 30), Vector2f(0, 0), 10, 0, 0, Vector4f(10, 10, 10, 10), 0, false);
    MeshSharedState* mesh = NewMesh();
    // The second reference is for the generator; without it the mesh could be gone before the
    // checks read it.
    mesh->Retain();
    JobGroupHandle fence;
    EXPECT_TRUE(GenerateSpriteTiledMesh(fence, mesh, Vector2f(3, 3), kSpriteDrawModeSliced, false, 0.5f, *sprite));
    // The vertices are written by a job, so nothing in the mesh may be read before this wait.
    WaitForJobGroup(fence);
    // Nine cells of one quad each: 9 * 4 = 36 vertices and 9 * 6 = 54 indices of two bytes.
    EXPECT_EQ(mesh->vertexData.GetVertexCount(), 36u);
    EXPECT_EQ(mesh->indexBuffer.Size(), 54u * 2);
    ASSERT_EQ(mesh->subMeshes.Size(), 1u);
    EXPECT_EQ(mesh->subMeshes[0].vertexCount, 36u);
    const std::vector<Vector3f> p = Positions(*mesh);
    const std::vector<Vector2f> uv = UVs(*mesh);
    for (int cell = 0; cell < 9; ++cell)
    {
        // Cells run left to right, then bottom to top. Cell 5 is column 2, row 1: its first vertex
        // is at (2, 1), its left u is 2/3 and its top v is 2/3. Vertex 2 of a quad lies on its top
        // edge.
        const float column = float(cell % 3), row = float(cell / 3);
        EXPECT_EQ(p[cell * 4], Vector3f(column, row, 0)) << cell;
        EXPECT_NEAR(uv[cell * 4].x, column / 3, 1e-6f) << cell;
        EXPECT_NEAR(uv[cell * 4 + 2].y, (row + 1) / 3, 1e-6f) << cell;
    }
    mesh->Release();
}

TEST(SpriteGeometryTest, TileCountsAndTheTooLargeFallback)
{
    // A centre slice of 1 unit stretched to 2.5: three columns, the last half a tile.
    SpriteTilingCell cell;
    cell.sourceSize = Vector2f(1, 1);
    cell.destinationSize = Vector2f(2.5f, 1);
    Vector2f size, counts;
    // Without adaptive tiling the count stays fractional and the tile keeps its source size; the
    // geometry count rounds up to 3 columns, giving 3 * 4 = 12 vertices.
    GetSpriteTileCount(cell, kSpriteDrawModeTiled, false, 0.5f, size, counts);
    EXPECT_EQ(counts, Vector2f(2.5f, 1));
    uint32_t vertices = 0, indices = 0;
    CountSpriteTilingGeometry(0.5f, kSpriteDrawModeTiled, false, &cell, 1, vertices, indices);
    EXPECT_EQ(vertices, 12u);
    // Adaptive tiling gives whole counts and stretches the tiles to fit. With threshold 0.5, 2.6
    // goes up to 3 tiles of about 0.867, 2.4 goes down to 2 tiles of 1.2, and 0.2 still keeps one
    // tile, squeezed to 0.2.
    for (const auto& [width, expected] : {std::pair{2.6f, 3.0f}, {2.4f, 2.0f}, {0.2f, 1.0f}})
    {
        cell.destinationSize = Vector2f(width, 1);
        GetSpriteTileCount(cell, kSpriteDrawModeTiled, true, 0.5f, size, counts);
        EXPECT_EQ(counts.x, expected) << width;
        EXPECT_FLOAT_EQ(size.x, width / expected) << width;
    }

    Owned<Sprite> sprite(Object::Produce<Sprite>());
    sprite->Initialize(nullptr, Rectf(0, 0, 10, 10), Vector2f(0, 0), 10, 0, 0, Vector4f(0, 0, 0, 0), 0, false);
    MeshSharedState* mesh = NewMesh();
    mesh->Retain();
    JobGroupHandle fence;
    ASSERT_TRUE(GenerateSpriteTiledMesh(fence, mesh, Vector2f(2.5f, 1), kSpriteDrawModeTiled, false, 0.5f, *sprite));
    WaitForJobGroup(fence);
    const std::vector<Vector3f> p = Positions(*mesh);
    const std::vector<Vector2f> uv = UVs(*mesh);
    ASSERT_EQ(p.size(), 12u);
    // Vertex 9 is the second corner of the third quad (2 * 4 + 1), its bottom right. A full tile
    // would end at x = 3.
    EXPECT_EQ(p[9], Vector3f(2.5f, 0, 0)) << "the last tile is half wide";
    EXPECT_FLOAT_EQ(uv[9].x, 0.5f) << "with half the slice's texture range";

    // 128 x 128 tiles need 65536 vertices: an error and one quad over the rectangle.
    LogCapture log;
    // The first generation consumed its reference, so the reused mesh needs another one. The
    // counts come from 128 * 128 tiles times 4 vertices and 6 indices.
    mesh->Retain();
    EXPECT_FALSE(GenerateSpriteTiledMesh(fence, mesh, Vector2f(128, 128), kSpriteDrawModeTiled, false, 0.5f, *sprite));
    EXPECT_EQ(log.Count("Cannot generate 9 slice most likely because the size is too big. Requires 65536 vertices "
                        "and 98304 indices"),
              1);
    // A false result means no job was scheduled, so the mesh can be read without waiting.
    EXPECT_EQ(mesh->vertexData.GetVertexCount(), 4u);
    // Vertex 2 is the top right corner here, unlike in the sprite's own full-rect quad, where it
    // is the bottom left.
    EXPECT_EQ(Positions(*mesh)[2], Vector3f(128, 128, 0));
    mesh->Release();
}

// Both layouts have no top or bottom border, so only the centre row, ids 3 to 5, can appear.
TEST(SpriteGeometryTest, ASizeSmallerThanTheBordersShrinksThemAndANegativeSizeMirrors)
{
    SpriteTilingCell cells[kMaxSpriteTilingCells];
    // Borders 1 + 1 against an output of 1: no centre, both borders halved.
    const int count =
        ComputeSpriteTilingCells(Vector4f(1, 0, 1, 0), Vector2f(0, 0), Vector2f(1, 3), Vector2f(3, 3), cells);
    // Borders totalling 2 are scaled by 1/2 to fit a width of 1. The empty centre column is left
    // out and the array is packed, so a cell's index is not its id.
    ASSERT_EQ(count, 2);
    EXPECT_EQ(cells[0].destinationSize, Vector2f(0.5f, 3));
    EXPECT_EQ(cells[1].destinationMin, Vector2f(0.5f, 0));
    EXPECT_EQ(cells[1].id, 5) << "the right column of the centre row";
    const int mirrored =
        ComputeSpriteTilingCells(Vector4f(1, 0, 1, 0), Vector2f(0, 0), Vector2f(-3, 3), Vector2f(3, 3), cells);
    // With a width of 3 each column is 1 wide and runs leftwards from the origin. The destination
    // minimum stays the smaller coordinate: the left slice covers -1 to 0, the right one -3 to -2.
    ASSERT_EQ(mirrored, 3);
    EXPECT_EQ(cells[0].destinationMin, Vector2f(-1, 0)) << "the left slice lies to the left of the origin";
    EXPECT_EQ(cells[2].destinationMin, Vector2f(-3, 0));
}

// The opaque 16 x 16 square sits 8 pixels from every texture edge, a single island that yields one
// path when tracing succeeds.
TEST(SpriteGeometryTest, OutlinesClampTheRectAndExtrudeAndReportUnreadablePixels)
{
    Owned<Texture2D> texture = MakeTexture(32, 32, 8, 8, 24, 24);
    // Each call fills a fresh collection, so path counts never mix between requests. The texture
    // is captured by reference, so a later change to its readability affects the next trace.
    auto trace = [&](const Rectf& rect, unsigned extrude)
    {
        PathCollection2D outlines;
        outlines.Clear();
        SpriteOutlineRequest request;
        request.texture = PPtr<Texture2D>(texture.get());
        request.rect = rect;
        request.detail = 1.0f;
        request.extrude = extrude;
        request.outlines = &outlines;
        GenerateSpriteOutline(request);
        return outlines;
    };
    EXPECT_EQ(trace(Rectf(0, 0, 33, 32), 1).GetPathCount(), 1u) << "one pixel past the texture is clamped";
    EXPECT_EQ(trace(Rectf(0, 0, 34, 32), 1).GetPathCount(), 0u) << "two pixels past are refused";
    auto points = [&](unsigned extrude)
    {
        const PathCollection2D outlines = trace(Rectf(0, 0, 32, 32), extrude);
        const PathCollection2D::Path& path = outlines.GetPath(0);
        // The points are copied out because the path belongs to the local collection, which dies
        // on return.
        return std::vector<Vector2f>(path.begin(), path.end());
    };
    EXPECT_EQ(points(0), points(1)) << "extrude 0 acts as 1";
    EXPECT_EQ(points(40), points(32)) << "extrude 40 acts as 32";
    // Guards the two equalities above, which would also hold if extrude had no effect at all.
    EXPECT_NE(points(1), points(32));

    // Comes last because the earlier traces need readable pixels.
    texture->SetIsReadable(false);
    LogCapture log;
    EXPECT_EQ(trace(Rectf(0, 0, 32, 32), 1).GetPathCount(), 0u);
    EXPECT_EQ(log.Count("Sprite outline generation failed - could not read texture pixel data. Did you forget to make "
                        "the texture readable?"),
              1);
}

// The diagonal 0-2 belongs to both triangles and so is no boundary; the four edges used once form
// the outline. The stride of 12 bytes is three floats per position.
TEST(SpriteGeometryTest, TheOutlineOfATwoTriangleQuadIsItsFourCorners)
{
    const float positions[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    DynamicArray<Vector2f> outline(kMemTempAlloc);
    ExtractMeshOutline(indices, 6, reinterpret_cast<const uint8_t*>(positions), 12, outline);
    ASSERT_EQ(outline.Size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        // Consecutive corners are one unit apart: the edges are chained.
        const Vector2f a = outline[i], b = outline[(i + 1) % 4];
        // Sides of the unit square measure 1 in this distance and a diagonal would measure 2, so a
        // wrong order fails. The starting corner and direction are left open.
        EXPECT_FLOAT_EQ(std::abs(a.x - b.x) + std::abs(a.y - b.y), 1.0f) << i;
    }

    SpriteEdgeHashSet edges;
    edges.Add(3, 7);
    edges.Add(7, 3);
    // Asserted first because the following checks dereference the lookup result.
    ASSERT_NE(edges.Find(7, 3), nullptr);
    EXPECT_EQ(edges.Find(3, 7)->count, 2u) << "both directions are one edge";
    EXPECT_EQ(edges.Find(3, 7)->from, 3) << "the first direction is kept";
    EXPECT_EQ(edges.GetBucketCount(), 32u);
}
} // namespace

namespace
{
// The sprite's outline, a unit square around the pivot, tiled 2.5 times
// across: two whole squares and a half one, side by side from the left.
TEST(SpriteGeometryTest, ColliderOutlinesFollowTheTiles)
{
    PathCollection2D source;
    const Vector2f square[4] = {{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}};
    source.SetPoints(square, 4);
    SpriteTilingProperty property;
    // The pivot sits at the middle, so the new width of 2.5 spans -1.25 to 1.25.
    property.pivot = Vector2f(0.5f, 0.5f);
    property.oldSize = Vector2f(1, 1);
    property.newSize = Vector2f(2.5f, 1);
    property.drawMode = kSpriteDrawModeTiled;
    PathCollection2D output;
    // Paths are appended, so the count below holds only when the output starts empty.
    output.Clear();
    JobGroupHandle fence;
    GenerateSpriteTiledColliderPaths(fence, property, 0.001f, 3, source, output);
    WaitForJobGroup(fence);
    ASSERT_EQ(output.GetPathCount(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        // The cut tile also has four corners, since the cut adds two new points in place of the
        // two it removes.
        EXPECT_EQ(output.GetPath(i).Size(), 4u) << "every tile keeps the square's four corners";
        float lo = 1e9f, hi = -1e9f;
        for (const Vector2f& p : output.GetPath(i))
        {
            lo = std::min(lo, p.x);
            hi = std::max(hi, p.x);
        }
        EXPECT_FLOAT_EQ(lo, -1.25f + float(i)) << i;
        // The third tile starts at 0.75 and is cut at 1.25 instead of reaching 1.75.
        EXPECT_FLOAT_EQ(hi, i == 2 ? 1.25f : -0.25f + float(i)) << i;
    }

    SpriteTilingProperty other = property;
    // 5e-7 is inside the 1e-6 tolerance, so the size changed next is what makes the properties
    // differ.
    other.adaptiveTilingThreshold += 5e-7f;
    EXPECT_TRUE(SpriteTilingPropertiesEqual(property, other));
    other.newSize.x = 2.4f;
    EXPECT_FALSE(SpriteTilingPropertiesEqual(property, other));
}
} // namespace

/*
 * Builds small sets of canvas images, runs the batching on them and checks the draw records,
 * vertices and indices that come out. The fixture collects instructions through AddImage, and
 * Rebuild turns them into m_Batches, which the tests then read. Later tests go below that level:
 * one calls the preparation jobs and the combine step directly, and the sorting tests compare the
 * sorter with a slower stacking written out here. Rebuild has to follow a change to the
 * instructions before m_Batches shows it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <tuple>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/UserInterface/CanvasGroup.h"
#include "Runtime/UserInterface/Tests/CanvasBatchTestSupport.h"

namespace
{
void RegisterBatchClasses(TypeRegistry& registry)
{
    Behaviour::RegisterType(registry);
    Canvas::RegisterClass(registry);
    CanvasGroup::RegisterClass(registry);
}
// A namespace-scope object, so the function is handed over during static initialisation, before a
// test body runs.
const TypeSystemTestRegistration s_Registration(&RegisterBatchClasses);
} // namespace

TEST_F(CanvasBatchTest, ImagesOfOneMaterialAndTextureShareOneDrawUntil65535Vertices)
{
    const int32_t material = MakeMaterialId();
    for (int i = 0; i < 20; ++i)
        AddImage(material, 7, float(i * 10), 0, 8, 8);
    Rebuild();
    ASSERT_EQ(1u, m_Batches.groups.Size());
    ASSERT_EQ(1, m_Batches.drawRecordsInUse);
    // 20 images of 4 vertices and 6 indices each: 80 and 120.
    EXPECT_EQ(80u, m_Batches.drawRecords[0].vertexCount);
    EXPECT_EQ(120u, m_Batches.drawRecords[0].indexCount);

    // 17 images of 4000 vertices pass 65535: 16 in the first record, 1 in the second.
    ClearImages();
    for (int i = 0; i < 17; ++i)
        AddImage(material, 7, float(i * 10), 0, 8, 8, 4000);
    Rebuild();
    ASSERT_EQ(1u, m_Batches.groups.Size());
    // 16 * 4000 = 64000 still fits in 16-bit indices; a 17th image would make 68000, so it opens a
    // second record. The group stays one, since material and texture are unchanged.
    ASSERT_EQ(2, m_Batches.drawRecordsInUse);
    EXPECT_EQ(64000u, m_Batches.drawRecords[0].vertexCount);
    const CanvasDrawRecord& second = m_Batches.drawRecords[1];
    // baseVertex counts vertices across the whole buffer, so the second record begins where the
    // first one's 64000 end.
    EXPECT_EQ(64000u, second.baseVertex);
    EXPECT_EQ(4000u, second.vertexCount);
    // The second record's indices count from its own first vertex.
    const uint16_t* indices = m_Batches.indices.Data() + second.firstIndexByte / 2;
    EXPECT_EQ(0, indices[0]);
    EXPECT_EQ(2, indices[2]);
}

TEST_F(CanvasBatchTest, TexturesSplitDrawRecordsMaterialsSplitGroups)
{
    const int32_t a = MakeMaterialId();
    const int32_t b = MakeMaterialId();
    // Three images 8 wide in a row, added from left to right; groups and records are the counts
    // expected after the rebuild.
    struct Case
    {
        int32_t materials[3];
        int32_t textures[3];
        float spacing; // 10 keeps the images apart, 5 overlaps neighbours, 8 makes them touch
        uint32_t groups;
        int records;
    };
    // At spacing 5 the images span 0-8, 5-13 and 10-18. With materials a, b, a the second must lie
    // above the first and the third above the second, so the two a images can't be brought
    // together and three groups remain. At spacing 8 the spans are 0-8, 8-16 and 16-24, nothing is
    // stacked, and the a images meet in one group.
    const Case cases[] = {
        {{a, a, a}, {1, 2, 1}, 10, 1, 2}, // apart: sorted by texture into 2 records of one group
        {{a, b, a}, {1, 1, 1}, 10, 2, 2}, // apart: one group per material
        {{a, b, a}, {1, 1, 1}, 5, 3, 3},  // overlapping: the other material stacks between
        {{a, b, a}, {1, 1, 1}, 8, 2, 2},  // touching edges do not overlap
        {{a, a, a}, {1, 1, 1}, 5, 1, 1},  // overlapping but compatible: one draw
    };
    for (const Case& c : cases)
    {
        ClearImages();
        for (int i = 0; i < 3; ++i)
            AddImage(c.materials[i], c.textures[i], float(i) * c.spacing, 0, 8, 8);
        Rebuild();
        EXPECT_EQ(c.groups, m_Batches.groups.Size()) << c.spacing;
        EXPECT_EQ(c.records, m_Batches.drawRecordsInUse) << c.spacing;
    }
}

TEST_F(CanvasBatchTest, ClippedAndUnclippedNeverShareARecord)
{
    const int32_t material = MakeMaterialId();
    AddImage(material, 1, 0, 0, 8, 8);
    CanvasRenderInstruction& clipped = AddImage(material, 1, 20, 0, 8, 8);
    // Filled in before the next AddImage, so the reference is not held while another instruction
    // is added.
    clipped.clipping = 1;
    clipped.clipRect[2] = 100;
    CanvasRenderInstruction& close = AddImage(material, 1, 40, 0, 8, 8);
    close.clipping = 1;
    close.clipRect[2] = 100.0000005f;
    Rebuild();
    // Clipping splits records but not groups: the unclipped image takes one record, and the two
    // clipped ones share the other.
    EXPECT_EQ(1u, m_Batches.groups.Size());
    EXPECT_EQ(2, m_Batches.drawRecordsInUse);

    // The last instruction is the third image. With 101 against 100 its clip rectangle differs
    // from the second's, so it needs a record of its own.
    m_Instructions.back().clipRect[2] = 101;
    Rebuild();
    EXPECT_EQ(3, m_Batches.drawRecordsInUse);
}

TEST_F(CanvasBatchTest, ZeroAreaDroppedInScreenSpaceKeptInWorld)
{
    const int32_t material = MakeMaterialId();
    // 8 wide and 0 high, so the area is zero although the element has its four vertices.
    AddImage(material, 1, 0, 0, 8, 0);
    Rebuild();
    EXPECT_EQ(0, m_Batches.drawRecordsInUse);
    // The same instruction is rebuilt with different settings, so the change in the result comes
    // from screenSpace alone.
    CanvasBatchSettings world;
    world.screenSpace = false;
    Rebuild(1.0f, world);
    ASSERT_EQ(1, m_Batches.drawRecordsInUse);
    EXPECT_EQ(4u, m_Batches.drawRecords[0].vertexCount);
}

TEST_F(CanvasBatchTest, UnloadedMaterialAndOversizeElementAreNotDrawn)
{
    const int32_t material = MakeMaterialId();
    // No material is loaded under this id; the element drops out without adding to the message
    // counted below.
    AddImage(123456789, 1, 0, 0, 8, 8);
    AddImage(material, 1, 20, 0, 8, 8, 70000);
    AddImage(material, 1, 40, 0, 8, 8);
    // Has to exist before Rebuild, which is what logs the message.
    LogCapture log;
    Rebuild();
    EXPECT_EQ(1u, log.Count("A canvas element has more than 65535 vertices and is not drawn."));
    ASSERT_EQ(1, m_Batches.drawRecordsInUse);
    // The 4 vertices are those of the third image: elements that are skipped add nothing to the
    // record's count.
    EXPECT_EQ(4u, m_Batches.drawRecords[0].vertexCount);
}

TEST_F(CanvasBatchTest, VerticesGetDefaultsCanvasSpaceAndAlpha)
{
    const int32_t material = MakeMaterialId();
    CanvasRenderInstruction& image = AddImage(material, 1, 0, 0, 8, 8);
    image.matrix.SetTranslate(Vector3f(100, 50, 0));
    // The bounds are brought up to date after the matrix is moved, before the rebuild uses the
    // instruction.
    image.UpdateCanvasBounds();
    image.color = ColorRGBA(1, 0, 0.5f, 1);
    Rebuild(0.5f);
    // Vertex 2 is the corner at (8, 8) of the image, which the translation by (100, 50) puts at
    // (108, 58).
    const CanvasVertex& v = Vertices()[2];
    EXPECT_EQ(Vector3f(108, 58, 0), v.position);
    EXPECT_EQ(Vector3f(0, 0, -1), v.normal);
    EXPECT_EQ(Vector2f(0, 0), v.uv0);
    EXPECT_EQ(Vector2f(0, 0), v.uv1);
    EXPECT_EQ(Vector4f(1, 0, 0, -1), v.tangent);
    // White tinted by the colour; alpha 0.5 of the canvas is 128 (127.5 rounded half up).
    EXPECT_EQ(255, v.color[0]);
    EXPECT_EQ(0, v.color[1]);
    EXPECT_EQ(128, v.color[2]);
    EXPECT_EQ(128, v.color[3]);

    // Blue and red trade places: byte 0 now holds the 0.5 blue as 128 and byte 2 the full red as
    // 255. Canvas alpha is 1 this time, so byte 3 is 255 and not 128.
    CanvasBatchSettings bgra;
    bgra.bgra = true;
    Rebuild(1.0f, bgra);
    EXPECT_EQ(128, Vertices()[0].color[0]);
    EXPECT_EQ(255, Vertices()[0].color[2]);
    EXPECT_EQ(255, Vertices()[0].color[3]);
}

// Directions go through the matrix scaled by its first column's length: a
// mesh's own normals and tangents, and the defaults of a mesh without them.
TEST_F(CanvasBatchTest, NormalsAndTangentsScaleByTheFirstColumn)
{
    const int32_t material = MakeMaterialId();
    CanvasRenderInstruction& lit = AddImage(material, 1, 0, 0, 8, 8);
    VertexData& vertices = lit.meshData->vertexData;
    // Replaces the image's vertex layout with one that has normals and tangents, so this mesh
    // supplies its own directions while the second image falls back on the defaults.
    vertices.Resize(4, (1u << kShaderChannelPosition) | (1u << kShaderChannelNormal) | (1u << kShaderChannelTangent), 0,
                    GetSingleStreamMasks(), GetDefaultChannelFormats());
    for (uint32_t v = 0; v < 4; ++v)
    {
        float* normal = reinterpret_cast<float*>(vertices.GetChannelPointer(kShaderChannelNormal) +
                                                 v * vertices.GetChannelStride(kShaderChannelNormal));
        float* tangent = reinterpret_cast<float*>(vertices.GetChannelPointer(kShaderChannelTangent) +
                                                  v * vertices.GetChannelStride(kShaderChannelTangent));
        // The z of the normal is the vertex number, which tells the four vertices apart. The
        // list's array lives until the end of the full expression, long enough for copy_n to read
        // it.
        std::copy_n(std::initializer_list<float>{1, 0, float(v)}.begin(), 3, normal);
        std::copy_n(std::initializer_list<float>{0, 1, 0, 1}.begin(), 4, tangent);
    }
    AddImage(material, 1, 20, 0, 8, 8);
    for (CanvasRenderInstruction& instruction : m_Instructions)
    {
        // The first column of this matrix is (2, 0, 0), so directions are divided by 2 on the two
        // other axes as well, although those scale by 3 and 1.
        instruction.matrix.SetScale(Vector3f(2, 3, 1));
        instruction.UpdateCanvasBounds();
    }
    Rebuild();
    EXPECT_EQ(Vector3f(1, 0, 0), Vertices()[0].normal);
    // Vertex 3 has the normal (1, 0, 3); the matrix makes it (2, 0, 3), and dividing by 2 gives
    // (1, 0, 1.5). The result is not brought to unit length.
    EXPECT_EQ(Vector3f(1, 0, 1.5f), Vertices()[3].normal);
    // (0, 1, 0) becomes (0, 3, 0) and then (0, 1.5, 0); w is passed through unscaled.
    EXPECT_EQ(Vector4f(0, 1.5f, 0, 1), Vertices()[3].tangent);
    for (int v = 4; v < 8; ++v)
    {
        // The default normal (0, 0, -1) keeps its z under the scale of 1 and is then halved. The
        // default tangent along x comes out as 2 / 2 = 1.
        EXPECT_EQ(Vector3f(0, 0, -0.5f), Vertices()[v].normal);
        EXPECT_EQ(Vector4f(1, 0, 0, -1), Vertices()[v].tangent);
    }
}

// Two preparation jobs of three images each, then the combine step: the
// drawn records end up packed in instruction order and numbered by position,
// whether or not a record was dropped before the second job's.
TEST_F(CanvasBatchTest, CombinedRecordsArePackedAndNumberedInOrder)
{
    const int32_t material = MakeMaterialId();
    struct Case
    {
        int hidden;
        std::vector<int32_t> textures;
    };
    // The index of the image to hide, -1 for none, and the textures that should remain. Hiding
    // image 1 leaves a gap in the first job's slots, hiding image 4 one in the second's.
    const Case cases[] = {{-1, {0, 1, 2, 3, 4, 5}}, {1, {0, 2, 3, 4, 5}}, {4, {0, 1, 2, 3, 5}}};
    for (const Case& c : cases)
    {
        ClearImages();
        // Alpha 0 is what gets an image dropped. Its texture equals its index, so mainTexture
        // later tells which image a record came from.
        for (int i = 0; i < 6; ++i)
            AddImage(material, i, float(i) * 10, 0, 8, 8).color.a = i == c.hidden ? 0.0f : 1.0f;
        std::vector<CanvasSortRecord> buffer(6);
        CanvasPreparationHeader header;
        header.records = buffer.data();
        CanvasPreparationJobData jobs = {};
        jobs.jobCount = ConfigureBlockRanges(jobs.ranges, 6, 2);
        // The second job writes its records from slot 3 on, behind room for all three of the first
        // job's. Offset 0 for the first job comes from the zero initialisation.
        jobs.recordOffsets[1] = 3;
        jobs.header = &header;
        jobs.instructions = m_Instructions.data();
        for (int job = 0; job < jobs.jobCount; ++job)
            PrepareInstructionsJob(&jobs, unsigned(job));
        // Runs after both jobs, because it needs their final counts to close the gap. With image 1
        // hidden, the first job fills slots 0 and 1, and the record of image 3 moves from slot 3
        // to slot 2 and gets the number 2.
        CombinePrepared(&jobs);
        ASSERT_EQ(int(c.textures.size()), header.recordCount);
        EXPECT_EQ(int(c.textures.size()) * 4, header.vertexCount);
        for (int r = 0; r < header.recordCount; ++r)
        {
            EXPECT_EQ(c.textures[size_t(r)], buffer[size_t(r)].mainTexture);
            EXPECT_EQ(r, buffer[size_t(r)].recordIndex);
            // The reference each drawn record took for the geometry.
            buffer[size_t(r)].meshData->Release();
        }
    }
}

// Adds nothing to the fixture; it gives the test with workers a suite name of its own.
class CanvasBatchConcurrencyTest : public CanvasBatchTest
{
};

// The chain on 8 workers (the geometry in parts) gives what it gives without
// workers, and leaves every mesh reference as it found it. Undrawn elements
// (an unloaded material, one past 65535 vertices) sit between the parts' vertices.
TEST_F(CanvasBatchConcurrencyTest, EightWorkersMatchInlineRun)
{
    const int32_t material = MakeMaterialId();
    for (int i = 0; i < 2000; ++i)
    {
        // Images of 9 by 9 stand 10 apart in rows of 50, so none overlap and they sort by texture
        // alone. Of the 2000, six have the unloaded material (5, 402, 799 and so on) and number
        // 1001 is oversize, which leaves 1993 to draw.
        AddImage(i % 397 == 5 ? 123456789 : material, 1 + (i % 2), float(i % 50) * 10, float(i / 50) * 10, 9, 9,
                 i == 1001 ? 70000 : 4);
        // The blue value changes from image to image, so vertices written to the wrong place don't
        // compare equal.
        m_Instructions.back().color = ColorRGBA(1, 1, float(i % 7) / 7.0f, 1);
    }
    LogCapture log;
    Rebuild();
    const int inlineRecords = m_Batches.drawRecordsInUse;
    // One record for each of the two textures; their 1993 * 4 = 7972 vertices are far below the
    // limit for one record.
    ASSERT_EQ(2, inlineRecords);
    // What the records draw; the buffers' tails, sized for what was not drawn, stay unwritten.
    const CanvasDrawRecord& last = m_Batches.drawRecords[1];
    // Vertices are kept as bytes, 60 to a vertex, while baseVertex and vertexCount count whole
    // vertices. The copy runs from the start of the buffer to the end of the last record.
    const std::vector<uint8_t> inlineVertices(m_Batches.vertices.begin(),
                                              m_Batches.vertices.begin() + (last.baseVertex + last.vertexCount) * 60);
    const std::vector<uint16_t> inlineIndices(m_Batches.indices.begin(),
                                              m_Batches.indices.begin() + last.firstIndexByte / 2 + last.indexCount);

    InitializeJobSystem(9);
    // Repeated because the order in which the workers finish can differ from one run to the next.
    for (int round = 0; round < 4; ++round)
    {
        // Whatever a part leaves unwritten shows.
        std::fill(m_Batches.vertices.begin(), m_Batches.vertices.end(), uint8_t(0xcd));
        std::fill(m_Batches.indices.begin(), m_Batches.indices.end(), uint16_t(0xcdcd));
        Rebuild();
        EXPECT_EQ(inlineRecords, m_Batches.drawRecordsInUse);
        EXPECT_TRUE(std::equal(inlineVertices.begin(), inlineVertices.end(), m_Batches.vertices.begin()));
        EXPECT_TRUE(std::equal(inlineIndices.begin(), inlineIndices.end(), m_Batches.indices.begin()));
    }
    ClearBatchData(m_Batches);
    ShutdownJobSystem();
}

namespace
{
// The sorting order computed cell by cell: every cell keeps the rectangles
// placed in it, and a record's depth is the highest over its cells.
std::vector<int32_t> SortCellByCell(const std::vector<CanvasSortRecord>& records, float cell)
{
    // A rectangle placed in a cell. Its depth counts from the base of the current run of flat
    // records, not from zero.
    struct Entry
    {
        int index;
        int depth;
    };
    // Keyed by column and row. A map takes negative cells too and holds just the cells that were
    // touched.
    std::map<std::pair<int64_t, int64_t>, std::vector<Entry>> cells;
    struct Key
    {
        int index, depth, material;
        uint32_t texture;
    };
    std::vector<Key> keys;
    // base is the depth at which the current run of flat records starts, next the highest depth
    // handed out so far.
    int base = 0, next = 0;
    const int count = int(records.size());
    for (int i = 0; i < count;)
    {
        const CanvasSortRecord& r = records[size_t(i)];
        if (r.flat && !r.nestedCanvas)
        {
            // The rectangle stores its maxima negated, hence the minus signs. With cells of 50, x
            // from 5 to 15 gives floor 0 and ceil 1, which is one column. A zero-width record at x
            // = 100 gives 2 and 2, so it covers no cell, stays at depth 0 and is not seen by later
            // records.
            const int64_t x0 = int64_t(std::floor(r.rect.a[0] / cell)), y0 = int64_t(std::floor(r.rect.a[1] / cell));
            const int64_t x1 = int64_t(std::ceil(-r.rect.a[2] / cell)), y1 = int64_t(std::ceil(-r.rect.a[3] / cell));
            int depth = 0;
            // Pointers into the map stay valid while further cells are inserted.
            std::vector<std::vector<Entry>*> covered;
            for (int64_t x = x0; x < x1; ++x)
            {
                for (int64_t y = y0; y < y1; ++y)
                {
                    std::vector<Entry>& entries = cells[{x, y}];
                    // -1 means that nothing in this cell overlaps the record yet.
                    int top = -1;
                    bool incompatible = false;
                    for (const Entry& e : entries)
                    {
                        if (e.depth < top || !CanvasRectsOverlap(records[size_t(e.index)].rect, r.rect))
                            continue;
                        // Just the entries at the highest overlapping depth decide, so what was
                        // found at a lower depth is forgotten.
                        if (e.depth > top)
                            incompatible = false;
                        top = e.depth;
                        incompatible = incompatible || !CanvasRecordsBatchTogether(records[size_t(e.index)], r);
                    }
                    // With nothing below, the depth is 0. Over compatible records at depth 2 the
                    // record joins them at 2, and a single incompatible one among them lifts it to
                    // 3.
                    depth = std::max(depth, top < 0 || incompatible ? top + 1 : top);
                    covered.push_back(&entries);
                }
            }
            // Entered after all cells have been looked at, because the depth is the maximum over
            // them. Entering it cell by cell would leave depths that are too low in the first
            // cells.
            for (std::vector<Entry>* entries : covered)
                entries->push_back({i, depth});
            next = std::max(next, base + depth);
            keys.push_back({i, base + depth, r.material, uint32_t(r.mainTexture)});
            ++i;
            continue;
        }
        // Records that are not flat, or belong to a nested canvas, act as barriers: each takes a
        // new depth, so sorting can't move anything across it.
        for (; i < count && (!records[size_t(i)].flat || records[size_t(i)].nestedCanvas); ++i)
            keys.push_back({i, ++next, records[size_t(i)].material, uint32_t(records[size_t(i)].mainTexture)});
        if (i < count)
        {
            // Flat records after a barrier lie above all that came before, so the old cells no
            // longer matter. If the depths so far reach 1, a single barrier gets 2 and the next
            // run starts at 3.
            cells.clear();
            base = ++next;
        }
    }
    std::sort(keys.begin(), keys.end(),
              [](const Key& a, const Key& b) {
                  // The index comes last and is unique, so the order is fully determined even
                  // though std::sort is not stable. Textures compare as unsigned numbers,
                  // materials as signed ones.
                  return std::tie(a.depth, a.material, a.texture, a.index) <
                         std::tie(b.depth, b.material, b.texture, b.index);
              });
    std::vector<int32_t> order;
    for (const Key& key : keys)
        order.push_back(key.index);
    return order;
}
} // namespace

// The sorted copy: separate records order by material, a record laid over
// another with a different material stacks above it.
TEST(CanvasBatchSortingTest, SortedCopyStacksOverlapsAndOrdersByMaterial)
{
    const auto record = [](float x, int32_t material)
    {
        CanvasSortRecord r{};
        r.rect = MakeCanvasRectForms(MinMaxAABB(Vector3f(x, 0, 0), Vector3f(x + 10, 10, 0)));
        r.material = material;
        r.flat = true;
        return r;
    };
    // The spans in x are 0-10, 100-110 and 5-15. The third overlaps the first and has another
    // material, so it gets depth 1 and comes last although its material number is the lowest.
    const CanvasSortRecord records[] = {record(0, 2), record(100, 1), record(5, 0)};
    CanvasSortRecord sorted[3];
    SortRecords(records, 3, sorted, 50.0f);
    EXPECT_EQ(sorted[0].material, 1);
    EXPECT_EQ(sorted[1].material, 2);
    EXPECT_EQ(sorted[2].material, 0) << "the overlapping record stays above the one it covers";
    // A count of zero has to be accepted.
    SortRecords(records, 0, sorted, 50.0f);
}

// Random layouts (small and canvas-wide rectangles, zero-width ones on cell
// edges, negative coordinates, 3D barriers, clipping) sort as the cells stack them.
TEST(CanvasBatchSortingTest, OrderMatchesCellByCellStacking)
{
    // The fixed seed repeats the same sequence on each run, so a failing round can be reproduced.
    std::mt19937 random(2027);
    struct Layout
    {
        int count;
        float extent;
        float largest;
        float cell;
    };
    // Between them the layouts vary density and size against the cell: in the third, rectangles of
    // up to 120 units lie on cells of 7 and cover many of them, while in the first a cell is
    // larger than any rectangle.
    const Layout layouts[] = {{300, 200, 30, 120}, {500, 1000, 60, 50}, {200, 100, 120, 7}, {400, 400, 400, 120}};
    for (const Layout& layout : layouts)
    {
        for (int round = 0; round < 4; ++round)
        {
            std::vector<CanvasSortRecord> records(size_t(layout.count));
            std::uniform_real_distribution<float> place(-layout.extent / 4, layout.extent);
            std::uniform_real_distribution<float> size(0, layout.largest);
            for (CanvasSortRecord& r : records)
            {
                r = CanvasSortRecord{};
                // Snapped to whole units so that edges touch and zero widths land on cell edges.
                float x = std::round(place(random)), y = std::round(place(random));
                float w = std::round(size(random)), h = std::round(size(random));
                // About one record in sixteen gets no width and sits exactly on one of the cell
                // edges 0 to 3.
                if (random() % 16 == 0)
                {
                    x = layout.cell * float(int(random() % 4));
                    w = 0;
                }
                r.rect = MakeCanvasRectForms(MinMaxAABB(Vector3f(x, y, 0), Vector3f(x + w, y + h, 0)));
                r.material = int32_t(random() % 3);
                r.mainTexture = int32_t(random() % 2);
                r.clipping = random() % 8 == 0;
                // Clipped records come with two different rectangles, so clipped ones can be
                // incompatible with each other too.
                r.clipRect[2] = r.clipping && random() % 2 ? 10.0f : 0.0f;
                // Barriers are rare, about one in fifty here and one in a hundred below, which
                // leaves long runs of flat records to stack between them.
                r.flat = random() % 50 != 0;
                r.nestedCanvas = random() % 100 == 0;
            }
            std::vector<int32_t> order(records.size());
            SortRecordOrder(records.data(), int(records.size()), layout.cell, order.data());
            const std::vector<int32_t> expected = SortCellByCell(records, layout.cell);
            EXPECT_EQ(expected, order) << layout.count << " round " << round;
            // An extent given for the records that misses most of them sorts the same.
            const MinMaxAABB corner(Vector3f(0, 0, 0), Vector3f(layout.extent / 5, layout.extent / 7, 0));
            SortRecordOrder(records.data(), int(records.size()), layout.cell, order.data(), &corner);
            EXPECT_EQ(expected, order) << layout.count << " round " << round << " in a corner";
        }
    }
}

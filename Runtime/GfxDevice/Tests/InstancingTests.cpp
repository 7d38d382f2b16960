/*
 * Checks how instanced draws are laid out, split and filled. InstancingLayout::Build reads the
 * shader parameters of a pass to find the largest chunk and the properties that may differ per
 * instance; SplitInstancedBatch then cuts nodes into property batches and draw ranges, and the
 * draw methods apply sheets and issue the draws. The test classes stand in for the renderer: they
 * supply keys, matrices and geometry, and record the sheets, prepared nodes and instance counts
 * that come back. Property ids depend on the test names being installed, which the fixture does
 * around each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/Core/InstancingLayout.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"

namespace
{
// Nodes of a batch as plain records.
class TestNodes : public InstancedNodeSource
{
public:
    struct Node
    {
        // The nodes start with equal keys, so they batch together until a test changes one.
        InstancingNodeKeys keys{1, 0, 1, 0};
        Matrix4x4f world;
        float lodFade = 0.0f;
        const PropertySheetData* sheet = nullptr;
    };
    explicit TestNodes(int count) : nodes(size_t(count))
    {
        for (Node& n : nodes)
            n.world.SetIdentity();
    }
    InstancingNodeKeys GetKeys(int32_t node) const override { return nodes[size_t(node)].keys; }
    const PropertySheetData* GetRendererSheet(int32_t node) const override { return nodes[size_t(node)].sheet; }
    const Matrix4x4f& GetWorldMatrix(int32_t node) const override { return nodes[size_t(node)].world; }
    uint32_t GetTransformFlags(int32_t) const override { return 4; }
    float GetLODFade(int32_t node) const override { return nodes[size_t(node)].lodFade; }
    bool GetSpriteData(int32_t, float*, bool&, bool&) const override { return false; }
    // Records the node whose mesh was asked for, which shows how often the batch really changes
    // geometry.
    bool PrepareSubMesh(int32_t node, int32_t, InstancedDraw& out) override
    {
        prepared.push_back(node);
        out.range.indexCount = 36;
        return true;
    }
    // A shared sheet holds the instance arrays of a chunk, so the array size of its first property
    // is the number of instances in it. A sheet that is not shared carries a single float, the
    // base instance id of the next draw.
    void ApplySheet(GfxDevice&, const PropertySheetData& sheet, bool shared) override
    {
        if (shared)
        {
            chunkSizes.push_back(PropertySheetData::DescriptorArraySize(sheet.GetDescriptor(0)));
        }
        else
        {
            float id;
            memcpy(&id, sheet.GetValue(0), 4);
            baseIds.push_back(id);
        }
    }

    std::vector<Node> nodes;
    std::vector<int32_t> prepared;
    std::vector<int32_t> chunkSizes;
    std::vector<float> baseIds;
};

// Instanced draws pass the instance count and the first instance in the two reserved fields of the
// range, and they are recorded from there. Only the first range of a call is looked at.
class DrawRecordingDevice : public ApiLoggingGfxDevice
{
public:
    DrawRecordingDevice() : ApiLoggingGfxDevice(kGfxApiD3D11) {}
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                     uint32_t channelMask) override
    {
        LoggingGfxDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channelMask);
        instanceCounts.push_back(ranges[0].reserved[0]);
        firstInstances.push_back(ranges[0].reserved[1]);
    }
    std::vector<uint32_t> instanceCounts;
    std::vector<uint32_t> firstInstances;
};

class InstancingTest : public ::testing::Test
{
protected:
    void SetUp() override { InstallTestPropertyNames(); }
    void TearDown() override { RemoveTestPropertyNames(); }

    // A stage whose per-instance buffer holds the fade array of the size and a colour array.
    static void AddInstanceBuffer(GpuProgramParameters& p, int32_t arraySize)
    {
        p.constantBuffers.resize(1);
        p.constantBuffers[0].kind = kConstantBufferPerInstance;
        p.AddVectorParam("sorvi_LODFadeArray", 0, arraySize, 0, 1, 0, nullptr);
        p.AddVectorParam("_Color", 0, arraySize, 0, 4, 0, nullptr);
        p.AddMatrixParam("sorvi_ObjectToWorldArray", 0, arraySize, 0, 4, 0, nullptr);
        // Unlike the arrays above, this one has array size 0 and -1 in place of the buffer index
        // 0, so the layout has to list it as not per instance.
        p.AddVectorParam("_Float", 0, 0, 0, 1, -1, nullptr);
        p.Finalize();
    }
    // Adds its parameters to m_Vertex, so a test calls it only once.
    InstancingLayout& BuildLayout(int32_t arraySize)
    {
        AddInstanceBuffer(m_Vertex, arraySize);
        const GpuProgramParameters* stages[1] = {&m_Vertex};
        m_Layout.Build(stages, 1);
        return m_Layout;
    }
    GpuProgramParameters m_Vertex;
    InstancingLayout m_Layout;
};

TEST_F(InstancingTest, LayoutTakesTheSmallestArrayOfThePass)
{
    GpuProgramParameters vertex;
    GpuProgramParameters fragment;
    AddInstanceBuffer(vertex, 500);
    AddInstanceBuffer(fragment, 250);
    // Empty stages are passed as null and must be skipped.
    const GpuProgramParameters* stages[6] = {nullptr, &vertex, &fragment, nullptr, nullptr, nullptr};
    InstancingLayout layout;
    layout.Build(stages, 6);
    // A chunk has to fit the arrays of both stages, so the smaller of 500 and 250 wins.
    EXPECT_EQ(layout.maxInstances, 250);
    EXPECT_TRUE(layout.hasLODFade);
    EXPECT_TRUE(layout.hasObjectToWorld);
    EXPECT_FALSE(layout.hasWorldToObject);
    // _Color per instance, plus the two built-in arrays.
    EXPECT_EQ(layout.perInstanceCount, 3);
    // Bytes for one instance: a four-float colour, one fade float and a 4x4 matrix, 84 in all.
    EXPECT_EQ(layout.perInstanceSize, 16 + 4 + 64);
    // The built-in fade and matrix arrays show up as flags and in the counts, not in this list.
    ASSERT_EQ(layout.properties.Size(), 2u);
    EXPECT_EQ(layout.properties[0].nameId, TestPropertyId("_Float"));
    EXPECT_EQ(layout.properties[0].type, InstancingLayout::kNotPerInstance);
    EXPECT_EQ(layout.properties[1].type, InstancingLayout::kVector);

    GpuProgramParameters noArrays;
    noArrays.constantBuffers.resize(1);
    noArrays.constantBuffers[0].kind = kConstantBufferPerInstance;
    noArrays.AddVectorParam("_Color", 0, 0, 0, 4, 0, nullptr);
    const GpuProgramParameters* single[1] = {&noArrays};
    // Building again must replace the earlier result. An array size of 0 is no instance array, so
    // the limit drops to 0 and the property list is emptied.
    layout.Build(single, 1);
    EXPECT_EQ(layout.maxInstances, 0);
    EXPECT_TRUE(layout.properties.Empty());
}

TEST_F(InstancingTest, SixHundredInstancesDrawInThreeChunks)
{
    InstancingLayout& layout = BuildLayout(250);
    TestNodes nodes(600);
    std::vector<RenderNodePair> pairs;
    for (int i = 0; i < 600; ++i)
        pairs.push_back(RenderNodePair{i, 0});
    DrawRecordingDevice device;
    layout.DrawInstancedBatch(device, nodes, pairs.data(), 600, 3);
    EXPECT_EQ(nodes.chunkSizes, (std::vector<int32_t>{250, 250, 100}));
    // The base id is the base instance plus 0.5. Instance arrays are refilled from index 0 for
    // each chunk, so it is 0.5 all three times.
    EXPECT_EQ(nodes.baseIds, (std::vector<float>{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(device.instanceCounts, (std::vector<uint32_t>{250, 250, 100}));
    // The offset into the arrays travels in the base id sheet, while the first instance of the
    // draw stays 0.
    EXPECT_EQ(device.firstInstances, (std::vector<uint32_t>{0, 0, 0}));
    EXPECT_EQ(device.CountCalls(kGfxOp_SetInvertedWorldWinding), 1);
    // Every chunk starts a new draw range; the first prepares the mesh.
    EXPECT_EQ(nodes.prepared, (std::vector<int32_t>{0}));
}

TEST_F(InstancingTest, TwoMeshesShareOneChunk)
{
    InstancingLayout& layout = BuildLayout(250);
    TestNodes nodes(10);
    // Nodes 4 to 9 get another mesh but keep their properties, which should split the draws and
    // not the property batch.
    for (int i = 4; i < 10; ++i)
        nodes.nodes[size_t(i)].keys.meshKey = 2;
    std::vector<RenderNodePair> pairs;
    std::vector<InstancingNodeKeys> keys;
    for (int i = 0; i < 10; ++i)
    {
        pairs.push_back(RenderNodePair{i, 0});
        keys.push_back(nodes.nodes[size_t(i)].keys);
    }
    DynamicArray<PropertyBatch> batches(kMemTempAlloc);
    DynamicArray<DrawRange> ranges(kMemTempAlloc);
    // Ten nodes are below the limit of 250, so nothing is cut for size. The one break is at node
    // 4, whose base instance 4 is its position within the chunk.
    SplitInstancedBatch(keys.data(), 10, 250, batches, ranges);
    ASSERT_EQ(batches.Size(), 1u);
    ASSERT_EQ(ranges.Size(), 2u);
    EXPECT_EQ(ranges[1].start, 4);
    EXPECT_EQ(ranges[1].baseInstance, 4);
    EXPECT_EQ(ranges[1].geometryChanged, 1);

    DrawRecordingDevice device;
    layout.DrawInstancedBatch(device, nodes, pairs.data(), 10, 3);
    // The arrays are applied once for all ten nodes; the second draw only moves its base id to 4.5
    // and covers the other 6 instances.
    EXPECT_EQ(nodes.chunkSizes, (std::vector<int32_t>{10}));
    EXPECT_EQ(nodes.baseIds, (std::vector<float>{0.5f, 4.5f}));
    EXPECT_EQ(device.instanceCounts, (std::vector<uint32_t>{4, 6}));
    EXPECT_EQ(nodes.prepared, (std::vector<int32_t>{0, 4}));
}

TEST_F(InstancingTest, PropertyChangesStartNewBatchesWithinAChunk)
{
    std::vector<InstancingNodeKeys> keys(6, InstancingNodeKeys{1, 0, 1, 0});
    // With chunks of 3 the nodes fall into 0 to 2 and 3 to 5. Node 2 changes the property key,
    // node 3 opens a new chunk although its keys equal those of node 2, and node 4 changes only
    // the layout hash. The batches therefore start at 0, 2, 3 and 4.
    keys[2].propertyKey = 2;
    keys[3].propertyKey = 2;
    keys[4].layoutHash = 9;
    keys[4].propertyKey = 2;
    keys[5].propertyKey = 2;
    keys[5].layoutHash = 9;
    DynamicArray<PropertyBatch> batches(kMemTempAlloc);
    DynamicArray<DrawRange> ranges(kMemTempAlloc);
    SplitInstancedBatch(keys.data(), 6, 3, batches, ranges);
    // A full chunk at node 3 closes both; offsets restart at 0.
    ASSERT_EQ(batches.Size(), 4u);
    EXPECT_EQ(batches[1].start, 2);
    EXPECT_EQ(batches[1].offset, 2);
    EXPECT_EQ(batches[2].start, 3);
    EXPECT_EQ(batches[2].offset, 0);
    EXPECT_EQ(batches[3].start, 4);
    // The offset counts from the start of the chunk: node 4 is one past node 3.
    EXPECT_EQ(batches[3].offset, 1);
    ASSERT_EQ(ranges.Size(), 2u);
    // The second range exists only because the chunk was full; the mesh is the same and need not
    // be prepared again.
    EXPECT_EQ(ranges[1].geometryChanged, 0);
}

TEST_F(InstancingTest, LODFadeAndFilledInstanceArrays)
{
    // Positive fades go down to a sixteenth: 0.3 is 4.8 sixteenths and becomes 4/16. A full fade
    // stops at 15/16, and a negative one loses its sign without being rounded.
    EXPECT_FLOAT_EQ(EncodeInstanceLODFade(0.3f), 0.25f);
    EXPECT_FLOAT_EQ(EncodeInstanceLODFade(1.0f), 0.9375f);
    EXPECT_FLOAT_EQ(EncodeInstanceLODFade(-0.4f), 0.4f);
    EXPECT_FLOAT_EQ(EncodeInstanceLODFade(0.0f), 0.0f);

    InstancingLayout& layout = BuildLayout(250);
    PropertySheetData defaults;
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    defaults.AddProperty(kShaderPropVector, TestPropertyId("_Color"), grey, 0);
    // None of the nodes has a sheet of its own, so their colours have to come from these defaults.
    layout.defaults = &defaults;
    TestNodes nodes(3);
    nodes.nodes[0].lodFade = 0.3f;
    nodes.nodes[1].lodFade = 1.0f;
    nodes.nodes[2].lodFade = -0.4f;
    // Element 12 is the x translation, given to the last node only so that its place in the array
    // can be checked.
    nodes.nodes[2].world[12] = 7.0f;
    const RenderNodePair pairs[3] = {{0, 0}, {1, 0}, {2, 0}};
    PropertySheetData sheet;
    // The sheet gets its arrays, sized for three instances, before FillInstanceProperties writes
    // into them.
    layout.CreateInstanceSheet(3, sheet);
    layout.FillInstanceProperties(sheet, 0, pairs, 3, nodes);
    const int32_t fade = sheet.FindFloatIndex(TestPropertyId("sorvi_LODFadeArray"));
    ASSERT_GE(fade, 0);
    const float* fades = reinterpret_cast<const float*>(sheet.GetValue(fade));
    EXPECT_FLOAT_EQ(fades[0], 0.25f);
    EXPECT_FLOAT_EQ(fades[1], 0.9375f);
    EXPECT_FLOAT_EQ(fades[2], 0.4f);
    const int32_t color = sheet.Find(kShaderPropVector, TestPropertyId("_Color"));
    // Colours take four floats each, so the third instance starts at float 8.
    EXPECT_FLOAT_EQ(reinterpret_cast<const float*>(sheet.GetValue(color))[4 * 2], 0.5f);
    const int32_t world = sheet.FindMatrixIndex(TestPropertyId("sorvi_ObjectToWorldArray"));
    // Matrices take 16 floats each: the third starts at float 32 and its x translation is float
    // 44.
    EXPECT_FLOAT_EQ(reinterpret_cast<const float*>(sheet.GetValue(world))[16 * 2 + 12], 7.0f);
}

TEST_F(InstancingTest, RendererSheetsMustMatchTheLayout)
{
    InstancingLayout& layout = BuildLayout(250);
    const float value[4] = {};
    PropertySheetData ok;
    ok.AddProperty(kShaderPropVector, TestPropertyId("_Color"), value, 0);
    // A plain value that the layout does not know is no obstacle.
    ok.AddProperty(kShaderPropFloat, TestPropertyId("_Other"), value, 0);
    EXPECT_TRUE(layout.IsSheetInstanceable(ok));
    PropertySheetData texture;
    texture.AddProperty(kShaderPropTexture, TestPropertyId("_MainTex"), nullptr, 0);
    EXPECT_FALSE(layout.IsSheetInstanceable(texture));
    PropertySheetData array;
    // An array is refused even under a name that the layout does not know.
    array.AddProperty(kShaderPropVector, TestPropertyId("_Other"), nullptr, 2);
    EXPECT_FALSE(layout.IsSheetInstanceable(array));
    PropertySheetData wrongKind;
    // The layout holds this name as a vector, so a float of the same name does not match.
    wrongKind.AddProperty(kShaderPropFloat, TestPropertyId("_Color"), value, 0);
    EXPECT_FALSE(layout.IsSheetInstanceable(wrongKind));
    PropertySheetData notPerInstance;
    // The shader has a single value of this property for the whole draw, so it cannot differ
    // between instances.
    notPerInstance.AddProperty(kShaderPropFloat, TestPropertyId("_Float"), value, 0);
    EXPECT_FALSE(layout.IsSheetInstanceable(notPerInstance));
}

// Keeps copies of the sheets handed to the device.
class SheetRecorder : public InstancedSheetApplier
{
public:
    void ApplySheet(GfxDevice&, const PropertySheetData& sheet, bool shared) override
    {
        (shared ? sharedSheets : plainSheets).push_back(sheet);
    }
    std::vector<PropertySheetData> sharedSheets;
    std::vector<PropertySheetData> plainSheets;
};

TEST_F(InstancingTest, ScriptedInstancesDrawInChunksAndFillShortArrays)
{
    InstancingLayout& layout = BuildLayout(250);
    PropertySheetData material;
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    material.AddProperty(kShaderPropVector, TestPropertyId("_Color"), grey, 0);
    layout.defaults = &material;

    std::vector<Matrix4x4f> matrices(600);
    for (int i = 0; i < 600; ++i)
    {
        matrices[size_t(i)].SetIdentity();
        // The x translation is the index of the instance, which later shows where a chunk begins.
        matrices[size_t(i)][12] = float(i);
    }
    PropertySheetData block;
    // Two colours for 600 instances: from the third instance on, the grey of the material has to
    // fill in.
    const float colors[8] = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f};
    block.AddProperty(kShaderPropVector, TestPropertyId("_Color"), colors, 2);
    PropertySheetData values;
    // Puts the matrices and the properties of the block into one sheet, which DrawInstancedMesh
    // cuts into chunks.
    BuildInstanceMatricesSheet(values, matrices.data(), 600, &block);
    ASSERT_GE(values.FindMatrixIndex(TestPropertyId("sorvi_ObjectToWorldArray")), 0);

    DrawRecordingDevice device;
    SheetRecorder recorder;
    InstancedDraw draw;
    draw.range.indexCount = 6;
    layout.DrawInstancedMesh(device, recorder, values, draw, 1);
    EXPECT_EQ(device.instanceCounts, (std::vector<uint32_t>{250, 250, 100}));
    // The base id is applied once for all three chunks, and it is 0 here, not 0.5 as for batches
    // of nodes.
    ASSERT_EQ(recorder.plainSheets.size(), 1u);
    EXPECT_EQ(*reinterpret_cast<const float*>(recorder.plainSheets[0].GetValue(0)), 0.0f);
    // The missing fade array first, then one chunk sheet per chunk (the colour
    // array is shorter than a chunk, so the values are never applied whole).
    ASSERT_EQ(recorder.sharedSheets.size(), 4u);
    // Index 0 is the fade array and index 1 the first chunk, so this is the second chunk. It
    // begins at instance 250, far past the two given colours, and holds only grey.
    const PropertySheetData& second = recorder.sharedSheets[2];
    const int32_t color = second.Find(kShaderPropVector, TestPropertyId("_Color"));
    const int32_t world = second.FindMatrixIndex(TestPropertyId("sorvi_ObjectToWorldArray"));
    ASSERT_GE(color, 0);
    ASSERT_GE(world, 0);
    EXPECT_FLOAT_EQ(reinterpret_cast<const float*>(second.GetValue(world))[12], 250.0f);
    EXPECT_FLOAT_EQ(reinterpret_cast<const float*>(second.GetValue(color))[0], 0.5f);
    const PropertySheetData& first = recorder.sharedSheets[1];
    const float* firstColors =
        reinterpret_cast<const float*>(first.GetValue(first.Find(kShaderPropVector, TestPropertyId("_Color"))));
    // Float 5 is the green of the second given colour; float 8 is the red of the third instance,
    // the first one filled from the material.
    EXPECT_FLOAT_EQ(firstColors[4 + 1], 1.0f);
    EXPECT_FLOAT_EQ(firstColors[8], 0.5f);

    // Without instance matrices nothing is drawn.
    PropertySheetData empty;
    layout.DrawInstancedMesh(device, recorder, empty, draw, 1);
    EXPECT_EQ(device.instanceCounts.size(), 3u);
}

// Sprites whose geometry the test sets; every sprite can be prepared.
class TestSprites : public TestNodes
{
public:
    explicit TestSprites(int count) : TestNodes(count), geometry(size_t(count)) {}
    bool GetSpriteGeometry(int32_t node, SpriteGeometryKey& out) const override
    {
        out = geometry[size_t(node)];
        return true;
    }
    // Counterpart of PrepareSubMesh for sprites, with its own record so that a test can tell which
    // of the two was called.
    bool PrepareSprite(int32_t node, InstancedDraw& out) override
    {
        preparedSprites.push_back(node);
        out.range.indexCount = geometry[size_t(node)].indexCount;
        return true;
    }
    std::vector<SpriteGeometryKey> geometry;
    std::vector<int32_t> preparedSprites;
};

TEST_F(InstancingTest, SpriteRangesFollowTheSpriteGeometry)
{
    InstancingLayout& layout = BuildLayout(250);
    TestSprites sprites(5);
    for (SpriteGeometryKey& g : sprites.geometry)
        g = SpriteGeometryKey{6, {1.0f, 2.0f, 3.0f, 4.0f}};
    // Within 1e-10 of the range's first sprite: same range; 1e-3 away: a new
    // one (and sprite 3 is as far from sprite 2); another index count: a new one.
    sprites.geometry[1].geometry[0] += 1e-6f;
    // The limit applies to the squared distance: an offset of 1e-3 gives 1e-6, which is above it,
    // while the 1e-6 of sprite 1 gives about 1e-12.
    sprites.geometry[2].geometry[3] += 1e-3f;
    sprites.geometry[4].indexCount = 12;
    std::vector<RenderNodePair> pairs;
    for (int i = 0; i < 5; ++i)
        pairs.push_back(RenderNodePair{i, 0});
    DrawRecordingDevice device;
    layout.DrawInstancedSpriteBatch(device, sprites, pairs.data(), 5, 1);
    // Sprite 1 joins the range of sprite 0, and sprites 2, 3 and 4 each open one. Only the first
    // sprite of a range is prepared, and its index plus 0.5 is the base id.
    EXPECT_EQ(sprites.preparedSprites, (std::vector<int32_t>{0, 2, 3, 4}));
    EXPECT_EQ(device.instanceCounts, (std::vector<uint32_t>{2, 1, 1, 1}));
    EXPECT_EQ(sprites.baseIds, (std::vector<float>{0.5f, 2.5f, 3.5f, 4.5f}));
    // Sprite batches must not go through the mesh path.
    EXPECT_TRUE(sprites.prepared.empty());
}

TEST_F(InstancingTest, SupportIsCachedFromTheCaps)
{
    const bool saved = GetGraphicsCaps().hasInstancing;
    GetGraphicsCaps().hasInstancing = true;
    // The getter returns the cached answer, so the cache is refreshed after each change of the
    // flag.
    CacheInstancingSupport();
    EXPECT_TRUE(GetCachedInstancingSupport());
    GetGraphicsCaps().hasInstancing = false;
    CacheInstancingSupport();
    EXPECT_FALSE(GetCachedInstancingSupport());
    GetGraphicsCaps().hasInstancing = saved;
}
} // namespace

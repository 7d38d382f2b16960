/*
 * Tests how the depth-only and depth-normals passes choose objects, order them and draw them. The
 * fixture makes a logging device over a null one current, builds small shaders from text and fills
 * a node queue. Entry tests read the arrays built from that queue; drawing tests render a camera's
 * shared frame data and then look at the logged calls and the programs bound. A program's source
 * carries its shader and light mode, which is how a bound program is traced back to its pass.
 * Teardown empties the queue, destroys the objects newest first and puts the former device back
 * last.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/Rendering/Shaders/ShaderTags.h"
#include "Runtime/GfxDevice/Tests/ScopedGLProgramKinds.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/NullGfxDevice.h"
#include "Runtime/Rendering/Renderers/IntermediateRenderer.h"
#include "Runtime/Rendering/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/Objects/SerializeUtility.h"
#include "Runtime/Rendering/RenderLoops/DepthPassRendering.h"
#include "Runtime/Rendering/RenderLoops/RenderObjectOrdering.h"
#include "Runtime/Rendering/Lighting/RendererLightLists.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ParsedShader.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/Core/LoggingGfxDevice.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Runtime/Rendering/Shaders/Tests/ShaderTestSupport.h"
#include "Tools/Shaders/ShaderWriter.h"

namespace
{
using Tags = std::vector<std::pair<std::string, std::string>>;

// The program text names the shader and the pass, so the log shows which pass a draw used.
ShaderVariantText Variant(const std::string& code)
{
    ShaderVariantText v;
    // The comment markers and the single spaces inside them must stay as they are, since
    // PassesUsed cuts the name out between them.
    v.programs[kShaderPlatformGLCore] = ShaderProgramText{2, "void main() { /* " + code + " */ }\n"};
    v.channels = {{0, 0}};
    return v;
}

// Both stages share one source text, so recording the vertex program alone is enough to identify
// the pass.
ShaderPassText Pass(const char* shader, const char* lightMode)
{
    ShaderPassText pass;
    pass.state.m_Name = String(lightMode);
    pass.state.m_Tags.Add("LightMode", lightMode);
    const std::string code = std::string(shader) + " " + lightMode;
    pass.stages[kShaderStageVertex] = {Variant(code)};
    pass.stages[kShaderStageFragment] = {Variant(code)};
    return pass;
}

// One subshader per entry: its tags and the light modes of its passes.
ShaderText ShaderOf(const char* name, const std::vector<std::pair<Tags, std::vector<const char*>>>& subShaders)
{
    ShaderText text;
    text.name = name;
    text.platforms = {kShaderPlatformGLCore};
    for (const auto& [tags, passes] : subShaders)
    {
        ShaderSubShaderText sub;
        sub.tags = tags;
        for (const char* lightMode : passes)
            sub.passes.push_back(Pass(name, lightMode));
        // Subshaders keep the order of the argument, and the tests rely on it when they compare
        // subshader indices.
        text.subShaders.push_back(sub);
    }
    return text;
}

// Logs every call, makes device programs and keeps mesh buffers on the null device.
class ProgramLoggingDevice : public LoggingGfxDevice
{
public:
    explicit ProgramLoggingDevice(GfxDevice* target) : LoggingGfxDevice(target) { m_Renderer = kGfxApiOpenGLCore; }
    // The program types of a desktop OpenGL device, and type 2 of the test shaders.
    ScopedGLProgramKinds programKinds{2, 6, 7, 8};
    GpuProgram* CreateGpuProgram(int32_t type, const char* source, GpuProgramHolder* holder) override
    {
        // The base class makes the program through the target device. A null result gets no name,
        // so m_Names holds programs that exist.
        GpuProgram* program = LoggingGfxDevice::CreateGpuProgram(type, source, holder);
        if (program != nullptr)
            m_Names[program] = source;
        return program;
    }
    void DestroyGpuProgram(GpuProgram* program) override
    {
        // The map is keyed by address, and an address can be handed out again after the program is
        // gone. Dropping the entry here keeps a stale name from outliving its program.
        m_Names.erase(program);
        LoggingGfxDevice::DestroyGpuProgram(program);
    }
    void SetShadersMainThread(GpuProgram* const* programs, const PropertyValueSheet* sheet, const void* extra) override
    {
        // Programs can be bound through this call or through SetShaders, so both log first and
        // then pass the array to Bound. Overriding just one would lose the passes bound through
        // the other.
        LoggingGfxDevice::SetShadersMainThread(programs, sheet, extra);
        Bound(programs);
    }
    void SetShaders(GpuProgram* const* programs, GpuProgramParameters* const* parameters,
                    const uint8_t* const* values) override
    {
        LoggingGfxDevice::SetShaders(programs, parameters, values);
        Bound(programs);
    }
    // The vertex programs bound since the last clear.
    std::vector<std::string> programs;

private:
    void Bound(GpuProgram* const* bound)
    {
        // A null array is accepted and records nothing, and so does a vertex program this device
        // did not name. Repeated binds are recorded again; PassesUsed removes the duplicates.
        if (bound == nullptr)
            return;
        const auto it = m_Names.find(bound[kShaderStageVertex]);
        if (it != m_Names.end())
            programs.push_back(it->second);
    }
    std::map<const GpuProgram*, std::string> m_Names;
};

// Shared ground for the entry and drawing tests: the device chain, the shader global state, a node
// queue and the shaders and materials made on the way. LoadShader and MakeMaterial put what they
// make into m_Objects, so tests never destroy these themselves.
class DepthPassTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RunDeferredCreates();
        // The device that was current is remembered, because TearDown must hand it back to
        // whatever runs next on this thread.
        m_Saved = GetGfxDevice();
        SetGfxDeviceForThread(&device);
        global = CreateShaderGlobalState(false);
    }
    void TearDown() override
    {
        // Nodes refer to the materials, so the queue is emptied before those go. Walking backwards
        // destroys a material before the shader it was made from. The logging device stays current
        // until the end, so that programs freed on the way are still dropped from its map.
        queue.Clear();
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectInstance(*it);
        DestroyShaderGlobalState();
        SetGfxDeviceForThread(m_Saved);
    }

    Shader* LoadShader(const ShaderText& text)
    {
        Shader* shader = LoadTestShader(text);
        m_Objects.push_back(shader);
        EXPECT_NE(shader->GetParsedForm(), nullptr);
        return shader;
    }
    // The default of -1 leaves the queue of the shader in force; any other value used here
    // replaces it, such as 2501 on an opaque shader.
    Material* MakeMaterial(Shader* shader, int32_t customQueue = -1)
    {
        Material* material = Material::CreateMaterial(shader, 0);
        m_Objects.push_back(material);
        material->SetCustomRenderQueue(customQueue);
        return material;
    }
    // An opaque shader with a shadow caster, one without, a transparent one with.
    Shader* Opaque()
    {
        return LoadShader(ShaderOf("Test/Opaque", {{{{"RenderType", "Opaque"}}, {"ForwardBase", "ShadowCaster"}}}));
    }
    Shader* NoCaster()
    {
        return LoadShader(ShaderOf("Test/NoCaster", {{{{"RenderType", "Opaque"}}, {"ForwardBase"}}}));
    }
    Shader* Transparent()
    {
        return LoadShader(ShaderOf("Test/Transparent",
                                   {{{{"RenderType", "Transparent"}, {"Queue", "Transparent"}}, {"ShadowCaster"}}}));
    }

    // A node at depth z in front of an identity camera, with its material slots.
    int32_t AddNode(const std::vector<Material*>& materials, float z = -5.0f, int32_t meshID = 77)
    {
        const int32_t index = queue.GetNodeCount();
        // The node is appended, so its index is the old count. Tests keep this index rather than a
        // reference, as later calls resize the queue again.
        queue.ResizeNodes(index + 1);
        RenderNode& node = queue.GetNode(index);
        node.nodeData.worldAABB.m_Center = Vector3f(0, 0, z);
        node.geometryKey = meshID;
        node.materialCount = int32_t(materials.size());
        // The slots are raw memory of the queue, hence the placement new below and no free in the
        // tests. At least one slot is requested, so an empty material list does not ask for zero
        // bytes.
        node.materials = static_cast<RenderNodeMaterial*>(
            queue.AllocateNodeMemory(sizeof(RenderNodeMaterial) * std::max<size_t>(materials.size(), 1)));
        for (size_t i = 0; i < materials.size(); ++i)
            new (&node.materials[i])
                RenderNodeMaterial{PPtr<Material>(materials[i]), materials[i]->GetCustomRenderQueue()};
        return index;
    }

    Matrix4x4f Identity() const
    {
        Matrix4x4f m;
        m.SetIdentity();
        return m;
    }
    std::vector<int32_t> NodesOf(const DynamicArray<DepthOnlyEntry>& entries) const
    {
        std::vector<int32_t> nodes;
        for (const DepthOnlyEntry& e : entries)
            nodes.push_back(e.nodeIndex);
        return nodes;
    }

    // Order matters here: device wraps the address of target, so target is declared first and
    // destroyed after it.
    NullGfxDevice target{kMemGfxDevice};
    ProgramLoggingDevice device{&target};
    ShaderGlobalState* global = nullptr;
    RenderNodeQueue queue{kMemTempAlloc};

private:
    GfxDevice* m_Saved = nullptr;
    std::vector<Object*> m_Objects;
};
} // namespace

// Six nodes go in and two come out. The transparent node, the one without a shadow caster and the
// one at queue 2501 are dropped, while 2500 is still accepted, so the limit is inclusive.
TEST_F(DepthPassTest, DepthEntriesKeepOpaqueShadowCastersOnly)
{
    Shader* opaque = Opaque();
    Material* lit = MakeMaterial(opaque);
    const int32_t a = AddNode({lit});
    AddNode({MakeMaterial(Transparent())});
    AddNode({MakeMaterial(NoCaster())});
    AddNode({MakeMaterial(opaque, 2501)});
    const int32_t e = AddNode({MakeMaterial(opaque, 2500)});
    const int32_t shadowOnly = AddNode({lit});
    // This node uses the same material as the first one, so nothing but these flag bits can keep
    // it out.
    queue.GetNode(shadowOnly).nodeData.flags |= 0xC0u;

    DynamicArray<DepthOnlyEntry> entries(kMemTempAlloc);
    // With a null list the function walks the nodes of the queue itself. The empty replacement
    // record leaves each object with its own shader.
    BuildDepthOnlyEntries(queue, Identity(), nullptr, ReplacementShaderRecord{}, entries);
    EXPECT_EQ(NodesOf(entries), (std::vector<int32_t>{a, e}));
    ASSERT_EQ(entries.Size(), 2u);
    EXPECT_EQ(entries[0].shader, opaque);
    EXPECT_EQ(entries[0].subShaderIndex, 0);
}

TEST_F(DepthPassTest, ListFormAddsOneEntryPerObjectAndNoneForTransparentLists)
{
    Shader* opaque = Opaque();
    // One node with three material slots yields three visible objects, which share the node index
    // and differ in materialIndex.
    const int32_t node = AddNode({MakeMaterial(opaque), MakeMaterial(opaque), MakeMaterial(opaque)});
    const int32_t glass = AddNode({MakeMaterial(Transparent())});
    ObjectListInput input;
    input.queue = &queue;
    input.worldToCamera = Identity();
    DynamicArray<VisibleObjectEntry> opaqueList(kMemTempAlloc), transparentList(kMemTempAlloc);
    BuildOpaqueAndTransparentLists(input, opaqueList, transparentList);
    ASSERT_EQ(opaqueList.Size(), 3u);
    ASSERT_EQ(transparentList.Size(), 1u);
    EXPECT_EQ(transparentList[0].nodeIndex, glass);

    DynamicArray<DepthOnlyEntry> entries(kMemTempAlloc);
    // With a list given, the entries follow its objects one for one: material indices 0, 1, 2 on
    // the same node.
    BuildDepthOnlyEntries(queue, Identity(), &opaqueList, ReplacementShaderRecord{}, entries);
    ASSERT_EQ(entries.Size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(entries[size_t(i)].nodeIndex, node);
        EXPECT_EQ(entries[size_t(i)].materialIndex, i);
    }
    entries.Clear();
    // The transparent shader does have a shadow caster pass, so the empty result comes from its
    // being transparent and not from a missing pass.
    BuildDepthOnlyEntries(queue, Identity(), &transparentList, ReplacementShaderRecord{}, entries);
    EXPECT_TRUE(entries.Empty());
}

TEST_F(DepthPassTest, KeyWordsPackMaterialSubmeshMeshSubshaderAndCoarseDepth)
{
    Material* material = MakeMaterial(Opaque());
    const int32_t plain = AddNode({material}, -5.0f, 0x1234);
    const int32_t batched = AddNode({material}, -5.0f, 0x4321);
    // This is wider than the 8 bits the key keeps for the submesh: 0x105 is cut to 0x05, so
    // submeshes 256 apart look alike to the key.
    queue.GetNode(batched).nodeData.staticBatch.firstSubMesh = 0x105;
    queue.GetNode(batched).nodeData.staticBatch.subMeshCount = 2;
    DynamicArray<DepthOnlyEntry> entries(kMemTempAlloc);
    BuildDepthOnlyEntries(queue, Identity(), nullptr, ReplacementShaderRecord{}, entries);
    ASSERT_EQ(entries.Size(), 2u);

    const uint32_t id = uint32_t(material->GetInstanceID());
    float depth = -5.0f;
    uint32_t depthBits;
    // Copying the bytes reads the float's bit pattern without breaking aliasing rules. -5.0f is
    // 0xC0A00000, and shifted right by 22 it leaves 0x302: the sign, the exponent and one mantissa
    // bit. Depths from -4 to just short of -6 therefore share one value.
    memcpy(&depthBits, &depth, sizeof(depthBits));
    EXPECT_EQ(entries[0].nodeIndex, plain);
    // The top byte comes from the material's instance id after dropping its lowest bit: an id of
    // 0x246 would give 0x123 and then 0x23. Bits 16 to 23 hold the submesh, here 0, and the low 16
    // bits the geometry key.
    EXPECT_EQ(entries[0].key0, (((id >> 1) & 0xFFu) << 24) | 0x1234u);
    // The 14 bits above the depth are all ones for a node outside a static batch. A batched node
    // puts the low bits of its geometry key there: 0x4321 & 0x3FFF = 0x0321.
    EXPECT_EQ(entries[0].key1, (0x3FFFu << 10) | (depthBits >> 22));
    EXPECT_EQ(entries[1].key0, (((id >> 1) & 0xFFu) << 24) | (0x05u << 16) | 0x4321u);
    EXPECT_EQ(entries[1].key1, ((0x4321u & 0x3FFFu) << 10) | (depthBits >> 22));
}

TEST_F(DepthPassTest, DepthNormalsChoosesTheReplacementSubshaderByTag)
{
    Shader* replacement =
        LoadShader(ShaderOf("Test/DepthNormals", {{{{"RenderType", "Opaque"}}, {"Always"}},
                                                  {{{"RenderType", "Transparent"}}, {"Always"}},
                                                  {{{"RenderType", "TransparentCutout"}}, {"Always"}}}));
    Shader* untagged = LoadShader(ShaderOf("Test/Untagged", {{{}, {"ForwardBase"}}}));
    // This shader has no shadow caster pass and is still expected in the result, because the
    // replacement shader does the drawing and only the tag is matched.
    const int32_t opaque = AddNode({MakeMaterial(NoCaster())});
    const int32_t glass = AddNode({MakeMaterial(Transparent())});
    AddNode({MakeMaterial(untagged)});
    // The shader is the same untagged one as on the node before. The override tag sits on the
    // material and is enough to match the third subshader.
    Material* overridden = MakeMaterial(untagged);
    overridden->SetOverrideTag("RenderType", "TransparentCutout");
    const int32_t cutout = AddNode({overridden});

    // The record holds the shader together with the id of the tag to match; an id of -1, used
    // further down, means no matching at all.
    ReplacementShaderRecord byTag{replacement, GetShaderTagID(String("RenderType"))};
    DynamicArray<DepthNormalsEntry> entries(kMemTempAlloc);
    BuildDepthNormalsEntries(queue, Identity(), nullptr, byTag, entries);
    std::vector<std::pair<int32_t, int32_t>> chosen;
    for (const DepthNormalsEntry& e : entries)
    {
        EXPECT_EQ(e.shader, replacement);
        chosen.push_back({e.nodeIndex, e.subShaderIndex});
    }
    EXPECT_EQ(chosen, (std::vector<std::pair<int32_t, int32_t>>{{opaque, 0}, {glass, 1}, {cutout, 2}}))
        << "no queue limit, no pass test; an untagged material is left out";

    entries.Clear();
    BuildDepthNormalsEntries(queue, Identity(), nullptr, ReplacementShaderRecord{replacement, -1}, entries);
    ASSERT_EQ(entries.Size(), 4u) << "without a tag every object takes the first subshader";
    for (const DepthNormalsEntry& e : entries)
        EXPECT_EQ(e.subShaderIndex, 0);
}

// Pins the comparison rule by rule with hand-made entries. batchOrder has a say only when the
// sorting key and both key words are equal; in the third row the orders 0 and 9 change nothing, as
// key1 decides with 1 before 2.
TEST(DepthNormalsOrderTest, SortingKeyThenBatchOrderForEqualKeysThenKeyWords)
{
    auto entry = [](uint32_t sortingKey, uint32_t key0, uint32_t key1, uint16_t batchOrder)
    {
        DepthNormalsEntry e;
        e.sortingKey = sortingKey;
        e.key0 = key0;
        e.key1 = key1;
        e.batchOrder = batchOrder;
        return e;
    };
    struct Case
    {
        DepthNormalsEntry a, b;
        bool aFirst;
    };
    // The last row compares equal entries and must give false: a sort needs a strict order, and an
    // answer of true both ways round would break it.
    const Case cases[] = {
        {entry(1, 9, 9, 0), entry(2, 0, 0, 0), true},  // sorting key first
        {entry(1, 5, 5, 3), entry(1, 5, 5, 7), false}, // equal keys: higher batch order first
        {entry(1, 9, 1, 0), entry(1, 0, 2, 9), true},  // second word before first
        {entry(1, 1, 2, 0), entry(1, 2, 2, 0), true},  // then first word
        {entry(1, 2, 2, 0), entry(1, 2, 2, 0), false}, // strict
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareDepthNormalsEntries(c.a, c.b), c.aFirst);
}

namespace
{
// The camera's frame data with one quad node per material.
class DepthDrawTest : public DepthPassTest
{
protected:
    void TearDown() override
    {
        // The frame data is made by the first AddQuads call, so it is still null in a test that
        // added no quads. Its nodes are cleared before this reference is released.
        if (shared != nullptr)
        {
            shared->nodeQueue.Clear();
            shared->Release();
        }
        // The nodes came from these renderers, so the renderers are deleted only after the node
        // queue has been cleared.
        for (MeshIntermediateRenderer* renderer : m_Renderers)
            delete renderer;
        // The mesh buffers belong to the logging device and must be freed while it is current; the
        // base TearDown below switches back to the former device.
        m_Quad->DeleteDeviceBuffers();
        DepthPassTest::TearDown();
    }
    void AddQuads(const std::vector<Material*>& materials)
    {
        if (shared == nullptr)
            shared = CreateCameraFrameShared();
        Matrix4x4f matrix;
        matrix.SetIdentity();
        // Row 2 of column 3 is the z translation: five units along -z, in front of an identity
        // camera, the same depth that AddNode uses by default.
        matrix.Get(2, 3) = -5.0f;
        for (Material* material : materials)
        {
            auto* renderer = new MeshIntermediateRenderer();
            m_Renderers.push_back(renderer);
            renderer->Initialize(matrix, m_Quad.get(), material->GetInstanceID(), 0, 1, true, 0);
            const int32_t index = shared->nodeQueue.GetNodeCount();
            shared->nodeQueue.ResizeNodes(index + 1);
            // The renderer fills the slot just appended and must return its index. A failed ASSERT
            // leaves AddQuads alone; the calling test goes on with fewer quads.
            ASSERT_EQ(renderer->AddAsRenderNode(shared->nodeQueue, {renderer, 0.0f, index}), index);
        }
    }
    // The passes the device made programs for, as "<shader> <light mode>".
    std::vector<std::string> PassesUsed() const
    {
        // The names come out sorted and without duplicates, so a comparison does not depend on
        // draw order or on how often a program was bound.
        std::vector<std::string> used;
        for (const std::string& program : device.programs)
        {
            // The opening marker is three characters long, so the name starts at open + 3 and runs
            // up to the closing marker. Both must be present in the source, which Variant ensures.
            const size_t open = program.find("/* "), close = program.find(" */");
            const std::string name = program.substr(open + 3, close - open - 3);
            if (std::find(used.begin(), used.end(), name) == used.end())
                used.push_back(name);
        }
        std::sort(used.begin(), used.end());
        return used;
    }

    CameraFrameShared* shared = nullptr;

private:
    MeshTestSupport::MeshPtr m_Quad = MeshTestSupport::NewQuad();
    std::vector<MeshIntermediateRenderer*> m_Renderers;
};
} // namespace

TEST_F(DepthDrawTest, DepthPassDrawsOpaqueNodesWithTheirShadowCasterPass)
{
    Shader* opaque = Opaque();
    // Four nodes, of which the transparent one and the one without a shadow caster should be left
    // out. The two opaque ones have separate materials but one shader.
    AddQuads({MakeMaterial(opaque), MakeMaterial(Transparent()), MakeMaterial(NoCaster()), MakeMaterial(opaque)});
    // Set-up may already have uploaded or bound things, so both records are emptied just before
    // the render. The program list is a separate member and is cleared on its own.
    device.ClearLog();
    device.programs.clear();
    RenderCameraDepthOnly(*shared, ReplacementShaderRecord{}, false, *global);
    EXPECT_EQ(device.CountCalls(kGfxOp_DrawBuffers), 2) << "the two opaque casters";
    EXPECT_EQ(PassesUsed(), std::vector<std::string>{"Test/Opaque ShadowCaster"});
    EXPECT_FALSE(global->IsKeywordEnabled("SHADOWS_DEPTH")) << "the jobs set keywords on their own copy";

    // The list form draws what the list holds, and nothing of a transparent list.
    ObjectListInput input;
    input.queue = &shared->nodeQueue;
    input.worldToCamera = Identity();
    DynamicArray<VisibleObjectEntry> opaqueList(kMemTempAlloc), transparentList(kMemTempAlloc);
    BuildOpaqueAndTransparentLists(input, opaqueList, transparentList);
    device.ClearLog();
    RenderDepthOnlyObjects(transparentList, *shared, ReplacementShaderRecord{}, false, *global);
    EXPECT_EQ(device.CountCalls(kGfxOp_DrawBuffers), 0);
    // The log is not cleared after the transparent list. That works because the list drew nothing:
    // 0 + 2 gives the 2 expected below.
    RenderDepthOnlyObjects(opaqueList, *shared, ReplacementShaderRecord{}, false, *global);
    // The object without a shadow caster is dropped on this route as well, so the count matches
    // the one of the whole camera.
    EXPECT_EQ(device.CountCalls(kGfxOp_DrawBuffers), 2);
}

TEST_F(DepthDrawTest, DepthNormalsDrawsThroughTheReplacementSubshaderOfTheRenderTypeTag)
{
    // The light modes serve as labels here: the name found later tells which of the two subshaders
    // was drawn.
    Shader* replacement = LoadShader(ShaderOf(
        "Test/DepthNormals", {{{{"RenderType", "Opaque"}}, {"Opaque"}}, {{{"RenderType", "Transparent"}}, {"Glass"}}}));
    Shader* untagged = LoadShader(ShaderOf("Test/Untagged", {{{}, {"ForwardBase"}}}));
    AddQuads({MakeMaterial(Opaque()), MakeMaterial(untagged), MakeMaterial(NoCaster())});
    device.ClearLog();
    device.programs.clear();
    RenderCameraDepthNormals(*shared, replacement, "RenderType", *global);
    EXPECT_EQ(device.CountCalls(kGfxOp_DrawBuffers), 2) << "the untagged material is not drawn";
    EXPECT_EQ(PassesUsed(), std::vector<std::string>{"Test/DepthNormals Opaque"});

    // Without a tag every object takes the replacement's first subshader.
    device.ClearLog();
    // An empty tag name turns the matching off, so the untagged material is drawn too and the
    // count rises from 2 to 3.
    RenderCameraDepthNormals(*shared, replacement, "", *global);
    EXPECT_EQ(device.CountCalls(kGfxOp_DrawBuffers), 3);
}

// Under the deferred and prepass paths a node needs a forward light list only
// when some material's shader has no pass of the path (or draws transparent).
TEST_F(DepthPassTest, LightListsAreNeededOnlyWhereTheShaderLacksThePathsPasses)
{
    // A device without deferred shading drops the deferred passes as the shader loads.
    bool& deferredShading = GetGraphicsCaps().hasDeferredShading;
    // The capabilities are shared by the whole process, so the old value is kept and restored as
    // soon as the shader that depends on it has been loaded.
    const bool hadDeferredShading = deferredShading;
    deferredShading = false;
    const ShaderText deferredText =
        ShaderOf("Test/Deferred", {{{{"RenderType", "Opaque"}}, {"ForwardBase", "Deferred"}}});
    // The same text is loaded twice, once with the capability off and once with it on. Only the
    // second keeps its deferred pass, as the choice is made while loading.
    EXPECT_FALSE(ShaderHasPassCategory(MakeMaterial(LoadShader(deferredText)), kPathDeferred));
    deferredShading = true;
    Material* deferred = MakeMaterial(LoadShader(deferredText));
    deferredShading = hadDeferredShading;
    Material* prepass = MakeMaterial(
        LoadShader(ShaderOf("Test/Prepass", {{{{"RenderType", "Opaque"}}, {"PrepassBase", "PrepassFinal"}}})));
    Material* forward = MakeMaterial(NoCaster());
    EXPECT_TRUE(ShaderHasPassCategory(deferred, kPathDeferred));
    EXPECT_FALSE(ShaderHasPassCategory(deferred, kPathPrepass));
    EXPECT_TRUE(ShaderHasPassCategory(prepass, kPathPrepass));
    EXPECT_FALSE(ShaderHasPassCategory(forward, kPathDeferred));
    // A null material and a category past the last path both answer false, so callers need not
    // test for them first.
    EXPECT_FALSE(ShaderHasPassCategory(nullptr, kPathDeferred));
    EXPECT_FALSE(ShaderHasPassCategory(deferred, kRenderingPathCount));

    // One lacking material is enough to need a list, as the row with a deferred and a forward
    // material shows. The category counts too: the deferred material needs a list on the prepass
    // path.
    const struct
    {
        std::vector<Material*> materials;
        int category;
        bool needsList;
    } cases[] = {{{deferred}, kPathDeferred, false},         {{forward}, kPathDeferred, true},
                 {{deferred, forward}, kPathDeferred, true}, {{prepass}, kPathPrepass, false},
                 {{deferred}, kPathPrepass, true},           {{MakeMaterial(Opaque(), 3000)}, kPathDeferred, true}};
    for (const auto& c : cases)
    {
        const int32_t node = AddNode(c.materials);
        EXPECT_EQ(c.needsList, RendererNeedsLightList(queue.GetNode(node), c.category, true, false)) << node;
    }
}

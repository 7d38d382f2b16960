/*
 * Tests the forward render loop from the lists of visible objects down to the draws, along with
 * the DrawState that gathers nodes into batches and the sampling of light probes. The fixture
 * builds shaders from text and gives its nodes callbacks that append a line to the global s_Draws,
 * so order and grouping can be compared as strings. A loop test makes nodes, adds lights and light
 * lists where needed, builds the object lists and then renders. The DrawState tests skip the loop:
 * they set up a pass, change values and watch when the pending batch is drawn. SetUp clears
 * s_Draws, and tests that render more than once clear it in between.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/GfxDevice/Types/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/Core/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/LoggingGfxDevice.h"
#include "Runtime/GfxDevice/Core/NullGfxDevice.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/Core/InstancingLayout.h"
#include "Runtime/Objects/SerializeUtility.h"
#include "Runtime/Rendering/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Rendering/Lighting/DrawState/RenderLoopDrawState.h"
#include "Runtime/Rendering/Lighting/LightCulling.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Lighting/RendererLightLists.h"
#include "Runtime/Rendering/Lighting/SharedLightData.h"
#include "Runtime/Rendering/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/Rendering/Renderers/MeshRenderer.h"
#include "Runtime/Rendering/Scene/RenderNodeSource.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ParsedShader.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Shaders/Tests/ProgramTestDevice.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Tools/Shaders/ShaderWriter.h"

namespace
{
// What the node callbacks saw, in order: "draw N" or "batch N,M,... dyn".
std::vector<std::string> s_Draws;

// Callback for a node drawn by itself. It writes "draw 3", or "draw 3/1" when the submesh is not
// 0, and issues one empty range, so the device's count of DrawBuffers calls rises by one per draw.
void RecordDraw(RenderNodeQueue&, int32_t nodeIndex, int32_t subMesh, void*)
{
    s_Draws.push_back("draw " + std::to_string(nodeIndex) + (subMesh != 0 ? "/" + std::to_string(subMesh) : ""));
    DrawBuffersRange range{};
    GetGfxDevice()->DrawBuffers(nullptr, nullptr, 0, &range, 1, nullptr, 0);
}

// Callback for several nodes at once. A line such as "batch 1,0 dyn inst" lists the nodes in batch
// order, then whether dynamic batching is allowed and whether an instancing layout came along. The
// whole batch counts as one DrawBuffers call.
void RecordBatch(RenderNodeQueue&, const RenderNodeBatch& batch, uint32_t)
{
    std::string line = "batch ";
    for (int32_t i = 0; i < batch.count; ++i)
        line += (i != 0 ? "," : "") + std::to_string(batch.pairs[i].node);
    s_Draws.push_back(line + (batch.allowDynamicBatching ? " dyn" : "") + (batch.instancing != nullptr ? " inst" : ""));
    DrawBuffersRange range{};
    GetGfxDevice()->DrawBuffers(nullptr, nullptr, 0, &range, 1, nullptr, 0);
}

ShaderVariantText Variant()
{
    ShaderVariantText v;
    // The program does nothing: the tests look at which passes run and in what order, not at
    // pixels.
    v.programs[kShaderPlatformGLCore] = ShaderProgramText{2, "void main() {}\n"};
    return v;
}

// A shader with one subshader whose passes have the given light modes.
ShaderText PassShader(const char* name, const std::vector<const char*>& lightModes, const char* queue = "Geometry")
{
    ShaderText text;
    text.name = name;
    ShaderSubShaderText sub;
    // The Queue tag decides where an object goes: Geometry is 2000 and AlphaTest 2450, both in the
    // opaque list, while Transparent is 3000 and lands in the transparent list.
    sub.tags = {{"RenderType", "Opaque"}, {"Queue", queue}};
    for (const char* mode : lightModes)
    {
        ShaderPassText pass;
        pass.state.m_Name = String(mode);
        pass.state.m_Tags.Add("LightMode", mode);
        pass.stages[kShaderStageVertex] = {Variant()};
        pass.stages[kShaderStageFragment] = {Variant()};
        sub.passes.push_back(pass);
    }
    text.subShaders = {sub};
    return text;
}

// Keeps everything a loop run refers to by pointer: the queue, the lights, the light lists and the
// global state. The nodes' material entries live in slots and not in memory of the queue, so slots
// must keep its size while nodes point into it.
class ForwardRenderLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RunDeferredCreates();
        SetGfxDeviceForThread(&device);
        global = CreateShaderGlobalState(false);
        s_Draws.clear();
    }
    void TearDown() override
    {
        // The material pointers lead into slots, which the queue does not own. They are reset
        // first, so that clearing the queue has nothing to do with that memory.
        for (int32_t i = 0; i < queue.GetNodeCount(); ++i)
            queue.GetNode(i).materials = nullptr;
        queue.Clear();
        lights.Clear();
        // MakeMaterial stores the shader before its material, so going backwards destroys a
        // material while its shader still exists.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            DestroyObjectInstance(*it);
        DestroyShaderGlobalState();
        SetGfxDeviceForThread(nullptr);
    }
    Material* MakeMaterial(const ShaderText& text)
    {
        Shader* shader = Object::Produce<Shader>();
        objects.push_back(shader);
        // The shader goes the way of a stored asset: the text is built, written to bytes, read
        // back into the object and then woken as loaded. A break anywhere in the writing or
        // reading shows as a failed expectation here.
        std::vector<uint8_t> data = WriteShaderObjectData(BuildShader(text), text.name);
        DynamicArray<uint8_t> buffer(kMemSerialization);
        buffer.Assign(data.data(), data.size());
        EXPECT_TRUE(ReadObjectFromBuffer(*shader, buffer, 0));
        shader->OnCreatedOrLoaded(kAwakeModeLoaded);
        Material* material = Object::Produce<Material>();
        material->Reset();
        material->SetShader(shader);
        objects.push_back(material);
        return material;
    }
    // Nodes drawing their materials, all at one depth or (spread) at increasing depths.
    void MakeNodes(const std::vector<Material*>& materials, bool spread = false)
    {
        queue.ResizeNodes(int32_t(materials.size()));
        // Sized before the loop takes addresses of its elements, since growing the vector later
        // could move them and leave the nodes with dangling pointers.
        slots.resize(materials.size());
        for (size_t i = 0; i < materials.size(); ++i)
        {
            RenderNode& node = queue.GetNode(int32_t(i));
            node.nodeData = RendererNodeData();
            node.nodeData.worldMatrix.SetIdentity();
            // With spread, node i is centred at z = 1 + i, so nodes 0, 1 and 2 lie at 1, 2 and 3.
            // Without it all centres are at 1 and depth cannot decide the order.
            node.nodeData.worldAABB = AABB(Vector3f(0, 0, spread ? 1.0f + float(i) : 1.0f), Vector3f(0.5f, 0.5f, 0.5f));
            node.layer = 0;
            slots[i].material = PPtr<Material>(materials[i]);
            node.materials = &slots[i];
            node.materialCount = 1;
            node.draw = &RecordDraw;
            node.batchDraw = &RecordBatch;
            // 1 lets a node join a batch. Tests that want one line per node set it to 0, which
            // sends the node through RecordDraw.
            node.batchFlags = 1;
            // The keys are all different, so nodes equal in material and depth still have a fixed
            // order: the higher key, and with it the higher index, is drawn first.
            node.geometryKey = int32_t(i + 1);
        }
        // Nodes at or beyond this count are attached nodes, which run at a queue position instead
        // of being sorted as objects.
        queue.SetMainNodeCount(int32_t(materials.size()));
    }
    void BuildLists()
    {
        // The lists are a snapshot of the queue, holding node indices and render queues. Nodes,
        // materials and custom queues must therefore be in place before this runs, and nodes
        // appended later do not appear in the lists.
        ObjectListInput input;
        input.queue = &queue;
        input.worldToCamera.SetIdentity();
        BuildOpaqueAndTransparentLists(input, opaque, transparent);
    }
    ForwardLoopInputs Inputs()
    {
        ForwardLoopInputs inputs;
        inputs.queue = &queue;
        inputs.lights = &lights;
        inputs.lightLists = &lightLists;
        inputs.worldToCamera.SetIdentity();
        inputs.passContext = global;
        // The lambda captures nothing, so it converts to a plain function pointer; the events
        // vector reaches it through the user pointer. Events are stored in the order in which the
        // loop raises them.
        inputs.runCommandBuffers = [](void* user, int event)
        { static_cast<std::vector<int>*>(user)->push_back(event); };
        inputs.user = &events;
        return inputs;
    }
    SharedLightData* AddLight(int type, int renderMode)
    {
        SharedLightData* data = new SharedLightData(kMemTempAlloc, 0);
        data->m_Type = type;
        data->m_RenderMode = renderMode;
        // The type and render mode are set both in the shared data and in the light itself. The
        // returned pointer lets a test change the shared data afterwards, for example to turn
        // shadows on.
        ActiveLight& light = lights.Append();
        light.lightData = data;
        light.type = type;
        light.renderMode = renderMode;
        light.cullingMask = ~0u;
        light.positionAndRange = Vector4f(0, 0, 2, 10);
        return data;
    }
    // Every main node sees every light, in light order.
    void LightEveryNode()
    {
        // Builds a flat list: the lights of node n are the entries from offsets[n] up to, but not
        // including, offsets[n + 1]. Two nodes and three lights give the offsets 0, 3, 6. Nodes
        // and lights must exist before this is called.
        lightLists.entries.clear();
        lightLists.offsets.clear();
        for (int32_t n = 0; n < queue.GetMainNodeCount(); ++n)
        {
            lightLists.offsets.push_back(uint32_t(lightLists.entries.size()));
            for (size_t l = 0; l < lights.Size(); ++l)
                lightLists.entries.push_back(LightListEntry{int32_t(l), 1.0f});
        }
        // The closing offset gives the last node an end, so there is one offset more than there
        // are nodes.
        lightLists.offsets.push_back(uint32_t(lightLists.entries.size()));
        lightLists.complete = true;
    }

    // The material's shared state (released by the holder) and its first pass.
    struct SharedRelease
    {
        // The shared state is given back with Release and not deleted, so the pointer needs its
        // own deleter.
        void operator()(MaterialSharedState* state) const { state->Release(); }
    };
    using SharedState = std::unique_ptr<MaterialSharedState, SharedRelease>;
    static ShaderPass* FirstPass(const SharedState& shared)
    {
        return shared->shader->GetParsedForm()->GetSubShader(0).passes[0];
    }
    // A draw state over the queue with the first pass of the state set up.
    int BeginDrawing(DrawState& state, const SharedState& shared, uint32_t instancingKind = 0, bool instancing = false)
    {
        state.Init(*global, queue, true, instancing);
        // Init must come first, as it ties the state to the queue whose nodes are added later. A
        // negative result means that the pass could not be set up.
        return state.SetupPass(*global, *shared, shared->shader, FirstPass(shared), 0, instancingKind, false);
    }

    // Three nodes of one unlit material, and the state with its pass set up.
    SharedState BeginUnlitNodes(DrawState& state)
    {
        Material* unlit = MakeMaterial(PassShader("Unlit", {"Always"}));
        MakeNodes({unlit, unlit, unlit});
        SharedState shared(unlit->AcquireSharedMaterialData());
        // A fatal assertion cannot be used in a function that returns a value, so a null state is
        // passed on and the callers assert on it.
        if (shared != nullptr)
        {
            EXPECT_GE(BeginDrawing(state, shared), 0);
        }
        return shared;
    }

    // Declared first and so destroyed last, after the queue, the lights and the lists.
    ProgramTestDevice device;
    ShaderGlobalState* global = nullptr;
    std::vector<Object*> objects;
    RenderNodeQueue queue{kMemTempAlloc};
    std::vector<RenderNodeMaterial> slots;
    ActiveLights lights;
    RendererLightLists lightLists;
    DynamicArray<VisibleObjectEntry> opaque{kMemTempAlloc};
    DynamicArray<VisibleObjectEntry> transparent{kMemTempAlloc};
    std::vector<int> events;
};

TEST_F(ForwardRenderLoopTest, UnlitAlwaysPassDrawsOncePerObjectBetweenTheOpaqueEvents)
{
    Material* unlit = MakeMaterial(PassShader("Unlit", {"Always"}));
    MakeNodes({unlit});
    // With batching off, the single object is drawn through RecordDraw.
    queue.GetNode(0).batchFlags = 0;
    BuildLists();
    ASSERT_EQ(opaque.Size(), 1u);
    device.ClearLog();
    // The first flag says that this is the opaque call, which raises events 10 and 11 around its
    // draws. The transparent call in the next test raises 16 and 17 instead.
    RenderForwardObjects(Inputs(), opaque, true, false, false, 0);
    EXPECT_EQ(s_Draws, std::vector<std::string>{"draw 0"});
    EXPECT_EQ(device.CountCalls(kGfxOp_DrawBuffers), 1);
    EXPECT_EQ(events, (std::vector<int>{10, 11}));
    EXPECT_FALSE(global->keywords.Test(1)) << "an ALWAYS pass runs with the lights cleared";
}

TEST_F(ForwardRenderLoopTest, TransparentCallRunsItsOwnEventsAndSortsFarthestFirst)
{
    Material* glass = MakeMaterial(PassShader("Glass", {"Always"}, "Transparent"));
    // Spreading puts the nodes at depths 1, 2 and 3, so drawing from far to near means 2, 1, 0.
    MakeNodes({glass, glass, glass}, true);
    for (int32_t i = 0; i < 3; ++i)
        queue.GetNode(i).batchFlags = 0;
    BuildLists();
    ASSERT_EQ(transparent.Size(), 3u);
    RenderForwardObjects(Inputs(), transparent, false, false, false, 0);
    EXPECT_EQ(s_Draws, (std::vector<std::string>{"draw 2", "draw 1", "draw 0"}));
    EXPECT_EQ(events, (std::vector<int>{16, 17}));
}

TEST_F(ForwardRenderLoopTest, WithGraphicsJobsOffOneJobDrawsInEntryOrder)
{
    Material* a = MakeMaterial(PassShader("A", {"Always"}));
    Material* b = MakeMaterial(PassShader("B", {"Always"}));
    // 300 objects at one depth alternate two materials: one job draws them by
    // material, each group from the highest batch key (mesh) down.
    std::vector<Material*> materials;
    for (int i = 0; i < 300; ++i)
        materials.push_back(i % 2 == 0 ? a : b);
    MakeNodes(materials);
    for (int32_t i = 0; i < queue.GetNodeCount(); ++i)
        queue.GetNode(i).batchFlags = 0;
    BuildLists();
    device.ClearLog();
    RenderForwardObjects(Inputs(), opaque, true, false, false, 0);
    EXPECT_EQ(device.CountCalls(kGfxOp_ExecuteAsync), 1);
    ASSERT_EQ(s_Draws.size(), 300u);
    const bool aFirst = a->GetInstanceID() < b->GetInstanceID();
    // Which material comes first depends on instance ids given at run time, so the expected order
    // is computed rather than written out.
    std::vector<std::string> expected;
    // Even nodes use a and odd ones b. If a sorts first, group 0 takes the even indices, otherwise
    // the odd ones. The index counts down because the geometry key is the index plus 1 and higher
    // keys are drawn first.
    for (int group = 0; group < 2; ++group)
        for (int i = 299; i >= 0; --i)
            if ((i % 2 == 0) == ((group == 0) == aFirst))
                expected.push_back("draw " + std::to_string(i));
    EXPECT_EQ(s_Draws, expected);
}

TEST_F(ForwardRenderLoopTest, BasePassAndOneAddPassPerExtraPixelLight)
{
    Material* lit = MakeMaterial(PassShader("Lit", {"ForwardBase", "ForwardAdd"}));
    Material* baseOnly = MakeMaterial(PassShader("BaseOnly", {"ForwardBase"}));
    MakeNodes({lit, baseOnly});
    AddLight(kLightDirectional, kLightRenderAuto);
    // Marks the first light, the directional one, as the main light handled by the base pass. The
    // two point lights remain for the add pass.
    lights.hasMainLight = true;
    AddLight(kLightPoint, kLightRenderAuto);
    AddLight(kLightPoint, kLightRenderAuto);
    LightEveryNode();
    BuildLists();
    device.ClearLog();
    RenderForwardObjects(Inputs(), opaque, true, false, false, 0);
    // Base passes sort before add passes; the lit object then draws once per
    // point light, the base-only object has no add pass for its extra lights.
    const bool litFirst = lit->GetShader()->GetInstanceID() < baseOnly->GetShader()->GetInstanceID();
    // The base passes of the two objects follow the instance ids of their shaders, so either
    // object may be drawn first. The two add draws at the end belong to node 0 in both cases.
    const std::vector<std::string> bases =
        litFirst ? std::vector<std::string>{"draw 0", "draw 1"} : std::vector<std::string>{"draw 1", "draw 0"};
    EXPECT_EQ(s_Draws, (std::vector<std::string>{bases[0], bases[1], "draw 0", "draw 0"}));
    EXPECT_EQ(device.CountCalls(kGfxOp_DrawBuffers), 4);
    EXPECT_EQ(device.CountCalls(kGfxOp_SetScissorRect), 2) << "a scissor around each point light";
    // These are the numbers of the logged calls in order. The local name hides the fixture member
    // slots within this test.
    const std::vector<int>& slots = device.GetLoggedSlots();
    // Searching from the back finds the last scissor that was set. The range from the end of the
    // log to that point covers the later calls, and one of them must switch the scissor off.
    const auto lastSet = std::find(slots.rbegin(), slots.rend(), int(kGfxOp_SetScissorRect));
    EXPECT_NE(std::find(slots.rbegin(), lastSet, int(kGfxOp_DisableScissor)), lastSet)
        << "the scissor is off again after the last light, as it was before";
}

TEST_F(ForwardRenderLoopTest, SmallMeshesOfOneMaterialAreBatchedDynamically)
{
    Material* unlit = MakeMaterial(PassShader("Unlit", {"Always"}));
    Material* other = MakeMaterial(PassShader("Other", {"Always"}));
    MakeNodes({unlit, unlit, unlit, other});
    queue.GetNode(2).batchFlags = 0; // cannot be batched: drawn alone
    BuildLists();
    ForwardLoopInputs inputs = Inputs();
    RenderForwardObjects(inputs, opaque, true, false, false, 0);
    const bool unlitFirst = unlit->GetInstanceID() < other->GetInstanceID();
    // Same material: highest mesh key first, node 2 drawn alone.
    std::vector<std::string> expected = {"draw 2", "batch 1,0 dyn"};
    // The lone object of the other material goes after or before the draws of the first one,
    // depending on the instance ids.
    expected.insert(unlitFirst ? expected.end() : expected.begin(), "draw 3");
    EXPECT_EQ(s_Draws, expected);

    s_Draws.clear();
    RenderForwardObjects(inputs, opaque, true, true, false, 0);
    ASSERT_EQ(s_Draws.size(), 3u);
    // If the first material leads, the lines are node 2, the batch, node 3, which puts the batch
    // at index 1. Otherwise node 3 comes first and the batch is at index 2. The missing "dyn"
    // shows the flag of the caller reaching the callback.
    EXPECT_EQ(s_Draws[unlitFirst ? 1 : 2], "batch 1,0") << "dynamic batching disabled by the caller";
}

TEST_F(ForwardRenderLoopTest, AttachedNodesRunAtTheirQueuePositions)
{
    Material* early = MakeMaterial(PassShader("Early", {"Always"}, "Geometry"));
    Material* late = MakeMaterial(PassShader("Late", {"Always"}, "AlphaTest"));
    MakeNodes({early, late});
    for (int32_t i = 0; i < 2; ++i)
        queue.GetNode(i).batchFlags = 0;
    // The lists are built before the attached nodes are added, so they hold just the two regular
    // objects.
    BuildLists();
    // Two attached nodes after the regular ones, at queues 2200 and 2480: the
    // first runs when the objects reach queue 2450, the second at the end.
    queue.ResizeNodes(4);
    // Keeping the main count at 2 is what makes nodes 2 and 3 attached nodes.
    queue.SetMainNodeCount(2);
    for (int32_t i = 2; i < 4; ++i)
    {
        RenderNode& node = queue.GetNode(i);
        node.nodeData = RendererNodeData();
        // For an attached node the layer field carries its queue position.
        node.layer = i == 2 ? 2200 : 2480;
        node.draw = &RecordDraw;
    }
    ASSERT_EQ(queue.GetMainNodeCount(), 2);
    ForwardLoopInputs inputs = Inputs();
    RenderForwardObjects(inputs, opaque, true, false, false, 0);
    // Node 1 is at queue 2450. Node 2 at 2200 has to run before it, while node 3 at 2480 has no
    // later object to precede and runs once the list is finished.
    EXPECT_EQ(s_Draws, (std::vector<std::string>{"draw 0", "draw 2", "draw 1", "draw 3"}));

    s_Draws.clear();
    // This input leaves the attached nodes out; the regular objects are drawn as before.
    inputs.skipQueueCallbacks = true;
    RenderForwardObjects(inputs, opaque, true, false, false, 0);
    EXPECT_EQ(s_Draws, (std::vector<std::string>{"draw 0", "draw 1"}));
}
} // namespace

namespace
{
using DrawStateTest = ForwardRenderLoopTest;

TEST_F(DrawStateTest, FailedPassSetUpSkipsNodesAndValueChangesEndTheBatch)
{
    DrawState state;
    const SharedState shared = BeginUnlitNodes(state);
    ASSERT_NE(shared, nullptr);
    // AddNode takes a node and submesh pair and merely collects it. Draws appear when a changed
    // value ends the batch or when FlushPending is called.
    state.AddNode({0, 0});
    state.AddNode({1, 0});
    state.SetLODFade(0.5f); // a new value ends the pending batch
    EXPECT_EQ(s_Draws, std::vector<std::string>{"batch 0,1 dyn"});
    state.AddNode({2, 0});
    // In sixteenths, 0.5 is 8 and 0.52 is 8.32, which is still step 8. The value counts as
    // unchanged and node 2 stays pending.
    state.SetLODFade(0.52f); // the same sixteenth: no change
    EXPECT_EQ(state.GetPendingCount(), 1);
    state.FlushPending();
    EXPECT_EQ(s_Draws.back(), "draw 2") << "a batch of one draws through the single-draw callback";

    s_Draws.clear();
    // A null pass makes the set-up fail with -1. The state remembers this, so AddNode and
    // FlushPending can still be called and simply draw nothing.
    EXPECT_EQ(state.SetupPass(*global, *shared, shared->shader, nullptr, 0, 0, false), -1);
    state.AddNode({0, 0});
    state.AddNode({1, 0});
    state.FlushPending();
    EXPECT_TRUE(s_Draws.empty()) << "nodes of a failed pass draw nothing";
}

TEST_F(DrawStateTest, LODFadingShadersBatchOnlyNodesThatDoNotFade)
{
    ShaderText text = PassShader("Fading", {"Always"});
    text.subShaders[0].tags.push_back({"DisableBatching", "LODFading"});
    Material* fading = MakeMaterial(text);
    MakeNodes({fading, fading, fading});
    queue.GetNode(1).lodFade = 0.25f;
    SharedState shared(fading->AcquireSharedMaterialData());
    ASSERT_NE(shared, nullptr);
    DrawState state;
    ASSERT_GE(BeginDrawing(state, shared), 0);
    // The bits from 2 upwards hold the batching setting of the shader, which is 2 for the
    // LODFading tag.
    EXPECT_EQ(state.GetBatchingFlags() >> 2, 2u);
    // Node 2 is added before node 1 so that the two nodes that do not fade are neighbours and can
    // share a batch. Node 1, with a fade of 0.25, then ends that batch and is drawn alone.
    state.AddNode({0, 0});
    state.AddNode({2, 0});
    state.AddNode({1, 0});
    state.FlushPending();
    EXPECT_EQ(s_Draws, (std::vector<std::string>{"batch 0,2 dyn", "draw 1"}));
}

TEST_F(DrawStateTest, EqualProbeVolumeValuesKeepTheBatchWhateverTheirPaddingHolds)
{
    DrawState state;
    const SharedState shared = BeginUnlitNodes(state);
    ASSERT_NE(shared, nullptr);
    // The same values made in storage of different bytes, as each node's
    // values are made afresh on the stack.
    alignas(ProbeVolumeValues) unsigned char zeros[sizeof(ProbeVolumeValues)], ones[sizeof(ProbeVolumeValues)];
    memset(zeros, 0, sizeof(zeros));
    memset(ones, 0xFF, sizeof(ones));
    // Placement new without parentheses does not clear the storage first, so padding between the
    // members can keep the bytes written above, zeros in one object and 0xFF in the other. A
    // comparison of raw bytes would then see a difference and split the batch, although the values
    // are equal.
    ProbeVolumeValues* a = new (zeros) ProbeVolumeValues;
    ProbeVolumeValues* b = new (ones) ProbeVolumeValues;
    a->worldToObject.SetIdentity();
    b->worldToObject.SetIdentity();
    state.SetProbeVolumeValues(*a);
    state.AddNode({0, 0});
    state.SetProbeVolumeValues(*b);
    state.AddNode({1, 0});
    EXPECT_EQ(state.GetPendingCount(), 2) << "equal values end no batch";
    b->params.z = 0.25f;
    state.SetProbeVolumeValues(*b);
    EXPECT_EQ(s_Draws, std::vector<std::string>{"batch 0,1 dyn"}) << "a changed value ends it";
    state.AddNode({2, 0});
    state.FlushPending();
    EXPECT_EQ(s_Draws.back(), "draw 2");
    // The objects live in plain byte arrays, so their destructors have to be called by hand, and
    // there is no memory to free.
    a->~ProbeVolumeValues();
    b->~ProbeVolumeValues();
}

TEST(ProbeSamplingTest, InterpolationOverInnerAndOuterCellsAndTheAmbientFallback)
{
    ProbeSamplingSetup context;
    for (int i = 0; i < 27; ++i)
        context.ambientProbe[i] = 0.5f;
    LightProbeSample sample;
    // A cell is named although the setup has neither cells nor the flag for probes. The missing
    // probes are what lead to the ambient values here; with probes present, a bad cell gives zero
    // instead, as the cases below show.
    sample.tetrahedron = 0;
    float out[27];
    GetLightProbeSHOrAmbient(context, sample, out);
    EXPECT_EQ(out[26], 0.5f) << "without probes the ambient probe, exactly";

    // Probe p has every coefficient p + 1; realtime adds 10 scaled by 0.5.
    std::vector<float> baked(27 * 4), realtime(27 * 4, 10.0f);
    for (int p = 0; p < 4; ++p)
        for (int i = 0; i < 27; ++i)
            baked[size_t(p * 27 + i)] = float(p + 1);
    // Each cell takes four probe indices. Cell 0 is an inner one, a -1 in the fourth place marks
    // cells 1 and 2 as outer ones, and cell 2 names probe 7, which lies past the four probes that
    // exist.
    const int32_t cells[] = {0, 1, 2, 3, 0, 1, 2, -1, 0, 1, 7, -1};
    context.tetrahedra = cells;
    context.tetrahedronCount = 3;
    context.bakedCoefficients = baked.data();
    context.bakedProbeCount = 4;
    context.flags = ProbeSamplingSetup::kHasProbes;
    // The expected values follow from the probe values 1 to 4: 0.25 x (1 + 2 + 3 + 4) = 2.5 for
    // the inner cell and 0.5 x 1 + 0.5 x 2 = 1.5 for the outer one. The weight of 9 in the outer
    // row would show at once if it were used.
    const struct
    {
        int32_t tetrahedron;
        float weights[4];
        float expected;
    } cases[] = {
        {0, {0.25f, 0.25f, 0.25f, 0.25f}, 2.5f}, // inner cell: four probes
        {1, {0.5f, 0.5f, 0.0f, 9.0f}, 1.5f},     // outer cell: the fourth weight is ignored
        {2, {0.0f, 0.0f, 1.0f, 0.0f}, 0.0f},     // a probe past the array adds nothing
        {-1, {1, 0, 0, 0}, 0.0f},                // no cell: zero, not the ambient probe
        {3, {1, 0, 0, 0}, 0.0f},                 // past the cell count
    };
    for (const auto& c : cases)
    {
        sample.tetrahedron = c.tetrahedron;
        std::copy(c.weights, c.weights + 4, sample.weights);
        GetLightProbeSHOrAmbient(context, sample, out);
        // A probe has the same value in all its coefficients, so checking one index in the middle
        // is enough.
        EXPECT_FLOAT_EQ(out[13], c.expected) << "tetrahedron " << c.tetrahedron;
    }
    context.realtimeCoefficients = realtime.data();
    context.realtimeProbeCount = 4;
    context.indirectOutputScale = 0.5f;
    // Reads probe 1 directly, without a cell or weights: its baked value of 2 plus the realtime
    // value of 10 x 0.5.
    GetProbeSH(context, 1, out);
    EXPECT_FLOAT_EQ(out[0], 2.0f + 5.0f);
}

TEST(ProbeSamplingTest, OcclusionPerLightAndPerChannel)
{
    ProbeSamplingSetup context;
    LightProbeSample sample;
    sample.tetrahedron = 0;
    std::fill(sample.weights, sample.weights + 4, 0.25f);
    float channels[4] = {0, 0, 0, 0};
    // The cell named by the sample does not exist yet, so there is no occlusion data. The channels
    // start at 0 and must come back as 1, which means that this case writes them.
    InterpolateProbeOcclusionChannels(context, sample, channels);
    EXPECT_EQ(channels[0], 1.0f) << "without data every channel is lit";
    EXPECT_EQ(GetProbeOcclusionForLight(context, sample, 0), 1.0f);

    const int32_t cells[] = {0, 1, 2, 3};
    ProbeOcclusionRecord records[4];
    for (int p = 0; p < 4; ++p)
    {
        // One record can be read in two ways: by light index 5 or by channel 1. Probes 0 and 1
        // hold 0 and probes 2 and 3 hold 1, so equal weights give 0.25 x (0 + 0 + 1 + 1) = 0.5
        // either way.
        records[p].lightIndex[0] = 5;
        records[p].occlusion[0] = p < 2 ? 0.0f : 1.0f;
        records[p].channel[0] = 1;
    }
    context.tetrahedra = cells;
    context.tetrahedronCount = 1;
    context.occlusion = records;
    context.occlusionCount = 4;
    context.flags = ProbeSamplingSetup::kHasProbes | ProbeSamplingSetup::kHasOcclusion;
    EXPECT_FLOAT_EQ(GetProbeOcclusionForLight(context, sample, 5), 0.5f);
    EXPECT_FLOAT_EQ(GetProbeOcclusionForLight(context, sample, 6), 1.0f) << "an unlisted light is not occluded";
    // The channels start at 1, the value for full light, because those that no record names are
    // left as they are.
    float start[4] = {1, 1, 1, 1};
    InterpolateProbeOcclusionChannels(context, sample, start);
    EXPECT_FLOAT_EQ(start[1], 0.5f);
    EXPECT_FLOAT_EQ(start[0], 1.0f) << "unused channels keep their value";
}
} // namespace

namespace
{
TEST_F(ForwardRenderLoopTest, ReplacementShaderChoosesTheSubShaderByTagAndDropsTheRest)
{
    ShaderText replacementText = PassShader("Replacement", {"Always"});
    // The second subshader is a copy of the first with other tags: it serves Cutout materials and
    // moves them to the transparent queue.
    replacementText.subShaders.push_back(replacementText.subShaders[0]);
    replacementText.subShaders[1].tags = {{"RenderType", "Cutout"}, {"Queue", "Transparent"}};
    Material* replacement = MakeMaterial(replacementText);
    ShaderText cutoutText = PassShader("Cutout", {"ForwardBase"});
    cutoutText.subShaders[0].tags = {{"RenderType", "Cutout"}};
    ShaderText otherText = PassShader("Other", {"ForwardBase"});
    otherText.subShaders[0].tags = {{"RenderType", "Other"}};
    Material* opaqueMaterial = MakeMaterial(PassShader("Plain", {"ForwardAdd"}));
    Material* cutout = MakeMaterial(cutoutText);
    Material* other = MakeMaterial(otherText);
    // The plain material has the Opaque tag from PassShader and matches subshader 0, the cutout
    // one matches subshader 1, and the one tagged Other matches neither, so it is in no list.
    MakeNodes({opaqueMaterial, cutout, other});

    ObjectListInput input;
    input.queue = &queue;
    input.worldToCamera.SetIdentity();
    input.replacementShader = replacement->GetShader();
    input.replacementTagID = GetShaderTagID(String("RenderType"));
    BuildOpaqueAndTransparentLists(input, opaque, transparent);
    ASSERT_EQ(opaque.Size(), 1u);
    ASSERT_EQ(transparent.Size(), 1u) << "the matching subshader's queue decides the list";
    EXPECT_EQ(opaque[0].nodeIndex, 0);
    EXPECT_EQ(opaque[0].subShaderIndex, 0);
    EXPECT_EQ(opaque[0].shader, replacement->GetShader());
    EXPECT_EQ(transparent[0].nodeIndex, 1);
    EXPECT_EQ(transparent[0].subShaderIndex, 1);
    EXPECT_EQ(transparent[0].renderQueue, 3000);

    // The forward loop draws with the replacement's ALWAYS pass; the
    // material's own shader has only an add pass, which would draw nothing.
    RenderForwardObjects(Inputs(), opaque, true, false, false, 0);
    EXPECT_EQ(s_Draws, std::vector<std::string>{"draw 0"});

    opaque.Clear();
    transparent.Clear();
    // An id of -1 means that no tag is compared. The first subshader is then used for all three
    // objects, and its Geometry queue puts them all in the opaque list.
    input.replacementTagID = -1;
    BuildOpaqueAndTransparentLists(input, opaque, transparent);
    EXPECT_EQ(opaque.Size(), 3u) << "without a tag every object takes the first subshader";
}
} // namespace

namespace
{
// The sort and the attached-node preparation run on job workers here.
class ForwardRenderLoopConcurrencyTest : public ForwardRenderLoopTest
{
protected:
    void SetUp() override
    {
        // The workers must be running before the base fixture makes anything that may start jobs.
        // TearDown goes the other way round and stops them last.
        InitializeJobSystem(4);
        ForwardRenderLoopTest::SetUp();
    }
    void TearDown() override
    {
        ForwardRenderLoopTest::TearDown();
        ShutdownJobSystem();
    }
};

TEST_F(ForwardRenderLoopConcurrencyTest, SortAndPreparationJobsGiveTheOrderOfTheCallingThread)
{
    Material* a = MakeMaterial(PassShader("A", {"Always"}));
    Material* b = MakeMaterial(PassShader("B", {"Always"}, "AlphaTest"));
    std::vector<Material*> materials;
    // Multiples of 3 from 0 to 399 make 134 objects of b at queue 2450, which leaves 266 objects
    // of a at queue 2000.
    for (int i = 0; i < 400; ++i)
        materials.push_back(i % 3 == 0 ? b : a);
    MakeNodes(materials, true);
    for (int32_t i = 0; i < queue.GetNodeCount(); ++i)
        queue.GetNode(i).batchFlags = 0;
    BuildLists();
    queue.ResizeNodes(401);
    // The lists were built from the 400 objects; node 400 stays outside the main count and so
    // becomes an attached node.
    queue.SetMainNodeCount(400);
    RenderNode& attached = queue.GetNode(400);
    attached.nodeData = RendererNodeData();
    attached.layer = 2200;
    attached.draw = &RecordDraw;

    std::vector<std::vector<std::string>> runs;
    // Jobs may finish in a different order each time. Eight runs over the same list must still
    // give the same lines, so the sorted order cannot depend on timing.
    for (int run = 0; run < 8; ++run)
    {
        s_Draws.clear();
        RenderForwardObjects(Inputs(), opaque, true, false, false, 0);
        runs.push_back(s_Draws);
    }
    ASSERT_EQ(runs[0].size(), 401u);
    const auto at = std::find(runs[0].begin(), runs[0].end(), "draw 400");
    ASSERT_NE(at, runs[0].end());
    // The 266 objects at queue 2000 take the positions 0 to 265, so the attached node at 2200
    // comes next, at 266.
    EXPECT_EQ(at - runs[0].begin(), 266) << "after the queue-2000 objects, before the queue-2450 ones";
    for (int run = 1; run < 8; ++run)
        EXPECT_EQ(runs[size_t(run)], runs[0]);
}
} // namespace

namespace
{
TEST_F(DrawStateTest, LightmapTransformsAndSHAreWrittenOnlyWhenTheyChange)
{
    Material* unlit = MakeMaterial(PassShader("Unlit", {"Always"}));
    MakeNodes({unlit, unlit, unlit});
    RenderNode& lightmapped = queue.GetNode(1);
    lightmapped.nodeData.lightmapIndex = 0;
    lightmapped.nodeData.lightmapST = Vector4f(0.5f, 0.5f, 0.25f, 0);
    RenderNode& batched = queue.GetNode(2);
    batched.nodeData.lightmapIndex = 0;
    batched.nodeData.lightmapST = Vector4f(0.5f, 0.5f, 0.5f, 0);
    // A submesh count above zero marks the node as part of a static batch. Its own lightmap
    // transform is then not used, as the last check on it shows.
    batched.nodeData.staticBatch.subMeshCount = 1;
    SharedState shared(unlit->AcquireSharedMaterialData());
    ASSERT_NE(shared, nullptr);
    DrawState state;
    ASSERT_GE(BeginDrawing(state, shared), 0);
    int32_t st = -1;
    ASSERT_TRUE(FindBuiltinVector("sorvi_LightmapST", &st));
    // This points at the values the device holds, so each later read sees the current state
    // without another lookup.
    const Vector4f* vectors = device.GetBuiltinParamValues().vectors;

    // Node 0 has no lightmap and gets the neutral transform: scale 1 and offset 0.
    state.SetLightmapTransforms(queue.GetNode(0));
    EXPECT_EQ(vectors[st], Vector4f(1, 1, 0, 0));
    state.AddNode({0, 0});
    state.SetLightmapTransforms(queue.GetNode(0));
    EXPECT_EQ(state.GetPendingCount(), 1) << "the same defaults again change nothing";
    state.SetLightmapTransforms(lightmapped);
    // The pending node was added under the old transform, so it has to be drawn before the new one
    // is written. The count of 0 shows that this happened.
    EXPECT_EQ(state.GetPendingCount(), 0);
    EXPECT_EQ(vectors[st], Vector4f(0.5f, 0.5f, 0.25f, 0));
    state.SetLightmapTransforms(batched);
    EXPECT_EQ(vectors[st], Vector4f(1, 1, 0, 0)) << "a static batch carries its lightmap in its vertices";

    float sh[27] = {};
    sh[0] = 1.0f;
    state.SetSHValues(sh);
    state.AddNode({1, 0});
    state.SetSHValues(sh);
    EXPECT_EQ(state.GetPendingCount(), 1);
    // One changed coefficient out of the 27 is enough to end the batch.
    sh[0] = 2.0f;
    state.SetSHValues(sh);
    EXPECT_EQ(state.GetPendingCount(), 0);
}

TEST_F(DrawStateTest, ProbeOcclusionIsWrittenOnlyWhenItChanges)
{
    DrawState state;
    const SharedState shared = BeginUnlitNodes(state);
    ASSERT_NE(shared, nullptr);
    int32_t index = -1;
    ASSERT_TRUE(FindBuiltinVector("sorvi_ProbesOcclusion", &index));
    const Vector4f* vectors = device.GetBuiltinParamValues().vectors;

    ProbeOcclusionRecord records[1];
    // Channel 2 is the third component of the vector, which is where the 0.25 is expected below.
    records[0].channel[0] = 2;
    records[0].occlusion[0] = 0.25f;
    ProbeSamplingSetup probes;
    probes.occlusion = records;
    probes.occlusionCount = 1;
    probes.flags = ProbeSamplingSetup::kHasOcclusion;

    // The last argument is the index of the custom probe's record. Further down, -1 with an empty
    // setup stands for a node that samples no occlusion.
    state.SetProbeOcclusion(queue.GetNode(0), probes, 0);
    EXPECT_EQ(vectors[index], Vector4f(0, 0, 0.25f, 0)) << "a custom probe's channels";
    state.AddNode({0, 0});
    state.SetProbeOcclusion(queue.GetNode(1), probes, 0);
    EXPECT_EQ(state.GetPendingCount(), 1) << "the same channels again change nothing";
    records[0].occlusion[0] = 0.25f + 1e-6f;
    state.SetProbeOcclusion(queue.GetNode(1), probes, 0);
    EXPECT_EQ(state.GetPendingCount(), 1) << "a change below the threshold is ignored";
    // A node sampling no occlusion gets full visibility.
    state.SetProbeOcclusion(queue.GetNode(1), ProbeSamplingSetup(), -1);
    EXPECT_EQ(state.GetPendingCount(), 0);
    EXPECT_EQ(vectors[index], Vector4f(1, 1, 1, 1));
}
} // namespace

namespace
{
void RegisterMeshRenderer(TypeRegistry& registry)
{
    // A type that is already registered is skipped, so the function can run when someone else has
    // registered it. Renderer comes before MeshRenderer, which builds on it.
    if (registry.FindByPersistentTypeID(25) == nullptr)
        Renderer::RegisterClass(registry);
    if (registry.FindByPersistentTypeID(23) == nullptr)
        MeshRenderer::RegisterClass(registry);
}
// Being a namespace-scope object, it hands the function over during static initialization, before
// a test can ask for these types.
const TypeSystemTestRegistration s_MeshRendererRegistration(&RegisterMeshRenderer);

// Keeps the index count and topology of every draw.
class RangeDevice : public LoggingGfxDevice
{
public:
    using LoggingGfxDevice::LoggingGfxDevice;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                     uint32_t channelMask) override
    {
        // The ranges are copied before the call is passed on; the base class still logs it, so
        // CountCalls keeps working.
        for (int32_t i = 0; i < rangeCount; ++i)
            draws.emplace_back(ranges[i].indexCount, ranges[i].topology);
        LoggingGfxDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channelMask);
    }
    std::vector<std::pair<uint32_t, int32_t>> draws;
};

TEST_F(ForwardRenderLoopTest, MeshRenderersDrawTheirSubmeshThroughTheirOwnCallbacks)
{
    Material* unlit = MakeMaterial(PassShader("Unlit", {"Always"}));
    // Meshes upload to and draw on a device that makes buffers and
    // declarations; the shader's programs stay those of the test device.
    NullGfxDevice null{kMemGfxDevice};
    RangeDevice logging{&null};
    // The material was made while the fixture's device was current. From here on the mesh uploads
    // and the draws go to the logging device, which is local to this test, so the fixture's device
    // must be current again before the test ends.
    SetGfxDeviceForThread(&logging);
    MeshTestSupport::MeshPtr quad = MeshTestSupport::NewQuad();
    std::vector<GameObject*> owners;
    queue.ResizeNodes(2);
    for (int32_t i = 0; i < 2; ++i)
    {
        GameObject* go = Object::Produce<GameObject>();
        go->Reset();
        Transform* transform = Object::Produce<Transform>();
        transform->Reset();
        go->AttachComponent(*transform);
        MeshRenderer* renderer = Object::Produce<MeshRenderer>();
        go->AttachComponent(*renderer);
        renderer->SetMesh(quad.get());
        renderer->SetMaterialCount(1);
        renderer->SetMaterialAtIndex(unlit->GetInstanceID(), 0);
        // The renderer fills node i itself, with its own callbacks, so RecordDraw and RecordBatch
        // are not involved and s_Draws stays empty.
        ASSERT_EQ(renderer->AddAsRenderNode(queue, {renderer, 0.0f, i}), i);
        owners.push_back(go);
    }
    queue.SetMainNodeCount(2);
    BuildLists();
    ASSERT_EQ(opaque.Size(), 2u);
    RenderForwardObjects(Inputs(), opaque, true, false, false, 0);
    // Both quads batch: their vertices go into one chunk of dynamic geometry
    // that is drawn once.
    EXPECT_TRUE(logging.draws.empty());
    // Two meshes are appended and one chunk is closed. No DrawBuffers call is recorded, because
    // dynamic geometry takes another way through the device.
    EXPECT_EQ(logging.CountCalls(kGfxOp_DynamicBatchMesh), 2);
    EXPECT_EQ(logging.CountCalls(kGfxOp_EndDynamicBatching), 1);
    // Without dynamic batching the renderer's batch draw issues one draw of
    // six triangle-list indices per node.
    RenderForwardObjects(Inputs(), opaque, true, true, false, 0);
    // A quad is two triangles, so six indices per node; the 0 is the topology of a triangle list.
    EXPECT_EQ(logging.draws, (std::vector<std::pair<uint32_t, int32_t>>{{6u, 0}, {6u, 0}}));
    // The count still comes from the first render, so the second one closed no dynamic chunk.
    EXPECT_EQ(logging.CountCalls(kGfxOp_EndDynamicBatching), 1);

    // The order of the clean-up matters: the nodes go before the renderers that filled them, the
    // components before their game object, and the mesh buffers are freed while the device that
    // made them is still current.
    queue.Clear();
    for (GameObject* go : owners)
    {
        go->BeginDestruction();
        // Counting down from the last component keeps the remaining indices valid, even if a
        // component leaves the list as it is destroyed.
        for (size_t c = go->GetComponentCount(); c > 0; --c)
            DestroyObjectInstance(go->GetComponentAtIndex(c - 1));
        DestroyObjectInstance(go);
    }
    quad->DeleteDeviceBuffers();
    SetGfxDeviceForThread(&device);
}
} // namespace

namespace
{
TEST_F(ForwardRenderLoopTest, PassAcceptanceByPathLightmapAndExtraLights)
{
    Material* every = MakeMaterial(
        PassShader("Every", {"Always", "Vertex", "VertexLM", "VertexLMRGBM", "ForwardBase", "ForwardAdd"}));
    const std::vector<ShaderPass*>& passes = every->GetShader()->GetParsedForm()->GetSubShader(0).passes;
    const uint32_t lightmapped = 1, vertexLit = 2, probes = 4;
    // The Always pass is accepted in each row. A vertex-lit object takes one of the three vertex
    // passes: the plain one, or with a lightmap the LM or RGBM one by the rgbm flag. Extra lights
    // bring in the add pass for a forward object but not for a vertex-lit one.
    const struct
    {
        uint32_t lighting;
        bool extraLights;
        bool rgbm;
        std::vector<int> types;
    } cases[] = {
        {0, false, false, {kPassAlways, kPassForwardBase}},
        {0, true, false, {kPassAlways, kPassForwardBase, kPassForwardAdd}},
        {vertexLit, true, false, {kPassAlways, kPassVertex}},
        {vertexLit | lightmapped, false, false, {kPassAlways, kPassVertexLM}},
        {vertexLit | lightmapped, false, true, {kPassAlways, kPassVertexLMRGBM}},
    };
    for (const auto& c : cases)
    {
        DynamicArray<ForwardPassEntry> entries(kMemTempAlloc);
        bool grab = false;
        EXPECT_EQ(AppendForwardPassEntries(passes, 7, c.lighting, c.extraLights, true, c.rgbm, entries, grab),
                  int(c.types.size()));
        std::vector<int> types;
        // Bits 8 to 15 of the flags hold the pass type.
        for (const ForwardPassEntry& e : entries)
            types.push_back(int((e.flags >> 8) & 0xFF));
        EXPECT_EQ(types, c.types) << "lighting " << c.lighting << " extra " << c.extraLights;
        ASSERT_FALSE(entries.Empty());
        // The first flag sits on the first entry of the object and not on the last one, while the
        // flag for several passes shows on an object that got more than one entry.
        EXPECT_NE(entries[0].flags & kForwardPassFirst, 0u);
        EXPECT_EQ(entries[entries.Size() - 1].flags & kForwardPassFirst, 0u);
        EXPECT_NE(entries[0].flags & kForwardPassSeveral, 0u);
        EXPECT_EQ((entries[0].flags & kForwardPassLit) != 0, (c.lighting & lightmapped) != 0);
        EXPECT_EQ(entries[0].objectIndex, 7);
        EXPECT_FALSE(grab);
    }
    DynamicArray<ForwardPassEntry> entries(kMemTempAlloc);
    bool grab = false;
    // Index 4 is ForwardBase in the list of light modes above. With a single pass the flags can be
    // compared as a whole.
    const std::vector<ShaderPass*> basePass = {passes[4]};
    AppendForwardPassEntries(basePass, 0, probes, false, true, false, entries, grab);
    ASSERT_EQ(entries.Size(), 1u);
    EXPECT_EQ(entries[0].flags, kForwardPassFirst | kForwardPassLit | (uint32_t(kPassForwardBase) << 8))
        << "a single pass: index 0, no several-passes bit; probe-lit objects are marked lit";
}
} // namespace

namespace
{
TEST_F(DrawStateTest, InstancedPassesHandTheirLayoutToTheBatchAndLitObjectsAreNotInstanced)
{
    ShaderText text = PassShader("Instanced", {"Always"});
    ShaderVariantText instanced = Variant();
    instanced.keywords = {"INSTANCING_ON"};
    ShaderConstantBufferText buffer;
    // The variant needs a buffer that DrawState can recognise as instancing data. It holds an
    // array of 64 matrices of 4 x 4 floats, 64 bytes each, hence the size of 64 * 64.
    buffer.name = "SorviInstancing_PerDraw0";
    buffer.size = 64 * 64;
    ShaderParameterText matrices;
    matrices.name = "sorvi_ObjectToWorldArray";
    matrices.rows = matrices.columns = 4;
    matrices.isMatrix = true;
    matrices.arraySize = 64;
    buffer.parameters = {matrices};
    instanced.constantBuffers = {buffer};
    // The instanced variant is added beside the plain one and in the vertex stage alone, so the
    // pass can still be drawn without the keyword.
    text.subShaders[0].passes[0].stages[kShaderStageVertex].push_back(instanced);
    Material* material = MakeMaterial(text);
    material->SetEnableInstancingVariants(true);
    MakeNodes({material, material, material});
    for (int32_t i = 0; i < 3; ++i)
        queue.GetNode(i).batchFlags = 1 | kInstancingRegular; // batchable, asks for regular instancing
    SharedState shared(material->AcquireSharedMaterialData());
    ASSERT_NE(shared, nullptr);
    // The flag is set on the pass directly, and it has to be there before the pass is set up. The
    // device capability is switched on for the same reason and put back at the end of the test.
    FirstPass(shared)->hasInstancingVariant = true;
    const bool hadInstancing = GetGraphicsCaps().hasInstancing;
    GetGraphicsCaps().hasInstancing = true;

    DrawState state;
    ASSERT_GE(BeginDrawing(state, shared, kInstancingRegular, true), 0);
    EXPECT_TRUE(state.IsInstancingActive());
    EXPECT_TRUE(global->keywords.Test(25)) << "INSTANCING_ON";
    for (int32_t i = 0; i < 3; ++i)
        state.AddNode({i, 0});
    state.FlushPending();
    EXPECT_EQ(s_Draws, std::vector<std::string>{"batch 0,1,2 dyn inst"});

    // Lightmapped and probe-lit objects ask for no regular instancing.
    s_Draws.clear();
    // The same pass is set up again on the same state, this time with an instancing kind of 0. The
    // keyword must be switched off again, or the plain draws that follow would run with the
    // instanced variant.
    ASSERT_GE(state.SetupPass(*global, *shared, shared->shader, FirstPass(shared), 0, 0, false), 0);
    EXPECT_FALSE(state.IsInstancingActive());
    EXPECT_FALSE(global->keywords.Test(25));
    state.AddNode({0, 0});
    state.AddNode({1, 0});
    state.FlushPending();
    EXPECT_EQ(s_Draws, std::vector<std::string>{"batch 0,1 dyn"});

    GetGraphicsCaps().hasInstancing = hadInstancing;
}
} // namespace

namespace
{
TEST_F(ForwardRenderLoopTest, AnAttachedNodeBetweenTwoObjectsMakesTheSecondSetItsPassAgain)
{
    Material* unlit = MakeMaterial(PassShader("Unlit", {"Always"}));
    MakeNodes({unlit, unlit});
    // Both materials are the same, so the custom queues are what separates the objects and leaves
    // a gap for the attached node. They are set before the lists are built, which read them.
    slots[0].customRenderQueue = 2000;
    slots[1].customRenderQueue = 2300;
    BuildLists();
    // Shaders are bound once for each pass set-up, so this count tells how often the loop had to
    // set its pass since the log was cleared.
    const auto passSetUps = [this] { return device.CountCalls(kGfxOp_SetShadersMainThread); };
    device.ClearLog();
    RenderForwardObjects(Inputs(), opaque, true, false, false, 0);
    EXPECT_EQ(passSetUps(), 1) << "one state for both objects";

    queue.ResizeNodes(3);
    RenderNode& attached = queue.GetNode(2);
    attached.nodeData = RendererNodeData();
    attached.layer = 2200;
    attached.draw = &RecordDraw;
    s_Draws.clear();
    device.ClearLog();
    RenderForwardObjects(Inputs(), opaque, true, false, false, 0);
    EXPECT_EQ(s_Draws, (std::vector<std::string>{"draw 0", "draw 2", "draw 1"}));
    // The callback of the attached node may leave any state on the device, so the loop cannot
    // count on its pass being set and sets it again for the second object.
    EXPECT_EQ(passSetUps(), 2);
}
} // namespace

namespace
{
TEST_F(ForwardRenderLoopTest, VertexLitShadersDrawTheirVertexPassesOnBothPaths)
{
    Material* vertexLit = MakeMaterial(PassShader("VertexLit", {"Vertex", "VertexLM"}));
    MakeNodes({vertexLit, vertexLit});
    // Index 0 is a valid lightmap, so node 1 counts as lightmapped while node 0 keeps its default
    // and does not.
    queue.GetNode(1).nodeData.lightmapIndex = 0;
    for (int32_t i = 0; i < 2; ++i)
        queue.GetNode(i).batchFlags = 0;
    AddLight(kLightPoint, kLightRenderImportant);
    LightEveryNode();
    BuildLists();
    // The same lists are rendered once with each path value; a fresh Inputs call keeps one round
    // from affecting the other.
    for (int path : {1, 0})
    {
        s_Draws.clear();
        ForwardLoopInputs inputs = Inputs();
        inputs.renderingPath = path;
        RenderForwardObjects(inputs, opaque, true, false, false, 0);
        // Without a forward subshader both paths take the vertex-lit one: the
        // plain object its VERTEX pass, the lightmapped one its VERTEXLM pass.
        EXPECT_EQ(s_Draws.size(), 2u) << "path " << path;
    }
}

TEST(ForwardShadowReceiverTest, LightsGainReceiversUnlessTooFarBeyondTheShadowDistance)
{
    Matrix4x4f view;
    view.SetIdentity();
    ActiveLight directional, nearPoint, farPoint;
    directional.type = kLightDirectional;
    nearPoint.type = farPoint.type = kLightPoint;
    // Camera-space z is negative in front: -z - range against the distance.
    nearPoint.positionAndRange = Vector4f(0, 0, -30, 15); // 30 - 15 = 15 <= 20
    farPoint.positionAndRange = Vector4f(0, 0, -40, 15);  // 40 - 15 = 25 > 20
    DynamicArray<ForwardShadowLight> lights(kMemTempAlloc);
    const AABB a(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), b(Vector3f(5, 0, 0), Vector3f(1, 1, 1));
    // A directional light reaches everywhere, so it is not tested against the distance and is
    // listed whatever its position.
    AddShadowReceiverToLight(directional, a, view, 20.0f, lights);
    AddShadowReceiverToLight(nearPoint, a, view, 20.0f, lights);
    AddShadowReceiverToLight(farPoint, a, view, 20.0f, lights);
    ASSERT_EQ(lights.Size(), 2u);
    EXPECT_EQ(lights[0].light, &directional);
    EXPECT_EQ(lights[1].light, &nearPoint);
    AddShadowReceiverToLight(directional, b, view, 20.0f, lights);
    ASSERT_EQ(lights.Size(), 2u) << "a light already listed grows its receiver bounds";
    // The first box spans -1 to 1 in x and the second 4 to 6, so the joined bounds run from -1 to
    // 6.
    EXPECT_EQ(lights[0].receiverBounds.m_Max.x, 6.0f);
    EXPECT_EQ(lights[0].receiverBounds.m_Min.x, -1.0f);
}

// An object's additional pixel lights that cast shadows get its receivers;
// one without shadows, the main shadow light and vertex lights do not.
TEST(ForwardShadowReceiverTest, AdditionalPixelLightsWithShadowsGainTheObjectsReceivers)
{
    Matrix4x4f view;
    view.SetIdentity();
    SharedLightData* shadowed = new SharedLightData(kMemTempAlloc, 0);
    SharedLightData* unshadowed = new SharedLightData(kMemTempAlloc, 0);
    shadowed->m_Shadows.m_Type = 1;
    unshadowed->m_Shadows.m_Type = 0;
    ActiveLight spot, plain, main, vertex;
    for (ActiveLight* light : {&spot, &plain, &main, &vertex})
    {
        light->type = kLightSpot;
        light->positionAndRange = Vector4f(0, 0, -5, 10);
        light->shadowsPossible = true;
        // Three of the four lights share this one data object through a plain pointer. It is
        // released once at the end, for the one creation above.
        light->lightData = shadowed;
    }
    plain.lightData = unshadowed;
    // A lighting block of three pixel lights and one vertex light, as the
    // lighting buffer lays it out: the block, the light pointers, their fades.
    std::vector<uint8_t> bytes(sizeof(ForwardLightsBlock) + 4 * sizeof(ActiveLight*) + 4 * sizeof(float));
    // The block is built at the start of a byte buffer that also has room for four light pointers
    // and four floats. The function finds the pointers right behind the block, so nothing may come
    // between them.
    ForwardLightsBlock* block = new (bytes.data()) ForwardLightsBlock();
    block->pixelLightCount = 3;
    block->vertexLightCount = 1;
    const ActiveLight* order[4] = {&plain, &spot, &main, &vertex};
    // Pixel lights come first and vertex lights after them. With a pixel count of 3, the last
    // pointer is the vertex light.
    memcpy(bytes.data() + sizeof(ForwardLightsBlock), order, sizeof(order));
    DynamicArray<ForwardShadowLight> lights(kMemTempAlloc);
    const AABB bounds(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // The main light is handed in by address, which is how it is recognised among the pixel lights
    // and left out. All four lights pass the distance test, so distance does not explain the
    // result.
    AddShadowReceiverToAdditionalLights(*block, &main, bounds, view, 20.0f, lights);
    ASSERT_EQ(lights.Size(), 1u);
    EXPECT_EQ(lights[0].light, &spot);
    EXPECT_EQ(lights[0].receiverBounds.m_Max.x, 1.0f);
    block->~ForwardLightsBlock();
    shadowed->Release();
    unshadowed->Release();
}
} // namespace

TEST_F(ForwardRenderLoopTest, ShadowReceiversAndOthersOfOneMaterialDrawInSeparateBatches)
{
    Material* lit = MakeMaterial(PassShader("LitShadowed", {"ForwardBase"}));
    MakeNodes({lit, lit});
    SharedLightData* sun = AddLight(kLightDirectional, kLightRenderAuto);
    sun->m_Shadows.m_Type = 1;
    // The light has to allow shadows in its shared data and in this flag, and the frame must have
    // shadows on and a distance above zero. The cases below switch the last two.
    lights[0].shadowsPossible = true;
    lights.hasMainLight = true;
    LightEveryNode();
    BuildLists();
    ForwardLoopInputs inputs = Inputs();
    inputs.shadowsEnabled = true;
    inputs.shadowDistance = 50.0f;
    struct Case
    {
        bool receives0, receives1, shadows;
        float distance;
        std::vector<std::string> draws;
        const char* why;
    };
    const Case cases[] = {
        {true, true, true, 50.0f, {"batch 1,0 dyn"}, "both receive: one batch"},
        {true, false, true, 50.0f, {"draw 1", "draw 0"}, "the shadow bit differs"},
        {true, false, false, 50.0f, {"batch 1,0 dyn"}, "no shadows this frame: the bit is not used"},
        {true, false, true, 0.0f, {"batch 1,0 dyn"}, "no shadow distance"},
    };
    for (const Case& c : cases)
    {
        // Changes the receive bit of a node in the queue. The object lists are not rebuilt between
        // the cases, so the loop has to read the bit when it renders.
        auto setReceive = [this](int32_t n, bool on)
        {
            uint32_t& flags = queue.GetNode(n).nodeData.flags;
            flags = on ? (flags | RendererFlags::kReceiveShadows) : (flags & ~RendererFlags::kReceiveShadows);
        };
        setReceive(0, c.receives0);
        setReceive(1, c.receives1);
        inputs.shadowsEnabled = c.shadows;
        inputs.shadowDistance = c.distance;
        s_Draws.clear();
        // When the bit differs between the two nodes and shadows are in use, they need different
        // shader set-ups and cannot share a batch. In the other rows they draw together, node 1
        // first because of its higher geometry key.
        RenderForwardObjects(inputs, opaque, true, false, false, 0);
        EXPECT_EQ(s_Draws, c.draws) << c.why;
    }
    // Objects beyond the shadow distance do not take shadows.
    AABB outside(Vector3f(0, 0, -100), Vector3f(0.5f, 0.5f, 0.5f));
    // The box reaches from z = -99.5 to -100.5, so even its nearest face is beyond 50.
    EXPECT_FALSE(IsInsideShadowReceiverRegion(outside, Matrix4x4f().SetIdentity(), 50.0f));
    // Here the nearest face lies exactly at 50, and touching the limit still counts as inside.
    AABB inside(Vector3f(0, 0, -50.5f), Vector3f(0.5f, 0.5f, 0.5f));
    EXPECT_TRUE(IsInsideShadowReceiverRegion(inside, Matrix4x4f().SetIdentity(), 50.0f));
}

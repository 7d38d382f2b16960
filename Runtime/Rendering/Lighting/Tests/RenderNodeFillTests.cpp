/*
 * Fills render nodes from a stub source and checks what lands in the node and what happens to the
 * reference counts of the materials' shared state. The fixture puts a null device on the thread
 * and builds one simple shader that its materials share. A test sets the source's slots, sizes the
 * queue, fills node 0 and reads it back. The queue holds references into the materials, so it has
 * to be cleared before they are destroyed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Rendering/Scene/RenderNodeFill.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/NullGfxDevice.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"
#include "Runtime/Rendering/Shaders/Tests/ShaderTestSupport.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"

namespace
{
// A renderer of the mesh kind with the material slots it is given.
struct SlotSource : RenderNodeSource
{
    SlotSource() : RenderNodeSource(kRendererMesh) {}
    int GetLayer() const override { return 7; }
    int GetMaterialCount() const override { return int(slots.size()); }
    // The index is not checked, so it must stay below GetMaterialCount(). An empty pointer is a
    // valid answer and stands for an unassigned slot.
    PPtr<Material> GetMaterial(int index) const override { return slots[size_t(index)]; }
    int32_t GetRendererInstanceID() const override { return 4242; }
    std::vector<PPtr<Material>> slots;
};

class RenderNodeFillTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RunDeferredCreates();
        // The previous device is read before the null device replaces it, since TearDown has to
        // put it back on the thread.
        m_Saved = GetGfxDevice();
        SetGfxDeviceForThread(&m_Device);
        m_Shader = LoadTestShader(MakeSimpleShaderText("Test/Slot", "void main() {}\n", "void main() {}\n"));
    }
    void TearDown() override
    {
        // The order matters: the queue first gives back the shared states it holds, then the
        // materials go, then the shader they were created from. The null device stays current
        // until those objects are gone.
        queue.Clear();
        for (Material* material : m_Materials)
            DestroyObjectInstance(material);
        DestroyObjectInstance(m_Shader);
        SetGfxDeviceForThread(m_Saved);
    }
    // A material whose shared state is ready for a job, unless a keyword
    // change left it needing a rebuild of its hashes.
    Material* MakeMaterial(int32_t customQueue, bool ready = true)
    {
        Material* material = Material::CreateMaterial(m_Shader, 0);
        m_Materials.push_back(material);
        material->SetCustomRenderQueue(customQueue);
        // Acquiring builds the shared data, and releasing at once means the test keeps no
        // reference of its own that would disturb the counts.
        material->AcquireSharedMaterialData()->Release();
        // The keyword has to change after the acquire above. Set earlier, it would be part of that
        // build and the material would count as ready.
        if (!ready)
            material->EnableKeyword("NEEDS_REBUILD");
        return material;
    }
    // Tests compare this with an earlier reading instead of a fixed number, so references held
    // elsewhere do not matter.
    static int32_t Refs(const Material* material) { return material->GetSharedState()->GetRefCount(); }

    RenderNodeQueue queue{kMemTempAlloc};
    SlotSource source;

private:
    NullGfxDevice m_Device{kMemGfxDevice};
    GfxDevice* m_Saved = nullptr;
    Shader* m_Shader = nullptr;
    std::vector<Material*> m_Materials;
};
} // namespace

TEST_F(RenderNodeFillTest, SlotsHoldTheirSharedStateAndQueueUntilTheQueueIsCleared)
{
    Material* custom = MakeMaterial(2450);
    Material* plain = MakeMaterial(-1);
    source.slots = {PPtr<Material>(custom), PPtr<Material>(), PPtr<Material>(plain)};
    // Read before the fill, so the rise by one further down can only come from the node taking its
    // reference.
    const int32_t before = Refs(custom);
    queue.ResizeNodes(1);
    ASSERT_EQ(queue.FillRenderNode({&source, 0.25f, 0}), 0);
    const RenderNode& node = queue.GetNode(0);
    EXPECT_EQ(node.layer, 7);
    EXPECT_FLOAT_EQ(node.lodFade, 0.25f);
    EXPECT_EQ(node.rendererInstanceID, 4242);
    EXPECT_EQ(node.source, &source);
    ASSERT_EQ(node.materialCount, 3);
    EXPECT_EQ(node.materials[0].customRenderQueue, 2450);
    EXPECT_EQ(node.materials[0].state, custom->GetSharedState());
    EXPECT_EQ(Refs(custom), before + 1);
    // An empty slot is not skipped. The default material takes its place, the count stays 3, and
    // material index 2 still means slot 2.
    EXPECT_EQ(node.materials[1].material.Resolve(), GetDefaultMaterial()) << "an empty slot";
    EXPECT_EQ(node.materials[1].customRenderQueue, -1);
    EXPECT_NE(node.materials[1].state, nullptr);
    EXPECT_EQ(node.materials[2].customRenderQueue, -1);
    // Clearing the queue is what returns the reference: the count goes from before + 1 back to
    // before.
    queue.Clear();
    EXPECT_EQ(Refs(custom), before);
}

TEST_F(RenderNodeFillTest, ARendererWithoutMaterialsHasANullList)
{
    queue.ResizeNodes(1);
    ASSERT_EQ(queue.FillRenderNode({&source, 0.0f, 0}), 0);
    EXPECT_EQ(queue.GetNode(0).materialCount, 0);
    EXPECT_EQ(queue.GetNode(0).materials, nullptr);
}

TEST_F(RenderNodeFillTest, OnAJobMaterialsNotReadySendTheNodeToTheMainThreadHoldingNothing)
{
    Material* ready = MakeMaterial(-1);
    Material* unbuilt = MakeMaterial(-1, false);
    const int32_t before = Refs(ready);
    struct Case
    {
        PPtr<Material> second;
        int32_t expected;
    };
    // The last row is the control: with two ready slots the same job fill succeeds, so the retries
    // above it come from the second material alone.
    const Case cases[] = {
        {PPtr<Material>::FromInstanceID(987654), kRenderNodeRetryOnMainThread}, // not loaded
        {PPtr<Material>(unbuilt), kRenderNodeRetryOnMainThread},                // would need a build
        {PPtr<Material>(ready), 0},
    };
    for (const Case& c : cases)
    {
        // The ready material comes first so that a failure on the second slot happens after a
        // reference was already taken. A fill that returned early without undoing that would leave
        // the count at before + 1.
        source.slots = {PPtr<Material>(ready), c.second};
        queue.ResizeNodes(1);
        RenderNodeListContext list;
        list.queue = &queue;
        list.onJob = true;
        EXPECT_EQ(queue.FillRenderNode({&source, 0.0f, 0}, &list), c.expected);
        if (c.expected < 0)
        {
            EXPECT_EQ(Refs(ready), before) << "the references taken so far are dropped";
            // With a count of 0 the Clear below has no materials to release for this node, so
            // nothing is given back twice.
            EXPECT_EQ(queue.GetNode(0).materialCount, 0);
        }
        queue.Clear();
    }
    EXPECT_EQ(Refs(ready), before);
    // The main thread loads and builds what a job could not.
    source.slots = {PPtr<Material>(unbuilt)};
    queue.ResizeNodes(1);
    // onJob keeps its default here, and that is the difference from the loop: the unbuilt material
    // that gave a retry there now fills and has a state.
    RenderNodeListContext list;
    list.queue = &queue;
    EXPECT_EQ(queue.FillRenderNode({&source, 0.0f, 0}, &list), 0);
    EXPECT_NE(queue.GetNode(0).materials[0].state, nullptr);
}

TEST_F(RenderNodeFillTest, DisablingProbesClearsUsageAndIndices)
{
    queue.ResizeNodes(1);
    // Set on the source before the fill, because the node works on its own copy of the node data.
    // The shadow flag is there to show that only the probe bits are cleared.
    source.GetNodeData().flags |=
        RendererFlags::kReflectionProbeMask | RendererFlags::kLightProbeMask | RendererFlags::kReceiveShadows;
    ASSERT_EQ(queue.FillRenderNode({&source, 0.0f, 0}), 0);
    RenderNode& node = queue.GetNode(0);
    // Valid-looking indices are written by hand, so the -1 values below must come from
    // DisableRenderNodeProbes.
    node.proxyVolumeIndex = 3;
    node.reflectionAnchorProbe = 1;
    node.reflectionAnchorImportance = 2;
    DisableRenderNodeProbes(node);
    EXPECT_EQ(node.nodeData.flags & (RendererFlags::kReflectionProbeMask | RendererFlags::kLightProbeMask), 0u);
    EXPECT_NE(node.nodeData.flags & RendererFlags::kReceiveShadows, 0u);
    EXPECT_EQ(node.proxyVolumeIndex, -1);
    EXPECT_EQ(node.reflectionAnchorProbe, -1);
    EXPECT_EQ(node.reflectionAnchorImportance, -1);
    EXPECT_EQ(node.batchOrder, 0xFFFFu);
}

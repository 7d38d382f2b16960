#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/Core/LoggingGfxDevice.h"
#include "Runtime/GfxDevice/Core/NullGfxDevice.h"
#include "Runtime/Rendering/Renderers/IntermediateRenderer.h"
#include "Runtime/Rendering/Scene/RendererSet.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Scene/RenderNodeSource.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "modules/Core/Tests/ScriptCaseSupport.h"

namespace
{
// The compute-buffer and draw bindings of scripts over a recording device
// that supports instancing, compute and 8 random-write targets, with the
// renderer set that holds one-frame draws.
class GraphicsDrawBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
        m_SavedReal = GetRealGfxDevice();
        m_SavedThread = GetGfxDevice();
        SetRealGfxDevice(&m_Device);
        SetGfxDeviceForThread(&m_Device);
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().hasInstancing = true;
        GetGraphicsCaps().hasComputeShaders = true;
        GetGraphicsCaps().maxRandomWriteTargets = 8;
        m_OwnRendererSet = GetRendererSet() == nullptr;
        if (m_OwnRendererSet)
            CreateRendererSet();
        m_Mesh = Object::Produce<Mesh>();
        const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        const uint32_t triangles[6] = {0, 1, 2, 0, 2, 3};
        m_Mesh->SetVertices(positions, 4);
        m_Mesh->SetSubMeshCount(3, true);
        for (int subMesh = 0; subMesh < 3; ++subMesh)
            m_Mesh->SetTrianglesImpl(triangles, 6, subMesh, true);
    }
    void TearDown() override
    {
        GlobalList().Clear();
        if (m_OwnRendererSet)
            DestroyRendererSet();
        m_Mesh->DeleteDeviceBuffers();
        DestroyObjectInstance(m_Mesh);
        GetGraphicsCaps() = m_SavedCaps;
        SetGfxDeviceForThread(m_SavedThread);
        SetRealGfxDevice(m_SavedReal);
    }
    IntermediateRendererList& GlobalList() { return GetRendererSet()->GetIntermediateRenderers(); }
    std::vector<std::string> Calls(const char* name) const
    {
        std::vector<std::string> calls;
        for (const std::string& line : m_Device.GetLog())
            if (line.rfind(name, 0) == 0)
                calls.push_back(line);
        return calls;
    }
    static bool Ends(const std::string& line, const char* tail) { return line.find(tail) != std::string::npos; }

    // The null device lends its dynamic geometry to the GUI texture drawing.
    NullGfxDevice m_Null{kMemGfxDevice};
    LoggingGfxDevice m_Device{&m_Null};
    GfxDevice* m_SavedReal = nullptr;
    GfxDevice* m_SavedThread = nullptr;
    GraphicsCaps m_SavedCaps;
    bool m_OwnRendererSet = false;
    Mesh* m_Mesh = nullptr;
};

// Uploads and read-backs move whole elements of the buffer only; counters
// reach the device only for counter kinds; a released buffer does nothing
// and has no native pointer.
TEST_F(GraphicsDrawBindingsTest, ComputeBuffersMoveWholeElements)
{
    RunScriptCase("GraphicsDrawBindingCases", "ComputeBuffersMoveWholeElements");
    ASSERT_EQ(Calls("CreateComputeBuffer(").size(), 2u);
    EXPECT_TRUE(Ends(Calls("CreateComputeBuffer(")[0], ", 10, 16, 0)"));
    EXPECT_TRUE(Ends(Calls("CreateComputeBuffer(")[1], ", 4, 4, 4)"));
    const std::vector<std::string> sets = Calls("SetComputeBufferData(");
    ASSERT_EQ(sets.size(), 1u) << "null and released uploads send nothing";
    EXPECT_TRUE(Ends(sets[0], ", 160)")) << sets[0];
    ASSERT_EQ(Calls("GetComputeBufferData(").size(), 1u);
    EXPECT_TRUE(Ends(Calls("GetComputeBufferData(")[0], ", 32)"));
    ASSERT_EQ(Calls("SetComputeBufferCounterValue").size(), 1u) << "only the counter kind";
    EXPECT_TRUE(Ends(Calls("SetComputeBufferCounterValue")[0], ", 7)"));
    ASSERT_EQ(Calls("CopyComputeBufferCount").size(), 1u) << "not into a released buffer";
    EXPECT_TRUE(Ends(Calls("CopyComputeBufferCount")[0], ", 12)"));
    EXPECT_EQ(Calls("DestroyComputeBuffer(").size(), 2u);
}

TEST_F(GraphicsDrawBindingsTest, DrawProceduralIndirectTakesItsBuffer)
{
    RunScriptCase("GraphicsDrawBindingCases", "DrawProceduralIndirectTakesItsBuffer");
    const std::vector<std::string> draws = Calls("DrawNullGeometryIndirect");
    ASSERT_EQ(draws.size(), 1u) << "the null buffer draws nothing";
    EXPECT_NE(draws[0].find("(3, "), std::string::npos) << "lines: " << draws[0];
    EXPECT_TRUE(Ends(draws[0], ", 8)")) << draws[0];

    GetGraphicsCaps().hasComputeShaders = false;
    m_Device.ClearLog();
    RunScriptCase("GraphicsDrawBindingCases", "DrawProceduralIndirectNeedsSupport");
    EXPECT_TRUE(Calls("DrawNullGeometryIndirect").empty());
}

// The target index is checked against the device's random-write targets; a
// buffer bound without preserving its counter has it reset first.
TEST_F(GraphicsDrawBindingsTest, RandomWriteTargetsAreChecked)
{
    RunScriptCase("GraphicsDrawBindingCases", "RandomWriteTargetsAreChecked");
    ASSERT_EQ(Calls("SetComputeBufferCounterValue").size(), 1u);
    EXPECT_TRUE(Ends(Calls("SetComputeBufferCounterValue")[0], ", 0)"));
    ASSERT_EQ(Calls("SetRandomWriteTargetBuffer").size(), 1u);
    EXPECT_NE(Calls("SetRandomWriteTargetBuffer")[0].find("(1, "), std::string::npos);
    EXPECT_EQ(Calls("ClearRandomWriteTargets").size(), 1u);
}

// DrawMesh's argument record reaches the one-frame draw whole: layer,
// submesh, matrix, shadows and light probes.
TEST_F(GraphicsDrawBindingsTest, DrawMeshCarriesItsArguments)
{
    RunScriptCase("GraphicsDrawBindingCases", "DrawMeshCarriesItsArguments", {m_Mesh});
    ASSERT_EQ(GlobalList().nodes.Size(), 1u);
    const auto* renderer = dynamic_cast<const MeshIntermediateRenderer*>(GlobalList().nodes[0].source);
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetLayer(), 5);
    EXPECT_EQ(renderer->GetSubMesh(), 2);
    EXPECT_FLOAT_EQ(renderer->GetNodeData().worldAABB.m_Center.x, 4.5f) << "moved by the matrix";
    const uint32_t flags = renderer->GetNodeData().flags;
    EXPECT_EQ(flags & RendererFlags::kShadowCastingMask, 0u);
    EXPECT_EQ(flags & RendererFlags::kReceiveShadows, 0u);
    EXPECT_EQ((flags & RendererFlags::kLightProbeMask) >> RendererFlags::kLightProbeShift, 1u);
}

// DrawMeshInstanced draws count of the matrices: the bounds enclose the
// first two (x 0 and 10), not the third at x 100.
TEST_F(GraphicsDrawBindingsTest, DrawMeshInstancedDrawsCountMatrices)
{
    RunScriptCase("GraphicsDrawBindingCases", "DrawMeshInstancedDrawsCountMatrices", {m_Mesh});
    ASSERT_EQ(GlobalList().nodes.Size(), 1u);
    const auto* renderer = dynamic_cast<const IntermediateRenderer*>(GlobalList().nodes[0].source);
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetLayer(), 7);
    EXPECT_FLOAT_EQ(renderer->GetNodeData().worldAABB.m_Center.x, 5.5f);
    EXPECT_FLOAT_EQ(renderer->GetNodeData().worldAABB.m_Extent.x, 5.5f);
}

// DrawTexture's record reaches the GUI texture drawing whole: the texture,
// the material and the pass (checked against the material's passes) sit at
// its end, after the rectangles, borders and colour.
TEST_F(GraphicsDrawBindingsTest, DrawTextureCarriesItsArguments)
{
    Texture2D* texture = Object::Produce<Texture2D>();
    Material* material = Object::Produce<Material>();
    material->SetName("Probe");
    RunScriptCase("GraphicsDrawBindingCases", "DrawTextureCarriesItsArguments", {texture, material});
    RunScriptCase("GraphicsDrawBindingCases", "DrawTextureWithoutATexture");
    DestroyObjectInstance(material);
    DestroyObjectInstance(texture);
}
} // namespace

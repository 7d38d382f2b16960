// The procedural and mesh draw routines and the graphics script helpers, on
// the logging device.
#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/Tests/FakeScriptingLookup.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Persistence/Loading/PersistentStorage.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"
#include "Runtime/Rendering/Mesh/DrawRoutines.h"
#include "Runtime/Rendering/ImmediateDrawing/GraphicsHelpers.h"
#include "Runtime/Rendering/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Mesh/MeshRenderingData.h"
#include "Runtime/Rendering/Renderers/MeshRenderer.h"
#include "Runtime/Rendering/Shaders/ParsedShader.h"
#include "Runtime/Shell/Objects/BuiltinResourceManager.h"
#include "Tools/DataFolder/BuiltinResourceFile.h"

namespace
{
// Filled by the fake below as "class: message"; SetUp empties it, since it outlives each test.
std::vector<std::string> s_Raised;
class RaisedExceptions final : public ScriptingBindingServicesInterface
{
public:
    const uint16_t* StringChars(ScriptingStringPtr, int32_t*) override { return nullptr; }
    void RaiseException(const char* exceptionClass, const char* message) override
    {
        s_Raised.push_back(std::string(exceptionClass) + ": " + message);
    }
};

// Records the index count of every DrawBuffers range.
class RangeDevice : public CameraTestDevice
{
public:
    using CameraTestDevice::CameraTestDevice;
    // Notes the counts before handing the call on unchanged, so a test can tell submeshes apart by
    // their size.
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                     uint32_t channelMask) override
    {
        for (int32_t i = 0; i < rangeCount; ++i)
            indexCounts.push_back(ranges[i].indexCount);
        CameraTestDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channelMask);
    }
    std::vector<uint32_t> indexCounts;
};

class DrawRoutinesTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        s_Raised.clear();
    }
    // A line counts only when the prefix stands at its very start: rfind with position 0 tries no
    // other place.
    std::vector<std::string> Lines(const char* prefix) const
    {
        std::vector<std::string> lines;
        for (const std::string& line : device.GetLog())
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        return lines;
    }
    RaisedExceptions m_Exceptions;
    // Declared after m_Exceptions, whose address it takes, so the install ends before the fake is
    // destroyed.
    ScopedSeamInstall<ScriptingBindingServicesInterface> m_Installed{ScriptingBindingServicesSeam(), &m_Exceptions};
};

// A single instance needs no instancing support, two do: the refused draw logs one error and
// reaches no device. The indirect draw checks the device's abilities before its buffer, so the
// empty handle is reported only once compute shaders are on.
TEST_F(DrawRoutinesTest, InstancedProceduralDrawsNeedInstancing)
{
    GetGraphicsCaps().hasInstancing = false;
    LogCapture log;
    device.ClearLog();
    DrawProcedural(0, 6, 1);
    EXPECT_EQ(Lines("DrawNullGeometry"), (std::vector<std::string>{"DrawNullGeometry(0, 6, 1)"}));
    DrawProcedural(0, 6, 2);
    EXPECT_EQ(log.Count("Can't do instanced Graphics.DrawProcedural"), 1u);
    // Still the one line of the first draw.
    EXPECT_EQ(Lines("DrawNullGeometry").size(), 1u);
    GetGraphicsCaps().hasInstancing = true;
    DrawProcedural(0, 6, 2);
    EXPECT_EQ(Lines("DrawNullGeometry").back(), "DrawNullGeometry(0, 6, 2)");

    DrawProceduralIndirect(0, ComputeBufferHandle{}, 0);
    EXPECT_EQ(log.Count("Can't do indirect Graphics.DrawProcedural"), 1u);
    GetGraphicsCaps().hasComputeShaders = true;
    DrawProceduralIndirect(0, ComputeBufferHandle{}, 0);
    EXPECT_EQ(log.Count("Graphics.DrawProceduralIndirect with invalid buffer"), 1u);
    EXPECT_TRUE(Lines("DrawNullGeometryIndirect").empty());
}

// The submeshes have 3 and 6 indices, so the recorded counts show which one was drawn: subset 5
// gives 6, subset 0 and the raw draw give 3.
TEST_F(DrawRoutinesTest, ASubsetPastTheLastDrawsTheLast)
{
    Mesh* mesh = Own(Object::Produce<Mesh>());
    const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    mesh->SetVertices(positions, 4);
    mesh->SetSubMeshCount(2, false);
    const uint32_t first[3] = {0, 1, 2};
    const uint32_t second[6] = {1, 3, 2, 0, 1, 3};
    mesh->SetIndices32(first, 3, 0, kPrimitiveTriangles, false);
    mesh->SetIndices32(second, 6, 1, kPrimitiveTriangles, false);
    RangeDevice ranges{&nullDevice};
    SetGfxDeviceForThread(&ranges);
    DrawMeshBuffersAndSubset(1, *mesh, 5, nullptr);
    DrawMeshBuffersAndSubset(1, *mesh, 0, nullptr);
    DrawMeshRaw(1, *mesh);
    // The range device is a local, so the fixture's device must be back before it goes out of
    // scope.
    SetGfxDeviceForThread(&device);
    EXPECT_EQ(ranges.indexCounts, (std::vector<uint32_t>{6, 3, 3}))
        << "subset 5 draws the last submesh; a raw draw the first";

    // Every subset with the matrix set for the draws and put back after.
    device.ClearLog();
    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    // A copy, because the draw may change the matrix behind the returned pointer.
    const Matrix4x4f before = *device.GetWorldMatrix();
    // Subset -1 stands for both submeshes, hence two draws; the tolerance of 0 then asks for the
    // very same matrix back.
    DrawMeshWithMatrix(1, *mesh, -1, moved, 1);
    EXPECT_EQ(Lines("DrawBuffers").size(), 2u);
    EXPECT_TRUE(CompareApproximately(*device.GetWorldMatrix(), before, 0.0f));
}

// Renderers made at run time are collected; those loaded from a file are not.
TEST_F(DrawRoutinesTest, RuntimeRenderersLeaveOutPersistentOnes)
{
    MeshRenderer* made = Own(Object::Produce<MeshRenderer>());
    MeshRenderer* loaded = Own(Object::Produce<MeshRenderer>());
    // The flag alone makes the renderer count as persistent, so the test needs no file.
    loaded->SetBelongsToFile(true);
    DynamicArray<Renderer*> renderers(kMemTempAlloc);
    renderers.PushBack(nullptr); // collection appends
    CollectRuntimeRenderers(renderers);
    // Taken back before the first ASSERT, which could leave the test early with the flag still
    // set.
    loaded->SetBelongsToFile(false);
    // At least two, the null put in above and the made one; other run-time renderers may be alive
    // as well.
    ASSERT_GE(renderers.Size(), 2u);
    EXPECT_EQ(renderers[0], nullptr);
    const auto has = [&](Renderer* r) { return std::find(renderers.begin(), renderers.end(), r) != renderers.end(); };
    EXPECT_TRUE(has(made));
    EXPECT_FALSE(has(loaded));
}

// Each case passes its one colour by address, as an array of one, and must raise exactly one text,
// that of the first fault met.
TEST_F(DrawRoutinesTest, RenderBufferChecksRaiseTheirTexts)
{
    RenderSurface screenSurface{}, textureSurface{};
    screenSurface.backBuffer = 1;
    const ScriptingRenderBuffer screen{0, &screenSurface}, texture{5, &textureSurface};
    std::vector<ScriptingRenderBuffer> nine(9, texture);
    nine[8] = screen; // past the eighth: never looked at
    EXPECT_TRUE(CheckRenderBuffers(9, nine.data(), &texture));
    EXPECT_TRUE(s_Raised.empty());

    const struct
    {
        ScriptingRenderBuffer color, depth;
        int count;
        const char* raised;
    } cases[] = {
        {texture, texture, 0, "Graphics.SetRenderTarget called with empty (or null) color RenderBuffer array."},
        {texture, ScriptingRenderBuffer{}, 1, "Graphics.SetRenderTarget called with bad depth RenderBuffer."},
        {ScriptingRenderBuffer{}, texture, 1, "Graphics.SetRenderTarget called with bad color RenderBuffer."},
        {screen, texture, 1,
         "Graphics.SetRenderTarget called with color RenderBuffer from screen and depth RenderBuffer from "
         "RenderTexture"},
        {texture, screen, 1,
         "Graphics.SetRenderTarget called with depth RenderBuffer from screen and color RenderBuffer from "
         "RenderTexture"},
    };
    for (const auto& c : cases)
    {
        s_Raised.clear();
        EXPECT_FALSE(CheckRenderBuffers(c.count, &c.color, &c.depth));
        ASSERT_EQ(s_Raised.size(), 1u) << c.raised;
        EXPECT_EQ(s_Raised[0], std::string("ArgumentException: ") + c.raised);
    }
    s_Raised.clear();
    // The texture depth agrees with the first colour, so the check gets to the second entry and
    // reports the mixture, not the depth.
    const ScriptingRenderBuffer mixed[2] = {texture, screen};
    EXPECT_FALSE(CheckRenderBuffers(2, mixed, &texture));
    ASSERT_EQ(s_Raised.size(), 1u);
    EXPECT_NE(s_Raised[0].find("both from-RT and from-Screen"), std::string::npos);

    // Two colours fill slots 0 and 1, and slot 2 stays null from the zeroing. Packing takes the
    // same mixed buffers that the check just refused.
    const int32_t loads[2] = {0x101, 2}, stores[2] = {1, 0};
    const RenderTargetSetup setup = MakeRenderTargetSetup(2, mixed, texture, 1, 3, 4, loads, stores, 1, 2);
    const RenderTargetActions actions = GetRenderTargetActions(setup);
    EXPECT_EQ(setup.colorCount, 2);
    EXPECT_EQ(setup.color[1], &screenSurface);
    EXPECT_EQ(setup.color[2], nullptr);
    EXPECT_EQ(setup.cubemapFace, 3);
    EXPECT_EQ(actions.colorLoad[0], 1) << "the low byte";
    EXPECT_EQ(actions.colorStore[0], 1);
    EXPECT_EQ(actions.depthStore, 2);
}

// The rectangle covers v 0.5 to 0.75. Flipped, the corner at y 0 gets 0.75 and the one at y 1 gets
// 0.5, while u stays 0.25 for both.
TEST_F(DrawRoutinesTest, AUVQuadFlippedMapsItsTopToTheRectanglesBottom)
{
    device.ClearLog();
    DrawUVQuad(0, Rectf(0.25f, 0.5f, 0.5f, 0.25f), true);
    // One line per corner in drawing order: bottom left, top left, top right, bottom right.
    const std::vector<std::string> coords = Lines("ImmediateTexCoordAll");
    ASSERT_EQ(coords.size(), 4u);
    EXPECT_EQ(coords[0], "ImmediateTexCoordAll(0.25, 0.75, 0)") << "bottom-left corner, top of the rectangle";
    EXPECT_EQ(coords[1], "ImmediateTexCoordAll(0.25, 0.5, 0)");
    EXPECT_EQ(Lines("ImmediateVertex")[1], "ImmediateVertex(0, 1, 0.1)");
}

// Keeps the viewport it is given (the null device reports 1 x 1).
class ViewportDevice : public CameraTestDevice
{
public:
    using CameraTestDevice::CameraTestDevice;
    // The base gets the call first, then the rectangle is kept, so GetViewport returns what
    // ClearViewport compares with the target size.
    void SetViewport(const RectInt* rect) override
    {
        CameraTestDevice::SetViewport(rect);
        viewport = *rect;
    }
    void GetViewport(RectInt* out) override { *out = viewport; }
    RectInt viewport;
};

// The clear shader comes from the built-in resource file our composer writes.
class ClearViewportTest : public DrawRoutinesTest
{
protected:
    // The order counts: the memory handler must serve the path before the file is written, the
    // fresh registry takes the redirect, and the redirect must stand before the resource manager
    // initializes from it.
    void SetUp() override
    {
        DrawRoutinesTest::SetUp();
        GetFileSystem().AcquireMemoryHandler();
        DestroySerializedFileRegistry();
        CreateSerializedFileRegistry();
        const char* const file = "mem:/Resources/sorvi default resources";
        std::string error;
        ASSERT_TRUE(WriteBuiltinResourceFile(file, error)) << error;
        GetSerializedFileRegistry().AddPathRedirect(kBuiltinResourceReference, file);
        GetBuiltinResourceManager().InitializeBuiltinResources();
        context = CreateShaderGlobalState(false);
        SetGfxDeviceForThread(&viewportDevice);
    }
    void TearDown() override
    {
        // The usual device returns first, so the rest of the teardown does not run on the viewport
        // device.
        SetGfxDeviceForThread(&device);
        DestroyShaderGlobalState();
        GetBuiltinResourceManager().DestroyBuiltinResources();
        // Emptied, the process's manager keeps its filled flag: put back the
        // unfilled one the other tests start from.
        GetBuiltinResourceManager() = BuiltinResourceManager();
        DestroySerializedFileRegistry();
        CreateSerializedFileRegistry();
        GetFileSystem().ReleaseMemoryHandler();
        DrawRoutinesTest::TearDown();
    }
    // Hides the base class's version, which would search the log of a device that these tests do
    // not draw on.
    std::vector<std::string> Lines(const char* prefix) const
    {
        std::vector<std::string> lines;
        for (const std::string& line : viewportDevice.GetLog())
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        return lines;
    }
    ShaderGlobalState* context = nullptr;
    ViewportDevice viewportDevice{&nullDevice};
};

// Three clears follow: the whole target, then half of it, on a device that cannot clear a part,
// then the same half on one that can. Only the second draws a quad.
TEST_F(ClearViewportTest, APartialClearIsDrawnWhereTheDeviceCannotClearPartOfTheTarget)
{
    RenderTexture* target = Own(Object::Produce<RenderTexture>());
    target->SetWidth(64);
    target->SetHeight(32);
    target->OnCreatedOrLoaded(kAwakeModeDefault);
    // Makes the current target 64 x 32, the size that ClearViewport holds the viewport against.
    ASSERT_TRUE(RenderTexture::SetActive(target));
    const int width = viewportDevice.GetCurrentTargetWidth();
    const int height = viewportDevice.GetCurrentTargetHeight();
    ASSERT_EQ(width, 64);
    const ColorRGBA red(1.0f, 0.0f, 0.0f, 1.0f);
    GetGraphicsCaps().hasNonFullscreenClear = false;
    const RectInt whole{0, 0, width, height};
    viewportDevice.SetViewport(&whole);
    viewportDevice.ClearLog();
    // Colour 1 and depth 2 make the 3 seen in the logged call.
    ClearViewport(kClearColorBit | kClearDepthBit, red, 1.0f, 0, *context);
    EXPECT_EQ(Lines("Clear("), (std::vector<std::string>{"Clear(3, {1, 0, 0, 1}, 1, 0)"}));

    // A width of 32 out of 64 is not the whole target, so pass 3 of the clear shader is applied
    // and four corners are drawn.
    const RectInt half{0, 0, width / 2, height};
    viewportDevice.SetViewport(&half);
    viewportDevice.ClearLog();
    ClearViewport(kClearColorBit | kClearDepthBit, red, 1.0f, 0, *context);
    EXPECT_TRUE(Lines("Clear(").empty());
    EXPECT_EQ(Lines("ImmediateBegin").size(), 1u);
    const std::vector<std::string> corners = Lines("ImmediateVertex");
    ASSERT_EQ(corners.size(), 4u);
    EXPECT_EQ(corners[2], "ImmediateVertex(1, 1, -100)");
    EXPECT_EQ(Lines("ImmediateColor"), (std::vector<std::string>{"ImmediateColor(1, 0, 0, 1)"}));
    ASSERT_NE(GetClearShader(), nullptr);
    // ClearViewportWithQuad draws nothing unless there are exactly 8 passes.
    EXPECT_EQ(GetClearShader()->GetParsedForm()->GetSubShader(0).passes.size(), 8u);

    // The half viewport is still set, so only the changed ability accounts for the device clear.
    GetGraphicsCaps().hasNonFullscreenClear = true;
    viewportDevice.ClearLog();
    ClearViewport(kClearColorBit, red, 1.0f, 0, *context);
    EXPECT_EQ(Lines("Clear(").size(), 1u) << "a device that clears part of the target clears";
    // Deactivated so that the target is not left current after the test.
    RenderTexture::SetActive(nullptr);
}
} // namespace

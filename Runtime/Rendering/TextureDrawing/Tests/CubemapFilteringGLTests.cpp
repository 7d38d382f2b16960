// The cube blend and filters drawn on the OpenGL device (Mesa's llvmpipe
// through surfaceless EGL), in a child process of its own.

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/SerializeUtility.h"
#include "Runtime/Rendering/TextureDrawing/CubemapFiltering.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Shaders/Tests/ShaderTestSupport.h"
#include "Runtime/Rendering/Tests/GLChildDevice.h"
#include "Runtime/Rendering/Textures/BuiltinTextureCreation.h"
#include "Runtime/Rendering/Textures/Cubemap.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Tools/ShaderWriter/DeferredShaders.h"

namespace
{
// Lists the classes whose objects the scenario creates with Object::Produce or the shader and
// cubemap helpers, each paired with its own registration function. A test that produces another
// kind of object needs that class added here as well.
void RegisterCubeGLClasses(TypeRegistry& registry)
{
    RegisterMissingTestClasses(registry, {{"Shader", &Shader::RegisterClass},
                                          {"Material", &Material::RegisterClass},
                                          {"ScriptMapper", &ScriptMapper::RegisterClass},
                                          {"Texture2D", &Texture2D::RegisterClass},
                                          {"Cubemap", &Cubemap::RegisterClass},
                                          {"RenderTexture", &RenderTexture::RegisterClass}});
}
// A namespace-scope object, so the callback is handed over during static initialisation, before
// the tests run.
const TypeSystemTestRegistration s_Registration(&RegisterCubeGLClasses);

// The text is taken by value, so narrowing its platforms changes this copy and not the caller's
// text.
Shader* LoadForGLCore(ShaderText text)
{
    text.platforms = {kShaderPlatformGLCore};
    return LoadTestShader(text);
}

// A 16 by 16 cube with a mip chain of five levels: 16, 8, 4, 2 and 1. The caller owns the result
// and has to destroy it. With autoMips off, the levels below 0 hold only what is drawn into them,
// which is how the tests check that the blend fills each mip itself.
RenderTexture* MakeCubeTarget(bool autoMips)
{
    RenderTexture* target = Object::Produce<RenderTexture>();
    target->SetWidth(16);
    target->SetHeight(16);
    target->SetDimension(kTexDimCube);
    target->SetMipMap(true);
    target->SetAutoGenerateMips(autoMips);
    // Comes after the setters, so the target is awakened with its final size, dimension and mip
    // settings.
    target->OnCreatedOrLoaded(kAwakeModeDefault);
    return target;
}

// The pixels of every face of a mip that are further than 1 from the colour.
int WrongPixels(GfxDevice& device, RenderTexture* target, int mip, const int colour[3])
{
    // Has to match the size in MakeCubeTarget: mip 2 gives 16 >> 2 = 4 pixels a side and mip 4
    // gives 1.
    const int size = 16 >> mip;
    int wrong = 0;
    for (int face = 0; face < 6; ++face)
    {
        // The readback takes its pixels from the active target, so each face is made active at
        // this mip before it is read. The last face stays active after the return.
        RenderTexture::SetActive(target, mip, face, 0, 0);
        std::vector<uint8_t> pixels(size_t(size * size * 4));
        GfxImageDestination image{pixels.data(), size, size, size * 4, 4};
        // A failed readback ends the count with -1, a value that counting alone cannot reach.
        if (!device.ReadbackImage(&image, 0, 0, size, size, 0, 0))
            return -1;
        // Adds one for each colour channel that is off, so a single pixel can add up to 3; alpha
        // is not compared. The tolerance of 1 absorbs rounding in the blend: 190 or 192 passes for
        // 191, while 189 counts as wrong.
        for (int i = 0; i < size * size; ++i)
            for (int c = 0; c < 3; ++c)
                wrong += std::abs(int(pixels[size_t(i * 4 + c)]) - colour[c]) > 1;
    }
    return wrong;
}

// The DISABLED_ prefix keeps this out of a normal run; the test below starts it by its full name
// in a child process. It mostly reports named values instead of asserting, and the parent compares
// them, so a name changed here must be changed there too.
TEST(CubemapFilteringGLChild, DISABLED_Scenario)
{
    // Declared outside the inner block, so the device outlives the shaders, textures and materials
    // that the block destroys.
    GLChildDevice gl;
    ASSERT_NE(gl.Get(), nullptr);
    GfxDevice* device = gl.Get();
    {
        ScriptMapper* mapper = Object::Produce<ScriptMapper>();
        mapper->Reset();
        // The mapper goes into its manager slot while still empty. The first blend is tried in
        // that state, so it has to stay ahead of the AddShader calls.
        GlobalManagerSlots::SetManager(kScriptMapperSlot, mapper);
        ReportGLChildValue("blendWithoutShader", BlendCubemap(nullptr, nullptr, 0.5f, nullptr) ? "drawn" : "refused");
        Shader* blend = LoadForGLCore(MakeCubeBlendShaderText());
        Shader* blur = LoadForGLCore(MakeCubeBlurShaderText());
        Shader* copy = LoadForGLCore(MakeCubeCopyShaderText());
        for (Shader* shader : {blend, blur, copy})
            mapper->AddShader(*shader);

        // The colours are packed with red in the lowest byte: 0xFF0000FF is opaque red and
        // 0xFFFF0000 is opaque blue.
        Cubemap* red = CreateSolidCubemap(16, "Red", 0xFF0000FFu, 0);
        Cubemap* blue = CreateSolidCubemap(16, "Blue", 0xFFFF0000u, 0);
        RenderTexture* target = MakeCubeTarget(false);
        RenderTexture* automatic = MakeCubeTarget(true);
        device->BeginFrame();
        ReportGLChildValue("nullTarget", BlendCubemap(red, blue, 0.25f, nullptr) ? "drawn" : "refused");
        ReportGLChildValue("nullInput", BlendCubemap(nullptr, blue, 0.25f, target) ? "drawn" : "refused");
        ReportGLChildValue("blend", BlendCubemap(red, blue, 0.25f, target) ? "drawn" : "refused");
        // At t = 0.25 red keeps 0.75 * 255 = 191.25, stored as 191, and blue gets 0.25 * 255 =
        // 63.75, stored as 64.
        const int quarter[3] = {191, 0, 64};
        int wrong = 0;
        // All five levels are read, because this target makes no mips of its own and a level the
        // blend skipped would show up here.
        for (int mip = 0; mip < 5; ++mip)
            wrong += WrongPixels(*device, target, mip, quarter);
        ReportGLChildValue("quarterWrong", wrong);
        BlendCubemap(red, blue, 2.0f, target);
        const int allBlue[3] = {0, 0, 255};
        ReportGLChildValue("clampedWrong",
                           WrongPixels(*device, target, 0, allBlue) + WrongPixels(*device, target, 4, allBlue));

        // The counter already holds the draws of the earlier blends, so only the difference
        // belongs to this call. Six draws mean one for each face at a single mip.
        const int before = device->GetFrameStats().GetCounters().drawCalls;
        BlendCubemap(red, blue, 0.25f, automatic);
        ReportGLChildValue("automaticDraws", device->GetFrameStats().GetCounters().drawCalls - before);

        RenderTexture* a = MakeCubeTarget(false);
        RenderTexture* b = MakeCubeTarget(false);
        // Blending red with red fills every mip of the first cube with one colour, giving the
        // filter a known input.
        BlendCubemap(red, red, 0.0f, a);
        // The 63 and 31 in these calls are face masks: 63 is binary 111111, all six faces, and 31
        // is 011111, which leaves out face 5. The three calls cover a missing second cube, a mask
        // that never completes, and a full run, in that order.
        ReportGLChildValue("filterWithoutB", FilterReflectionCubemapMips(a, nullptr, false, 63, 1, -1, true));
        ReportGLChildValue("filterNoLastFace", FilterReflectionCubemapMips(a, b, false, 31, 1, -1, true));
        ReportGLChildValue("filterAll", FilterReflectionCubemapMips(a, b, false, 63, 1, -1, true));
        const int allRed[3] = {255, 0, 0};
        ReportGLChildValue("filteredWrong", WrongPixels(*device, a, 2, allRed));
        // A cube that cannot be made (a depth format) is not filtered: one error, no draws.
        RenderTexture* depth = MakeCubeTarget(false);
        depth->SetColorFormat(kRTFormatDepth);
        {
            // The capture lives only for this block, so the message count covers the failing
            // filter call and nothing from earlier steps.
            LogCapture log;
            const int drawsBefore = device->GetFrameStats().GetCounters().drawCalls;
            ReportGLChildValue("filterUncreated", FilterReflectionCubemapMips(depth, b, false, 63, 1, -1, true));
            ReportGLChildValue("uncreatedDraws", device->GetFrameStats().GetCounters().drawCalls - drawsBefore);
            ReportGLChildValue("uncreatedErrors", (long long)log.Messages().size());
            ReportGLChildValue("uncreatedMessage",
                               (long long)log.Count("RenderTexture.Create failed: cubemap not supported."));
        }
        DestroyObjectInstance(depth);
        device->EndFrame();
        // WrongPixels and the draws leave a render texture active, so it is unset before the
        // targets are destroyed.
        RenderTexture::SetActive(nullptr);
        // Starts out as nulls, so an entry that is not filled in is skipped by the loop below. The
        // list puts the materials ahead of the shaders, so no material outlives the shader it
        // uses.
        Material* kept[3] = {};
        GetKeptCubeMaterials(kept);
        for (Object* object : std::initializer_list<Object*>{kept[0], kept[1], kept[2], a, b, automatic, target, red,
                                                             blue, blend, blur, copy})
            if (object != nullptr)
                DestroyObjectInstance(object);
        // The slot is emptied before the mapper is destroyed; the other order would leave the slot
        // pointing at a dead object for a moment.
        GlobalManagerSlots::ClearManager(mapper);
        DestroyObjectInstance(mapper);
    }
}

// Runs the scenario in its own process and checks the values it reported, which arrive as text:
// numbers are compared as strings such as "0" or "-1".
TEST(CubemapFilteringGL, BlendAndFilterCubeRenderTextures)
{
    const GLChildResult result =
        RunGLChildTest("CubemapFilteringGLChild.DISABLED_Scenario", {"EGL_PLATFORM=surfaceless", "SORVI_GL_ARGS="});
    // Stops here when the child failed, since the values below would then be missing or partial;
    // the child's output is attached to explain why.
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.Get("blendWithoutShader"), "refused") << result.output;
    EXPECT_EQ(result.Get("nullTarget"), "refused");
    EXPECT_EQ(result.Get("nullInput"), "refused");
    EXPECT_EQ(result.Get("blend"), "drawn");
    EXPECT_EQ(result.Get("quarterWrong"), "0") << "(191, 0, 64) on every face and mip";
    EXPECT_EQ(result.Get("clampedWrong"), "0") << "t above 1 gives the second cube";
    EXPECT_EQ(result.Get("automaticDraws"), "6") << "a target that makes its own mips is drawn at mip 0 only";
    EXPECT_EQ(result.Get("filterWithoutB"), "-1");
    EXPECT_EQ(result.Get("filterNoLastFace"), "0") << "without face 5 the filter never completes";
    EXPECT_EQ(result.Get("filterAll"), "1");
    EXPECT_EQ(result.Get("filteredWrong"), "0") << "a uniform cube stays uniform through the blur";
    EXPECT_EQ(result.Get("filterUncreated"), "-1");
    EXPECT_EQ(result.Get("uncreatedDraws"), "0");
    // Together with the next check this shows that the expected message was the only one logged:
    // one message in total, and one match for the text.
    EXPECT_EQ(result.Get("uncreatedErrors"), "1");
    EXPECT_EQ(result.Get("uncreatedMessage"), "1");
}
} // namespace

// A blit drawn on the OpenGL device (Mesa's llvmpipe through surfaceless EGL),
// in a child process of its own.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/SerializeUtility.h"
#include "Runtime/Rendering/Camera/GraphicsBlit.h"
#include "Runtime/Rendering/Camera/Tests/BlitCopyShader.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Tests/GLChildDevice.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Tools/Shaders/ShaderWriter.h"
// The child-process runner; its definitions come with the render texture tests
// of this program.

namespace
{
// These are the classes the scenario below produces or loads. The name in each pair identifies the
// class for the registry helper, and the function beside it does the registering.
void RegisterBlitGLClasses(TypeRegistry& registry)
{
    RegisterMissingTestClasses(registry, {{"Shader", &Shader::RegisterClass},
                                          {"Material", &Material::RegisterClass},
                                          {"ScriptMapper", &ScriptMapper::RegisterClass},
                                          {"Texture2D", &Texture2D::RegisterClass},
                                          {"RenderTexture", &RenderTexture::RegisterClass}});
}
const TypeSystemTestRegistration s_Registration(&RegisterBlitGLClasses);

// Writes each byte as a decimal number followed by a comma, the last one included, so a red texel
// becomes "255,0,0,255,". The string the parent test expects ends in a comma for the same reason.
std::string Pixels(const std::vector<uint8_t>& pixels)
{
    std::string out;
    for (uint8_t value : pixels)
        out += std::to_string(value) + ",";
    return out;
}

// The child half of the test. The DISABLED_ prefix makes gtest skip it in an ordinary run; the
// parent test below starts it by name and reads back, key by key, what ReportGLChildValue hands
// over.
TEST(GraphicsBlitGLChild, DISABLED_Scenario)
{
    GLChildDevice gl;
    ASSERT_NE(gl.Get(), nullptr);
    GfxDevice* device = gl.Get();
    ShaderGlobalState* context = gl.Context();
    {
        // The blit finds its copy shader through the manager slot, so the mapper must be installed
        // and hold the shader before the first Blit.
        ScriptMapper* mapper = Object::Produce<ScriptMapper>();
        mapper->Reset();
        GlobalManagerSlots::SetManager(kScriptMapperSlot, mapper);
        Shader* shader = LoadBlitCopyShader();
        mapper->AddShader(*shader);

        // Four distinct texels, nearest-sampled, copied one for one.
        Texture2D* source = Object::Produce<Texture2D>();
        source->Reset();
        source->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, 1);
        source->SetFilterMode(0);
        // After the leading zero come x and y: red and green fill row 0, blue and white row 1. As
        // all four differ, a flip or a swap of the axes would change the reported string.
        source->SetPixel(0, 0, 0, ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f));
        source->SetPixel(0, 1, 0, ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f));
        source->SetPixel(0, 0, 1, ColorRGBA(0.0f, 0.0f, 1.0f, 1.0f));
        source->SetPixel(0, 1, 1, ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));
        source->Apply(false, false);

        RenderTexture* destination = Object::Produce<RenderTexture>();
        destination->SetWidth(2);
        destination->SetHeight(2);
        destination->OnCreatedOrLoaded(kAwakeModeDefault);
        device->BeginFrame();
        ReportGLChildValue("blit", Graphics::Blit(*context, source, destination));
        ReportGLChildValue("active", RenderTexture::GetActive(0) == destination);
        ReportGLChildValue("draws", device->GetFrameStats().GetCounters().drawCalls);
        ReportGLChildValue("channels", GetBuiltinCopyMaterial(false)->SetPass(0, *context));
        ReportGLChildValue("shaderActive", device->IsShaderActive(2));
        // Sixteen bytes hold 2 x 2 texels of 4 bytes, hence the 8 for one row below. The readback
        // writes through the raw pointer, so the vector must not be resized before its bytes are
        // reported.
        std::vector<uint8_t> pixels(2 * 2 * 4);
        GfxImageDestination image{pixels.data(), 2, 2, 8, 4};
        ReportGLChildValue("readback", device->ReadbackImage(&image, 0, 0, 2, 2, 0, 0));
        ReportGLChildValue("pixels", Pixels(pixels));
        device->EndFrame();
        // The blit left the destination active, so it is released from that role before it is
        // destroyed.
        RenderTexture::SetActive(nullptr);
        // The material is fetched while the mapper is still installed. It goes first in the list
        // and the shader it was made from last; the mapper leaves its slot before it is destroyed
        // too.
        Material* material = GetBuiltinCopyMaterial(false);
        for (Object* object : std::initializer_list<Object*>{material, destination, source, shader})
            if (object != nullptr)
                DestroyObjectInstance(object);
        GlobalManagerSlots::ClearManager(mapper);
        DestroyObjectInstance(mapper);
    }
}

TEST(GraphicsBlitGL, ABlitCopiesATexturePixelForPixel)
{
    const GLChildResult result =
        RunGLChildTest("GraphicsBlitGLChild.DISABLED_Scenario", {"EGL_PLATFORM=surfaceless", "SORVI_GL_ARGS="});
    // A child that crashed or failed stops the test here, before missing values are compared.
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.Get("blit"), "1") << result.output;
    EXPECT_EQ(result.Get("active"), "1");
    EXPECT_EQ(result.Get("readback"), "1");
    EXPECT_EQ(result.Get("pixels"), "255,0,0,255,0,255,0,255,0,0,255,255,255,255,255,255,") << result.output;
}
} // namespace

// Custom render textures drawn on the OpenGL device (Mesa's llvmpipe through
// surfaceless EGL), in a child process of its own.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Shaders/Tests/ShaderTestSupport.h"
#include "Runtime/Rendering/Tests/GLChildDevice.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Runtime/Rendering/TextureDrawing/CustomRenderTexture.h"
#include "Runtime/Rendering/TextureDrawing/CustomRenderTextureManager.h"
#include "Tools/ShaderWriter/SampleShaders.h"
// The child-process runner; its definitions come with the render texture tests
// of this program.
#include "Runtime/GfxDevice/opengles/Tests/GLTestProcess.h"

namespace
{
// Adds a class only when its name is not yet in the registry, so another registration function
// that lists the same classes can run before this one.
void RegisterCustomTextureGLClasses(TypeRegistry& registry)
{
    for (auto [name, add] : {std::pair{"Shader", &Shader::RegisterClass},
                             {"Material", &Material::RegisterClass},
                             {"RenderTexture", &RenderTexture::RegisterClass},
                             {"CustomRenderTexture", &CustomRenderTexture::RegisterClass}})
        if (registry.FindByName(name) == nullptr)
            add(registry);
}
// Constructing this namespace-scope object hands the function over during static initialisation,
// so no test has to call it.
const TypeSystemTestRegistration s_Registration(&RegisterCustomTextureGLClasses);

constexpr int kSize = 64;

// The texture's pixel (x, y) as "r,g,b,a".
std::string PixelOf(GfxDevice& device, RenderTexture* texture, int x, int y)
{
    // The readback takes its pixels from the active target. The texture stays active on return, so
    // callers set the target to null before they destroy it.
    RenderTexture::SetActive(texture);
    std::vector<uint8_t> pixels(size_t(kSize * kSize * 4));
    GfxImageDestination image{pixels.data(), kSize, kSize, kSize * 4, 4};
    if (!device.ReadbackImage(&image, 0, 0, kSize, kSize, 0, 0))
        return "no readback";
    // Rows are tightly packed, 64 texels of 4 bytes. Pixel (8, 32) starts at byte (32 * 64 + 8) *
    // 4 = 8224.
    const uint8_t* p = &pixels[size_t(y * kSize + x) * 4];
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," + std::to_string(p[3]);
}

// Sets every property before the awake call, then requests the initialisation. Nothing is drawn
// here: the request waits for the manager's next FrameUpdate. On-demand mode means later updates
// also happen only when asked for. The caller destroys the result.
CustomRenderTexture* NewCustomTexture(const char* name, Material* material, const ColorRGBA& initColor,
                                      bool doubleBuffered)
{
    CustomRenderTexture* texture = Object::Produce<CustomRenderTexture>();
    texture->SetName(name);
    texture->SetWidth(kSize);
    texture->SetHeight(kSize);
    texture->SetColorFormat(0); // ARGB32
    texture->SetSRGBReadWrite(false);
    texture->SetMaterial(material);
    texture->SetUpdateMode(kCustomRenderTextureOnDemand);
    texture->SetInitializationColor(initColor);
    texture->SetDoubleBuffered(doubleBuffered);
    texture->OnCreatedOrLoaded(kAwakeModeDefault);
    texture->Initialize();
    return texture;
}

// Draws the scenario and reports pixels as named strings; the parent test below does the
// comparing. The DISABLED_ prefix keeps GoogleTest from running it in an ordinary pass, and the
// parent starts it by its full name. The device object is declared first, so it outlives all the
// textures, materials and shaders destroyed in the inner block.
TEST(CustomRenderTextureGLChild, DISABLED_Scenario)
{
    GLChildDevice gl;
    GfxDevice* device = gl.Get();
    ASSERT_NE(device, nullptr);
    {
        CustomRenderTextureManager& manager = GetCustomRenderTextureManager();
        device->BeginFrame();

        // Blue, then red over the left half.
        Shader* colorShader = LoadTestShader(MakeCustomRenderTextureShaderText("Zone Color", "fragColor = _Color;"));
        Material* red = Material::CreateMaterial(colorShader, 0);
        FastPropertyName color;
        color.Init("_Color");
        red->SetColor(color, ColorRGBA(1, 0, 0, 1));
        CustomRenderTexture* halves = NewCustomTexture("Halves", red, ColorRGBA(0, 0, 1, 1), false);
        // A centre of 0.25 and a width of 0.5 cover x from 0 to 0.5, which is columns 0 to 31.
        // Column 8 therefore turns red, while column 56 keeps the blue of the initialisation.
        UpdateZoneInfo left;
        left.updateZoneCenter = Vector3f(0.25f, 0.5f, 0.5f);
        left.updateZoneSize = Vector3f(0.5f, 1.0f, 1.0f);
        halves->SetUpdateZones(&left, 1);
        halves->Update(1);
        // Runs the pending initialisation and the update in one call. The blue fill has to come
        // first, or it would cover the red half.
        manager.FrameUpdate(true);
        ReportGLChildValue("left", PixelOf(*device, halves, 8, 32));
        ReportGLChildValue("right", PixelOf(*device, halves, 56, 32));
        RenderTexture::SetActive(nullptr);
        DestroyObjectInstance(halves);

        // Double buffered: each update adds 0.25 to the previous result.
        Shader* addShader = LoadTestShader(MakeCustomRenderTextureShaderText(
            "Zone Add", "fragColor = texture(_SelfTexture2D, globalTexcoord.xy) + vec4(0.25);"));
        Material* add = Material::CreateMaterial(addShader, 0);
        CustomRenderTexture* accumulated = NewCustomTexture("Accumulated", add, ColorRGBA(0, 0, 0, 0), true);
        manager.FrameUpdate(true); // the second buffer is made and both are initialised
        // Both updates run in the next FrameUpdate, each reading the result of the one before.
        // From 0, the first gives 0.25 and the second 0.5, so the two buffers end one step apart:
        // the texture holds the first result and the second buffer the newer one.
        accumulated->Update(2);
        manager.FrameUpdate(true);
        RenderTexture* second = accumulated->GetSecondBuffer();
        ReportGLChildValue("secondName", second != nullptr ? second->GetName() : "none");
        ReportGLChildValue("second", PixelOf(*device, second, 32, 32));
        ReportGLChildValue("texture", PixelOf(*device, accumulated, 32, 32));
        RenderTexture::SetActive(nullptr);
        device->EndFrame();
        DestroyObjectInstance(accumulated);
        // Each material goes before the shader it was created from.
        for (Object* object : std::initializer_list<Object*>{add, addShader, red, colorShader})
            DestroyObjectInstance(object);
        manager.Shutdown();
    }
}

// Each channel of "r,g,b,a" within one of the expected value.
bool Near(const std::string& pixel, int r, int g, int b, int a)
{
    // Text without four numbers, such as "no readback", fails the sscanf count and is never
    // compared.
    int values[4] = {-100, -100, -100, -100};
    if (sscanf(pixel.c_str(), "%d,%d,%d,%d", &values[0], &values[1], &values[2], &values[3]) != 4)
        return false;
    const int expected[4] = {r, g, b, a};
    for (int i = 0; i < 4; ++i)
        if (std::abs(values[i] - expected[i]) > 1)
            return false;
    return true;
}

TEST(CustomRenderTextureGL, ZonesAndTheDoubleBufferDrawWhatTheyShould)
{
    const GLChildResult result =
        RunGLChildTest("CustomRenderTextureGLChild.DISABLED_Scenario", {"EGL_PLATFORM=surfaceless", "SORVI_GL_ARGS="});
    // Stops here if the child failed, since its reported values would then mean nothing; the
    // child's output is printed instead.
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.Get("left"), "255,0,0,255") << result.output;
    EXPECT_EQ(result.Get("right"), "0,0,255,255") << result.output;
    EXPECT_EQ(result.Get("secondName"), "Accumulated_2");
    // Quarter steps do not fall on whole bytes: 0.5 * 255 is 127.5 and 0.25 * 255 is 63.75, so a
    // rounding difference of one is accepted. The zone colours use only 0 and 1, which convert
    // exactly and are compared as text.
    EXPECT_TRUE(Near(result.Get("second"), 128, 128, 128, 128)) << result.Get("second") << result.output;
    EXPECT_TRUE(Near(result.Get("texture"), 64, 64, 64, 64)) << result.Get("texture");
}
} // namespace

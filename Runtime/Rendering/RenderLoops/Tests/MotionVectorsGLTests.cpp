// The object motion pass of the motion vector shader drawn on the OpenGL
// device (Mesa's llvmpipe through surfaceless EGL) into a motion vector
// texture (colour format 13), in a child process of its own.

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Shaders/Tests/ShaderTestSupport.h"
#include "Runtime/Rendering/Tests/GLChildDevice.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Tools/ShaderWriter/DeferredShaders.h"

namespace
{
constexpr int kTargetSize = 64;
constexpr int kRTFormatRGHalf = 13;
constexpr int kQuads = 2;
constexpr int kImageRGBAFloat = 20;

// These are the classes the scenario creates objects of: the shader, its material and the render
// texture it draws into.
void RegisterMotionGLClasses(TypeRegistry& registry)
{
    RegisterMissingTestClasses(registry, {{"Shader", &Shader::RegisterClass},
                                          {"Material", &Material::RegisterClass},
                                          {"RenderTexture", &RenderTexture::RegisterClass}});
}
// Being a static object, it hands the function over during static initialisation, before main
// starts a test.
const TypeSystemTestRegistration s_Registration(&RegisterMotionGLClasses);

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

// The six faces of the unit cube around the origin.
void DrawUnitCube(GfxDevice& device, int channels)
{
    // The count comes straight from SetPass and may be negative; cast as it is, -1 would become
    // the mask 0xFFFFFFFF, so a negative value is turned into no channels.
    device.ImmediateBegin(kQuads, uint32_t(channels < 0 ? 0 : channels));
    for (int axis = 0; axis < 3; ++axis)
        for (const float side : {-0.5f, 0.5f})
        {
            // Taking the other two axes in cyclic order (x: y, z; y: z, x; z: x, y) makes u cross
            // v point along the positive axis, so one corner table gives the right winding on all
            // three axes.
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
            for (int i = 0; i < 4; ++i)
            {
                // Counter-clockwise seen from outside on either side.
                const float* c = corners[side > 0 ? i : 3 - i];
                float p[3];
                // For axis 2, side -0.5 and i 0, c is corners[3], (-0.5, 0.5), which gives the
                // vertex (-0.5, 0.5, -0.5).
                p[axis] = side;
                p[u] = c[0];
                p[v] = c[1];
                device.ImmediateVertex(p[0], p[1], p[2]);
            }
        }
    device.ImmediateEnd();
}

std::string Number(float value)
{
    char text[32];
    // Seven decimals are far finer than the 0.0005 the parent test allows.
    std::snprintf(text, sizeof(text), "%.7f", double(value));
    return text;
}

// One draw of the cube at (x, 0, 5) whose previous position was (0, 0, 5),
// seen by a camera at the origin (fov 60, square target); the motion at the
// centre pixel and at a corner, which the cube does not cover.
void ReportMotion(const char* name, float x, float forceNoMotion, GfxDevice& device, Material& material,
                  ShaderGlobalState& global, RenderTexture& target)
{
    RenderTexture::SetActive(&target);
    const ColorRGBA zero(0, 0, 0, 0);
    // The three draws share one target, so colour and depth start afresh for each; the corner
    // check relies on the zero colour.
    device.Clear(3, &zero, 1.0f, 0);
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.0f, 0.3f, 1000.0f);
    // Changes the projection in place for the device, so it has to come before the multiplication
    // below: the motion matrices must hold the same projection the cube is drawn with.
    device.CalculateDeviceProjectionMatrix(&projection, GetGraphicsCaps().usesOpenGLConventions, false);
    Matrix4x4f view;
    // View space looks down negative z, so the flip brings the cube from world z 5 to view z -5,
    // in front of the camera.
    view.SetScale(Vector3f(1, 1, -1));
    Matrix4x4f viewProjection;
    MultiplyMatrices4x4(projection, view, viewProjection);
    device.SetProjectionMatrix(&projection);
    device.SetViewMatrix(&view);
    const Matrix4x4f world = Translation(x, 0, 5);
    device.SetWorldMatrix(&world);
    FastPropertyName previousVP, nonJitteredVP, previousM, force, bias;
    previousVP.Init("_PreviousVP");
    nonJitteredVP.Init("_NonJitteredVP");
    previousM.Init("_PreviousM");
    force.Init("_ForceNoMotion");
    bias.Init("_MotionVectorDepthBias");
    // Both frames get the same view projection, so the camera adds no motion and what is left
    // comes from the difference between the world matrix and _PreviousM.
    global.properties.SetMatrix(previousVP, viewProjection);
    global.properties.SetMatrix(nonJitteredVP, viewProjection);
    global.properties.SetMatrix(previousM, Translation(0, 0, 5));
    global.properties.SetFloat(force, forceNoMotion);
    global.properties.SetFloat(bias, -0.001f);
    // SetPass is evaluated as an argument, so it runs after the globals above are set and before
    // the immediate batch is opened.
    DrawUnitCube(device, material.SetPass(0, global));

    std::vector<float> pixels(size_t(kTargetSize * kTargetSize * 4));
    // A row is 64 pixels of four floats, 16 bytes each, so the pitch is 1024 bytes.
    GfxImageDestination image{reinterpret_cast<uint8_t*>(pixels.data()), kTargetSize, kTargetSize, kTargetSize * 16,
                              kImageRGBAFloat};
    if (!device.ReadbackImage(&image, 0, 0, kTargetSize, kTargetSize, 0, 0))
    {
        // Reported under the bare name, so the ".x" value stays absent and the parent test stops
        // at its Has check.
        ReportGLChildValue(name, "unread");
        return;
    }
    // Pixel (32, 32) starts at float (32 * 64 + 32) * 4 = 8320. Its centre lies 1/64 off the axis
    // in clip space, about 0.04 units at z 4.5, well inside the front face, which spans x -0.4 to
    // 0.6 when moved.
    const size_t centre = size_t((kTargetSize / 2 * kTargetSize + kTargetSize / 2) * 4);
    ReportGLChildValue((std::string(name) + ".x").c_str(), Number(pixels[centre]));
    ReportGLChildValue((std::string(name) + ".y").c_str(), Number(pixels[centre + 1]));
    // The larger magnitude of the two channels, so that a single zero proves both are zero.
    ReportGLChildValue((std::string(name) + ".corner").c_str(),
                       Number(std::max(std::abs(pixels[0]), std::abs(pixels[1]))));
}

// The DISABLED_ prefix keeps googletest from running this in an ordinary pass; the test below
// starts it by its full name in a child process and checks the values it reports.
TEST(MotionVectorsGLChild, DISABLED_Scenario)
{
    GLChildDevice gl;
    GfxDevice* device = gl.Get();
    ASSERT_NE(device, nullptr);
    ShaderText text = MakeMotionVectorsShaderText();
    text.platforms = {kShaderPlatformGLCore};
    Shader* shader = LoadTestShader(text);
    // Without a shader there is no material, the draws are skipped and the parent test misses
    // their values.
    Material* material = shader != nullptr ? Material::CreateMaterial(shader, 61) : nullptr;
    RenderTexture* target = Object::Produce<RenderTexture>();
    // Size and formats are set before the texture is awakened and created, since creation works
    // from them.
    target->SetWidth(kTargetSize);
    target->SetHeight(kTargetSize);
    target->SetColorFormat(kRTFormatRGHalf);
    target->SetDepthFormat(kDepthFormat24);
    target->OnCreatedOrLoaded(kAwakeModeDefault);
    target->CreateIfNeeded();
    ReportGLChildValue("format13", GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatRGHalf] ? 1 : 0);
    if (material != nullptr)
    {
        device->BeginFrame();
        ShaderGlobalState& global = *gl.Context();
        ReportMotion("moved", 0.1f, 0.0f, *device, *material, global, *target);
        ReportMotion("still", 0.0f, 0.0f, *device, *material, global, *target);
        ReportMotion("forced", 0.1f, 1.0f, *device, *material, global, *target);
        device->EndFrame();
    }
    // The target is taken out of use before it is destroyed, and the material goes before the
    // shader it was made from.
    RenderTexture::SetActive(nullptr);
    for (Object* object : std::initializer_list<Object*>{material, target, shader})
        if (object != nullptr)
            DestroyObjectInstance(object);
}

// The cube in front moved by x 0.1: its front face at z 4.5 moved by
// 0.1 / 4.5 × cot 30° in clip x over w, halved: 0.0192450. Unmoved, or with
// forced no motion, it writes none; the background stays cleared.
TEST(MotionVectorsGL, AMovedCubeWritesItsHalvedClipSpaceMotion)
{
    const GLChildResult result =
        RunGLChildTest("MotionVectorsGLChild.DISABLED_Scenario", {"EGL_PLATFORM=surfaceless", "SORVI_GL_ARGS="});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.Get("format13"), "1") << result.output;
    const struct
    {
        const char* name;
        double x;
    } cases[] = {{"moved", 0.0192450}, {"still", 0.0}, {"forced", 0.0}};
    for (const auto& c : cases)
    {
        // Checked before std::stod, which throws on text that is not a number.
        ASSERT_TRUE(result.Has(std::string(c.name) + ".x")) << c.name << "\n" << result.output;
        // The tolerance still tells the depths apart: motion taken at the cube's centre, z 5,
        // would be 0.0173205, off by 0.0019.
        EXPECT_NEAR(std::stod(result.Get(std::string(c.name) + ".x")), c.x, 0.0005) << c.name;
        EXPECT_NEAR(std::stod(result.Get(std::string(c.name) + ".y")), 0.0, 0.0005) << c.name;
        // Compared exactly, because the cube never reaches the corner and the clear wrote a plain
        // zero.
        EXPECT_EQ(std::stod(result.Get(std::string(c.name) + ".corner")), 0.0) << c.name;
    }
}
} // namespace

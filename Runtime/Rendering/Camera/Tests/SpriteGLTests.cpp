// A lens-flare element and a halo drawn with the built-in resource file's
// shaders on the OpenGL device (Mesa's llvmpipe through surfaceless EGL), in a
// child process of its own; each picture is checked against its projection.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceImmediate.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Objects/SerializeUtility.h"
#include "Runtime/Rendering/Camera/Effects/Flare.h"
#include "Runtime/Rendering/Camera/Effects/FlareManager.h"
#include "Runtime/Rendering/Camera/Effects/HaloManager.h"
#include "Runtime/Rendering/Sprites/SpriteVertex.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Tests/GLChildDevice.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Tools/ShaderWriter/SampleShaders.h"
// The child-process runner; its definitions come with the render texture tests
// of this program.

namespace
{
// Hands over the classes the scenario produces itself, each with its own registration function, so
// Object::Produce can be used for them in this test.
void RegisterSpriteGLClasses(TypeRegistry& registry)
{
    RegisterMissingTestClasses(registry, {{"Shader", &Shader::RegisterClass},
                                          {"Material", &Material::RegisterClass},
                                          {"Texture2D", &Texture2D::RegisterClass},
                                          {"RenderTexture", &RenderTexture::RegisterClass}});
}
// Constructed during static initialisation, so the callback is handed over ahead of the tests.
const TypeSystemTestRegistration s_Registration(&RegisterSpriteGLClasses);

// Side of the square target in pixels. It is even, so the middle of the picture falls on a pixel
// corner and the "centre" pixel (32, 32) has its own centre at 0.5 / 32 = 0.0156 in NDC.
constexpr int kSize = 64;
constexpr float kFieldOfView = 60.0f;

// Builds the shader, writes it as serialised object data and reads that back into a fresh object,
// so the picture also depends on the serialised form. OnCreatedOrLoaded has to follow the read,
// since it works on the loaded data. The caller destroys the shader.
Shader* LoadShader(const ShaderText& text)
{
    Shader* shader = Object::Produce<Shader>();
    const std::vector<uint8_t> data = WriteShaderObjectData(BuildShader(text), text.name);
    DynamicArray<uint8_t> buffer(kMemSerialization);
    buffer.Assign(data.data(), data.size());
    ReadObjectFromBuffer(*shader, buffer, 0);
    shader->OnCreatedOrLoaded(kAwakeModeLoaded);
    return shader;
}

// Draws the vertices with pass 0 of the material into the cleared target and
// reads it back (RGBA bytes).
std::vector<uint8_t> DrawSprites(GfxDevice& device, Material& material, ShaderGlobalState& context,
                                 const std::vector<SpriteVertex>& vertices, int32_t topology)
{
    const ColorRGBA black(0, 0, 0, 0);
    // CountWrongPixels takes non-black as lit, so what the previous draw left must be wiped before
    // this one.
    device.Clear(1 | 2, &black, 1.0f, 0);
    DynamicGeometryBuffer* buffer = device.GetDynamicGeometryBuffer();
    DynamicGeometryChunkHandle chunk;
    // Zero-filled, 64 * 64 * 4 = 16384 bytes. If no chunk can be had, this black picture is
    // returned: the flare checks then fail, while for the halo just the centre check notices.
    std::vector<uint8_t> pixels(size_t(kSize * kSize * 4));
    if (buffer == nullptr ||
        !buffer->GetChunk(int32_t(sizeof(SpriteVertex)), int32_t(vertices.size()), 0, topology, &chunk))
        return pixels;
    // The vertices have to be in the chunk before ReleaseChunk, which is told how many were
    // written; the draw below then reads the same chunk.
    std::copy(vertices.begin(), vertices.end(), static_cast<SpriteVertex*>(chunk.vertexData));
    buffer->ReleaseChunk(chunk, int32_t(vertices.size()), 0);
    // Both builders give positions in view space, so the scope must stay alive across the draw; it
    // ends when the function returns.
    const ViewSpaceDrawScope scope(device, false);
    // The pass must be set before the draw, which needs the vertex channels it returns.
    const int channels = material.SetPass(0, context);
    const int32_t count = int32_t(vertices.size());
    // Quads are drawn with six indices for four vertices, so the flare's 4 vertices give 4 / 4 * 6
    // = 6. The halo's strip passes 0 indices.
    DrawSpriteRange(device, chunk, uint32_t(channels), 0, count, topology == kTopologyQuads ? count / 4 * 6 : 0);
    GfxImageDestination image{pixels.data(), kSize, kSize, kSize * 4, 4};
    device.ReadbackImage(&image, 0, 0, kSize, kSize, 0, 0);
    return pixels;
}

// Pixels whose centre lies inside (or outside) the centred square of the half
// side in NDC and that are not the expected colour; those within half a pixel
// of its edge are not counted.
int CountWrongPixels(const std::vector<uint8_t>& pixels, float halfSide, bool insideLit)
{
    int wrong = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            // Pixel centre in NDC: x = 0 gives 0.5 / 64 * 2 - 1 = -0.984 and x = 63 gives +0.984.
            const float nx = (x + 0.5f) / kSize * 2 - 1;
            const float ny = (y + 0.5f) / kSize * 2 - 1;
            // The larger of the two axis distances makes the test shape a square: negative inside,
            // positive outside.
            const float distance = std::max(std::abs(nx), std::abs(ny)) - halfSide;
            // NDC spans 2 over 64 pixels, so a factor of 32 turns the distance into pixels. For
            // the flare's half side 0.866, the column x = 59 lies at 0.859, which is 0.2 pixels
            // from the edge, and is skipped; x = 60 at 0.891 is 0.8 pixels outside and must be
            // black.
            if (std::abs(distance) * kSize / 2 < 0.5f)
                continue;
            const uint8_t* p = &pixels[size_t(y * kSize + x) * 4];
            const bool lit = p[0] != 0 || p[1] != 0 || p[2] != 0;
            // Outside, any colour is wrong. Inside, a pixel is judged just when insideLit is set,
            // and then it must be full white. Alpha is not looked at.
            if (distance > 0 ? lit : (insideLit && !(p[0] == 255 && p[1] == 255 && p[2] == 255)))
                ++wrong;
        }
    return wrong;
}

// Runs in the child process: the DISABLED_ prefix keeps it out of an ordinary run, and the test
// below starts it by name. It reports its measurements as named values and leaves judging them to
// the parent.
TEST(SpriteGLChild, DISABLED_Scenario)
{
    GLChildDevice gl;
    ASSERT_NE(gl.Get(), nullptr);
    GfxDevice* device = gl.Get();
    ShaderGlobalState* context = gl.Context();
    {
        // All texels are white, so sampling adds no pattern of its own and the picture shows the
        // geometry and the shader.
        Texture2D* white = Object::Produce<Texture2D>();
        white->Reset();
        white->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 1);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                white->SetPixel(0, x, y, ColorRGBA(1, 1, 1, 1));
        white->Apply(false, false);
        // The one white texture serves both property names, set in the global state that SetPass
        // is given later.
        for (const char* name : {"_FlareTexture", "_HaloFalloff"})
        {
            FastPropertyName id;
            id.Init(name);
            context->properties.SetTexture(id, white);
        }
        RenderTexture* target = Object::Produce<RenderTexture>();
        target->SetWidth(kSize);
        target->SetHeight(kSize);
        // The size has to be set before this call, as the target is made from it.
        target->OnCreatedOrLoaded(kAwakeModeDefault);
        Shader* flareShader = LoadShader(MakeLensFlareShaderText());
        Shader* haloShader = LoadShader(MakeHaloShaderText());
        Material* flareMaterial = Material::CreateMaterial(flareShader, 0);
        Material* haloMaterial = Material::CreateMaterial(haloShader, 0);

        device->BeginFrame();
        RenderTexture::SetActive(target);
        const RectInt viewport{0, 0, kSize, kSize};
        device->SetViewport(&viewport);
        Matrix4x4f projection;
        // Aspect 1 suits the square target and lets one tangent, tan 30 degrees = 0.577, describe
        // both axes.
        projection.SetPerspective(kFieldOfView, 1.0f, 0.3f, 1000.0f);
        device->SetProjectionMatrix(&projection);
        const float tanHalf = std::tan(kFieldOfView * 0.5f * 3.14159265f / 180.0f);

        // One whole-texture element of size 50 without zoom at view depth -10:
        // a square of half side 50 x 10 / 100 = 5 at that depth.
        FlareGeometryInput flare{};
        // With an identity view, the world position given below is also the view position.
        flare.view.SetIdentity();
        flare.inverseView.SetIdentity();
        flare.brightness = 1;
        flare.color = ColorRGBA(1, 1, 1, 1);
        flare.textureLayout = 2;
        flare.position = Vector3f(0, 0, -10);
        // Half a texel of the 4 texel wide white texture: 0.5 / 4 = 0.125.
        flare.halfTexelU = flare.halfTexelV = 0.125f;
        FlareElement element;
        element.m_Size = 50;
        element.m_Color = ColorRGBA(1, 1, 1, 1);
        flare.elements.push_back(element);
        // BuildFlareVertices writes through a bare pointer, so the four vertices of the element's
        // quad must exist beforehand.
        std::vector<SpriteVertex> vertices(4);
        BuildFlareVertices(flare, vertices.data());
        const std::vector<uint8_t> flarePixels =
            DrawSprites(*device, *flareMaterial, *context, vertices, kTopologyQuads);
        // 5 / (10 * 0.577) = 0.866 in NDC, about 27.7 of the 32 pixels between the centre and the
        // border, so the square's edge lies inside the picture and both of its sides are tested.
        const float flareHalf = 5.0f / (10.0f * tanHalf);
        ReportGLChildValue("flareWrong", CountWrongPixels(flarePixels, flareHalf, true));
        // The red byte of pixel (32, 32), at offset (32 * 64 + 32) * 4 = 8320.
        ReportGLChildValue("flareCentre", int(flarePixels[size_t((kSize / 2 * kSize + kSize / 2) * 4)]));

        // A halo of size 1 at view depth -10 in full colour: its ring is the
        // square of half side 1 at that depth; the centre lies nearer.
        HaloEntry halo;
        halo.viewPosition = Vector3f(0, 0, -10);
        halo.color = ColorRGBA32(255, 255, 255, 255);
        halo.size = 1;
        // Room for the halo's 21 vertices, again needed before the builder writes through the
        // pointer.
        vertices.resize(21);
        BuildHaloVertices(halo, Vector3f(), false, vertices.data());
        const std::vector<uint8_t> haloPixels =
            DrawSprites(*device, *haloMaterial, *context, vertices, kTopologyTriangleStrip);
        // 1 / (10 * 0.577) = 0.173 in NDC, about 5.5 pixels from the centre. The halo's inside
        // need not be full white, so here just the surroundings must be black.
        ReportGLChildValue("haloOutside", CountWrongPixels(haloPixels, 1.0f / (10.0f * tanHalf), false));
        ReportGLChildValue("haloCentre", int(haloPixels[size_t((kSize / 2 * kSize + kSize / 2) * 4)]));
        device->EndFrame();
        // The target must stop being the active one before it is destroyed below.
        RenderTexture::SetActive(nullptr);
        // Users go before what they use: the materials before their shaders, and the target and
        // the texture last.
        for (Object* object :
             std::initializer_list<Object*>{flareMaterial, haloMaterial, flareShader, haloShader, target, white})
            DestroyObjectInstance(object);
    }
}

// Starts the scenario in a child process and compares the values it reported, as text. The child's
// output goes with each failure message.
TEST(SpriteGL, AFlareElementAndAHaloCoverTheirProjectedSquares)
{
    const GLChildResult result =
        RunGLChildTest("SpriteGLChild.DISABLED_Scenario", {"EGL_PLATFORM=surfaceless", "SORVI_GL_ARGS="});
    // A child that failed or crashed ends the test here, since its values would mean nothing.
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.Get("flareWrong"), "0") << result.output;
    EXPECT_EQ(result.Get("flareCentre"), "255") << result.output;
    EXPECT_EQ(result.Get("haloOutside"), "0") << result.output;
    // This is the check that notices a halo that drew nothing, because an all-black picture also
    // gives haloOutside = 0.
    EXPECT_NE(result.Get("haloCentre"), "0") << "the centre is brighter than black" << result.output;
}
} // namespace

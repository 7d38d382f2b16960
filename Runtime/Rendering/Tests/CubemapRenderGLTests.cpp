// A composed scene rendered from its camera into the six faces of a cubemap
// on the OpenGL device (Mesa's llvmpipe through surfaceless EGL), in a child
// process of its own; the faces are read back and looked up by direction as
// OpenGL samples a cube texture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Rendering/Camera/Tests/BlitCopyShader.h"
#include "Runtime/Rendering/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Rendering/Lighting/Light.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Mesh/MeshFilter.h"
#include "Runtime/Rendering/Renderers/MeshRenderer.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Tests/ComposedGLChildScene.h"
#include "Runtime/Rendering/Tests/GLChildDevice.h"
#include "Runtime/Rendering/Textures/Cubemap.h"

namespace
{
// Renders one scene into the six faces of a cubemap in a child process and checks the pixels in
// the parent. The child scenario renders twice, into a cube render texture and into a readable
// Cubemap, and reports each face as hex text under a name such as "texture4". The parent test
// starts the child, decodes the faces and looks up the texel for chosen directions from the
// camera. Both sides share the size, the positions and the scene description, so these have to
// agree.
void RegisterCubemapGLClasses(TypeRegistry& registry)
{
    RegisterMissingTestClasses(registry, {{"Mesh", &Mesh::RegisterClass},
                                          {"MeshFilter", &MeshFilter::RegisterClass},
                                          {"MeshRenderer", &MeshRenderer::RegisterClass},
                                          {"Light", &Light::RegisterClass},
                                          {"Texture2D", &Texture2D::RegisterClass},
                                          {"ScriptMapper", &ScriptMapper::RegisterClass},
                                          {"Cubemap", &Cubemap::RegisterClass}});
}
const TypeSystemTestRegistration s_Registration(&RegisterCubemapGLClasses);

// Edge of a face in texels. The child renders with it and the parent derives byte counts and texel
// positions from it.
constexpr int kSize = 64;

// The sample game's first scene: its camera (solid background), an orange
// unlit cube and a grey lit sphere, both ahead of the camera.
constexpr float kCamera[3] = {0, 1, -10};
// Repeats the Cube position of kDescription, as kCamera and kSphere repeat theirs; a change to one
// needs the same change in the other, or the lookups aim beside the object.
constexpr float kCube[3] = {-2, 0, 0};
constexpr float kSphere[3] = {0, 0, 0};
const char* const kDescription = "product Cubemap\n"
                                 "shader \"Sample/Unlit Color\" unlit\n"
                                 "shader \"Sample/Lit Color\" lit\n"
                                 "material Orange \"Sample/Unlit Color\" color 1 0.5 0.2 1\n"
                                 "material Grey \"Sample/Lit Color\" color 0.8 0.8 0.8 1\n"
                                 "scene Assets/Scenes/Cubemap.sorvi\n"
                                 "object \"Main Camera\" position 0 1 -10 clear 2 msaa 0 components Camera\n"
                                 "object \"Directional Light\" rotation 50 -30 0 light 1 components Light\n"
                                 "object Cube position -2 0 0 rotation 0 45 0 mesh Cube material Orange components "
                                 "MeshFilter MeshRenderer\n"
                                 "object Sphere position 0 0 0 mesh Sphere material Grey components MeshFilter "
                                 "MeshRenderer\n";

// Two digits per byte, high half first, so 49 becomes "31". Pixels travel as text because the
// child reports its values in its output.
std::string Hex(const uint8_t* bytes, size_t count)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(count * 2);
    for (size_t i = 0; i < count; ++i)
    {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

// The inverse of Hex. The text must be pairs of hex digits: std::stoi throws on a pair it cannot
// read, and an odd last character is dropped.
std::vector<uint8_t> Unhex(const std::string& text)
{
    std::vector<uint8_t> bytes(text.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(std::stoi(text.substr(i * 2, 2), nullptr, 16));
    return bytes;
}

// Gives the scenario a suite name of its own, which the parent test uses to pick it.
class CubemapGLChild : public CameraTest
{
};

// The DISABLED_ prefix keeps an ordinary test run from executing this; the parent names it
// explicitly. It reports values and leaves most of the judging to the parent.
TEST_F(CubemapGLChild, DISABLED_Scenario)
{
    {
        // Lives in an inner block so that the scene is torn down before the fixture's own device
        // is made current again at the end.
        ComposedGLChildScene scene("Cubemap", kDescription);
        GfxDevice* gfx = scene.Device();
        ASSERT_NE(gfx, nullptr);
        const std::string& complaint = scene.Complaint();
        ReportGLChildValue("complaint", complaint.empty() ? "none" : complaint);
        const std::vector<Camera*> cameras = GetCameraRegistry()->GetAllCameras();
        ReportGLChildValue("cameras", (long long)cameras.size());
        // Without a loaded scene and its one camera nothing is rendered; the parent stops at the
        // reported complaint or camera count.
        if (complaint.empty() && cameras.size() == 1)
        {
            Camera& camera = *cameras[0];
            gfx->BeginFrame();
            RenderTexture* cube = Object::Produce<RenderTexture>();
            // Size, dimension and format are set before OnCreatedOrLoaded, which completes the
            // object.
            cube->SetWidth(kSize);
            cube->SetHeight(kSize);
            cube->SetDimension(kTexDimCube);
            cube->SetColorFormat(0);
            cube->OnCreatedOrLoaded(kAwakeModeDefault);
            // 63 has the six lowest bits set, one for each face.
            ReportGLChildValue("rendered", (long long)camera.RenderToCubemap(cube, 63, 0, 0));
            // One buffer serves all faces in turn, as Hex turns its content into text before the
            // next read overwrites it.
            std::vector<uint8_t> pixels(size_t(kSize * kSize * 4));
            for (int face = 0; face < 6; ++face)
            {
                // Makes this face the active target, which is what the readback below reads.
                RenderTexture::SetActive(cube, 0, face);
                GfxImageDestination image{pixels.data(), kSize, kSize, kSize * 4, 4};
                const bool read = gfx->ReadbackImage(&image, 0, 0, kSize, kSize, 0, 0);
                ReportGLChildValue(("texture" + std::to_string(face)).c_str(),
                                   read ? Hex(pixels.data(), pixels.size()) : "none");
            }
            // The cube texture is destroyed further down, so it must not stay the active target.
            RenderTexture::SetActive(nullptr);

            // A readable RGBA32 cubemap receives the same faces.
            Cubemap* cubemap = Object::Produce<Cubemap>();
            // Four bytes per texel, the same layout as the readback above, so the parent can
            // decode and check both kinds alike.
            cubemap->InitTexture(kSize, kSize, kTexFormatRGBA32, 0, 6, 1);
            cubemap->SetIsReadable(true);
            ReportGLChildValue("renderedCubemap", (long long)camera.RenderToCubemap(cubemap, 63, 0, 0));
            for (int face = 0; face < 6; ++face)
                ReportGLChildValue(("cubemap" + std::to_string(face)).c_str(),
                                   Hex(cubemap->GetImageAddress(face), size_t(kSize * kSize * 4)));
            gfx->EndFrame();
            DestroyObjectInstance(cubemap);
            DestroyObjectInstance(cube);
        }
    }
    // The fixture's teardown runs after this and expects its own device on the thread.
    SetGfxDeviceForThread(&device);
}

// The texel OpenGL samples for a direction: the major axis picks the face,
// and the face's (sc, tc) give the coordinates (OpenGL's
// face-selection table); rows count from t = 0.
const uint8_t* Lookup(const std::vector<std::vector<uint8_t>>& faces, double x, double y, double z)
{
    // For the cube, (-2, -1, 10): z is largest and positive, so face 4 with sc = -2, tc = 1, ma =
    // 10. Then s = 0.4 and t = 0.55, which gives column 25 and row 35 of 64. The direction must
    // not be all zero, as `ma` divides.
    const double ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    int face;
    double sc, tc, ma;
    // On a tie x wins over y and z, and y wins over z, so a direction along an edge or corner
    // still gets exactly one face.
    if (ax >= ay && ax >= az)
    {
        face = x > 0 ? 0 : 1;
        sc = x > 0 ? -z : z;
        tc = -y;
        ma = ax;
    }
    else if (ay >= az)
    {
        face = y > 0 ? 2 : 3;
        sc = x;
        tc = y > 0 ? z : -z;
        ma = ay;
    }
    else
    {
        face = z > 0 ? 4 : 5;
        sc = z > 0 ? x : -x;
        tc = -y;
        ma = az;
    }
    const double s = (sc / ma + 1) / 2, t = (tc / ma + 1) / 2;
    // s and t run from 0 to 1 inclusive; at exactly 1 the product is 64, and min brings it back to
    // the last texel, 63.
    const int column = std::min(kSize - 1, int(s * kSize)), row = std::min(kSize - 1, int(t * kSize));
    return &faces[size_t(face)][size_t(row * kSize + column) * 4];
}

// Allows a difference of 1 per channel for rounding, as 0.5 * 255 = 127.5 may end as 127 or 128.
// Alpha is not compared.
bool Near(const uint8_t* pixel, int r, int g, int b)
{
    return std::abs(pixel[0] - r) <= 1 && std::abs(pixel[1] - g) <= 1 && std::abs(pixel[2] - b) <= 1;
}

std::string Describe(const uint8_t* pixel)
{
    return std::to_string(pixel[0]) + "," + std::to_string(pixel[1]) + "," + std::to_string(pixel[2]);
}

TEST(CubemapRenderGL, TheSceneLandsOnTheFacesOpenGLSamplesForEachDirection)
{
    const GLChildResult result =
        RunGLChildTest("CubemapGLChild.DISABLED_Scenario", {"EGL_PLATFORM=surfaceless", "SORVI_GL_ARGS="});
    // The output is cut because the child prints twelve faces of 32768 hex digits each.
    ASSERT_EQ(result.exitCode, 0) << result.output.substr(0, 4000);
    ASSERT_EQ(result.Get("complaint"), "none");
    ASSERT_EQ(result.GetInt("cameras"), 1);
    EXPECT_EQ(result.GetInt("rendered"), 1);
    EXPECT_EQ(result.GetInt("renderedCubemap"), 1);
    // The kinds are the prefixes of the names the child reports under, so both targets go through
    // the same checks.
    for (const char* kind : {"texture", "cubemap"})
    {
        SCOPED_TRACE(kind);
        std::vector<std::vector<uint8_t>> faces;
        for (int face = 0; face < 6; ++face)
        {
            faces.push_back(Unhex(result.Get(kind + std::to_string(face))));
            ASSERT_EQ(faces.back().size(), size_t(kSize * kSize * 4)) << "face " << face;
        }
        const uint8_t* cube = Lookup(faces, kCube[0] - kCamera[0], kCube[1] - kCamera[1], kCube[2] - kCamera[2]);
        // The Orange material's 1, 0.5, 0.2 scaled to 255. The shader is unlit, so the exact
        // colour is known.
        EXPECT_TRUE(Near(cube, 255, 128, 51)) << Describe(cube);
        const uint8_t* sphere =
            Lookup(faces, kSphere[0] - kCamera[0], kSphere[1] - kCamera[1], kSphere[2] - kCamera[2]);
        // The sphere is lit and its shade depends on the light, so the check is just that
        // something other than background is there.
        EXPECT_FALSE(Near(sphere, 49, 77, 121)) << "the sphere shows: " << Describe(sphere);
        // Beside the cube the view is background.
        const uint8_t* beside = Lookup(faces, 2, 0, 10);
        // Direction (2, 0, 10) gives s = 0.6 and t = 0.5, so column 38 and row 32 of face 4.
        EXPECT_TRUE(Near(beside, 49, 77, 121)) << Describe(beside);
        // Every other face holds only the background.
        for (int face = 0; face < 6; ++face)
        {
            // Face 4 looks along +z, where both objects lie: they are at z = 0 and the camera is
            // at z = -10.
            if (face == 4)
                continue;
            // Counts the texels that differ, so a bad face gives one failure with a number and not
            // thousands of them.
            int other = 0;
            for (size_t i = 0; i < faces[size_t(face)].size(); i += 4)
                other += !Near(&faces[size_t(face)][i], 49, 77, 121);
            EXPECT_EQ(other, 0) << "face " << face;
        }
    }
}
} // namespace

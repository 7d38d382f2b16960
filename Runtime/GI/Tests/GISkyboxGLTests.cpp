// The environment's skybox render on the OpenGL device (Mesa's llvmpipe
// through surfaceless EGL), in a child process of its own: a six-sided sky
// whose pass k is red (k + 1) / 6 shows which pass drew each cube face.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/GI/Tests/GIGLTestSupport.h"
#include "Runtime/GI/Realtime/GIEnvironment.h"
#include "Runtime/GfxDevice/opengles/Tests/GLTestProcess.h"
#include "Runtime/Rendering/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Mesh/MeshFilter.h"
#include "Runtime/Rendering/Renderers/MeshRenderer.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexturePool.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Tests/ComposedGLChildScene.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

namespace
{
constexpr int kFace = 4;
const char* const kDescription = "product Sky\n"
                                 "shader \"Test/Six Sided\" six-sided-sky\n"
                                 "material Sky \"Test/Six Sided\"\n"
                                 "scene Assets/Scenes/Sky.sorvi\n"
                                 "object Holder position 0 0 0 mesh Cube material Sky components MeshFilter "
                                 "MeshRenderer\n";

class GISkyboxGLChild : public CameraTest
{
};

TEST_F(GISkyboxGLChild, DISABLED_Scenario)
{
    {
        ComposedGLChildScene scene("Sky", kDescription);
        ASSERT_NE(scene.Device(), nullptr);
        ReportGLChildValue("complaint", scene.Complaint().empty() ? "none" : scene.Complaint());
        Material* sky = nullptr;
        for (GameObject* gameObject : scene.GameObjects())
            if (auto* renderer = ObjectCast<MeshRenderer>(gameObject->FindComponentOfType(TypeOf<MeshRenderer>())))
                sky = renderer->GetMaterial(0).Resolve();
        const GITestSupport::TemporaryPoolScope pool;
        if (sky != nullptr)
        {
            std::vector<float> cube(size_t(6 * kFace * kFace * 4), -1.0f);
            bool floatUsed = false;
            const bool rendered = RenderSkyboxToGIEnvironment(sky, kFace, cube.data(), 1.0f, floatUsed);
            ReportGLChildValue("rendered", (long long)rendered);
            // Each face's centre red and green, in thousandths.
            std::string reds, greens;
            for (int face = 0; face < 6; ++face)
            {
                const size_t centre = size_t(face * kFace * kFace + (kFace / 2) * kFace + kFace / 2) * 4;
                reds += std::to_string(int(cube[centre] * 1000.0f + 0.5f)) + " ";
                greens += std::to_string(int(cube[centre + 1] * 1000.0f + 0.5f)) + " ";
            }
            ReportGLChildValue("reds", reds);
            ReportGLChildValue("greens", greens);
        }
    }
    SetGfxDeviceForThread(&device);
}

// The faces come +X, -X, +Y, -Y, +Z, -Z; the sky's passes draw the cube's
// +Z, -Z, +X, -X, +Y, -Y faces. The reds grow with the pass, so their order
// across the faces is the pass each face was drawn with.
TEST(GISkyboxRenderGL, SixSidedSkyDrawsEachFaceWithItsOwnPass)
{
    const GLChildResult result = GITestSupport::RunHeadlessGLChild("GISkyboxGLChild.DISABLED_Scenario");
    ASSERT_EQ(result.exitCode, 0) << result.output.substr(0, 4000);
    ASSERT_EQ(result.Get("complaint"), "none");
    ASSERT_EQ(result.GetInt("rendered"), 1);
    std::vector<int> reds;
    {
        std::istringstream in(result.Get("reds"));
        for (int red = 0; in >> red;)
            reds.push_back(red);
    }
    ASSERT_EQ(reds.size(), 6u) << result.Get("reds");
    EXPECT_EQ(result.Get("greens"), "1000 1000 1000 1000 1000 1000 ") << "every face drawn";
    std::vector<int> faces = {0, 1, 2, 3, 4, 5};
    std::sort(faces.begin(), faces.end(), [&](int a, int b) { return reds[a] < reds[b]; });
    // faces[k] is the face pass k drew.
    const std::vector<int> expected = {4, 5, 0, 1, 2, 3};
    EXPECT_EQ(faces, expected) << result.Get("reds");
    EXPECT_EQ(faces[2], 0) << "+X with pass 2";
    EXPECT_EQ(faces[0], 4) << "+Z with pass 0";
}
} // namespace

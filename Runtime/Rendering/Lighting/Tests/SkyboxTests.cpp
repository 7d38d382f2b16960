// The sky: which material a camera draws, a six-sided material face by face,
// any other as the sky sphere, and the sun values the sky's passes read.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/GfxDevice/Types/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/Types/DrawBuffersTypes.h"
#include "Runtime/Rendering/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Rendering/Lighting/RenderSettings.h"
#include "Runtime/Rendering/Lighting/Skybox.h"
#include "Runtime/Rendering/Shaders/Material.h"

namespace
{
// Registers Skybox only when the ID lookup finds nothing, so a registry that already holds the
// type is left as it is.
void RegisterSkyClasses(TypeRegistry& registry)
{
    if (registry.FindByPersistentTypeID(45) == nullptr)
        Skybox::RegisterClass(registry);
}
const TypeSystemTestRegistration s_Registration(&RegisterSkyClasses);

// Each draw's first vertex and count, and the sun values at that moment.
class SkyRecordingDevice : public CameraTestDevice
{
public:
    using CameraTestDevice::CameraTestDevice;
    struct Draw
    {
        uint32_t firstVertex, vertexCount;
        Vector4f lightColor, lightDirection;
    };
    // Copies the light values for every range before handing the call on, because DrawSkybox puts
    // the old values back when it is done and a test looking afterwards would see only those. One
    // call with several ranges yields several records.
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                     uint32_t channelMask) override
    {
        int32_t color = -1, direction = -1;
        FindBuiltinVector("_LightColor0", &color);
        FindBuiltinVector("_WorldSpaceLightPos0", &direction);
        for (int32_t i = 0; i < rangeCount; ++i)
            draws.push_back({ranges[i].firstVertex, ranges[i].vertexCount, GetBuiltinParamValues().vectors[color],
                             GetBuiltinParamValues().vectors[direction]});
        CameraTestDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channelMask);
    }
    std::vector<Draw> draws;
};

class SkyboxTest : public CameraTest
{
protected:
    // The base fixture runs first, then the recorder takes over as this thread's device so that
    // later draws reach it. Shader globals are created only if none exist, and m_OwnGlobals
    // remembers that so TearDown destroys just what was made here.
    void SetUp() override
    {
        CameraTest::SetUp();
        SetGfxDeviceForThread(&sky);
        m_OwnGlobals = GetShaderGlobalState() == nullptr;
        if (m_OwnGlobals)
            CreateShaderGlobalState(false);
    }
    void TearDown() override
    {
        // The sky's buffers go first, ahead of the shader globals and the base fixture's teardown.
        ReleaseSkyboxBuffers();
        if (m_OwnGlobals)
            DestroyShaderGlobalState();
        CameraTest::TearDown();
    }
    Material* MaterialWithPasses(int passes)
    {
        return Own(Material::CreateMaterial(ShaderWithPasses("Sky", passes), 0));
    }
    SkyRecordingDevice sky{&nullDevice};
    bool m_OwnGlobals = false;
};

// Six passes is the special case: pass i draws six vertices, two triangles, starting at i * 6, so
// face 2 starts at vertex 12. Five and seven passes sit on either side of it and must both draw
// the sphere, once per pass.
TEST_F(SkyboxTest, SixUnlitPassesDrawTheCubeFaceByFaceOtherCountsTheSphere)
{
    Camera* camera = MakeCamera();
    ASSERT_TRUE(DrawSkybox(MaterialWithPasses(6), *camera));
    ASSERT_EQ(sky.draws.size(), 6u);
    for (uint32_t face = 0; face < 6; ++face)
    {
        EXPECT_EQ(sky.draws[face].firstVertex, face * 6) << "face i with pass i";
        EXPECT_EQ(sky.draws[face].vertexCount, 6u);
    }
    std::vector<float> sphere;
    BuildSkySphere(sphere);
    for (int passes : {5, 7})
    {
        sky.draws.clear();
        ASSERT_TRUE(DrawSkybox(MaterialWithPasses(passes), *camera));
        ASSERT_EQ(sky.draws.size(), size_t(passes)) << "every unlit pass draws the sphere";
        // BuildSkySphere writes three floats per vertex, so a third of the array's size is the
        // expected vertex count.
        EXPECT_EQ(sky.draws[0].vertexCount, sphere.size() / 3);
    }
    EXPECT_FALSE(DrawSkybox(nullptr, *camera));
}

TEST_F(SkyboxTest, WithoutASunTheSkyGetsNoLightAndTheDeviceIsRestored)
{
    Camera* camera = MakeCamera();
    int32_t color = -1;
    ASSERT_TRUE(FindBuiltinVector("_LightColor0", &color));
    // The nines are a marker: the draw has to record zeros in their place, and finding nines again
    // afterwards shows that the old value was put back.
    sky.GetBuiltinParamValues().vectors[color] = Vector4f(9, 9, 9, 9);
    ASSERT_TRUE(DrawSkybox(MaterialWithPasses(1), *camera));
    ASSERT_EQ(sky.draws.size(), 1u);
    EXPECT_EQ(sky.draws[0].lightColor, Vector4f(0, 0, 0, 0));
    EXPECT_EQ(sky.draws[0].lightDirection, Vector4f(0, 0, -1, 0));
    EXPECT_EQ(sky.GetBuiltinParamValues().vectors[color], Vector4f(9, 9, 9, 9)) << "restored afterwards";
}

TEST_F(SkyboxTest, TheSphereIsFinerNearTheHorizon)
{
    std::vector<float> sphere;
    BuildSkySphere(sphere);
    // 8 x 4^3 triangles; those near the horizon split into three, twice.
    ASSERT_EQ(sphere.size() % 9, 0u);
    double largest = 0, smallest = 1e9;
    for (size_t t = 0; t < sphere.size(); t += 9)
    {
        // The largest absolute y of the three corners places the triangle: above 0.9 it reaches
        // the polar region, below 0.2 it lies wholly near the horizon. Corners at 0.05, 0.1 and
        // 0.15 give 0.15, a horizon triangle.
        float top = 0;
        for (int c = 0; c < 3; ++c)
            top = std::max(top, std::fabs(sphere[t + c * 3 + 1]));
        const float* a = &sphere[t];
        const float* b = &sphere[t + 3];
        const double edge = std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
        if (top > 0.9f && edge > largest)
            largest = edge;
        if (top < 0.2f && edge < smallest)
            smallest = edge;
    }
    EXPECT_GT(sphere.size() / 9, 512u) << "more than the uniform subdivisions";
    EXPECT_LT(smallest, largest / 2) << "horizon triangles are smaller than the pole's";
    for (size_t v = 0; v < sphere.size(); v += 3)
        EXPECT_NEAR(std::hypot(sphere[v], sphere[v + 1], sphere[v + 2]), 1.0, 1e-5) << v;
}

// Walks one camera through three states: its Skybox without a material, with one, and disabled. In
// the first and last the scene's material from the render settings must come back.
TEST_F(SkyboxTest, ACameraDrawsItsOwnEnabledSkyboxMaterialElseTheScenes)
{
    RenderSettings* settings = Own(Object::Produce<RenderSettings>());
    settings->Reset();
    Material* scene = MaterialWithPasses(1);
    settings->SetSkyboxMaterial(scene);
    GlobalManagerSlots::SetManager(kRenderSettingsSlot, settings);
    Camera* camera = MakeCamera();
    Skybox* own = Add<Skybox>(*camera->GetGameObject());
    EXPECT_EQ(camera->GetSkyboxMaterial(), scene) << "no material of its own";
    Material* mine = MaterialWithPasses(1);
    own->SetMaterial(mine);
    EXPECT_EQ(camera->GetSkyboxMaterial(), mine);
    own->SetEnabled(false);
    EXPECT_EQ(camera->GetSkyboxMaterial(), scene) << "disabled";
    // The slot refers to an object this test owns, so it is cleared before the fixture lets go of
    // that object.
    GlobalManagerSlots::ClearManager(settings);
}
} // namespace

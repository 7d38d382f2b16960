#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Rendering/OcclusionCulling/OcclusionCullingModule.h"
#include "Runtime/Rendering/Lighting/LightCulling.h"
#include "Runtime/Rendering/Scene/CameraCullSetup.h"
#include "Runtime/Rendering/Lighting/SharedLightData.h"
#include "Tools/Occlusion/VisibilityDataWriter.h"

namespace
{
// The backend over the runtime the rendering area installs, on the baked
// two rooms (a wall at x = 4 with a doorway at z 1.5..2.5).
class OcclusionRuntimeBackendTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateOcclusionCullingModule(OcclusionRuntimeSeam().Get());
        m_Backend = GetOcclusionCullingInterface();
        ASSERT_NE(m_Backend, nullptr);
        const std::vector<uint8_t> bytes = WriteVisibilityData(DescribeWallWithOpenings());
        m_Data = m_Backend->LoadData(bytes.data(), bytes.size());
        ASSERT_NE(m_Data, nullptr);
        m_Buffer = m_Backend->CreateVisibilityBuffer(m_Data, nullptr, kMemTempJobAlloc);
        ASSERT_NE(m_Buffer, nullptr);
    }
    void TearDown() override
    {
        if (m_Buffer != nullptr)
            m_Backend->DestroyVisibilityBuffer(m_Buffer, true, kMemTempJobAlloc);
        if (m_Data != nullptr)
            m_Backend->UnloadData(m_Data);
        DestroyOcclusionCullingModule();
    }
    // A camera at eye looking along +x (+z to the right), 90 degrees wide,
    // with the engine's column-major clip matrix (clip z from -w to w).
    SceneCullSetup CameraAt(const Vector3f& eye) const
    {
        SceneCullSetup setup;
        const float n = 0.1f, f = 50.0f, a = (f + n) / (f - n), b = 2 * f * n / (f - n);
        const float rows[4][4] = {{0, 0, 1, -eye.z}, {0, 1, 0, -eye.y}, {a, 0, 0, -a * eye.x - b}, {1, 0, 0, -eye.x}};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                setup.camera.cullingMatrix.m_Data[c * 4 + r] = rows[r][c];
        setup.camera.position = eye;
        setup.camera.planeCount = 6;
        setup.occlusionData = m_Data;
        return setup;
    }

    OcclusionCullingBackend* m_Backend = nullptr;
    const void* m_Data = nullptr;
    OcclusionVisibilityBuffer* m_Buffer = nullptr;
};
} // namespace

TEST_F(OcclusionRuntimeBackendTest, ADynamicSphereBehindTheWallDropsOutAndOneInTheDoorwayStays)
{
    const SceneCullSetup setup = CameraAt({1, 1, 2});
    ASSERT_FALSE(m_Backend->QueryCameraVisibility(m_Buffer, setup, 0, 0, 1));
    std::vector<int32_t> seen(m_Buffer->staticList->indices,
                              m_Buffer->staticList->indices + m_Buffer->staticList->GetValidCount());
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 2, 3}));
    // Behind the wall, seen through the doorway, in front of the wall.
    const float spheres[3][4] = {{6.0f, 1.0f, 0.4f, 0.2f}, {6.0f, 1.0f, 2.0f, 0.2f}, {3.0f, 1.0f, 0.4f, 0.2f}};
    uint8_t flags[3] = {};
    m_Backend->MarkVisibleSpheres(spheres, m_Backend->GetObjectVisibility(m_Buffer), 0, 3, flags, 1, true);
    EXPECT_EQ(flags[0], 0);
    EXPECT_EQ(flags[1], 1);
    EXPECT_EQ(flags[2], 1);
}

TEST_F(OcclusionRuntimeBackendTest, ACameraOutsideTheBakedVolumeCullsWithoutOcclusion)
{
    EXPECT_TRUE(m_Backend->QueryCameraVisibility(m_Buffer, CameraAt({-3, 1, 2}), 0, 0, 1));
    const float behind[1][4] = {{6.0f, 1.0f, 0.4f, 0.2f}};
    uint8_t flags[1] = {};
    m_Backend->MarkVisibleSpheres(behind, m_Backend->GetObjectVisibility(m_Buffer), 0, 1, flags, 1, true);
    EXPECT_EQ(flags[0], 1);
}

TEST_F(OcclusionRuntimeBackendTest, ADirectionalLightKeepsOnlyCastersOverWhatTheCameraSees)
{
    const SceneCullSetup setup = CameraAt({1, 1, 2});
    ASSERT_FALSE(m_Backend->QueryCameraVisibility(m_Buffer, setup, 0, 0, 1));
    SharedLightData* data = new SharedLightData(kMemDefault, 0);
    data->m_Type = kLightDirectional;
    // Shining straight down.
    data->localToWorld.SetIdentity();
    data->localToWorld.m_Data[8] = 0, data->localToWorld.m_Data[9] = -1, data->localToWorld.m_Data[10] = 0;
    ActiveLight light;
    light.lightData = data;
    // The visible floor of room A as the only receiver box.
    const float receivers[1][2][3] = {{{0, 0, 0}, {4, 0.05f, 4}}};
    void* shadow = m_Backend->CreateQueryWorkspace();
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(m_Backend->QueryShadowCasterVisibility(shadow, m_Buffer, setup, &light, receivers, 1), 0);
    int32_t indices[5] = {};
    OcclusionShadowCasterJob job;
    job.scene = &setup;
    job.indices = indices;
    job.objectVisibility = static_cast<const OcclusionObjectVisibility*>(shadow);
    const int32_t kept = m_Backend->CullShadowCasterRange(job, {0, 5, 1}, 0);
    std::vector<int32_t> casters(indices, indices + kept);
    // Object 1 stands hidden behind the wall over floor the camera does not
    // see; the seen ones cast. (Object 4, deep in room B, lies under a corner
    // of the coarse receiver tiles seen through the doorway and may stay.)
    EXPECT_EQ(std::count(casters.begin(), casters.end(), 1), 0);
    for (int32_t seen : {0, 2, 3})
        EXPECT_EQ(std::count(casters.begin(), casters.end(), seen), 1) << seen;

    // A caster box table (not the static list) is tested box by box against
    // the same shadow buffer: over the seen floor it casts, behind the wall
    // over unseen floor it does not, and outside the caster volume neither.
    const AABB boxes[3] = {AABB({2.0f, 1.0f, 2.0f}, {0.2f, 0.2f, 0.2f}), AABB({6.0f, 1.0f, 0.4f}, {0.2f, 0.2f, 0.2f}),
                           AABB({2.0f, -5.0f, 2.0f}, {0.2f, 0.2f, 0.2f})};
    job.listIndex = 1;
    job.bounds = boxes;
    ASSERT_EQ(m_Backend->CullShadowCasterRange(job, {0, 3, 1}, 0), 1);
    EXPECT_EQ(indices[0], 0);
    m_Backend->DestroyQueryWorkspace(shadow);
    data->Release();
}

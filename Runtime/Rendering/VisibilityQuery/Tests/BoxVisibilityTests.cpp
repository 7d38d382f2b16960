/*
 * Checks TestBoxVisible against a visibility buffer filled by hand, so no camera query has to run
 * first. The fixture derives a frustum from a known camera and paints the depth grid; the test
 * then takes the buffer through its states in order: not yet valid, valid with a grid, and valid
 * without one.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "Runtime/Rendering/VisibilityQuery/BoxVisibility.h"
#include "Runtime/Rendering/VisibilityQuery/QueryCamera.h"
#include "Runtime/Rendering/VisibilityQuery/QueryRecords.h"

namespace
{
constexpr float kNear = 1.0f, kFar = 100.0f;

float DepthAt(float z)
{
    // The clip matrix's z row divided by w = z, so painted depths and projected boxes share one
    // scale: 0 at z = 1, about 0.909 at z = 10, 1 at z = 100.
    return kFar / (kFar - kNear) * (1.0f - kNear / z);
}

// A finished view from the origin along +z whose grid holds an occluder at
// z = 10 over the left half of the raster and sees to the far plane elsewhere.
class BoxVisibilityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Block = std::aligned_alloc(16, kVisibilityBufferBlockSize);
        m_Buffer = VisibilityBuffer::Init(m_Block);
        QueryCamera camera;
        camera.Init();
        const float clip[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, kFar / (kFar - kNear), -kNear * kFar / (kFar - kNear),
                                0, 0, 1, 0};
        camera.SetMatrices(clip, {0, 0, 0}, 0, 1);
        SetupQueryFrustum(m_Buffer->frustum, camera, 0.0f, 0, 1, 0);
        m_Buffer->grid = &m_Buffer->storage;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                m_Buffer->storage.At(x, y) = x < 32 ? DepthAt(10.0f) : 1.0f;
    }
    void TearDown() override { std::free(m_Block); }

    void* m_Block = nullptr;
    VisibilityBuffer* m_Buffer = nullptr;
};
} // namespace

TEST_F(BoxVisibilityTest, BoxesPassOrFailByPlanesAndDepth)
{
    EXPECT_EQ(TestBoxVisible(m_Block, {-50, -50, 20}, {50, 50, 21}), 1); // never written: everything passes
    m_Buffer->valid = 1;
    struct Case
    {
        const char* what;
        Vec3 min, max;
        int visible;
    } cases[] = {
        {"around the camera", {-1, -1, -1}, {1, 1, 1}, 1},     {"outside the right plane", {30, -1, 5}, {31, 1, 6}, 0},
        {"behind the occluder", {-6, -1, 20}, {-4, 1, 21}, 0}, {"in front of the occluder", {-3, -1, 8}, {-2, 1, 9}, 1},
        {"beside the occluder", {4, -1, 20}, {6, 1, 21}, 1},
    };
    // Larger depth is farther: boxes starting at z = 20 have about 0.960, behind the occluder's
    // 0.909, while the one at z = 8 has about 0.884.
    for (const Case& c : cases)
        EXPECT_EQ(TestBoxVisible(m_Block, c.min, c.max), c.visible) << c.what;
    // Without a grid only the planes can reject a box.
    m_Buffer->grid = nullptr;
    EXPECT_EQ(TestBoxVisible(m_Block, {-6, -1, 20}, {-4, 1, 21}), 1) << "no grid";
    EXPECT_EQ(TestBoxVisible(m_Block, {30, -1, 5}, {31, 1, 6}), 0) << "no grid, outside";
}

/*
 * Tests the culling of shadow casters against a receiver map, an array of 16-bit depths seen from
 * the light in which 0 means no receiver. Receiver boxes go into the map first, and casters are
 * then kept or dropped by whether they can reach one. CullShadowCasters appends the kept object
 * indices to a list and returns a code, with 0 for success. The map, the light and the view frusta
 * share one ShadowBuffer, which is built in place in raw memory.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Rendering/VisibilityQuery/QueryCamera.h"
#include "Runtime/Rendering/VisibilityQuery/QueryRecords.h"
#include "Runtime/Rendering/VisibilityQuery/ShadowCulling.h"
#include "Runtime/Rendering/VisibilityQuery/VisibilityData.h"
#include "Tools/Occlusion/VisibilityDataWriter.h"

namespace
{
// Member order matters: bytes is declared before buffer, so the memory exists when
// ConstructInPlace runs on it. The destructor releases the raw memory only.
struct ShadowBlock
{
    ShadowBlock() : bytes(std::aligned_alloc(16, kShadowBufferBlockSize)), buffer(ShadowBuffer::ConstructInPlace(bytes))
    {
    }
    ~ShadowBlock() { std::free(bytes); }
    void* bytes;
    ShadowBuffer* buffer;
};

TEST(ReceiverMapTest, WritesTheDepthOverTheBoxColumns)
{
    struct Case
    {
        Vec3 min, max;
        bool written;
        int x1, depth;
    };
    // Columns follow (x + 1) * 64 with the last one included: x from -0.5 to 0 covers 32 to 64, so
    // x1, one past the end, is 65, and 0.5 gives 97. Depth 0 is lifted to 1 because 0 marks an
    // empty cell.
    const Case cases[] = {
        {{-0.5f, -0.5f, 0}, {0, 0, 0}, true, 65, 1},           // max.z 0 writes 1; max.x 0 reaches column 64
        {{-0.5f, -0.5f, 0}, {0.5f, 0.5f, 1}, true, 97, 65535}, // max.z 1 or more saturates
        {{-0.5f, -0.5f, 0}, {0.5f, 0.5f, 7}, true, 97, 65535},
        {{-3, -0.5f, 0}, {-1.5f, 0.5f, 1}, false, 0, 0},     // left of the map
        {{-0.5f, -0.5f, -2}, {0.5f, 0.5f, -1}, false, 0, 0}, // behind the light
    };
    for (const Case& c : cases)
    {
        // A new buffer for each case, so that no depths remain from an earlier box.
        ShadowBlock block;
        EXPECT_EQ(ReceiverMap::Write(*block.buffer, c.min, c.max), c.written);
        if (!c.written)
            continue;
        // Row 40 lies inside the y range of the written cases, which begins at (-0.5 + 1) * 64 =
        // 32.
        const uint16_t* row = block.buffer->receiverMap + 40 * ShadowBuffer::kMapSize;
        EXPECT_EQ(row[c.x1 - 1], c.depth);
        EXPECT_EQ(row[c.x1], 0);
        EXPECT_EQ(row[32], c.depth);
        EXPECT_EQ(row[31], 0);
    }
}

TEST(ShadowBufferTest, SetViewFrustaSetsEachViewAndStopsAtAMissingCamera)
{
    QueryCamera camera;
    camera.Init();
    const float clip[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -0.5f, 0, 0, 1, 0};
    camera.SetMatrices(clip, {0, 0, 0}, 0, 1);

    ShadowBlock block;
    QueryCamera* cameras[2] = {&camera, &camera};
    // Set to 0 so that the 1 checked below must come from SetViewFrusta.
    block.buffer->views[1].jobCount = 0;
    EXPECT_TRUE(block.buffer->SetViewFrusta(cameras, 2));
    EXPECT_EQ(block.buffer->viewCount, 2);
    EXPECT_EQ(block.buffer->views[1].jobCount, 1);
    EXPECT_EQ(block.buffer->views[1].jobIndex, 0);

    cameras[1] = nullptr;
    // Callers have to go by the return value, because viewCount holds the requested 2 even when a
    // camera is missing.
    EXPECT_FALSE(block.buffer->SetViewFrusta(cameras, 2));
    EXPECT_EQ(block.buffer->viewCount, 2) << "the count stays stored";
    EXPECT_FALSE(block.buffer->SetViewFrusta(nullptr, 1));

    EXPECT_TRUE(block.buffer->SetViewFrusta(nullptr, 0));
    EXPECT_EQ(block.buffer->viewCount, 0);
}

// Gives each test a workspace bound to data with 4 objects. TearDown frees the workspace before
// the data it points to.
class CasterQuery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Bytes = WriteVisibilityData(DescribeCellRow(4, 4, 0));
        m_Data = LoadVisibilityDataFromMemory(m_Bytes.data(), m_Bytes.size(), nullptr);
        m_Workspace = std::aligned_alloc(16, kQueryWorkspaceBlockSize);
        workspace = CreateQueryWorkspace(m_Workspace, m_Data);
    }
    void TearDown() override
    {
        std::free(m_Workspace);
        FreeVisibilityData(m_Data, nullptr);
    }
    std::vector<uint8_t> m_Bytes;
    VisibilityData* m_Data = nullptr;
    void* m_Workspace = nullptr;
    QueryWorkspace* workspace = nullptr;
};

TEST_F(CasterQuery, AFullSliceCountsOnAndAJobPastTheCountIsRefused)
{
    ShadowBlock block;
    uint32_t items[4] = {};
    alignas(16) uint8_t handle[kIndexListBlockSize];
    IndexList* list = IndexList::Init(handle, items, 3, 0);
    // All 4 objects pass but the list holds 3. The code is 2 and the count still reaches 4, which
    // tells the caller what capacity a second attempt needs. The array has a fourth element so
    // that a write past the capacity would show.
    EXPECT_EQ(CullShadowCasters(*workspace, block.bytes, *list, 0, 1), 2);
    EXPECT_EQ(list->count, 4u);
    EXPECT_EQ(items[2], 2u);
    EXPECT_EQ(items[3], 0u); // not stored past the capacity
    // Valid job indices run from 0 to the count less one, so index 1 of 1 gives code 3.
    EXPECT_EQ(CullShadowCasters(*workspace, block.bytes, *list, 1, 1), 3);
    list = IndexList::Init(handle, items, 4, 0);
    EXPECT_EQ(CullShadowCasters(*workspace, block.bytes, *list, 0, 1), 0);
    EXPECT_EQ(list->count, 4u);
}

TEST_F(CasterQuery, ACasterThatReachesNoReceiverIsCulled)
{
    ShadowBlock block;
    ShadowBuffer& b = *block.buffer;
    // Light straight down (-y): light x = world x / 2 - 1, light y = world z / 2 - 1, depth = (4 - y) / 4.
    const float light[16] = {0.5f, 0, 0, -1, 0, 0, 0.5f, -1, 0, -0.25f, 0, 1, 0, 0, 0, 1};
    std::memcpy(b.lightMatrix, light, sizeof light);
    b.lightDirection = {0, -1, 0};
    // The floor spans light x from 0 / 2 - 1 = -1 to 2 / 2 - 1 = 0, which fills columns 0 to 64
    // and leaves those to the right empty. A caster that lands there has nothing to throw a shadow
    // on.
    b.receiverMapValid = 1;
    // A floor receiver under objects 0 and 1 (x 0..2) only.
    b.AddReceiverBox({0, 0, 0}, {2, 0.1f, 4});
    uint32_t items[4] = {};
    alignas(16) uint8_t handle[kIndexListBlockSize];
    IndexList* list = IndexList::Init(handle, items, 4, 0);
    ASSERT_EQ(CullShadowCasters(*workspace, block.bytes, *list, 0, 1), 0);
    EXPECT_EQ(std::vector<uint32_t>(items, items + list->Size()), (std::vector<uint32_t>{0, 1}));
}
} // namespace

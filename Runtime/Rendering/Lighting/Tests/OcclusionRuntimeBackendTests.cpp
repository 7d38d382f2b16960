/*
 * Feeds visibility data made by the tools' writer to the backend that the culling module installs,
 * and checks what is accepted and what is refused. The fixture starts the module before each test
 * and cleans it up afterwards, so a backend pointer is valid within one test. The pointer returned
 * by LoadData is the handle for the later queries, and it is unloaded while the module is still
 * up.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Rendering/Camera/CameraCulling.h"
#include "Runtime/Rendering/Lighting/Occlusion/OcclusionCullingModule.h"
#include "Runtime/Rendering/Occlusion/VisibilityData.h"
#include "Tools/Occlusion/VisibilityDataWriter.h"

namespace
{
const char kDeprecated[] =
    "Loading deprecated Occlusion Culling is not supported. Please rebake the occlusion culling data.";

// The backend as the module's start-up builds it over the area's runtime.
class OcclusionRuntimeBackendTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeOcclusionCullingModule();
        // The interface exists only between initialization and cleanup. A null here is a fatal
        // failure, so googletest skips the test body, which uses m_Backend unchecked.
        m_Backend = GetOcclusionCullingInterface();
        ASSERT_NE(m_Backend, nullptr);
    }
    void TearDown() override
    {
        CleanupOcclusionCullingModule();
        EXPECT_EQ(GetOcclusionCullingInterface(), nullptr);
    }
    OcclusionCullingBackend* m_Backend = nullptr;
};
} // namespace

TEST_F(OcclusionRuntimeBackendTest, WrittenDataLoadsWithItsObjectsAndGates)
{
    // The row has 10 static objects and 20 gates; the expected counts and the first invalid gate
    // index below come from these numbers.
    const VisibilityDataDescription d = DescribeCellRow(4, 10, 20);
    // Data in either byte order must load to the same values without a log message.
    for (bool otherOrder : {false, true})
    {
        VisibilityDataDescription written = d;
        written.otherByteOrder = otherOrder;
        const std::vector<uint8_t> bytes = WriteVisibilityData(written);
        LogCapture log;
        const void* data = m_Backend->LoadData(bytes.data(), bytes.size());
        ASSERT_NE(data, nullptr) << otherOrder;
        EXPECT_TRUE(log.Messages().empty());
        EXPECT_EQ(m_Backend->GetDataSize(data), bytes.size());
        ASSERT_EQ(m_Backend->GetStaticObjectCount(data), 10);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(m_Backend->GetStaticObjectID(data, i), int(d.staticObjectIds[size_t(i)]));
        EXPECT_EQ(GetGateWordCount(static_cast<const VisibilityData*>(data)), 4);

        // Gate 3 closes and opens again; the gate count itself is no gate.
        uint32_t gates[1] = {~0u};
        // A set bit means an open gate. Gate 3 is bit 1 << 3 = 8, so closing it clears the 8 and
        // leaves the other bits alone.
        m_Backend->SetPortalState(data, gates, 3, false);
        EXPECT_EQ(gates[0], ~0u & ~8u);
        m_Backend->SetPortalState(data, gates, 3, true);
        EXPECT_EQ(gates[0], ~0u);
        // Valid indices run from 0 to 19. Index 20 is logged and changes no bit, although the word
        // has room for it.
        m_Backend->SetPortalState(data, gates, 20, false);
        EXPECT_EQ(log.Count("Invalid portal index"), 1u);
        EXPECT_EQ(gates[0], ~0u);

        // A result no query has written lets every box through.
        std::vector<int32_t> storage(10);
        // The result works over the caller's storage, one entry for each of the 10 objects here,
        // so the vector has to outlive it.
        OcclusionVisibilityBuffer* result = m_Backend->CreateVisibilityBuffer(data, storage.data(), kMemTempAlloc);
        ASSERT_NE(result, nullptr);
        std::vector<AABB> boxes(3, AABB(Vector3f(1, 1, 1), Vector3f(0.5f, 0.5f, 0.5f)));
        int32_t indices[3] = {0, 1, 2};
        OcclusionIndexList list{indices, 3, 3};
        m_Backend->FilterVisibleIndices(boxes.data(), m_Backend->GetObjectVisibility(result), list);
        // The filter edits the list in place; a count still at 3 means no index was dropped.
        EXPECT_EQ(list.count, 3);
        // The result goes before the data it was created from.
        m_Backend->DestroyVisibilityBuffer(result, false, kMemTempAlloc);
        m_Backend->UnloadData(data);
    }
}

TEST_F(OcclusionRuntimeBackendTest, OldNewForeignAndInconsistentDataIsDiscardedWithTheMessage)
{
    std::vector<std::vector<uint8_t>> refused;
    // One version on each side of the one the writer uses by default, which the test above loads:
    // newer data is refused just like older data.
    for (uint16_t version : {uint16_t(17), uint16_t(19)})
    {
        VisibilityDataDescription d = DescribeCellRow(4, 10, 20);
        d.version = version;
        refused.push_back(WriteVisibilityData(d));
    }
    // Well-formed data in which just the header's gate count is changed, from 20 to 5000. The
    // version still matches, so the refusal must come from checking the counts. kGateCount is a
    // byte offset, hence the memcpy.
    std::vector<uint8_t> inconsistent = WriteVisibilityData(DescribeCellRow(4, 10, 20));
    const uint32_t tooMany = 5000;
    std::memcpy(inconsistent.data() + VisibilityHeader::kGateCount, &tooMany, 4);
    refused.push_back(inconsistent);
    std::vector<uint8_t> foreign(64, 0x5a);
    refused.push_back(foreign);
    for (const std::vector<uint8_t>& bytes : refused)
    {
        // A new capture for each block of data, so the count of 1 holds for each refusal on its
        // own.
        LogCapture log;
        EXPECT_EQ(m_Backend->LoadData(bytes.data(), bytes.size()), nullptr);
        EXPECT_EQ(log.Count(kDeprecated), 1u);
    }
}

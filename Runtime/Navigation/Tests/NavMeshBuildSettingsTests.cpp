/*
 * Pins down the stored layout of the build settings and the corrections and advice of
 * ValidateBuildSettings. The validation tests start from default settings, change a few fields,
 * and pass them through a helper that collects the messages while the corrected settings go to a
 * separate object. Messages are compared word for word and in order, so a change to a text, a
 * number format or the order of the checks shows up here. Some messages leave the value as it was
 * and others come with a clamp, which is why the table checks both the text and the result.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Navigation/Mesh/NavMeshBuildSettings.h"

namespace
{
// Half-extents, so the scene is 100 by 4 by 100 units. A height of 4 is far below the 327 named by
// the vertical advice for voxels of 0.01, which keeps that message out of the table's cases.
const AABB kSmallScene(Vector3f(0, 0, 0), Vector3f(50, 2, 50));

// Returns the messages in the order in which the checks gave them; the corrected settings come
// back through the first parameter.
std::vector<String> Validate(NavMeshBuildSettings& corrected, const NavMeshBuildSettings& input,
                             const AABB& bounds = kSmallScene)
{
    std::vector<String> messages;
    ValidateBuildSettings(corrected, &messages, input, bounds);
    return messages;
}

TEST(NavMeshBuildSettingsTest, StoredFormIsThirteenFieldsInFiftyTwoBytes)
{
    NavMeshBuildSettings settings;
    settings.agentTypeID = 7;
    settings.manualCellSize = true;
    settings.tileSize = 64;
    DynamicArray<uint8_t> stored(kMemTest);
    BinaryWriteTransfer write(stored, 0);
    write.Transfer(settings, "Base");
    ASSERT_TRUE(write.Complete());
    // Thirteen fields of four bytes each, with a bool padded to four: 13 * 4 = 52.
    ASSERT_EQ(stored.Size(), 52u);
    uint32_t cellSizeBits = 0;
    // Offset 36 is the tenth field, after nine of four bytes. Copying the bytes out avoids reading
    // a float through a byte pointer.
    std::memcpy(&cellSizeBits, stored.Data() + 36, 4);
    // The bits of the float nearest to 1/6, the default cell size; setting manualCellSize did not
    // alter it.
    EXPECT_EQ(cellSizeBits, 0x3E2AAAABu);
    EXPECT_EQ(stored[32], 1); // manualCellSize, then three padding bytes

    NavMeshBuildSettings read;
    BinaryReadTransfer reader(stored.Data(), stored.Size(), 0, kMemTest);
    reader.Transfer(read, "Base");
    EXPECT_EQ(reader.GetPosition(), 52u);
    EXPECT_EQ(read.agentTypeID, 7);
    EXPECT_TRUE(read.manualCellSize);
    EXPECT_EQ(read.cellSize, settings.cellSize);
    EXPECT_EQ(read.tileSize, 64);
    EXPECT_FALSE(read.accuratePlacement);
}

TEST(NavMeshBuildSettingsTest, DefaultsNeedNoAdviceAndDeriveTheCellSize)
{
    NavMeshBuildSettings input, corrected;
    // A value unlike the default, to show that the output is overwritten from the input and not
    // merely adjusted.
    corrected.tileSize = 1;
    EXPECT_TRUE(Validate(corrected, input).empty());
    // Two radii over six voxels: 0.5 * 2 / 6 is about 0.167.
    EXPECT_EQ(corrected.cellSize, 0.5f * 2.0f / 6.0f);
    EXPECT_EQ(corrected.tileSize, 256);
    EXPECT_EQ(corrected.agentRadius, 0.5f);

    // Without a list only the corrections happen.
    input.agentRadius = 0.01f;
    ValidateBuildSettings(corrected, nullptr, input, kSmallScene);
    EXPECT_EQ(corrected.agentRadius, 0.05f);
}

TEST(NavMeshBuildSettingsTest, CorrectionsAndTheirMessages)
{
    // A case changes default settings, lists the full set of expected messages in order, and
    // checks the corrected result.
    struct Case
    {
        const char* name;
        void (*change)(NavMeshBuildSettings&);
        std::vector<const char*> messages;
        void (*check)(const NavMeshBuildSettings&);
    };
    const Case cases[] = {
        {"small radius clamps and skips the voxel checks",
         [](NavMeshBuildSettings& s)
         {
             s.agentRadius = 0.01f;
             s.agentClimb = 1.9f; // would conflict if the checks ran
         },
         {"The agent radius you've set is really small, this can slow down the build.\nIf you intended to allow the "
          "agent to move close to the borders and walls, please adjust voxel size in to ensure correct bake."},
         [](const NavMeshBuildSettings& s) { EXPECT_EQ(s.agentRadius, 0.05f); }},
        {"manual tile size below the range",
         [](NavMeshBuildSettings& s)
         {
             s.manualTileSize = true;
             // 8 is raised to the lower limit of 16; in the next case 4096 is cut to the upper
             // limit of 1024 with the same message.
             s.tileSize = 8;
         },
         {"Tile size must be in range 16 - 1024."},
         [](const NavMeshBuildSettings& s) { EXPECT_EQ(s.tileSize, 16); }},
        {"manual tile size above the range",
         [](NavMeshBuildSettings& s)
         {
             s.manualTileSize = true;
             s.tileSize = 4096;
         },
         {"Tile size must be in range 16 - 1024."},
         [](const NavMeshBuildSettings& s) { EXPECT_EQ(s.tileSize, 1024); }},
        {"steep slope is advice only",
         [](NavMeshBuildSettings& s) { s.agentSlope = 70.0f; },
         {"The maximum slope should be set to less than 60.0 degrees to prevent NavMesh build artifacts on slopes.",
          "Step Height conflicts with Max Slope. This makes some slopes unwalkable.\nConsider decreasing Max Slope to "
          "< 51.340 degrees.\nOr, increase Step Height to > 0.833."},
         [](const NavMeshBuildSettings& s) { EXPECT_EQ(s.agentSlope, 70.0f); }},
        {"climb as high as the agent",
         [](NavMeshBuildSettings& s) { s.agentClimb = 2.0f; },
         {"Step height should be less than agent height.\nClamping step height to 2.0 internally when baking."},
         [](const NavMeshBuildSettings& s)
         {
             // The climb must end up strictly below the height of 2.0, so the result is held to a
             // narrow range; the message rounds it to 2.0.
             EXPECT_LT(s.agentClimb, 2.0f);
             EXPECT_GT(s.agentClimb, 1.9999f);
         }},
        {"manual zero radius and tiny voxels",
         [](NavMeshBuildSettings& s)
         {
             // The voxel size is raised from 0.001 to 0.01. The 0.0000 in the third message is
             // half of the zero radius, from its two voxels per radius.
             s.manualCellSize = true;
             s.agentRadius = 0.0f;
             s.cellSize = 0.001f;
         },
         {"The voxel size must be larger than 0.0100.",
          "The number of voxels per agent height is too high. This will reduce the accuracy of the navmesh. Consider "
          "using voxel size of at least 0.0160.",
          "The number of voxels per agent radius is too small. The agent may not avoid walls and ledges properly. "
          "Consider using a voxel size less than 0.0000 (2 voxels per agent radius).",
          "The NavMesh may not be generated properly as the ratio between Agent size and voxel size is large. Try "
          "setting voxel size to larger than 0.019."},
         [](const NavMeshBuildSettings& s) { EXPECT_EQ(s.cellSize, 0.01f); }},
        {"negative height and slope",
         [](NavMeshBuildSettings& s)
         {
             s.agentHeight = -1.0f;
             s.agentSlope = -5.0f;
             // A climb of 0 stays below the corrected height of 0.001, so the step height message
             // doesn't join the two expected ones.
             s.agentClimb = 0.0f;
         },
         {"The agent height must be larger than zero.", "The agent max slope must be larger than zero."},
         [](const NavMeshBuildSettings& s)
         {
             EXPECT_EQ(s.agentHeight, 0.001f);
             EXPECT_EQ(s.agentSlope, 0.0f);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NavMeshBuildSettings input, corrected;
        c.change(input);
        const std::vector<String> messages = Validate(corrected, input);
        // Equal counts are required before the loop indexes both lists; a mismatch ends the test,
        // and later cases don't run.
        ASSERT_EQ(messages.size(), c.messages.size());
        for (size_t i = 0; i < messages.size(); ++i)
            EXPECT_STREQ(messages[i].CStr(), c.messages[i]);
        c.check(corrected);
    }
}

TEST(NavMeshBuildSettingsTest, TallSceneWithFineVoxelsGetsTheVerticalAdvice)
{
    NavMeshBuildSettings input, corrected;
    input.manualCellSize = true;
    input.cellSize = 0.01f;
    // The half-height of 1000 makes the scene 2000 units tall, well over the limit of 327.
    const std::vector<String> messages = Validate(corrected, input, AABB(Vector3f(0, 0, 0), Vector3f(10, 1000, 10)));
    ASSERT_FALSE(messages.empty());
    // Fine voxels may bring other advice first, so just the last message is compared.
    EXPECT_STREQ(messages.back().CStr(), "The NavMesh may not be generated properly as the vertical dimension of your "
                                         "Scene is too large. Try limiting the vertical size to less than 327.0.");
}
} // namespace

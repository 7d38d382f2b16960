/*
 * Checks how the LOD manager turns camera distance, bias, forced levels and frame time into a mask
 * of visible levels and a fade value for a group. The selection tests build level parameters with
 * one helper, add a group to a fresh manager, and read the result through a second helper that
 * acts as one camera frame. Bit n of a mask stands for level n, so 3 means that levels 0 and 1
 * draw together. The mask and fade of one frame can be handed in as the previous state of the
 * next, which the animated fade depends on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Rendering/Renderers/LODGroupManager.h"
#include "Runtime/Rendering/Scene/RendererSet.h"

namespace
{
// Fade words hold either a marker or the bits of a float, so the bits are copied unchanged. A
// numeric cast would convert instead: the word 0x3F000000 must read as 0.5, not as 1056964608.
float FloatOfWord(uint32_t word)
{
    float value;
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

// All levels get the same width; a test that needs an exception edits the result, as the
// eight-level case does. Callers list heights from largest to smallest, because level 0 is the one
// for the nearest view.
LODGroupParameters Levels(std::initializer_list<float> heights, int32_t fadeMode = 0, float width = 0.0f)
{
    LODGroupParameters parameters;
    parameters.fadeMode = fadeMode;
    for (float h : heights)
        parameters.levels.push_back(LODLevelParameters{h, width, true});
    return parameters;
}

// The visible mask and fade of one group seen from a camera at `distance` along z.
struct Selection
{
    uint8_t mask = 0;
    float fade = 0.0f;
};

// The arrays are both input and output: they start with the previous frame's state and
// CalculateLODMasks overwrites them. The result is read at index 1, the first group added, so the
// manager must already hold a group. With a 60 degree view, a group of size 1 at distance 2.5 has
// height 1 / (2 * 2.5 * tan 30) = 0.35.
Selection Select(const LODGroupManager& manager, float distance, Selection previous = {}, float deltaTime = 0.0f)
{
    std::vector<uint8_t> masks(manager.GetEntryCount(), previous.mask);
    std::vector<float> fades(manager.GetEntryCount(), previous.fade);
    CameraLODParameters camera;
    camera.position = Vector3f(0, 0, distance);
    camera.fieldOfView = 60.0f;
    manager.CalculateLODMasks(camera, deltaTime, masks.data(), fades.data());
    return Selection{masks[1], fades[1]};
}

TEST(LODGroupManagerTest, LevelsFollowTheRelativeScreenHeight)
{
    LODGroupManager manager;
    ASSERT_EQ(1, manager.AddLODGroup(nullptr, Levels({0.6f, 0.3f, 0.1f}), Vector3f(0, 0, 0), 1.0f));
    // Relative heights 1.73, 0.72, 0.35, 0.108, 0.087.
    const struct
    {
        float distance;
        uint8_t mask;
    } cases[] = {{0.5f, 1}, {1.2f, 1}, {2.5f, 2}, {8.0f, 4}, {10.0f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.mask, Select(manager, c.distance).mask) << "distance " << c.distance;

    // Bias 2 doubles every switching distance.
    manager.SetLODBias(2.0f);
    for (const auto& c : cases)
        EXPECT_EQ(c.mask, Select(manager, 2.0f * c.distance).mask) << "biased distance " << 2.0f * c.distance;
    // Back to the neutral bias, so that the checks below measure the maximum level alone.
    manager.SetLODBias(1.0f);

    manager.SetMaximumLODLevel(1);
    EXPECT_EQ(2, Select(manager, 0.5f).mask) << "the maximum level is where selection starts";
    // The group has levels 0 to 2, so starting at 3 leaves nothing to select and the group is
    // culled even close up.
    manager.SetMaximumLODLevel(3);
    EXPECT_EQ(0, Select(manager, 0.5f).mask);
}

TEST(LODGroupManagerTest, ForcedLevelsAndTheirWarning)
{
    LODGroupManager manager;
    manager.AddLODGroup(nullptr, Levels({0.6f, 0.3f, 0.1f}), Vector3f(0, 0, 0), 1.0f);
    manager.ForceLOD(1, 1, nullptr);
    EXPECT_EQ(2, Select(manager, 0.5f).mask);
    // At this distance the height is about 0.009, far below the last level's 0.1, so an unforced
    // group would be culled.
    EXPECT_EQ(2, Select(manager, 100.0f).mask);
    LogCapture log;
    manager.ForceLOD(1, 3, nullptr);
    EXPECT_EQ(1u, log.Count("SetLODs: Attempting to force a LOD outside the number available LODs"));
    EXPECT_EQ(2, Select(manager, 0.5f).mask) << "a refused force changes nothing";
    // A negative level lifts the force, and distance selects again.
    manager.ForceLOD(1, -1, nullptr);
    EXPECT_EQ(1, Select(manager, 0.5f).mask);
}

TEST(LODGroupManagerTest, CrossFadeBandGivesComplementaryNodeFades)
{
    LODGroupManager manager;
    manager.AddLODGroup(nullptr, Levels({0.6f, 0.3f}, 1, 0.5f), Vector3f(0, 0, 0), 1.0f);
    // Inverts the height formula for a group of size 1: distance = 1 / height / factor. Height
    // 0.81 gives about 1.07, just nearer than the band.
    const float factor = 2.0f * std::tan(30.0f * 3.14159265f / 180.0f);
    // The band runs from relative height 0.8 down to 0.6.
    EXPECT_EQ(1, Select(manager, 1.0f / 0.81f / factor).mask);
    float previous = 1.0f;
    for (float height = 0.79f; height > 0.6f; height -= 0.005f)
    {
        const Selection s = Select(manager, 1.0f / height / factor);
        ASSERT_EQ(3, s.mask) << "height " << height;
        const float lod0 = ComputeLODFade(1, s.mask, s.fade);
        const float lod1 = ComputeLODFade(2, s.mask, s.fade);
        // A fade of exactly 0.5 is ruled out for both sides; values next to it are moved to 0.4999
        // or 0.5001, as the two direct calls after the loop show.
        EXPECT_NE(0.5f, lod0);
        EXPECT_NE(0.5f, lod1);
        EXPECT_GT(lod0, 0.0f);
        EXPECT_LT(lod0, 1.0f);
        EXPECT_LE(lod0, previous) << "LOD 0 fades out as the group shrinks";
        // The tolerance leaves room for that move, which can shift each of the two fades by about
        // 0.0001.
        EXPECT_NEAR(1.0f, lod0 + lod1, 0.0003f);
        EXPECT_EQ(0.0f, ComputeLODFade(3, s.mask, s.fade)) << "a renderer of both levels does not fade";
        previous = lod0;
    }
    EXPECT_EQ(0.4999f, ComputeLODFade(1, 3, 0.5f));
    EXPECT_EQ(0.5001f, ComputeLODFade(1, 3, 0.50001f));
    EXPECT_EQ(2, Select(manager, 1.0f / 0.55f / factor).mask);
}

TEST(LODGroupManagerTest, PercentageFadeIsNegativeAcrossEachLevel)
{
    LODGroupManager manager;
    manager.AddLODGroup(nullptr, Levels({0.6f, 0.3f, 0.1f}, 2), Vector3f(0, 0, 0), 1.0f);
    const Selection near = Select(manager, 0.1f);
    EXPECT_EQ(1, near.mask);
    // The height here is about 0.62, still above 0.6, so level 0 is kept but is close to its end.
    const Selection later = Select(manager, 1.4f);
    EXPECT_EQ(1, later.mask);
    EXPECT_LT(ComputeLODFade(1, later.mask, later.fade), ComputeLODFade(1, near.mask, near.fade));
    EXPECT_LE(ComputeLODFade(1, later.mask, later.fade), 0.0f);
    EXPECT_GE(ComputeLODFade(1, later.mask, later.fade), -1.0f);
    EXPECT_EQ(0u, manager.GetEntry(1).fadeWords[2]) << "the last level fades over its width, here none";
    // In this mode a level's word is a marker rather than the bits of a width.
    EXPECT_EQ(kLODFadePercentage, manager.GetEntry(1).fadeWords[0]);
}

TEST(LODGroupManagerTest, AnimatedCrossFadeMovesByFrameTimeOverDuration)
{
    LODGroupManager manager;
    LODGroupParameters parameters = Levels({0.6f, 0.3f, 0.1f}, 1);
    parameters.animateCrossFading = true;
    manager.AddLODGroup(nullptr, parameters, Vector3f(0, 0, 0), 1.0f);
    // Nothing was drawn before this frame, so there is no level to fade from and level 0 appears
    // at once.
    Selection s = Select(manager, 0.5f, {}, 0.02f);
    EXPECT_EQ(1, s.mask);
    // Step to LOD 1's distance: both levels draw while the fade runs down 0.04 a frame.
    s = Select(manager, 2.5f, s, 0.02f);
    EXPECT_EQ(3, s.mask);
    EXPECT_FLOAT_EQ(1.0f, s.fade);
    int frames = 0;
    // A step is 0.02 s over the 0.5 s default duration, so 1 / 0.04 = 25 frames. The cap of 100
    // makes a fade that does not end fail the test instead of hanging it, and the check below
    // allows one frame for rounding.
    while (s.mask == 3 && frames < 100)
    {
        const float before = s.fade;
        s = Select(manager, 2.5f, s, 0.02f);
        // The frame that ends the fade has left the two-level state, so its step is not measured.
        if (s.mask == 3)
        {
            EXPECT_NEAR(0.04f, before - s.fade, 1e-5f);
        }
        ++frames;
    }
    EXPECT_EQ(2, s.mask);
    EXPECT_NEAR(25, frames, 1);

    // Eight animated levels warn and fade by their widths instead.
    LogCapture log;
    LODGroupParameters eight = Levels({0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f}, 1, 0.5f);
    // One level without a width shows that the words are worked out per level: word 0 holds a
    // positive float, word 1 is zero.
    eight.levels[1].fadeTransitionWidth = 0.0f;
    eight.animateCrossFading = true;
    const int32_t index = manager.AddLODGroup(nullptr, eight, Vector3f(0, 0, 0), 1.0f);
    EXPECT_EQ(1u, log.Count("Animated Cross-fading is disabled for LODGroups with 8 LODs."));
    EXPECT_GT(FloatOfWord(manager.GetEntry(index).fadeWords[0]), 0.0f);
    EXPECT_EQ(0u, manager.GetEntry(index).fadeWords[1]);
}

TEST(LODGroupManagerTest, RemovalMovesTheLastEntryAndCameraStatesFollow)
{
    LODGroupManager manager;
    // Made-up addresses that serve as identities for comparing; no object lives there, so nothing
    // may read through them.
    LODGroup* const a = reinterpret_cast<LODGroup*>(0x10);
    LODGroup* const b = reinterpret_cast<LODGroup*>(0x20);
    manager.AddLODGroup(a, Levels({0.5f}), Vector3f(0, 0, 0), 1.0f);
    CameraLODParameters camera;
    const int dummy = 0;
    EXPECT_EQ(2u, manager.GetCameraLODState(&dummy, camera, 0.0f, 1.0).masks.size());
    manager.AddLODGroup(b, Levels({0.5f}), Vector3f(0, 0, 100), 1.0f);
    // The return value is the group that was moved into the freed slot, so that its owner can be
    // told its new index, here 1 instead of 2.
    EXPECT_EQ(b, manager.RemoveLODGroup(1));
    EXPECT_EQ(2u, manager.GetEntryCount());
    EXPECT_EQ(100.0f, manager.GetEntry(1).worldReferencePoint.z);
    EXPECT_EQ(0, manager.GetCameraLODState(&dummy, camera, 0.0f, 2.0).masks[1]) << "the far group is culled";
    // The state was last used at time 2.0. It survives 0.4 later and is dropped 0.6 later.
    manager.GarbageCollectCameraLODState(2.4);
    EXPECT_EQ(1u, manager.GetCameraStateCount());
    manager.GarbageCollectCameraLODState(2.6);
    EXPECT_EQ(0u, manager.GetCameraStateCount());

    LogCapture log;
    manager.SetCrossFadeAnimationDuration(0.0f);
    EXPECT_EQ(1u, log.Count("Duration must be positive."));
    // The refused value leaves the default in place.
    EXPECT_EQ(0.5f, manager.GetCrossFadeAnimationDuration());
}
} // namespace

/*
 * Checks helpers around the graphics device one by one, mostly against a LoggingGfxDevice whose
 * recorded calls stand in for real rendering. The tests share no state: each builds its own
 * device, sheet or cache on the stack, feeds it small hand-made data and compares the result with
 * numbers worked out by hand. Several inputs carry one element too many or a null, to pin down
 * where a helper has to stop reading.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Foundation/Jobs/JobBatch.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/GfxDevice/Core/LoggingGfxDevice.h"
#include "Runtime/GfxDevice/Core/PropertySheetData.h"

namespace
{
TEST(DeviceUtilityTest, StatisticsStartWithTheDefaultFrame)
{
    GfxDeviceStats stats;
    EXPECT_EQ(stats.GetWidth(), 64);
    EXPECT_EQ(stats.GetHeight(), 64);
    EXPECT_FLOAT_EQ(stats.GetFactor(2), 4.0f);
    EXPECT_FLOAT_EQ(stats.GetFrameProduct(), 49152.0f);
    EXPECT_FLOAT_EQ(stats.GetRenderTime(), 0.0f);
}

TEST(DeviceUtilityTest, TextureSectionsGoToSetTextures)
{
    LoggingGfxDevice device;
    // The first word is the binding count. With a count of 0 only that word is consumed, hence
    // start + 4, and 99 must not be taken for a binding.
    const uint32_t empty[] = {0, 99};
    const uint8_t* start = reinterpret_cast<const uint8_t*>(empty);
    EXPECT_EQ(GfxDevice::ApplyTextureBindings(start, device, 2), start + 4);
    EXPECT_EQ(device.CountCalls(kGfxOp_SetTextures), 0);

    // One count word and three words per binding: 1 + 3 * 3 = 10 words, or 40 bytes, which is how
    // far the returned pointer moves.
    const uint32_t three[] = {3, 0, 0, 7, 1, 1, 8, 2, 2, 9};
    start = reinterpret_cast<const uint8_t*>(three);
    EXPECT_EQ(GfxDevice::ApplyTextureBindings(start, device, 1), start + 40);
    ASSERT_EQ(device.GetLog().size(), 1u);
    EXPECT_EQ(device.GetLog()[0], "SetTextures(1, 3, @1)");
    // The bindings are read in place behind the count word, so GfxTextureBinding has to keep
    // matching the three-word layout. The third one covers the words 2, 2, 9.
    const GfxTextureBinding* bindings = reinterpret_cast<const GfxTextureBinding*>(start + 4);
    EXPECT_EQ(bindings[2].textureRegister, 2);
    EXPECT_EQ(bindings[2].texture.m_ID, 9);
}

void CountJob(void* data)
{
    ++*static_cast<int*>(data);
}

TEST(DeviceUtilityTest, PendingJobsAreWaitedForAtRelease)
{
    LoggingGfxDevice device;
    int ran[3] = {};
    {
        // The inner scope destroys the batch before the release below. The returned fences are not
        // waited on here, so the sum of 3 relies on ReleasePendingObjects doing the waiting.
        JobSubmitBatch batch(0, 8);
        for (int& r : ran)
        {
            JobGroupHandle* fence = device.SubmitPendingJob(&CountJob, &r, JobGroupHandle(), batch);
            ASSERT_NE(fence, nullptr);
        }
    }
    device.ReleasePendingObjects();
    EXPECT_EQ(ran[0] + ran[1] + ran[2], 3);
}

TEST(DeviceUtilityTest, SheetSearchesStayInTheirKindsRange)
{
    PropertySheetData sheet;
    const float f = 1.0f;
    sheet.AddProperty(kShaderPropVector, 5, nullptr, 0);
    sheet.AddProperty(kShaderPropFloat, 4, &f, 0);
    sheet.AddProperty(kShaderPropFloat, 5, &f, 0);
    sheet.AddProperty(kShaderPropMatrix, 6, nullptr, 2);
    const uint32_t handle = 12;
    const int32_t buffer = sheet.AddProperty(kShaderPropBuffer, 7, &handle, 0);
    // This float was added third but is found at 1, so entries are placed by kind and not in order
    // of adding. An index kept from an earlier add can go stale.
    EXPECT_EQ(sheet.FindFloatIndex(5), 1);
    EXPECT_EQ(sheet.FindFloatIndex(6), -1);
    EXPECT_EQ(sheet.FindMatrixIndex(6), 3);
    EXPECT_EQ(sheet.FindMatrixIndex(5), -1);
    // Unlike the other searches, this one yields the offset held in the descriptor, not the
    // descriptor's index.
    EXPECT_EQ(sheet.FindBufferOffset(7), int32_t(PropertySheetData::DescriptorOffset(sheet.GetDescriptor(buffer))));
    EXPECT_EQ(sheet.FindBufferOffset(6), -1);
    EXPECT_EQ(PropertySheetData::DescriptorArraySize(sheet.GetDescriptor(3)), 2);
}

TEST(DeviceUtilityTest, UniformValueCacheLaysOutEveryParameter)
{
    GpuProgramParameters p;
    p.globals.values.PushBack(ValueParameter{1, 0, 0, 0, 1, 4, 0});
    // This parameter takes 4 * 4 values for each of 3 array elements, 48 words. The first takes 1
    // * 4, its array size of 0 counting as one element.
    p.globals.values.PushBack(ValueParameter{2, 0, 3, 0, 4, 4, 1});
    p.constantBuffers.resize(1);
    p.constantBuffers[0].values.PushBack(ValueParameter{3, 0, 0, 0, 1, 1, 0});
    UniformValueCache cache;
    cache.values.PushBack(5u);
    BuildUniformValueCache(cache, p);
    ASSERT_EQ(cache.offsets.Size(), 3u);
    EXPECT_EQ(cache.offsets[1], 4);
    EXPECT_EQ(cache.offsets[2], 4 + 48);
    // 4 + 48 + 1 words. The total includes the word that was there before, so offsets count from
    // the start of the array and not from its old end.
    ASSERT_EQ(cache.values.Size(), 53u);
    // The word already there stays; the new ones are NaN.
    EXPECT_EQ(cache.values[0], 5u);
    EXPECT_EQ(cache.values[52], 0x7FC00000u);
}
} // namespace

namespace
{
// Copies the setup, since the caller's struct need not outlive the call. The surface pointers
// inside still refer to the test's own surfaces. The base class is not called.
class SetupCapturingDevice : public LoggingGfxDevice
{
public:
    void SetRenderTargets(const RenderTargetSetup* setup) override
    {
        last = *setup;
        ++calls;
    }
    RenderTargetSetup last{};
    int calls = 0;
};

TEST(DeviceUtilityTest, SurfacesBoundByTheDeviceHandOverTheirPendingActions)
{
    // One surface more than the eight that a setup takes, to show that the count is cut to 8.
    RenderSurface color[9] = {};
    RenderSurface* colors[9];
    for (int i = 0; i < 9; ++i)
    {
        color[i].loadAction = 1;
        color[i].storeAction = uint8_t(i == 0 ? 1 : 0);
        colors[i] = &color[i];
    }
    color[0].loadAction = 2;
    RenderSurface depth = {};
    depth.loadAction = 2;
    depth.storeAction = 1;
    SetupCapturingDevice device;
    SetRenderTargetsFromSurfaces(device, 9, colors, &depth, 3, 4, 5, 6);
    ASSERT_EQ(device.calls, 1);
    EXPECT_EQ(device.last.colorCount, 8);
    EXPECT_EQ(device.last.color[7], &color[7]);
    EXPECT_EQ(device.last.depth, &depth);
    EXPECT_EQ(device.last.mipLevel, 3);
    EXPECT_EQ(device.last.cubemapFace, 4);
    EXPECT_EQ(device.last.depthSlice, 5);
    // A load and store pair for the first colour surface and one for depth, then the last
    // argument, 6. Surfaces 1 to 7 have load action 1, which does not show up here.
    const int32_t words[5] = {2, 1, 2, 1, 6};
    EXPECT_EQ(0, memcmp(device.last.extra, words, sizeof(words)));
    // Binding takes the actions out of the surfaces, so a second bind would not apply them again.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(color[i].loadAction + color[i].storeAction, 0) << i;
    EXPECT_EQ(depth.loadAction + depth.storeAction, 0);
    EXPECT_EQ(color[8].loadAction, 1) << "past the eighth surface nothing is read";

    // No depth surface and a null colour surface stay null.
    RenderSurface* none[1] = {nullptr};
    SetRenderTargetsFromSurfaces(device, 1, none, nullptr, 0, -1, 0, 0);
    EXPECT_EQ(device.last.color[0], nullptr);
    EXPECT_EQ(device.last.depth, nullptr);
    EXPECT_EQ(device.last.extra[0], 0);
}
} // namespace

/*
 * Checks the state that start-up leaves behind: the ids of built-in shader properties, and the
 * time values written to the current device. Both tests run the deferred creates first, because
 * the ids and names come from the registry.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/NullGfxDevice.h"
#include "Runtime/Rendering/Shaders/BuiltinPropertyNames.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"

namespace
{
TEST(ShaderPropertyStartTest, IdsAfterModuleStart)
{
    RunDeferredCreates();
    EXPECT_EQ(GetPropertyIDFromString(""), 0);
    // The top two bits give the kind of property and the rest its slot: 0x49 is 73, the vector the
    // next test reads for the time.
    EXPECT_EQ(GetPropertyIDFromString("_Time"), 0x40000049);
    // Compared as unsigned, because the set top bit makes the signed id negative.
    EXPECT_EQ(static_cast<uint32_t>(GetPropertyIDFromString("sorvi_MatrixVP")), 0x80000003u);
    EXPECT_EQ(static_cast<uint32_t>(GetPropertyIDFromString("bump")), 0xC0000007u);
    FastPropertyName past;
    past.index = 0x40000071;
    EXPECT_STREQ(past.GetName(), "<noninit>");
    // The first name queued by a static initialiser, before the registry
    // existed, was numbered right after the empty name.
    EXPECT_EQ(GetBuiltinPropertyIds()[0].index, 1);
    EXPECT_STREQ(GetBuiltinPropertyIds()[0].GetName(), GetBuiltinPropertyNameRegistrations()[0].name);
}

TEST(ShaderPropertyStartTest, TimeValuesReachTheDevice)
{
    RunDeferredCreates();
    GfxDevice* device = CreateNullGfxDevice();
    ASSERT_NE(device, nullptr);
    SetGfxDeviceForThread(device);
    SetShaderTimeValues(8.0);
    const BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
    // For time 8 the vector holds 8 / 20, 8, 2 * 8 and 3 * 8.
    EXPECT_EQ(values.vectors[73], Vector4f(0.4f, 8.0f, 16.0f, 24.0f));
    // The slowest sine runs at an eighth of the time, so 8 gives sin(1).
    EXPECT_EQ(values.vectors[74].x, std::sin(1.0f));
    EXPECT_EQ(values.vectors[75].w, std::cos(8.0f));
    EXPECT_EQ(values.vectors[76].x, std::fmod(8.0f, 3.1415927f));
    // Without a time manager the deltas clamp to the smallest step.
    EXPECT_EQ(values.vectors[77].x, 0.005f);
    EXPECT_EQ(values.vectors[77].y, 1.0f / 0.005f);
    // Detached first, so that the thread does not point at a deleted device.
    SetGfxDeviceForThread(nullptr);
    DeleteGfxDevice(device);
}
} // namespace

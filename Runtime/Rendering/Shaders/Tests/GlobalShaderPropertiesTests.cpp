/*
 * Checks where the global setters store a value: ids of built-in vectors and matrices write the
 * current device's built-in values, while other ids, and floats, go to the process-wide global
 * sheet. The test installs its own device for the thread and empties the sheet when done.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/Types/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/LoggingGfxDevice.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"

namespace
{
TEST(GlobalShaderPropertiesTest, BuiltinIdsWriteTheDeviceOthersTheGlobalSheet)
{
    CreatePropertyNameRegistry();
    LoggingGfxDevice device;
    SetGfxDeviceForThread(&device);
    const int32_t time = GetPropertyIDFromString("_Time");
    int32_t timeIndex = -1;
    ASSERT_TRUE(FindBuiltinVector("_Time", &timeIndex));
    ASSERT_EQ(time, int32_t(0x40000000 | timeIndex));
    const Vector4f value(1.0f, 2.0f, 3.0f, 4.0f);
    // Counts are compared with this starting value, as the sheet is shared by the whole process.
    const int32_t before = GetGlobalProperties().GetPropertyCount();
    SetGlobalShaderVector(time, value);
    EXPECT_EQ(device.GetBuiltinParamValues().vectors[timeIndex].w, 4.0f);
    EXPECT_EQ(GetGlobalProperties().GetPropertyCount(), before);

    const int32_t tint = GetPropertyIDFromString("_GlobalTintForTest");
    SetGlobalShaderVector(tint, value);
    // A second write to the same id replaces the value in place: two writes raise the count by
    // one.
    SetGlobalShaderVector(tint, Vector4f(5.0f, 0.0f, 0.0f, 0.0f));
    const int32_t position = GetGlobalProperties().Find(kShaderPropVector, tint);
    ASSERT_GE(position, 0);
    EXPECT_EQ(reinterpret_cast<const float*>(GetGlobalProperties().GetValue(position))[0], 5.0f);
    EXPECT_EQ(GetGlobalProperties().GetPropertyCount(), before + 1);

    // A matrix id does not write the vector table, and floats always go to the sheet.
    Matrix4x4f m;
    m.SetIdentity();
    // Element 12 is 0 in an identity matrix, so finding 6 on the device proves this matrix
    // arrived.
    m[12] = 6.0f;
    int32_t viewIndex = -1;
    ASSERT_TRUE(FindBuiltinMatrix("sorvi_MatrixV", &viewIndex));
    SetGlobalShaderMatrix(GetPropertyIDFromString("sorvi_MatrixV"), m);
    EXPECT_EQ(device.GetBuiltinParamValues().matrices[viewIndex][12], 6.0f);
    SetGlobalShaderFloat(time, 0.5f);
    EXPECT_GE(GetGlobalProperties().FindFloatIndex(time), 0);
    // The device is a local, so the thread's pointer to it is cleared before it goes out of scope.
    SetGfxDeviceForThread(nullptr);
    GetGlobalProperties().Clear();
}
} // namespace

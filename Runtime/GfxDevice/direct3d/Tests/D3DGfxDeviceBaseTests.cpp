// What the Direct3D 9 and 11 devices share over the null device: immediate
// mode draws through the dynamic geometry buffer.

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/Core/GfxDeviceImmediate.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/GfxDeviceD3D9.h"

namespace
{
// A device with its dynamic geometry written down.
template <class Device> class ImmediateRecordingDevice final : public Device
{
public:
    ImmediateRecordingDevice() : Device(kMemGfxDevice) {}
    ~ImmediateRecordingDevice() override { this->DestroyDynamicGeometryBuffer(); }
    DynamicGeometryBuffer* CreateDynamicGeometryBuffer() override { return new RecordingGeometryBuffer(); }
    bool IsShaderActive(int32_t) override { return true; }
};

template <class Device> class D3DImmediateTest : public ::testing::Test
{
};
using Devices = ::testing::Types<GfxDeviceD3D9, GfxDeviceD3D11>;
TYPED_TEST_SUITE(D3DImmediateTest, Devices);
} // namespace

TYPED_TEST(D3DImmediateTest, ImmediateVerticesReachTheDynamicGeometryBuffer)
{
    // Not the null device's immediate mode, which draws nothing.
    ImmediateRecordingDevice<TypeParam> device;
    device.ImmediateBegin(kTopologyTriangles, -1);
    for (int i = 0; i < 3; ++i)
    {
        device.ImmediateColor(1, 0, 0, 1);
        device.ImmediateVertex(float(i), 0, 0);
    }
    device.ImmediateEnd();
    const auto& buffer = *static_cast<RecordingGeometryBuffer*>(device.GetDynamicGeometryBuffer());
    ASSERT_EQ(buffer.draws.size(), 1u);
    EXPECT_EQ(buffer.draws[0].vertexCount, 3);
}

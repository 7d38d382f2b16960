// The Direct3D 11 device's vertex and index buffers on the layer: the map
// type of each mode's writes and whole-buffer updates, read back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/GfxDevice/direct3d/direct3d11/Tests/D3D11TestSupport.h"

namespace
{
// The words of a device buffer, copied into a staging buffer and read.
std::string Words(BufferD3D11* buffer, size_t count)
{
    const D3D11_BUFFER_DESC desc = {
        static_cast<UINT>(buffer->GetDesc().size), D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0, 0};
    ID3D11Buffer* staging = nullptr;
    GetD3D11Device()->CreateBuffer(&desc, nullptr, &staging);
    if (staging == nullptr)
        return "no staging";
    ID3D11DeviceContext* context = GetD3D11Context();
    context->CopyResource(staging, buffer->buffer);
    std::string text;
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    if (SUCCEEDED(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped)))
    {
        for (size_t i = 0; i < count; ++i)
            text += std::to_string(static_cast<const uint32_t*>(mapped.pData)[i]) + " ";
        context->Unmap(staging, 0);
    }
    staging->Release();
    return text;
}

void Write(GfxDevice& device, GfxBuffer* buffer, size_t offset, uint32_t first)
{
    auto* to = static_cast<uint32_t*>(device.BeginBufferWrite(buffer, offset, 16));
    if (to == nullptr)
        return;
    for (uint32_t i = 0; i < 4; ++i)
        to[i] = first + i;
    device.EndBufferWrite(buffer, 16);
}
} // namespace

TEST(D3D11BufferChild, DISABLED_Buffers)
{
    D3D11ChildDevice child;
    if (child.Get() == nullptr)
        return;
    GfxDeviceD3D11& device = *child.Get();
    GfxBufferDesc desc;
    desc.size = 32;
    desc.target = 1;
    // Mode 2: a write at 0 discards, a later offset appends to it.
    desc.mode = 2;
    auto* appended = static_cast<BufferD3D11*>(device.CreateBuffer(desc, nullptr, 0));
    Write(device, appended, 0, 1);
    Write(device, appended, 16, 5);
    ReportGLChildValue("appended", Words(appended, 8));
    // An update replaces the whole contents of a dynamic (mode 1) and of a
    // default (mode 0) buffer alike.
    const uint32_t initial[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    const uint32_t update[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    desc.mode = 1;
    auto* dynamic = static_cast<BufferD3D11*>(device.CreateBuffer(desc, nullptr, 0));
    device.UpdateBuffer(dynamic, update, 0);
    desc.mode = 0;
    desc.target = 2;
    auto* fixed = static_cast<BufferD3D11*>(device.CreateBuffer(desc, initial, 0));
    device.UpdateBuffer(fixed, update, 0);
    ReportGLChildValue("updated", Words(dynamic, 8) + "| " + Words(fixed, 2));
    // The native pointers answer for their own target only.
    device.SetBufferName(fixed, "Indices");
    ReportGLChildValue("native", std::to_string(device.GetNativeVertexBufferPointer(dynamic) == dynamic->buffer) +
                                     std::to_string(device.GetNativeIndexBufferPointer(dynamic) == nullptr) +
                                     std::to_string(device.GetNativeIndexBufferPointer(fixed) == fixed->buffer) +
                                     std::to_string(device.GetNativeVertexBufferPointer(fixed) == nullptr));
    // A buffer the layer refuses (no bytes) has no object and is not locked.
    desc.size = 0;
    GfxBuffer* refused = device.CreateBuffer(desc, nullptr, 0);
    ReportGLChildValue("refused", std::to_string(static_cast<BufferD3D11*>(refused)->buffer == nullptr) +
                                      std::to_string(device.BeginBufferWrite(refused, 0, 4) == nullptr));
    for (GfxBuffer* buffer :
         {static_cast<GfxBuffer*>(appended), static_cast<GfxBuffer*>(dynamic), static_cast<GfxBuffer*>(fixed), refused})
        device.DeleteBuffer(buffer);
}

TEST(D3D11BufferTest, WritesMapByModeAndUpdatesReplaceEveryBuffer)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("D3D11BufferChild.DISABLED_Buffers", D3D12Environment("buffers"));
    SORVI_EXPECT_CLEAN_D3D11_CHILD(r);
    ASSERT_EQ(r.Get("made"), "1") << r.output;
    EXPECT_EQ(r.Get("appended"), "1 2 3 4 5 6 7 8 ");
    EXPECT_EQ(r.Get("updated"), "1 2 3 4 5 6 7 8 | 1 2 ");
    EXPECT_EQ(r.Get("native"), "1111");
    EXPECT_EQ(r.Get("refused"), "11");
    EXPECT_NE(r.output.find("d3d11: failed to create buffer (target 0x2 mode 0 size 0) [0x80070057]"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("d3d11: attempt to lock null buffer"), std::string::npos);
    EXPECT_EQ(r.Get("cleaned"), "1");
}

// GPU skinning on the Direct3D 11 device (lavapipe, validation layer): the
// stream-output shader sets by channel mask, the pose buffer by bone count,
// and a two-bone mesh skinned on the GPU against the CPU.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/Types/GfxBuffer.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11Skinning.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/Tests/D3D11TestSupport.h"

namespace
{
// A quarter turn about z, then a lift of 1 (column-major).
Matrix4x4f TurnAndLift()
{
    // Each column takes four floats and the translation sits at 12 to 14. The point (1, 0, 0)
    // turns to (0, 1, 0) and lifts to (0, 1, 1).
    Matrix4x4f m;
    m.SetIdentity();
    m.m_Data[0] = 0;
    m.m_Data[1] = 1;
    m.m_Data[4] = -1;
    m.m_Data[5] = 0;
    m.m_Data[14] = 1;
    return m;
}

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.m_Data[12] = x;
    m.m_Data[13] = y;
    m.m_Data[14] = z;
    return m;
}

// std::to_string prints six decimals, so equal texts mean equal to that precision. Each value is
// followed by a space, the last one too.
std::string Floats(const float* values, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += std::to_string(values[i]) + " ";
    return text;
}

// The zeroed description makes the answer 0 when no pose buffer exists yet.
UINT PoseBytes(const GpuSkinningInfo* info)
{
    D3D11_BUFFER_DESC desc = {};
    if (auto* buffer = static_cast<const GpuSkinningInfoD3D11*>(info)->poseBuffer)
        buffer->GetDesc(&desc);
    return desc.ByteWidth;
}

// This is the layout of the skin stream: two weights, then two bone indices, 16 bytes a vertex.
struct SkinVertex
{
    float weights[2];
    int32_t bones[2];
};
} // namespace

// Disabled so that an ordinary run passes over it; the test below starts it by name in a child
// process and checks the values it reports.
TEST(D3D11SkinningChild, DISABLED_Skinning)
{
    D3D11ChildDevice child;
    if (child.Get() == nullptr)
        return;
    GfxDeviceD3D11& device = *child.Get();

    std::string strides;
    // The stride grows with the channels: 12 bytes for mask 0x1, 16 more with 0x80 and another 12
    // with 0x2. Mask 0x5 has no shader set.
    for (uint32_t mask : {0x1u, 0x81u, 0x83u, 0x5u})
    {
        const D3D11SkinningShaderSet* set = device.GetSkinningShaderSet(mask, 2);
        strides += set != nullptr ? std::to_string(set->stride) + " " : "none ";
    }
    ReportGLChildValue("strides", strides);

    GpuSkinningInfo* info = device.CreateGpuSkinningInfo();
    std::vector<Matrix4x4f> many(21, Translation(0, 0, 0));
    // A bone takes 48 bytes in the buffer, not the 64 of a whole matrix: 20 bones make 960 bytes
    // and 21 make 1008. Repeating the same count must keep the buffer object, while one more bone
    // needs a larger one.
    device.UpdatePoseBuffer(info, many.data(), 20);
    const UINT twenty = PoseBytes(info);
    ID3D11Buffer* kept = static_cast<GpuSkinningInfoD3D11*>(info)->poseBuffer;
    device.UpdatePoseBuffer(info, many.data(), 20);
    const bool same = kept == static_cast<GpuSkinningInfoD3D11*>(info)->poseBuffer;
    device.UpdatePoseBuffer(info, many.data(), 21);
    ReportGLChildValue("pose",
                       std::to_string(twenty) + " " + std::to_string(same) + " " + std::to_string(PoseBytes(info)));

    // Three positions, two bones each, weights of quarters (exact results).
    const float positions[9] = {1, 0, 0, 0, 2, 1, -1, 1, 2};
    // The second vertex names bone 1 first with full weight, so indices must be followed and not
    // assumed in order. The first vertex blends (2, 2, 3) and (0, 1, 1) by halves into (1, 1.5,
    // 2).
    const SkinVertex skin[3] = {{{0.5f, 0.5f}, {0, 1}}, {{1, 0}, {1, 0}}, {{0.25f, 0.75f}, {0, 1}}};
    const Matrix4x4f bones[2] = {Translation(1, 2, 3), TurnAndLift()};
    SkinSourceData source;
    source.boneCount = 2;
    source.boneMatrices = bones;
    device.UpdateSkinSourceData(info, &source);
    GfxBufferDesc desc;
    desc.target = 1;
    desc.size = sizeof(positions);
    GfxBuffer* vertices = device.CreateBuffer(desc, positions, 0);
    desc.size = sizeof(skin);
    GfxBuffer* skinStream = device.CreateBuffer(desc, skin, 0);
    desc.size = sizeof(positions);
    desc.mode = 3;
    GfxBuffer* output = device.CreateBuffer(desc, nullptr, 0);
    const SkinOnGpuSource from = {vertices, 12};
    device.SkinOnGpu(&from, skinStream, info, output, 3, 2, 2, true);

    // The reference result sums weight times transformed position over both bones, so it has to
    // start from 0.
    float cpu[9] = {};
    for (int v = 0; v < 3; ++v)
        for (int b = 0; b < 2; ++b)
        {
            const float* m = bones[skin[v].bones[b]].m_Data;
            for (int r = 0; r < 3; ++r)
                cpu[v * 3 + r] += skin[v].weights[b] * (m[r] * positions[v * 3] + m[4 + r] * positions[v * 3 + 1] +
                                                        m[8 + r] * positions[v * 3 + 2] + m[12 + r]);
        }
    // If the map fails these stay 0, which differs from the reference and fails the comparison in
    // the parent.
    float gpu[9] = {};
    // The skinned buffer is copied into a staging buffer, the kind the CPU can map for reading.
    // Map without the do-not-wait flag blocks until the copy is done, so no separate wait is
    // needed.
    const D3D11_BUFFER_DESC readDesc = {sizeof(gpu), D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0, 0};
    ID3D11Buffer* staging = nullptr;
    GetD3D11Device()->CreateBuffer(&readDesc, nullptr, &staging);
    GetD3D11Context()->CopyResource(staging, static_cast<BufferD3D11*>(output)->buffer);
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    if (SUCCEEDED(GetD3D11Context()->Map(staging, 0, D3D11_MAP_READ, 0, &mapped)))
    {
        memcpy(gpu, mapped.pData, sizeof(gpu));
        GetD3D11Context()->Unmap(staging, 0);
    }
    staging->Release();
    ReportGLChildValue("gpu", Floats(gpu, 9));
    ReportGLChildValue("cpu", Floats(cpu, 9));

    for (GfxBuffer* buffer : {vertices, skinStream, output})
        device.DeleteBuffer(buffer);
    device.DeleteGpuSkinningInfo(info);
}

TEST(D3D11SkinningTest, StreamOutputSkinsLikeTheCpu)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("D3D11SkinningChild.DISABLED_Skinning", D3D12Environment("skinning"));
    SORVI_EXPECT_CLEAN_D3D11_CHILD(r);
    ASSERT_EQ(r.Get("made"), "1") << r.output;
    EXPECT_EQ(r.Get("strides"), "12 28 40 none ");
    EXPECT_EQ(r.Get("pose"), "960 1 1008");
    // Two values that were never reported would compare equal, so the reference must be known to
    // exist before the next line means anything.
    EXPECT_FALSE(r.Get("cpu").empty());
    EXPECT_EQ(r.Get("gpu"), r.Get("cpu"));
    EXPECT_EQ(r.Get("cleaned"), "1");
}

// Dispatches through the compute stage of our Direct3D 11 layer on lavapipe
// under the validation layer: raw buffers read and written by a kernel, an
// indirect dispatch, and an append view's hidden count.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/d3dbytecode/DXBCProgram.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/Tests/D3D11TestSupport.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11ComputeContext.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11Layer.h"

namespace
{
// 64 floats are 256 bytes, or 16 groups of four threads.
constexpr UINT kFloats = 64;

// Groups of four threads: word id of raw buffer u0 = 2 x word id of raw t0.
std::vector<uint8_t> DoublingKernel()
{
    DXBCTokenWriter w(DXBCProgramType::Compute);
    w.DeclareGlobalFlags(0);
    w.DeclareRawResource(0);
    w.DeclareRawUnorderedAccess(0);
    // Just the x component of the thread id is declared, which is enough for a one-dimensional
    // dispatch.
    w.DeclareThreadIdInput(0x1);
    w.DeclareTemps(1);
    w.DeclareThreadGroup(4, 1, 1);
    // Raw buffers are addressed in bytes, so the id is multiplied by four with a shift: thread 5
    // reads and writes at byte 20. The address stays in the second component of the temporary for
    // the store below.
    w.Instruction(DXBCOpcode::IShl, {DXBCTemp(0).Mask(0x2), DXBCThreadId().Select(0), DXBCImmediateBits(2)});
    // The loaded word goes into the first component and leaves the address beside it intact.
    w.Instruction(DXBCOpcode::LdRaw, {DXBCTemp(0).Mask(0x1), DXBCTemp(0).Select(1), DXBCResourceRegister(0)});
    w.Instruction(DXBCOpcode::Mul,
                  {DXBCTemp(0).Mask(0x1), DXBCTemp(0).Select(0), DXBCImmediate(2.0f, 2.0f, 2.0f, 2.0f)});
    w.Instruction(DXBCOpcode::StoreRaw,
                  {DXBCUnorderedAccess(0).Mask(0x1), DXBCTemp(0).Select(1), DXBCTemp(0).Select(0)});
    w.Instruction(DXBCOpcode::Ret, {});
    DXBCProgramParts parts;
    // The parts point into the writer, which therefore has to live until the program is written.
    parts.tokens = &w.Finish();
    return WriteDXBCProgram(parts);
}

// Returns null if creation fails. Null data makes a buffer without initial contents. The caller
// releases the result.
ID3D11Buffer* MakeBuffer(ID3D11Device* device, UINT bytes, UINT bind, UINT misc, UINT stride, const void* data)
{
    const D3D11_BUFFER_DESC desc = {bytes, D3D11_USAGE_DEFAULT, bind, 0, misc, stride};
    const D3D11_SUBRESOURCE_DATA initial = {data, 0, 0};
    ID3D11Buffer* buffer = nullptr;
    device->CreateBuffer(&desc, data != nullptr ? &initial : nullptr, &buffer);
    return buffer;
}

// The buffer's words read back through a staging copy.
std::vector<uint32_t> ReadWords(ID3D11Device* device, ID3D11DeviceContext* context, ID3D11Buffer* buffer, UINT bytes)
{
    const D3D11_BUFFER_DESC desc = {bytes, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0, 0};
    ID3D11Buffer* staging = nullptr;
    // The words start as a pattern that matches neither a doubled input nor zero, so a failed
    // creation or mapping shows up as mismatches.
    std::vector<uint32_t> words(bytes / 4, 0xDEADBEEF);
    if (FAILED(device->CreateBuffer(&desc, nullptr, &staging)))
        return words;
    // `bytes` must be the buffer's full size, because CopyResource requires equal sizes.
    context->CopyResource(staging, buffer);
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    if (SUCCEEDED(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped)))
    {
        memcpy(words.data(), mapped.pData, bytes);
        context->Unmap(staging, 0);
    }
    staging->Release();
    return words;
}

// How many of the first `doubled` floats are not exactly twice the input,
// and how many of the rest are not zero.
int Mismatches(const std::vector<uint32_t>& words, const float* input, UINT doubled)
{
    int wrong = 0;
    for (UINT i = 0; i < words.size(); ++i)
    {
        float value = 0;
        memcpy(&value, &words[i], 4);
        // Exact comparison is right here, since doubling these floats loses nothing. With
        // `doubled` at 32, words 0 to 31 must be twice the input and words 32 to 63 zero.
        wrong += value != (i < doubled ? input[i] * 2.0f : 0.0f);
    }
    return wrong;
}

void ComputeScenario(ID3D11Device* device, ID3D11DeviceContext* context)
{
    float input[kFloats];
    // The inputs are multiples of 1/8 and so exact. None is zero (element 13 is -0.375, element 14
    // is 0.375), so a word the kernel left at zero always counts as wrong.
    for (UINT i = 0; i < kFloats; ++i)
        input[i] = 0.75f * float(i) - 10.125f;
    const std::vector<uint8_t> code = DoublingKernel();
    ID3D11ComputeShader* kernel = nullptr;
    // The raw HRESULT is reported; success is 0.
    ReportGLChildValue("kernel",
                       static_cast<long long>(device->CreateComputeShader(code.data(), code.size(), nullptr, &kernel)));
    ID3D11Buffer* source = MakeBuffer(device, sizeof(input), D3D11_BIND_SHADER_RESOURCE,
                                      D3D11_RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS, 0, input);
    // The target starts at zero, which makes words that were not written recognisable.
    const std::vector<float> zeros(kFloats, 0.0f);
    ID3D11Buffer* target = MakeBuffer(device, sizeof(input), D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS,
                                      D3D11_RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS, 0, zeros.data());
    D3D11_SHADER_RESOURCE_VIEW_DESC srv = {};
    // A raw view is typeless 32-bit and counts words, not bytes: 64 elements cover the 256-byte
    // buffer.
    srv.Format = DXGI_FORMAT_R32_TYPELESS;
    srv.ViewDimension = D3D11_SRV_DIMENSION_BUFFEREX;
    srv.BufferEx = {0, kFloats, D3D11_BUFFEREX_SRV_FLAG_RAW};
    ID3D11ShaderResourceView* sourceView = nullptr;
    device->CreateShaderResourceView(source, &srv, &sourceView);
    D3D11_UNORDERED_ACCESS_VIEW_DESC uav = {};
    uav.Format = DXGI_FORMAT_R32_TYPELESS;
    uav.ViewDimension = D3D11_UAV_DIMENSION_BUFFER;
    uav.Buffer = {0, kFloats, D3D11_BUFFER_UAV_FLAG_RAW};
    ID3D11UnorderedAccessView* targetView = nullptr;
    device->CreateUnorderedAccessView(target, &uav, &targetView);
    // A raw view past the buffer's end is refused.
    uav.Buffer.NumElements = kFloats + 1;
    ID3D11UnorderedAccessView* tooLong = nullptr;
    // 65 words would need 260 bytes of a 256-byte buffer; the parent expects E_INVALIDARG.
    ReportGLChildValue("tooLong", static_cast<long long>(device->CreateUnorderedAccessView(target, &uav, &tooLong)));

    context->CSSetShader(kernel, nullptr, 0);
    context->CSSetShaderResources(0, 1, &sourceView);
    context->CSSetUnorderedAccessViews(0, 1, &targetView, nullptr);
    // 64 / 4 = 16 groups of four threads, one thread per float.
    context->Dispatch(kFloats / 4, 1, 1);
    const std::vector<uint32_t> words = ReadWords(device, context, target, sizeof(input));
    ReportGLChildValue("direct", Mismatches(words, input, kFloats));

    // Eight groups from an argument buffer: the first 32 floats only.
    context->UpdateSubresource(target, 0, nullptr, zeros.data(), 0, 0);
    // Read from byte 4, the arguments are 8, 1, 1: eight groups, 32 threads. The leading 0 would
    // dispatch nothing if the offset were ignored. Read from byte 8, three words would end at byte
    // 20 of 16.
    const uint32_t arguments[4] = {0, 8, 1, 1};
    ID3D11Buffer* indirect =
        MakeBuffer(device, sizeof(arguments), 0, D3D11_RESOURCE_MISC_DRAWINDIRECT_ARGS, 0, arguments);
    context->DispatchIndirect(indirect, 4);
    // An offset whose arguments pass the buffer's end dispatches nothing.
    context->DispatchIndirect(indirect, 8);
    ReportGLChildValue("indirect", Mismatches(ReadWords(device, context, target, sizeof(input)), input, 32));

    // An append view's count, set when bound, copied into a raw buffer.
    ID3D11Buffer* appended = MakeBuffer(device, 16 * 16, D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS,
                                        D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, 16, nullptr);
    // A structured view takes its element size from the buffer, so the format is unknown; 16
    // elements of 16 bytes fill the 256 bytes.
    uav.Format = DXGI_FORMAT_UNKNOWN;
    uav.Buffer = {0, 16, D3D11_BUFFER_UAV_FLAG_APPEND};
    ID3D11UnorderedAccessView* appendView = nullptr;
    device->CreateUnorderedAccessView(appended, &uav, &appendView);
    // The initial count is handed over when the view is bound; no dispatch appends to it, so 5 is
    // what the copy must find.
    const UINT count = 5;
    context->CSSetUnorderedAccessViews(1, 1, &appendView, &count);
    // Byte 8 of the target is word 2, the one read back below.
    context->CopyStructureCount(target, 8, appendView);
    ReportGLChildValue("count", static_cast<long long>(ReadWords(device, context, target, sizeof(input))[2]));
    // Counts the direct dispatch and the first indirect one; the refused one must not be counted.
    ReportGLChildValue("dispatches",
                       static_cast<long long>(static_cast<D3D11ComputeContextBase*>(context)->GetDispatchCount()));

    // Lets go of the bound shader and views, so that the releases below can bring the device's
    // count down to zero.
    context->ClearState();
    for (IUnknown* object : std::initializer_list<IUnknown*>{kernel, source, target, sourceView, targetView, indirect,
                                                             appended, appendView})
        if (object != nullptr)
            object->Release();
}
} // namespace

TEST(D3D11LayerComputeChild, DISABLED_Scenario)
{
    D3D11ChildLayerDevice child;
    ASSERT_NE(child.device, nullptr);
    ComputeScenario(child.device, child.context);
}

TEST(D3D11LayerComputeTest, DispatchesWriteBuffersReadBackExactly)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("D3D11LayerComputeChild.DISABLED_Scenario", D3D12Environment("compute"));
    SORVI_EXPECT_CLEAN_D3D11_CHILD(r);
    EXPECT_EQ(r.Get("kernel"), "0");
    // The child reports the signed HRESULT, so the expected code is converted to a signed number
    // as well.
    EXPECT_EQ(r.Get("tooLong"), std::to_string(static_cast<int32_t>(0x80070057u)));
    EXPECT_EQ(r.Get("direct"), "0");
    EXPECT_EQ(r.Get("indirect"), "0");
    EXPECT_EQ(r.Get("count"), "5");
    EXPECT_EQ(r.Get("dispatches"), "2");
    EXPECT_EQ(r.Get("lastRelease"), "0");
}

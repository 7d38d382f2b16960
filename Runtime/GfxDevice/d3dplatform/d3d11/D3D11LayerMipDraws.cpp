/*
 * Holds the drawing machinery that the mip generators share. Initialize must succeed before the
 * other members are used, as the pipelines need its root signature and the descriptors its heaps.
 * For each level or slice a caller takes a source slot and a target descriptor, writes both views,
 * and hands them to Draw with a pipeline and a vertex strip. Source slots are read when the GPU
 * runs, so reusing them means waiting; target descriptors are consumed at recording and simply
 * rotate.
 */
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11LayerMipDraws.h"

#include <cstring>

#include "Runtime/GfxDevice/d3dbytecode/DXBCProgram.h"
#include "Runtime/GfxDevice/d3dplatform/D3D12BlitPipeline.h"
#include "Runtime/GfxDevice/d3dplatform/D3D12Library.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11LayerObjects.h"

namespace D3D11Layer
{
namespace
{
// Shader-visible views of source levels, reused once the work that read
// them ran.
constexpr UINT kViewCount = 1024;
// Render-target descriptors are read when the list records them: a few do.
constexpr UINT kTargetCount = 4;

D3D12_CPU_DESCRIPTOR_HANDLE CpuAt(ID3D12DescriptorHeap* heap, UINT index, UINT increment)
{
    D3D12_CPU_DESCRIPTOR_HANDLE handle = {};
    heap->GetCPUDescriptorHandleForHeapStart(&handle);
    // Descriptor sizes differ between devices, so the step comes from the device: with an
    // increment of 32, index 3 lies 96 bytes after the start.
    handle.ptr += static_cast<SIZE_T>(index) * increment;
    return handle;
}

D3D12_GPU_DESCRIPTOR_HANDLE GpuAt(ID3D12DescriptorHeap* heap, UINT index, UINT increment)
{
    D3D12_GPU_DESCRIPTOR_HANDLE handle = {};
    heap->GetGPUDescriptorHandleForHeapStart(&handle);
    handle.ptr += static_cast<UINT64>(index) * increment;
    return handle;
}
} // namespace

// Builds the coordinate in temp 0 and samples once: xy come from TEXCOORD, z is the depth constant
// for a volume or 0 for a plane. That 0 picks the first slice of the bound array view, so the
// caller chooses the real slice through the view.
std::vector<uint8_t> WriteMipPixelProgram(bool volume)
{
    DXBCTokenWriter w(DXBCProgramType::Pixel);
    w.DeclareGlobalFlags(kDXBCGlobalRefactoringAllowed);
    if (volume)
        w.DeclareConstantBuffer(0, 1);
    w.DeclareSampler(0);
    w.DeclareResource(0, volume ? DXBCResourceDimension::Texture3D : DXBCResourceDimension::Texture2DArray);
    w.DeclarePixelInput(1, 0x3, DXBCInterpolation::Linear);
    w.DeclareOutput(0, 0xF);
    w.DeclareTemps(1);
    w.Instruction(DXBCOpcode::Mov, {DXBCTemp(0).Mask(0x3), DXBCInput(1).Swizzle(0, 1, 1, 1)});
    if (volume)
        w.Instruction(DXBCOpcode::Mov, {DXBCTemp(0).Mask(0x4), DXBCConstant(0, 0).Select(0)});
    // Fills what is still unset: 0x8 is w alone, since a volume's z was just written, and 0xC is z
    // and w.
    w.Instruction(DXBCOpcode::Mov, {DXBCTemp(0).Mask(volume ? 0x8 : 0xC), DXBCImmediate(0.0f, 0.0f, 0.0f, 0.0f)});
    w.Instruction(DXBCOpcode::Sample, {DXBCOutput(0), DXBCTemp(0), DXBCResourceRegister(0), DXBCSamplerRegister(0)});
    w.Instruction(DXBCOpcode::Ret, {});
    const DXBCSignatureElement inputs[] = {{"SV_Position", 0, kDXBCSystemValuePosition, kDXBCComponentFloat, 0, 0xF, 0},
                                           {"TEXCOORD", 0, kDXBCSystemValueNone, kDXBCComponentFloat, 1, 0x3, 0x3}};
    const DXBCSignatureElement outputs[] = {{"SV_Target", 0, kDXBCSystemValueNone, kDXBCComponentFloat, 0, 0xF, 0}};
    DXBCProgramParts parts;
    parts.inputs = inputs;
    parts.inputCount = 2;
    parts.outputs = outputs;
    parts.outputCount = 1;
    parts.tokens = &w.Finish();
    return WriteDXBCProgram(parts);
}

// Clearing m_Tried lets a later Initialize start afresh. m_TargetHead may keep its value because
// it stays below kTargetCount, and the draw count is kept as well.
void MipDrawer::Release()
{
    for (auto& [format, pipeline] : m_Pipelines)
        SafeRelease(pipeline);
    m_Pipelines.clear();
    SafeRelease(m_Targets);
    SafeRelease(m_Views);
    SafeRelease(m_Root);
    m_Tried = false;
    m_ViewHead = 0;
}

// Only the first call after construction or Release does the work; later ones ignore their
// arguments and report whether the objects exist.
bool MipDrawer::Initialize(ID3D12Device* device, std::vector<uint8_t> pixelProgram, UINT rootConstants)
{
    if (m_Tried)
        return m_Root != nullptr && m_Views != nullptr && m_Targets != nullptr;
    m_Tried = true;
    m_RootConstants = rootConstants;
    m_VertexProgram = WriteBlitVertexProgram();
    m_PixelProgram = std::move(pixelProgram);
    auto serialize = reinterpret_cast<PFN_D3D12_SERIALIZE_ROOT_SIGNATURE_ENTRY>(
        GetPlatformProcAddress(LoadPlatformLibrary("d3d12.dll"), "D3D12SerializeRootSignature"));
    HRESULT result =
        CreateBlitRootSignature(device, serialize, D3D12_FILTER_MIN_MAG_MIP_LINEAR, rootConstants, &m_Root);
    const D3D12_DESCRIPTOR_HEAP_DESC views = {D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, kViewCount,
                                              D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, 0};
    if (SUCCEEDED(result))
        result =
            device->CreateDescriptorHeap(&views, SORVI_IID(ID3D12DescriptorHeap), reinterpret_cast<void**>(&m_Views));
    const D3D12_DESCRIPTOR_HEAP_DESC targets = {D3D12_DESCRIPTOR_HEAP_TYPE_RTV, kTargetCount,
                                                D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
    if (SUCCEEDED(result))
        result = device->CreateDescriptorHeap(&targets, SORVI_IID(ID3D12DescriptorHeap),
                                              reinterpret_cast<void**>(&m_Targets));
    if (FAILED(result))
    {
        Release();
        // Release has just cleared the flag. Setting it again makes later calls return false
        // without repeating the failed creation.
        m_Tried = true;
        return false;
    }
    m_ViewIncrement = device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
    m_TargetIncrement = device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_RTV);
    return true;
}

// A null pipeline is cached too, so a format that failed is not tried again until Release.
ID3D12PipelineState* MipDrawer::GetPipeline(ID3D12Device* device, DXGI_FORMAT format)
{
    auto found = m_Pipelines.find(format);
    if (found != m_Pipelines.end())
        return found->second;
    ID3D12PipelineState* pipeline = CreateBlitPipeline(device, m_Root, m_VertexProgram, m_PixelProgram, format);
    m_Pipelines[format] = pipeline;
    return pipeline;
}

UINT MipDrawer::NextView(ContextImpl& context, D3D12_CPU_DESCRIPTOR_HANDLE& handle)
{
    // Every view of the ring was last read by submitted work: wait for it
    // before writing them again.
    if (m_ViewHead == kViewCount)
    {
        // After slot 1023 is used the next call lands here, submits what is recorded and blocks
        // until it has run. State set on the list earlier must not be relied on after this call.
        context.Submit();
        context.WaitFor(context.m_Submitted);
        m_ViewHead = 0;
    }
    const UINT slot = m_ViewHead++;
    handle = CpuAt(m_Views, slot, m_ViewIncrement);
    return slot;
}

// Slots run 0, 1, 2, 3, 0 without a wait. Record the draw before taking four more targets.
D3D12_CPU_DESCRIPTOR_HANDLE MipDrawer::NextTarget()
{
    const D3D12_CPU_DESCRIPTOR_HANDLE handle = CpuAt(m_Targets, m_TargetHead, m_TargetIncrement);
    m_TargetHead = (m_TargetHead + 1) % kTargetCount;
    return handle;
}

bool MipDrawer::WriteStrip(ContextImpl& context, D3D12_VERTEX_BUFFER_VIEW& view)
{
    // Two triangles over the whole target, v running down from the top.
    static constexpr float kVertices[20] = {-1, -1, 0, 0, 1, -1, 1, 0, 0, 0, 1, -1, 0, 1, 1, 1, 1, 0, 1, 0};
    UploadPage* page = context.AcquirePage(sizeof(kVertices));
    if (page == nullptr)
        return false;
    memcpy(page->data, kVertices, sizeof(kVertices));
    // Four vertices of five floats: 20 bytes each, 80 in all. The first, at (-1, -1) in the bottom
    // left, has uv (0, 1).
    view = {page->buffer->GetGPUVirtualAddress(), sizeof(kVertices), 20};
    return true;
}

// Sets its state anew for each draw, so draws can continue on the new list after NextView has
// submitted.
void MipDrawer::Draw(ID3D12GraphicsCommandList* list, ID3D12PipelineState* pipeline, UINT slot,
                     D3D12_CPU_DESCRIPTOR_HANDLE target, UINT width, UINT height, const D3D12_VERTEX_BUFFER_VIEW& strip,
                     const UINT* constants)
{
    SetBlitState(list, m_Views, m_Root, pipeline, GpuAt(m_Views, slot, m_ViewIncrement), target, width, height);
    // Root parameter 1 holds the constants; a drawer initialized with 0 of them skips it.
    if (m_RootConstants > 0 && constants != nullptr)
        list->SetGraphicsRoot32BitConstants(1, m_RootConstants, constants, 0);
    list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    list->IASetVertexBuffers(0, 1, &strip);
    list->DrawInstanced(4, 1, 0, 0);
    ++m_Draws;
}
} // namespace D3D11Layer

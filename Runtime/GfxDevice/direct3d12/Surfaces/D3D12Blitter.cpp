/*
 * Records a textured quad over a whole render target, reading one source view. Both public draws
 * go through Draw, which holds the lock from the lazy setup to the last recorded command, because
 * the setup, the pipeline map and the view counter are shared by the recording threads. A draw
 * takes a pipeline for the target format, a piece of upload memory for its geometry and the next
 * slot in a ring of shader-visible views, then tells the context that its applied state is stale.
 */
#include "Runtime/GfxDevice/direct3d12/Surfaces/D3D12Blitter.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/d3dbytecode/DXBCProgram.h"
#include "Runtime/GfxDevice/d3dplatform/D3D12BlitPipeline.h"
#include "Runtime/GfxDevice/direct3d12/D3D12Bootstrap.h"
#include "Runtime/GfxDevice/direct3d12/D3D12DebugName.h"

namespace
{
// Shader-visible views, reused in turn: far more than three frames of blits.
constexpr uint32_t kViewCount = 4096;
} // namespace

D3D12Blitter::~D3D12Blitter()
{
    ReleaseAll();
}

void D3D12Blitter::ReleaseAll()
{
    // GetPipeline also stores failures, so an entry may be null.
    for (auto& [format, pipeline] : m_Pipelines)
        if (pipeline != nullptr)
            pipeline->Release();
    if (m_Views != nullptr)
        m_Views->Release();
    if (m_Root != nullptr)
        m_Root->Release();
    m_Pipelines.clear();
    m_Views = nullptr;
    m_Root = nullptr;
    // Without this reset a later draw would find the objects gone and fail instead of building
    // them again.
    m_Tried = false;
}

bool D3D12Blitter::Initialize()
{
    // Setup is tried once; after a failure later draws return false here without logging again.
    // Both pointers are tested because the root signature can exist while the heap creation
    // failed.
    if (m_Tried)
        return m_Root != nullptr && m_Views != nullptr;
    m_Tried = true;
    m_VertexProgram = WriteBlitVertexProgram();
    m_PixelProgram = WriteBlitPixelProgram();
    HRESULT result = CreateBlitRootSignature(GetD3D12Device(), GetD3D12SerializeRootSignature(),
                                             D3D12_FILTER_MIN_MAG_LINEAR_MIP_POINT, 0, &m_Root);
    const D3D12_DESCRIPTOR_HEAP_DESC heap = {D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, kViewCount,
                                             D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, 0};
    if (SUCCEEDED(result))
        result = GetD3D12Device()->CreateDescriptorHeap(&heap, SORVI_IID(ID3D12DescriptorHeap),
                                                        reinterpret_cast<void**>(&m_Views));
    if (FAILED(result))
    {
        char text[64];
        snprintf(text, sizeof(text), "d3d12: could not prepare the blit [%x]\n", unsigned(result));
        ErrorString(text);
        return false;
    }
    SetDebugName(m_Root, "BlitRootSignature");
    SetDebugName(m_Views, "BlitViews");
    return true;
}

ID3D12PipelineState* D3D12Blitter::GetPipeline(DXGI_FORMAT format)
{
    auto found = m_Pipelines.find(format);
    if (found != m_Pipelines.end())
        return found->second;
    ID3D12PipelineState* pipeline =
        CreateBlitPipeline(GetD3D12Device(), m_Root, m_VertexProgram, m_PixelProgram, format);
    // A null result is kept as well, so a format that failed is not attempted again at the next
    // draw.
    m_Pipelines[format] = pipeline;
    return pipeline;
}

bool D3D12Blitter::Blit(D3D12GraphicsContext& context, D3D12FrameRecord& frame, D3D12FrameRecord& freeRecord,
                        D3D12_CPU_DESCRIPTOR_HANDLE source, D3D12_CPU_DESCRIPTOR_HANDLE target,
                        DXGI_FORMAT targetFormat, uint32_t width, uint32_t height, const float uv[4])
{
    return Draw(context, frame, freeRecord, &source, nullptr, nullptr, target, targetFormat, width, height, uv);
}

bool D3D12Blitter::BlitView(D3D12GraphicsContext& context, D3D12FrameRecord& frame, D3D12FrameRecord& freeRecord,
                            ID3D12Resource* resource, const D3D12_SHADER_RESOURCE_VIEW_DESC& view,
                            D3D12_CPU_DESCRIPTOR_HANDLE target, DXGI_FORMAT targetFormat, uint32_t width,
                            uint32_t height, const float uv[4])
{
    return Draw(context, frame, freeRecord, nullptr, resource, &view, target, targetFormat, width, height, uv);
}

bool D3D12Blitter::Draw(D3D12GraphicsContext& context, D3D12FrameRecord& frame, D3D12FrameRecord& freeRecord,
                        const D3D12_CPU_DESCRIPTOR_HANDLE* source, ID3D12Resource* resource,
                        const D3D12_SHADER_RESOURCE_VIEW_DESC* view, D3D12_CPU_DESCRIPTOR_HANDLE target,
                        DXGI_FORMAT targetFormat, uint32_t width, uint32_t height, const float uv[4])
{
    std::lock_guard<std::mutex> hold(m_Lock);
    if (!Initialize())
        return false;
    ID3D12PipelineState* pipeline = GetPipeline(targetFormat);
    if (pipeline == nullptr)
        return false;
    // Four vertices {x, y, z, u, v} and the six indices of two triangles.
    const float left = uv[0], top = uv[1], right = uv[2], bottom = uv[3];
    // Clip-space y of -1 is the bottom edge of the target, and it receives uv[1]. With uv {0, 1,
    // 1, 0} the bottom therefore reads v = 1 and the top v = 0, which is an upright copy.
    const float vertices[20] = {-1, -1, 0, left,  top,    -1, 1,  0, left,  bottom,
                                1,  1,  0, right, bottom, 1,  -1, 0, right, top};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    D3D12UploadAllocation memory;
    // 80 bytes of vertices and 12 of indices make 92, rounded up to 96.
    AllocateUploadMemory(context.GetUploadOwner(), frame, freeRecord, memory, 96, 16);
    if (memory.cpu == nullptr)
        return false;
    memcpy(memory.cpu, vertices, sizeof(vertices));
    memcpy(memory.cpu + 80, indices, sizeof(indices));

    ID3D12Device* device = GetD3D12Device();
    const uint32_t increment = device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
    // The ring wraps after 4096 draws: number 4096, counting from 0, uses slot 0 again. Overflow
    // of the counter keeps the sequence unbroken, as 2^32 is a multiple of 4096.
    const uint32_t slot = m_NextView++ % kViewCount;
    D3D12_CPU_DESCRIPTOR_HANDLE cpu = m_Views->GetCPUDescriptorHandleForHeapStart();
    D3D12_GPU_DESCRIPTOR_HANDLE gpu = m_Views->GetGPUDescriptorHandleForHeapStart();
    cpu.ptr += SIZE_T(slot) * increment;
    gpu.ptr += UINT64(slot) * increment;
    // A copy needs its source in a heap that is not shader-visible; BlitView avoids that need by
    // having the view written straight into the slot.
    if (source != nullptr)
        device->CopyDescriptorsSimple(1, cpu, *source, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
    else
        device->CreateShaderResourceView(resource, view, cpu);

    ID3D12GraphicsCommandList* list = context.GetCommandList();
    SetBlitState(list, m_Views, m_Root, pipeline, gpu, target, width, height);
    list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    // Stride 20 is five floats, and the indices follow the 80 vertex bytes.
    const D3D12_VERTEX_BUFFER_VIEW vertexView = {memory.gpu, 80, 20};
    const D3D12_INDEX_BUFFER_VIEW indexView = {memory.gpu + 80, 12, DXGI_FORMAT_R16_UINT};
    list->IASetVertexBuffers(0, 1, &vertexView);
    list->IASetIndexBuffer(&indexView);
    list->DrawIndexedInstanced(6, 1, 0, 0, 0);
    // The list now holds the blit's heap, root signature and pipeline.
    context.ForgetAppliedState();
    ++m_Draws;
    return true;
}

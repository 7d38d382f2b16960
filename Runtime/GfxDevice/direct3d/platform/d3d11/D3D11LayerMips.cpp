/*
 * Fills the lower mip levels of a 2D texture by drawing a quad per level and slice that samples
 * the level above. ContextImpl::GenerateMips turns a shader-resource view into a range of levels
 * and slices for MipGenerator::Generate, which makes the root signature, heaps and per-format
 * pipeline on first use and records the draws on the context's list. Shader views come from a ring
 * whose head, m_ViewHead, carries over between calls, so a full ring has to wait for the GPU.
 * Generate submits the list at its end, because its own root signature, heaps and targets are
 * still set there.
 */
#include "Runtime/GfxDevice/direct3d/platform/d3d11/D3D11LayerMips.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/direct3d/bytecode/DXBCProgram.h"
#include "Runtime/GfxDevice/direct3d/platform/D3D12Library.h"
#include "Runtime/GfxDevice/direct3d/platform/d3d11/D3D11LayerObjects.h"

namespace d3d11layer
{
namespace
{
// Shader-visible views of source levels, reused once the work that read
// them ran.
constexpr UINT kViewCount = 1024;
// Render-target descriptors are read when the list records them: a few do.
constexpr UINT kTargetCount = 4;

// The pixel program: the source level (one slice of an array view) sampled
// with s0 at TEXCOORD0.
std::vector<uint8_t> WriteMipPixelProgram()
{
    DXBCTokenWriter w(DXBCProgramType::Pixel);
    w.DeclareGlobalFlags(kDXBCGlobalRefactoringAllowed);
    w.DeclareSampler(0);
    w.DeclareResource(0, DXBCResourceDimension::Texture2DArray);
    w.DeclarePixelInput(1, 0x3, DXBCInterpolation::Linear);
    w.DeclareOutput(0, 0xF);
    w.DeclareTemps(1);
    // The sample address becomes (u, v, 0, 0): this move copies u and v, the next clears z and w.
    // z picks the array slice and stays 0, since the bound view holds a single slice.
    w.Instruction(DXBCOpcode::Mov, {DXBCTemp(0).Mask(0x3), DXBCInput(1).Swizzle(0, 1, 1, 1)});
    w.Instruction(DXBCOpcode::Mov, {DXBCTemp(0).Mask(0xC), DXBCImmediate(0.0f, 0.0f, 0.0f, 0.0f)});
    w.Instruction(DXBCOpcode::Sample, {DXBCOutput(0), DXBCTemp(0), DXBCResourceRegister(0), DXBCSamplerRegister(0)});
    w.Instruction(DXBCOpcode::Ret, {});
    // The position is declared but not read (its last mask is 0); TEXCOORD sits in register 1, the
    // input declared above.
    const DXBCSignatureElement inputs[] = {{"SV_Position", 0, kDXBCSystemValuePosition, kDXBCComponentFloat, 0, 0xF, 0},
                                           {"TEXCOORD", 0, kDXBCSystemValueNone, kDXBCComponentFloat, 1, 0x3, 0x3}};
    const DXBCSignatureElement outputs[] = {{"SV_Target", 0, kDXBCSystemValueNone, kDXBCComponentFloat, 0, 0xF, 0}};
    // The parts point at the local arrays and the writer's tokens, so the program has to be
    // written while those are still alive.
    DXBCProgramParts parts;
    parts.inputs = inputs;
    parts.inputCount = 2;
    parts.outputs = outputs;
    parts.outputCount = 1;
    parts.tokens = &w.Finish();
    return WriteDXBCProgram(parts);
}

D3D12_CPU_DESCRIPTOR_HANDLE CpuAt(ID3D12DescriptorHeap* heap, UINT index, UINT increment)
{
    D3D12_CPU_DESCRIPTOR_HANDLE handle = {};
    heap->GetCPUDescriptorHandleForHeapStart(&handle);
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

// Clears m_Tried as well, so a later Generate can build everything again. It does not wait for the
// GPU: work that uses these objects must have finished first.
void MipGenerator::Release()
{
    for (auto& [format, pipeline] : m_Pipelines)
        SafeRelease(pipeline);
    m_Pipelines.clear();
    SafeRelease(m_Targets);
    SafeRelease(m_Views);
    SafeRelease(m_Root);
    m_Tried = false;
}

// Builds the objects that do not depend on a format. m_Tried makes the outcome stick: later calls
// just report whether the three objects exist, so a failed setup is not repeated for each
// Generate.
bool MipGenerator::Initialize(ID3D12Device* device)
{
    if (m_Tried)
        return m_Root != nullptr && m_Views != nullptr && m_Targets != nullptr;
    m_Tried = true;
    m_VertexProgram = WriteBlitVertexProgram();
    m_PixelProgram = WriteMipPixelProgram();
    // One table with one view at t0; together with the static sampler at s0 it matches the
    // registers of the pixel program, and no sampler heap is needed.
    const D3D12_DESCRIPTOR_RANGE range = {D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 0, 0, 0};
    D3D12_ROOT_PARAMETER parameter = {};
    parameter.ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
    parameter.DescriptorTable = {1, &range};
    parameter.ShaderVisibility = D3D12_SHADER_VISIBILITY_PIXEL;
    D3D12_STATIC_SAMPLER_DESC sampler = {};
    sampler.Filter = D3D12_FILTER_MIN_MAG_MIP_LINEAR;
    sampler.AddressU = sampler.AddressV = sampler.AddressW = D3D12_TEXTURE_ADDRESS_MODE_CLAMP;
    sampler.MaxLOD = 1000.0f;
    sampler.ShaderVisibility = D3D12_SHADER_VISIBILITY_PIXEL;
    const D3D12_ROOT_SIGNATURE_DESC desc = {1, &parameter, 1, &sampler,
                                            D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT};
    auto serialize = reinterpret_cast<PFN_D3D12_SERIALIZE_ROOT_SIGNATURE_ENTRY>(
        GetPlatformProcAddress(LoadPlatformLibrary("d3d12.dll"), "D3D12SerializeRootSignature"));
    ID3DBlob* blob = nullptr;
    ID3DBlob* errors = nullptr;
    // A missing entry point counts as a failure. Each creation below runs only while the result is
    // still good, and the blobs are released either way.
    HRESULT result = serialize != nullptr ? serialize(&desc, D3D_ROOT_SIGNATURE_VERSION_1, &blob, &errors) : E_FAIL;
    if (SUCCEEDED(result))
        result = device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(),
                                             SORVI_IID(ID3D12RootSignature), reinterpret_cast<void**>(&m_Root));
    SafeRelease(blob);
    SafeRelease(errors);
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
        // Release has just cleared the flag; without setting it again the next call would try the
        // whole setup anew.
        m_Tried = true;
        return false;
    }
    return true;
}

// One pipeline per target format, as Direct3D 12 fixes that format in the pipeline state. A
// failure is stored as null too, so a refused format is not tried again until Release; the caller
// checks for null.
ID3D12PipelineState* MipGenerator::GetPipeline(ID3D12Device* device, DXGI_FORMAT format)
{
    auto found = m_Pipelines.find(format);
    if (found != m_Pipelines.end())
        return found->second;
    const D3D12_INPUT_ELEMENT_DESC elements[2] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0}};
    D3D12_GRAPHICS_PIPELINE_STATE_DESC desc = {};
    desc.pRootSignature = m_Root;
    desc.VS = {m_VertexProgram.data(), m_VertexProgram.size()};
    desc.PS = {m_PixelProgram.data(), m_PixelProgram.size()};
    // The zeroed description leaves blending and the depth test off, so the sampled colour simply
    // replaces the target. Culling is off too, so the winding of the strip does not matter.
    desc.BlendState.RenderTarget[0].RenderTargetWriteMask = D3D12_COLOR_WRITE_ENABLE_ALL;
    desc.SampleMask = 0xFFFFFFFFu;
    desc.RasterizerState.FillMode = D3D12_FILL_MODE_SOLID;
    desc.RasterizerState.CullMode = D3D12_CULL_MODE_NONE;
    desc.RasterizerState.DepthClipEnable = TRUE;
    desc.InputLayout = {elements, 2};
    desc.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
    desc.NumRenderTargets = 1;
    desc.RTVFormats[0] = format;
    desc.SampleDesc.Count = 1;
    ID3D12PipelineState* pipeline = nullptr;
    if (FAILED(device->CreateGraphicsPipelineState(&desc, SORVI_IID(ID3D12PipelineState),
                                                   reinterpret_cast<void**>(&pipeline))))
        pipeline = nullptr;
    m_Pipelines[format] = pipeline;
    return pipeline;
}

bool MipGenerator::Generate(ContextImpl& context, ResourceCore& core, DXGI_FORMAT format, UINT firstMip, UINT mipCount,
                            UINT firstSlice, UINT sliceCount)
{
    const D3D12_RESOURCE_DESC& desc = core.desc;
    const UINT levels = desc.MipLevels;
    // The range checks also protect the arithmetic below: firstMip < levels keeps levels -
    // firstMip from wrapping.
    if (core.isBuffer || core.staging || desc.Dimension != D3D12_RESOURCE_DIMENSION_TEXTURE2D ||
        desc.SampleDesc.Count > 1 || (desc.Flags & D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET) == 0 ||
        firstMip >= levels || firstSlice >= desc.DepthOrArraySize)
        return false;
    // A count that runs past the end is cut to the last level before the sum could overflow. With
    // 10 levels and firstMip 2, a count of 0xFFFFFFFF gives lastMip 10, so levels 3 to 9 are
    // drawn.
    const UINT lastMip = std::min<UINT>(levels, mipCount > levels - firstMip ? levels : firstMip + mipCount);
    const UINT lastSlice = std::min<UINT>(desc.DepthOrArraySize, firstSlice + sliceCount);
    // Nothing lies below the first level: a success, without making any objects.
    if (lastMip <= firstMip + 1)
        return true;
    ID3D12Device* device = context.PipelineDevice();
    if (!Initialize(device))
        return false;
    ID3D12PipelineState* pipeline = GetPipeline(device, format);
    // 80 bytes are 4 vertices of 20 bytes. No page is taken when the format has no pipeline, so
    // the null check below covers both failures.
    UploadPage* page = pipeline != nullptr ? context.AcquirePage(80) : nullptr;
    if (page == nullptr)
        return false;
    // A strip of two triangles over the whole level, {x, y, z, u, v}.
    const float vertices[20] = {-1, -1, 0, 0, 1, -1, 1, 0, 0, 0, 1, -1, 0, 1, 1, 1, 1, 0, 1, 0};
    // Clip-space y points up and v points down, so the corner (-1, -1) carries v = 1 and the
    // picture keeps its orientation.
    memcpy(page->data, vertices, sizeof(vertices));
    const D3D12_VERTEX_BUFFER_VIEW vertexView = {page->buffer->GetGPUVirtualAddress(), sizeof(vertices), 20};

    const UINT viewIncrement = device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
    const UINT targetIncrement = device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_RTV);
    UINT target = 0;
    for (UINT slice = firstSlice; slice < lastSlice; ++slice)
        for (UINT mip = firstMip + 1; mip < lastMip; ++mip)
        {
            // Every view of the ring was last read by submitted work: wait
            // for it before writing them again.
            if (m_ViewHead == kViewCount)
            {
                // The open list may still refer to views of the ring, so it has to be submitted
                // before the wait can cover it.
                context.Submit();
                context.WaitFor(context.m_Submitted);
                m_ViewHead = 0;
            }
            // Subresources count through the mips of a slice first. With 4 levels, slice 1 and mip
            // 2, the draw reads 5 and writes 6.
            const UINT source = (mip - 1) + slice * levels;
            const UINT destination = mip + slice * levels;
            // Both are subresources of one resource and need different states at once. The level
            // drawn now becomes the source of the next pass, which is why mips go upward within a
            // slice.
            context.Transition(core, source, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
            context.Transition(core, destination, D3D12_RESOURCE_STATE_RENDER_TARGET);

            D3D12_SHADER_RESOURCE_VIEW_DESC view = {};
            // The view's format decides the conversion: with an sRGB format the filter works on
            // linear values and the target converts them back.
            view.Format = format;
            view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2DARRAY;
            view.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
            // Exactly one mip of one slice, so the sampler cannot pick another level and the view
            // does not overlap the level being drawn.
            view.Texture2DArray = {mip - 1, 1, slice, 1, 0, 0.0f};
            // The slot stays taken until the ring starts over, because the GPU reads this
            // descriptor when the list runs, not when it is recorded.
            const UINT slot = m_ViewHead++;
            device->CreateShaderResourceView(core.resource, &view, CpuAt(m_Views, slot, viewIncrement));
            D3D12_RENDER_TARGET_VIEW_DESC targetView = {};
            targetView.Format = format;
            targetView.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2DARRAY;
            targetView.Texture2DArray = {mip, slice, 1, 0};
            const D3D12_CPU_DESCRIPTOR_HANDLE rtv = CpuAt(m_Targets, target, targetIncrement);
            target = (target + 1) % kTargetCount;
            device->CreateRenderTargetView(core.resource, &targetView, rtv);

            // A side that shifts down to 0 stays 1: a 256 x 4 texture is 16 x 1 at mip 4.
            const UINT width = std::max<UINT>(1, static_cast<UINT>(desc.Width >> mip));
            const UINT height = std::max<UINT>(1, desc.Height >> mip);
            // The list is fetched and its state set for each draw, so a draw after the Submit in
            // this loop relies on nothing recorded before it.
            ID3D12GraphicsCommandList* list = context.m_List;
            list->SetDescriptorHeaps(1, &m_Views);
            list->SetGraphicsRootSignature(m_Root);
            list->SetPipelineState(pipeline);
            list->SetGraphicsRootDescriptorTable(0, GpuAt(m_Views, slot, viewIncrement));
            list->OMSetRenderTargets(1, &rtv, FALSE, nullptr);
            const D3D12_VIEWPORT viewport = {0.0f, 0.0f, float(width), float(height), 0.0f, 1.0f};
            const D3D12_RECT scissor = {0, 0, LONG(width), LONG(height)};
            list->RSSetViewports(1, &viewport);
            list->RSSetScissorRects(1, &scissor);
            list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
            list->IASetVertexBuffers(0, 1, &vertexView);
            list->DrawInstanced(4, 1, 0, 0);
            ++m_Draws;
        }
    // The context's own draws set their root signature, heaps and targets
    // again on a new list.
    context.Submit();
    return true;
}
} // namespace d3d11layer

namespace d3d11layer
{
// A view that does not qualify (null, not a 2D texture, made without the generate-mips flag, or of
// another dimension) is ignored silently.
void ContextImpl::GenerateMips(ID3D11ShaderResourceView* view)
{
    if (view == nullptr)
        return;
    auto* shaderView = static_cast<ShaderResourceViewImpl*>(view);
    D3D11_RESOURCE_DIMENSION dimension = D3D11_RESOURCE_DIMENSION_UNKNOWN;
    // The type has to be known before the downcast below, which checks nothing itself.
    shaderView->m_Resource->GetType(&dimension);
    if (dimension != D3D11_RESOURCE_DIMENSION_TEXTURE2D)
        return;
    auto* texture = static_cast<Texture2DImpl*>(static_cast<ID3D11Texture2D*>(shaderView->m_Resource));
    if ((texture->m_Desc.MiscFlags & D3D11_RESOURCE_MISC_GENERATE_MIPS) == 0)
        return;
    // The levels and slices the view covers.
    const D3D11_SHADER_RESOURCE_VIEW_DESC& desc = shaderView->m_Desc;
    UINT firstMip = 0, mips = 1, firstSlice = 0, slices = 1;
    switch (desc.ViewDimension)
    {
    case D3D11_SRV_DIMENSION_TEXTURE2D:
        firstMip = desc.Texture2D.MostDetailedMip;
        mips = desc.Texture2D.MipLevels;
        break;
    case D3D11_SRV_DIMENSION_TEXTURE2DARRAY:
        firstMip = desc.Texture2DArray.MostDetailedMip;
        mips = desc.Texture2DArray.MipLevels;
        firstSlice = desc.Texture2DArray.FirstArraySlice;
        slices = desc.Texture2DArray.ArraySize;
        break;
    case D3D11_SRV_DIMENSION_TEXTURECUBE:
        firstMip = desc.TextureCube.MostDetailedMip;
        mips = desc.TextureCube.MipLevels;
        // A cube is six slices starting at slice 0, the default of firstSlice.
        slices = 6;
        break;
    case D3D11_SRV_DIMENSION_TEXTURECUBEARRAY:
        firstMip = desc.TextureCubeArray.MostDetailedMip;
        mips = desc.TextureCubeArray.MipLevels;
        firstSlice = desc.TextureCubeArray.First2DArrayFace;
        // Slices are counted in faces: First2DArrayFace 6 with NumCubes 2 covers slices 6 to 17.
        slices = desc.TextureCubeArray.NumCubes * 6;
        break;
    default:
        return;
    }
    // The level count goes on as it stands, since Generate cuts it to the texture. The Direct3D 11
    // call returns nothing, so the result is dropped.
    m_Mips.Generate(*this, texture->core, desc.Format, firstMip, mips, firstSlice, slices);
}
} // namespace d3d11layer

// The cube frame (2,000 cubes, 20 materials) drawn through our Direct3D 12
// device on vkd3d over Mesa's lavapipe into an off-screen 1024 x 768 target,
// against a minimal direct vkd3d loop drawing the same cubes with the same
// pipeline state, root signature and targets: per cube one constant-buffer
// view and one indexed draw, one submit and one wait per frame. Both sides
// clear, draw and wait.

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/GfxDevice/Types/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/Types/DrawBuffersTypes.h"
#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/GfxDevice/Core/ShaderValuePacking.h"
#include "Runtime/GfxDevice/direct3d12/D3D12Bootstrap.h"
#include "Runtime/GfxDevice/direct3d12/Buffers/D3D12Buffer.h"
#include "Runtime/GfxDevice/direct3d12/Commands/D3D12Fence.h"
#include "Runtime/GfxDevice/direct3d12/Surfaces/D3D12RenderSurface.h"
#include "Runtime/GfxDevice/direct3d12/GfxDeviceD3D12.h"
#include "Tools/ShaderWriter/D3DProgramWriter.h"
#include "Tools/ShaderWriter/SampleShaders.h"
#include "bench/BenchSupport.h"
#include "bench/CubeFrameDevice.h"
#include "bench/CubeFrameGeometry.h"
#include "bench/D3DFrameSupport.h"

namespace
{
using namespace CubeFrame;
constexpr uint32_t kWidth = 1024, kHeight = 768;
// A constant-buffer view's size and alignment.
constexpr uint32_t kBlock = 256;
// 98,304 of the 786,432 pixels. The grid should cover about 31 percent of the target, so the bound
// leaves room for edges and rounding but rejects a frame with most cubes missing.
constexpr int kCoveredAtLeast = int(kWidth * kHeight / 8);

// The constructor prepares both sides and runs each once as a check. The raw loop borrows its
// pipeline, root signature and targets from the device, so a device frame must precede
// MakeRawLoop, and that must precede RawFrame.
struct D3D12Frame
{
    std::string error;
    NumberedNames names;
    std::unique_ptr<ScopedSeamInstall<ShaderPropertyNameInterface>> installNames;
    GfxDeviceD3D12* device = nullptr;
    D3DProgramPair pair;
    // Vertex program first, pixel program second; parameters follows the same order.
    GpuProgram* programs[2] = {};
    GpuProgramParameters* parameters[2] = {};
    RenderSurfaceHandle color, depth;
    CubeMesh mesh;
    std::vector<std::vector<uint8_t>> materialValues;
    // The raw loop's own objects, and what it takes from the device's frame.
    ID3D12PipelineState* pipeline = nullptr;
    // This and the pipeline are plain pointers copied from the device's applied state without
    // adding a reference, so they are valid only as long as the device keeps the objects.
    ID3D12RootSignature* rootSignature = nullptr;
    // Root parameter indices of the two stages' descriptor tables, read from the device's record
    // of the root signature.
    uint8_t vertexTable = 0, pixelTable = 0;
    uint32_t worldOffset = 0, viewProjectionOffset = 0, colourOffset = 0;
    float viewProjection[16] = {};
    // The device's vertex streams as last applied. The raw loop replaces stream 0 with its own
    // buffer and reuses the others.
    D3D12_VERTEX_BUFFER_VIEW streams[8] = {};
    D3D12_VIEWPORT viewport = {};
    D3D12_RECT scissor = {};
    uint32_t streamCount = 0;
    // One allocator is enough because RawFrame waits for the GPU before it returns; overlapping
    // frames would need one each.
    ID3D12CommandAllocator* allocator = nullptr;
    ID3D12GraphicsCommandList* list = nullptr;
    // The wait sleeps on the fence's event, as the device's does.
    std::unique_ptr<D3D12Fence> fence;
    // Holds 2,020 views: 0 to 1999 for the cubes, 2000 to 2019 for the materials. The blocks in
    // uniforms follow the same numbering.
    ID3D12DescriptorHeap* views = nullptr;
    ID3D12DescriptorHeap* targetViews = nullptr;
    ID3D12DescriptorHeap* depthViews = nullptr;
    ID3D12Resource* uniforms = nullptr;
    // Stays mapped after MakeRawLoop, so RawFrame writes the matrices without a Map per frame.
    uint8_t* uniformData = nullptr;
    ID3D12Resource* geometry = nullptr;
    uint32_t viewIncrement = 0;

    D3D12Frame()
    {
        // Has to precede the device's creation, when the Vulkan loader picks its driver.
        setenv("VK_ICD_FILENAMES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json", 1);
        BuildBuiltinShaderParamNames();
        installNames =
            std::make_unique<ScopedSeamInstall<ShaderPropertyNameInterface>>(ShaderPropertyNameSeam(), &names);
        device = static_cast<GfxDeviceD3D12*>(CreateGfxDeviceD3D12());
        if (device == nullptr)
        {
            error = "no Direct3D 12 device (vkd3d on lavapipe)";
            return;
        }
        if (!MakePrograms() || !MakeTargetsAndCube())
            return;
        DeviceFrame();
        // Looked up with the key the tracker holds after the frame, then compared with the
        // signature that was really applied. Without a match the table indices could belong to
        // another signature.
        const D3D12RootSignatureRecord* root = device->GetRootSignature(device->GetTracker().layoutKey);
        if (pipeline == nullptr || root == nullptr || root->rootSignature != rootSignature)
            error = std::string("the device applied no pipeline") + (pipeline == nullptr ? " (no state)" : "") +
                    (root == nullptr ? " (no root signature)" : "");
        else if (CoveredPixels() < kCoveredAtLeast)
            error = "the device's frame does not show the cubes";
        else
        {
            vertexTable = root->resourceTables[0];
            pixelTable = root->resourceTables[1];
            MakeRawLoop();
        }
        if (error.empty())
        {
            // Removes the device's image before the raw loop's check. Finish completes this clear
            // first, so it can't run after the raw list and wipe its cubes.
            device->Clear(7, nullptr, 1.0f, 0);
            device->Finish();
            RawFrame();
            if (CoveredPixels() < kCoveredAtLeast)
                error = "the raw loop's frame does not show the cubes";
        }
    }

    bool MakePrograms()
    {
        ShaderText text = MakeUnlitColorShaderText("Bench/Unlit Color");
        AddD3DPrograms(text);
        const ShaderPassText& pass = text.subShaders.at(0).passes.at(0);
        // The Direct3D 12 device is given the programs stored under the Direct3D 11 platform;
        // there is no separate entry for it here.
        pair.vertex = pass.stages[kShaderStageVertex].at(0).programs.at(kShaderPlatformD3D11);
        pair.pixel = pass.stages[kShaderStageFragment].at(0).programs.at(kShaderPlatformD3D11);
        const GpuProgramMakers& makers = GetGpuProgramMakers();
        const ShaderProgramText* records[2] = {&pair.vertex, &pair.pixel};
        for (int i = 0; i < 2; ++i)
        {
            programs[i] = makers.d3d12(records[i]->programType, records[i]->code.data(), records[i]->code.size());
            parameters[i] = ParametersOf(*records[i]);
        }
        // Where the raw loop writes the matrices and the colour.
        for (const ShaderParameterText& p : pair.vertex.constantBuffers.at(0).parameters)
            if (p.isMatrix)
                (p.name == "sorvi_ObjectToWorld" ? worldOffset : viewProjectionOffset) = p.index;
        // One value block per material, which DeviceFrame indexes by material number. An empty
        // result counts as a failure below, so that indexing has something to read.
        materialValues = MaterialValues(*parameters[1], pair.pixel, colourOffset);
        if (programs[0] == nullptr || programs[1] == nullptr || materialValues.empty())
            error = "the unlit programs could not be made";
        return error.empty();
    }

    bool MakeTargetsAndCube()
    {
        color =
            device->CreateRenderColorSurface(DeviceTextureId{7001}, int32_t(kWidth), int32_t(kHeight), 1, 1, 2, 0, 0);
        depth =
            device->CreateRenderDepthSurface(DeviceTextureId{7002}, int32_t(kWidth), int32_t(kHeight), 1, 1, 2, 2, 0);
        // The resources behind the surfaces are tested, since the copy in CoveredPixels and the
        // views in MakeRawLoop use them directly.
        if (GetD3D12SurfaceResource(color.object) == nullptr || GetD3D12SurfaceResource(depth.object) == nullptr)
        {
            error = "the off-screen target could not be made";
            return false;
        }
        return MakeCubeMeshAndCamera(*device, float(kWidth) / float(kHeight), mesh);
    }

    // One frame through the device: targets, clear, per material its values,
    // per cube its world matrix and draw; then the device waits.
    void DeviceFrame()
    {
        RenderSurface* colors[1] = {color.object};
        // Bound anew in every frame, so a device frame does not depend on what was bound before
        // it.
        SetRenderTargetsFromSurfaces(*device, 1, colors, depth.object, 0, -1, -1, 0);
        const RectInt whole = {0, 0, int32_t(kWidth), int32_t(kHeight)};
        device->SetViewport(&whole);
        const ColorRGBA background = {0.19f, 0.3f, 0.47f, 1};
        device->Clear(7, &background, 1.0f, 0);
        const VertexStreamSource stream{mesh.vertices, 12};
        DrawBuffersRange range;
        range.topology = 0;
        range.indexCount = 36;
        range.vertexCount = 8;
        // The outer loop sets shaders and values once per material, the inner one visits that
        // material's cubes: m = 19 gives 19, 39 up to 1999. RawFrame uses the same order, so both
        // sides record the same sequence of draws.
        for (int m = 0; m < kMaterials; ++m)
        {
            GpuProgram* stagePrograms[kShaderStageCount] = {nullptr, programs[0], programs[1]};
            GpuProgramParameters* stageParameters[kShaderStageCount] = {nullptr, parameters[0], parameters[1]};
            const uint8_t* values[kShaderStageCount] = {nullptr, nullptr, materialValues[size_t(m)].data()};
            device->SetShaders(stagePrograms, stageParameters, values);
            for (int i = m; i < kCubes; i += kMaterials)
            {
                Matrix4x4f world;
                CubeWorld(i, world.m_Data);
                device->SetWorldMatrix(&world);
                device->DrawBuffers(mesh.indices, &stream, 1, &range, 1, mesh.declaration, 1);
            }
        }
        // What the raw loop draws with (the list's state ends with its submission).
        const D3D12GraphicsContext::AppliedState& applied = device->GetCurrentContext()->GetApplied();
        // Read before Finish: once the list is submitted, its applied state is gone and the raw
        // loop would have no pipeline to draw with.
        pipeline = applied.pipeline;
        rootSignature = applied.rootSignature;
        streamCount = applied.streamCount;
        viewport = applied.viewport;
        scissor = applied.scissor;
        memcpy(streams, applied.streams, sizeof(streams));
        // The view-projection the device's programs read.
        memcpy(viewProjection, device->GetBuiltinParamValues().matrices[kBuiltinMatrixViewProjection].m_Data, 64);
        // Submits and waits, so the time of a device frame includes the GPU's work, as RawFrame's
        // fence wait does on the other side.
        device->Finish();
    }

    // The target's pixels unlike its corner (the background) after a frame.
    int CoveredPixels()
    {
        ID3D12Resource* target = GetD3D12SurfaceResource(color.object);
        // Direct3D 12 wants the row pitch of a texture copy in multiples of 256 bytes. 1024 x 4 is
        // 4096, or 16 x 256, so no padding is needed; a width of 1000 would give 4000 and need
        // rounding up.
        const uint32_t pitch = kWidth * 4;
        ID3D12Resource* readback =
            Buffer(D3D12_HEAP_TYPE_READBACK, size_t(pitch) * kHeight, D3D12_RESOURCE_STATE_COPY_DEST);
        if (readback == nullptr)
            return 0;
        D3D12GraphicsContext* context = device->GetCurrentContext();
        // The copy needs the target as a copy source. It is returned to the render target state
        // afterwards, which RawFrame depends on because it records no barriers itself.
        context->TrackResourceState(target, D3D12_RESOURCE_STATE_COPY_SOURCE);
        D3D12_TEXTURE_COPY_LOCATION from = {};
        from.pResource = target;
        from.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
        D3D12_TEXTURE_COPY_LOCATION to = {};
        to.pResource = readback;
        // A buffer has no texture layout of its own, so the copy is told the format, size and row
        // pitch to write with, starting at offset 0.
        to.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
        to.PlacedFootprint.Footprint = {target->GetDesc().Format, kWidth, kHeight, 1, pitch};
        context->GetCommandList()->CopyTextureRegion(&to, 0, 0, 0, &from, nullptr);
        context->TrackResourceState(target, D3D12_RESOURCE_STATE_RENDER_TARGET);
        // The copy has only been recorded up to here. Mapping before the GPU has run it would read
        // unwritten memory.
        device->Finish();
        void* mapped = nullptr;
        const D3D12_RANGE all = {0, size_t(pitch) * kHeight};
        int covered = 0;
        if (SUCCEEDED(readback->Map(0, &all, &mapped)))
        {
            const uint32_t* pixels = static_cast<const uint32_t*>(mapped);
            // Rows are packed without padding, so one index runs over the whole image. Pixel 0
            // lies outside the grid and serves as the background colour.
            for (uint32_t i = 0; i < kWidth * kHeight; ++i)
                covered += pixels[i] != pixels[0];
            readback->Unmap(0, nullptr);
        }
        // Released only after Finish, when the GPU no longer writes to it. A failed Map also ends
        // here, with a count of 0.
        readback->Release();
        return covered;
    }

    // Makes a committed buffer that the caller owns, or returns null. The state must suit the
    // heap: upload heaps start as generic read, readback heaps as copy destination.
    static ID3D12Resource* Buffer(D3D12_HEAP_TYPE type, size_t size, D3D12_RESOURCE_STATES state)
    {
        const D3D12_HEAP_PROPERTIES heap = {type, D3D12_CPU_PAGE_PROPERTY_UNKNOWN, D3D12_MEMORY_POOL_UNKNOWN, 1, 1};
        D3D12_RESOURCE_DESC desc = {};
        desc.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER;
        desc.Width = size;
        // For a buffer the API demands 1 for height, depth, mip levels and samples, an unknown
        // format (left at zero) and the row-major layout; only the width carries a size.
        desc.Height = 1;
        desc.DepthOrArraySize = 1;
        desc.MipLevels = 1;
        desc.SampleDesc.Count = 1;
        desc.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
        ID3D12Resource* resource = nullptr;
        if (FAILED(GetD3D12Device()->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, state, nullptr,
                                                             SORVI_IID(ID3D12Resource),
                                                             reinterpret_cast<void**>(&resource))))
            return nullptr;
        return resource;
    }

    // A failed creation shows as null, since heap starts that way. Only view and sampler heaps may
    // be shader-visible, so the target and depth heaps are asked for with false.
    ID3D12DescriptorHeap* Heap(D3D12_DESCRIPTOR_HEAP_TYPE type, uint32_t count, bool visible)
    {
        D3D12_DESCRIPTOR_HEAP_DESC desc = {};
        desc.Type = type;
        desc.NumDescriptors = count;
        desc.Flags = visible ? D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE : D3D12_DESCRIPTOR_HEAP_FLAG_NONE;
        ID3D12DescriptorHeap* heap = nullptr;
        GetD3D12Device()->CreateDescriptorHeap(&desc, SORVI_IID(ID3D12DescriptorHeap), reinterpret_cast<void**>(&heap));
        return heap;
    }

    // Expects the first DeviceFrame to have run. On failure it sets error and leaves, with the
    // objects made so far still in their members.
    void MakeRawLoop()
    {
        ID3D12Device* d3d = GetD3D12Device();
        d3d->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, SORVI_IID(ID3D12CommandAllocator),
                                    reinterpret_cast<void**>(&allocator));
        if (allocator != nullptr)
            d3d->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, allocator, nullptr,
                                   SORVI_IID(ID3D12GraphicsCommandList), reinterpret_cast<void**>(&list));
        fence = std::make_unique<D3D12Fence>(0);
        views = Heap(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, kCubes + kMaterials, true);
        targetViews = Heap(D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 1, false);
        depthViews = Heap(D3D12_DESCRIPTOR_HEAP_TYPE_DSV, 1, false);
        uniforms =
            Buffer(D3D12_HEAP_TYPE_UPLOAD, size_t(kBlock) * (kCubes + kMaterials), D3D12_RESOURCE_STATE_GENERIC_READ);
        // The 256 bytes hold the corners at 0 to 95 and the triangles at 128 to 199. RawFrame's
        // vertex and index views use the same offsets, so they have to change together.
        geometry = Buffer(D3D12_HEAP_TYPE_UPLOAD, 256, D3D12_RESOURCE_STATE_GENERIC_READ);
        if (list == nullptr || fence->GetFence() == nullptr || views == nullptr || targetViews == nullptr ||
            depthViews == nullptr || uniforms == nullptr || geometry == nullptr)
        {
            error = "the raw loop's objects could not be made";
            return;
        }
        // A new command list is open for recording, but RawFrame begins with Reset, which needs a
        // closed one.
        list->Close();
        viewIncrement = d3d->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
        // An empty read range tells the driver that the CPU will only write through the mapping.
        const D3D12_RANGE none = {0, 0};
        uniforms->Map(0, &none, reinterpret_cast<void**>(&uniformData));
        // A view per cube and per material, each on its own block.
        for (int i = 0; i < kCubes + kMaterials; ++i)
        {
            // View i covers the bytes from i x 256. Material 3 is view 2003, at offset 512,768.
            // Both the address and the size of a constant-buffer view must be multiples of 256,
            // hence a whole block even for a single colour.
            const D3D12_CONSTANT_BUFFER_VIEW_DESC view = {uniforms->GetGPUVirtualAddress() + uint64_t(i) * kBlock,
                                                          kBlock};
            D3D12_CPU_DESCRIPTOR_HANDLE at = views->GetCPUDescriptorHandleForHeapStart();
            at.ptr += SIZE_T(i) * viewIncrement;
            d3d->CreateConstantBufferView(&view, at);
        }
        // Colours don't change between frames, so they are written once here, and RawFrame only
        // selects the material's view.
        for (int m = 0; m < kMaterials; ++m)
            MaterialColour(m, reinterpret_cast<float*>(uniformData + size_t(kCubes + m) * kBlock + colourOffset));
        // The cube's corners and triangles.
        uint8_t* mapped = nullptr;
        geometry->Map(0, &none, reinterpret_cast<void**>(&mapped));
        memcpy(mapped, kCorners, sizeof(kCorners));
        memcpy(mapped + 128, kTriangles, sizeof(kTriangles));
        geometry->Unmap(0, nullptr);
        // The device's targets, viewed in the formats its pipeline takes.
        const D3D12_RESOURCE_DESC colourDesc = GetD3D12SurfaceResource(color.object)->GetDesc();
        D3D12_RENDER_TARGET_VIEW_DESC rtv = {};
        rtv.Format = DXGI_FORMAT(static_cast<const D3D12ColorSurface*>(color.object)->viewFormats[1]);
        // Without a recorded view format the resource's own is used. The view has to match the
        // target format the borrowed pipeline was built for.
        if (rtv.Format == DXGI_FORMAT_UNKNOWN)
            rtv.Format = colourDesc.Format;
        rtv.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2D;
        d3d->CreateRenderTargetView(GetD3D12SurfaceResource(color.object), &rtv,
                                    targetViews->GetCPUDescriptorHandleForHeapStart());
        const DXGI_FORMAT depthFormat = GetD3D12SurfaceResource(depth.object)->GetDesc().Format;
        D3D12_DEPTH_STENCIL_VIEW_DESC dsv = {};
        // A typeless resource can't be viewed as depth without a concrete format, so each typeless
        // layout gets its depth counterpart, for example R32_TYPELESS becomes D32_FLOAT. A format
        // that is already typed passes through.
        dsv.Format =
            depthFormat == DXGI_FORMAT_R32_TYPELESS   ? DXGI_FORMAT_D32_FLOAT
            : depthFormat == DXGI_FORMAT_R16_TYPELESS ? DXGI_FORMAT_D16_UNORM
            : depthFormat == DXGI_FORMAT_R24G8_TYPELESS
                ? DXGI_FORMAT_D24_UNORM_S8_UINT
                : (depthFormat == DXGI_FORMAT_R32G8X24_TYPELESS ? DXGI_FORMAT_D32_FLOAT_S8X24_UINT : depthFormat);
        dsv.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE2D;
        d3d->CreateDepthStencilView(GetD3D12SurfaceResource(depth.object), &dsv,
                                    depthViews->GetCPUDescriptorHandleForHeapStart());
    }

    // One frame of the raw loop: the device's pipeline, root signature and
    // targets; per cube its block written and its view and draw recorded.
    void RawFrame()
    {
        // Allowed only when the GPU is done with the lists recorded from this allocator. The wait
        // at the end of the previous frame ensures that.
        allocator->Reset();
        list->Reset(allocator, pipeline);
        const D3D12_CPU_DESCRIPTOR_HANDLE target = targetViews->GetCPUDescriptorHandleForHeapStart();
        const D3D12_CPU_DESCRIPTOR_HANDLE depthView = depthViews->GetCPUDescriptorHandleForHeapStart();
        list->OMSetRenderTargets(1, &target, FALSE, &depthView);
        const float background[4] = {0.19f, 0.3f, 0.47f, 1};
        list->ClearRenderTargetView(target, background, 0, nullptr);
        // Depth is reversed: the far plane is 0.
        list->ClearDepthStencilView(depthView, D3D12_CLEAR_FLAG_DEPTH | D3D12_CLEAR_FLAG_STENCIL, 0.0f, 0, 0, nullptr);
        // The heap and the root signature come before the descriptor tables set in the loop, which
        // are handles into this heap and are read by the signature's parameter numbers.
        list->SetDescriptorHeaps(1, &views);
        list->SetGraphicsRootSignature(rootSignature);
        list->RSSetViewports(1, &viewport);
        list->RSSetScissorRects(1, &scissor);
        list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        // 96 bytes of 12 each are the 8 corners; the index view's 72 bytes are 36 indices of 2
        // bytes.
        const D3D12_VERTEX_BUFFER_VIEW stream = {geometry->GetGPUVirtualAddress(), 96, 12};
        const D3D12_INDEX_BUFFER_VIEW index = {geometry->GetGPUVirtualAddress() + 128, 72, DXGI_FORMAT_R16_UINT};
        list->IASetVertexBuffers(0, 1, &stream);
        // The pipeline may expect more streams than the cube's positions. These take the device's
        // views from slot 1 on; with a count of 0 or 1 there is nothing to add.
        if (streamCount > 1)
            list->IASetVertexBuffers(1, streamCount - 1, streams + 1);
        list->IASetIndexBuffer(&index);
        const D3D12_GPU_DESCRIPTOR_HANDLE first = views->GetGPUDescriptorHandleForHeapStart();
        for (int m = 0; m < kMaterials; ++m)
        {
            // Set once per material and kept for its 100 draws, because setting the vertex table
            // leaves this one in place. Material 0 uses descriptor 2000.
            list->SetGraphicsRootDescriptorTable(pixelTable, {first.ptr + uint64_t(kCubes + m) * viewIncrement});
            for (int i = m; i < kCubes; i += kMaterials)
            {
                // Each cube needs its own block: the draws run only after submission, so with a
                // shared block every cube would appear at the last position written. Reusing the
                // blocks in the next frame depends on the wait below.
                uint8_t* block = uniformData + size_t(i) * kBlock;
                CubeWorld(i, reinterpret_cast<float*>(block + worldOffset));
                memcpy(block + viewProjectionOffset, viewProjection, 64);
                list->SetGraphicsRootDescriptorTable(vertexTable, {first.ptr + uint64_t(i) * viewIncrement});
                list->DrawIndexedInstanced(36, 1, 0, 0, 0);
            }
        }
        list->Close();
        ID3D12CommandList* lists[1] = {list};
        GetD3D12DirectQueue()->ExecuteCommandLists(1, lists);
        // The signal is queued behind the draws, so reaching the value means the GPU has finished
        // them. Only then may the allocator and the blocks be used again.
        const uint64_t value = fence->NextValue();
        fence->Signal(GetD3D12DirectQueue(), value);
        fence->Wait(value);
    }
};

// Built on first use and shared by this row and RunD3D12CubeRawFrame, so both run on the same
// device. An error from set-up remains in it for each later caller.
D3D12Frame& Frame()
{
    static D3D12Frame frame;
    return frame;
}

// A program that takes this row's direct loop as a peer of its own row
// (the Direct3D 11 one) does not list this row again.
#ifndef SORVI_BENCH_D3D12_PEER_ONLY
const bool s_Registered = []
{
    // Takes Frame as a function, along with the two methods to compare, while static
    // initialisation is still running.
    RegisterFrameRow<D3D12Frame>(
        "cube frame, Direct3D 12: 2000 cubes, 20 materials (vkd3d on lavapipe, off-screen 1024x768)",
        "direct vkd3d loop: a constant-buffer view and an indexed draw per cube", &Frame, &D3D12Frame::DeviceFrame,
        &D3D12Frame::RawFrame, "<= 1.5");
    return true;
}();
#endif
} // namespace

// The peer of the Direct3D 9 and 11 rows (D3D9FrameBenchmarks.cpp, built
// into this program, and D3D11FrameBenchmarks.cpp, whose program builds this
// file): one frame of this row's direct loop.
bool RunD3D12CubeRawFrame(std::string& error)
{
    D3D12Frame& frame = Frame();
    // A broken set-up gives the same reason on each call, and RawFrame is not entered with null
    // objects.
    if (!frame.error.empty())
    {
        error = frame.error;
        return false;
    }
    // Returns after the GPU has finished, so a caller timing this call measures a complete frame.
    // True means only that the frame ran; its pixels were checked once, during set-up.
    frame.RawFrame();
    return true;
}

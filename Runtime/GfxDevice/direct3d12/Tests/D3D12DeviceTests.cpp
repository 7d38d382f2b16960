/*
 * Drives the whole D3D12 device in child runs and checks what it reports. One disabled scenario
 * builds the device, branches on an environment variable into frames, buffers, pipelines, jobs or
 * window, destroys the device and reports what is left of the global state. The tests at the end
 * start that scenario, some once for each threading mode, and compare its key and value strings.
 * Replaceable seams for frame waits, the host, displays and validation let the scenario control
 * timing and surroundings, and each object put in a seam must outlive its installation.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3dbytecode/DXBCProgram.h"
#include "Runtime/GfxDevice/direct3d12/D3D12Bootstrap.h"
#include "Runtime/GfxDevice/direct3d12/Buffers/D3D12Buffer.h"
#include "Runtime/GfxDevice/direct3d12/D3D12Caps.h"
#include "Runtime/GfxDevice/direct3d12/Memory/D3D12DescriptorHeaps.h"
#include "Runtime/GfxDevice/direct3d12/Surfaces/D3D12SwapChain.h"
#include "Runtime/GfxDevice/direct3d12/GfxDeviceD3D12.h"
#include "Runtime/GfxDevice/direct3d12/Pipelines/D3D12SkinningPrograms.h"
#include "Runtime/GfxDevice/direct3d12/Tests/D3D12TestSupport.h"
#include "Runtime/GfxDevice/vkloader/VKEntryPoints.h"
#include "Runtime/Objects/PluginPreload.h"
#include "Runtime/Shell/Linux/Tests/ScopedXvfb.h"
#include "Runtime/Shell/Window/DisplayBackend.h"
#include "Runtime/Shell/Window/Displays.h"
#include "Runtime/Shell/Window/PlatformWindow.h"

// Last: Xlib's macros would rename what the headers above declare.
#include "Runtime/Shell/Linux/Tests/X11WindowPixel.h"

namespace
{
// Holds the GPU back: the device sees no frame completed past the held
// value, and every frame wait is reported.
class HeldFrames final : public D3D12FrameWaitInterface
{
public:
    // The device sees the smaller of the real value and the held one: with held at 3, a fence that
    // has reached 5 is still reported as 3, so frames 4 and 5 look unfinished.
    uint64_t CompletedValue(uint64_t fenceCompleted) override { return fenceCompleted < held ? fenceCompleted : held; }
    void WillWait(uint64_t value) override { waits.push_back(value); }
    uint64_t held = 3;
    std::vector<uint64_t> waits;
};

std::string Join(const std::vector<uint64_t>& values)
{
    std::string text;
    for (uint64_t value : values)
        text += (text.empty() ? "" : " ") + std::to_string(value);
    return text;
}

// The first pixel of a back buffer, copied out on the device.
std::string ReadPixel(GfxDeviceD3D12& device, ID3D12Resource* buffer)
{
    // One pixel needs 4 bytes, but D3D12 requires the row pitch of a buffer footprint to be a
    // multiple of 256, so the buffer holds one full row.
    ID3D12Resource* readback = CreateD3D12ReadbackBuffer(256);
    D3D12GraphicsContext* context = device.AcquireContext();
    // The copy needs the buffer in the copy source state. It is put back to COMMON afterwards,
    // which has the same value as the present state, so the next frame finds it as a presented
    // buffer.
    context->TrackResourceState(buffer, D3D12_RESOURCE_STATE_COPY_SOURCE);
    D3D12_TEXTURE_COPY_LOCATION from = {};
    from.pResource = buffer;
    from.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
    D3D12_TEXTURE_COPY_LOCATION to = {};
    to.pResource = readback;
    to.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
    to.PlacedFootprint.Footprint = {DXGI_FORMAT_R8G8B8A8_UNORM, 1, 1, 1, 256};
    // Left, top, front, then right, bottom, back; the far edges are exclusive, so this is exactly
    // one texel.
    const D3D12_BOX box = {0, 0, 0, 1, 1, 1};
    context->GetCommandList()->CopyTextureRegion(&to, 0, 0, 0, &from, &box);
    context->TrackResourceState(buffer, D3D12_RESOURCE_STATE_COMMON);
    // The CPU may read the readback memory only after the copy has finished on the GPU, so this
    // wait has to come before Map.
    device.ExecuteAndWait(context);
    context->Close();
    void* pixels = nullptr;
    const D3D12_RANGE all = {0, 4};
    readback->Map(0, &all, &pixels);
    char text[16];
    // The bytes lie in memory as R, G, B, A and are read as one little-endian integer, so the text
    // reads alpha, blue, green, red: opaque red is ff0000ff.
    snprintf(text, sizeof(text), "%08x", *static_cast<const uint32_t*>(pixels));
    readback->Unmap(0, nullptr);
    readback->Release();
    return text;
}

// A completion may free its record (the render loops' do): the runner must
// be done with the record by then.
struct CountingJob final : GraphicsJobRecord
{
    int32_t Complete() override
    {
        // The device pointer is sampled at the moment of completion; null means that the runner
        // had already let go of the record.
        releasedBeforeCompletion = device == nullptr;
        return 0;
    }
    bool releasedBeforeCompletion = false;
};

void ReportCaps()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const D3D12CapsRecord& d3d = GetD3D12Caps();
    ReportGLChildValue("featureLevelIndex", d3d.featureLevelIndex);
    ReportGLChildValue("sizes", std::to_string(caps.maxTextureSize) + " " + std::to_string(caps.maxCubeMapSize) + " " +
                                    std::to_string(d3d.max3DTextureSize) + " " + std::to_string(caps.maxAnisotropy) +
                                    " " + std::to_string(caps.maxMRTs) + " " + std::to_string(caps.shaderLevel));
    ReportGLChildValue("memory", std::string(d3d.unifiedMemory ? "uma" : "discrete") + " " +
                                     std::to_string(d3d.tiledResourcesTier) + " " +
                                     (d3d.logicOps ? "logic" : "nologic"));
    std::string formats;
    // One character for each format, in index order, so that a test can pick a format by its
    // position in the string.
    for (int i = 0; i < 24; ++i)
        formats += caps.supportsRenderTextureFormat[i] ? '1' : '0';
    ReportGLChildValue("renderFormats", formats);
    ReportGLChildValue("sampleMask", static_cast<long long>(caps.renderTextureSampleMask[0]));
    ReportGLChildValue("halfFloatFiltering", caps.hasHalfFloatFiltering ? 1 : 0);
    ReportGLChildValue("renderer", caps.rendererString.CStr());
    ReportGLChildValue("vram", static_cast<long long>(caps.videoMemoryMB));
}

void RunFrames(GfxDeviceD3D12& device)
{
    // Declared before its install: destruction runs in reverse, so the seam is restored before the
    // object it points to goes away.
    HeldFrames held;
    ScopedSeamInstall<D3D12FrameWaitInterface> install(D3D12FrameWaitSeam(), &held);
    // Many flushes in one frame: no context comes back before its tag.
    std::set<D3D12GraphicsContext*> seen;
    seen.insert(device.GetCurrentContext());
    // The starting context and one after each of six flushes make seven distinct pointers if none
    // is handed out twice; a reused context would leave the set smaller.
    for (int i = 0; i < 6; ++i)
    {
        device.Flush();
        seen.insert(device.GetCurrentContext());
    }
    ReportGLChildValue("flushContexts", static_cast<long long>(seen.size()));
    std::vector<uint32_t> indices;
    // The index is read before each of the four presents and once more after the last, which gives
    // five values and shows the sequence wrapping around.
    for (int i = 0; i < 4; ++i)
    {
        indices.push_back(device.GetSwapChain()->GetCurrentIndex());
        device.PresentFrame();
    }
    indices.push_back(device.GetSwapChain()->GetCurrentIndex());
    ReportGLChildValue("frameWaits", Join(held.waits));
    std::vector<uint64_t> order(indices.begin(), indices.end());
    ReportGLChildValue("backBufferIndices", Join(order));
}

void RunClear(GfxDeviceD3D12& device)
{
    RenderSurface* color = device.GetBackBufferColorSurface().object;
    SetRenderTargetsFromSurfaces(device, 1, &color, device.GetBackBufferDepthSurface().object, 0, -1, -1, 0);
    // PresentFrame moves on to another back buffer, so the index is remembered here to read back
    // the one that was cleared.
    const uint32_t index = device.GetSwapChain()->GetCurrentIndex();
    const ColorRGBA red = {1.0f, 0.0f, 0.0f, 1.0f};
    device.Clear(7, &red, 1.0f, 0);
    device.PresentFrame();
    // Waits for the clear and the present to finish before the buffer's contents are read.
    device.Finish();
    ReportGLChildValue("clearedPixel", ReadPixel(device, device.GetSwapChain()->GetBackBuffer(index)));
    // With sRGB writes (linear colour space) the UNORM back buffer is drawn
    // through its sRGB view: a linear half is stored encoded.
    device.SetSRGBWrite(true);
    // The surface and the render targets are fetched and bound again after the switch, so that the
    // sRGB setting is already on when the clear is recorded.
    const uint32_t grey = device.GetSwapChain()->GetCurrentIndex();
    color = device.GetBackBufferColorSurface().object;
    SetRenderTargetsFromSurfaces(device, 1, &color, device.GetBackBufferDepthSurface().object, 0, -1, -1, 0);
    const ColorRGBA half = {0.5f, 0.5f, 0.5f, 1.0f};
    device.Clear(7, &half, 1.0f, 0);
    device.PresentFrame();
    device.Finish();
    // Switched back so that the steps that follow write without encoding.
    device.SetSRGBWrite(false);
    ReportGLChildValue("sRGBClearedPixel", ReadPixel(device, device.GetSwapChain()->GetBackBuffer(grey)));
    DXGISwapChainRecord record;
    GetDXGISwapChainRecord(device.GetSwapChain()->GetDXGISwapChain(), record);
    // A baseline for the counter: a resize to the size already in use must not create the buffers
    // again, so the difference reported below is expected to be 0.
    const uint32_t creations = record.bufferCreations;
    device.ResizeWindowSwapChain(640, 480);
    GetDXGISwapChainRecord(device.GetSwapChain()->GetDXGISwapChain(), record);
    ReportGLChildValue("sameSizeRecreations", record.bufferCreations - creations);
    ReportGLChildValue("presentFlags", record.lastPresentFlags);
    ReportGLChildValue("headless", record.headless ? 1 : 0);
    // No vertical sync and no tearing: the present restarts.
    device.GetSwapChain()->Reset(640, 480, 640, 480, 0, false, false, 0, false);
    device.PresentFrame();
    device.Finish();
    GetDXGISwapChainRecord(device.GetSwapChain()->GetDXGISwapChain(), record);
    ReportGLChildValue("noSyncPresentFlags", record.lastPresentFlags);
    // No display with this index exists here, and the call must report failure rather than reach
    // past the known displays.
    ReportGLChildValue("displayBeyondOutputs", device.ActivateDisplay(7) ? 1 : 0);
}

// The main swap chain moved onto a 640x480 window: red and then green
// cleared and presented, with vertical sync and without.
void RunWindow(GfxDeviceD3D12& device)
{
    // A server on a loaded machine may refuse a connection now and then: a
    // few tries, then the failure is reported rather than silent.
    Display* display = nullptr;
    // Twenty tries with 50 ms after each failure give the server about one second.
    for (int attempt = 0; attempt < 20 && display == nullptr; ++attempt)
    {
        display = XOpenDisplay(nullptr);
        if (display == nullptr)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (display == nullptr)
    {
        ReportGLChildValue("windowDisplay", 0);
        return;
    }
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 640, 480, 0, 0, 0);
    XMapWindow(display, window);
    // Waits until the server has processed the requests so far, so the window exists before a swap
    // chain is made for it.
    XSync(display, False);
    SwapChainParams params;
    params.display = display;
    params.window = window;
    params.width = 640;
    params.height = 480;
    int32_t values[3] = {};
    // The expected value is written as 0xRRGGBB, the way the window's pixel is read, not in the
    // byte order that ReadPixel prints.
    struct Step
    {
        int32_t vSync;
        ColorRGBA color;
        const char* name;
        long long expected;
    };
    for (const Step& step :
         {Step{1, {1.0f, 0.0f, 0.0f, 1.0f}, "sync", 0xFF0000}, Step{0, {0.0f, 1.0f, 0.0f, 1.0f}, "nosync", 0x00FF00}})
    {
        // Both steps use the same window; only the sync count differs. The second call is expected
        // to start its indices at 0 again, while the present count in the record carries on from
        // the first step.
        params.vSyncCount = step.vSync;
        ReportGLChildValue((std::string(step.name) + "OnWindow").c_str(),
                           device.SetWindowSwapChain(&params, values) ? 1 : 0);
        std::vector<uint64_t> indices;
        for (int frame = 0; frame < 4; ++frame)
        {
            // Index, surface and targets are taken anew in each frame because the present before
            // it has moved on to the next back buffer.
            indices.push_back(device.GetSwapChain()->GetCurrentIndex());
            RenderSurface* color = device.GetBackBufferColorSurface().object;
            SetRenderTargetsFromSurfaces(device, 1, &color, device.GetBackBufferDepthSurface().object, 0, -1, -1, 0);
            device.Clear(7, &step.color, 1.0f, 0);
            device.PresentFrame();
        }
        // Lets the queued presents finish before the window's pixel is read.
        device.Finish();
        ReportGLChildValue((std::string(step.name) + "Indices").c_str(), Join(indices));
        ReportGLChildValue((std::string(step.name) + "Pixel").c_str(),
                           ReadWindowPixel(display, window, 320, 240, step.expected));
        DXGISwapChainRecord record;
        GetDXGISwapChainRecord(device.GetSwapChain()->GetDXGISwapChain(), record);
        ReportGLChildValue((std::string(step.name) + "Record").c_str(), std::to_string(record.headless ? 1 : 0) + " " +
                                                                            std::to_string(record.presentMode) + " " +
                                                                            std::to_string(record.presentCount));
    }
    // Display 1 opens its own window through the window layer and shows
    // what is drawn while it is the active display; a second try fails.
    ReportGLChildValue("secondaryActivated", device.ActivateDisplay(1) ? 1 : 0);
    ReportGLChildValue("secondaryAgain", device.ActivateDisplay(1) ? 1 : 0);
    // A missing display record or window leaves the pointer null and the block below is skipped.
    // No pixel is then reported, and the parent's comparison fails on the absent value.
    DisplayInfo* info = GetDisplayInfo(1);
    PlatformWindow* secondary = info != nullptr ? info->window : nullptr;
    if (secondary != nullptr && device.SetActiveDisplay(1))
    {
        const ColorRGBA blue = {0.0f, 0.0f, 1.0f, 1.0f};
        device.Clear(7, &blue, 1.0f, 0);
        // Going back to display 0 before the present shows that one PresentFrame also puts the
        // second display's drawing on its window, although that display is no longer active.
        device.SetActiveDisplay(0);
        device.PresentFrame();
        device.Finish();
        ReportGLChildValue("secondaryPixel",
                           ReadWindowPixel(static_cast<Display*>(secondary->GetNativeDisplay()),
                                           static_cast<Window>(secondary->GetNativeWindow()), 320, 240, 0x0000FF));
    }
    // The swap chains go before their windows.
    device.~GfxDeviceD3D12();
    // The destructor has been called by hand, so the memory is returned separately under its
    // label. The caller's device is gone from here on, which is why the scenario does not destroy
    // it again after this function.
    LabelFree(&device, kMemGfxDevice);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
}

void RunState(GfxDeviceD3D12& device)
{
    RenderSurface* color = device.GetBackBufferColorSurface().object;
    SetRenderTargetsFromSurfaces(device, 1, &color, nullptr, 0, -1, -1, 0);
    const RectInt viewport = {10, 20, 100, 50};
    device.SetViewport(&viewport);
    RectInt given = {};
    device.GetViewport(&given);
    // The device reports the rectangle as it was given, while the tracker holds the one mirrored
    // for a back buffer of 480 rows: 480 - 20 - 50 = 410.
    const RectInt applied = device.GetTracker().appliedViewport;
    ReportGLChildValue("viewport", std::to_string(given.y) + " " + std::to_string(applied.y));
    const RectInt scissor = {1, 2, 3, 4};
    // Set and then disabled: the getter still returns the last rectangle, but the enabled flag is
    // off and the applied rectangle is no longer this one.
    device.SetScissorRect(&scissor);
    device.DisableScissor();
    RectInt last = {};
    device.GetScissorRect(&last);
    ReportGLChildValue("scissor", std::to_string(last.x) + " " + std::to_string(last.height) + " " +
                                      std::to_string(device.IsScissorEnabled() ? 1 : 0) + " " +
                                      std::to_string(device.GetTracker().appliedScissor.y));
    // This call and the next are not supported by the device. They must log a message and carry
    // on, and the size must come back as 0.
    device.RegisterNativeTexture(DeviceTextureId{}, nullptr, 0);
    ReportGLChildValue("structSize", device.RenderSurfaceStructMemorySize(true));
    // The device is its own source here. The copy is expected to be refused with a message, so the
    // count of colour targets must stay as it was.
    const int before = device.GetTracker().colorCount;
    device.CopyStateFrom(&device);
    ReportGLChildValue("copyUnchanged", device.GetTracker().colorCount == before ? 1 : 0);
    // Aliasing a surface to itself reports no value; the step holds if the surface can still be
    // released afterwards.
    RenderSurface* surface = device.AllocRenderSurface(true);
    device.AliasRenderSurface(surface, surface);
    device.DeallocRenderSurface(surface);
}

// Root signatures and pipeline states come from the device's caches: one
// object per key, and a refused pipeline is not asked for again.
void RunPipelines(GfxDeviceD3D12& device)
{
    const uint8_t layout[16] = {};
    D3D12RootSignatureRecord* root = device.GetRootSignature(layout);
    // The null check comes first so that two failed lookups, both null, do not count as the same
    // object.
    ReportGLChildValue("sameRoot", root != nullptr && device.GetRootSignature(layout) == root ? 1 : 0);
    // The bytecode records below point into these vectors, and the key points to the records, so
    // all of them must stay alive and unmoved until the last lookup.
    const std::vector<uint8_t> vertex = WritePassThroughVertexProgram();
    std::vector<uint8_t> pixel = WriteConstantColorPixelProgram(0, 1, 0, 1);
    const D3D12ShaderBytecodeRecord programs[2] = {{vertex.data(), vertex.size()}, {pixel.data(), pixel.size()}};
    D3D12GraphicsPipelineKey key = MakeZeroedPipelineKey();
    key.rootSignature = root != nullptr ? root->rootSignature : nullptr;
    key.shaders[0] = &programs[0];
    key.shaders[1] = &programs[1];
    key.renderTargetFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
    const uint8_t channels[32] = {0, 0, 0, 4};
    key.declaration = reinterpret_cast<VertexDeclarationD3D12*>(
        device.GetVertexDeclaration(*reinterpret_cast<const VertexChannelLayout*>(channels)));
    ID3D12PipelineState* state = device.GetGraphicsPipelineState(key);
    ReportGLChildValue("samePipeline", state != nullptr && device.GetGraphicsPipelineState(key) == state ? 1 : 0);
    // Another pixel program whose checksum no longer holds.
    std::vector<uint8_t> broken = pixel;
    // Flipping one bit is certain to change the byte whatever its value. It is done on a copy, so
    // the program used by the accepted pipeline stays intact.
    broken[broken.size() - 8] ^= 0x10;
    const D3D12ShaderBytecodeRecord brokenRecord = {broken.data(), broken.size()};
    // Only the pixel program changes; the rest of the key is the one that has just produced a
    // pipeline, so a refusal can come from nothing else.
    key.shaders[1] = &brokenRecord;
    const bool refused = device.GetGraphicsPipelineState(key) == nullptr;
    // Null twice does not by itself show that the refusal was remembered; the parent also counts
    // the message in the log and expects it once.
    ReportGLChildValue("refusedTwice", refused && device.GetGraphicsPipelineState(key) == nullptr ? 1 : 0);
}

void RunBuffers(GfxDeviceD3D12& device)
{
    // With completion capped at 3, the device keeps treating the frame being recorded as
    // unfinished, which is what forces the renames below.
    HeldFrames held;
    ScopedSeamInstall<D3D12FrameWaitInterface> install(D3D12FrameWaitSeam(), &held);
    GfxBufferDesc desc;
    desc.size = 64;
    desc.target = 1;
    desc.mode = 1;
    auto* buffer = static_cast<GfxBufferD3D12*>(device.CreateBuffer(desc, nullptr, 0));
    device.BeginBufferWrite(buffer, 16, 0);
    // Read while the write is still open: the range starts at the requested offset and is empty,
    // so it is reported as 16 16.
    const D3D12_RANGE range = buffer->GetWrittenRange();
    ReportGLChildValue("mapRange", std::to_string(range.Begin) + " " + std::to_string(range.End));
    device.EndBufferWrite(buffer, 0);
    device.EndBufferWrite(buffer, 0); // nothing open: nothing happens
    // Drawn from in this frame: every Map renames until the frame completes.
    buffer->SetLastUseFenceValue(device.GetRecordingFenceValue());
    // Starts with the first resource; three renames make four. The pointers can be compared
    // because replaced resources stay alive while their frame is in flight, so no address is
    // handed out again.
    std::set<ID3D12Resource*> resources = {buffer->GetResource()};
    for (int i = 0; i < 3; ++i)
    {
        device.BeginBufferWrite(buffer, 0, 0);
        device.EndBufferWrite(buffer, 0);
        resources.insert(buffer->GetResource());
    }
    ReportGLChildValue("renamedResources", static_cast<long long>(resources.size()));
    // Lifting the cap lets the real fence value through. After Finish nothing is in flight, so the
    // next write has no reason to rename and must keep the same resource.
    held.held = ~0ull;
    device.Finish();
    ID3D12Resource* kept = buffer->GetResource();
    device.BeginBufferWrite(buffer, 0, 0);
    device.EndBufferWrite(buffer, 0);
    ReportGLChildValue("keptAfterCompletion", buffer->GetResource() == kept ? 1 : 0);
    // Deleted while in flight: the resource lives until its frame's slot comes round.
    kept->AddRef();
    device.DeleteBuffer(buffer);
    std::string lifetime;
    for (int frame = 0; frame < 3; ++frame)
    {
        // COM offers no getter for the count, so it is read from what Release returns after a
        // matching AddRef. The pair leaves the count unchanged.
        kept->AddRef();
        lifetime += std::to_string(kept->Release()) + " ";
        device.PresentFrame();
    }
    kept->AddRef();
    lifetime += std::to_string(kept->Release());
    // Gives up the test's own reference, taken before the buffer was deleted.
    kept->Release();
    ReportGLChildValue("deletedBufferReferences", lifetime);

    // A released resource leaves the device-wide states when its frame's
    // slot comes round; a released heap touches none of them.
    D3D12SubmissionQueue& queue = *device.GetSubmissionQueue();
    D3D12_DESCRIPTOR_HEAP_DESC heapDesc = {D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 1, D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
    ID3D12DescriptorHeap* heap = nullptr;
    GetD3D12Device()->CreateDescriptorHeap(&heapDesc, SORVI_IID(ID3D12DescriptorHeap), reinterpret_cast<void**>(&heap));
    GfxBufferD3D12 staying(device, desc, nullptr);
    GfxBufferD3D12 released(device, desc, nullptr);
    ID3D12Resource* resource = released.GetResource();
    // The deferred release drops one reference while the buffer object keeps its own. The extra
    // one balances that, so the pointer stays valid as a lookup key after the slot has come round.
    resource->AddRef();
    queue.RegisterResourceState(staying.GetResource(), D3D12_RESOURCE_STATE_GENERIC_READ);
    queue.RegisterResourceState(resource, D3D12_RESOURCE_STATE_GENERIC_READ);
    // The heap's only local reference is handed over here, so it is not released again in this
    // function.
    device.GetCurrentFrameRecord()->PushRelease(heap);
    device.GetCurrentFrameRecord()->PushRelease(resource);
    uint16_t state = 0;
    std::string states;
    // Looked up before each of three presents and once after the last. Only the return value
    // matters; the state that is written out is ignored. The released resource gives 1110 and the
    // one that stays adds a 1.
    for (int frame = 0; frame < 3; ++frame)
    {
        states += queue.GetResourceState(resource, state) ? "1" : "0";
        device.PresentFrame();
    }
    states += queue.GetResourceState(resource, state) ? "1" : "0";
    states += queue.GetResourceState(staying.GetResource(), state) ? "1" : "0";
    ReportGLChildValue("releasedStates", states);
    // This state was registered by hand, so it is also removed by hand, before the buffer is
    // destroyed at the end of the function.
    queue.EraseResourceState(staying.GetResource());
}

void RunJobs(GfxDeviceD3D12& device)
{
    // The records live on the stack and the work is asynchronous, so Finish has to be called
    // before the function returns.
    CountingJob jobs[3];
    GraphicsJobRecord* records[3] = {&jobs[0], &jobs[1], &jobs[2]};
    device.ExecuteAsync(
        3, [](GraphicsJobRecord*, void*) {}, records, nullptr, nullptr);
    // The submission returns the context devices before the fence it signals.
    device.Finish();
    const size_t first = device.GetContextDeviceCount();
    // A second batch of the same size must find the three context devices returned by the first,
    // so the count stays at 3 instead of growing to 6.
    device.ExecuteAsync(
        3, [](GraphicsJobRecord*, void*) {}, records, nullptr, nullptr);
    device.Finish();
    ReportGLChildValue("contextDevices", std::to_string(first) + " " + std::to_string(device.GetContextDeviceCount()));
    ReportGLChildValue("jobsRanOn", jobs[0].device == nullptr ? "cleared" : "kept");
    std::string released;
    for (const CountingJob& job : jobs)
        released += job.releasedBeforeCompletion ? "1" : "0";
    ReportGLChildValue("releasedBeforeCompletion", released);
}
} // namespace

// Common frame for all the scenarios. Setup runs from the command line through the seams and
// displays to the device; teardown destroys the device before the displays and the job system.
TEST(D3D12DeviceChild, DISABLED_Scenario)
{
    // Comes first, because the device options and the jobs argument are read from the command line
    // it sets up.
    SetupGLChildCommandLine();
    ApplyGfxDeviceCommandLine();
    // The variable must be set by whoever starts this scenario: a std::string cannot be built from
    // null.
    const std::string scenario = getenv("SORVI_D3D12_SCENARIO");
    const bool jobs = HasCommandLineArgument(CommandLineOption::ForceGfxJobs);
    if (jobs)
        InitializeJobSystem(4);
    D3D12ValidationHook hook;
    ScopedSeamInstall<D3D12VulkanHookInterface> installHook(D3D12VulkanHookSeam(), &hook);
    // Stands in for the host and fixes its answers. The flag starts from the command line, and the
    // device can also turn it on through EnableGraphicsJobs.
    struct JobsHost final : GfxDeviceHostInterface
    {
        int GetProcessorCount() override { return 4; }
        bool IsInteractiveRun() override { return false; }
        bool GetGraphicsApis(const int32_t**, size_t*) override { return false; }
        bool GetGraphicsJobs() override { return on; }
        void EnableGraphicsJobs() override { on = true; }
        bool on = false;
    } host;
    host.on = jobs;
    ScopedSeamInstall<GfxDeviceHostInterface> installHost(GfxDeviceHostSeam(), &host);
    // The window scenario's machine has two monitors; the second one covers
    // the first, so that its window lies inside the test's 640x480 screen.
    DisplayBackend& previousDisplays = GetDisplayBackend();
    HeadlessDisplayBackend monitors;
    monitors.AddMonitor("Left", 0, 0, 640, 480);
    monitors.AddMonitor("Second", 0, 0, 640, 480);
    if (scenario == "window")
    {
        // The backend is installed and enumerated before the device is made, so that display 1 is
        // already known when the window scenario activates it.
        SetDisplayBackend(&monitors);
        EnumerateDisplays(monitors);
    }
    GfxDevice* made = CreateGfxDeviceD3D12();
    ASSERT_NE(made, nullptr);
    auto* device = static_cast<GfxDeviceD3D12*>(made);
    ReportGLChildValue("pluginDeviceType", GetPluginDeviceType());
    // Four distinct null descriptors stand in for unbound slots.
    std::set<SIZE_T> nulls;
    // A descriptor counts only if it has a heap and a handle, and the set merges equal handles, so
    // the result is 4 only when all four are filled and different.
    for (const D3D12CpuDescriptor* null : {&g_D3D12NullDescriptors.constantBuffer, &g_D3D12NullDescriptors.texture,
                                           &g_D3D12NullDescriptors.buffer, &g_D3D12NullDescriptors.unorderedAccess})
        if (null->heap != nullptr && null->handle.ptr != 0)
            nulls.insert(null->handle.ptr);
    ReportGLChildValue("nullDescriptors", static_cast<long long>(nulls.size()));
    ReportGLChildValue("nativeJobs", device->UsesNativeGraphicsJobs() ? 1 : 0);
    // Position and normal with two bones: the two-bone variant of that format.
    const GpuSkinningProgram& skinning = device->GetGpuSkinningProgram(3, 2);
    // A position and a normal of three floats each take 12 + 12 = 24 bytes. The program is
    // compared by size only, against a freshly written variant.
    ReportGLChildValue("skinningProgram", std::to_string(skinning.stride) + " " +
                                              (skinning.size == WriteSkinningVertexProgram(1, 1).size() ? "1" : "0"));
    ReportGLChildValue("threadedQueue", device->GetSubmissionQueue()->IsThreaded() ? 1 : 0);
    ReportGLChildValue("tearing", IsD3D12TearingSupported() ? 1 : 0);
    if (scenario == "frames")
    {
        ReportCaps();
        RunFrames(*device);
        RunClear(*device);
        RunState(*device);
    }
    else if (scenario == "buffers")
        RunBuffers(*device);
    else if (scenario == "pipelines")
        RunPipelines(*device);
    else if (scenario == "jobs")
        RunJobs(*device);
    // The window scenario destroys the device itself, since its swap chains must go before the
    // window and the connection they use; the others leave that to the code below.
    if (scenario == "window")
        RunWindow(*device);
    else
    {
        device->~GfxDeviceD3D12();
        LabelFree(device, kMemGfxDevice);
    }
    // Read after destruction on purpose: the global device pointer and the null descriptors must
    // both have been reset, not left pointing to freed objects.
    ReportGLChildValue("coreAfterDestruction", GetCoreDeviceD3D12() == nullptr ? 1 : 0);
    ReportGLChildValue("nullDescriptorsAfter", g_D3D12NullDescriptors.texture.heap == nullptr ? 0 : 1);
    ReportGLChildValue("messengers", hook.created);
    if (scenario == "window")
    {
        SetDisplayBackend(&previousDisplays);
        EnumerateDisplays(previousDisplays);
    }
    // Matches the conditional start above, and runs after the device that may use the workers is
    // gone.
    if (jobs)
        ShutdownJobSystem();
}

namespace
{
// The Vulkan device's name and device-local heap, as the summary must give them.
std::string VulkanDeviceLine(const GLChildResult& r)
{
    return r.Get("renderer");
}

const std::vector<std::string> kModes = {"", "-force-gfx-direct", "-force-gfx-jobs"};
} // namespace

TEST(D3D12DeviceTest, FramesClearPresentCapsAndStateInEveryThreadingMode)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    for (const std::string& mode : kModes)
    {
        SCOPED_TRACE(mode);
        // A new child for each mode, so that no global device state carries over from one mode to
        // the next.
        const GLChildResult r = RunGLChildTest("D3D12DeviceChild.DISABLED_Scenario", D3D12Environment("frames", mode));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
        EXPECT_EQ(r.Get("messengers"), "1");
        EXPECT_EQ(r.Get("pluginDeviceType"), "18");
        // The queue has its own thread in every mode except the direct one, whereas native jobs
        // are used only when they are forced.
        EXPECT_EQ(r.Get("threadedQueue"), mode == "-force-gfx-direct" ? "0" : "1");
        EXPECT_EQ(r.Get("nativeJobs"), mode == "-force-gfx-jobs" ? "1" : "0");
        EXPECT_EQ(r.Get("skinningProgram"), "24 1");
        EXPECT_EQ(r.Get("coreAfterDestruction"), "1");
        EXPECT_EQ(r.Get("nullDescriptors"), "4");
        EXPECT_EQ(r.Get("nullDescriptorsAfter"), "0");
        // The summary, line by line.
        const std::string summary =
            "Direct3D:\n    Version:         Direct3D 12 [level 11.0]\n    Renderer:        " + VulkanDeviceLine(r) +
            " (ID=0x0)\n    Vendor:          Unknown (ID=10005)\n";
        // The whole block is searched for as one string, so the order of its lines and their
        // spacing matter, not just the values. The renderer and memory size come from the child
        // because they depend on the machine.
        EXPECT_NE(r.output.find(summary), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("    VRAM:            " + r.Get("vram") + " MB\n"), std::string::npos);
        EXPECT_NE(r.output.find("    Unified Memory Architecture\n    Cache Coherent UMA\n"), std::string::npos);
        EXPECT_EQ(r.output.find("    Driver:"), std::string::npos);
        EXPECT_EQ(r.Get("featureLevelIndex"), "5");
        EXPECT_EQ(r.Get("sizes"), "16384 16384 2048 16 8 50");
        EXPECT_EQ(r.Get("memory"), "uma 0 nologic");
        // Positions 4 to 6 must be unsupported as render targets, while format 0 must be
        // supported.
        EXPECT_EQ(r.Get("renderFormats").substr(4, 3), "000");
        EXPECT_EQ(r.Get("renderFormats")[0], '1');
        // Exactly one bit is set, bit 4, so the expected text is 16.
        EXPECT_EQ(r.Get("sampleMask"), std::to_string(1 << 4));
        // The half-float format filters: shadow maps keep their bilinear comparison.
        EXPECT_EQ(r.Get("halfFloatFiltering"), "1");
        // Frames: many flushes never reuse a context; with the GPU held back
        // the third present waits for 4 and the fourth for 5.
        EXPECT_EQ(r.Get("flushContexts"), "7");
        EXPECT_EQ(r.Get("frameWaits"), "4 5");
        EXPECT_EQ(r.Get("backBufferIndices"), "0 1 2 0 1");
        // A red clear presented reads red from the headless back buffer.
        EXPECT_EQ(r.Get("clearedPixel"), "ff0000ff");
        // A linear 0.5 encodes to about 0.735 in sRGB, and 0.735 * 255 rounds to 188, which is
        // 0xbc. Alpha is not encoded and stays ff.
        EXPECT_EQ(r.Get("sRGBClearedPixel"), "ffbcbcbc");
        EXPECT_EQ(r.Get("headless"), "1");
        EXPECT_EQ(r.Get("sameSizeRecreations"), "0");
        EXPECT_EQ(r.Get("presentFlags"), "0");
        // 4 is DXGI's restart flag for a present; the synchronized present above carries no flags.
        EXPECT_EQ(r.Get("noSyncPresentFlags"), "4");
        EXPECT_EQ(r.Get("displayBeyondOutputs"), "0");
        // State: the viewport as given (the applied one mirrored on the
        // 480-row back buffer); the last scissor after DisableScissor.
        EXPECT_EQ(r.Get("viewport"), "20 410");
        // The fields are x, height, enabled and applied y. Mirroring the scissor itself would give
        // 480 - 2 - 4 = 474; with the scissor disabled the applied y is 410, the same as the
        // mirrored viewport's.
        EXPECT_EQ(r.Get("scissor"), "1 4 0 410");
        EXPECT_NE(r.output.find("d3d12: RegisterNativeTexture is not implemented.\n"), std::string::npos);
        EXPECT_NE(r.output.find("d3d12: RenderSurfaceStructMemorySize is not supported."), std::string::npos);
        EXPECT_EQ(r.Get("structSize"), "0");
        EXPECT_NE(r.output.find("d3d12: CopyContextDataFrom call is invalid on core device."), std::string::npos);
        EXPECT_EQ(r.Get("copyUnchanged"), "1");
    }
}

TEST(D3D12DeviceTest, RootSignaturesAndPipelineStatesAreMadeOncePerKey)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("D3D12DeviceChild.DISABLED_Scenario", D3D12Environment("pipelines"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
    EXPECT_EQ(r.Get("sameRoot"), "1");
    EXPECT_EQ(r.Get("samePipeline"), "1");
    EXPECT_EQ(r.Get("refusedTwice"), "1");
    size_t logged = 0;
    // Each search resumes one character after the previous match, so every occurrence is counted
    // and the loop ends at npos.
    for (size_t at = r.output.find("could not create a pipeline state object"); at != std::string::npos;
         at = r.output.find("could not create a pipeline state object", at + 1))
        ++logged;
    EXPECT_EQ(logged, 1u) << r.output;
}

TEST(D3D12DeviceTest, DynamicBuffersRenameWhileInFlightAndLiveUntilTheirFrame)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("D3D12DeviceChild.DISABLED_Scenario", D3D12Environment("buffers"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
    EXPECT_EQ(r.Get("mapRange"), "16 16");
    EXPECT_EQ(r.Get("renamedResources"), "4");
    EXPECT_EQ(r.Get("keptAfterCompletion"), "1");
    // Our reference and the deferred release's until the slot of the
    // deleting frame is reused three presents later; then only ours.
    EXPECT_EQ(r.Get("deletedBufferReferences"), "2 2 2 1");
    EXPECT_EQ(r.Get("releasedStates"), "11101");
}

TEST(D3D12DeviceTest, GraphicsJobsReuseTheirContextDevices)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r =
        RunGLChildTest("D3D12DeviceChild.DISABLED_Scenario", D3D12Environment("jobs", "-force-gfx-jobs"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
    EXPECT_EQ(r.Get("nativeJobs"), "1");
    EXPECT_EQ(r.Get("contextDevices"), "3 3");
    // One digit for each of the three jobs; a 0 would mean that a record still had its device when
    // its completion ran, and a completion that frees the record would then pull it from under the
    // runner.
    EXPECT_EQ(r.Get("releasedBeforeCompletion"), "111");
}

TEST(D3D12DeviceTest, TheSwapChainPresentsClearedFramesOnAWindow)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    // One server serves all the modes and must outlive their children, so it is started outside
    // the loop.
    ScopedXvfb xvfb;
    if (xvfb.Display().empty())
        GTEST_SKIP() << "no X server could be started";
    for (const std::string& mode : kModes)
    {
        SCOPED_TRACE(mode);
        std::vector<std::string> environment = D3D12Environment("window", mode);
        // The child opens its display with a null name, which makes Xlib take the server from this
        // variable.
        environment.push_back("DISPLAY=" + xvfb.Display());
        const GLChildResult r = RunGLChildTest("D3D12DeviceChild.DISABLED_Scenario", environment);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        // The child reports this key only when it gave up connecting, so its mere presence is the
        // failure.
        ASSERT_FALSE(r.Has("windowDisplay")) << "the child could not open " << xvfb.Display();
        EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
        EXPECT_EQ(r.Get("coreAfterDestruction"), "1");
        EXPECT_EQ(r.Get("syncOnWindow"), "1") << r.output;
        EXPECT_EQ(r.Get("nosyncOnWindow"), "1");
        // The index runs (i + 1) mod 3 whatever order the window's images come in.
        EXPECT_EQ(r.Get("syncIndices"), "0 1 2 0");
        EXPECT_EQ(r.Get("nosyncIndices"), "0 1 2 0");
        // The window shows the red frame as RGB, then the green one.
        EXPECT_EQ(r.Get("syncPixel"), std::to_string(0xFF0000)) << r.output;
        EXPECT_EQ(r.Get("nosyncPixel"), std::to_string(0x00FF00));
        // FIFO (2) with vertical sync; without it IMMEDIATE (0) where offered, else MAILBOX (1).
        EXPECT_EQ(r.Get("syncRecord"), "0 2 4");
        // The fields are headless, present mode and present count. The count is 8 because the four
        // frames of this step add to the four of the step before.
        const std::string unsynced = r.Get("nosyncRecord");
        EXPECT_TRUE(unsynced == "0 0 8" || unsynced == "0 1 8") << unsynced;
        // Tearing is supported exactly when the window offers IMMEDIATE.
        EXPECT_EQ(r.Get("tearing"), unsynced == "0 0 8" ? "1" : "0");
        EXPECT_EQ(r.Get("secondaryActivated"), "1") << r.output;
        EXPECT_EQ(r.Get("secondaryAgain"), "0");
        EXPECT_EQ(r.Get("secondaryPixel"), std::to_string(0x0000FF));
    }
}

/*
 * Tests the Direct3D 11 layer from creation to presenting, with each scenario run in a child
 * process. A D3D11LayerTest case starts the disabled D3D11LayerChild test with the scenario's name
 * in the environment. The child drives the API, reports its results as named values and counts
 * validation messages; the parent then compares the values with the expected ones. Names and value
 * formats must therefore match on both sides. The scenarios also release their objects in a set
 * order and report the last reference count, which shows leaked references.
 */
#include <gtest/gtest.h>

#include "Runtime/Shell/Linux/Tests/X11WindowPixel.h"
#include <chrono>
#include <thread>

#include <cstring>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "Runtime/GfxDevice/d3dplatform/D3D12Library.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11Layer.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11SwapChain.h"
#include "Runtime/GfxDevice/direct3d/Tests/D3DLayerValidation.h"
#include "Runtime/GfxDevice/direct3d12/Tests/D3D12TestSupport.h"
#include "Runtime/Shell/Linux/Tests/ScopedXvfb.h"

namespace
{
// Highest first, since creation grants the first entry it can. CreationScenario skips entry 0 for
// its main device and passes all four for the check-only call.
constexpr D3D_FEATURE_LEVEL kLevels[] = {D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1,
                                         D3D_FEATURE_LEVEL_10_0};

PFN_D3D11_CREATE_DEVICE_ENTRY ResolveCreateDevice(void* module)
{
    return reinterpret_cast<PFN_D3D11_CREATE_DEVICE_ENTRY>(GetPlatformProcAddress(module, "D3D11CreateDevice"));
}

// One mip, one slice and one sample, square. The result stays null when creation fails, so callers
// test it before use.
ID3D11Texture2D* MakeTexture(ID3D11Device* device, UINT size, D3D11_USAGE usage, UINT bind, UINT cpu,
                             DXGI_FORMAT format = DXGI_FORMAT_R8G8B8A8_UNORM)
{
    D3D11_TEXTURE2D_DESC desc = {size, size, 1, 1, format, {1, 0}, usage, bind, cpu, 0};
    ID3D11Texture2D* texture = nullptr;
    device->CreateTexture2D(&desc, nullptr, &texture);
    return texture;
}

// The first texel of a staging texture, as 0xAABBGGRR.
uint32_t FirstTexel(ID3D11DeviceContext* context, ID3D11Texture2D* staging)
{
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    // With no map flags the call blocks until the GPU has finished the copies into the texture.
    // The failure value differs from both clear colours the tests expect.
    if (FAILED(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped)))
        return 0xdeadbeef;
    uint32_t texel = 0;
    // Opaque red is stored as the bytes FF 00 00 FF and reads as 0xff0000ff on a little-endian
    // machine.
    memcpy(&texel, mapped.pData, 4);
    context->Unmap(staging, 0);
    return texel;
}

// A hardware device of the default levels on the first adapter.
void CreateDefaultDevice(void* module, ID3D11Device*& device, ID3D11DeviceContext*& context)
{
    // The HRESULT is dropped: a failure shows as a null device, which each caller asserts on. The
    // null level list with count 0 asks for the runtime's default levels.
    ResolveCreateDevice(module)(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION, &device,
                                nullptr, &context);
}

DXGI_SWAP_CHAIN_DESC SwapChainDesc(UINT width, UINT height, DXGIWindowHandle window)
{
    return MakeD3D11SwapChainDesc(width, height, window);
}

// A block of each mip of a 4x4 BC1 texture of two mips goes through a
// write staging texture into the texture and back through a read one.
void BlockMipScenario()
{
    void* module = LoadPlatformLibrary("d3d11.dll");
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    CreateDefaultDevice(module, device, context);
    ASSERT_NE(device, nullptr);
    // Mip 0 is 4x4 and mip 1 is 2x2, yet each takes one whole BC1 block of 8 bytes.
    D3D11_TEXTURE2D_DESC desc = {
        4, 4, 2, 1, DXGI_FORMAT_BC1_UNORM, {1, 0}, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_WRITE, 0};
    ID3D11Texture2D* upload = nullptr;
    device->CreateTexture2D(&desc, nullptr, &upload);
    // The three textures share one description so that size, mips and format agree, as
    // CopyResource needs. Only the usage, access and bind fields change between the calls.
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    ID3D11Texture2D* readBack = nullptr;
    device->CreateTexture2D(&desc, nullptr, &readBack);
    // A default-usage texture takes no CPU access and a staging one no bind flags, so both fields
    // change along with the usage.
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.CPUAccessFlags = 0;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    ID3D11Texture2D* texture = nullptr;
    device->CreateTexture2D(&desc, nullptr, &texture);
    ASSERT_TRUE(upload != nullptr && readBack != nullptr && texture != nullptr);
    for (UINT mip = 0; mip < 2; ++mip)
    {
        D3D11_MAPPED_SUBRESOURCE mapped = {};
        ASSERT_EQ(context->Map(upload, mip, D3D11_MAP_WRITE, 0, &mapped), S_OK);
        // 0x30 is the character '0', so mip 0 is filled with "00000000" and mip 1 with "11111111".
        // A mix-up of the mips would show in the reported text.
        memset(mapped.pData, static_cast<int>(0x30 + mip), 8);
        context->Unmap(upload, mip);
        // With a single array slice the subresource index equals the mip level. The null box
        // copies the whole subresource, which avoids a box that would have to be aligned to
        // blocks.
        context->CopySubresourceRegion(texture, mip, 0, 0, 0, upload, mip, nullptr);
    }
    // Copies both mips at once.
    context->CopyResource(readBack, texture);
    std::string blocks;
    for (UINT mip = 0; mip < 2; ++mip)
    {
        D3D11_MAPPED_SUBRESOURCE mapped = {};
        if (SUCCEEDED(context->Map(readBack, mip, D3D11_MAP_READ, 0, &mapped)))
        {
            // The length is given because the mapped block has no terminator. A map that fails
            // adds nothing, and the shorter text then fails the parent's comparison.
            blocks += std::string(static_cast<const char*>(mapped.pData), 8) + " ";
            context->Unmap(readBack, mip);
        }
    }
    ReportGLChildValue("blocks", blocks);
    // The textures and the context hold the device, so they go first; the device's own release
    // should then return 0.
    for (IUnknown* object : std::initializer_list<IUnknown*>{upload, readBack, texture, context})
        object->Release();
    ReportGLChildValue("lastRelease", static_cast<long long>(device->Release()));
    FreePlatformLibrary(module);
}

// Runs for "hardware", "warp" and "nomodule". Only "warp" changes the driver type; with the module
// removed, the scenario ends after reporting that nothing was loaded.
void CreationScenario(const char* scenario)
{
    void* module = LoadPlatformLibrary("d3d11.dll");
    ReportGLChildValue("loaded", module != nullptr ? 1 : 0);
    if (module == nullptr)
        return;
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    D3D_FEATURE_LEVEL granted = static_cast<D3D_FEATURE_LEVEL>(0);
    const bool warp = strcmp(scenario, "warp") == 0;
    // The list starts at 11_0 (kLevels + 1, three entries), so the level granted should be 11_0
    // and not depend on 11_1 support. The single-threaded flag has the value 1, which the parent
    // finds again in the creation flags.
    const HRESULT result = ResolveCreateDevice(module)(nullptr, warp ? D3D_DRIVER_TYPE_WARP : D3D_DRIVER_TYPE_HARDWARE,
                                                       nullptr, D3D11_CREATE_DEVICE_SINGLETHREADED, kLevels + 1, 3,
                                                       D3D11_SDK_VERSION, &device, &granted, &context);
    // Going through uint32_t keeps a failure code positive: 0x80070057 is reported as 2147942487
    // and not as a negative number, which is the form the parent compares with.
    ReportGLChildValue("result", static_cast<long long>(static_cast<uint32_t>(result)));
    ReportGLChildValue("granted", static_cast<long long>(granted));
    if (device != nullptr)
    {
        ReportGLChildValue("level", static_cast<long long>(device->GetFeatureLevel()));
        ReportGLChildValue("flags", device->GetCreationFlags());
        // An unknown level in the list and an adapter with a driver type are refused.
        const D3D_FEATURE_LEVEL unknown[] = {static_cast<D3D_FEATURE_LEVEL>(0xb200)};
        // 0xb200 is no level in kLevels, and it is the only entry, so there is nothing else to
        // fall back on.
        ReportGLChildValue("unknownLevel", static_cast<long long>(static_cast<uint32_t>(ResolveCreateDevice(module)(
                                               nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, unknown, 1,
                                               D3D11_SDK_VERSION, nullptr, nullptr, nullptr))));
        // Without device and context pointers the call only checks support and returns S_FALSE,
        // which is 1, on success. It overwrites granted, so the level of the real device had to be
        // reported before.
        ReportGLChildValue("checkOnly", static_cast<long long>(ResolveCreateDevice(module)(
                                            nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, kLevels, 4,
                                            D3D11_SDK_VERSION, nullptr, &granted, nullptr)));
        ReportGLChildValue("checkGranted", static_cast<long long>(granted));
        context->Release();
        ReportGLChildValue("lastRelease", static_cast<long long>(device->Release()));
    }
    FreePlatformLibrary(module);
}

// Checks clears, copies, the map rules of each usage, an event query and the reference counts on
// one device. The steps build on each other: the buffers and the mapped record are reused from one
// check to the next.
void ClearReadBackScenario()
{
    void* module = LoadPlatformLibrary("d3d11.dll");
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    CreateDefaultDevice(module, device, context);
    ASSERT_NE(device, nullptr);
    ID3D11Texture2D* target = MakeTexture(device, 4, D3D11_USAGE_DEFAULT, D3D11_BIND_RENDER_TARGET, 0);
    ID3D11Texture2D* staging = MakeTexture(device, 4, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(staging, nullptr);
    static const char kName[] = "clear target";
    // The name's length leaves out the terminator: 12 bytes for "clear target".
    ReportGLChildValue(
        "named", static_cast<long long>(target->SetPrivateData(WKPDID_D3DDebugObjectName, sizeof(kName) - 1, kName)));
    ID3D11RenderTargetView* view = nullptr;
    // A null description makes a view of the whole texture in its own format.
    ReportGLChildValue("view", static_cast<long long>(device->CreateRenderTargetView(target, nullptr, &view)));
    const FLOAT red[4] = {1, 0, 0, 1};
    context->ClearRenderTargetView(view, red);
    context->CopyResource(staging, target);
    // The map submits the recorded copy and waits for it.
    ReportGLChildValue("red", static_cast<long long>(FirstTexel(context, staging)));
    // The render target goes back to a copy source and then a target again:
    // each subresource state is tracked, so a second clear reads too.
    const FLOAT green[4] = {0, 1, 0, 1};
    context->ClearRenderTargetView(view, green);
    context->CopyResource(staging, target);
    ReportGLChildValue("green", static_cast<long long>(FirstTexel(context, staging)));

    // DEFAULT resources are filled through upload copies; WRITE on them fails,
    // DYNAMIC ones take WRITE_DISCARD and NO_OVERWRITE.
    const uint32_t words[4] = {1, 2, 3, 4};
    // A buffer has no rows, so both pitches are 0. The four words fill the 16 bytes that each of
    // the three buffers holds.
    D3D11_SUBRESOURCE_DATA initial = {words, 0, 0};
    D3D11_BUFFER_DESC defaultDesc = {16, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
    D3D11_BUFFER_DESC dynamicDesc = {16, D3D11_USAGE_DYNAMIC, D3D11_BIND_VERTEX_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 0};
    D3D11_BUFFER_DESC stagingDesc = {16, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0, 0};
    ID3D11Buffer* filled = nullptr;
    ID3D11Buffer* dynamic = nullptr;
    ID3D11Buffer* readBack = nullptr;
    device->CreateBuffer(&defaultDesc, &initial, &filled);
    device->CreateBuffer(&dynamicDesc, nullptr, &dynamic);
    device->CreateBuffer(&stagingDesc, nullptr, &readBack);
    ASSERT_TRUE(filled != nullptr && dynamic != nullptr && readBack != nullptr);
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    // A default buffer cannot be mapped for writing, so this should give 0x80070057
    // (E_INVALIDARG). Its contents must survive the refused call, as the copy below reads them
    // back.
    ReportGLChildValue("writeDefault", static_cast<long long>(static_cast<uint32_t>(
                                           context->Map(filled, 0, D3D11_MAP_WRITE, 0, &mapped))));
    // This must stay ahead of the WRITE_DISCARD map below: the point is that NO_OVERWRITE is
    // refused while the buffer has not yet been discarded once.
    ReportGLChildValue("overwriteFirst", static_cast<long long>(static_cast<uint32_t>(
                                             context->Map(dynamic, 0, D3D11_MAP_WRITE_NO_OVERWRITE, 0, &mapped))));
    context->CopyResource(readBack, filled);
    std::string read;
    if (SUCCEEDED(context->Map(readBack, 0, D3D11_MAP_READ, 0, &mapped)))
    {
        for (int i = 0; i < 4; ++i)
            read += std::to_string(static_cast<const uint32_t*>(mapped.pData)[i]) + " ";
        context->Unmap(readBack, 0);
    }
    ReportGLChildValue("filled", read);
    // The first discard gives the buffer storage to write to and makes the later NO_OVERWRITE map
    // valid.
    if (SUCCEEDED(context->Map(dynamic, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped)))
    {
        static_cast<uint32_t*>(mapped.pData)[0] = 7;
        static_cast<uint32_t*>(mapped.pData)[1] = 8;
        context->Unmap(dynamic, 0);
    }
    if (SUCCEEDED(context->Map(dynamic, 0, D3D11_MAP_WRITE_NO_OVERWRITE, 0, &mapped)))
    {
        // NO_OVERWRITE keeps what the discard wrote, so word 2 joins words 0 and 1 and the result
        // reads "7 8 9 ".
        static_cast<uint32_t*>(mapped.pData)[2] = 9;
        context->Unmap(dynamic, 0);
    }
    context->CopyResource(readBack, dynamic);
    // The text still holds the words of the first buffer.
    read.clear();
    if (SUCCEEDED(context->Map(readBack, 0, D3D11_MAP_READ, 0, &mapped)))
    {
        // Three words only, because word 3 was never written after the discard and its value is
        // undefined.
        for (int i = 0; i < 3; ++i)
            read += std::to_string(static_cast<const uint32_t*>(mapped.pData)[i]) + " ";
        context->Unmap(readBack, 0);
    }
    ReportGLChildValue("dynamic", read);

    // An event query completes once its submission ran.
    D3D11_QUERY_DESC queryDesc = {D3D11_QUERY_EVENT, 0};
    ID3D11Query* query = nullptr;
    device->CreateQuery(&queryDesc, &query);
    // An event query has no Begin; End alone marks the point in the command stream.
    context->End(query);
    BOOL done = FALSE;
    int polls = 0;
    // S_FALSE means the query is still pending, and with flags 0 the call also flushes the
    // commands so that it can finish. The limit of 10000 polls with 1 ms sleeps ends a stuck wait
    // after ten seconds or a little more. On a timeout or an error done stays FALSE, which the
    // parent sees as 0.
    while (context->GetData(query, &done, sizeof(done), 0) == S_FALSE && polls < 10000)
    {
        usleep(1000);
        ++polls;
    }
    ReportGLChildValue("eventDone", done);
    query->Release();

    // The children keep the device: released first, it goes with the last of them.
    context->Release();
    // Only whether references remain is reported, since the exact count depends on how the layer
    // counts its children.
    ReportGLChildValue("heldByChildren", device->Release() > 0 ? 1 : 0);
    ULONG left = 0;
    // Each release overwrites left, so the reported count is the one from the last object,
    // readBack.
    for (IUnknown* object : std::initializer_list<IUnknown*>{view, target, staging, filled, dynamic, readBack})
        left = object->Release();
    ReportGLChildValue("lastRelease", static_cast<long long>(left));
    FreePlatformLibrary(module);
}

// A 640x480 window cleared red and presented with vertical sync; an sRGB
// swap chain cleared to 0.5 grey through an sRGB view shows it encoded.
void WindowScenario(bool srgb)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 640, 480, 0, 0, 0);
    XMapWindow(display, window);
    // XMapWindow only queues its request; XSync sends it and waits until the server has handled
    // it, so the window exists there before the swap chain uses it.
    XSync(display, False);
    void* module = LoadPlatformLibrary("d3d11.dll");
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    CreateDefaultDevice(module, device, context);
    ASSERT_NE(device, nullptr);
    DXGIWindow target = {display, window};
    const DXGI_FORMAT format = srgb ? DXGI_FORMAT_R8G8B8A8_UNORM_SRGB : DXGI_FORMAT_R8G8B8A8_UNORM;
    const DXGI_SWAP_CHAIN_DESC desc = MakeD3D11SwapChainDesc(640, 480, &target, format);
    IDXGISwapChain* swapChain = nullptr;
    ReportGLChildValue("created", static_cast<long long>(CreateD3D11SwapChain(device, &desc, &swapChain)));
    ASSERT_NE(swapChain, nullptr);
    ID3D11Texture2D* buffer = nullptr;
    swapChain->GetBuffer(0, SORVI_IID(ID3D11Texture2D), reinterpret_cast<void**>(&buffer));
    ID3D11RenderTargetView* view = nullptr;
    // The view names the format itself, so with srgb the clear goes through an sRGB view and is
    // encoded on writing.
    const D3D11_RENDER_TARGET_VIEW_DESC viewDesc = {format, 0, 0, 0, 1};
    device->CreateRenderTargetView(buffer, &viewDesc, &view);
    // In the sRGB case the linear value 0.5 encodes to about 0.735, which is 188 or 0xBC in each
    // channel. In the other case 1, 0, 0 is stored unchanged as 0xFF0000.
    const FLOAT red[4] = {srgb ? 0.5f : 1.0f, srgb ? 0.5f : 0.0f, srgb ? 0.5f : 0.0f, 1};
    long long failures = 0;
    for (int frame = 0; frame < 4; ++frame)
    {
        context->ClearRenderTargetView(view, red);
        // Failed frames are counted instead of ending the loop, so the parent gets one number that
        // must be 0. The sync interval 1 asks for vertical sync.
        failures += FAILED(swapChain->Present(1, 0)) ? 1 : 0;
    }
    ReportGLChildValue("failures", failures);
    // The point (320, 240) is the middle of the 640x480 window.
    ReportGLChildValue("pixel", ReadWindowPixel(display, window, 320, 240, srgb ? 0xBCBCBC : 0xFF0000));
    DXGISwapChainRecord record;
    GetDXGISwapChainRecord(GetD3D11InnerSwapChain(swapChain), record);
    // Shows that the swap chain really presented to the window; the parent expects 0.
    ReportGLChildValue("headless", record.headless ? 1 : 0);
    // The swap chain goes before the window and the display connection it was made for, so nothing
    // of it still refers to them when they are closed.
    view->Release();
    buffer->Release();
    swapChain->Release();
    context->Release();
    device->Release();
    FreePlatformLibrary(module);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
}

// Covers a swap chain without a window: its single buffer, presenting, reading back and resizing.
// The 64x32 size is not square, so swapped width and height would show.
void SwapChainScenario()
{
    void* module = LoadPlatformLibrary("d3d11.dll");
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    CreateDefaultDevice(module, device, context);
    ASSERT_NE(device, nullptr);
    const DXGI_SWAP_CHAIN_DESC desc = SwapChainDesc(64, 32, nullptr);
    IDXGISwapChain* swapChain = nullptr;
    ReportGLChildValue("created", static_cast<long long>(CreateD3D11SwapChain(device, &desc, &swapChain)));
    ASSERT_NE(swapChain, nullptr);
    ID3D11Texture2D* buffer = nullptr;
    swapChain->GetBuffer(0, SORVI_IID(ID3D11Texture2D), reinterpret_cast<void**>(&buffer));
    ASSERT_NE(buffer, nullptr);
    ID3D11Texture2D* second = nullptr;
    // The chain has one buffer, so index 1 must fail; the parent expects 0x887A0001, which is
    // DXGI_ERROR_INVALID_CALL.
    ReportGLChildValue("secondBuffer", static_cast<long long>(static_cast<uint32_t>(swapChain->GetBuffer(
                                           1, SORVI_IID(ID3D11Texture2D), reinterpret_cast<void**>(&second)))));
    ID3D11RenderTargetView* view = nullptr;
    device->CreateRenderTargetView(buffer, nullptr, &view);
    const FLOAT red[4] = {1, 0, 0, 1};
    context->ClearRenderTargetView(view, red);
    // Both sync intervals are tried, 0 without and 1 with a wait for vertical sync. Together they
    // must raise the recorded present count to 2.
    ReportGLChildValue("present", static_cast<long long>(swapChain->Present(0, 0)));
    ReportGLChildValue("present2", static_cast<long long>(swapChain->Present(1, 0)));
    DXGISwapChainRecord record;
    GetDXGISwapChainRecord(GetD3D11InnerSwapChain(swapChain), record);
    ReportGLChildValue("presents", record.presentCount);
    // MakeTexture makes square textures only, and CopyResource needs the exact 64x32 of the
    // buffer, so the description is written out here.
    D3D11_TEXTURE2D_DESC staged = {
        64, 32, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0};
    ID3D11Texture2D* staging = nullptr;
    device->CreateTexture2D(&staged, nullptr, &staging);
    // The copy comes after both presents, so the red texel shows that presenting left the buffer's
    // contents in place.
    context->CopyResource(staging, buffer);
    ReportGLChildValue("red", static_cast<long long>(FirstTexel(context, staging)));
    staging->Release();
    // ResizeBuffers fails while references to the old buffer remain, so the view and the buffer
    // must both be released before it.
    view->Release();
    buffer->Release();
    // Buffer count 0 and DXGI_FORMAT_UNKNOWN keep the present count of buffers and their format;
    // only the size changes.
    ReportGLChildValue("resize", static_cast<long long>(swapChain->ResizeBuffers(0, 32, 16, DXGI_FORMAT_UNKNOWN, 0)));
    DXGI_SWAP_CHAIN_DESC after = {};
    swapChain->GetDesc(&after);
    // The old pointer was released above; this fetches the buffer made by the resize, which needs
    // its own release.
    swapChain->GetBuffer(0, SORVI_IID(ID3D11Texture2D), reinterpret_cast<void**>(&buffer));
    D3D11_TEXTURE2D_DESC bufferDesc = {};
    buffer->GetDesc(&bufferDesc);
    // Gives the size from the chain's description and then from the texture, so "32x16 32x16"
    // shows that both followed the resize.
    ReportGLChildValue("resized", std::to_string(after.BufferDesc.Width) + "x" +
                                      std::to_string(after.BufferDesc.Height) + " " + std::to_string(bufferDesc.Width) +
                                      "x" + std::to_string(bufferDesc.Height));
    ReportGLChildValue("presentResized", static_cast<long long>(swapChain->Present(0, 0)));
    buffer->Release();
    swapChain->Release();
    context->Release();
    ReportGLChildValue("lastRelease", static_cast<long long>(device->Release()));
    FreePlatformLibrary(module);
}
} // namespace

// What the parent asks of a child: the scenario named by SORVI_D3D12_SCENARIO.
TEST(D3D11LayerChild, DISABLED_Scenario)
{
    // The DISABLED_ prefix keeps this test out of normal runs. Started by hand without the
    // variable, it fails here at once.
    const char* scenario = getenv("SORVI_D3D12_SCENARIO");
    ASSERT_NE(scenario, nullptr);
    EveryInstanceValidation hook;
    // The hook is declared before its installer and so outlives it: the installer leaves the seam
    // before the hook is destroyed.
    ScopedSeamInstall<D3D12VulkanHookInterface> installHook(D3D12VulkanHookSeam(), &hook);
    ScopedPlatformModuleRemoval restore;
    if (strcmp(scenario, "nomodule") == 0)
        RemovePlatformModule("d3d11.dll");
    // Names that match no branch, including "hardware", "warp" and "nomodule", end in
    // CreationScenario. A failed ASSERT in a scenario returns only from that function, so the
    // validation check below still runs.
    if (strcmp(scenario, "clear") == 0)
        ClearReadBackScenario();
    else if (strcmp(scenario, "swapchain") == 0)
        SwapChainScenario();
    else if (strcmp(scenario, "window") == 0 || strcmp(scenario, "srgbwindow") == 0)
        WindowScenario(strcmp(scenario, "srgbwindow") == 0);
    else if (strcmp(scenario, "blocks") == 0)
        BlockMipScenario();
    else
        CreationScenario(scenario);
    // The messages of the whole scenario count, those from releasing its objects included.
    EXPECT_EQ(D3D12ValidationHook::messages.load(), 0);
}

class D3D11LayerTest : public ::testing::Test
{
protected:
    // A skip in SetUp also keeps the test body from running, so no child is started where the
    // driver is missing.
    void SetUp() override { SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE(); }
    static GLChildResult Run(const std::string& scenario)
    {
        // The filter must spell the suite and test name of the child exactly, since no compiler
        // check ties the two together.
        return RunGLChildTest("D3D11LayerChild.DISABLED_Scenario", D3D12Environment(scenario));
    }
};

TEST_F(D3D11LayerTest, CreationGrantsTheFirstListedLevelTheDeviceSupports)
{
    const GLChildResult r = Run("hardware");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Get("loaded"), "1");
    EXPECT_EQ(r.GetInt("result"), 0);
    // 0xb000 is D3D_FEATURE_LEVEL_11_0.
    EXPECT_EQ(r.GetInt("granted"), 0xb000);
    EXPECT_EQ(r.GetInt("level"), 0xb000);
    EXPECT_EQ(r.Get("flags"), "1");
    EXPECT_EQ(r.Get("unknownLevel"), std::to_string(0x80070057u));
    // lavapipe's device has no 11_1: a list that starts with it gets 11_0.
    EXPECT_EQ(r.GetInt("checkOnly"), 1);
    EXPECT_EQ(r.GetInt("checkGranted"), 0xb000);
    EXPECT_EQ(r.Get("lastRelease"), "0");
    EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
}

TEST_F(D3D11LayerTest, WarpIsTheCpuDeviceAndARemovedModuleDoesNotLoad)
{
    const GLChildResult warp = Run("warp");
    ASSERT_EQ(warp.exitCode, 0) << warp.output;
    EXPECT_EQ(warp.GetInt("result"), 0);
    EXPECT_EQ(warp.GetInt("level"), 0xb000);
    // Only the load is checked for this child, because its scenario reports nothing more once the
    // module is absent.
    const GLChildResult removed = Run("nomodule");
    ASSERT_EQ(removed.exitCode, 0) << removed.output;
    EXPECT_EQ(removed.Get("loaded"), "0");
}

TEST_F(D3D11LayerTest, TheImmediateContextClearsCopiesMapsAndCompletesEvents)
{
    const GLChildResult r = Run("clear");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Get("named"), "0");
    EXPECT_EQ(r.Get("view"), "0");
    // Red is in the lowest byte and alpha in the highest, so red reads 0xff0000ff and green
    // 0xff00ff00.
    EXPECT_EQ(r.Get("red"), std::to_string(0xff0000ffu));
    EXPECT_EQ(r.Get("green"), std::to_string(0xff00ff00u));
    EXPECT_EQ(r.Get("writeDefault"), std::to_string(0x80070057u));
    EXPECT_EQ(r.Get("overwriteFirst"), std::to_string(0x80070057u));
    EXPECT_EQ(r.Get("filled"), "1 2 3 4 ");
    EXPECT_EQ(r.Get("dynamic"), "7 8 9 ");
    EXPECT_EQ(r.Get("eventDone"), "1");
    EXPECT_EQ(r.Get("heldByChildren"), "1");
    EXPECT_EQ(r.Get("lastRelease"), "0");
    EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
}

TEST_F(D3D11LayerTest, TheSwapChainPresentsItsOneBufferAndResizesIt)
{
    const GLChildResult r = Run("swapchain");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Get("created"), "0");
    EXPECT_EQ(r.Get("secondBuffer"), std::to_string(0x887A0001u));
    EXPECT_EQ(r.Get("present"), "0");
    EXPECT_EQ(r.Get("present2"), "0");
    EXPECT_EQ(r.Get("presents"), "2");
    EXPECT_EQ(r.Get("red"), std::to_string(0xff0000ffu));
    EXPECT_EQ(r.Get("resize"), "0");
    EXPECT_EQ(r.Get("resized"), "32x16 32x16");
    EXPECT_EQ(r.Get("presentResized"), "0");
    EXPECT_EQ(r.Get("lastRelease"), "0");
    EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
}

TEST_F(D3D11LayerTest, AFrameClearedRedShowsRedOnAWindow)
{
    // One server serves both children and stops when the test's scope ends.
    ScopedXvfb xvfb;
    if (xvfb.Display().empty())
        GTEST_SKIP() << "no X server could be started";
    // Red through a UNORM swap chain; 0.5 grey through an sRGB one shows as
    // 188, its encoded value.
    for (const auto& [scenario, pixel] : {std::pair<const char*, int>{"window", 0xFF0000}, {"srgbwindow", 0xBCBCBC}})
    {
        // Run() passes only the scenario's environment, so the child is started directly here with
        // DISPLAY added to it.
        std::vector<std::string> environment = D3D12Environment(scenario);
        environment.push_back("DISPLAY=" + xvfb.Display());
        const GLChildResult r = RunGLChildTest("D3D11LayerChild.DISABLED_Scenario", environment);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.Get("created"), "0") << scenario;
        EXPECT_EQ(r.Get("failures"), "0");
        EXPECT_EQ(r.Get("headless"), "0");
        // The child reports the pixel as a decimal number: 0xFF0000 is 16711680 and 0xBCBCBC is
        // 12369084.
        EXPECT_EQ(r.Get("pixel"), std::to_string(pixel)) << scenario << "\n" << r.output;
        EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
    }
}

TEST_F(D3D11LayerTest, BlockMipsGoThroughStagingTexturesOfTwoMips)
{
    const GLChildResult r = Run("blocks");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // One group of eight characters per mip, each followed by a space, in mip order.
    EXPECT_EQ(r.Get("blocks"), "00000000 11111111 ");
    EXPECT_EQ(r.Get("lastRelease"), "0");
    EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
}

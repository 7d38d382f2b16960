/*
 * Drives a Direct3D 9 layer through scripted scenarios in a child process and compares what it
 * reports in the parent. A fixture test passes a scenario name through the environment; the child
 * loads d3d9.dll, picks the matching scenario function and reports named values, which the parent
 * reads back by the same names. Several answers are packed into one string, so the order of calls
 * in a scenario and the expected string must change together. Scenarios count references exactly,
 * because a held surface makes Reset fail and the final Release results are checked. The viewport
 * test at the end runs in the parent without a device.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9DeviceCombos.h"
#include "Runtime/GfxDevice/d3dplatform/D3D12Library.h"
#include "Runtime/GfxDevice/d3dplatform/DXGISwapChain.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11Layer.h"
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9Layer.h"
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9LayerFormats.h"
#include "Runtime/GfxDevice/direct3d/Tests/D3DLayerValidation.h"
#include "Runtime/GfxDevice/direct3d12/Tests/D3D12TestSupport.h"
#include "Runtime/Shell/Linux/Tests/ScopedXvfb.h"
#include "Runtime/Shell/Linux/Tests/X11WindowPixel.h"

namespace
{
// HRESULT is signed, so a failure would widen to a negative number. Going through uint32_t first
// keeps the familiar code: 0x8876086C is reported as 2289436780, which matches std::to_string of
// the unsigned constant in the parent's checks.
long long Code(HRESULT result)
{
    return static_cast<long long>(static_cast<uint32_t>(result));
}

// Returns an interface the caller must release, or null when the entry point cannot be found or
// refuses the SDK version; the scenarios assert on the result before using it.
IDirect3D9* CreateD3D9(void* module)
{
    auto create = reinterpret_cast<PFN_DIRECT3D_CREATE9_ENTRY>(GetPlatformProcAddress(module, "Direct3DCreate9"));
    return create != nullptr ? create(D3D_SDK_VERSION) : nullptr;
}

// A null window gives a headless device; WindowScenario passes a pointer to a DXGIWindow instead.
// The automatic D24S8 buffer is what lets DeviceScenario clear depth and stencil without creating
// a surface of its own, and the immediate interval keeps Present from waiting for a refresh.
D3DPRESENT_PARAMETERS Parameters(UINT width, UINT height, void* window)
{
    D3DPRESENT_PARAMETERS parameters = {};
    parameters.BackBufferWidth = width;
    parameters.BackBufferHeight = height;
    parameters.BackBufferFormat = D3DFMT_A8R8G8B8;
    parameters.BackBufferCount = 1;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = window;
    parameters.Windowed = TRUE;
    parameters.EnableAutoDepthStencil = TRUE;
    parameters.AutoDepthStencilFormat = D3DFMT_D24S8;
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return parameters;
}

// The first texel of the current render target as Direct3D 9 shows it
// (0xAARRGGBB), through a system-memory surface.
long long FirstTexel(IDirect3DDevice9* device)
{
    // GetRenderTarget adds a reference. It has to be dropped before returning, as a back buffer or
    // default-pool surface still held makes a later Reset fail.
    IDirect3DSurface9* target = nullptr;
    device->GetRenderTarget(0, &target);
    D3DSURFACE_DESC desc = {};
    target->GetDesc(&desc);
    IDirect3DSurface9* copy = nullptr;
    // GetRenderTargetData copies only between surfaces of equal size and format, so the copy takes
    // both from the target's description.
    device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr);
    // Texels are widened from 32 unsigned bits and are never negative, which leaves -1 free to
    // mean that the copy or the lock failed.
    long long texel = -1;
    D3DLOCKED_RECT locked = {};
    if (copy != nullptr && SUCCEEDED(device->GetRenderTargetData(target, copy)) &&
        SUCCEEDED(copy->LockRect(&locked, nullptr, 0)))
    {
        // Reads four bytes, so the target must have a 32-bit format. The bytes B, G, R, A in
        // memory form 0xAARRGGBB on a little-endian machine: 00 00 FF FF is opaque red,
        // 0xFFFF0000.
        uint32_t value = 0;
        memcpy(&value, locked.pBits, 4);
        texel = value;
        copy->UnlockRect();
    }
    if (copy != nullptr)
    {
        // A rectangle past the surface does not lock.
        const RECT outside = {0, 0, static_cast<LONG>(desc.Width) + 1, 1};
        // Tried only after the first lock has ended, since a surface already locked would refuse
        // for that reason instead. If the lock succeeds, -2 replaces the texel and whatever colour
        // the parent expects no longer matches.
        if (SUCCEEDED(copy->LockRect(&locked, &outside, 0)))
            texel = -2;
        copy->Release();
    }
    target->Release();
    return texel;
}

// The adapters, their identifiers and modes, and what the Check* calls answer.
void IdentityScenario(void* module)
{
    // The entry point is fetched here rather than through CreateD3D9 because the first call passes
    // an SDK version other than D3D_SDK_VERSION, which must give null.
    auto create = reinterpret_cast<PFN_DIRECT3D_CREATE9_ENTRY>(GetPlatformProcAddress(module, "Direct3DCreate9"));
    ReportGLChildValue("otherSdk", create(31) == nullptr ? 1 : 0);
    IDirect3D9* d3d = create(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    ReportGLChildValue("adapters", d3d->GetAdapterCount() >= 1 ? 1 : 0);
    D3DADAPTER_IDENTIFIER9 identifier = {};
    ReportGLChildValue("identifier", Code(d3d->GetAdapterIdentifier(0, 0, &identifier)));
    ReportGLChildValue("driver", std::string(identifier.Driver));
    ReportGLChildValue("driverVersion", static_cast<long long>(identifier.DriverVersion));
    ReportGLChildValue("description", std::string(identifier.Description));
    ReportGLChildValue("vendor", static_cast<long long>(identifier.VendorId));
    // Adapters are numbered from 0, so the count itself is the first invalid index.
    ReportGLChildValue("pastLast", Code(d3d->GetAdapterIdentifier(d3d->GetAdapterCount(), 0, &identifier)));
    ReportGLChildValue("modesX8", d3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8) >= 1 ? 1 : 0);
    // Display formats carry no alpha, so A8R8G8B8 has no modes of its own and the expected count
    // is 0; it serves as a back buffer format over an X8R8G8B8 desktop.
    ReportGLChildValue("modesA8", static_cast<long long>(d3d->GetAdapterModeCount(0, D3DFMT_A8R8G8B8)));
    D3DDISPLAYMODE mode = {};
    d3d->GetAdapterDisplayMode(0, &mode);
    ReportGLChildValue("modeFormat", static_cast<long long>(mode.Format));
    ReportGLChildValue("modeSized", mode.Width > 0 && mode.Height > 0 ? 1 : 0);

    // Answers as "OK" or "NO", one letter pair per call, in table order.
    std::string answers;
    // Each call appends three characters including the trailing space, and the parent compares the
    // whole string. The string is cleared after each report, so a group never carries over answers
    // from the one before.
    auto note = [&answers](HRESULT result) { answers += SUCCEEDED(result) ? "OK " : "NO "; };
    note(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, TRUE));
    note(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE));
    note(d3d->CheckDeviceType(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE));
    note(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, TRUE));
    ReportGLChildValue("deviceType", answers);
    answers.clear();
    for (D3DFORMAT depth :
         {D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D16, kD3D9FourCCINTZ, kD3D9FourCCDF16, D3DFMT_D32, kD3D9FourCCRESZ})
        note(
            d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, depth));
    ReportGLChildValue("depthFormats", answers);
    answers.clear();
    note(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE,
                                kD3D9FourCCNULL));
    note(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_SURFACE, kD3D9FourCCATOC));
    note(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, kD3D9FourCCATI1));
    note(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, kD3D9FourCCATI2));
    note(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_SURFACE, kD3D9FourCCRESZ));
    note(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE,
                                D3DFMT_DXT1));
    ReportGLChildValue("codes", answers);
    answers.clear();
    // sRGB reads and writes and automatic mips ("NA": D3DOK_NOAUTOGEN).
    const auto check = [&](DWORD usage, D3DFORMAT format)
    {
        const HRESULT result =
            d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, usage, D3DRTYPE_TEXTURE, format);
        // D3DOK_NOAUTOGEN is itself a success code, so it has to be tested first; after SUCCEEDED
        // it would be reported as a plain "OK".
        answers += result == D3DOK_NOAUTOGEN ? "NA " : SUCCEEDED(result) ? "OK " : "NO ";
    };
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_DXT1, D3DFMT_DXT5, D3DFMT_R16F})
        check(D3DUSAGE_QUERY_SRGBREAD, format);
    check(D3DUSAGE_QUERY_SRGBWRITE, D3DFMT_A8R8G8B8);
    check(D3DUSAGE_QUERY_SRGBWRITE, D3DFMT_A16B16G16R16F);
    check(D3DUSAGE_RENDERTARGET | D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8);
    check(D3DUSAGE_AUTOGENMIPMAP, D3DFMT_DXT1);
    check(D3DUSAGE_RENDERTARGET | D3DUSAGE_AUTOGENMIPMAP, D3DFMT_DXT1);
    ReportGLChildValue("sRGBAndMips", answers);
    answers.clear();
    // The first four answers are colour sample counts 1, 2, 4 and 8, of which 1 and 4 are expected
    // to work; the fifth asks for a depth buffer at 4 samples, which must agree with the colour
    // answer for the two to be used together.
    for (D3DMULTISAMPLE_TYPE samples :
         {D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_2_SAMPLES, D3DMULTISAMPLE_4_SAMPLES, D3DMULTISAMPLE_8_SAMPLES})
        note(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, TRUE, samples, nullptr));
    note(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_D24S8, TRUE, D3DMULTISAMPLE_4_SAMPLES, nullptr));
    ReportGLChildValue("samples", answers);
    answers.clear();
    // The second pair offers a colour format as the depth buffer and has to be refused, though the
    // render target format is the same in both.
    note(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_D24S8));
    note(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8));
    ReportGLChildValue("depthMatch", answers);

    D3DCAPS9 caps = {};
    // The reference device must refuse. The same structure is then filled for the hardware device,
    // and only those values are reported.
    ReportGLChildValue("refCaps", Code(d3d->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps)));
    d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps);
    ReportGLChildValue("caps",
                       std::to_string(caps.VertexShaderVersion) + " " + std::to_string(caps.PixelShaderVersion) + " " +
                           std::to_string(caps.DevCaps) + " " + std::to_string(caps.MaxTextureWidth) + " " +
                           std::to_string(caps.MaxSimultaneousTextures) + " " +
                           std::to_string(caps.NumSimultaneousRTs) + " " + std::to_string(caps.PresentationIntervals));
    ReportGLChildValue("rasterCaps", std::to_string(caps.RasterCaps));
    // The combos the device starts from, and what it chooses for a windowed
    // X8R8G8B8 desktop without vsync.
    D3D9DeviceCombos combos;
    // Choosing present parameters reads the enumerated combos, so the enumeration has to come
    // first. Its result is reported separately, which tells a failed enumeration from an odd
    // choice.
    ReportGLChildValue("combos", EnumerateDeviceCombos(*d3d, 0, D3DDEVTYPE_HAL, combos) ? 1 : 0);
    D3DPRESENT_PARAMETERS chosen = {};
    ChoosePresentParameters(combos, D3DFMT_X8R8G8B8, true, 0, chosen);
    ReportGLChildValue("chosen", std::to_string(chosen.BackBufferFormat) + " " +
                                     std::to_string(chosen.AutoDepthStencilFormat) + " " +
                                     std::to_string(chosen.PresentationInterval));
    // Release returns the references left. Zero shows that neither the checks above nor the combo
    // enumeration kept one on the interface.
    ReportGLChildValue("lastRelease", static_cast<long long>(d3d->Release()));
}

// A headless device: clear and read back, present, an event query, the
// rules of Reset and a scripted loss.
void DeviceScenario(void* module)
{
    IDirect3D9* d3d = CreateD3D9(module);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS parameters = Parameters(64, 32, nullptr);
    IDirect3DDevice9* device = nullptr;
    // Both creations that must be refused come before the real one and share its output pointer,
    // so nothing they leave there is used: the reference device is not available, and a
    // multisampled swap chain is an invalid call.
    ReportGLChildValue("refDevice", Code(d3d->CreateDevice(0, D3DDEVTYPE_REF, nullptr, 0, &parameters, &device)));
    D3DPRESENT_PARAMETERS multisampled = parameters;
    multisampled.MultiSampleType = D3DMULTISAMPLE_4_SAMPLES;
    ReportGLChildValue("multisampledSwapChain",
                       Code(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &multisampled, &device)));
    ReportGLChildValue("created", Code(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &parameters, &device)));
    ASSERT_NE(device, nullptr);
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFFFF0000, 1.0f, 0);
    device->EndScene();
    ReportGLChildValue("red", FirstTexel(device));
    ReportGLChildValue("present", Code(device->Present(nullptr, nullptr, nullptr, nullptr)));

    // An off-screen target of its own, bound as the second target, cleared green.
    IDirect3DSurface9* target = nullptr;
    ReportGLChildValue("target", Code(device->CreateRenderTarget(64, 32, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE,
                                                                 &target, nullptr)));
    // The NULL format, which the layer does not report, is not made either.
    IDirect3DSurface9* nothing = nullptr;
    // The error code and the output pointer are reported together, so a call that fails yet hands
    // back a surface is caught as well.
    const HRESULT nullMade =
        device->CreateRenderTarget(64, 32, kD3D9FourCCNULL, D3DMULTISAMPLE_NONE, 0, FALSE, &nothing, nullptr);
    ReportGLChildValue("nullTarget", std::to_string(Code(nullMade)) + (nothing == nullptr ? " none" : " made"));
    // This reference keeps the back buffer at hand while another surface takes its place at index
    // 0. It also blocks Reset until it is released, which a later step relies on.
    IDirect3DSurface9* backBuffer = nullptr;
    device->GetRenderTarget(0, &backBuffer);
    device->SetRenderTarget(0, target);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    ReportGLChildValue("green", FirstTexel(device));
    D3DVIEWPORT9 viewport = {};
    device->GetViewport(&viewport);
    ReportGLChildValue("viewport", std::to_string(viewport.Width) + "x" + std::to_string(viewport.Height));
    // Target 0 cannot be unbound, and index 4 is one past the four simultaneous targets the
    // capabilities report. Both calls must fail and leave the binding alone.
    ReportGLChildValue("nullFirstTarget", Code(device->SetRenderTarget(0, nullptr)));
    ReportGLChildValue("fifthTarget", Code(device->SetRenderTarget(4, target)));
    // A copy of the target into the back buffer.
    ReportGLChildValue("stretch", Code(device->StretchRect(target, nullptr, backBuffer, nullptr, D3DTEXF_NONE)));
    device->SetRenderTarget(0, backBuffer);
    // The back buffer was cleared red and never green, so reading green here shows that the
    // stretch copied the other target's contents.
    ReportGLChildValue("stretched", FirstTexel(device));

    IDirect3DQuery9* query = nullptr;
    // A null output pointer only asks whether the query type is supported and creates nothing, so
    // neither of these two calls leaves an object to release.
    ReportGLChildValue("timestampQuery", Code(device->CreateQuery(D3DQUERYTYPE_TIMESTAMP, nullptr)));
    ReportGLChildValue("eventOffered", Code(device->CreateQuery(D3DQUERYTYPE_EVENT, nullptr)));
    device->CreateQuery(D3DQUERYTYPE_EVENT, &query);
    ASSERT_NE(query, nullptr);
    // Nothing has been issued yet, so there is no result to wait for: the call must fail as
    // invalid rather than answer S_FALSE, which would mean still pending.
    ReportGLChildValue("unissued", Code(query->GetData(nullptr, 0, 0)));
    query->Issue(D3DISSUE_END);
    BOOL done = FALSE;
    int polls = 0;
    // S_FALSE means the GPU has not reached the event, and the flush flag pushes queued commands
    // out so that it can. At one millisecond a turn, 10000 polls bound the wait to at least ten
    // seconds; on a timeout done stays FALSE and the parent sees 0 instead of a hang.
    while (query->GetData(&done, sizeof(done), D3DGETDATA_FLUSH) == S_FALSE && polls < 10000)
    {
        usleep(1000);
        ++polls;
    }
    ReportGLChildValue("eventDone", done);
    query->Release();

    // A default-pool surface the caller holds, or the back buffer, keeps
    // Reset from running; bound by the device only, it does not.
    ReportGLChildValue("resetHeldTarget", Code(device->Reset(&parameters)));
    // References go one at a time so that each refusal has one more cause removed: first the
    // target and the back buffer are both held, then only the back buffer, then neither.
    target->Release();
    ReportGLChildValue("resetHeldBackBuffer", Code(device->Reset(&parameters)));
    backBuffer->Release();
    // Changed just before the Reset that should succeed, so a back buffer of 32x32 afterwards
    // proves that the new size was taken and not the old 64x32.
    parameters.BackBufferWidth = 32;
    ReportGLChildValue("reset", Code(device->Reset(&parameters)));
    device->GetRenderTarget(0, &backBuffer);
    D3DSURFACE_DESC desc = {};
    backBuffer->GetDesc(&desc);
    // Released at once, because a back buffer still held here would make the Reset in the loss
    // sequence below fail.
    backBuffer->Release();
    ReportGLChildValue("resized", std::to_string(desc.Width) + "x" + std::to_string(desc.Height));

    // A scripted loss: LOST, then NOTRESET until Reset, then OK.
    LoseD3D9Device(device);
    // Eight results in a fixed order, each from a call that may move the device on. Expected are
    // OK, then LOST from Present, LOST and NOTRESET from two equal TestCooperativeLevel calls,
    // LOST from Present again, and three OKs from Reset on. Dropping or swapping a call changes
    // what the later ones return.
    std::string loss = std::to_string(static_cast<uint32_t>(device->TestCooperativeLevel())) + " ";
    loss += std::to_string(static_cast<uint32_t>(device->Present(nullptr, nullptr, nullptr, nullptr))) + " ";
    loss += std::to_string(static_cast<uint32_t>(device->TestCooperativeLevel())) + " ";
    loss += std::to_string(static_cast<uint32_t>(device->TestCooperativeLevel())) + " ";
    loss += std::to_string(static_cast<uint32_t>(device->Present(nullptr, nullptr, nullptr, nullptr))) + " ";
    loss += std::to_string(static_cast<uint32_t>(device->Reset(&parameters))) + " ";
    loss += std::to_string(static_cast<uint32_t>(device->TestCooperativeLevel())) + " ";
    loss += std::to_string(static_cast<uint32_t>(device->Present(nullptr, nullptr, nullptr, nullptr)));
    ReportGLChildValue("loss", loss);

    // The device goes before the interface that created it; a count of zero from each shows that
    // no surface, query or internal reference is left over.
    ReportGLChildValue("deviceRelease", static_cast<long long>(device->Release()));
    ReportGLChildValue("lastRelease", static_cast<long long>(d3d->Release()));
}

// The bytes of one subresource of a resource beneath the layer, through a
// staging copy on the layer's own device (rows packed).
std::vector<uint8_t> ReadBeneath(ID3D11Resource* resource, UINT subresource, UINT width, UINT height, UINT texelBytes)
{
    // GetDevice and GetImmediateContext both add references, released at the end. A leaked one
    // would outlive the Direct3D 9 device built on top.
    ID3D11Device* device = nullptr;
    resource->GetDevice(&device);
    ID3D11DeviceContext* context = nullptr;
    device->GetImmediateContext(&context);
    D3D11_RESOURCE_DIMENSION dimension = D3D11_RESOURCE_DIMENSION_UNKNOWN;
    resource->GetType(&dimension);
    ID3D11Resource* staging = nullptr;
    if (dimension == D3D11_RESOURCE_DIMENSION_BUFFER)
    {
        // For a buffer the width is its size in bytes, with height and texel size 1: an 8-byte
        // buffer is read with 8, 1, 1.
        const D3D11_BUFFER_DESC desc = {width, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0, 0};
        ID3D11Buffer* buffer = nullptr;
        device->CreateBuffer(&desc, nullptr, &buffer);
        staging = buffer;
    }
    else
    {
        // The staging texture has one level and one slice, so width and height must be those of
        // the subresource asked for, not of level 0. The format limits textures to 32-bit RGBA
        // layouts, with a texel size of 4.
        const D3D11_TEXTURE2D_DESC desc = {
            width, height, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0};
        ID3D11Texture2D* texture = nullptr;
        device->CreateTexture2D(&desc, nullptr, &texture);
        staging = texture;
    }
    // Stays empty if the staging resource cannot be made or mapped.
    std::vector<uint8_t> bytes;
    if (staging != nullptr)
    {
        context->CopySubresourceRegion(staging, 0, 0, 0, 0, resource, subresource, nullptr);
        D3D11_MAPPED_SUBRESOURCE mapped = {};
        if (SUCCEEDED(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped)))
        {
            const size_t row = static_cast<size_t>(width) * texelBytes;
            // The mapped row pitch may be larger than the row itself, so rows are copied one by
            // one without their padding. A 2x2 level of four-byte texels gives 16 bytes whatever
            // the pitch.
            for (UINT y = 0; y < height; ++y)
                bytes.insert(bytes.end(), static_cast<const uint8_t*>(mapped.pData) + y * mapped.RowPitch,
                             static_cast<const uint8_t*>(mapped.pData) + y * mapped.RowPitch + row);
            context->Unmap(staging, 0);
        }
        staging->Release();
    }
    context->Release();
    device->Release();
    return bytes;
}

// Two digits per byte with a leading zero, so 0x0A becomes "0a" and character positions map to
// bytes: the first 8 characters are one four-byte texel. The buffer's third character holds the
// terminator.
std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string text;
    char digits[3];
    for (uint8_t byte : bytes)
    {
        snprintf(digits, sizeof(digits), "%02x", byte);
        text += digits;
    }
    return text;
}

// Clears one surface of a render texture and reads its first texel back.
long long ClearAndRead(IDirect3DDevice9* device, IDirect3DSurface9* surface, DWORD color)
{
    // Leaves the surface bound as target 0. The previous target is not restored, so callers bind
    // the back buffer again themselves when they are done with a texture.
    device->SetRenderTarget(0, surface);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, color, 1.0f, 0);
    return FirstTexel(device);
}

// Textures of each kind and pool: render into levels and faces, locks of
// managed levels reaching the texture beneath, and Reset's pool rules.
void TexturesScenario(void* module)
{
    IDirect3D9* d3d = CreateD3D9(module);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS parameters = Parameters(16, 16, nullptr);
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &parameters, &device), S_OK);
    IDirect3DSurface9* backBuffer = nullptr;
    device->GetRenderTarget(0, &backBuffer);

    // A render texture of a full chain: levels 0 and 1 cleared apart.
    IDirect3DTexture9* target = nullptr;
    // A level count of 0 asks for the full chain: 16x8, 8x4, 4x2, 2x1 and 1x1 make five levels,
    // which is why level 5 is refused further down.
    ReportGLChildValue("renderTexture", Code(device->CreateTexture(16, 8, 0, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                                                   D3DPOOL_DEFAULT, &target, nullptr)));
    ASSERT_NE(target, nullptr);
    ReportGLChildValue("renderLevels", static_cast<long long>(target->GetLevelCount()));
    IDirect3DSurface9* level0 = nullptr;
    IDirect3DSurface9* level1 = nullptr;
    target->GetSurfaceLevel(0, &level0);
    target->GetSurfaceLevel(1, &level1);
    D3DSURFACE_DESC desc = {};
    level1->GetDesc(&desc);
    ReportGLChildValue("level1", std::to_string(desc.Width) + "x" + std::to_string(desc.Height));
    // Three clears in turn on two levels of one texture. Each reading directly follows its own
    // clear, so a level bound through the wrong view beneath would show up in the size or colour
    // read back.
    const long long red = ClearAndRead(device, level0, 0xFFFF0000);
    const long long blue = ClearAndRead(device, level1, 0xFF0000FF);
    ReportGLChildValue("levels", std::to_string(red) + " " + std::to_string(blue) + " " +
                                     std::to_string(ClearAndRead(device, level0, 0xFFFF0000)));
    IDirect3DSurface9* pastLast = nullptr;
    ReportGLChildValue("pastLastLevel", Code(target->GetSurfaceLevel(5, &pastLast)));
    // sRGB writes encode a clear of 0x80 as 0xBC, until they are switched off.
    device->SetRenderState(D3DRS_SRGBWRITEENABLE, TRUE);
    // The reading has to be taken before the state is switched off. Linear 0x80 is 128/255, about
    // 0.502, which the sRGB curve takes to about 0.737, or 188 = 0xBC; alpha is not encoded and
    // stays 0xFF.
    const long long encoded = ClearAndRead(device, level0, 0xFF808080);
    device->SetRenderState(D3DRS_SRGBWRITEENABLE, FALSE);
    ReportGLChildValue("sRGBWrite",
                       std::to_string(encoded) + " " + std::to_string(ClearAndRead(device, level0, 0xFF808080)));
    // An automatically mipmapped target shows one level; rendering into it
    // ends when the back buffer is bound again, its lower levels made then.
    IDirect3DTexture9* autoMips = nullptr;
    device->CreateTexture(16, 8, 0, D3DUSAGE_RENDERTARGET | D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                          &autoMips, nullptr);
    ASSERT_NE(autoMips, nullptr);
    IDirect3DSurface9* autoLevel = nullptr;
    // Only the top level of such a texture is visible to the application, so asking for level 1
    // must fail. The same pointer is then filled with level 0.
    const long long autoLevel1 = Code(autoMips->GetSurfaceLevel(1, &autoLevel));
    autoMips->GetSurfaceLevel(0, &autoLevel);
    const long long autoCleared = ClearAndRead(device, autoLevel, 0xFF0000FF);
    device->SetRenderTarget(0, backBuffer);
    autoLevel->Release();
    ReportGLChildValue("autoMips", std::to_string(autoMips->GetLevelCount()) + " " + std::to_string(autoLevel1) + " " +
                                       std::to_string(autoCleared));
    autoMips->Release();
    D3DLOCKED_RECT locked = {};
    // A render texture in the default pool has no memory the CPU can lock, so this must be
    // refused; the structure is reused by the locks that follow.
    ReportGLChildValue("lockRenderTexture", Code(target->LockRect(0, &locked, nullptr, 0)));

    // A cube render texture: face 5 cleared green, face 0 red.
    IDirect3DCubeTexture9* cube = nullptr;
    ReportGLChildValue("cube", Code(device->CreateCubeTexture(8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                                              D3DPOOL_DEFAULT, &cube, nullptr)));
    ASSERT_NE(cube, nullptr);
    IDirect3DSurface9* face0 = nullptr;
    IDirect3DSurface9* face5 = nullptr;
    cube->GetCubeMapSurface(D3DCUBEMAP_FACE_POSITIVE_X, 0, &face0);
    cube->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_Z, 0, &face5);
    // Face 5 is cleared before face 0. Beneath, faces are array slices and the subresource is face
    // times levels plus level, here 5 * 1 + 0 = 5; its first texel must be green in RGBA order,
    // 00ff00ff.
    const long long green = ClearAndRead(device, face5, 0xFF00FF00);
    ReportGLChildValue("faces", std::to_string(ClearAndRead(device, face0, 0xFFFF0000)) + " " + std::to_string(green) +
                                    " " + Hex(ReadBeneath(GetD3D9LayerTexture(cube), 5, 8, 8, 4)).substr(0, 8));
    device->SetRenderTarget(0, backBuffer);

    // A managed 4x4 texture of two levels: BGRA locks, RGBA beneath.
    IDirect3DTexture9* managed = nullptr;
    ReportGLChildValue("managed",
                       Code(device->CreateTexture(4, 4, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr)));
    ASSERT_NE(managed, nullptr);
    IDirect3DTexture9* refused = nullptr;
    // A managed texture keeps a copy the runtime can restore, which a render target cannot have,
    // so this combination must be refused.
    ReportGLChildValue("managedRenderTarget",
                       Code(device->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                  &refused, nullptr)));
    ReportGLChildValue("lockLevel1", Code(managed->LockRect(1, &locked, nullptr, 0)));
    // Level 1 of a 4x4 texture is 2x2, so a row holds two texels of four bytes: 8.
    ReportGLChildValue("pitch1", static_cast<long long>(locked.Pitch));
    const uint8_t bgra[4] = {0x10, 0x20, 0x30, 0x40};
    // Fills the 2x2 level texel by texel: texel 3 is column 1 of row 1, at 4 + Pitch. Rows are
    // stepped by the pitch the lock returned, not by the level's width.
    for (int texel = 0; texel < 4; ++texel)
        memcpy(static_cast<uint8_t*>(locked.pBits) + (texel % 2) * 4 + (texel / 2) * locked.Pitch, bgra, 4);
    // Refused while the level is still locked. The first lock must survive the attempt, as the
    // unlock after it is the one that sends the written texels to the texture beneath.
    ReportGLChildValue("lockTwice", Code(managed->LockRect(1, &locked, nullptr, 0)));
    managed->UnlockRect(1);
    ReportGLChildValue("unlockTwice", Code(managed->UnlockRect(1)));
    // The right edge 5 lies past the width of 4, so the whole rectangle is refused, not clipped.
    const RECT outside = {2, 2, 5, 4};
    ReportGLChildValue("lockOutside", Code(managed->LockRect(0, &locked, &outside, 0)));
    // Right and bottom are exclusive, so this is the single texel at column 3, row 3. The returned
    // pointer is already at that texel, so four bytes copied to its start must end up in the last
    // texel of the level.
    const RECT corner = {3, 3, 4, 4};
    managed->LockRect(0, &locked, &corner, 0);
    memcpy(locked.pBits, bgra, 4);
    managed->UnlockRect(0);
    // The bytes 10 20 30 40 written as B, G, R, A become 30 20 10 40 as R, G, B, A. Sixteen digits
    // cover two texels, the first row of level 1.
    ReportGLChildValue("beneath1", Hex(ReadBeneath(GetD3D9LayerTexture(managed), 1, 2, 2, 4)).substr(0, 16));
    const std::vector<uint8_t> level0Beneath = ReadBeneath(GetD3D9LayerTexture(managed), 0, 4, 4, 4);
    ReportGLChildValue("beneathCorner", Hex({level0Beneath.end() - 4, level0Beneath.end()}));

    // Block, volume and system-memory textures lock in their own layout.
    IDirect3DTexture9* blocks = nullptr;
    // Levels 8x8, 4x4, 2x2 and 1x1 make four. A DXT1 block covers 4x4 texels in 8 bytes, so the
    // first level's rows of two blocks take 16 bytes and the others, at least one block wide, take
    // 8.
    device->CreateTexture(8, 8, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &blocks, nullptr);
    std::string pitches = std::to_string(blocks->GetLevelCount());
    for (UINT level = 0; level < blocks->GetLevelCount(); ++level)
    {
        blocks->LockRect(level, &locked, nullptr, 0);
        pitches += " " + std::to_string(locked.Pitch);
        blocks->UnlockRect(level);
    }
    // Compressed levels can only be locked in whole blocks; a left edge of 2 falls inside one and
    // must be refused.
    const RECT unaligned = {2, 0, 4, 4};
    pitches += " " + std::to_string(SUCCEEDED(blocks->LockRect(0, &locked, &unaligned, 0)) ? 1 : 0);
    blocks->Release();
    IDirect3DVolumeTexture9* volume = nullptr;
    // Each dimension halves down to 1, so 4x2x3 goes to 2x1x1 and 1x1x1: three levels. In level 0
    // a row is 4 * 4 = 16 bytes and a slice of two rows is 32.
    device->CreateVolumeTexture(4, 2, 3, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume, nullptr);
    D3DLOCKED_BOX box = {};
    volume->LockBox(0, &box, nullptr, 0);
    D3DVOLUME_DESC volumeDesc = {};
    volume->GetLevelDesc(2, &volumeDesc);
    pitches += " " + std::to_string(volume->GetLevelCount()) + " " + std::to_string(box.RowPitch) + " " +
               std::to_string(box.SlicePitch) + " " + std::to_string(volumeDesc.Width) + "x" +
               std::to_string(volumeDesc.Height) + "x" + std::to_string(volumeDesc.Depth);
    volume->UnlockBox(0);
    volume->Release();
    IDirect3DTexture9* system = nullptr;
    device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &system, nullptr);
    // A system-memory texture can be locked, but the layer gives back no Direct3D 11 texture for
    // it, so the second number is 1 for a null pointer.
    pitches += " " + std::to_string(SUCCEEDED(system->LockRect(0, &locked, nullptr, 0)) ? 1 : 0) + " " +
               std::to_string(GetD3D9LayerTexture(system) == nullptr ? 1 : 0);
    system->UnlockRect(0);
    system->Release();
    ReportGLChildValue("layouts", pitches);

    // Live default-pool textures keep Reset from running; managed ones
    // survive it with their contents.
    for (IDirect3DSurface9* surface : {level0, level1, face0, face5})
        surface->Release();
    // With the surfaces and the back buffer released, only the textures themselves can block
    // Reset. The render texture and then the cube are dropped between attempts, and the third must
    // succeed.
    backBuffer->Release();
    ReportGLChildValue("resetWithRenderTexture", Code(device->Reset(&parameters)));
    target->Release();
    ReportGLChildValue("resetWithCube", Code(device->Reset(&parameters)));
    cube->Release();
    ReportGLChildValue("reset", Code(device->Reset(&parameters)));
    // Repeats the read of level 1 made before Reset and must give the same bytes without a new
    // lock, as the managed pool carries contents across.
    ReportGLChildValue("managedAfterReset", Hex(ReadBeneath(GetD3D9LayerTexture(managed), 1, 2, 2, 4)).substr(0, 16));
    managed->Release();
    ReportGLChildValue("deviceRelease", static_cast<long long>(device->Release()));
    d3d->Release();
}

// Vertex and index buffers, their locks and pools, and declarations.
void BuffersScenario(void* module)
{
    IDirect3D9* d3d = CreateD3D9(module);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS parameters = Parameters(16, 16, nullptr);
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &parameters, &device), S_OK);

    // A dynamic buffer: a discarding lock writes all of it, a
    // non-overwriting one only its range, keeping the rest.
    IDirect3DVertexBuffer9* dynamic = nullptr;
    ReportGLChildValue("dynamic", Code(device->CreateVertexBuffer(8, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0,
                                                                  D3DPOOL_DEFAULT, &dynamic, nullptr)));
    ASSERT_NE(dynamic, nullptr);
    void* data = nullptr;
    // An offset and size of 0 lock the whole buffer. Discarding gives up the old contents, so all
    // eight bytes are written.
    dynamic->Lock(0, 0, &data, D3DLOCK_DISCARD);
    const uint8_t first[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    memcpy(data, first, 8);
    dynamic->Unlock();
    // Read before the second lock, so the report holds the buffer's state after each write. The
    // second lock's pointer is already at offset 4, so two 0xAA bytes replace 05 and 06 and leave
    // 07 08 alone.
    const std::string discarded = Hex(ReadBeneath(GetD3D9LayerBuffer(dynamic), 0, 8, 1, 1));
    dynamic->Lock(4, 2, &data, D3DLOCK_NOOVERWRITE);
    memset(data, 0xAA, 2);
    dynamic->Unlock();
    ReportGLChildValue("dynamicBytes", discarded + " " + Hex(ReadBeneath(GetD3D9LayerBuffer(dynamic), 0, 8, 1, 1)));
    // Bytes 6 to 9 do not fit a buffer of 8, so the lock fails and leaves nothing locked, which is
    // why the unlock after it must fail too.
    ReportGLChildValue("pastEnd", Code(dynamic->Lock(6, 4, &data, 0)));
    ReportGLChildValue("unlockUnlocked", Code(dynamic->Unlock()));

    // A managed index buffer written in two locks; both reach the buffer.
    IDirect3DIndexBuffer9* indices = nullptr;
    // Only index formats are accepted. The pointer is shared with the valid creation that follows,
    // which is the one asserted.
    ReportGLChildValue("badIndexFormat",
                       Code(device->CreateIndexBuffer(6, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &indices, nullptr)));
    ReportGLChildValue("indices",
                       Code(device->CreateIndexBuffer(6, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr)));
    ASSERT_NE(indices, nullptr);
    // Three 16-bit indices in two parts: the first lock takes bytes 0 to 3 for the values 0 and 1,
    // the second bytes 4 and 5 for the value 2. In little-endian order the buffer reads 0000 0100
    // 0200, and losing either part would leave a gap.
    const uint16_t values[3] = {0, 1, 2};
    indices->Lock(0, 4, &data, 0);
    memcpy(data, values, 4);
    indices->Unlock();
    indices->Lock(4, 2, &data, 0);
    memcpy(data, values + 2, 2);
    indices->Unlock();
    D3DINDEXBUFFER_DESC indexDesc = {};
    indices->GetDesc(&indexDesc);
    ReportGLChildValue("indexBytes", Hex(ReadBeneath(GetD3D9LayerBuffer(indices), 0, 6, 1, 1)) + " " +
                                         std::to_string(indexDesc.Format) + " " + std::to_string(indexDesc.Size));

    // Declarations keep their elements through the closing one.
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                          {0, 12, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                          {1, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 1},
                                          D3DDECL_END};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ReportGLChildValue("declaration", Code(device->CreateVertexDeclaration(elements, &declaration)));
    ASSERT_NE(declaration, nullptr);
    UINT count = 0;
    // A null array asks only for the number of elements. The closing element counts, so three real
    // ones give 4, the size of the array the second call fills.
    declaration->GetDeclaration(nullptr, &count);
    D3DVERTEXELEMENT9 back[4] = {};
    declaration->GetDeclaration(back, &count);
    // Element 2 shows that the stream and usage index came through, both 1; element 3 is the
    // closing marker, recognised by stream 255.
    ReportGLChildValue("elements", std::to_string(count) + " " + std::to_string(back[2].Stream) + " " +
                                       std::to_string(back[2].UsageIndex) + " " + std::to_string(back[3].Stream));
    declaration->Release();
    // The unused type is valid only in the closing element. Here it sits on an ordinary element of
    // stream 0, so the declaration must be refused.
    const D3DVERTEXELEMENT9 unknownType[] = {{0, 0, D3DDECLTYPE_UNUSED, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END};
    ReportGLChildValue("badDeclaration", Code(device->CreateVertexDeclaration(unknownType, &declaration)));

    // The live dynamic buffer keeps Reset from running; the managed one does not.
    ReportGLChildValue("resetWithDynamic", Code(device->Reset(&parameters)));
    dynamic->Release();
    ReportGLChildValue("reset", Code(device->Reset(&parameters)));
    // The managed indices must read the same as before Reset, with no lock in between to write
    // them again.
    ReportGLChildValue("indicesAfterReset", Hex(ReadBeneath(GetD3D9LayerBuffer(indices), 0, 6, 1, 1)));
    indices->Release();
    ReportGLChildValue("deviceRelease", static_cast<long long>(device->Release()));
    d3d->Release();
}

// A 640x480 window cleared red and presented.
void WindowScenario(void* module)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 640, 480, 0, 0, 0);
    XMapWindow(display, window);
    // Waits until the server has handled the window's creation and mapping, so the swap chain is
    // made on a window that exists there.
    XSync(display, False);
    IDirect3D9* d3d = CreateD3D9(module);
    ASSERT_NE(d3d, nullptr);
    // The device window parameter carries a pointer to this display and window pair, not a bare
    // window number.
    DXGIWindow target = {display, window};
    D3DPRESENT_PARAMETERS parameters = Parameters(640, 480, &target);
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    IDirect3DDevice9* device = nullptr;
    ReportGLChildValue("created", Code(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &parameters, &device)));
    ASSERT_NE(device, nullptr);
    long long failures = 0;
    // Cleared anew for each frame, because the discard swap effect leaves the back buffer's
    // contents undefined after Present. Failures are counted rather than ending the loop, so the
    // parent sees how many of the four went wrong.
    for (int frame = 0; frame < 4; ++frame)
    {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
        failures += FAILED(device->Present(nullptr, nullptr, nullptr, nullptr)) ? 1 : 0;
    }
    ReportGLChildValue("failures", failures);
    ReportGLChildValue("pixel", ReadWindowPixel(display, window, 320, 240, 0xFF0000));
    // The device and its swap chain go first, while the window and the display connection they use
    // are still open.
    device->Release();
    d3d->Release();
    XDestroyWindow(display, window);
    XCloseDisplay(display);
}
} // namespace

// What the parent asks of a child: the scenario named by SORVI_D3D12_SCENARIO.
TEST(D3D9LayerChild, DISABLED_Scenario)
{
    const char* scenario = getenv("SORVI_D3D12_SCENARIO");
    ASSERT_NE(scenario, nullptr);
    EveryInstanceValidation hook;
    // Installed before the library is loaded, so that the hook is in place when a scenario creates
    // its first device.
    ScopedSeamInstall<D3D12VulkanHookInterface> installHook(D3D12VulkanHookSeam(), &hook);
    ScopedPlatformModuleRemoval restore;
    // Both removals act on the platform's table of modules and have to precede the load, which is
    // where their effect is observed.
    if (strcmp(scenario, "nomodule") == 0)
        RemovePlatformModule("d3d9.dll");
    if (strcmp(scenario, "noentry") == 0)
        RemovePlatformEntryPoint("d3d9.dll", "Direct3DCreate9");
    void* module = LoadPlatformLibrary("d3d9.dll");
    ReportGLChildValue("loaded", module != nullptr ? 1 : 0);
    // Not a failure of the child: with the module removed, the parent expects a clean exit and
    // "loaded" reported as 0.
    if (module == nullptr)
        return;
    ReportGLChildValue("entry", GetPlatformProcAddress(module, "Direct3DCreate9") != nullptr ? 1 : 0);
    // A name matching no branch runs nothing further; "noentry" relies on this, since without the
    // entry point no scenario could create its interface.
    if (strcmp(scenario, "identity") == 0)
        IdentityScenario(module);
    else if (strcmp(scenario, "device") == 0)
        DeviceScenario(module);
    else if (strcmp(scenario, "window") == 0)
        WindowScenario(module);
    else if (strcmp(scenario, "textures") == 0)
        TexturesScenario(module);
    else if (strcmp(scenario, "buffers") == 0)
        BuffersScenario(module);
    FreePlatformLibrary(module);
    // Checked last, so messages raised while objects and the library are torn down count as well.
    // An ASSERT in a scenario function only leaves that function, so this still runs after one.
    EXPECT_EQ(D3D12ValidationHook::messages.load(), 0);
}

// Skips its tests when the lavapipe environment is not available, before a child is started. Run
// starts this same program again for the one disabled test, which an ordinary run passes over, and
// hands the scenario name over in the environment.
class D3D9LayerTest : public ::testing::Test
{
protected:
    void SetUp() override { SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE(); }
    static GLChildResult Run(const std::string& scenario)
    {
        return RunGLChildTest("D3D9LayerChild.DISABLED_Scenario", D3D12Environment(scenario));
    }
};

TEST_F(D3D9LayerTest, TheModuleLoadsWithTheDirect3D11LayerAndCanLoseItsEntryPoint)
{
    // Two different failures must stay apart: a removed module does not load at all, while a
    // module without its entry point loads and only the lookup gives null. Both children must
    // still exit cleanly.
    const GLChildResult removed = Run("nomodule");
    ASSERT_EQ(removed.exitCode, 0) << removed.output;
    EXPECT_EQ(removed.Get("loaded"), "0");
    const GLChildResult noEntry = Run("noentry");
    ASSERT_EQ(noEntry.exitCode, 0) << noEntry.output;
    EXPECT_EQ(noEntry.Get("loaded"), "1");
    EXPECT_EQ(noEntry.Get("entry"), "0");
}

TEST_F(D3D9LayerTest, AdaptersModesAndChecksAnswerFromWhatTheLayerBeneathMakes)
{
    const GLChildResult r = Run("identity");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Get("otherSdk"), "1");
    EXPECT_EQ(r.Get("adapters"), "1");
    EXPECT_EQ(r.Get("identifier"), "0");
    EXPECT_EQ(r.Get("driver"), "libvkd3d.so.1");
    // lavapipe's Vulkan driverVersion.
    EXPECT_EQ(r.Get("driverVersion"), "1");
    EXPECT_NE(r.Get("description").find("llvmpipe"), std::string::npos) << r.Get("description");
    EXPECT_EQ(r.Get("vendor"), std::to_string(0x10005));
    // Failures are compared as numbers throughout: 0x8876086C is D3DERR_INVALIDCALL, and
    // 0x8876086A, expected for the reference device, is D3DERR_NOTAVAILABLE.
    EXPECT_EQ(r.Get("pastLast"), std::to_string(0x8876086Cu));
    EXPECT_EQ(r.Get("modesX8"), "1");
    EXPECT_EQ(r.Get("modesA8"), "0");
    EXPECT_EQ(r.Get("modeFormat"), std::to_string(D3DFMT_X8R8G8B8));
    EXPECT_EQ(r.Get("modeSized"), "1");
    EXPECT_EQ(r.Get("deviceType"), "OK OK NO NO ");
    // D24S8 D24X8 D16 INTZ DF16 take depth; D32 and RESZ do not.
    EXPECT_EQ(r.Get("depthFormats"), "OK OK OK OK OK NO NO ");
    // ATOC, ATI1, ATI2 accepted; NULL (which the layer does not make) and
    // RESZ refused; DXT1 is no render target.
    EXPECT_EQ(r.Get("codes"), "NO OK OK OK NO NO ");
    // The 32-bit colours and DXT read sRGB, the colours write it; render
    // targets make their own mips, other textures not.
    EXPECT_EQ(r.Get("sRGBAndMips"), "OK OK OK OK NO OK NO OK NA NO ");
    EXPECT_EQ(r.Get("samples"), "OK NO OK NO OK ");
    EXPECT_EQ(r.Get("depthMatch"), "OK NO ");
    EXPECT_EQ(r.Get("combos"), "1");
    EXPECT_EQ(r.Get("chosen"), std::to_string(D3DFMT_A8R8G8B8) + " " + std::to_string(D3DFMT_D24S8) + " " +
                                   std::to_string(D3DPRESENT_INTERVAL_IMMEDIATE));
    EXPECT_EQ(r.Get("refCaps"), std::to_string(0x8876086Au));
    // Vertex and pixel shader versions 3.0, the device capabilities, a texture limit of 16384,
    // eight textures, four render targets, and the intervals: 0x80000001 combines immediate with
    // one refresh.
    EXPECT_EQ(r.Get("caps"), std::to_string(0xFFFE0300u) + " " + std::to_string(0xFFFF0300u) + " 65536 16384 8 4 " +
                                 std::to_string(0x80000001u));
    // Level-of-detail bias, anisotropy and both depth biases (without them
    // the device never sends a shadow caster pass's bias); no scissor test.
    EXPECT_EQ(r.Get("rasterCaps"), std::to_string(0x2000u | 0x20000u | 0x04000000u | 0x02000000u));
    EXPECT_EQ(r.Get("lastRelease"), "0");
    EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
}

TEST_F(D3D9LayerTest, TheDeviceClearsPresentsQueriesResetsAndRecoversFromLoss)
{
    const GLChildResult r = Run("device");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Get("refDevice"), std::to_string(0x8876086Au));
    EXPECT_EQ(r.Get("multisampledSwapChain"), std::to_string(0x8876086Cu));
    EXPECT_EQ(r.Get("created"), "0");
    EXPECT_EQ(r.Get("red"), std::to_string(0xFFFF0000u));
    EXPECT_EQ(r.Get("present"), "0");
    EXPECT_EQ(r.Get("target"), "0");
    // The word after the code is the state of the output pointer; "none" means it was left null.
    EXPECT_EQ(r.Get("nullTarget"), std::to_string(Code(D3DERR_INVALIDCALL)) + " none");
    EXPECT_EQ(r.Get("green"), std::to_string(0xFF00FF00u));
    EXPECT_EQ(r.Get("viewport"), "64x32");
    EXPECT_EQ(r.Get("nullFirstTarget"), std::to_string(0x8876086Cu));
    EXPECT_EQ(r.Get("fifthTarget"), std::to_string(0x8876086Cu));
    EXPECT_EQ(r.Get("stretch"), "0");
    EXPECT_EQ(r.Get("stretched"), std::to_string(0xFF00FF00u));
    EXPECT_EQ(r.Get("timestampQuery"), std::to_string(0x8876086Au));
    EXPECT_EQ(r.Get("eventOffered"), "0");
    EXPECT_EQ(r.Get("unissued"), std::to_string(0x8876086Cu));
    EXPECT_EQ(r.Get("eventDone"), "1");
    EXPECT_EQ(r.Get("resetHeldTarget"), std::to_string(0x8876086Cu));
    EXPECT_EQ(r.Get("resetHeldBackBuffer"), std::to_string(0x8876086Cu));
    EXPECT_EQ(r.Get("reset"), "0");
    // The width comes from the changed parameters and the height from the original ones, 64x32
    // having become 32x32.
    EXPECT_EQ(r.Get("resized"), "32x32");
    // TestCooperativeLevel OK before the loss shows at Present; then LOST,
    // NOTRESET until Reset, and OK again.
    EXPECT_EQ(r.Get("loss"), "0 " + std::to_string(0x88760868u) + " " + std::to_string(0x88760868u) + " " +
                                 std::to_string(0x88760869u) + " " + std::to_string(0x88760868u) + " 0 0 0");
    EXPECT_EQ(r.Get("deviceRelease"), "0");
    EXPECT_EQ(r.Get("lastRelease"), "0");
    EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
}

TEST_F(D3D9LayerTest, TexturesRenderByLevelAndFaceLockByPoolAndKeepResetsRules)
{
    const GLChildResult r = Run("textures");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Get("renderTexture"), "0");
    EXPECT_EQ(r.Get("renderLevels"), "5");
    EXPECT_EQ(r.Get("level1"), "8x4");
    // Each level keeps its own clear.
    EXPECT_EQ(r.Get("levels"),
              std::to_string(0xFFFF0000u) + " " + std::to_string(0xFF0000FFu) + " " + std::to_string(0xFFFF0000u));
    EXPECT_EQ(r.Get("pastLastLevel"), std::to_string(0x8876086Cu));
    EXPECT_EQ(r.Get("sRGBWrite"), std::to_string(0xFFBCBCBCu) + " " + std::to_string(0xFF808080u));
    EXPECT_EQ(r.Get("autoMips"), "1 " + std::to_string(0x8876086Cu) + " " + std::to_string(0xFF0000FFu));
    EXPECT_EQ(r.Get("lockRenderTexture"), std::to_string(0x8876086Cu));
    EXPECT_EQ(r.Get("cube"), "0");
    // Face 5 is the sixth slice beneath, green in RGBA.
    EXPECT_EQ(r.Get("faces"), std::to_string(0xFFFF0000u) + " " + std::to_string(0xFF00FF00u) + " 00ff00ff");
    EXPECT_EQ(r.Get("managed"), "0");
    EXPECT_EQ(r.Get("managedRenderTarget"), std::to_string(0x8876086Cu));
    EXPECT_EQ(r.Get("lockLevel1"), "0");
    // The pitch is checked as exactly two texels, so this layer's locks must return tightly packed
    // rows for the level.
    EXPECT_EQ(r.Get("pitch1"), "8");
    EXPECT_EQ(r.Get("lockTwice"), std::to_string(0x8876086Cu));
    EXPECT_EQ(r.Get("unlockTwice"), std::to_string(0x8876086Cu));
    EXPECT_EQ(r.Get("lockOutside"), std::to_string(0x8876086Cu));
    // B G R A written, R G B A beneath; a rectangle lands where it points.
    EXPECT_EQ(r.Get("beneath1"), "3020104030201040");
    EXPECT_EQ(r.Get("beneathCorner"), "30201040");
    // DXT1 8x8: 4 levels, rows of blocks 16, 8, 8, 8 bytes, no unaligned
    // rectangle; a 4x2x3 volume of 3 levels, rows 16 and slices 32, its last
    // level 1x1x1; system-memory textures lock and have nothing beneath.
    EXPECT_EQ(r.Get("layouts"), "4 16 8 8 8 0 3 16 32 1x1x1 1 1");
    EXPECT_EQ(r.Get("resetWithRenderTexture"), std::to_string(0x8876086Cu));
    EXPECT_EQ(r.Get("resetWithCube"), std::to_string(0x8876086Cu));
    EXPECT_EQ(r.Get("reset"), "0");
    EXPECT_EQ(r.Get("managedAfterReset"), "3020104030201040");
    EXPECT_EQ(r.Get("deviceRelease"), "0");
    EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
}

TEST_F(D3D9LayerTest, BuffersLockByTheirFlagsAndDeclarationsKeepTheirElements)
{
    const GLChildResult r = Run("buffers");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Get("dynamic"), "0");
    EXPECT_EQ(r.Get("dynamicBytes"), "0102030405060708 01020304aaaa0708");
    EXPECT_EQ(r.Get("pastEnd"), std::to_string(0x8876086Cu));
    EXPECT_EQ(r.Get("unlockUnlocked"), std::to_string(0x8876086Cu));
    EXPECT_EQ(r.Get("badIndexFormat"), std::to_string(0x8876086Cu));
    EXPECT_EQ(r.Get("indices"), "0");
    // After the bytes come the description's format, where 101 is D3DFMT_INDEX16, and its size in
    // bytes.
    EXPECT_EQ(r.Get("indexBytes"), "000001000200 101 6");
    EXPECT_EQ(r.Get("declaration"), "0");
    EXPECT_EQ(r.Get("elements"), "4 1 1 255");
    EXPECT_EQ(r.Get("badDeclaration"), std::to_string(0x8876086Cu));
    EXPECT_EQ(r.Get("resetWithDynamic"), std::to_string(0x8876086Cu));
    EXPECT_EQ(r.Get("reset"), "0");
    EXPECT_EQ(r.Get("indicesAfterReset"), "000001000200");
    EXPECT_EQ(r.Get("deviceRelease"), "0");
    EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
}

TEST_F(D3D9LayerTest, AFrameClearedRedShowsRedOnAWindow)
{
    // The virtual X server lives as long as this object, so it must stay in scope until the child
    // has finished.
    ScopedXvfb xvfb;
    if (xvfb.Display().empty())
        GTEST_SKIP() << "no X server could be started";
    std::vector<std::string> environment = D3D12Environment("window");
    // Given to the child alone; the parent's own environment is not changed. The child opens the
    // display by passing null, which reads this variable.
    environment.push_back("DISPLAY=" + xvfb.Display());
    const GLChildResult r = RunGLChildTest("D3D9LayerChild.DISABLED_Scenario", environment);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Get("created"), "0");
    EXPECT_EQ(r.Get("failures"), "0");
    // The centre pixel is compared as 0xRRGGBB without alpha, unlike the texels read from
    // surfaces.
    EXPECT_EQ(r.Get("pixel"), std::to_string(0xFF0000)) << r.output;
    EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
}

// Direct3D 9 puts pixel centres on whole coordinates and Direct3D 11 on halves. Moving the origin
// by half a pixel makes up for it: a vertex meant for x = 10 lands on 10.5, the centre of pixel
// 10. The size must not change, or the image would be scaled as well.
TEST(D3D9LayerViewport, PixelCentresSitOnIntegers)
{
    const D3D9ShiftedViewport shifted = ShiftD3D9Viewport({10, 20, 640, 480, 0.0f, 1.0f});
    EXPECT_FLOAT_EQ(shifted.x, 10.5f);
    EXPECT_FLOAT_EQ(shifted.y, 20.5f);
    EXPECT_FLOAT_EQ(shifted.width, 640.0f);
    EXPECT_FLOAT_EQ(shifted.height, 480.0f);
}

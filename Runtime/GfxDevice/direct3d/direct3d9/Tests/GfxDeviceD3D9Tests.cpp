/*
 * Runs the Direct3D 9 graphics device in a child test run and checks from the parent what the
 * child printed. A parent test passes a scenario name through the environment; the disabled child
 * test reads it, creates the device, runs the matching scenario and prints key and value pairs,
 * which the parent compares with exact strings. A key reported in the child is therefore half of a
 * pair, and its name, number format and spacing have to change on both sides together. The child's
 * event text and release count live in file-level variables that the registered callbacks fill, so
 * a scenario clears the event text just before the step it wants to observe.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/GfxImageServices.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/direct3d/D3DFrameQueryWait.h"
#include "Runtime/GfxDevice/direct3d/Tests/D3DLayerValidation.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9Module.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9Textures.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/d3dplatform/D3D12Library.h"
#include "Runtime/GfxDevice/direct3d12/Tests/D3D12TestSupport.h"
#include "Runtime/Shell/Linux/Tests/ScopedXvfb.h"
#include "Runtime/Shell/Linux/Tests/X11WindowPixel.h"

namespace
{
// Grows with each device event until a scenario clears it. The order of the entries is part of
// what the parent checks, as in "(device,1,2)(device,1,3)" for a reset.
std::string s_Events;

// Has the signature of the graphicsDeviceEvent callback. The pointer is reduced to "device" or
// "null" because an address would differ from run to run and could not be compared with a fixed
// string.
void RecordDeviceEvent(void* device, int type, int event)
{
    s_Events += "(" + std::string(device != nullptr ? "device" : "null") + "," + std::to_string(type) + "," +
                std::to_string(event) + ")";
}

// The first pixel of a render target, read back through system memory.
DWORD ReadFirstPixel(IDirect3DDevice9* device, IDirect3DSurface9* target)
{
    // GetRenderTargetData copies only into a system-memory surface of the same size and format, so
    // the copy is shaped from the target's own description.
    D3DSURFACE_DESC desc = {};
    target->GetDesc(&desc);
    IDirect3DSurface9* copy = nullptr;
    if (FAILED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                   nullptr)))
        return 0;
    // Stays 0 if the transfer or the lock fails, so a result of 0 stands for a failed read as well
    // as for a pixel whose bytes are all zero.
    DWORD pixel = 0;
    D3DLOCKED_RECT locked = {};
    if (SUCCEEDED(device->GetRenderTargetData(target, copy)) && SUCCEEDED(copy->LockRect(&locked, nullptr, 0)))
    {
        memcpy(&pixel, locked.pBits, sizeof(pixel));
        copy->UnlockRect();
    }
    // The copy is released on the failing path too, since the transfer and the lock only decide
    // whether the pixel is filled in.
    copy->Release();
    return pixel;
}

// Never set back to 0. RunLoss runs at most once in a child, so the total it reports belongs to
// that one run.
int s_Releases = 0;

// Counts the waits between frame-query polls instead of sleeping.
class CountingFrameQueryWait final : public D3DFrameQueryWaitInterface
{
public:
    // Returns at once, so a thousand polls take no real time while the number of waits can still
    // be checked.
    void Wait(double) override { ++waits; }
    int waits = 0;
};

void CountRelease()
{
    ++s_Releases;
}

// An event the GPU never reaches.
struct NeverDoneQuery final : IDirect3DQuery9
{
    // The polls and the release are recorded in plain fields because the object lives on the
    // caller's stack. It has to stay in scope until the device has dropped it.
    int polls = 0;
    bool released = false;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    // Must not delete the object, which was not allocated with new. It notes the call and answers
    // 0, the count a COM object gives when its last reference goes.
    ULONG STDMETHODCALLTYPE Release() override
    {
        released = true;
        return 0;
    }
    D3DQUERYTYPE STDMETHODCALLTYPE GetType() override { return D3DQUERYTYPE_EVENT; }
    DWORD STDMETHODCALLTYPE GetDataSize() override { return 0; }
    HRESULT STDMETHODCALLTYPE Issue(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetData(void*, DWORD, DWORD) override
    {
        // S_FALSE is the Direct3D 9 answer for a query whose result is not ready yet, so a caller
        // that polls until S_OK would never finish without a limit of its own.
        ++polls;
        return S_FALSE;
    }
};

void ClearRed(GfxDeviceD3D9& device)
{
    // Opaque red reads back from an A8R8G8B8 target as 0xFFFF0000, the value that kRed holds in
    // decimal for the parent.
    const ColorRGBA red = {1.0f, 0.0f, 0.0f, 1.0f};
    device.Clear(7, &red, 1.0f, 0);
}

void ReportBackBufferPixel(IDirect3DDevice9* native, const char* key)
{
    // This asks the native swap chain, not the engine's own back-buffer surface. When the two
    // differ, as in the separate scenario, it shows what a present has copied into the chain.
    IDirect3DSurface9* backBuffer = nullptr;
    native->GetBackBuffer(0, 0, 0, &backBuffer);
    // Widening the unsigned DWORD keeps red positive (4294901760), so -1 for a missing back buffer
    // cannot be mistaken for a pixel. GetBackBuffer adds a reference, and Direct3D 9 refuses a
    // reset while one is outstanding, hence the release below.
    ReportGLChildValue(key, backBuffer != nullptr ? static_cast<long long>(ReadFirstPixel(native, backBuffer)) : -1);
    if (backBuffer != nullptr)
        backBuffer->Release();
}

// The loss the layer scripts: the present that answers lost, then one
// recovery attempt while still lost and one that resets.
void RunLoss(GfxDeviceD3D9& device, bool holdDefaultSurface)
{
    IDirect3DDevice9* native = GetD3D9Device();
    // One complete frame runs before the loss, so the device is shown to go from working to lost
    // and not to start out broken.
    device.BeginFrame();
    device.EndFrame();
    device.PresentFrame();
    // Losing the native device does not by itself tell the engine's device. The next PresentFrame
    // receives the lost answer, and the validity is read only after it.
    LoseD3D9Device(native);
    device.PresentFrame();
    ReportGLChildValue("validAfterLoss", device.IsValidState() ? 1 : 0);
    // While the device is lost a frame must not open, so the parent expects framedWhileLost to be
    // 0 although BeginFrame was called.
    device.BeginFrame();
    ReportGLChildValue("framedWhileLost", device.IsInsideFrame() ? 1 : 0);
    ReportGLChildValue("queriesWhileLost", static_cast<long long>(device.GetPendingFrameQueryCount()));
    // A render target made this way lives in the default pool, and Direct3D 9 refuses Reset while
    // such a resource is alive. It stays null in the loss scenario.
    IDirect3DSurface9* held = nullptr;
    if (holdDefaultSurface)
        native->CreateRenderTarget(16, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &held, nullptr);
    // Drops the creation event, so resetEvents covers the two recovery attempts below and nothing
    // earlier.
    s_Events.clear();
    // Registered around the first attempt only, so the expected count is 1. Left in place, it
    // would count the later attempts as well.
    GetGlobalCallbacks().graphicsResourcesReleased.Register(CountRelease);
    ReportGLChildValue("firstTry", device.HandleInvalidState() ? 1 : 0);
    GetGlobalCallbacks().graphicsResourcesReleased.Unregister(CountRelease);
    ReportGLChildValue("releaseCallbacks", s_Releases);
    // The two scenarios part here: in loss this attempt resets the device and gives 1, while in
    // held the live surface makes the reset fail and gives 0.
    ReportGLChildValue("secondTry", device.HandleInvalidState() ? 1 : 0);
    ReportGLChildValue("resetEvents", s_Events);
    // Releasing the surface removes the only obstacle, so the third attempt has to succeed. The
    // loss scenario prints no thirdTry key at all.
    if (held != nullptr)
    {
        held->Release();
        ReportGLChildValue("thirdTry", device.HandleInvalidState() ? 1 : 0);
    }
    // Validity alone would not show that the surfaces were made again, so a full frame is drawn
    // and its pixel read back as well.
    ReportGLChildValue("validAfterRecovery", device.IsValidState() ? 1 : 0);
    device.BeginFrame();
    ClearRed(device);
    device.EndFrame();
    device.PresentFrame();
    ReportBackBufferPixel(native, "pixelAfterRecovery");
}
// Image sizes and conversions for the formats the texture cases upload:
// RGBA32 (4) into BGRA32 (14), R16 (9), and the block formats DXT1 (10) and
// BC5 (27).
class TestImageServices final : public GfxImageServicesInterface
{
public:
    // Block formats count whole 4x4 blocks, rounding up, so a 1x1 level still takes one block. For
    // format 27 an 8x8 level is 2 * 2 * 16 = 64 bytes and a 2x2 level is 16. Format 10 takes 8
    // bytes a block.
    uint32_t CalculateImageSize(int width, int height, int format) override
    {
        if (IsCompressedFormat(format))
            return static_cast<uint32_t>((width + 3) / 4 * ((height + 3) / 4) * (format == 10 ? 8 : 16));
        return static_cast<uint32_t>(RowBytes(width, format) * height);
    }
    // Format 12 is the one RunCopies uploads as DXT5. Like 27 it takes 16 bytes a block.
    bool IsCompressedFormat(int format) override { return format == 10 || format == 12 || format == 27; }
    bool ConvertPixels(int sourceFormat, const void* source, int sourceRowBytes, int destinationFormat,
                       void* destination, int destinationRowBytes, int width, int height) override
    {
        // Any other pair of formats is refused and the destination is left untouched, so the
        // device has to cope with a conversion that fails.
        if (sourceFormat != 4 || (destinationFormat != 14 && destinationFormat != 4))
            return false;
        const bool swap = destinationFormat == 14;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                // Source and destination step by their own row sizes, because the pitch of a
                // locked texture can be wider than its row of texels.
                const auto* in = static_cast<const uint8_t*>(source) + y * sourceRowBytes + x * 4;
                auto* out = static_cast<uint8_t*>(destination) + y * destinationRowBytes + x * 4;
                // Bytes 0 and 2 trade places for format 14, so 01 02 03 04 becomes 03 02 01 04.
                // The texel is gathered in full before it is written, so the swap does not read a
                // byte it has just overwritten.
                const uint8_t pixel[4] = {in[swap ? 2 : 0], in[1], in[swap ? 0 : 2], in[3]};
                memcpy(out, pixel, 4);
            }
        return true;
    }
    bool CanDecompress() override { return true; }
    // Decodes nothing: the source is ignored and every texel becomes 10 20 30 ff in tightly packed
    // RGBA. Seen in a BGRA texture as 30 20 10 ff, it proves that the data went through here and
    // was then converted.
    bool Decompress(int, int destinationFormat, int width, int height, const void*, void* destination) override
    {
        if (destinationFormat != 4)
            return false;
        for (int i = 0; i < width * height; ++i)
        {
            const uint8_t pixel[4] = {0x10, 0x20, 0x30, 0xff};
            memcpy(static_cast<uint8_t*>(destination) + i * 4, pixel, 4);
        }
        return true;
    }
    // Two bytes a texel for R16 and four otherwise. It means nothing for block formats, which
    // CalculateImageSize handles before it gets here.
    int RowBytes(int width, int format) override { return width * (format == 9 ? 2 : 4); }
};

// Gives count bytes as lowercase hex, two digits each, or "none" for a null texture or a failed
// lock. The bytes are read straight on from the start of the level without using Pitch, so a count
// beyond one row is right only where the pitch equals the row size.
std::string LevelBytes(IDirect3DTexture9* texture, UINT level, size_t count)
{
    D3DLOCKED_RECT locked = {};
    if (texture == nullptr || FAILED(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY)))
        return "none";
    std::string text;
    // Two hex digits and the terminator that snprintf writes.
    char digits[3];
    for (size_t i = 0; i < count; ++i)
    {
        snprintf(digits, sizeof(digits), "%02x", static_cast<const uint8_t*>(locked.pBits)[i]);
        text += digits;
    }
    texture->UnlockRect(level);
    return text;
}

// Gives size, level count and format, as "4x4 2 21" for two levels of A8R8G8B8. The pointer is
// used without a check, so it must not be null.
std::string Shape(void* native)
{
    auto* texture = static_cast<IDirect3DTexture9*>(native);
    D3DSURFACE_DESC desc = {};
    texture->GetLevelDesc(0, &desc);
    return std::to_string(desc.Width) + "x" + std::to_string(desc.Height) + " " +
           std::to_string(texture->GetLevelCount()) + " " + std::to_string(desc.Format);
}

// Uploads of 2D and cube textures: conversions into the stored format,
// levels, the swapped ATI2 blocks, a re-upload of another shape, deletion.
void RunTextures(GfxDeviceD3D9& device)
{
    // Declared before the install, so it is destroyed after it and the seam does not point at a
    // dead object when the function ends.
    TestImageServices services;
    ScopedSeamInstall<GfxImageServicesInterface> install(GfxImageServicesSeam(), &services);
    const DeviceTextureId id = {41};
    // 4x4 RGBA32 of two levels, each texel 01 02 03 04 (level 1: 05 06 07 08).
    std::vector<uint8_t> pixels;
    // Levels follow each other without gaps: 16 texels for the 4x4 level and 4 for the 2x2 one, 80
    // bytes in all. Different bytes in each level reveal a wrong offset between them.
    for (int i = 0; i < 16; ++i)
        pixels.insert(pixels.end(), {1, 2, 3, 4});
    for (int i = 0; i < 4; ++i)
        pixels.insert(pixels.end(), {5, 6, 7, 8});
    // The 2 after the id is the dimension. After the data and its size come width, height, format
    // and level count, so this is a 4x4 texture in format 4 with two levels.
    device.UploadTexture2D(id, 2, pixels.data(), pixels.size(), 4, 4, 4, 2, 0, 0, 0);
    void* first = device.GetNativeTexturePointer(id);
    ReportGLChildValue("rgba", first != nullptr ? Shape(first) : "none");
    ReportGLChildValue("rgbaLevels", LevelBytes(static_cast<IDirect3DTexture9*>(first), 0, 4) + " " +
                                         LevelBytes(static_cast<IDirect3DTexture9*>(first), 1, 4));
    // The same shape again keeps the texture; another size or level count
    // makes a new one, filled at its own size.
    device.UploadTexture2D(id, 2, pixels.data(), pixels.size(), 4, 4, 4, 2, 0, 0, 0);
    ReportGLChildValue("sameShapeKept", device.GetNativeTexturePointer(id) == first ? 1 : 0);
    // All four bytes of a texel are 9, so the channel swap leaves them alone. That gives the
    // partial upload below a background that is easy to tell apart.
    std::vector<uint8_t> larger(8 * 8 * 4, 9);
    device.UploadTexture2D(id, 2, larger.data(), larger.size(), 8, 8, 4, 1, 0, 0, 0);
    void* second = device.GetNativeTexturePointer(id);
    ReportGLChildValue("reshaped", Shape(second) + " " + LevelBytes(static_cast<IDirect3DTexture9*>(second), 0, 4));
    // The same data under dimension 3 must be turned away: the id keeps the texture it already
    // has.
    device.UploadTexture2D(id, 3, larger.data(), larger.size(), 8, 8, 4, 1, 0, 0, 0);
    ReportGLChildValue("wrongDimensionKept", device.GetNativeTexturePointer(id) == second ? 1 : 0);
    // A 2x1 rectangle at (2, 3) of level 0, converted as the level is.
    const uint8_t two[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    device.UploadTextureSubData2D(id, two, sizeof(two), 0, 2, 3, 2, 1, 4, 0);
    // Four rows of 8 texels are 128 bytes or 256 digits, 64 a row, so row 3 starts at digit 192.
    const std::string row3 = LevelBytes(static_cast<IDirect3DTexture9*>(second), 0, 8 * 4 * 4).substr(3 * 64, 64);
    // Texel 2 starts at byte 8, which is digit 16. The 24 digits span three texels: the two that
    // were written and the first untouched one after them.
    ReportGLChildValue("subRect", row3.substr(16, 24));

    // A 2x2x2 volume of two levels: slice 1 of level 0, then level 1; a
    // deeper one re-made. Registered natively under another id, the
    // texture is not the record's to release.
    const DeviceTextureId volumeId = {46};
    std::vector<uint8_t> volume;
    // Nine texels cover 2x2x2 plus the single one of level 1. The first byte numbers them, so
    // slice 1 starts with number 4 and level 1 is number 8.
    for (uint8_t texel = 0; texel < 9; ++texel)
        volume.insert(volume.end(), {texel, 0x10, 0x20, 0xFF});
    device.UploadTexture3D(volumeId, volume.data(), volume.size(), 2, 2, 2, 4, 2, 0);
    auto* made3D = static_cast<IDirect3DVolumeTexture9*>(device.GetNativeTexturePointer(volumeId));
    std::string volumeText = made3D != nullptr ? std::to_string(made3D->GetLevelCount()) : "none";
    D3DLOCKED_BOX box = {};
    for (UINT level = 0; made3D != nullptr && level < 2; ++level)
        if (SUCCEEDED(made3D->LockBox(level, &box, nullptr, D3DLOCK_READONLY)))
        {
            // SlicePitch steps over slice 0 of the first level; level 1 has a single slice. Bytes
            // 0 and 2 of the stored BGRA texel are 0x20 = 32 and the texel's number, which gives
            // "32.4" and then "32.8".
            const auto* bytes = static_cast<const uint8_t*>(box.pBits) + (level == 0 ? box.SlicePitch : 0);
            volumeText += " " + std::to_string(bytes[0]) + "." + std::to_string(bytes[2]);
            made3D->UnlockBox(level);
        }
    ReportGLChildValue("volume", volumeText);
    const DeviceTextureId nativeId = {47};
    // Two ids now name one texture, and the volume's own id still owns it.
    device.RegisterNativeTexture(nativeId, made3D, 0);
    ReportGLChildValue("native", device.GetNativeTexturePointer(nativeId) == made3D ? 1 : 0);
    device.UnregisterNativeTexture(nativeId);
    // Calling into the texture after the unregistration shows that it is still alive; a release by
    // the second id would have destroyed it.
    ReportGLChildValue("unregistered", std::to_string(device.GetNativeTexturePointer(nativeId) == nullptr ? 1 : 0) +
                                           " " + std::to_string(made3D->GetLevelCount()));
    // 2 * 2 * 4 texels of 4 bytes. The upload replaces the volume because its depth changes from 2
    // to 4, so made3D is not used from here on.
    std::vector<uint8_t> deeper(2 * 2 * 4 * 4, 0);
    device.UploadTexture3D(volumeId, deeper.data(), deeper.size(), 2, 2, 4, 4, 1, 0);
    D3DVOLUME_DESC volumeDesc = {};
    auto* remade3D = static_cast<IDirect3DVolumeTexture9*>(device.GetNativeTexturePointer(volumeId));
    remade3D->GetLevelDesc(0, &volumeDesc);
    ReportGLChildValue("deeper", std::to_string(volumeDesc.Depth) + " " + std::to_string(remade3D->GetLevelCount()));

    // BC5 as ATI2: 8x8 asked with four levels keeps two (8 and 4), and each
    // block's halves trade places.
    const DeviceTextureId bc5 = {42};
    // Five blocks are the data of the two levels that are kept: four for 8x8 and one for 4x4. Each
    // holds the bytes 0 to 15, so the swapped halves read 08 to 0f and then 00 to 07.
    std::vector<uint8_t> blocks;
    for (int block = 0; block < 5; ++block)
        for (uint8_t byte = 0; byte < 16; ++byte)
            blocks.push_back(byte);
    // Two more blocks stand for the 2x2 and 1x1 levels, so the buffer really holds the four levels
    // that the call asks for.
    blocks.resize(blocks.size() + 32, 0);
    device.UploadTexture2D(bc5, 2, blocks.data(), blocks.size(), 8, 8, 27, 4, 0, 0, 0);
    void* ati2 = device.GetNativeTexturePointer(bc5);
    ReportGLChildValue("ati2", ati2 != nullptr
                                   ? Shape(ati2) + " " + LevelBytes(static_cast<IDirect3DTexture9*>(ati2), 0, 16)
                                   : "none");

    // DXT1 where the caps deny it: decompressed into 32-bit colour.
    const DeviceTextureId dxt1 = {43};
    // This changes the caps for the rest of the child. No later upload in this scenario uses
    // format 10.
    GetGraphicsCaps().supportsTextureFormat[10] = false;
    // 8x8 in DXT1 is four blocks of 8 bytes. Their contents do not matter, since the test's
    // Decompress ignores them.
    std::vector<uint8_t> dxt(8 * 4, 0);
    device.UploadTexture2D(dxt1, 2, dxt.data(), dxt.size(), 8, 8, 10, 1, 0, 0, 0);
    void* decompressed = device.GetNativeTexturePointer(dxt1);
    ReportGLChildValue("dxt1",
                       decompressed != nullptr
                           ? Shape(decompressed) + " " + LevelBytes(static_cast<IDirect3DTexture9*>(decompressed), 0, 4)
                           : "none");

    // R16 where L16 is not offered: L8 of the high bytes.
    const DeviceTextureId r16 = {44};
    // The high bytes are 0x12, 0xAB, 0x00 and 0xFF, read back as 18, 171, 0 and 255. 0x00FF must
    // give 0, so taking the low byte or rounding up would both show.
    const uint16_t values[4] = {0x1234, 0xABCD, 0x00FF, 0xFF00};
    device.UploadTexture2D(r16, 2, reinterpret_cast<const uint8_t*>(values), sizeof(values), 2, 2, 9, 1, 0, 0, 0);
    void* narrowed = device.GetNativeTexturePointer(r16);
    ReportGLChildValue("r16", narrowed != nullptr ? Shape(narrowed) : "none");
    D3DLOCKED_RECT locked = {};
    if (narrowed != nullptr &&
        SUCCEEDED(static_cast<IDirect3DTexture9*>(narrowed)->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
    {
        const auto* bytes = static_cast<const uint8_t*>(locked.pBits);
        // The second row is found through Pitch, because a row of two L8 texels can be padded.
        ReportGLChildValue("r16Bytes", std::to_string(bytes[0]) + " " + std::to_string(bytes[1]) + " " +
                                           std::to_string(bytes[locked.Pitch]) + " " +
                                           std::to_string(bytes[locked.Pitch + 1]));
        static_cast<IDirect3DTexture9*>(narrowed)->UnlockRect(0);
    }

    // A cube of 2x2 faces, face f filled with f.
    const DeviceTextureId cube = {45};
    // Each face is 2 * 2 * 4 = 16 bytes, the face size passed to the upload. All bytes of a face
    // are equal, so the channel swap cannot alter the number that is read back.
    std::vector<uint8_t> faces;
    for (uint8_t face = 0; face < 6; ++face)
        faces.insert(faces.end(), 16, face);
    device.UploadTextureCube(cube, faces.data(), faces.size(), 16, 2, 4, 1, 0, 0);
    auto* cubeTexture = static_cast<IDirect3DCubeTexture9*>(device.GetNativeTexturePointer(cube));
    // The text starts with the level count, then one number a face, so "1 0 1 2 3 4 5" shows one
    // level and the faces in order. A face whose lock fails is simply absent.
    std::string cubeBytes = cubeTexture != nullptr ? std::to_string(cubeTexture->GetLevelCount()) : "none";
    for (UINT face = 0; cubeTexture != nullptr && face < 6; ++face)
        if (SUCCEEDED(
                cubeTexture->LockRect(static_cast<D3DCUBEMAP_FACES>(face), 0, &locked, nullptr, D3DLOCK_READONLY)))
        {
            cubeBytes += " " + std::to_string(static_cast<const uint8_t*>(locked.pBits)[0]);
            cubeTexture->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), 0);
        }
    ReportGLChildValue("cube", cubeBytes);

    // Id 47 is not in the list because it was unregistered above and owned nothing.
    for (const DeviceTextureId& each : {id, bc5, dxt1, r16, cube, volumeId})
        device.DeleteTexture(each);
    ReportGLChildValue("deleted", device.GetNativeTexturePointer(id) == nullptr ? 1 : 0);
}
// Makes a square colour surface whose texture is then reached through the id. The colorFailed key
// is printed only on failure, and the parent checks that it is absent. The caller has to destroy
// the platform surface first and then deallocate the record.
RenderSurface* MakeColorSurface(GfxDeviceD3D9& device, int32_t id, int32_t dimension, int32_t size)
{
    RenderSurface* surface = device.AllocRenderSurface(true);
    surface->textureID = {id};
    surface->width = size;
    surface->height = size;
    surface->dim = dimension;
    if (!device.CreateColorRenderSurfacePlatform(surface, 0))
        ReportGLChildValue("colorFailed", id);
    return surface;
}

// Render textures live in the default pool and cannot be locked like the uploaded ones, so the
// pixel goes through ReadFirstPixel. A missing texture gives -1.
long long TexturePixel(GfxDeviceD3D9& device, int32_t id)
{
    auto* texture = static_cast<IDirect3DTexture9*>(device.GetNativeTexturePointer({id}));
    IDirect3DSurface9* level = nullptr;
    if (texture == nullptr || FAILED(texture->GetSurfaceLevel(0, &level)))
        return -1;
    const long long pixel = ReadFirstPixel(GetD3D9Device(), level);
    level->Release();
    return pixel;
}

// Gives one digit for each of the four target slots, so two bound targets read "1100".
// GetRenderTarget adds a reference when it finds a surface; if that were kept, the surface would
// stay alive and block the later reset.
std::string FoundTargets(IDirect3DDevice9* native)
{
    std::string found;
    for (DWORD index = 0; index < 4; ++index)
    {
        IDirect3DSurface9* target = nullptr;
        found += SUCCEEDED(native->GetRenderTarget(index, &target)) ? "1" : "0";
        if (target != nullptr)
            target->Release();
    }
    return found;
}

// Render textures: bindings skipped when in place, targets past a smaller
// count unbound, clears landing in the textures, cube faces clamped,
// resolves and their refusals, a bound surface destroyed.
void RunSurfaces(GfxDeviceD3D9& device)
{
    IDirect3DDevice9* native = GetD3D9Device();
    RenderSurface* colors[4] = {};
    // The four colour surfaces take the ids 51 to 54, which the pixel checks below use.
    for (int32_t i = 0; i < 4; ++i)
        colors[i] = MakeColorSurface(device, 51 + i, 2, 16);
    RenderSurface* depth = device.AllocRenderSurface(false);
    depth->width = 16;
    depth->height = 16;
    ReportGLChildValue("depthMade", device.CreateDepthRenderSurfacePlatform(depth, 2) ? 1 : 0);
    // The result tells whether the binding was sent. Each call depends on what the one before left
    // bound, so their order matters: 1 for the first, 0 for the repeat, 1 for going down to two
    // targets, and 1 for the last, which is forced.
    std::string binds = std::to_string(device.BindD3D9RenderTargets(4, colors, depth, 0, -1, false) ? 1 : 0);
    binds += " " + FoundTargets(native);
    binds += " " + std::to_string(device.BindD3D9RenderTargets(4, colors, depth, 0, -1, false) ? 1 : 0);
    binds += " " + std::to_string(device.BindD3D9RenderTargets(2, colors, depth, 0, -1, false) ? 1 : 0);
    binds += " " + FoundTargets(native);
    binds += " " + std::to_string(device.BindD3D9RenderTargets(2, colors, depth, 0, -1, true) ? 1 : 0);
    ReportGLChildValue("binds", binds);
    // Only 51 and 52 are bound at this point. 53 was bound earlier, so a target that was not
    // really unbound would turn red too.
    ClearRed(device);
    ReportGLChildValue("cleared", std::to_string(TexturePixel(device, 51)) + " " +
                                      std::to_string(TexturePixel(device, 52)) + " " +
                                      std::to_string(TexturePixel(device, 53) == TexturePixel(device, 51) ? 1 : 0));

    // Face 7 of a cube is its last face.
    RenderSurface* cube = MakeColorSurface(device, 55, 4, 8);
    // The face index 7 is past the last face, 5, and must end up on it. The negative Z face read
    // below is number 5 in Direct3D 9's order.
    device.BindD3D9RenderTargets(1, &cube, nullptr, 0, 7, false);
    const ColorRGBA green = {0.0f, 1.0f, 0.0f, 1.0f};
    device.Clear(1, &green, 1.0f, 0);
    auto* cubeTexture = static_cast<IDirect3DCubeTexture9*>(device.GetNativeTexturePointer({55}));
    IDirect3DSurface9* face = nullptr;
    cubeTexture->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_Z, 0, &face);
    ReportGLChildValue("face5", static_cast<long long>(ReadFirstPixel(native, face)));
    // Every surface fetched here is released before the reset further down, which would fail if
    // one were still referenced.
    face->Release();

    // A resolve copies between alike colour surfaces only.
    device.ResolveColorSurface({colors[0]}, {colors[2]});
    // Surface 53 missed the clear, so red here can only have come from the resolve out of 51.
    ReportGLChildValue("resolved", TexturePixel(device, 53));
    device.ResolveColorSurface({depth}, {colors[3]});
    // A cube keeps no surface of its own: nothing to resolve into.
    device.ResolveColorSurface({colors[0]}, {cube});
    // The expected value is 0: 53 has just turned red and 54 must still differ from it, since the
    // resolve into 54 was refused.
    ReportGLChildValue("refusedResolve", TexturePixel(device, 54) == TexturePixel(device, 53) ? 1 : 0);

    // Destroying the bound target binds the main surface.
    device.BindD3D9RenderTargets(1, colors, depth, 0, -1, false);
    // Surface 51 is target 0 at this moment. Afterwards the native target has to be the main
    // colour surface, and the id no longer has a texture.
    device.DestroyRenderSurfacePlatform(colors[0]);
    IDirect3DSurface9* target = nullptr;
    native->GetRenderTarget(0, &target);
    ReportGLChildValue("afterDestroy", std::to_string(target == GetD3D9MainColorSurface() ? 1 : 0) + " " +
                                           std::to_string(device.GetNativeTexturePointer({51}) == nullptr ? 1 : 0));
    if (target != nullptr)
        target->Release();

    // A reset with render textures alive (one bound) lets their objects go
    // and makes them again: they render afterwards.
    device.BindD3D9RenderTargets(2, colors + 1, depth, 0, -1, false);
    // Starting at colors + 1 skips the destroyed surface, so 52 and 53 are bound during the reset.
    // The three byte counts have to be passed in but are not checked here.
    int32_t color = 0, display = 0, depthBytes = 0;
    ReportGLChildValue("resetWithRenderTextures", InitializeOrResetD3D9Device(&device, nullptr, 32, 32, 32, 32, 0,
                                                                              false, 0, &color, &display, &depthBytes)
                                                      ? 1
                                                      : 0);
    // The contents of default-pool textures do not survive a reset, so the surface is bound and
    // cleared again before its pixel means anything.
    device.BindD3D9RenderTargets(1, colors + 1, depth, 0, -1, false);
    ClearRed(device);
    ReportGLChildValue("afterReset", TexturePixel(device, 52));
    for (RenderSurface* surface : {colors[0], colors[1], colors[2], colors[3], cube, depth})
    {
        // The platform object goes before the record that describes it. The first surface was
        // destroyed above and passes through here a second time, because its record still has to
        // be freed.
        device.DestroyRenderSurfacePlatform(surface);
        device.DeallocRenderSurface(surface);
    }
}
// The bytes of one level of a managed texture, as its lock shows them.
std::vector<uint8_t> ManagedLevel(GfxDeviceD3D9& device, int32_t id, UINT level, UINT rows)
{
    // The rows are rows of the lock: for block formats one row covers four lines of texels. An
    // empty result means a missing texture or a failed lock.
    auto* texture = static_cast<IDirect3DTexture9*>(device.GetNativeTexturePointer({id}));
    D3DLOCKED_RECT locked = {};
    if (texture == nullptr || FAILED(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY)))
        return {};
    const auto* bytes = static_cast<const uint8_t*>(locked.pBits);
    std::vector<uint8_t> copy(bytes, bytes + static_cast<size_t>(locked.Pitch) * rows);
    texture->UnlockRect(level);
    return copy;
}

// Copies between textures: whole managed block textures level by level, a
// region, and the refusals of mismatched pools and missing textures.
void RunCopies(GfxDeviceD3D9& device)
{
    TestImageServices services;
    ScopedSeamInstall<GfxImageServicesInterface> install(GfxImageServicesSeam(), &services);
    // 64x64 DXT5 of 7 levels: 16, 8, 4, 2, 1, 1, 1 block rows.
    std::vector<uint8_t> pattern(8192 + 2048 + 512 + 128 + 16 * 3);
    // Values run from 1 to 251, never 0, so copied bytes cannot be mistaken for the zeros of the
    // destination. A period of 251 does not line up with 16-byte blocks, so a shifted block or row
    // shows as well.
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<uint8_t>(i % 251 + 1);
    const std::vector<uint8_t> zeros(pattern.size(), 0);
    device.UploadTexture2D({61}, 2, pattern.data(), pattern.size(), 64, 64, 12, 7, 0, 0, 0);
    device.UploadTexture2D({62}, 2, zeros.data(), zeros.size(), 64, 64, 12, 7, 0, 0, 0);
    device.CopyTexture({61}, {62});
    std::string levels;
    // The row count halves with the level but stops at 1, because the 2x2 and 1x1 levels still
    // take a whole block.
    for (UINT level = 0, rows = 16; level < 7; ++level, rows = std::max(1u, rows / 2))
    {
        // An empty copy counts as a mismatch; otherwise two failed locks would compare equal and
        // pass.
        const std::vector<uint8_t> copied = ManagedLevel(device, 62, level, rows);
        levels += copied.empty() || copied != ManagedLevel(device, 61, level, rows) ? "x" : "=";
    }
    ReportGLChildValue("blockLevels", levels);
    // ATI2 locks in block rows too (a copy by pixel rows runs past them).
    device.UploadTexture2D({68}, 2, pattern.data(), pattern.size(), 16, 16, 27, 3, 0, 0, 0);
    device.UploadTexture2D({69}, 2, zeros.data(), zeros.size(), 16, 16, 27, 3, 0, 0, 0);
    device.CopyTexture({68}, {69});
    levels.clear();
    // 16x16 texels are four block rows, then two, then one.
    for (UINT level = 0, rows = 4; level < 3; ++level, rows = std::max(1u, rows / 2))
    {
        const std::vector<uint8_t> copied = ManagedLevel(device, 69, level, rows);
        levels += copied.empty() || copied != ManagedLevel(device, 68, level, rows) ? "x" : "=";
    }
    ReportGLChildValue("ati2Levels", levels);

    // A managed texture into a render texture of its size is refused.
    std::vector<uint8_t> texels(16 * 16 * 4, 0x7F);
    // A grey that is not red in any byte order of the target, so a copy that went through would
    // change the pixel checked below.
    device.UploadTexture2D({64}, 2, texels.data(), texels.size(), 16, 16, 4, 1, 0, 0, 0);
    RenderSurface* target = MakeColorSurface(device, 65, 2, 16);
    device.BindD3D9RenderTargets(1, &target, nullptr, 0, -1, false);
    ClearRed(device);
    // Uploaded textures are in the managed pool (1) and render textures in the default pool (0).
    // The device reports the mismatch and leaves the red target as it was.
    device.CopyTexture({64}, {65});
    ReportGLChildValue("renderTextureKept", TexturePixel(device, 65));
    // Nothing was uploaded under id 999, so the copy must stop at the missing source.
    device.CopyTexture({999}, {64});

    // The bound red target read back into images of three formats, at an
    // offset; past its edge, or into a format it cannot convert, refused.
    std::string readback;
    for (int32_t format : {4, 5, 3})
    {
        uint8_t pixels[2 * 2 * 4] = {};
        // The image is 2x2 with 8 bytes a row, also for the three-byte format, whose rows are then
        // padded. The call reads one texel at (3, 5) of the target into (1, 1) of the image.
        GfxImageDestination image = {pixels, 2, 2, 8, format};
        const bool read = device.ReadbackImage(&image, 3, 5, 1, 1, 1, 1);
        const int32_t bytes = format == 3 ? 3 : 4;
        readback += std::to_string(read ? 1 : 0) + ":";
        // Texel (1, 1) starts after one row and one texel: byte 8 + 4 = 12 for the four-byte
        // formats and 8 + 3 = 11 for the three-byte one.
        for (int32_t b = 0; b < bytes; ++b)
            readback += std::to_string(pixels[8 + bytes + b]) + (b + 1 < bytes ? "." : " ");
    }
    uint8_t unused[16 * 4] = {};
    GfxImageDestination wide = {unused, 4, 4, 16, 4};
    // Columns 14 to 17 are asked of a target 16 wide, so the read is refused as a whole and not
    // cut down.
    readback += std::to_string(device.ReadbackImage(&wide, 14, 0, 4, 4, 0, 0) ? 1 : 0);
    GfxImageDestination floats = {unused, 1, 1, 16, 20};
    readback += " " + std::to_string(device.ReadbackImage(&floats, 0, 0, 1, 1, 0, 0) ? 1 : 0);
    ReportGLChildValue("readback", readback);
    // A grab of the red target into another render texture.
    RenderSurface* grabbed = MakeColorSurface(device, 70, 2, 8);
    // The source is whatever is bound, still the red target from above. Creating the new surface
    // did not bind it.
    device.GrabIntoRenderTexture({grabbed}, {}, 4, 4, 8, 8);
    ReportGLChildValue("grabbed", TexturePixel(device, 70));
    device.DestroyRenderSurfacePlatform(grabbed);
    device.DeallocRenderSurface(grabbed);

    // A region of 4x4 at (2, 2) of an 8x8 texture lands at (0, 4) of another.
    std::vector<uint8_t> numbered(8 * 8 * 4);
    // Dividing by 4 gives all bytes of a texel its index, 0 to 63, so neither the channel swap nor
    // the choice of byte matters when a texel is read back.
    for (size_t i = 0; i < numbered.size(); ++i)
        numbered[i] = static_cast<uint8_t>(i / 4);
    const std::vector<uint8_t> blank(numbered.size(), 0);
    device.UploadTexture2D({66}, 2, numbered.data(), numbered.size(), 8, 8, 4, 1, 0, 0, 0);
    device.UploadTexture2D({67}, 2, blank.data(), blank.size(), 8, 8, 4, 1, 0, 0, 0);
    device.CopyTextureRegion({66}, 0, 0, 1, 2, 2, 4, 4, {67}, 0, 0, 1, 0, 4);
    const std::vector<uint8_t> region = ManagedLevel(device, 67, 0, 8);
    // Texel (x, y) of the source holds y * 8 + x in every byte.
    auto texel = [&region](int x, int y) { return std::to_string(region[(y * 8 + x) * 4]); };
    // Two opposite corners of the region, then the first texel to its right and the one just above
    // it. The last two show that the copy did not spill over.
    ReportGLChildValue("region", texel(0, 4) + " " + texel(3, 7) + " " + texel(4, 4) + " " + texel(0, 3));

    // The binding is forced, so the target is certain to be current when it is destroyed on the
    // next line.
    device.BindD3D9RenderTargets(1, &target, nullptr, 0, -1, true);
    device.DestroyRenderSurfacePlatform(target);
    device.DeallocRenderSurface(target);
    // The render textures 65 and 70 are missing from this list because they went with their
    // surfaces.
    for (int32_t id : {61, 62, 64, 66, 67, 68, 69})
        device.DeleteTexture({id});
}

// A 640x480 X11 window handed to the device, cleared red and presented.
void RunWindow(GfxDeviceD3D9& device)
{
    // A null name makes Xlib read DISPLAY, which the parent sets for this scenario. A failed
    // assertion returns from this function only; the child goes on to destroy the device and ends
    // with a failure.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 640, 480, 0, 0, 0);
    XMapWindow(display, window);
    // XSync waits until the server has handled the requests, so the window exists and is mapped
    // before the device builds a swap chain on it.
    XSync(display, False);
    SwapChainParams params;
    params.display = display;
    params.window = window;
    params.windowWidth = 640;
    params.windowHeight = 480;
    params.vSyncCount = 1;
    int32_t values[3] = {};
    ReportGLChildValue("windowed", device.SetWindowSwapChain(&params, values) ? 1 : 0);
    // Each frame is cleared on its own, so the window shows red whichever of the three presents is
    // visible when the pixel is read.
    for (int frame = 0; frame < 3; ++frame)
    {
        device.BeginFrame();
        ClearRed(device);
        device.EndFrame();
        device.PresentFrame();
    }
    ReportGLChildValue("validAfterFrames", device.IsValidState() ? 1 : 0);
    // The centre of the window. X11 gives the colour without an alpha byte, so the parent compares
    // with 0xFF0000 and not with kRed.
    ReportGLChildValue("windowPixel", ReadWindowPixel(display, window, 320, 240, 0xFF0000));
    XDestroyWindow(display, window);
    XCloseDisplay(display);
}
} // namespace

// What the parent asks of a child: the Direct3D 9 device in the case named
// by SORVI_D3D12_SCENARIO, with what it printed on standard output.
TEST(GfxDeviceD3D9Child, DISABLED_Scenario)
{
    const char* scenario = getenv("SORVI_D3D12_SCENARIO");
    ASSERT_NE(scenario, nullptr);
    // The validation hook is installed before the device is created, so messages from its creation
    // count towards the check at the end.
    EveryInstanceValidation hook;
    ScopedSeamInstall<D3D12VulkanHookInterface> installHook(D3D12VulkanHookSeam(), &hook);
    ScopedPlatformModuleRemoval restore;
    // Registered before the creation as well, since the first event is sent while
    // CreateGfxDeviceD3D9 runs.
    GetGlobalCallbacks().graphicsDeviceEvent.Register(RecordDeviceEvent);
    if (strcmp(scenario, "nomodule") == 0)
        RemovePlatformModule("d3d9.dll");
    // Only the ref scenario passes true. The parent expects null both for this and for the removed
    // module, and the child then skips straight to the checks after the block.
    GfxDevice* made = CreateGfxDeviceD3D9(strcmp(scenario, "ref") == 0);
    ReportGLChildValue("made", made != nullptr ? 1 : 0);
    ReportGLChildValue("createEvents", s_Events);
    if (made != nullptr)
    {
        GfxDeviceD3D9& device = *static_cast<GfxDeviceD3D9*>(made);
        SetRealGfxDevice(made);
        ReportGLChildValue("renderer", device.GetRenderer());
        ReportGLChildValue("native", device.GetNativeGfxDevice() == GetD3D9Device() ? 1 : 0);
        const D3DPRESENT_PARAMETERS& parameters = GetD3D9PresentParameters();
        ReportGLChildValue("parameters", std::to_string(parameters.BackBufferFormat) + " " +
                                             std::to_string(parameters.AutoDepthStencilFormat) + " " +
                                             std::to_string(parameters.PresentationInterval) + " " +
                                             std::to_string(parameters.MultiSampleType));
        if (strcmp(scenario, "frame") == 0)
        {
            device.BeginFrame();
            ReportGLChildValue("framed", device.IsInsideFrame() ? 1 : 0);
            ClearRed(device);
            device.EndFrame();
            device.PresentFrame();
            ReportBackBufferPixel(GetD3D9Device(), "pixel");
            // With the frame above this makes six presents, yet only two queries may remain, so
            // the count shows the limit and not the number of presents.
            for (int frame = 0; frame < 5; ++frame)
                device.PresentFrame();
            ReportGLChildValue("queries", static_cast<long long>(device.GetPendingFrameQueryCount()));
            // With no frame allowed ahead, a present waits for every query.
            NeverDoneQuery never;
            // Both helpers are declared outside the inner block, so their counters can still be
            // read once the seam has been given back.
            CountingFrameQueryWait wait;
            {
                ScopedSeamInstall<D3DFrameQueryWaitInterface> install(D3DFrameQueryWaitSeam(), &wait);
                // The limit is set to 0 before the query is queued, so the very next present has
                // to wait for it, then give up after 1000 polls and release it.
                device.SetMaxBufferedFrames(0);
                device.QueueFrameQuery(&never);
                device.PresentFrame();
            }
            ReportGLChildValue("neverPolls", never.polls);
            ReportGLChildValue("neverDropped", never.released ? 1 : 0);
            ReportGLChildValue("sleptAtLeast", wait.waits >= 1000 ? 1 : 0);
            ReportGLChildValue("queriesAtZero", static_cast<long long>(device.GetPendingFrameQueryCount()));
            // With -1 there is no limit to keep, and the parent expects the present to leave no
            // query behind.
            device.SetMaxBufferedFrames(-1);
            device.PresentFrame();
            ReportGLChildValue("queriesUnlimited", static_cast<long long>(device.GetPendingFrameQueryCount()));
        }
        if (strcmp(scenario, "separate") == 0)
        {
            int32_t color = 0, display = 0, depth = 0;
            s_Events.clear();
            // The window is 800x600 but the back buffer 320x200. This difference makes the device
            // render off screen and stretch at the present; the 2 is the vsync count.
            const bool reset = InitializeOrResetD3D9Device(&device, nullptr, 800, 600, 320, 200, 0, false, 2, &color,
                                                           &display, &depth);
            ReportGLChildValue("reset", reset ? 1 : 0);
            ReportGLChildValue("resetEvents", s_Events);
            ReportGLChildValue("bytes",
                               std::to_string(color) + " " + std::to_string(display) + " " + std::to_string(depth));
            ReportGLChildValue("separateBackBuffer", HasSeparateD3D9BackBuffer() ? 1 : 0);
            ReportGLChildValue("interval", static_cast<long long>(GetD3D9PresentParameters().PresentationInterval));
            ReportGLChildValue("backBufferWidth", device.GetBackBufferColorSurface().object->width);
            // Read before anything is drawn, so it shows what the reset itself left in the swap
            // chain.
            ReportBackBufferPixel(GetD3D9Device(), "clearedPixel");
            device.BeginFrame();
            ClearRed(device);
            device.EndFrame();
            device.PresentFrame();
            // The clear landed in the 320x200 surface. Red in the native back buffer therefore
            // shows that the present stretched it across.
            ReportBackBufferPixel(GetD3D9Device(), "stretchedPixel");
        }
        if (strcmp(scenario, "loss") == 0)
            RunLoss(device, false);
        if (strcmp(scenario, "textures") == 0)
            RunTextures(device);
        if (strcmp(scenario, "surfaces") == 0)
            RunSurfaces(device);
        if (strcmp(scenario, "window") == 0)
            RunWindow(device);
        if (strcmp(scenario, "copies") == 0)
            RunCopies(device);
        if (strcmp(scenario, "held") == 0)
            RunLoss(device, true);
        // The global pointer is cleared first, so nothing can reach the device through it during
        // the destruction.
        SetRealGfxDevice(nullptr);
        s_Events.clear();
        // The memory is given back under its label with LabelFree, so the destructor has to be
        // called by hand first. A plain delete would not match that release. The events were
        // cleared just above, which leaves the destruction event alone in the report.
        device.~GfxDeviceD3D9();
        LabelFree(made, kMemGfxDevice);
        ReportGLChildValue("destroyEvents", s_Events);
    }
    // Checked whether or not a device was made, because a refused creation has to let go of the
    // Direct3D 9 object too.
    ReportGLChildValue("unloaded", GetD3D9() == nullptr ? 1 : 0);
    GetGlobalCallbacks().graphicsDeviceEvent.Unregister(RecordDeviceEvent);
    ResetGfxDeviceSelection();
    // A failed expectation gives the child a nonzero exit code, and that is how the parent learns
    // of it.
    EXPECT_EQ(D3D12ValidationHook::messages.load(), 0);
}

class GfxDeviceD3D9Test : public ::testing::Test
{
protected:
    // Runs before every test of the fixture and skips it where the software Vulkan driver is not
    // available.
    void SetUp() override { SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE(); }
    static GLChildResult Run(const std::string& scenario)
    {
        // The checks here use EXPECT because ASSERT returns without a value and does not compile
        // in a function with a result. Tests therefore get the result even after a failed child
        // and can add its output to their own messages.
        GLChildResult r = RunGLChildTest("GfxDeviceD3D9Child.DISABLED_Scenario", D3D12Environment(scenario));
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
        return r;
    }
};

// In decimal, because the child prints pixels as plain numbers.
constexpr const char* kRed = "4294901760"; // 0xFFFF0000, A8R8G8B8

TEST_F(GfxDeviceD3D9Test, CreatesOnLavapipeClearsPresentsAndLimitsQueuedFrames)
{
    const GLChildResult r = Run("frame");
    ASSERT_EQ(r.Get("made"), "1") << r.output;
    EXPECT_EQ(r.Get("createEvents"), "(device,1,0)");
    EXPECT_EQ(r.Get("renderer"), "1");
    EXPECT_EQ(r.Get("native"), "1");
    // A8R8G8B8 with D24S8, vsync 0 immediate, never multisampled.
    EXPECT_EQ(r.Get("parameters"), std::to_string(D3DFMT_A8R8G8B8) + " " + std::to_string(D3DFMT_D24S8) + " " +
                                       std::to_string(D3DPRESENT_INTERVAL_IMMEDIATE) + " 0");
    EXPECT_EQ(r.Get("framed"), "1");
    EXPECT_EQ(r.Get("pixel"), kRed);
    // At most two presented frames ahead.
    EXPECT_EQ(r.Get("queries"), "2");
    // A query that never completes is polled 1000 times and dropped.
    EXPECT_EQ(r.Get("neverPolls"), "1000");
    EXPECT_EQ(r.Get("neverDropped"), "1");
    EXPECT_EQ(r.Get("sleptAtLeast"), "1");
    EXPECT_EQ(r.Get("queriesAtZero"), "0");
    EXPECT_EQ(r.Get("queriesUnlimited"), "0");
    EXPECT_EQ(r.Get("destroyEvents"), "(device,1,1)");
    EXPECT_EQ(r.Get("unloaded"), "1");
}

TEST_F(GfxDeviceD3D9Test, RefusedCreationsSendTheEventWithoutADeviceAndUnload)
{
    const struct
    {
        const char* scenario;
        const char* message;
    } cases[] = {{"nomodule", "d3d: no D3D9 installed\n"},
                 {"ref", "d3d: no support for this device type (accelerated/ref)\n"}};
    // Each case starts its own child, so the module removed for the first is no concern of the
    // second.
    for (const auto& c : cases)
    {
        const GLChildResult r = Run(c.scenario);
        EXPECT_EQ(r.Get("made"), "0") << c.scenario;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.scenario << ": " << r.output;
        EXPECT_EQ(r.Get("unloaded"), "1") << c.scenario;
    }
}

TEST_F(GfxDeviceD3D9Test, ABackBufferOfAnotherSizeRendersOffScreenAndIsStretched)
{
    const GLChildResult r = Run("separate");
    ASSERT_EQ(r.Get("reset"), "1") << r.output;
    EXPECT_EQ(r.Get("resetEvents"), "(device,1,2)(device,1,3)");
    EXPECT_EQ(r.Get("bytes"), "4 4 4");
    EXPECT_EQ(r.Get("separateBackBuffer"), "1");
    // Windowed vsync 2 presents once a refresh.
    EXPECT_EQ(r.Get("interval"), std::to_string(D3DPRESENT_INTERVAL_ONE));
    EXPECT_EQ(r.Get("backBufferWidth"), "320");
    // The reset clears the off-screen surface into the swap chain.
    EXPECT_EQ(r.Get("clearedPixel"), "0");
    // Together with the 0 read after the reset, this shows that the colour came from the present
    // and was not there before.
    EXPECT_EQ(r.Get("stretchedPixel"), kRed);
}

TEST_F(GfxDeviceD3D9Test, ALostDeviceSkipsFramesThenResetsWhenItMay)
{
    const GLChildResult r = Run("loss");
    ASSERT_EQ(r.Get("made"), "1") << r.output;
    EXPECT_EQ(r.Get("validAfterLoss"), "0");
    EXPECT_EQ(r.Get("framedWhileLost"), "0");
    // Still lost, then needs reset.
    EXPECT_EQ(r.Get("firstTry"), "0");
    // The before-reset callbacks run with every recovery attempt.
    EXPECT_EQ(r.Get("releaseCallbacks"), "1");
    EXPECT_EQ(r.Get("secondTry"), "1");
    EXPECT_EQ(r.Get("resetEvents"), "(device,1,2)(device,1,3)");
    EXPECT_NE(r.output.find("HandleD3DDeviceLost\n  HandleD3DDeviceLost: still lost\n"), std::string::npos) << r.output;
    // The log is compared with its line breaks, so the lines have to follow one another directly
    // and in this order.
    EXPECT_NE(r.output.find("HandleD3DDeviceLost\n  HandleD3DDeviceLost: needs reset, doing it\nFullResetD3DDevice\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("D3Dwindow device not lost anymore\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.Get("validAfterRecovery"), "1");
    EXPECT_EQ(r.Get("pixelAfterRecovery"), kRed);
}

TEST_F(GfxDeviceD3D9Test, AResetRefusedForALiveDefaultPoolSurfaceKeepsTheDeviceLost)
{
    // The device's own back-buffer surfaces are released before the reset;
    // a surface the engine still holds makes the layer refuse it.
    const GLChildResult r = Run("held");
    ASSERT_EQ(r.Get("made"), "1") << r.output;
    EXPECT_EQ(r.Get("secondTry"), "0");
    EXPECT_NE(r.output.find("D3D device reset failed [invalid call]"), std::string::npos) << r.output;
    EXPECT_EQ(r.Get("thirdTry"), "1");
    EXPECT_EQ(r.Get("validAfterRecovery"), "1");
    EXPECT_EQ(r.Get("pixelAfterRecovery"), kRed);
}

TEST_F(GfxDeviceD3D9Test, TexturesUploadInTheirStoredFormatsAndARedoneShapeMakesANewTexture)
{
    const GLChildResult r = Run("textures");
    EXPECT_EQ(r.Get("rgba"), "4x4 2 " + std::to_string(D3DFMT_A8R8G8B8));
    // RGBA data stored as Direct3D 9's BGRA, level by level.
    EXPECT_EQ(r.Get("rgbaLevels"), "03020104 07060508");
    EXPECT_EQ(r.Get("sameShapeKept"), "1");
    EXPECT_EQ(r.Get("reshaped"), "8x8 1 " + std::to_string(D3DFMT_A8R8G8B8) + " 09090909");
    EXPECT_EQ(r.Get("wrongDimensionKept"), "1");
    // Texels 2 and 3 of row 3 as BGRA, then texel 4 untouched.
    EXPECT_EQ(r.Get("subRect"), "030201040706050809090909");
    // The slice's first texel holds 4 (B 0x20 and R 4 swapped), level 1 holds 8.
    EXPECT_EQ(r.Get("volume"), "2 32.4 32.8");
    EXPECT_EQ(r.Get("native"), "1");
    EXPECT_EQ(r.Get("unregistered"), "1 2");
    EXPECT_EQ(r.Get("deeper"), "4 1");
    EXPECT_EQ(r.Get("ati2"),
              "8x8 2 " + std::to_string(MakeD3D9FourCC('A', 'T', 'I', '2')) + " 08090a0b0c0d0e0f0001020304050607");
    EXPECT_EQ(r.Get("dxt1"), "8x8 1 " + std::to_string(D3DFMT_A8R8G8B8) + " 302010ff");
    EXPECT_EQ(r.Get("r16"), "2x2 1 " + std::to_string(D3DFMT_L8));
    EXPECT_EQ(r.Get("r16Bytes"), "18 171 0 255");
    EXPECT_EQ(r.Get("cube"), "1 0 1 2 3 4 5");
    EXPECT_EQ(r.Get("deleted"), "1");
}

TEST_F(GfxDeviceD3D9Test, RenderTexturesBindOnceTakeClearsResolveAndHandBackTheMainSurface)
{
    const GLChildResult r = Run("surfaces");
    EXPECT_FALSE(r.Has("colorFailed")) << r.Get("colorFailed");
    EXPECT_EQ(r.Get("depthMade"), "1");
    // Four bound; the same again sends nothing; two unbind targets 2 and 3;
    // forced, the same binding is sent.
    EXPECT_EQ(r.Get("binds"), "1 1111 0 1 1100 1");
    // Both bound textures take the clear; the unbound third does not.
    EXPECT_EQ(r.Get("cleared"), std::string(kRed) + " " + kRed + " 0");
    EXPECT_EQ(r.Get("face5"), std::to_string(0xFF00FF00u));
    EXPECT_EQ(r.Get("resolved"), kRed);
    EXPECT_NE(r.output.find("RenderTexture: Resolving non-color surfaces."), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("RenderTexture: Resolving NULL surfaces."), std::string::npos);
    EXPECT_EQ(r.Get("refusedResolve"), "0");
    EXPECT_NE(r.output.find("RenderTexture warning: Destroying active render texture. Switching to main context."),
              std::string::npos);
    EXPECT_EQ(r.Get("afterDestroy"), "1 1");
    EXPECT_EQ(r.Get("resetWithRenderTextures"), "1");
    EXPECT_EQ(r.Get("afterReset"), kRed);
}

TEST_F(GfxDeviceD3D9Test, AFrameClearedRedShowsRedInA640By480Window)
{
    // The X server must outlive the child, so it stays in scope for the whole test. If none
    // starts, the test is skipped, since that says nothing about the device.
    ScopedXvfb xvfb;
    if (xvfb.Display().empty())
        GTEST_SKIP() << "no X server could be started";
    // Run cannot add a variable to the environment, so the child is started here directly and the
    // checks that Run makes are repeated.
    std::vector<std::string> environment = D3D12Environment("window");
    environment.push_back("DISPLAY=" + xvfb.Display());
    const GLChildResult r = RunGLChildTest("GfxDeviceD3D9Child.DISABLED_Scenario", environment);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
    EXPECT_EQ(r.Get("windowed"), "1");
    EXPECT_EQ(r.Get("validAfterFrames"), "1");
    EXPECT_EQ(r.Get("windowPixel"), std::to_string(0xFF0000)) << r.output;
}

TEST_F(GfxDeviceD3D9Test, TexturesCopyWholeByLevelOrByRegionAndRefuseMismatchedPools)
{
    const GLChildResult r = Run("copies");
    // Every level of the block texture, down to the 1x1 ones.
    EXPECT_EQ(r.Get("blockLevels"), "=======");
    EXPECT_EQ(r.Get("ati2Levels"), "===");
    EXPECT_NE(r.output.find("Graphics.CopyTexture on D3D9 can only copy between same memory pools, e.g. can not copy "
                            "Texture2D into a RenderTexture (srcpool=1 dstpool=0)"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.Get("renderTextureKept"), kRed);
    EXPECT_NE(r.output.find("Graphics.CopyTexture could not find source D3D9 texture object."), std::string::npos);
    // (0, 4) takes (2, 2) = 18 and (3, 7) takes (5, 5) = 45; outside stays 0.
    EXPECT_EQ(r.Get("region"), "18 45 0 0");
    // Red as R G B A, A R G B and R G B, each at (1, 1) of its image.
    EXPECT_EQ(r.Get("readback"), "1:255.0.0.255 1:255.255.0.0 1:255.0.0 0 0");
    EXPECT_NE(r.output.find("Trying to read pixel out of bounds, reading (14, 0, 4, 4) from (16, 16)"),
              std::string::npos);
    EXPECT_NE(r.output.find("ReadbackImage: cannot convert render target format 21 into image format 20"),
              std::string::npos);
    EXPECT_EQ(r.Get("grabbed"), kRed);
}

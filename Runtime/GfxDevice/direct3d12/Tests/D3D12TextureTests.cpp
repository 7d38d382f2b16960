/*
 * Runs GPU scenarios in a child process and checks the strings they report. A parent test starts
 * the disabled child test with a scenario name; the child sets up a device or a bare texture
 * manager, runs the matching steps and publishes named values through ReportGLChildValue. The
 * parent then looks those values up by name and searches the child's output for warnings, so a
 * reported name and its expectation have to change together. Steps within a scenario share one
 * device or manager, its texture ids and its counters, so their order matters. The sampler, record
 * pool and name tests at the end need no child and call the code directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/GfxImageServices.h"
#include "Runtime/GfxDevice/Core/GfxResourceIdMap.h"
#include "Runtime/GfxDevice/direct3d12/D3D12Bootstrap.h"
#include "Runtime/GfxDevice/direct3d12/Buffers/D3D12ComputeBuffers.h"
#include "Runtime/GfxDevice/direct3d12/Surfaces/D3D12RenderSurface.h"
#include "Runtime/GfxDevice/direct3d12/Pipelines/D3D12Samplers.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/direct3d12/Textures/D3D12TextureManager.h"
#include "Runtime/GfxDevice/direct3d12/Commands/D3D12UploadContext.h"
#include "Runtime/GfxDevice/direct3d12/GfxDeviceD3D12.h"
#include "Runtime/GfxDevice/direct3d12/Tests/D3D12TestSupport.h"
#include "Runtime/GfxDevice/direct3d12/Tests/D3D12TextureReadback.h"
#include "Tools/Testing/InactiveVRDevice.h"

namespace
{
constexpr uint64_t kMiB = 1048576;

// Answers as an adapter of its own memory with tiled resources tier 2 and a
// scripted budget; heaps are numbered tokens, never touched, and every heap
// call is recorded. Reserved resources are committed ones of the same
// description, so views of them can be written on lavapipe.
class RecordingTextureMemory final : public D3D12TextureMemory
{
public:
    // Four bytes per pixel of mip 0, whatever the format or mip count: 512x512 gives 1 MiB. This
    // need not agree with the scripted tiling below, which describes a larger texture.
    uint64_t GetAllocationSize(const D3D12_RESOURCE_DESC& desc) override { return desc.Width * desc.Height * 4; }
    bool CanSplit(const D3D12_RESOURCE_DESC&) override { return true; }
    bool SupportsTiledResources() override { return true; }
    bool IsUnifiedMemory() override { return false; }
    // The token is the list's length after the push, so the first heap is 1 and no token is null.
    // MapTiles depends on that, since it reads a null heap as an unmapping.
    ID3D12Heap* CreateHeap(uint64_t bytes, bool) override
    {
        heapSizes.push_back(bytes);
        return reinterpret_cast<ID3D12Heap*>(uintptr_t(heapSizes.size()));
    }
    // Fails because a token has no memory behind it that a resource could be placed in.
    HRESULT CreatePlacedResource(ID3D12Heap*, uint64_t, const D3D12_RESOURCE_DESC&, ID3D12Resource**) override
    {
        return E_FAIL;
    }
    HRESULT CreateCommittedResource(const D3D12_RESOURCE_DESC& desc, ID3D12Resource** out) override
    {
        // Goes to the real device, because the views written for the texture need an actual
        // resource.
        return device.CreateCommittedResource(desc, out);
    }
    HRESULT CreateReservedResource(const D3D12_RESOURCE_DESC& desc, ID3D12Resource** out) override
    {
        D3D12_RESOURCE_DESC plain = desc;
        // An ordinary committed texture has its own memory and no tiles, so the layout goes back
        // to the driver's choice and the flags are dropped. The mappings recorded for it therefore
        // have no effect on its contents.
        plain.Layout = D3D12_TEXTURE_LAYOUT_UNKNOWN;
        plain.Flags = D3D12_RESOURCE_FLAG_NONE;
        return device.CreateCommittedResource(plain, out);
    }
    // Mip 0 of 8 MiB (128 tiles), two more standard mips, one packed tile.
    void GetResourceTiling(ID3D12Resource*, UINT& mipCount, D3D12_PACKED_MIP_INFO& packed,
                           D3D12_SUBRESOURCE_TILING* tilings) override
    {
        // The tiling is the same for any resource passed in. The caller's array must have room for
        // three entries.
        mipCount = 3;
        // The last number is the first tile of the mip, so it has to be the running total: 16 * 8
        // = 128, then 128 + 8 * 4 = 160, then 160 + 4 * 2 = 168, where the packed mips begin.
        tilings[0] = {16, 8, 1, 0};
        tilings[1] = {8, 4, 1, 128};
        tilings[2] = {4, 2, 1, 160};
        // Three standard mips, one packed mip, one tile for it, starting at tile 168. That makes
        // 169 tiles in all, 128 for mip 0 and 41 for the rest, which is how the heap sizes come
        // out.
        packed = {3, 1, 1, 168};
    }
    void MapTiles(ID3D12Resource*, UINT regionCount, const D3D12_TILED_RESOURCE_COORDINATE*,
                  const D3D12_TILE_REGION_SIZE*, ID3D12Heap* heap, UINT) override
    {
        // One call becomes one entry: "3@2" is three regions mapped to heap 2, and "1-" is one
        // region unmapped. The coordinates are not kept, so a test can count regions but not tell
        // which they were.
        mappings.push_back(std::to_string(regionCount) + (heap != nullptr ? "@" + Token(heap) : "-"));
    }
    // Succeeds with whatever the scenario last wrote. Evicting does not lower the usage by itself,
    // so the manager stays over budget until the scenario changes the numbers.
    bool QueryBudget(uint64_t& b, uint64_t& u) override
    {
        b = budget;
        u = usage;
        return true;
    }
    HRESULT Evict(ID3D12Heap* const* heaps, UINT count) override { return Record("evict", heaps, count); }
    HRESULT MakeResident(ID3D12Heap* const* heaps, UINT count) override { return Record("resident", heaps, count); }
    void WaitForIdle() override { ++idleWaits; }
    // Releases at once; the delay itself is not modelled, so a test can't observe it here.
    void ReleaseLater(IUnknown* object) override { ReleaseNow(object); }
    void ReleaseNow(IUnknown* object) override
    {
        // Heap tokens are small counting numbers, not objects, and calling Release on one would
        // read a bogus address. Anything above 4096 is taken for a real pointer, which holds while
        // fewer than 4097 heaps are made.
        if (reinterpret_cast<uintptr_t>(object) > 4096)
            object->Release();
    }

    static std::string Token(ID3D12Heap* heap) { return std::to_string(reinterpret_cast<uintptr_t>(heap)); }
    // Joins the name and the tokens in the order the manager passed them, as in "evict 3 5", so
    // the tests can check order as well as content. One entry stands for one call, however many
    // heaps it covers.
    HRESULT Record(const char* what, ID3D12Heap* const* heaps, UINT count)
    {
        std::string text = what;
        for (UINT i = 0; i < count; ++i)
            text += " " + Token(heaps[i]);
        calls.push_back(text);
        return S_OK;
    }

    // The real memory interface, which serves the committed and reserved creations above.
    D3D12DeviceTextureMemory device;
    // Entry n - 1 is the size of the heap with token n. Nothing is removed on release, so a token
    // is not handed out twice.
    std::vector<uint64_t> heapSizes;
    // The scenario empties this list between phases to count the mappings of one phase.
    std::vector<std::string> mappings;
    // Residency calls since the start; this list is not emptied, so its size is a running total.
    std::vector<std::string> calls;
    // Budget and usage are both 0 while the textures are created, so there is no overrun until the
    // scenario sets one.
    uint64_t budget = 0;
    uint64_t usage = 0;
    int idleWaits = 0;
};

// Sizes and conversions for the formats the scenarios upload: RGBA32 (4),
// BGRA32 (14) and BC1 (10, 8 bytes per 4x4 block).
class TestImageServices final : public GfxImageServicesInterface
{
public:
    uint32_t CalculateImageSize(int width, int height, int format) override
    {
        // Block-compressed sizes round up to whole blocks: 1x1 gives 1 * 1 * 8 = 8 bytes and 5x4
        // gives 2 * 1 * 8 = 16. This case must come first, because RowBytes answers 0 for format
        // 10.
        if (format == 10)
            return uint32_t((width + 3) / 4 * ((height + 3) / 4) * 8);
        return uint32_t(RowBytes(width, format) * height);
    }
    bool IsCompressedFormat(int format) override { return format == 10; }
    bool ConvertPixels(int sourceFormat, const void* source, int sourceRowBytes, int destinationFormat,
                       void* destination, int destinationRowBytes, int width, int height) override
    {
        // Both formats must have four bytes per pixel, which leaves 4 and 14. Any other pair is
        // refused before the destination is written.
        if (RowBytes(1, sourceFormat) != 4 || RowBytes(1, destinationFormat) != 4)
            return false;
        // The two accepted formats differ just in the order of red and blue, so unequal formats
        // mean a swap in either direction: {1, 2, 3, 4} becomes {3, 2, 1, 4}.
        const bool swap = sourceFormat != destinationFormat;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto* in = static_cast<const uint8_t*>(source) + y * sourceRowBytes + x * 4;
                auto* out = static_cast<uint8_t*>(destination) + y * destinationRowBytes + x * 4;
                // The whole pixel is gathered before it is written, so converting a buffer onto
                // itself with equal strides would not read a byte it had already replaced.
                const uint8_t pixel[4] = {in[swap ? 2 : 0], in[1], in[swap ? 0 : 2], in[3]};
                memcpy(out, pixel, 4);
            }
        return true;
    }
    bool CanDecompress() override { return false; }
    bool Decompress(int, int, int, int, const void*, void*) override { return false; }
    // Zero marks a format without a plain row size, compressed ones included; ConvertPixels uses
    // that to refuse them.
    int RowBytes(int width, int format) override { return format == 4 || format == 14 ? width * 4 : 0; }
};

// Gives two lowercase digits per byte in memory order, so {0x1F, 0x00} reads "1f00" and a 32-bit
// value shows its lowest byte first. Two digits and the terminator fit in the four characters of
// the buffer.
std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string text;
    char part[4];
    for (uint8_t b : bytes)
    {
        snprintf(part, sizeof(part), "%02x", b);
        text += part;
    }
    return text;
}

// Prints the formats as their DXGI numbers; BC1 comes out as "10 71 72", linear before sRGB.
std::string Row(const D3D12UploadFormat& row)
{
    return std::to_string(row.format) + " " + std::to_string(int(row.linear)) + " " + std::to_string(int(row.srgb));
}

// Takes a device through format lookup, uploads, refused uploads, slot placement and samplers.
// Later steps build on earlier ones: the refusal and the one-pixel update both look at what the
// refill of id 7 left, and the sampler part reuses the textures made for the placement part.
void RunUploads(GfxDeviceD3D12& device)
{
    ReportGLChildValue("format14", Row(D3D12TextureManager::GetUploadFormat(14)));
    ReportGLChildValue("format10", Row(D3D12TextureManager::GetUploadFormat(10)));
    ReportGLChildValue("format200", Row(D3D12TextureManager::GetUploadFormat(200)));
    // Two digits, one per format asked: "10" means that 4 is supported and 37 is not.
    ReportGLChildValue("supported", std::string(D3D12TextureManager::IsTextureFormatSupported(4) ? "1" : "0") +
                                        (D3D12TextureManager::IsTextureFormatSupported(37) ? "1" : "0"));

    // One BC1 block for a 1x1 texture.
    const uint8_t block[8] = {0x1F, 0x00, 0xE0, 0x07, 0x55, 0xAA, 0x55, 0xAA};
    // The 8 bytes are the complete level, since even a single pixel occupies one 4x4 block.
    device.UploadTexture2D(DeviceTextureId{5}, 2, block, 8, 1, 1, 10, 1, 0, 0, 0);
    D3D12TextureRecord* bc1 = D3D12TextureManager::FindTextureRecordById(DeviceTextureId{5});
    ReportGLChildValue("bc1Record", bc1 != nullptr && bc1->resource != nullptr ? 1 : 0);
    // Reads 4x4 texels rather than 1x1 because copies of block-compressed data go by whole blocks;
    // the first 8 bytes are that one block.
    if (bc1 != nullptr && bc1->resource != nullptr)
        ReportGLChildValue("bc1Block", Hex(ReadD3D12Texture(device, bc1->resource, DXGI_FORMAT_BC1_UNORM, 4, 4, 8)));

    // A 2x2 BGRA32 texture is held as BGRA; refilled in place.
    const uint8_t first[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    device.UploadTexture2D(DeviceTextureId{7}, 2, first, 16, 2, 2, 14, 1, 0, 0, 0);
    D3D12TextureRecord* record = D3D12TextureManager::FindTextureRecordById(DeviceTextureId{7});
    // The resource pointer is kept to show that the refill does not replace it, and to read the
    // texture again after the refusal.
    ID3D12Resource* made = record != nullptr ? record->resource : nullptr;
    // Counted after the first upload and before the second, so a refill that went through the
    // upload context would show up as a higher count.
    const size_t inFlight = device.GetUploadContext()->GetInFlightCount();
    const uint8_t second[16] = {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36};
    device.UploadTexture2D(DeviceTextureId{7}, 2, second, 16, 2, 2, 14, 1, 0, 0, 0);
    ReportGLChildValue(
        "refilledInPlace",
        record == D3D12TextureManager::FindTextureRecordById(DeviceTextureId{7}) && record->resource == made ? 1 : 0);
    ReportGLChildValue("copyQueueUnused", device.GetUploadContext()->GetInFlightCount() == inFlight ? 1 : 0);
    // Too short for its two levels: refused, the old contents stay.
    device.UploadTexture2D(DeviceTextureId{7}, 2, first, 16, 2, 2, 14, 2, 0, 0, 0);
    // Two levels need 2 * 2 * 4 + 1 * 4 = 20 bytes and 16 were given. The first row still reads 21
    // to 28 from the second upload, which is 15 to 1c in hex.
    ReportGLChildValue("afterRefusal", Hex(ReadD3D12Texture(device, made, DXGI_FORMAT_B8G8R8A8_UNORM, 2, 2, 8)));
    // A new id given too little makes nothing.
    device.UploadTexture2D(DeviceTextureId{9}, 2, first, 15, 2, 2, 14, 1, 0, 0, 0);
    // 15 bytes is one short of the 16 that a 2x2 level needs, and no record may be left behind for
    // the id.
    ReportGLChildValue("refusedNew", D3D12TextureManager::FindTextureRecordById(DeviceTextureId{9}) == nullptr ? 1 : 0);
    // One pixel at (1, 1) of mip 0.
    const uint8_t pixel[4] = {0xA1, 0xA2, 0xA3, 0xA4};
    device.UploadTextureSubData2D(DeviceTextureId{7}, pixel, 4, 0, 1, 1, 1, 1, 14, 0);
    // Rows in the readback buffer are 256 bytes apart, so the second row starts at byte 256 and
    // 256 + 2 * 4 = 264 bytes reach its end.
    const std::vector<uint8_t> rows = ReadD3D12Texture(device, made, DXGI_FORMAT_B8G8R8A8_UNORM, 2, 2, 264);
    // The second row holds the untouched pixel 29 to 32 (1d1e1f20), followed by the new one,
    // a1a2a3a4, in the byte order it was given.
    ReportGLChildValue("subData", Hex({rows.begin() + 256, rows.end()}));
    // The same arguments as the accepted upload of id 7, except for the id and a dimension of 3
    // where the other calls pass 2.
    ReportGLChildValue("wrongDimension",
                       [&]
                       {
                           device.UploadTexture2D(DeviceTextureId{8}, 3, first, 16, 2, 2, 14, 1, 0, 0, 0);
                           return D3D12TextureManager::FindTextureRecordById(DeviceTextureId{8}) == nullptr ? 1 : 0;
                       }());

    // Placement: 64 KiB in slot 0 of a 1 MiB heap, then 16 more, the 17th
    // opening a second heap; slot 3 freed and taken again.
    D3D12TextureManager& textures = device.GetTextureManager();
    // Ids 7 and 5 are given up before any slot is read; the expected slot list starts at slot 0 of
    // heap 0.
    device.DeleteTexture(DeviceTextureId{7});
    device.DeleteTexture(DeviceTextureId{5});
    // 128 * 128 * 4 is exactly 65536 bytes, the largest size that still goes into a small slot
    // here; the 128x129 texture further down no longer does.
    std::vector<uint8_t> pixels(128 * 128 * 4, 0x40);
    std::string slots;
    for (int i = 0; i < 17; ++i)
    {
        device.UploadTexture2D(DeviceTextureId{100 + i}, 2, pixels.data(), pixels.size(), 128, 128, 4, 1, 0, 0, 0);
        // The slot number sits in the high 16 bits and the heap number in the low 16. A value of
        // 0x00030000 prints as "3:0", and the 17th texture prints as "0:1".
        const uint32_t slot = textures.GetSmallTextureSlot(DeviceTextureId{100 + i});
        slots += (slots.empty() ? "" : " ") + std::to_string(slot >> 16) + ":" + std::to_string(slot & 0xFFFF);
    }
    ReportGLChildValue("smallSlots", slots);
    ReportGLChildValue("smallHeaps", static_cast<long long>(textures.GetSmallTexturePool().GetHeapCount()));
    device.DeleteTexture(DeviceTextureId{103});
    // The repeated call names an id that is already gone and must be harmless; the next upload is
    // expected to get slot 3.
    device.DeleteTexture(DeviceTextureId{103});
    device.UploadTexture2D(DeviceTextureId{200}, 2, pixels.data(), pixels.size(), 128, 128, 4, 1, 0, 0, 0);
    ReportGLChildValue("reusedSlot", static_cast<long long>(textures.GetSmallTextureSlot(DeviceTextureId{200}) >> 16));
    // Just over 64 KiB (128x129 pixels) with one mip: a committed resource.
    std::vector<uint8_t> larger(128 * 129 * 4, 0);
    // 128 * 129 * 4 = 66048 bytes, 512 more than a slot holds.
    device.UploadTexture2D(DeviceTextureId{201}, 2, larger.data(), larger.size(), 128, 129, 4, 1, 0, 0, 0);
    D3D12TextureRecord* committed = D3D12TextureManager::FindTextureRecordById(DeviceTextureId{201});
    // Falls back to -1 because 0 is the placement expected here and could not be told from a lack
    // of a record.
    ReportGLChildValue("largePlacement", committed != nullptr ? static_cast<long long>(committed->placement) : -1);
    ReportGLChildValue(
        "sparse",
        [&]
        {
            // The test expects a tile size of 1x1 and no record, the answer when this device
            // declines sparse textures. The eviction scenario, whose scripted memory reports tiled
            // resources, gets 128x128 tiles instead.
            const SparseTextureInfo info = device.CreateSparseTexture(DeviceTextureId{300}, 256, 256, 4, 1);
            return std::to_string(info.tileWidth) + " " + std::to_string(info.tileHeight) + " " +
                   (D3D12TextureManager::FindTextureRecordById(DeviceTextureId{300}) == nullptr ? "none" : "made");
        }());

    // Samplers: equal states share one descriptor.
    device.SetTextureParams(DeviceTextureId{100}, 2, 1, 1, 1, 1, false, 1, 0.0f);
    device.SetTextureParams(DeviceTextureId{101}, 2, 1, 1, 1, 1, false, 1, 0.0f);
    D3D12TextureRecord* a = D3D12TextureManager::FindTextureRecordById(DeviceTextureId{100});
    D3D12TextureRecord* b = D3D12TextureManager::FindTextureRecordById(DeviceTextureId{101});
    // Compares the descriptor addresses, so two descriptors with equal contents would not pass as
    // shared.
    ReportGLChildValue("sharedSampler", a->sampler.descriptor.handle.ptr == b->sampler.descriptor.handle.ptr ? 1 : 0);
    ReportGLChildValue("samplerCount", GetSamplerCache()->GetReferenceCount(a->sampler.key));
    // The same state but for the sign of the zero bias. The two zeros are equal as floats, so a
    // different descriptor shows that the sampler key tells them apart.
    device.SetTextureParams(DeviceTextureId{102}, 2, 1, 1, 1, 1, false, 1, -0.0f);
    D3D12TextureRecord* c = D3D12TextureManager::FindTextureRecordById(DeviceTextureId{102});
    ReportGLChildValue("negativeZeroBias",
                       c->sampler.descriptor.handle.ptr != a->sampler.descriptor.handle.ptr ? 1 : 0);
    // Covers ids 100 to 116, so both textures holding the shared sampler go and its count falls
    // from 2 to 0. Id 103 was deleted earlier and is passed again.
    for (int i = 0; i < 17; ++i)
        device.DeleteTexture(DeviceTextureId{100 + i});
    ReportGLChildValue("countAfterDelete", GetSamplerCache()->GetReferenceCount(a->sampler.key));
}
ID3D12Resource* SurfaceResource(RenderSurfaceHandle handle)
{
    return GetD3D12SurfaceResource(handle.object);
}

// Leaves the surface bound as the render target. Callers depend on that: the screenshots and the
// grab read the target bound here, and automatic mips are drawn once another target replaces it.
void ClearSurface(GfxDeviceD3D12& device, RenderSurfaceHandle surface, float r, float g, float b)
{
    RenderSurface* color = surface.object;
    SetRenderTargetsFromSurfaces(device, 1, &color, nullptr, 0, -1, -1, 0);
    const ColorRGBA clear = {r, g, b, 1.0f};
    device.Clear(1, &clear, 1.0f, 0);
}

// A VR runtime that makes the resource of an eye surface once it has one,
// handing over a reference of its own, and counts what it is asked.
class EyeSurfaces final : public InactiveVRDevice
{
public:
    bool CreateEyeSurface(void* queue, void*, const VREyeSurfaceDescription&, bool*, void* native) override
    {
        // Counted before the early return, so a request that ends in failure is included.
        ++asked;
        // Compared with the total in the report; equal counts mean that every request came with
        // the direct queue.
        onQueue += queue == GetD3D12DirectQueue() ? 1 : 0;
        // Returning false leaves the native slot unwritten and the resource for the device to
        // make.
        if (runtimeResource == nullptr || native == nullptr)
            return false;
        // The receiver gets a reference of its own. The one held by the test stays valid until the
        // test releases it, however the device treats the surface.
        runtimeResource->AddRef();
        *static_cast<ID3D12Resource**>(native) = runtimeResource;
        return true;
    }
    bool DestroyEyeSurface(void*) override
    {
        ++released;
        return true;
    }
    // The resource starts out null, so the first eye surface is declined; the test sets it before
    // asking for the second.
    int asked = 0, onQueue = 0, released = 0;
    ID3D12Resource* runtimeResource = nullptr;
};

// Creates render surfaces of several kinds on one device and reads them back after clears,
// resolves and mip generation. The surfaces stay alive until the end, where their destruction is
// checked through the record of id 50.
void RunSurfaces(GfxDeviceD3D12& device)
{
    // Automatic mips: 8 levels drawn when the target is unbound, the last
    // (1x1) taking the clear colour down the chain.
    RenderSurfaceHandle mipped = device.CreateRenderColorSurface(DeviceTextureId{50}, 256, 256, 1, 1, 2, 0, 0x82);
    ClearSurface(device, mipped, 1.0f, 0.0f, 0.0f);
    // Taken after the clear and before the target changes, so the difference holds the mip draws
    // alone: 128, 64, 32, 16, 8, 4, 2 and 1 make 8.
    const int before = device.GetBlitter().GetDrawCount();
    RenderSurface* back = device.GetBackBufferColorSurface().object;
    // Binding the back buffer is what unbinds the mipped surface and sets off its mip chain.
    SetRenderTargetsFromSurfaces(device, 1, &back, nullptr, 0, -1, -1, 0);
    ReportGLChildValue("mipDraws", device.GetBlitter().GetDrawCount() - before);
    // Subresource 8 is the ninth and last level of the 256x256 chain, a single pixel.
    ReportGLChildValue("lastMip",
                       Hex(ReadD3D12Texture(device, SurfaceResource(mipped), DXGI_FORMAT_R8G8B8A8_UNORM, 1, 1, 4, 8)));
    D3D12TextureRecord* record = D3D12TextureManager::FindTextureRecordById(DeviceTextureId{50});
    ReportGLChildValue("surfaceRecord", record != nullptr && record->surface == mipped.object ? 1 : 0);

    // Different sizes: a warning, the destination keeps its green.
    RenderSurfaceHandle small = device.CreateRenderColorSurface(DeviceTextureId{51}, 128, 128, 1, 1, 2, 0, 0);
    ClearSurface(device, small, 0.0f, 1.0f, 0.0f);
    // 256x256 into 128x128 is refused with a warning. The green cleared just before would turn red
    // if the resolve had gone ahead.
    device.ResolveColorSurface(mipped, small);
    ReportGLChildValue("unresolved",
                       Hex(ReadD3D12Texture(device, SurfaceResource(small), DXGI_FORMAT_R8G8B8A8_UNORM, 1, 1, 4)));

    // Four samples in sRGB resolved into a single-sample sRGB texture.
    RenderSurfaceHandle many = device.CreateRenderColorSurface(DeviceTextureId{52}, 64, 64, 4, 1, 2, 0, 0x4);
    RenderSurfaceHandle one = device.CreateRenderColorSurface(DeviceTextureId{53}, 64, 64, 1, 1, 2, 0, 0x4);
    ClearSurface(device, many, 0.0f, 0.0f, 1.0f);
    // Moves the target off the multisampled surface before it is resolved.
    SetRenderTargetsFromSurfaces(device, 1, &back, nullptr, 0, -1, -1, 0);
    device.ResolveColorSurface(many, one);
    // Pure blue uses just 0 and 1, which sRGB encoding leaves unchanged, so the bytes read as
    // plain UNORM are still 0000ffff.
    ReportGLChildValue("resolved",
                       Hex(ReadD3D12Texture(device, SurfaceResource(one), DXGI_FORMAT_R8G8B8A8_UNORM, 1, 1, 4)));

    // A depth surface nobody samples.
    RenderSurfaceHandle depth = device.CreateRenderDepthSurface(DeviceTextureId{0}, 64, 64, 1, 1, 2, 2, 0);
    ID3D12Resource* depthResource = SurfaceResource(depth);
    ReportGLChildValue("depthDenied", depthResource != nullptr && (depthResource->GetDesc().Flags &
                                                                   D3D12_RESOURCE_FLAG_DENY_SHADER_RESOURCE) != 0
                                          ? 1
                                          : 0);
    // No texture record may exist for this surface, which was created with id 0; the expected
    // value is 0.
    ReportGLChildValue("depthRecord",
                       D3D12TextureManager::FindTextureRecordById(DeviceTextureId{0}) == nullptr ? 0 : 1);
    // A random-write surface's record holds its unordered-access view, which
    // a clear writes through.
    RenderSurfaceHandle written = device.CreateRenderColorSurface(DeviceTextureId{54}, 16, 16, 1, 1, 2, 0, 0x10);
    D3D12TextureRecord* writable = D3D12TextureManager::FindTextureRecordById(DeviceTextureId{54});
    ReportGLChildValue("unorderedView", writable != nullptr && writable->secondView.heap != nullptr ? 1 : 0);
    if (writable != nullptr && writable->secondView.heap != nullptr)
    {
        // Clearing an unordered-access view takes two descriptors of it: a GPU handle in the
        // shader-visible heap currently set, and a CPU handle from a heap that is not
        // shader-visible. The record supplies the second, so a one-entry visible heap is made for
        // the first.
        ID3D12DescriptorHeap* visible = nullptr;
        const D3D12_DESCRIPTOR_HEAP_DESC heapDesc = {D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 1,
                                                     D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, 0};
        GetD3D12Device()->CreateDescriptorHeap(&heapDesc, SORVI_IID(ID3D12DescriptorHeap),
                                               reinterpret_cast<void**>(&visible));
        D3D12_CPU_DESCRIPTOR_HANDLE cpu = {};
        visible->GetCPUDescriptorHandleForHeapStart(&cpu);
        D3D12_GPU_DESCRIPTOR_HANDLE gpu = {};
        visible->GetGPUDescriptorHandleForHeapStart(&gpu);
        // Must come before the clear is recorded, because the GPU handle refers to this slot of
        // the visible heap.
        GetD3D12Device()->CopyDescriptorsSimple(1, cpu, writable->secondView.handle,
                                                D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
        device.Flush();
        D3D12GraphicsContext* context = device.AcquireContext();
        context->TrackResourceState(writable->resource, D3D12_RESOURCE_STATE_UNORDERED_ACCESS);
        // The heap has to be set on the list before the clear, or the GPU handle would not refer
        // to a bound heap.
        context->GetCommandList()->SetDescriptorHeaps(1, &visible);
        const float yellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
        context->GetCommandList()->ClearUnorderedAccessViewFloat(gpu, writable->secondView.handle, writable->resource,
                                                                 yellow, 0, nullptr);
        // Returned to the common state within the same context, before its commands are executed.
        context->TrackResourceState(writable->resource, D3D12_RESOURCE_STATE_COMMON);
        // Waits for the GPU, because the descriptor heap released just below is still used by the
        // clear.
        device.ExecuteAndWait(context);
        context->Close();
        visible->Release();
        ReportGLChildValue("unorderedClear",
                           Hex(ReadD3D12Texture(device, writable->resource, DXGI_FORMAT_R8G8B8A8_UNORM, 1, 1, 4)));
    }

    // Every face of a cube and every slice of a 2D array gets its own chain:
    // level 0 of face or slice i cleared to its own grey, the 1x1 level of
    // each reads that grey.
    struct Layered
    {
        int32_t id;
        // The number of slices for an array; a cube passes 1 here and has its six faces counted in
        // the last field.
        int32_t depth;
        int32_t dim;
        // How many layers are cleared and read back, 3 for the array and 6 for the cube.
        int32_t faces;
    };
    std::string lastLevels;
    for (const Layered& layered : {Layered{55, 3, 5, 3}, Layered{56, 1, 4, 6}})
    {
        RenderSurfaceHandle chain = device.CreateRenderColorSurface(DeviceTextureId{layered.id}, 16, 16, 1,
                                                                    layered.depth, layered.dim, 0, 0x82);
        ID3D12Resource* resource = SurfaceResource(chain);
        // The views on single layers are the test's own, so that each layer can get a different
        // colour.
        ID3D12DescriptorHeap* targets = nullptr;
        const D3D12_DESCRIPTOR_HEAP_DESC heapDesc = {D3D12_DESCRIPTOR_HEAP_TYPE_RTV, UINT(layered.faces),
                                                     D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
        GetD3D12Device()->CreateDescriptorHeap(&heapDesc, SORVI_IID(ID3D12DescriptorHeap),
                                               reinterpret_cast<void**>(&targets));
        D3D12_CPU_DESCRIPTOR_HANDLE start = {};
        targets->GetCPUDescriptorHandleForHeapStart(&start);
        const UINT step = GetD3D12Device()->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_RTV);
        device.Flush();
        D3D12GraphicsContext* context = device.AcquireContext();
        context->TrackResourceState(resource, D3D12_RESOURCE_STATE_RENDER_TARGET);
        for (int32_t face = 0; face < layered.faces; ++face)
        {
            D3D12_RENDER_TARGET_VIEW_DESC view = {};
            view.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
            view.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2DARRAY;
            // Mip 0, one slice starting at this face. A wider range would overwrite the greys of
            // the other layers.
            view.Texture2DArray = {0, UINT(face), 1, 0};
            // Descriptors lie a device-dependent distance apart, so the handle is advanced by the
            // queried increment.
            const D3D12_CPU_DESCRIPTOR_HANDLE at = {start.ptr + SIZE_T(face) * step};
            GetD3D12Device()->CreateRenderTargetView(resource, &view, at);
            // The grey is chosen to be stored exactly: face 0 gives 32 (0x20), face 1 gives 64
            // (0x40) and face 5 gives 192 (0xc0). A layer whose chain was fed from another layer
            // would show the wrong value.
            const float grey = float(face + 1) * 32.0f / 255.0f;
            const float value[4] = {grey, grey, grey, 1.0f};
            context->GetCommandList()->ClearRenderTargetView(at, value, 0, nullptr);
        }
        context->TrackResourceState(resource, D3D12_RESOURCE_STATE_COMMON);
        // The clears have to be finished before the mips are generated from them.
        device.ExecuteAndWait(context);
        context->Close();
        targets->Release();
        device.GenerateRenderSurfaceMips(chain);
        // A 16x16 chain has 5 levels, so the 1x1 level of a layer is subresource face * 5 + 4, for
        // example 14 for face 2. One byte is enough, as red, green and blue are equal.
        for (int32_t face = 0; face < layered.faces; ++face)
            lastLevels +=
                Hex(ReadD3D12Texture(device, resource, DXGI_FORMAT_R8G8B8A8_UNORM, 1, 1, 1, UINT(face * 5 + 4)));
        lastLevels += " ";
        device.DestroyRenderSurface(&chain);
    }
    ReportGLChildValue("layeredLastLevels", lastLevels);

    // Eye surfaces: the VR runtime is asked for each one with the direct
    // queue; the device makes the resource when the runtime does not, and
    // draws into the runtime's when it does; each is handed back at the end.
    EyeSurfaces vr;
    // Remembered and put back later, because the object installed here is local to this function.
    VRDeviceInterface* previousVR = GetVRDeviceInterface();
    SetVRDeviceInterface(&vr);
    // No runtime resource exists yet, so the runtime declines and the device has to make its own.
    RenderSurfaceHandle ownEye = device.CreateRenderColorSurface(DeviceTextureId{57}, 16, 16, 1, 1, 2, 0, 0x400);
    D3D12_RESOURCE_DESC eyeDesc = {};
    eyeDesc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
    eyeDesc.Width = 16;
    eyeDesc.Height = 16;
    eyeDesc.DepthOrArraySize = 1;
    eyeDesc.MipLevels = 1;
    // A typeless resource accepts typed views of its family, linear or sRGB.
    eyeDesc.Format = DXGI_FORMAT_R8G8B8A8_TYPELESS;
    eyeDesc.SampleDesc.Count = 1;
    eyeDesc.Flags = D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET;
    const D3D12_HEAP_PROPERTIES eyeHeap = {D3D12_HEAP_TYPE_DEFAULT, D3D12_CPU_PAGE_PROPERTY_UNKNOWN,
                                           D3D12_MEMORY_POOL_UNKNOWN, 1, 1};
    GetD3D12Device()->CreateCommittedResource(&eyeHeap, D3D12_HEAP_FLAG_NONE, &eyeDesc, D3D12_RESOURCE_STATE_COMMON,
                                              nullptr, SORVI_IID(ID3D12Resource),
                                              reinterpret_cast<void**>(&vr.runtimeResource));
    RenderSurfaceHandle runtimeEye = device.CreateRenderColorSurface(DeviceTextureId{58}, 16, 16, 1, 1, 2, 0, 0x400);
    ClearSurface(device, runtimeEye, 0.0f, 1.0f, 1.0f);
    // The null check matters: if the creation above had failed, two null pointers would otherwise
    // count as a match.
    const bool usesRuntime = SurfaceResource(runtimeEye) == vr.runtimeResource && vr.runtimeResource != nullptr;
    // Four numbers: requests, requests with the direct queue, whether the declined eye still has a
    // resource, and whether the other one uses the runtime's. The test expects "2 2 1 1".
    ReportGLChildValue("eyes", std::to_string(vr.asked) + " " + std::to_string(vr.onQueue) + " " +
                                   std::to_string(SurfaceResource(ownEye) != nullptr ? 1 : 0) + " " +
                                   std::to_string(usesRuntime ? 1 : 0));
    if (usesRuntime)
        ReportGLChildValue("runtimeEye",
                           Hex(ReadD3D12Texture(device, vr.runtimeResource, DXGI_FORMAT_R8G8B8A8_UNORM, 1, 1, 4)));
    // Done while the test's runtime is still installed, so that both releases are counted,
    // including the one for the eye whose resource the device made.
    for (RenderSurfaceHandle* handle : {&ownEye, &runtimeEye})
        device.DestroyRenderSurface(handle);
    ReportGLChildValue("eyesReleased", vr.released);
    SetVRDeviceInterface(previousVR);
    // Drains the GPU before the test gives up its reference, since the clear and the readback used
    // this resource.
    device.Finish();
    if (vr.runtimeResource != nullptr)
        vr.runtimeResource->Release();

    for (RenderSurfaceHandle* handle : {&mipped, &small, &many, &one, &depth, &written})
        device.DestroyRenderSurface(handle);
    ReportGLChildValue("recordsAfter",
                       D3D12TextureManager::FindTextureRecordById(DeviceTextureId{50}) == nullptr ? 0 : 1);
    device.PresentFrame();
    device.Finish();
}
// Formats the four-byte pixel at a given index, which need not be the first: 255 * 256 picks the
// start of the last row of a 256-wide image. The vector must hold at least index * 4 + 4 bytes.
std::string FirstPixel(const std::vector<uint8_t>& pixels, size_t index)
{
    return Hex({pixels.begin() + long(index * 4), pixels.begin() + long(index * 4 + 4)});
}

// Checks screenshots, image readbacks, grabs and copies against pictures with known bytes. Ids 60
// and 61 serve the first half, and id 60 is read again near the end to show that a failed copy
// left it alone.
void RunReadback(GfxDeviceD3D12& device)
{
    // A 256x256 target whose texture row r holds the grey value r.
    std::vector<uint8_t> rows(256 * 256 * 4);
    for (size_t r = 0; r < 256; ++r)
        for (size_t x = 0; x < 256; ++x)
        {
            // Opaque grey equal to the row number, so any pixel tells which row it came from and a
            // flipped picture shows at once.
            const uint8_t pixel[4] = {uint8_t(r), uint8_t(r), uint8_t(r), 255};
            memcpy(&rows[(r * 256 + x) * 4], pixel, 4);
        }
    device.UploadTexture2D(DeviceTextureId{60}, 2, rows.data(), rows.size(), 256, 256, 4, 1, 0, 0, 0);
    RenderSurfaceHandle target = device.CreateRenderColorSurface(DeviceTextureId{61}, 256, 256, 1, 1, 2, 0, 0);
    // The rows are uploaded to an ordinary texture first and reach the render surface through a
    // copy.
    device.CopyTexture(DeviceTextureId{60}, DeviceTextureId{61});
    RenderSurface* color = target.object;
    SetRenderTargetsFromSurfaces(device, 1, &color, nullptr, 0, -1, -1, 0);
    // Filled with 0xEE, a value that differs from the expected pixels, so bytes that were not
    // written stand out.
    std::vector<uint8_t> pixels(256 * 256 * 4, 0xEE);
    ReportGLChildValue("screenshot", device.CaptureScreenshot(0, 0, 256, 256, pixels.data()) ? 1 : 0);
    ReportGLChildValue("screenshotRows", FirstPixel(pixels, 0) + " " + FirstPixel(pixels, 255 * 256));
    std::vector<uint8_t> image(256 * 256 * 4, 0xEE);
    GfxImageDestination destination = {image.data(), 256, 256, 256 * 4, 4};
    ReportGLChildValue("readbackWhole", device.ReadbackImage(&destination, 0, 0, 256, 256, 0, 0) ? 1 : 0);
    ReportGLChildValue("readbackRows", FirstPixel(image, 0) + " " + FirstPixel(image, 255 * 256));
    // One column more than the target is wide, so the whole read is refused rather than cut to
    // fit.
    ReportGLChildValue("readbackPast", device.ReadbackImage(&destination, 0, 0, 257, 256, 0, 0) ? 1 : 0);
    std::vector<uint8_t> untouched(4, 0xEE);
    // 250 + 7 = 257 goes one past the right edge. The four bytes keep their 0xEE if nothing was
    // written.
    ReportGLChildValue("screenshotPast", device.CaptureScreenshot(250, 0, 7, 1, untouched.data()) ? 1 : 0);
    ReportGLChildValue("untouched", Hex(untouched));

    // A B8G8R8A8 target reads back as RGBA.
    RenderSurfaceHandle bgra = device.CreateRenderColorSurface(DeviceTextureId{62}, 16, 16, 1, 1, 2, 20, 0);
    ClearSurface(device, bgra, 1.0f, 0.0f, 0.0f);
    std::vector<uint8_t> red(16 * 16 * 4, 0);
    device.CaptureScreenshot(0, 0, 16, 16, red.data());
    ReportGLChildValue("bgra", FirstPixel(red, 0));
    // Four samples read the same as one.
    RenderSurfaceHandle many = device.CreateRenderColorSurface(DeviceTextureId{63}, 16, 16, 4, 1, 2, 0, 0);
    RenderSurfaceHandle one = device.CreateRenderColorSurface(DeviceTextureId{64}, 16, 16, 1, 1, 2, 0, 0);
    std::string same;
    for (RenderSurfaceHandle handle : {many, one})
    {
        ClearSurface(device, handle, 0.25f, 0.5f, 1.0f);
        std::vector<uint8_t> read(16 * 16 * 4, 0);
        device.CaptureScreenshot(0, 0, 16, 16, read.data());
        // Index 17 is the pixel at (1, 1) of a 16-wide image. 0.25, 0.5 and 1 are stored as 40, 80
        // and ff, so both passes give "4080ffff".
        same += FirstPixel(read, 17) + " ";
    }
    ReportGLChildValue("samples", same);

    // A grab into a half-float texture draws; one of equal size copies.
    RenderSurfaceHandle halves = device.CreateRenderColorSurface(DeviceTextureId{67}, 16, 16, 1, 1, 2, 2, 0);
    // Also binds this surface, which makes it the source of the grab that follows.
    ClearSurface(device, one, 1.0f, 0.0f, 1.0f);
    const int draws = device.GetBlitter().GetDrawCount();
    device.GrabIntoRenderTexture(halves, {}, 0, 0, 16, 16);
    ReportGLChildValue("grabDraws", device.GetBlitter().GetDrawCount() - draws);
    // Four half floats with the low byte first: 1.0 is 0x3C00 and prints as "003c", so magenta
    // with full alpha reads "003c0000003c003c".
    ReportGLChildValue("grabbed",
                       Hex(ReadD3D12Texture(device, SurfaceResource(halves), DXGI_FORMAT_R16G16B16A16_FLOAT, 1, 1, 8)));
    // Copies: an uncreated source changes nothing; sRGB into linear of one
    // family copies.
    device.CopyTexture(DeviceTextureId{999}, DeviceTextureId{60});
    const uint8_t srgbPixels[16] = {9, 8, 7, 6, 9, 8, 7, 6, 9, 8, 7, 6, 9, 8, 7, 6};
    device.UploadTexture2D(DeviceTextureId{65}, 2, srgbPixels, 16, 2, 2, 4, 1, 0, 0, 1);
    // Filled from row 0 of the grey picture, {0, 0, 0, 255}, so the copied 09080706 can't be
    // mistaken for the old contents.
    device.UploadTexture2D(DeviceTextureId{66}, 2, rows.data(), 16, 2, 2, 4, 1, 0, 0, 0);
    device.CopyTexture(DeviceTextureId{65}, DeviceTextureId{66});
    D3D12TextureRecord* linear = D3D12TextureManager::FindTextureRecordById(DeviceTextureId{66});
    ReportGLChildValue("familyCopy",
                       Hex(ReadD3D12Texture(device, linear->resource, DXGI_FORMAT_R8G8B8A8_UNORM, 1, 1, 4)));
    // 260 bytes are the 256-byte first row of the buffer plus one pixel of the second. Index 64 is
    // byte 256, the start of picture row 1, which holds grey 1 if the failed copy changed nothing.
    ReportGLChildValue(
        "untouchedSource",
        FirstPixel(ReadD3D12Texture(device, D3D12TextureManager::FindTextureRecordById(DeviceTextureId{60})->resource,
                                    DXGI_FORMAT_R8G8B8A8_UNORM, 1, 2, 260),
                   64));
    // Element 2, mip 1 of four mips is subresource 9: its bytes hold 0x21.
    std::vector<uint8_t> slices;
    // Laid out slice by slice, with the mips of a slice together: 64 + 16 + 4 + 1 = 85 pixels, or
    // 340 bytes per slice. Each byte names its origin as slice * 16 + mip, so slice 2, mip 1 is
    // 0x21.
    for (int slice = 0; slice < 3; ++slice)
        for (int mip = 0; mip < 4; ++mip)
            slices.insert(slices.end(), size_t((8 >> mip) * (8 >> mip) * 4), uint8_t(slice * 16 + mip));
    device.UploadTexture2DArray(DeviceTextureId{68}, slices.data(), slices.size() / 3, 8, 8, 3, 4, 4, 0, 0);
    const std::vector<uint8_t> blank(64, 0);
    // 4x4 is the size of mip 1 of an 8x8 texture, and the zeros make the copied 0x21 visible.
    device.UploadTexture2D(DeviceTextureId{69}, 2, blank.data(), blank.size(), 4, 4, 4, 1, 0, 0, 0);
    device.CopyTextureElement(DeviceTextureId{68}, 2, 1, 4, DeviceTextureId{69}, 0, 0, 1);
    ReportGLChildValue("element", Hex(ReadD3D12Texture(
                                      device, D3D12TextureManager::FindTextureRecordById(DeviceTextureId{69})->resource,
                                      DXGI_FORMAT_R8G8B8A8_UNORM, 1, 1, 4)));
    for (RenderSurfaceHandle* handle : {&target, &bgra, &many, &one, &halves})
        device.DestroyRenderSurface(handle);
    device.PresentFrame();
    device.Finish();
}
// Exercises compute buffers from creation to destruction. The order of the writes matters: the
// data goes in first, then the counter replaces one element of it.
void RunCompute(GfxDeviceD3D12& device)
{
    // A buffer is identified by the address in its handle, so three separate ints give three
    // identities; they have to live as long as the handles are used.
    int handles[3] = {};
    const ComputeBufferHandle counted = {&handles[0]};
    const ComputeBufferHandle plain = {&handles[1]};
    const ComputeBufferHandle raw = {&handles[2]};
    device.CreateComputeBuffer(counted, 4, 4, 2);
    device.CreateComputeBuffer(plain, 4, 4, 0);
    device.CreateComputeBuffer(raw, 8, 4, 1);
    const uint32_t values[4] = {1, 2, 3, 4};
    device.SetComputeBufferData(plain, values, sizeof(values));
    device.SetComputeBufferCounterValue(counted, 7);
    // Writes the counter at byte offset 4, the second element, turning 1 2 3 4 into 1 7 3 4.
    device.CopyComputeBufferCount(counted, plain, 4);
    // More asked for than the buffer holds: its 16 bytes only.
    std::vector<uint8_t> out(64, 0xEE);
    // Asks for 64 bytes of a 16-byte buffer. Bytes 16 and 63 are reported too and must still hold
    // 0xEE, printed as 238.
    device.GetComputeBufferData(plain, out.data(), out.size());
    uint32_t read[4];
    memcpy(read, out.data(), 16);
    ReportGLChildValue("computeData", std::to_string(read[0]) + " " + std::to_string(read[1]) + " " +
                                          std::to_string(read[2]) + " " + std::to_string(read[3]) + " " +
                                          std::to_string(out[16]) + " " + std::to_string(out[63]));
    ReportGLChildValue("nativePointers",
                       std::string(device.GetNativeBufferPointer({nullptr}) == nullptr ? "null" : "set") + " " +
                           (device.GetNativeBufferPointer(raw) != nullptr ? "set" : "null"));
    // A buffer that cannot be made keeps a record without a resource.
    int empty = 0;
    device.CreateComputeBuffer({&empty}, 0, 4, 0);
    // Both halves count: the record must be found, and its native pointer must be null.
    ReportGLChildValue(
        "unmade", FindComputeBuffer({&empty}) != nullptr && device.GetNativeBufferPointer({&empty}) == nullptr ? 1 : 0);
    device.DestroyComputeBuffer({&empty});
    device.DestroyComputeBuffer(raw);
    ReportGLChildValue("destroyed", device.GetNativeBufferPointer(raw) == nullptr ? 1 : 0);
    device.PresentFrame();
    device.Finish();
}
} // namespace

// The DISABLED_ prefix keeps this body out of ordinary runs, as it depends on the environment its
// parent sets up. Each run handles one scenario.
TEST(D3D12TextureChild, DISABLED_Scenario)
{
    SetupGLChildCommandLine();
    ApplyGfxDeviceCommandLine();
    const std::string scenario = getenv("SORVI_D3D12_SCENARIO");
    // Installed before any device exists, so that messages from device creation are covered as
    // well. The parent tests require that no "validation" value is reported.
    D3D12ValidationHook hook;
    ScopedSeamInstall<D3D12VulkanHookInterface> installHook(D3D12VulkanHookSeam(), &hook);
    // Declared before its installer, so at scope exit the installer is undone while the object
    // still exists.
    TestImageServices services;
    ScopedSeamInstall<GfxImageServicesInterface> installServices(GfxImageServicesSeam(), &services);
    // Creates the id map only if there is none, and remembers that, so a map belonging to someone
    // else is not destroyed at the end.
    const bool ownMap = GetGfxResourceIdMap() == nullptr;
    if (ownMap)
        CreateGfxResourceIdMap();
    if (scenario == "eviction")
    {
        ASSERT_TRUE(InitializeD3D12());
        // Lives outside the inner block because the manager keeps using it until its own
        // destructor has run. The block also ends the manager before CleanupD3D12.
        RecordingTextureMemory memory;
        {
            D3D12TextureManager textures(&memory);
            // Three split textures of 512x512 with 4 mips.
            D3D12_RESOURCE_DESC desc = {};
            desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
            desc.Width = 512;
            desc.Height = 512;
            desc.DepthOrArraySize = 1;
            desc.MipLevels = 4;
            desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
            desc.SampleDesc.Count = 1;
            // Deliberately not in ascending order. Heaps are numbered as they are made, two per
            // texture, so id 30 has heaps 1 and 2, id 10 has 3 and 4, and id 20 has 5 and 6;
            // evicting by key can thus be told from evicting by age.
            for (int id : {30, 10, 20})
            {
                ID3D12Resource* resource = nullptr;
                textures.CreateTextureResource(resource, DeviceTextureId{id}, desc, D3D12_SRV_DIMENSION_TEXTURE2D);
            }
            std::string placements;
            for (int id : {10, 20, 30})
                placements +=
                    std::to_string(D3D12TextureManager::FindTextureRecordById(DeviceTextureId{id})->placement);
            ReportGLChildValue("placements", placements);
            std::string sizes;
            // Prints heap sizes in tiles of 64 KiB.
            for (uint64_t bytes : memory.heapSizes)
                sizes += (sizes.empty() ? "" : " ") + std::to_string(bytes / 65536);
            ReportGLChildValue("heapTiles", sizes);
            ReportGLChildValue("creationMappings",
                               memory.mappings.size() >= 2 ? memory.mappings[0] + " " + memory.mappings[1] : "");
            // Drops the creation entries, so the count reported below covers the eviction alone.
            memory.mappings.clear();
            // 10 MiB over: two 8 MiB top mips go, in key order (heaps 3 and 5
            // belong to ids 10 and 20).
            memory.budget = 1024 * kMiB;
            // One 8 MiB mip would leave 2 MiB over, so a second one goes as well.
            memory.usage = memory.budget + 10 * kMiB;
            textures.EndFrame();
            ReportGLChildValue("evicted", memory.calls.empty() ? "" : memory.calls.back());
            ReportGLChildValue("evictedCount", textures.GetEvictedCount());
            ReportGLChildValue("unmapped", static_cast<long long>(memory.mappings.size()));
            // One wait is expected for the whole batch, not one per evicted texture.
            ReportGLChildValue("idleWaits", memory.idleWaits);
            // Still over budget, one left: the third goes, then nothing more.
            textures.EndFrame();
            // The scripted usage has not moved, so the manager is still over budget, but no top
            // mip is left. The number of calls stays at 2, which shows that no empty eviction is
            // issued.
            textures.EndFrame();
            ReportGLChildValue("allEvicted",
                               std::to_string(textures.GetEvictedCount()) + " " + std::to_string(memory.calls.size()));
            // 100 MiB of headroom restores nothing; 300 MiB restores until
            // 150 MiB are back (all three here).
            memory.usage = memory.budget - 100 * kMiB;
            textures.EndFrame();
            ReportGLChildValue("restoredAt100", std::to_string(textures.GetEvictedCount()));
            memory.usage = memory.budget - 300 * kMiB;
            textures.EndFrame();
            // One call brings back all three, 24 MiB in total, in the order they were evicted:
            // heaps 3 and 5, then 1.
            ReportGLChildValue("restored", memory.calls.back() + " / " + std::to_string(textures.GetEvictedCount()));
            for (int id : {10, 20, 30})
                textures.DeleteTexture(DeviceTextureId{id});

            // Sparse tiles: mapped once however often they are filled, a
            // tile never filled unmaps nothing, the last freed empties the
            // heap.
            memory.mappings.clear();
            // A tile of 128x128 pixels at 4 bytes is 64 KiB, so this texture is a grid of 4x4
            // tiles with coordinates 0 to 3.
            const SparseTextureInfo tile = textures.CreateSparseTexture(DeviceTextureId{40}, 512, 512, 4, 1, 0);
            ReportGLChildValue("tileSize", std::to_string(tile.tileWidth) + "x" + std::to_string(tile.tileHeight));
            const bool first = textures.MapSparseTile(DeviceTextureId{40}, 1, 2, 0, true) != nullptr;
            const bool again = textures.MapSparseTile(DeviceTextureId{40}, 1, 2, 0, true) != nullptr;
            // Tile (3, 3) has not been filled, so this must add no mapping entry; the count
            // reported next stays at 1.
            textures.MapSparseTile(DeviceTextureId{40}, 3, 3, 0, false);
            ReportGLChildValue("tileMappings", std::to_string(first && again ? 1 : 0) + " " +
                                                   std::to_string(memory.mappings.size()) + " " +
                                                   std::to_string(textures.GetTileHeapCount()));
            // Frees the one filled tile, which adds the second mapping entry and leaves no tile
            // heap, hence "2 0".
            textures.MapSparseTile(DeviceTextureId{40}, 1, 2, 0, false);
            textures.DeleteTexture(DeviceTextureId{40});
            ReportGLChildValue("tileHeapsAfter", std::to_string(memory.mappings.size()) + " " +
                                                     std::to_string(textures.GetTileHeapCount()));
        }
        CleanupD3D12();
    }
    else
    {
        GfxDevice* made = CreateGfxDeviceD3D12();
        ASSERT_NE(made, nullptr);
        auto* device = static_cast<GfxDeviceD3D12*>(made);
        // Any name not listed here ends up in the upload scenario, "uploads" included.
        if (scenario == "surfaces")
            RunSurfaces(*device);
        else if (scenario == "readback")
            RunReadback(*device);
        else if (scenario == "compute")
            RunCompute(*device);
        else
            RunUploads(*device);
        // The destructor is called by hand and the memory then goes back under its label. The
        // order is fixed, as LabelFree takes the storage in which the object lived.
        device->~GfxDeviceD3D12();
        LabelFree(device, kMemGfxDevice);
    }
    if (ownMap)
        DestroyGfxResourceIdMap();
}

TEST(D3D12TextureTest, UploadsFormatsPlacementAndSamplersOnLavapipe)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("D3D12TextureChild.DISABLED_Scenario", D3D12Environment("uploads"));
    // Stops here on a failed child and prints its output, since the values below mean little after
    // an early exit.
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
    EXPECT_EQ(r.Get("format14"), "14 87 87");
    EXPECT_EQ(r.Get("format10"), "10 71 72");
    EXPECT_EQ(r.Get("format200"), "-1 0 0");
    EXPECT_NE(r.output.find("Invalid argument passed to GetUploadFormat. Returning unknown\n"), std::string::npos);
    EXPECT_EQ(r.Get("supported"), "10");
    EXPECT_EQ(r.Get("bc1Record"), "1");
    EXPECT_EQ(r.Get("bc1Block"), "1f00e00755aa55aa");
    EXPECT_EQ(r.Get("refilledInPlace"), "1");
    EXPECT_EQ(r.Get("copyQueueUnused"), "1");
    EXPECT_NE(r.output.find("Texture upload refused: 16 bytes given, the mip chain needs 20 bytes per face or slice"),
              std::string::npos);
    EXPECT_EQ(r.Get("afterRefusal"), "1516171819"
                                     "1a1b1c");
    EXPECT_EQ(r.Get("refusedNew"), "1");
    EXPECT_EQ(r.Get("subData"), "1d1e1f20a1a2a3a4");
    EXPECT_NE(r.output.find("Incorrect texture dimension!"), std::string::npos);
    EXPECT_EQ(r.Get("wrongDimension"), "1");
    // Reads as slot:heap. 16 slots of 64 KiB fill a 1 MiB heap, so the last texture starts over at
    // slot 0 of heap 1.
    EXPECT_EQ(r.Get("smallSlots"), "0:0 1:0 2:0 3:0 4:0 5:0 6:0 7:0 8:0 9:0 10:0 11:0 12:0 13:0 14:0 15:0 0:1");
    EXPECT_EQ(r.Get("smallHeaps"), "2");
    EXPECT_EQ(r.Get("reusedSlot"), "3");
    EXPECT_EQ(r.Get("largePlacement"), "0");
    EXPECT_EQ(r.Get("sparse"), "1 1 none");
    EXPECT_EQ(r.Get("sharedSampler"), "1");
    EXPECT_EQ(r.Get("samplerCount"), "2");
    EXPECT_EQ(r.Get("negativeZeroBias"), "1");
    EXPECT_EQ(r.Get("countAfterDelete"), "0");
}

TEST(D3D12TextureTest, RenderSurfacesDrawTheirMipsResolveAndKeepTheirRecords)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("D3D12TextureChild.DISABLED_Scenario", D3D12Environment("surfaces"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
    EXPECT_EQ(r.Get("mipDraws"), "8");
    EXPECT_EQ(r.Get("lastMip"), "ff0000ff");
    EXPECT_EQ(r.Get("surfaceRecord"), "1");
    EXPECT_NE(r.output.find("RenderTexture: Resolving surfaces of different sizes."), std::string::npos);
    EXPECT_EQ(r.Get("unresolved"), "00ff00ff");
    EXPECT_EQ(r.Get("resolved"), "0000ffff");
    EXPECT_EQ(r.Get("depthDenied"), "1");
    EXPECT_EQ(r.Get("depthRecord"), "0");
    EXPECT_EQ(r.Get("recordsAfter"), "0");
    EXPECT_EQ(r.Get("eyes"), "2 2 1 1");
    EXPECT_EQ(r.Get("runtimeEye"), "00ffffff");
    EXPECT_EQ(r.Get("eyesReleased"), "2");
    EXPECT_EQ(r.Get("unorderedView"), "1");
    EXPECT_EQ(r.Get("unorderedClear"), "ffff00ff");
    // One byte per layer: three array slices, a space, then six cube faces. The trailing space
    // comes from the loop and belongs to the expected text.
    EXPECT_EQ(r.Get("layeredLastLevels"), "204060 20406080a0c0 ");
}

TEST(D3D12TextureTest, ReadbacksScreenshotsAndCopiesOfTheCurrentTarget)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("D3D12TextureChild.DISABLED_Scenario", D3D12Environment("readback"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
    // A render texture holds the picture's rows from the bottom, as the
    // output does: the target's first row (value 0) stays first.
    EXPECT_EQ(r.Get("screenshot"), "1");
    EXPECT_EQ(r.Get("screenshotRows"), "000000ff ffffffff");
    EXPECT_EQ(r.Get("readbackWhole"), "1");
    EXPECT_EQ(r.Get("readbackRows"), "000000ff ffffffff");
    EXPECT_EQ(r.Get("readbackPast"), "0");
    EXPECT_NE(r.output.find("[d3d12] attempting to ReadPixels outside of RenderTexture bounds! Reading (0, 0, 257, "
                            "256) from (256, 256)"),
              std::string::npos);
    EXPECT_EQ(r.Get("screenshotPast"), "0");
    // The message gives corners, not sizes: x 250 plus width 7 is printed as 257, and y 0 plus
    // height 1 as 1.
    EXPECT_NE(r.output.find("Reading (250, 0, 257, 1) from (256, 256)"), std::string::npos);
    EXPECT_EQ(r.Get("untouched"), "eeeeeeee");
    EXPECT_EQ(r.Get("bgra"), "ff0000ff");
    EXPECT_EQ(r.Get("samples"), "4080ffff 4080ffff ");
    EXPECT_NE(r.output.find("Graphics.CopyTexture could not find source D3D12 texture object. Maybe it is a "
                            "RenderTexture that is not created yet?"),
              std::string::npos);
    EXPECT_EQ(r.Get("grabDraws"), "1");
    EXPECT_EQ(r.Get("grabbed"), "003c0000003c003c");
    EXPECT_EQ(r.Get("familyCopy"), "09080706");
    EXPECT_EQ(r.Get("element"), "21212121");
    EXPECT_EQ(r.Get("untouchedSource"), "010101ff");
}

TEST(D3D12TextureTest, ComputeBuffersCountersAndTheirReadBack)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("D3D12TextureChild.DISABLED_Scenario", D3D12Environment("compute"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
    // The counter set to 7 lands at byte 4 of the other buffer.
    EXPECT_EQ(r.Get("computeData"), "1 7 3 4 238 238");
    EXPECT_EQ(r.Get("nativePointers"), "null set");
    EXPECT_EQ(r.Get("destroyed"), "1");
    EXPECT_EQ(r.Get("unmade"), "1");
    EXPECT_NE(r.output.find("d3d12: failed to create a compute buffer of size 0 [0x80070057]\n"), std::string::npos);
}

TEST(D3D12TextureTest, TopMipsOfSplitTexturesAreEvictedAndRestoredByTheBudget)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("D3D12TextureChild.DISABLED_Scenario", D3D12Environment("eviction"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
    EXPECT_EQ(r.Get("placements"), "111");
    // Per texture: mip 0's 128 tiles, then the other mips' 32 + 8 + 1.
    EXPECT_EQ(r.Get("heapTiles"), "128 41 128 41 128 41");
    // Mip 0 is mapped as one region to the first heap; the two other standard mips and the packed
    // tile are three regions in the second. Keeping mip 0 in a heap of its own is what lets it be
    // evicted alone.
    EXPECT_EQ(r.Get("creationMappings"), "1@1 3@2");
    EXPECT_EQ(r.Get("evicted"), "evict 3 5");
    EXPECT_EQ(r.Get("evictedCount"), "2");
    EXPECT_EQ(r.Get("unmapped"), "2");
    EXPECT_EQ(r.Get("idleWaits"), "1");
    EXPECT_EQ(r.Get("allEvicted"), "3 2");
    EXPECT_EQ(r.Get("restoredAt100"), "3");
    EXPECT_EQ(r.Get("restored"), "resident 3 5 1 / 0");
    EXPECT_EQ(r.Get("tileSize"), "128x128");
    EXPECT_EQ(r.Get("tileMappings"), "1 1 1");
    EXPECT_EQ(r.Get("tileHeapsAfter"), "2 0");
}

TEST(D3D12SamplerTest, DescriptionsFollowTheKey)
{
    D3D12SamplerKey key;
    key.filter = 2;
    key.flags = D3D12SamplerKey::kComparison;
    // 0x94 is a comparing filter, linear within a mip and point between mips.
    EXPECT_EQ(int(BuildSamplerDesc(key).Filter), 0x94);
    // Depth is reversed, so a comparing sampler passes on strictly nearer
    // (greater) depths; every sampler reaches down to the lowest LOD.
    EXPECT_EQ(BuildSamplerDesc(key).ComparisonFunc, D3D12_COMPARISON_FUNC_GREATER);
    EXPECT_EQ(BuildSamplerDesc(key).MinLOD, -3.402823466e38f);
    EXPECT_EQ(BuildSamplerDesc(key).MaxLOD, 3.402823466e38f);
    key.flags |= D3D12SamplerKey::kComparisonOff;
    // Both flags are set now and the off flag wins: 0x15 lacks the comparison bit 0x80. It is also
    // linear between mips, where 0x94 was not.
    EXPECT_EQ(int(BuildSamplerDesc(key).Filter), 0x15);
    key.flags = 0;
    key.anisotropy = 1;
    // An anisotropy of 1 does not count as anisotropic filtering and gives the same filter as
    // before; 4 does, and is passed on as the maximum.
    EXPECT_EQ(int(BuildSamplerDesc(key).Filter), 0x15);
    key.anisotropy = 4;
    EXPECT_EQ(BuildSamplerDesc(key).Filter, D3D12_FILTER_ANISOTROPIC);
    EXPECT_EQ(BuildSamplerDesc(key).MaxAnisotropy, 4u);
    key.wrap = 1;
    EXPECT_EQ(BuildSamplerDesc(key).AddressU, D3D12_TEXTURE_ADDRESS_MODE_CLAMP);
    D3D12SamplerKey positive;
    D3D12SamplerKey negative;
    negative.mipBias = -0.0f;
    // Floats treat -0.0f and 0.0f as equal, yet keys that differ in this way must not be, or the
    // two samplers would share a descriptor.
    EXPECT_FALSE(positive == negative);
}

TEST(D3D12TextureRecordPoolTest, PagesOf255AndTheFreedRecordFirst)
{
    TextureRecordPool pool;
    std::vector<D3D12TextureRecord*> records;
    // A page holds 255 records, so the 256th is the one that opens the second page.
    for (int i = 0; i < 256; ++i)
        records.push_back(pool.AllocateRecord());
    EXPECT_EQ(pool.GetPageCount(), 2u);
    pool.FreeRecord(records[17]);
    // The freed record comes back at the same address, so the list still names each live record
    // once and the loop below frees none of them twice.
    EXPECT_EQ(pool.AllocateRecord(), records[17]);
    EXPECT_EQ(pool.GetPageCount(), 2u);
    for (D3D12TextureRecord* record : records)
        pool.FreeRecord(record);
}

TEST(D3D12TextureNameTest, KindsNameTheirSizes)
{
    // The layer count is added for the array kind alone: 12 layers give "x12", while the 1 of a
    // plain texture and the 6 of a cube are left out.
    EXPECT_EQ(MakeTextureName(D3D12TextureKind::k2D, DeviceTextureId{7}, 64, 32, 1), "Texture2D-7-64x32");
    EXPECT_EQ(MakeTextureName(D3D12TextureKind::kCubeArray, DeviceTextureId{2}, 16, 16, 12),
              "TextureCubeArray-2-16x16x12");
    EXPECT_EQ(MakeTextureName(D3D12TextureKind::kCube, DeviceTextureId{3}, 8, 8, 6), "TextureCube-3-8x8");
}

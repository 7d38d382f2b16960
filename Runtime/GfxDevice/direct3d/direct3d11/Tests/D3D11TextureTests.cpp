#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Math/Half.h"
#include "Runtime/Foundation/ModuleSlots/Tests/ActiveColorSpaceTestSupport.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/GfxImageServices.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/direct3d/D3DTextureUpload.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Bootstrap.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Textures.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/Tests/D3D11TestSupport.h"
#include "Runtime/GfxDevice/direct3d12/Tests/D3D12TestSupport.h"

namespace
{
// Sizes and conversions of the formats the scenarios upload: Alpha8 (1),
// RGBA32 (4), BGRA32 (14), DXT1 (10) and DXT5 (12). The stand-in
// decompressor paints every pixel 10 20 30 ff.
class TestImageServices final : public GfxImageServicesInterface
{
public:
    uint32_t CalculateImageSize(int width, int height, int format) override
    {
        if (format == 10 || format == 12)
            return uint32_t((width + 3) / 4 * ((height + 3) / 4) * (format == 10 ? 8 : 16));
        return uint32_t(RowBytes(width, format) * height);
    }
    bool IsCompressedFormat(int format) override { return format == 10 || format == 12; }
    bool ConvertPixels(int sourceFormat, const void* source, int sourceRowBytes, int destinationFormat,
                       void* destination, int destinationRowBytes, int width, int height) override
    {
        if (RowBytes(1, sourceFormat) != 4 || RowBytes(1, destinationFormat) != 4)
            return false;
        const bool swap = sourceFormat != destinationFormat;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto* in = static_cast<const uint8_t*>(source) + y * sourceRowBytes + x * 4;
                auto* out = static_cast<uint8_t*>(destination) + y * destinationRowBytes + x * 4;
                const uint8_t pixel[4] = {in[swap ? 2 : 0], in[1], in[swap ? 0 : 2], in[3]};
                memcpy(out, pixel, 4);
            }
        return true;
    }
    bool CanDecompress() override { return true; }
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
    int RowBytes(int width, int format) override
    {
        if (format == 10 || format == 12)
            return (width + 3) / 4 * (format == 10 ? 8 : 16);
        return format == 1 ? width : format == 4 || format == 14 ? width * 4 : 0;
    }
};

std::string Bytes(const uint8_t* bytes, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += (i != 0 ? " " : "") + std::to_string(bytes[i]);
    return text;
}

// Rows of one subresource of a 2D or 3D texture, read through a staging
// copy: rowBytes of each of rows rows of each of slices slices.
std::vector<uint8_t> ReadSubresource(ID3D11Resource* resource, UINT subresource, UINT rowBytes, UINT rows,
                                     UINT slices = 1)
{
    ID3D11Device* device = GetD3D11Device();
    ID3D11DeviceContext* context = GetD3D11Context();
    ID3D11Resource* staging = nullptr;
    D3D11_RESOURCE_DIMENSION dimension = D3D11_RESOURCE_DIMENSION_UNKNOWN;
    resource->GetType(&dimension);
    if (dimension == D3D11_RESOURCE_DIMENSION_TEXTURE3D)
    {
        D3D11_TEXTURE3D_DESC desc = {};
        static_cast<ID3D11Texture3D*>(resource)->GetDesc(&desc);
        desc = {desc.Width, desc.Height,           desc.Depth, desc.MipLevels, desc.Format, D3D11_USAGE_STAGING,
                0,          D3D11_CPU_ACCESS_READ, 0};
        device->CreateTexture3D(&desc, nullptr, reinterpret_cast<ID3D11Texture3D**>(&staging));
    }
    else
    {
        D3D11_TEXTURE2D_DESC desc = {};
        static_cast<ID3D11Texture2D*>(resource)->GetDesc(&desc);
        desc.Usage = D3D11_USAGE_STAGING;
        desc.BindFlags = 0;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        desc.MiscFlags = 0;
        device->CreateTexture2D(&desc, nullptr, reinterpret_cast<ID3D11Texture2D**>(&staging));
    }
    std::vector<uint8_t> bytes;
    if (staging == nullptr)
        return bytes;
    context->CopySubresourceRegion(staging, subresource, 0, 0, 0, resource, subresource, nullptr);
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    if (SUCCEEDED(context->Map(staging, subresource, D3D11_MAP_READ, 0, &mapped)))
    {
        for (UINT slice = 0; slice < slices; ++slice)
            for (UINT row = 0; row < rows; ++row)
            {
                const auto* in =
                    static_cast<const uint8_t*>(mapped.pData) + slice * mapped.DepthPitch + row * mapped.RowPitch;
                bytes.insert(bytes.end(), in, in + rowBytes);
            }
        context->Unmap(staging, subresource);
    }
    staging->Release();
    return bytes;
}

std::string ViewKind(DeviceTextureId id)
{
    const D3D11TextureEntry* entry = FindD3D11TextureEntry(id);
    if (entry == nullptr || entry->view == nullptr)
        return "none";
    D3D11_SHADER_RESOURCE_VIEW_DESC desc = {};
    entry->view->GetDesc(&desc);
    return std::to_string(desc.ViewDimension);
}

ID3D11Resource* ResourceOf(DeviceTextureId id)
{
    const D3D11TextureEntry* entry = FindD3D11TextureEntry(id);
    return entry != nullptr ? entry->resource : nullptr;
}

// 4 x 4 RGBA pixels and their 2 x 2 mip, every byte numbered by its place
// plus a base.
std::vector<uint8_t> NumberedPixels(size_t count, uint8_t base)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(base + i);
    return bytes;
}
} // namespace

// The texture scenarios on the real device: each reports what it read back.
TEST(D3D11TextureChild, DISABLED_Textures)
{
    SetupGLChildCommandLine();
    ApplyGfxDeviceCommandLine();
    D3D12ValidationHook hook;
    ScopedSeamInstall<D3D12VulkanHookInterface> installHook(D3D12VulkanHookSeam(), &hook);
    TestImageServices services;
    ScopedSeamInstall<GfxImageServicesInterface> installServices(GfxImageServicesSeam(), &services);
    GfxDevice* made = CreateD3D11GfxDevice();
    ReportGLChildValue("made", made != nullptr ? 1 : 0);
    if (made == nullptr)
        return;
    GfxDeviceD3D11& device = *static_cast<GfxDeviceD3D11*>(made);
    GraphicsCaps& caps = GetGraphicsCaps();

    // RGBA32 goes to the device as it is, both mips at once; a region is
    // written into mip 0 afterwards.
    const std::vector<uint8_t> rgba = NumberedPixels(4 * 4 * 4 + 2 * 2 * 4, 0);
    device.UploadTexture2D(DeviceTextureId{1}, 2, rgba.data(), rgba.size(), 4, 4, 4, 2, 0, 0, 0);
    const uint8_t marked[4] = {200, 201, 202, 203};
    device.UploadTextureSubData2D(DeviceTextureId{1}, marked, 4, 0, 1, 2, 1, 1, 4, 0);
    const std::vector<uint8_t> mip0 = ReadSubresource(ResourceOf(DeviceTextureId{1}), 0, 16, 4);
    const std::vector<uint8_t> mip1 = ReadSubresource(ResourceOf(DeviceTextureId{1}), 1, 8, 2);
    ReportGLChildValue("rgba", mip0.size() == 64 && mip1.size() == 16
                                   ? Bytes(&mip0[2 * 16], 8) + " | " + Bytes(&mip1[12], 4)
                                   : std::string("unread"));
    ReportGLChildValue("rgbaView", ViewKind(DeviceTextureId{1}));

    // BGRA32 goes through a staging texture of its substitute, B8G8R8A8.
    const std::vector<uint8_t> bgra = NumberedPixels(2 * 2 * 4, 50);
    device.UploadTexture2D(DeviceTextureId{2}, 2, bgra.data(), bgra.size(), 2, 2, 14, 1, 0, 0, 0);
    const std::vector<uint8_t> bgraRead = ReadSubresource(ResourceOf(DeviceTextureId{2}), 0, 8, 2);
    ReportGLChildValue("bgra", bgraRead == bgra ? 1 : 0);

    // DXT1 of two mips: made with its data; uploaded again into the same
    // resource, its 2 x 2 mip lands through a 4 x 4 staging texture of two
    // mips.
    const std::vector<uint8_t> dxt1 = NumberedPixels(16, 1);
    const std::vector<uint8_t> dxt1Again = NumberedPixels(16, 100);
    device.UploadTexture2D(DeviceTextureId{3}, 2, dxt1.data(), dxt1.size(), 4, 4, 10, 2, 0, 0, 0);
    const std::vector<uint8_t> firstBlocks = ReadSubresource(ResourceOf(DeviceTextureId{3}), 1, 8, 1);
    device.UploadTexture2D(DeviceTextureId{3}, 2, dxt1Again.data(), dxt1Again.size(), 4, 4, 10, 2, 0, 0, 1);
    const std::vector<uint8_t> againBlocks = ReadSubresource(ResourceOf(DeviceTextureId{3}), 1, 8, 1);
    ReportGLChildValue("dxt1", Bytes(firstBlocks.data(), firstBlocks.size()) + " | " +
                                   Bytes(againBlocks.data(), againBlocks.size()));

    // DXT5 the device cannot sample is decompressed into RGBA32, with the
    // warning once per upload.
    const bool dxt5Supported = caps.supportsTextureFormat[12];
    caps.supportsTextureFormat[12] = false;
    const std::vector<uint8_t> dxt5(16 + 16, 7);
    device.UploadTexture2D(DeviceTextureId{4}, 2, dxt5.data(), dxt5.size(), 4, 4, 12, 2, 0, 0, 0);
    device.UploadTexture2D(DeviceTextureId{4}, 2, dxt5.data(), dxt5.size(), 4, 4, 12, 2, 0, 0, 0);
    caps.supportsTextureFormat[12] = dxt5Supported;
    const std::vector<uint8_t> decoded = ReadSubresource(ResourceOf(DeviceTextureId{4}), 1, 8, 2);
    ReportGLChildValue("dxt5", Bytes(decoded.data(), decoded.size() >= 8 ? 8 : 0) + " format " +
                                   std::to_string(FindD3D11TextureEntry(DeviceTextureId{4})->format));

    // A cube of 16 with three mips where 8 is the largest: 8 with two mips,
    // each face from its own second mip (face f, mip m bytes are 10f + m).
    const int32_t maxCube = caps.maxCubeMapSize;
    caps.maxCubeMapSize = 8;
    const size_t faceBytes = (16 * 16 + 8 * 8 + 4 * 4) * 4;
    std::vector<uint8_t> cube(faceBytes * 6);
    for (int face = 0; face < 6; ++face)
    {
        uint8_t* at = cube.data() + faceBytes * face;
        memset(at, 10 * face, 16 * 16 * 4);
        memset(at + 16 * 16 * 4, 10 * face + 1, 8 * 8 * 4);
        memset(at + (16 * 16 + 8 * 8) * 4, 10 * face + 2, 4 * 4 * 4);
    }
    device.UploadTextureCube(DeviceTextureId{5}, cube.data(), cube.size(), faceBytes, 16, 4, 3, 0, 0);
    std::string cubeRead = "none";
    if (ID3D11Resource* resource = ResourceOf(DeviceTextureId{5}))
    {
        D3D11_TEXTURE2D_DESC desc = {};
        static_cast<ID3D11Texture2D*>(resource)->GetDesc(&desc);
        const std::vector<uint8_t> face1 = ReadSubresource(resource, 1 * 2 + 0, 4, 1);
        const std::vector<uint8_t> face5Mip1 = ReadSubresource(resource, 5 * 2 + 1, 4, 1);
        cubeRead = std::to_string(desc.Width) + "x" + std::to_string(desc.MipLevels) + " " +
                   std::to_string(face1.empty() ? -1 : face1[0]) + " " +
                   std::to_string(face5Mip1.empty() ? -1 : face5Mip1[0]);
    }
    ReportGLChildValue("cube", cubeRead + " view " + ViewKind(DeviceTextureId{5}));
    caps.maxCubeMapSize = 4096;
    const uint8_t unread = 0;
    device.UploadTextureCube(DeviceTextureId{6}, &unread, 0, 8192 * 8192 * 4, 8192, 4, 1, 0, 0);
    ReportGLChildValue(
        "largeCube",
        ResourceOf(DeviceTextureId{6}) == nullptr && FindD3D11TextureEntry(DeviceTextureId{6}) == nullptr ? 1 : 0);
    caps.maxCubeMapSize = maxCube;

    // A 2 x 2 x 2 volume, a two-slice array and a cube array, each read at
    // its last slice or face.
    const std::vector<uint8_t> volume = NumberedPixels(2 * 2 * 2 * 4, 0);
    device.UploadTexture3D(DeviceTextureId{7}, volume.data(), volume.size(), 2, 2, 2, 4, 1, 0);
    const std::vector<uint8_t> volumeRead = ReadSubresource(ResourceOf(DeviceTextureId{7}), 0, 8, 2, 2);
    ReportGLChildValue("volume", std::to_string(volumeRead == volume) + " view " + ViewKind(DeviceTextureId{7}));
    const std::vector<uint8_t> slices = NumberedPixels(2 * 2 * 4 * 2, 0);
    device.UploadTexture2DArray(DeviceTextureId{8}, slices.data(), 16, 2, 2, 2, 4, 1, 0, 0);
    const std::vector<uint8_t> slice1 = ReadSubresource(ResourceOf(DeviceTextureId{8}), 1, 8, 2);
    ReportGLChildValue("array",
                       Bytes(slice1.data(), slice1.size() >= 4 ? 4 : 0) + " view " + ViewKind(DeviceTextureId{8}));
    const std::vector<uint8_t> faces = NumberedPixels(4 * 6, 0);
    device.UploadTextureCubeArray(DeviceTextureId{9}, faces.data(), 4, 1, 1, 4, 1, 0, 0);
    const std::vector<uint8_t> face5 = ReadSubresource(ResourceOf(DeviceTextureId{9}), 5, 4, 1);
    ReportGLChildValue("cubeArray", Bytes(face5.data(), face5.size()) + " view " + ViewKind(DeviceTextureId{9}));

    // A native view under another id shares the resource and is left alone
    // when the id goes.
    device.RegisterNativeTexture(DeviceTextureId{50}, FindD3D11TextureEntry(DeviceTextureId{2})->view, 0);
    const bool shared = device.GetNativeTexturePointer(DeviceTextureId{50}) == ResourceOf(DeviceTextureId{2});
    device.UnregisterNativeTexture(DeviceTextureId{50});
    const bool stillThere = ReadSubresource(ResourceOf(DeviceTextureId{2}), 0, 8, 2) == bgra;
    ReportGLChildValue("native", std::to_string(shared) + std::to_string(stillThere) +
                                     std::to_string(device.GetNativeTexturePointer(DeviceTextureId{50}) == nullptr));

    // A larger second upload goes into the first size's resource, whose mips
    // take nothing that does not fit.
    const std::vector<uint8_t> larger = NumberedPixels(8 * 8 * 4 + 4 * 4 * 4, 90);
    device.UploadTexture2D(DeviceTextureId{1}, 2, larger.data(), larger.size(), 8, 8, 4, 2, 0, 0, 0);
    ReportGLChildValue("larger", std::to_string(ReadSubresource(ResourceOf(DeviceTextureId{1}), 1, 8, 2) == mip1));

    // Deleting removes the entry; unknown ids do nothing.
    device.DeleteTexture(DeviceTextureId{1});
    device.DeleteTexture(DeviceTextureId{999});
    device.SetTextureName(DeviceTextureId{999}, "none");
    device.UploadTextureSubData2D(DeviceTextureId{999}, marked, 4, 0, 0, 0, 1, 1, 4, 0);
    ReportGLChildValue("deleted", FindD3D11TextureEntry(DeviceTextureId{1}) == nullptr ? 1 : 0);

    // Views must fit their resource.
    D3D11_SHADER_RESOURCE_VIEW_DESC flat = {};
    flat.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    flat.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    flat.Texture2D = {0, 1};
    ID3D11ShaderResourceView* view = nullptr;
    const HRESULT onVolume = GetD3D11Device()->CreateShaderResourceView(ResourceOf(DeviceTextureId{7}), &flat, &view);
    flat.Texture2D = {2, 1};
    const HRESULT pastMips = GetD3D11Device()->CreateShaderResourceView(ResourceOf(DeviceTextureId{4}), &flat, &view);
    flat.Texture2D = {0, ~0u};
    const HRESULT allMips = GetD3D11Device()->CreateShaderResourceView(ResourceOf(DeviceTextureId{4}), &flat, &view);
    if (SUCCEEDED(allMips))
        view->Release();
    ReportGLChildValue("views", std::to_string(onVolume == E_INVALIDARG) + std::to_string(pastMips == E_INVALIDARG) +
                                    std::to_string(allMips == S_OK));

    DeleteGfxDevice(made);
    ReportGLChildValue("cleaned", GetD3D11Device() == nullptr ? 1 : 0);
    if (D3D12ValidationHook::messages.load() != 0)
        ReportGLChildValue("validation", static_cast<long long>(D3D12ValidationHook::messages.load()));
}

TEST(D3D11TextureTest, TexturesReachTheDeviceDirectlyOrThroughStaging)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("D3D11TextureChild.DISABLED_Textures", D3D12Environment("textures", ""));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_EQ(r.Get("made"), "1") << r.output;
    // Row 2 of mip 0 with the written pixel at x 1; the last pixel of mip 1.
    EXPECT_EQ(r.Get("rgba"), "32 33 34 35 200 201 202 203 | 76 77 78 79");
    EXPECT_EQ(r.Get("rgbaView"), "4");
    EXPECT_EQ(r.Get("bgra"), "1");
    EXPECT_EQ(r.Get("dxt1"), "9 10 11 12 13 14 15 16 | 108 109 110 111 112 113 114 115");
    EXPECT_EQ(r.Get("dxt5"), "16 32 48 255 16 32 48 255 format 28");
    size_t warnings = 0;
    for (size_t at = r.output.find("WARNING: DXT texture format is not supported, decompressing texture\n");
         at != std::string::npos; at = r.output.find("WARNING: DXT texture format", at + 1))
        ++warnings;
    EXPECT_EQ(warnings, 2u);
    EXPECT_EQ(r.Get("cube"), "8x2 11 52 view 9");
    EXPECT_EQ(r.Get("largeCube"), "1");
    EXPECT_NE(r.output.find("Failed to create cubemap because it is too large for the GPU.\n\tMax cubemap size "
                            "supported by hardware: 4096\n\tCubemap size: 8192\n"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.Get("volume"), "1 view 8");
    EXPECT_EQ(r.Get("array"), "16 17 18 19 view 5");
    EXPECT_EQ(r.Get("cubeArray"), "20 21 22 23 view 10");
    EXPECT_EQ(r.Get("native"), "111");
    EXPECT_EQ(r.Get("larger"), "1");
    EXPECT_EQ(r.Get("deleted"), "1");
    EXPECT_EQ(r.Get("views"), "111");
    EXPECT_EQ(r.Get("cleaned"), "1");
    EXPECT_FALSE(r.Has("validation")) << r.output;
}

namespace
{
RenderTargetSetup Targets(RenderSurface* color, RenderSurface* depth, int32_t slice = 0)
{
    RenderTargetSetup setup = {};
    setup.color[0] = color;
    setup.depth = depth;
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    setup.depthSlice = slice;
    return setup;
}

std::string FirstPixel(DeviceTextureId id, UINT subresource = 0)
{
    ID3D11Resource* resource = ResourceOf(id);
    if (resource == nullptr)
        return "none";
    const std::vector<uint8_t> bytes = ReadSubresource(resource, subresource, 4, 1);
    return bytes.size() == 4 ? Bytes(bytes.data(), 4) : std::string("unread");
}
} // namespace

// Render surfaces on the real device: cleared through their binding and read
// back through their texture entries.
TEST(D3D11TextureChild, DISABLED_Surfaces)
{
    SetupGLChildCommandLine();
    ApplyGfxDeviceCommandLine();
    D3D12ValidationHook hook;
    ScopedSeamInstall<D3D12VulkanHookInterface> installHook(D3D12VulkanHookSeam(), &hook);
    GfxDevice* made = CreateD3D11GfxDevice();
    ReportGLChildValue("made", made != nullptr ? 1 : 0);
    if (made == nullptr)
        return;
    GfxDeviceD3D11& device = *static_cast<GfxDeviceD3D11*>(made);
    const ColorRGBA red = {1, 0, 0, 1};
    const ColorRGBA green = {0, 1, 0, 1};
    const ColorRGBA blue = {0, 0, 1, 1};

    // A colour and a depth surface bound together and cleared.
    RenderSurfaceHandle color = device.CreateRenderColorSurface(DeviceTextureId{20}, 4, 4, 1, 1, 2, 0, 0);
    RenderSurfaceHandle depth = device.CreateRenderDepthSurface(DeviceTextureId{}, 4, 4, 1, 1, 2, 2, 0);
    RenderTargetSetup setup = Targets(color.object, depth.object);
    device.SetRenderTargets(&setup);
    device.Clear(7, &green, 1, 0);
    ReportGLChildValue("bound", std::to_string(device.GetActiveRenderColorSurface(0).object == color.object) +
                                    std::to_string(device.GetBoundDepthStencilView() != nullptr) + " " +
                                    FirstPixel(DeviceTextureId{20}));

    // 8 samples asked: 4 made; cleared blue and resolved into one sample.
    RenderSurfaceHandle msaa = device.CreateRenderColorSurface(DeviceTextureId{21}, 64, 64, 8, 1, 2, 0, 0);
    RenderSurfaceHandle resolved = device.CreateRenderColorSurface(DeviceTextureId{22}, 64, 64, 1, 1, 2, 0, 0);
    setup = Targets(msaa.object, nullptr);
    device.SetRenderTargets(&setup);
    device.Clear(1, &blue, 1, 0);
    device.ResolveColorSurface(msaa, resolved);
    device.ResolveColorSurface(msaa, color);
    ReportGLChildValue("msaa", std::to_string(msaa.object->samples) + " " + FirstPixel(DeviceTextureId{22}));

    // Every slice of an array cleared blue, then slice 3 alone red.
    RenderSurfaceHandle array = device.CreateRenderColorSurface(DeviceTextureId{23}, 2, 2, 1, 4, 5, 0, 0);
    setup = Targets(array.object, nullptr, -1);
    device.SetRenderTargets(&setup);
    device.Clear(1, &blue, 1, 0);
    setup = Targets(array.object, nullptr, 3);
    device.SetRenderTargets(&setup);
    device.Clear(1, &red, 1, 0);
    ReportGLChildValue("slices", FirstPixel(DeviceTextureId{23}, 2) + " | " + FirstPixel(DeviceTextureId{23}, 3));

    // Destroying the bound surface binds the back buffer, which clears.
    setup = Targets(color.object, depth.object);
    device.SetRenderTargets(&setup);
    device.DestroyRenderSurface(&color);
    device.Clear(1, &red, 1, 0);
    uint8_t pixel[4] = {};
    device.CaptureScreenshot(0, 0, 1, 1, pixel);
    ReportGLChildValue("destroyed", std::to_string(device.GetActiveRenderColorSurface(0).object->backBuffer) + " " +
                                        std::to_string(FindD3D11TextureEntry(DeviceTextureId{20}) == nullptr) + " " +
                                        Bytes(pixel, 4));
    // Read-back of a 4 x 4 target, inside and past its bounds.
    RenderSurfaceHandle small = device.CreateRenderColorSurface(DeviceTextureId{30}, 4, 4, 1, 1, 2, 0, 0);
    setup = Targets(small.object, nullptr);
    device.SetRenderTargets(&setup);
    device.Clear(1, &green, 1, 0);
    std::vector<uint8_t> rgbaImage(4 * 4 * 4);
    GfxImageDestination image = {rgbaImage.data(), 4, 4, 16, 4};
    const bool inside = device.ReadbackImage(&image, 0, 0, 4, 4, 0, 0);
    const bool outside = device.ReadbackImage(&image, 1, 0, 4, 4, 0, 0);
    ReportGLChildValue("readback", std::to_string(inside) + std::to_string(outside) + " " + Bytes(&rgbaImage[60], 4));

    // A B8G8R8A8 target cleared red with a blue pixel in its first row, read
    // into RGB24: a render texture holds the picture's rows from the bottom,
    // as the image does, so the blue pixel stays first.
    RenderSurfaceHandle bgraTarget = device.CreateRenderColorSurface(DeviceTextureId{31}, 4, 4, 1, 1, 2, 20, 0);
    setup = Targets(bgraTarget.object, nullptr);
    device.SetRenderTargets(&setup);
    device.Clear(1, &red, 1, 0);
    const uint8_t blueBGRA[4] = {255, 0, 0, 255};
    device.UploadTextureSubData2D(DeviceTextureId{31}, blueBGRA, 4, 0, 0, 0, 1, 1, 14, 0);
    std::vector<uint8_t> rgbImage(4 * 4 * 3);
    image = {rgbImage.data(), 4, 4, 12, 3};
    const bool bgraRead = device.ReadbackImage(&image, 0, 0, 4, 4, 0, 0);
    ReportGLChildValue("bgraReadback",
                       std::to_string(bgraRead) + " " + Bytes(&rgbImage[0], 3) + " | " + Bytes(&rgbImage[36], 3));

    // Copies: R8G8B8A8 into B8G8R8A8 is refused, into its sRGB twin made.
    const std::vector<uint8_t> linearPixels = NumberedPixels(4 * 4 * 4, 0);
    device.UploadTexture2D(DeviceTextureId{32}, 2, linearPixels.data(), linearPixels.size(), 4, 4, 4, 1, 0, 0, 0);
    device.UploadTexture2D(DeviceTextureId{33}, 2, linearPixels.data(), linearPixels.size(), 4, 4, 14, 1, 0, 0, 0);
    const std::vector<uint8_t> zeros(4 * 4 * 4, 0);
    device.UploadTexture2D(DeviceTextureId{34}, 2, zeros.data(), zeros.size(), 4, 4, 4, 1, 0, 0, 1);
    device.CopyTexture(DeviceTextureId{32}, DeviceTextureId{33});
    device.CopyTexture(DeviceTextureId{32}, DeviceTextureId{34});
    ReportGLChildValue("copied",
                       std::to_string(ReadSubresource(ResourceOf(DeviceTextureId{34}), 0, 16, 4) == linearPixels));

    // The bound depth resolved into the texture of a 16-bit twin: cleared
    // to the near plane, it reads the bound surface's far plane after the
    // resolve; a surface of another size is left alone. Depth is reversed:
    // the far plane is stored as 0, the near one as 0xFFFF.
    RenderSurfaceHandle bound = device.CreateRenderDepthSurface(DeviceTextureId{35}, 4, 4, 1, 1, 2, 1, 0);
    RenderSurfaceHandle twin = device.CreateRenderDepthSurface(DeviceTextureId{36}, 4, 4, 1, 1, 2, 1, 0);
    RenderSurfaceHandle larger = device.CreateRenderDepthSurface(DeviceTextureId{37}, 8, 8, 1, 1, 2, 1, 0);
    for (RenderSurfaceHandle* cleared : {&twin, &larger, &bound})
    {
        setup = Targets(small.object, cleared->object);
        device.SetRenderTargets(&setup);
        device.Clear(2, &green, cleared == &bound ? 1.0f : 0.0f, 0);
    }
    device.ResolveDepthIntoTexture(small, twin);
    device.ResolveDepthIntoTexture(small, larger);
    const std::vector<uint8_t> resolvedDepth = ReadSubresource(ResourceOf(DeviceTextureId{36}), 0, 8, 4);
    const std::vector<uint8_t> untouched = ReadSubresource(ResourceOf(DeviceTextureId{37}), 0, 16, 8);
    ReportGLChildValue("depthResolve", std::to_string(resolvedDepth == std::vector<uint8_t>(32, 0)) +
                                           std::to_string(untouched == std::vector<uint8_t>(128, 255)));

    // Surfaces standing in for the back buffer take its bindings until one
    // of them is destroyed; then the swap chain's buffer draws again.
    RenderSurfaceHandle standIn = device.CreateRenderColorSurface(DeviceTextureId{38}, 4, 4, 1, 1, 2, 0, 0);
    RenderSurfaceHandle standInDepth = device.CreateRenderDepthSurface(DeviceTextureId{}, 4, 4, 1, 1, 2, 2, 0);
    device.SetBackBufferColorDepthSurface(standIn.object, standInDepth.object);
    setup = Targets(device.GetBackBufferColorSurface().object, device.GetBackBufferDepthSurface().object);
    device.SetRenderTargets(&setup);
    device.Clear(3, &blue, 1, 0);
    const std::string drawnIn = FirstPixel(DeviceTextureId{38});
    device.DestroyRenderSurface(&standIn);
    device.Clear(1, &green, 1, 0);
    device.CaptureScreenshot(0, 0, 1, 1, pixel);
    ReportGLChildValue("standIn", drawnIn + " | " + Bytes(pixel, 4));
    device.DestroyRenderSurface(&standInDepth);

    // Eight resolve sizes fill the cache; after size 1 is used again, a
    // ninth replaces size 2, the least recently used.
    GfxDeviceD3D11::ResolveTexture* entries[9] = {};
    for (int32_t size = 1; size <= 8; ++size)
        entries[size] = device.RequestResolveTexture(size, size, 0, false);
    const bool reused = device.RequestResolveTexture(1, 1, 0, false) == entries[1];
    GfxDeviceD3D11::ResolveTexture* ninth = device.RequestResolveTexture(9, 9, 0, false);
    ReportGLChildValue("resolveCache", std::to_string(reused) + std::to_string(ninth == entries[2]) +
                                           std::to_string(ninth != nullptr && ninth->width == 9));

    for (RenderSurfaceHandle* handle : {&depth, &msaa, &resolved, &array, &small, &bgraTarget, &bound, &twin, &larger})
        device.DestroyRenderSurface(handle);
    DeleteGfxDevice(made);
    ReportGLChildValue("cleaned", GetD3D11Device() == nullptr ? 1 : 0);
    if (D3D12ValidationHook::messages.load() != 0)
        ReportGLChildValue("validation", static_cast<long long>(D3D12ValidationHook::messages.load()));
}

TEST(D3D11TextureTest, RenderSurfacesBindClearResolveAndGiveWayToTheBackBuffer)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("D3D11TextureChild.DISABLED_Surfaces", D3D12Environment("surfaces", ""));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_EQ(r.Get("made"), "1") << r.output;
    EXPECT_EQ(r.Get("bound"), "11 0 255 0 255");
    EXPECT_EQ(r.Get("msaa"), "4 0 0 255 255");
    EXPECT_NE(r.output.find("RenderTexture's (64 x 64) anti-aliasing changed from 8 to 4 due hardware limitations."),
              std::string::npos);
    EXPECT_NE(r.output.find("RenderTexture: Resolving surfaces of different sizes."), std::string::npos);
    EXPECT_EQ(r.Get("slices"), "0 0 255 255 | 255 0 0 255");
    EXPECT_NE(r.output.find("RenderTexture warning: Destroying active render texture. Switching to backbuffer."),
              std::string::npos);
    EXPECT_EQ(r.Get("destroyed"), "1 1 255 0 0 255");
    EXPECT_EQ(r.Get("readback"), "10 0 255 0 255");
    EXPECT_NE(r.output.find("[d3d11] attempting to ReadPixels outside of RenderTexture bounds! Reading (1, 0, 5, 4) "
                            "from (4, 4)"),
              std::string::npos);
    EXPECT_EQ(r.Get("bgraReadback"), "1 0 0 255 | 255 0 0");
    EXPECT_NE(r.output.find("Graphics.CopyTexture can only copy between same texture format groups (d3d11 base "
                            "formats: src=27 dst=90)"),
              std::string::npos);
    EXPECT_EQ(r.Get("copied"), "1");
    EXPECT_EQ(r.Get("depthResolve"), "11");
    EXPECT_EQ(r.Get("standIn"), "0 0 255 255 | 0 255 0 255");
    EXPECT_EQ(r.Get("resolveCache"), "111");
    EXPECT_EQ(r.Get("cleaned"), "1");
    EXPECT_FALSE(r.Has("validation")) << r.output;
}

namespace
{
// Runs one of this file's child scenarios: it must exit cleanly under the
// validation layer, make its device and clean it up.
GLChildResult RunCleanChild(const std::string& test, const std::string& scenario)
{
    const GLChildResult r = RunGLChildTest("D3D11TextureChild.DISABLED_" + test, D3D12Environment(scenario, ""));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
    EXPECT_EQ(r.Get("made"), "1") << r.output;
    EXPECT_EQ(r.Get("cleaned"), "1");
    return r;
}
} // namespace

namespace
{
// The first pixel of each level of a 4 x 4 texture's slice with three
// levels, " | " between them.
std::string LevelPixels(DeviceTextureId id, UINT slice = 0)
{
    return FirstPixel(id, slice * 3 + 1) + " | " + FirstPixel(id, slice * 3 + 2);
}

std::string RowOf(ID3D11Resource* resource, UINT subresource, UINT rowBytes)
{
    const std::vector<uint8_t> bytes = ReadSubresource(resource, subresource, rowBytes, 1);
    return bytes.size() == rowBytes ? Bytes(bytes.data(), rowBytes) : std::string("unread");
}
} // namespace

// Mips of render surfaces and of layer textures, and copies of surfaces
// under texture ids of their own.
TEST(D3D11TextureChild, DISABLED_SurfaceMips)
{
    D3D11ChildDevice child;
    GfxDeviceD3D11* made = child.Get();
    if (made == nullptr)
        return;
    GfxDeviceD3D11& device = *made;
    const ColorRGBA red = {1, 0, 0, 1};
    const ColorRGBA green = {0, 1, 0, 1};
    const ColorRGBA blue = {0, 0, 1, 1};

    // An automatic-mip surface gets its levels when another target replaces
    // it, not while it is drawn into.
    RenderSurfaceHandle autoMips = device.CreateRenderColorSurface(DeviceTextureId{40}, 4, 4, 1, 1, 2, 0, 0x82);
    RenderSurfaceHandle plain = device.CreateRenderColorSurface(DeviceTextureId{41}, 4, 4, 1, 1, 2, 0, 0);
    RenderTargetSetup setup = Targets(autoMips.object, nullptr);
    device.SetRenderTargets(&setup);
    device.Clear(1, &green, 1, 0);
    setup = Targets(plain.object, nullptr);
    device.SetRenderTargets(&setup);
    ReportGLChildValue("leftOnce", LevelPixels(DeviceTextureId{40}));
    setup = Targets(autoMips.object, nullptr);
    device.SetRenderTargets(&setup);
    device.Clear(1, &red, 1, 0);
    const std::string whileBound = FirstPixel(DeviceTextureId{40}, 1);
    setup = Targets(plain.object, nullptr);
    device.SetRenderTargets(&setup);
    ReportGLChildValue("leftAgain", whileBound + " / " + LevelPixels(DeviceTextureId{40}));

    // Without the automatic flag the levels wait for an explicit request.
    RenderSurfaceHandle manual = device.CreateRenderColorSurface(DeviceTextureId{42}, 4, 4, 1, 1, 2, 0, 0x2);
    setup = Targets(manual.object, nullptr);
    device.SetRenderTargets(&setup);
    device.Clear(1, &blue, 1, 0);
    setup = Targets(plain.object, nullptr);
    device.SetRenderTargets(&setup);
    const std::string beforeRequest = FirstPixel(DeviceTextureId{42}, 2);
    device.GenerateRenderSurfaceMips(manual);
    ReportGLChildValue("manual",
                       std::to_string(beforeRequest != "0 0 255 255") + " " + LevelPixels(DeviceTextureId{42}));

    // A multisampled surface resolved into an automatic-mip one fills its
    // levels too.
    RenderSurfaceHandle samples = device.CreateRenderColorSurface(DeviceTextureId{44}, 4, 4, 4, 1, 2, 0, 0);
    RenderSurfaceHandle resolved = device.CreateRenderColorSurface(DeviceTextureId{45}, 4, 4, 1, 1, 2, 0, 0x82);
    setup = Targets(samples.object, nullptr);
    device.SetRenderTargets(&setup);
    device.Clear(1, &blue, 1, 0);
    device.ResolveColorSurface(samples, resolved);
    ReportGLChildValue("resolvedMips", LevelPixels(DeviceTextureId{45}));
    setup = Targets(plain.object, nullptr);
    device.SetRenderTargets(&setup);

    // A copy of a surface under its own id samples the same texture and
    // outlives the surface it came from.
    RenderSurfaceHandle copy{device.CreateRenderSurfaceCopyWithTexture(DeviceTextureId{43}, autoMips.object)};
    const bool shared = ResourceOf(DeviceTextureId{43}) == ResourceOf(DeviceTextureId{40});
    device.DestroyRenderSurface(&autoMips);
    ReportGLChildValue("copy", std::to_string(shared) + " " + FirstPixel(DeviceTextureId{43}));
    device.DestroyRenderSurface(&copy);
    ReportGLChildValue("copyGone", FindD3D11TextureEntry(DeviceTextureId{43}) == nullptr ? 1 : 0);

    // The layer's own: two slices of three levels, slice 0 black on the left
    // and white on the right, slice 1 red; box filtering halves each level.
    ID3D11Device* layer = GetD3D11Device();
    ID3D11DeviceContext* context = GetD3D11Context();
    D3D11_TEXTURE2D_DESC desc = {4,
                                 4,
                                 3,
                                 2,
                                 DXGI_FORMAT_R8G8B8A8_UNORM,
                                 {1, 0},
                                 D3D11_USAGE_DEFAULT,
                                 D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE,
                                 0,
                                 D3D11_RESOURCE_MISC_GENERATE_MIPS};
    ID3D11Texture2D* texture = nullptr;
    ID3D11Texture2D* unflagged = nullptr;
    layer->CreateTexture2D(&desc, nullptr, &texture);
    desc.MiscFlags = 0;
    layer->CreateTexture2D(&desc, nullptr, &unflagged);
    std::vector<uint8_t> halves(4 * 4 * 4), reds(4 * 4 * 4), level(2 * 2 * 4, 7);
    for (size_t i = 0; i < 16; ++i)
    {
        const uint8_t value = (i % 4) < 2 ? 0 : 255;
        const uint8_t pixel[4] = {value, value, value, 255};
        const uint8_t redPixel[4] = {255, 0, 0, 255};
        memcpy(&halves[i * 4], pixel, 4);
        memcpy(&reds[i * 4], redPixel, 4);
    }
    ID3D11ShaderResourceView* views[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        ID3D11Texture2D* target = i == 0 ? texture : unflagged;
        context->UpdateSubresource(target, 0, nullptr, halves.data(), 16, 0);
        context->UpdateSubresource(target, 1, nullptr, level.data(), 8, 0);
        context->UpdateSubresource(target, 3, nullptr, reds.data(), 16, 0);
        layer->CreateShaderResourceView(target, nullptr, &views[i]);
        context->GenerateMips(views[i]);
    }
    ReportGLChildValue("layerMips", RowOf(texture, 1, 8) + " | " + RowOf(texture, 2, 4) + " | " + RowOf(texture, 4, 4) +
                                        " | " + RowOf(texture, 5, 4));
    ReportGLChildValue("unflagged", RowOf(unflagged, 1, 4));
    for (IUnknown* object : {static_cast<IUnknown*>(views[0]), static_cast<IUnknown*>(views[1]),
                             static_cast<IUnknown*>(texture), static_cast<IUnknown*>(unflagged)})
        object->Release();
    for (RenderSurfaceHandle* handle : {&plain, &manual, &samples, &resolved})
        device.DestroyRenderSurface(handle);
}

TEST(D3D11TextureTest, SurfaceMipsAreDrawnWhenLeftOrAskedAndCopiesKeepTheirTexture)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunCleanChild("SurfaceMips", "mips");
    EXPECT_EQ(r.Get("leftOnce"), "0 255 0 255 | 0 255 0 255");
    EXPECT_EQ(r.Get("leftAgain"), "0 255 0 255 / 255 0 0 255 | 255 0 0 255");
    EXPECT_EQ(r.Get("manual"), "1 0 0 255 255 | 0 0 255 255");
    EXPECT_EQ(r.Get("resolvedMips"), "0 0 255 255 | 0 0 255 255");
    EXPECT_EQ(r.Get("copy"), "1 255 0 0 255");
    EXPECT_EQ(r.Get("copyGone"), "1");
    // The middle of black and white: 127 or 128 by the filter's rounding.
    const std::string mips = r.Get("layerMips");
    EXPECT_TRUE(mips == "0 0 0 255 255 255 255 255 | 128 128 128 255 | 255 0 0 255 | 255 0 0 255" ||
                mips == "0 0 0 255 255 255 255 255 | 127 127 127 255 | 255 0 0 255 | 255 0 0 255")
        << mips;
    EXPECT_EQ(r.Get("unflagged"), "7 7 7 7");
}

namespace
{
// The first two pixels of the first row of a 2 x 2 half-float texture as
// bytes (x 255, rounded).
std::string HalfPixels(DeviceTextureId id)
{
    ID3D11Resource* resource = ResourceOf(id);
    if (resource == nullptr)
        return "none";
    const std::vector<uint8_t> bytes = ReadSubresource(resource, 0, 16, 1);
    if (bytes.size() != 16)
        return "unread";
    uint8_t values[8];
    for (int i = 0; i < 8; ++i)
    {
        uint16_t half = 0;
        memcpy(&half, &bytes[size_t(i) * 2], 2);
        values[i] = static_cast<uint8_t>(std::lround(HalfToFloat(half) * 255.0f));
    }
    return Bytes(values, 8);
}
} // namespace

// Grabs of a rectangle of the bound target: copied between formats of one
// size, drawn into another format, resolved first when multisampled.
TEST(D3D11TextureChild, DISABLED_Grabs)
{
    D3D11ChildDevice child;
    GfxDeviceD3D11* made = child.Get();
    if (made == nullptr)
        return;
    GfxDeviceD3D11& device = *made;
    // A 4 x 4 target whose pixel (column c, row r from the top) is
    // (16 r + 4 c, 100, 200, 255).
    RenderSurfaceHandle target = device.CreateRenderColorSurface(DeviceTextureId{50}, 4, 4, 1, 1, 2, 0, 0);
    std::vector<uint8_t> pixels(4 * 4 * 4);
    for (int i = 0; i < 16; ++i)
    {
        const uint8_t pixel[4] = {static_cast<uint8_t>(i * 4), 100, 200, 255};
        memcpy(&pixels[size_t(i) * 4], pixel, 4);
    }
    device.UploadTextureSubData2D(DeviceTextureId{50}, pixels.data(), pixels.size(), 0, 0, 0, 4, 4, 4, 0);
    RenderTargetSetup setup = Targets(target.object, nullptr);
    device.SetRenderTargets(&setup);
    const RectInt viewport = {0, 0, 3, 3};
    device.SetViewport(&viewport);

    // (1, 1, 2, 2) from the bottom: rows 1 and 2 from the top, columns 1, 2.
    RenderSurfaceHandle same = device.CreateRenderColorSurface(DeviceTextureId{51}, 2, 2, 1, 1, 2, 0, 0);
    device.GrabIntoRenderTexture(same, RenderSurfaceHandle{}, 1, 1, 2, 2);
    RenderSurfaceHandle half = device.CreateRenderColorSurface(DeviceTextureId{52}, 2, 2, 1, 1, 2, 2, 0);
    device.GrabIntoRenderTexture(half, RenderSurfaceHandle{}, 1, 1, 2, 2);
    RectInt after = {};
    device.GetViewport(&after);
    ReportGLChildValue("grabbed",
                       RowOf(ResourceOf(DeviceTextureId{51}), 0, 8) + " / " + HalfPixels(DeviceTextureId{52}));
    ReportGLChildValue("restored", std::to_string(device.GetActiveRenderColorSurface(0).object == target.object) +
                                       std::to_string(after.width) + std::to_string(after.height));

    // A multisampled target cleared green is resolved before the draw.
    RenderSurfaceHandle msaa = device.CreateRenderColorSurface(DeviceTextureId{53}, 4, 4, 4, 1, 2, 0, 0);
    setup = Targets(msaa.object, nullptr);
    device.SetRenderTargets(&setup);
    const ColorRGBA green = {0, 1, 0, 1};
    device.Clear(1, &green, 1, 0);
    device.GrabIntoRenderTexture(half, RenderSurfaceHandle{}, 1, 1, 2, 2);
    ReportGLChildValue("resolved", HalfPixels(DeviceTextureId{52}));
    // A rectangle past the target, or the bound target itself, is left
    // alone.
    device.GrabIntoRenderTexture(same, RenderSurfaceHandle{}, 3, 3, 2, 2);
    device.GrabIntoRenderTexture(msaa, RenderSurfaceHandle{}, 0, 0, 2, 2);
    // So is a multisampled destination (a copy cannot change the sample
    // count): the validation layer sees no such copy.
    setup = Targets(target.object, nullptr);
    device.SetRenderTargets(&setup);
    device.GrabIntoRenderTexture(msaa, RenderSurfaceHandle{}, 0, 0, 4, 4);
    ReportGLChildValue("outside", RowOf(ResourceOf(DeviceTextureId{51}), 0, 4));

    for (RenderSurfaceHandle* handle : {&target, &same, &half, &msaa})
        device.DestroyRenderSurface(handle);
}

TEST(D3D11TextureTest, GrabsCopyOrDrawTheBoundTargetsRectangle)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunCleanChild("Grabs", "grabs");
    EXPECT_EQ(r.Get("grabbed"), "20 100 200 255 24 100 200 255 / 20 100 200 255 24 100 200 255");
    EXPECT_EQ(r.Get("restored"), "133");
    EXPECT_EQ(r.Get("resolved"), "0 255 0 255 0 255 0 255");
    EXPECT_EQ(r.Get("outside"), "20 100 200 255");
}

// A back buffer smaller than its window: the engine draws into an
// intermediate surface of the window's size, which reaches the swap chain's
// buffer when the frame is presented (not for PresentFrameEx(-1)).
TEST(D3D11TextureChild, DISABLED_Intermediate)
{
    D3D11ChildDevice child;
    GfxDeviceD3D11* made = child.Get();
    if (made == nullptr)
        return;
    GfxDeviceD3D11& device = *made;
    SwapChainParams params = {nullptr, 0, 1920, 1080, 1280, 720};
    int32_t values[3] = {};
    const bool set = device.SetWindowSwapChain(&params, values);
    DXGI_SWAP_CHAIN_DESC desc = {};
    device.GetSwapChain()->GetDesc(&desc);
    const RenderSurface* records[2] = {device.GetBackBufferColorSurface().object,
                                       device.GetBackBufferDepthSurface().object};
    ReportGLChildValue("sizes", std::to_string(set) + std::to_string(device.UsesIntermediate()) + " " +
                                    std::to_string(records[0]->width) + "x" + std::to_string(records[0]->height) + " " +
                                    std::to_string(records[1]->width) + "x" + std::to_string(records[1]->height) + " " +
                                    std::to_string(desc.BufferDesc.Width) + "x" +
                                    std::to_string(desc.BufferDesc.Height));
    ID3D11Texture2D* buffer = nullptr;
    device.GetSwapChain()->GetBuffer(0, SORVI_IID(ID3D11Texture2D), reinterpret_cast<void**>(&buffer));
    const ColorRGBA red = {1, 0, 0, 1};
    const ColorRGBA green = {0, 1, 0, 1};
    device.Clear(1, &red, 1, 0);
    device.PresentFrameEx(0);
    const std::string presented = RowOf(buffer, 0, 4);
    device.Clear(1, &green, 1, 0);
    device.PresentFrameEx(-1);
    // An eye's back buffer is the intermediate surface too.
    RenderSurfaceHandle other = device.CreateRenderColorSurface(DeviceTextureId{60}, 4, 4, 1, 1, 2, 0, 0);
    RenderTargetSetup setup = Targets(other.object, nullptr);
    device.SetRenderTargets(&setup);
    device.SetStereoEyeBackBuffer(1);
    uint8_t pixel[4] = {};
    device.CaptureScreenshot(1919, 1079, 1, 1, pixel);
    device.DestroyRenderSurface(&other);
    ReportGLChildValue("presented", presented + " / " + RowOf(buffer, 0, 4) + " / " + Bytes(pixel, 4));
    buffer->Release();

    // Equal sizes draw into the swap chain's buffer itself; full screen is
    // recorded on the swap chain and taken back.
    params = {nullptr, 0, 640, 480, 640, 480};
    params.shellFlags[0] = 1;
    device.SetWindowSwapChain(&params, values);
    BOOL fullscreen[2] = {};
    device.GetSwapChain()->GetFullscreenState(&fullscreen[0], nullptr);
    params.shellFlags[0] = 0;
    device.SetWindowSwapChain(&params, values);
    device.GetSwapChain()->GetFullscreenState(&fullscreen[1], nullptr);
    device.GetSwapChain()->GetBuffer(0, SORVI_IID(ID3D11Texture2D), reinterpret_cast<void**>(&buffer));
    device.Clear(1, &green, 1, 0);
    ReportGLChildValue("direct", std::to_string(device.UsesIntermediate()) + " " + RowOf(buffer, 0, 4) + " " +
                                     std::to_string(fullscreen[0]) + std::to_string(fullscreen[1]));
    buffer->Release();
    // No stereo swap chain without IDXGIFactory2: the request fails and the
    // swap chain stays as it was.
    IDXGISwapChain* before = device.GetSwapChain();
    params = {nullptr, 0, 800, 600, 800, 600};
    params.shellFlags[1] = 1;
    const bool stereo = device.SetWindowSwapChain(&params, values);
    device.GetSwapChain()->GetDesc(&desc);
    ReportGLChildValue("stereo", std::to_string(stereo) + std::to_string(device.GetSwapChain() == before) + " " +
                                     std::to_string(desc.BufferDesc.Width));
}

TEST(D3D11TextureTest, SmallerBackBuffersDrawThroughAnIntermediateSurface)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunCleanChild("Intermediate", "intermediate");
    EXPECT_EQ(r.Get("sizes"), "11 1920x1080 1920x1080 1280x720");
    EXPECT_EQ(r.Get("presented"), "255 0 0 255 / 255 0 0 255 / 0 255 0 255");
    EXPECT_EQ(r.Get("direct"), "0 0 255 0 255 10");
    EXPECT_EQ(r.Get("stereo"), "01 640");
}

// The swap chain's buffer in the project's colour space, known only after
// the device was made (as the player loads its settings): sRGB in a linear
// one, from the next mode of the same size on, written encoded through its
// primary view and unconverted through the second, through a resize too.
int s_ColorSpace = 0;

TEST(D3D11TextureChild, DISABLED_BackBufferViews)
{
    ScopedActiveColorSpaceQuery colorSpace([]() { return s_ColorSpace; });
    D3D11ChildDevice child;
    GfxDeviceD3D11* made = child.Get();
    if (made == nullptr)
        return;
    GfxDeviceD3D11& device = *made;
    s_ColorSpace = strcmp(getenv("SORVI_D3D12_SCENARIO"), "linear") == 0 ? 1 : 0;
    ID3D11DeviceContext* context = GetD3D11Context();
    const FLOAT half[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    const ColorRGBA grey = {0.5f, 0.5f, 0.5f, 1.0f};
    const struct
    {
        const char* step;
        int32_t width;
        int32_t height;
    } steps[] = {{"sameSize", 640, 480}, {"resized", 320, 200}};
    for (const auto& step : steps)
    {
        SwapChainParams params = {nullptr, 0, step.width, step.height, step.width, step.height};
        int32_t values[3] = {};
        device.SetWindowSwapChain(&params, values);
        DXGI_SWAP_CHAIN_DESC desc = {};
        device.GetSwapChain()->GetDesc(&desc);
        ID3D11Texture2D* buffer = nullptr;
        device.GetSwapChain()->GetBuffer(0, SORVI_IID(ID3D11Texture2D), reinterpret_cast<void**>(&buffer));
        std::string written;
        device.Clear(1, &grey, 1, 0);
        written += RowOf(buffer, 0, 4) + " / ";
        context->ClearRenderTargetView(device.GetBackBufferUnconvertedView(), half);
        written += RowOf(buffer, 0, 4);
        ReportGLChildValue(step.step, std::to_string(desc.BufferDesc.Format) + " " +
                                          std::to_string(device.GetBackBufferColorSurface().object->flags & 4) + " " +
                                          std::to_string(device.GetBackBufferShaderView() != nullptr) + " " + written);
        buffer->Release();
    }
}

TEST(D3D11TextureTest, TheBackBufferFollowsTheColourSpaceWithAnUnconvertedViewBeside)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    // Format, sRGB flag, shader view, then the bytes of 0.5 grey cleared by
    // the device and through the unconverted view.
    const struct
    {
        const char* space;
        const char* expected;
    } cases[] = {{"linear", "29 4 1 188 188 188 255 / 128 128 128 255"},
                 {"gamma", "28 0 1 128 128 128 255 / 128 128 128 255"}};
    for (const auto& c : cases)
    {
        const GLChildResult r = RunGLChildTest("D3D11TextureChild.DISABLED_BackBufferViews", D3D12Environment(c.space));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
        EXPECT_EQ(r.Get("sameSize"), c.expected) << c.space;
        EXPECT_EQ(r.Get("resized"), c.expected) << c.space;
    }
}

// The upload decisions and conversions the Direct3D devices share.
TEST(D3DTextureUploadTest, ClassificationDecompressionAndUsageModeConversion)
{
    TestImageServices services;
    ScopedSeamInstall<GfxImageServicesInterface> install(GfxImageServicesSeam(), &services);
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool saved[3] = {caps.supportsTextureFormat[4], caps.supportsTextureFormat[10],
                           caps.supportsTextureFormat[12]};
    caps.supportsTextureFormat[4] = true;
    caps.supportsTextureFormat[10] = true;
    caps.supportsTextureFormat[12] = false;
    struct Case
    {
        int32_t format;
        int32_t usage;
        bool blocks;
        bool decompress;
        int32_t usageAfter;
    };
    const Case cases[] = {
        {10, 0, true, false, 0},                          // supported blocks stay blocks
        {10, 2, false, true, 2},                          // RGBM data is decoded on the CPU
        {12, 0, false, true, 0},                          // unsupported blocks are decompressed
        {4, 2, false, false, 2}, {4, 1, false, false, 0}, // other modes become 0
    };
    for (const Case& c : cases)
    {
        int32_t usage = c.usage;
        const TextureUploadClass use = ClassifyTextureUpload(c.format, usage);
        EXPECT_EQ(use.copyAsBlocks, c.blocks) << c.format << " " << c.usage;
        EXPECT_EQ(use.decompress, c.decompress) << c.format << " " << c.usage;
        EXPECT_EQ(usage, c.usageAfter) << c.format << " " << c.usage;
    }

    // A 2 x 2 level decompresses into a scratch image of 4 x 4, rows of the
    // real width; RGBM scales colour by 5 x alpha / 510 and makes it opaque.
    std::vector<uint8_t> scratch;
    int32_t rowBytes = 0;
    const uint8_t block[16] = {};
    EXPECT_EQ(DecompressToScratch(2, 2, 12, block, 0, scratch, rowBytes), 4);
    EXPECT_EQ(scratch.size(), 64u);
    EXPECT_EQ(rowBytes, 8);
    EXPECT_EQ(DecompressToScratch(2, 2, 12, block, 2, scratch, rowBytes), 4);
    EXPECT_EQ(Bytes(scratch.data(), 4), "40 80 120 255");

    // Usage mode 0 changes nothing; mode 2 decodes in a 32-bit destination.
    uint8_t destination[4] = {1, 2, 3, 4};
    const uint8_t source[4] = {100, 10, 0, 102};
    EXPECT_FALSE(ConvertForUsageMode(destination, 4, source, 4, 4, 4, 0, 1, 1, scratch, rowBytes));
    EXPECT_EQ(Bytes(destination, 4), "1 2 3 4");
    EXPECT_TRUE(ConvertForUsageMode(destination, 4, source, 4, 4, 4, 2, 1, 1, scratch, rowBytes));
    EXPECT_EQ(Bytes(destination, 4), "100 10 0 255");
    caps.supportsTextureFormat[4] = saved[0];
    caps.supportsTextureFormat[10] = saved[1];
    caps.supportsTextureFormat[12] = saved[2];
}

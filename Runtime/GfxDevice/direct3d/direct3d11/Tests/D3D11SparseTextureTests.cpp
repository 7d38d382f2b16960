// Sparse textures of the Direct3D 11 device (lavapipe, validation layer).
// Our layer has no tiled resources, so the device refuses them there; the
// tile calls are checked against a tier-2 double of the tiled interfaces that
// records them (textures, views and pools are the layer's own objects).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/Core/GfxImageServices.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11SparseTextures.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Textures.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/Tests/D3D11TestSupport.h"

namespace
{
constexpr int32_t kRGB24 = 3;
constexpr int32_t kRGBA32 = 4;

// RGB24 and RGBA32 only; RGB24 becomes RGBA32 with an opaque alpha.
class TestImageServices final : public GfxImageServicesInterface
{
public:
    // Counts a single level of tightly packed rows, without mips: 128 x 128 in RGB24 gives 384 *
    // 128 = 49152 bytes.
    uint32_t CalculateImageSize(int width, int height, int format) override
    {
        return uint32_t(RowBytes(width, format) * height);
    }
    bool IsCompressedFormat(int) override { return false; }
    bool ConvertPixels(int sourceFormat, const void* source, int sourceRowBytes, int destinationFormat,
                       void* destination, int destinationRowBytes, int width, int height) override
    {
        // Any other pair is refused, so a conversion the tests do not expect shows up as a
        // failure.
        if (sourceFormat != kRGB24 || destinationFormat != kRGBA32)
            return false;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                // Source and destination step by their own row pitch, so padded rows keep their
                // place while a texel goes from 3 bytes to 4.
                const auto* in = static_cast<const uint8_t*>(source) + y * sourceRowBytes + x * 3;
                auto* out = static_cast<uint8_t*>(destination) + y * destinationRowBytes + x * 4;
                const uint8_t pixel[4] = {in[0], in[1], in[2], 255};
                memcpy(out, pixel, 4);
            }
        return true;
    }
    bool CanDecompress() override { return false; }
    bool Decompress(int, int, int, int, const void*, void*) override { return false; }
    // Any format other than RGB24 counts as 4 bytes a texel.
    int RowBytes(int width, int format) override { return format == kRGB24 ? width * 3 : width * 4; }
};

// Both doubles append here, so the order of calls across device and context is kept. TakeCalls
// empties it.
std::vector<std::string> s_Calls;

// long long holds a UINT, a flag and the -1 for a missing offset alike, so one helper can print
// them together.
std::string Text(std::initializer_list<long long> values, const char* separator = ",")
{
    std::string text;
    for (long long value : values)
        text += (text.empty() ? "" : separator) + std::to_string(value);
    return text;
}

// A double on the test's stack: no other interfaces, no counting.
template <class Interface> class StackDouble : public Interface
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are constant and nothing is ever deleted, so code that takes and drops references
    // cannot destroy an object that lives on the stack.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

// 128 x 128 tiles; a 1024 x 1024 texture of five mips has four standard
// mips (64 + 16 + 4 + 1 tiles) and one tile of packed mips.
class TiledDeviceDouble final : public StackDouble<ID3D11Device2>
{
public:
    HRESULT STDMETHODCALLTYPE CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                                           ID3D11Buffer** buffer) override
    {
        // Logged before the flags are cleared, so the text shows the description the device asked
        // for.
        s_Calls.push_back("pool " + Text({desc->ByteWidth, desc->MiscFlags, desc->BindFlags}));
        D3D11_BUFFER_DESC plain = *desc;
        // The layer has no tile pools, so it gets an ordinary buffer of the same size in place of
        // one. The flag exists only in the log.
        plain.MiscFlags = 0;
        const HRESULT result = GetD3D11Device()->CreateBuffer(&plain, data, buffer);
        // Kept without a reference of its own; whoever uses it past the texture's deletion must
        // take one first.
        pool = *buffer;
        return result;
    }
    HRESULT STDMETHODCALLTYPE CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                                              ID3D11Texture2D** texture) override
    {
        s_Calls.push_back("texture " + Text({desc->Width, desc->Height, desc->MipLevels, desc->Format, desc->BindFlags,
                                             desc->MiscFlags}));
        D3D11_TEXTURE2D_DESC plain = *desc;
        // As with the pool, the tiled flag is logged and then dropped, because the layer can make
        // just the plain texture.
        plain.MiscFlags = 0;
        return GetD3D11Device()->CreateTexture2D(&plain, data, texture);
    }
    HRESULT STDMETHODCALLTYPE CreateShaderResourceView(ID3D11Resource* resource,
                                                       const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                                       ID3D11ShaderResourceView** view) override
    {
        return GetD3D11Device()->CreateShaderResourceView(resource, desc, view);
    }
    // Gives the same answer whatever the resource, so it fits only the 1024 x 1024, five mip
    // texture of RunOnDouble. The packed mips are described as 4 standard mips, 1 packed mip, 1
    // tile for it, starting at tile 85 of the 86.
    void STDMETHODCALLTYPE GetResourceTiling(ID3D11Resource*, UINT* tileCount, D3D11_PACKED_MIP_DESC* packedMips,
                                             D3D11_TILE_SHAPE* shape, UINT* tilingCount, UINT,
                                             D3D11_SUBRESOURCE_TILING* tilings) override
    {
        *tileCount = 86;
        *packedMips = {4, 1, 1, 85};
        *shape = {128, 128, 1};
        // One entry is written, that of mip 0 with 1024 / 128 = 8 tiles each way, and only if the
        // caller made room for it.
        if (*tilingCount > 0)
            *tilings = {8, 8, 1, 0};
    }
    ID3D11Buffer* pool = nullptr;
};

class TiledContextDouble final : public StackDouble<ID3D11DeviceContext2>
{
public:
    void STDMETHODCALLTYPE UpdateSubresource(ID3D11Resource*, UINT subresource, const D3D11_BOX* box, const void*,
                                             UINT rowPitch, UINT) override
    {
        // The pitch is that of the converted data: a 64 texel row arrives as 192 bytes of RGB24
        // and is logged as 256. The last number tells whether a box was given, 0 meaning the whole
        // mip.
        s_Calls.push_back("mip " + Text({subresource, rowPitch, box != nullptr}));
    }
    // Only the first region and the first range are logged, which is enough while the device
    // passes one of each. The offsets may be null, logged as -1; the starts, sizes, flags and
    // counts are read without a check.
    HRESULT STDMETHODCALLTYPE UpdateTileMappings(ID3D11Resource*, UINT regionCount,
                                                 const D3D11_TILED_RESOURCE_COORDINATE* starts,
                                                 const D3D11_TILE_REGION_SIZE* sizes, ID3D11Buffer* pool,
                                                 UINT rangeCount, const UINT* rangeFlags, const UINT* offsets,
                                                 const UINT* counts, UINT flags) override
    {
        // (x, y, z, subresource) tiles pool? range-flag offset count flags
        s_Calls.push_back("map " + Text({starts->X, starts->Y, starts->Z, starts->Subresource}) + " " +
                          Text({regionCount, sizes->NumTiles, pool != nullptr, rangeCount, rangeFlags[0],
                                offsets != nullptr ? (long long)offsets[0] : -1LL, counts[0], flags},
                               " "));
        return S_OK;
    }
    void STDMETHODCALLTYPE UpdateTiles(ID3D11Resource*, const D3D11_TILED_RESOURCE_COORDINATE* start,
                                       const D3D11_TILE_REGION_SIZE* size, const void* data, UINT flags) override
    {
        // The first and last texels of the tile's 64 KiB.
        const auto* bytes = static_cast<const uint8_t*>(data);
        // A tile is 128 * 128 * 4 = 65536 bytes and the data must hold them all, since the last
        // four are read. Checking both ends shows that the conversion reached the final row.
        s_Calls.push_back("tile " + Text({start->X, start->Y, start->Subresource, size->NumTiles, flags}) + " " +
                          Text({bytes[0], bytes[1], bytes[2], bytes[3]}) + " " +
                          Text({bytes[65532], bytes[65533], bytes[65534], bytes[65535]}));
    }
    HRESULT STDMETHODCALLTYPE ResizeTilePool(ID3D11Buffer*, UINT64 bytes) override
    {
        s_Calls.push_back("resize " + std::to_string(bytes));
        // The plain buffer behind the pool keeps its size; reporting success is enough for the
        // caller to go on and map tiles beyond the old end.
        return S_OK;
    }
};

// Empties the log as it reads, so each reported value holds the calls made since the one before.
// Nothing called gives an empty text.
std::string TakeCalls()
{
    std::string text;
    for (const std::string& call : s_Calls)
        text += (text.empty() ? "" : "|") + call;
    s_Calls.clear();
    return text;
}

// One tile of RGB24 texels (1, 2, 3) with 3 bytes a texel.
std::vector<uint8_t> Texels(int32_t width, int32_t height)
{
    std::vector<uint8_t> texels(size_t(width) * size_t(height) * 3);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = uint8_t(i % 3 + 1);
    return texels;
}

// The steps depend on each other. Pool tile 0 is the shared default, so the packed mip takes 1 and
// the first standard tile 2, and the growth further down relies on exactly these being in use.
void RunOnDouble(GfxDeviceD3D11& device)
{
    TiledDeviceDouble tiledDevice;
    TiledContextDouble tiledContext;
    // The doubles must be in place before the texture is created, since creation already makes the
    // pool and the first mapping through them.
    SetD3D11TiledInterfaces(&tiledDevice, &tiledContext);
    const DeviceTextureId id = {7};
    const SparseTextureInfo info = device.CreateSparseTexture(id, 1024, 1024, kRGB24, 5);
    ReportGLChildValue("tileSize", Text({info.tileWidth, info.tileHeight}));
    ReportGLChildValue("created", TakeCalls());

    const std::vector<uint8_t> tile = Texels(128, 128);
    // The packed mip is 1024 >> 4 = 64 texels wide, so a row is 192 bytes and the whole mip 12288.
    const std::vector<uint8_t> packed = Texels(64, 64);
    // No division by a pitch of 0, nothing below a row, and a packed mip
    // whose data misses its last row.
    device.UploadSparseTextureTile(id, 0, 0, 0, tile.data(), tile.size(), 0);
    // A row of 128 RGB24 texels needs 384 bytes, so 383 is the largest pitch that must be refused.
    device.UploadSparseTextureTile(id, 0, 0, 0, tile.data(), tile.size(), 383);
    device.UploadSparseTextureTile(id, 0, 0, 4, packed.data(), packed.size() - 192, 192);
    ReportGLChildValue("refused", TakeCalls());

    // The packed mip goes whole, a standard tile through UpdateTiles, both
    // converted to RGBA first; no data maps a tile back to pool tile 0, and
    // the next new tile takes the pool tile it gave up.
    device.UploadSparseTextureTile(id, 0, 0, 4, packed.data(), packed.size(), 192);
    device.UploadSparseTextureTile(id, 2, 3, 0, tile.data(), tile.size(), 384);
    device.UploadSparseTextureTile(id, 2, 3, 0, nullptr, 0, 0);
    // Another mip and position takes pool tile 2, which the unmapping above has just given back,
    // instead of going on to 3.
    device.UploadSparseTextureTile(id, 5, 5, 1, tile.data(), tile.size(), 384);
    ReportGLChildValue("uploads", TakeCalls());

    // Pool tiles 3 to 15 fill the 16 of the first pool; the next grows it.
    for (int32_t x = 0; x < 7; ++x)
        for (int32_t y = 0; y < 2; ++y)
            device.UploadSparseTextureTile(id, x, y, 0, tile.data(), tile.size(), 384);
    // The loop maps 14 new tiles. Tiles 3 to 15 serve the first 13, and the last one, at (6, 1),
    // needs tile 16 and so the larger pool.
    const std::string fill = TakeCalls();
    // Drops the calls before the resize. If there was none, find gives npos, and adding 1 wraps to
    // 0, so the whole text is reported and the mismatch can be read.
    ReportGLChildValue("growth", fill.substr(fill.find("|resize") + 1));
    const D3D11SparseTilePool* pool = FindD3D11SparseTilePool(id);
    ReportGLChildValue("pool",
                       pool != nullptr ? Text({pool->capacity, pool->highestTile, int(pool->mapped.size())}) : "none");

    // An ordinary texture has no pool.
    const std::vector<uint8_t> plain(4 * 4 * 4, 9);
    // Texture 8 exists but was not made sparse, so the tile upload after it has to end in the
    // missing pool message and not in the missing texture one.
    device.UploadTexture2D(DeviceTextureId{8}, 2, plain.data(), plain.size(), 4, 4, kRGBA32, 1, 0, 0, 0);
    device.UploadSparseTextureTile(DeviceTextureId{8}, 0, 0, 0, tile.data(), tile.size(), 384);
    device.DeleteTexture(DeviceTextureId{8});

    ID3D11Buffer* poolBuffer = tiledDevice.pool;
    // This extra reference keeps the buffer alive through the deletion. If the later Release gives
    // 0, it was the last one, which proves the device let go of its own.
    poolBuffer->AddRef();
    device.DeleteTexture(id);
    ReportGLChildValue("deleted", TakeCalls());
    ReportGLChildValue("poolReleased", Text({FindD3D11SparseTilePool(id) == nullptr, poolBuffer->Release() == 0}));
    // The doubles end with this function, so the device must stop pointing at them before it
    // returns.
    SetD3D11TiledInterfaces(nullptr, nullptr);
}

// Makes the same kind of calls without the doubles, so creation meets a device that cannot tile.
void RunOnLayer(GfxDeviceD3D11& device)
{
    ReportGLChildValue("tier", GetGraphicsCaps().supportsSparseTextures);
    const DeviceTextureId id = {9};
    const SparseTextureInfo info = device.CreateSparseTexture(id, 256, 256, kRGBA32, 1);
    ReportGLChildValue("tileSize", Text({info.tileWidth, info.tileHeight}));
    const D3D11TextureEntry* entry = FindD3D11TextureEntry(id);
    // Each 1 stands for something absent: the resource, the view and the pool. The text "none"
    // would mean that the entry itself is missing.
    ReportGLChildValue("entry", entry != nullptr ? Text({entry->resource == nullptr, entry->view == nullptr,
                                                         FindD3D11SparseTilePool(id) == nullptr})
                                                 : "none");
    // The tile is complete and its pitch of 512 right, so the upload can be refused only for want
    // of a texture.
    const std::vector<uint8_t> texels(128 * 128 * 4, 5);
    device.UploadSparseTextureTile(id, 0, 0, 0, texels.data(), texels.size(), 512);
    device.DeleteTexture(id);
}
} // namespace

TEST(D3D11SparseTextureChild, DISABLED_Sparse)
{
    // Declared before the device, the services and their installation are destroyed after it and
    // stay usable during its shutdown.
    TestImageServices services;
    ScopedSeamInstall<GfxImageServicesInterface> install(GfxImageServicesSeam(), &services);
    D3D11ChildDevice child;
    if (child.Get() == nullptr)
        return;
    // The variable must be set, as a std::string cannot be built from a null pointer. "double"
    // picks the recorded run and any other value the plain layer.
    if (std::string(getenv("SORVI_D3D12_SCENARIO")) == "double")
        RunOnDouble(*child.Get());
    else
        RunOnLayer(*child.Get());
}

TEST(D3D11SparseTextureTest, TheTileCallsMapConvertAndReleaseOnATier2Double)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("D3D11SparseTextureChild.DISABLED_Sparse", D3D12Environment("double"));
    SORVI_EXPECT_CLEAN_D3D11_CHILD(r);
    ASSERT_EQ(r.Get("made"), "1") << r.output;
    EXPECT_EQ(r.Get("tileSize"), "128,128");
    // A tiled RGBA texture, a 1 MiB pool without bindings, then all 86 tiles
    // on pool tile 0.
    EXPECT_EQ(r.Get("created"), "texture 1024,1024,5,28,8,262144|pool 1048576,131072,0|map 0,0,0,0 1 86 1 1 4 0 86 1");
    EXPECT_EQ(r.Get("refused"), "");
    // Each new tile is mapped before its texels are written, or the write would land in the shared
    // tile 0. The unmapping is the entry with offset 0 and final flag 0, and no write follows it.
    EXPECT_EQ(r.Get("uploads"), "map 0,0,0,4 1 1 1 1 4 1 1 1|mip 4,256,0|"
                                "map 2,3,0,0 1 1 1 1 4 2 1 1|tile 2,3,0,1,0 1,2,3,255 1,2,3,255|"
                                "map 2,3,0,0 1 1 1 1 4 0 1 0|"
                                "map 5,5,0,1 1 1 1 1 4 2 1 1|tile 5,5,1,1,0 1,2,3,255 1,2,3,255");
    // The resize to 32 tiles of 64 KiB has to come before the mapping of pool tile 16, which lies
    // outside the first 16.
    EXPECT_EQ(r.Get("growth"), "resize 2097152|map 6,1,0,0 1 1 1 1 4 16 1 1|tile 6,1,0,1,0 1,2,3,255 1,2,3,255");
    // Capacity 32, highest tile 16, and 16 mapped: the 14 of the loop, the one in mip 1 and the
    // packed mip.
    EXPECT_EQ(r.Get("pool"), "32,16,16");
    EXPECT_NE(r.output.find("Could not find tile pool for D3D11 sparse texture"), std::string::npos) << r.output;
    // Deleting the texture points every tile at no memory and lets the pool go.
    EXPECT_EQ(r.Get("deleted"), "map 0,0,0,0 1 86 0 1 1 -1 86 0");
    EXPECT_EQ(r.Get("poolReleased"), "1,1");
    EXPECT_EQ(r.Get("cleaned"), "1");
}

TEST(D3D11SparseTextureTest, OurLayerHasNoTiledResourcesSoSparseTexturesAreRefused)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("D3D11SparseTextureChild.DISABLED_Sparse", D3D12Environment("layer"));
    SORVI_EXPECT_CLEAN_D3D11_CHILD(r);
    ASSERT_EQ(r.Get("made"), "1") << r.output;
    EXPECT_EQ(r.Get("tier"), "0");
    // A refused texture still answers with a tile size of 1 x 1 and not 0.
    EXPECT_EQ(r.Get("tileSize"), "1,1");
    // 80004002 is E_NOINTERFACE: the refusal comes from asking for an interface the layer does not
    // have.
    EXPECT_NE(r.output.find("d3d11: failed to create sparse texture id=9 w=256 h=256 mips=1 d3dfmt=28 [80004002]"),
              std::string::npos)
        << r.output;
    // The entry stays, without objects or pool; uploads find no texture.
    EXPECT_EQ(r.Get("entry"), "1,1,1");
    EXPECT_NE(r.output.find("Could not find texture for D3D11 sparse texture upload"), std::string::npos);
    EXPECT_EQ(r.Get("cleaned"), "1");
}

// Sparse textures of the Direct3D 11 device: tiled 2D textures with a tile
// pool each. Every tile starts out showing pool tile 0; uploading a tile maps
// a private pool tile to it (D3D11SparseTilePool decides which), uploading no
// data maps it back.
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/Core/GfxImageServices.h"
#include "Runtime/GfxDevice/Core/GfxResourceIdMap.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Bootstrap.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Formats.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11SparseTextures.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Textures.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11.h"

namespace
{
// Room for 16 tiles. This is only the starting size: the pool grows through
// ContextTileCalls::ResizeTilePool when the tile pool logic asks for more.
constexpr UINT kInitialPoolBytes = 16 * kD3D11TileBytes;
// An engine format number, to be compared with D3D11SparseTilePool::format and passed to
// ConvertPixels, never with a DXGI value.
constexpr int32_t kRGBA32 = 4;

// What an upload needs besides the texture itself. The struct has no destructor, so whoever drops
// an entry must release its pool first. The size is that of mip 0, and dxgiFormat can describe
// another layout than the engine format kept in tiles.
struct SparseTexture
{
    ID3D11Buffer* pool = nullptr;
    D3D11SparseTilePool tiles;
    int32_t dxgiFormat = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Keyed by texture id. An entry exists only if both the tiled texture and its pool could be
// created, so a missing entry tells an upload that there is nothing to map into.
std::map<int32_t, SparseTexture>& Pools()
{
    static std::map<int32_t, SparseTexture> pools;
    return pools;
}

// Stored without a reference of their own: whoever sets them must keep them alive until they are
// replaced or set to null.
ID3D11Device2* s_TiledDevice = nullptr;
ID3D11DeviceContext2* s_TiledContext = nullptr;

// The tiled interfaces with a reference each, or false (both null).
bool AcquireTiledInterfaces(ID3D11Device2*& device, ID3D11DeviceContext2*& context)
{
    // The interfaces that were set win, but only as a pair. With just one of them set, both are
    // queried from the device and context in use.
    device = s_TiledDevice;
    context = s_TiledContext;
    if (device != nullptr && context != nullptr)
    {
        // QueryInterface below returns counted pointers, so the stored pair is counted too.
        // Callers can then release both in the same way whichever path supplied them.
        device->AddRef();
        context->AddRef();
        return true;
    }
    device = nullptr;
    context = nullptr;
    if (GetD3D11Device() == nullptr || GetD3D11Context() == nullptr)
        return false;
    GetD3D11Device()->QueryInterface(SORVI_IID(ID3D11Device2), reinterpret_cast<void**>(&device));
    GetD3D11Context()->QueryInterface(SORVI_IID(ID3D11DeviceContext2), reinterpret_cast<void**>(&context));
    if (device != nullptr && context != nullptr)
        return true;
    // With only one of the two obtained, that one is given back here, so a caller that gets false
    // has nothing to release.
    if (device != nullptr)
        device->Release();
    if (context != nullptr)
        context->Release();
    device = nullptr;
    context = nullptr;
    return false;
}

template <class T> void SafeRelease(T*& object)
{
    if (object != nullptr)
        object->Release();
    object = nullptr;
}

// Replaces the debug name: the call with size 0 removes the old data before the new name is
// attached. The length excludes the terminating zero. A null object is accepted, so callers can
// name the result of a failed creation without checking.
void SetName(ID3D11DeviceChild* object, const String& name)
{
    if (object == nullptr)
        return;
    object->SetPrivateData(WKPDID_D3DDebugObjectName, 0, nullptr);
    object->SetPrivateData(WKPDID_D3DDebugObjectName, static_cast<UINT>(strlen(name.CStr())), name.CStr());
}

// With the box flag FALSE, Direct3D goes by the tile count alone and ignores width, height and
// depth.
D3D11_TILE_REGION_SIZE OneTile()
{
    return {1, FALSE, 0, 0, 0};
}

// The tile calls of one sparse texture on the tiled context.
class ContextTileCalls final : public D3D11TileCalls
{
public:
    // Takes no references: the context, texture and pool must outlive this object, which
    // UploadSparseTextureTile builds for a single upload.
    ContextTileCalls(ID3D11DeviceContext2& context, ID3D11Resource* texture, ID3D11Buffer* pool)
        : m_Context(context), m_Texture(texture), m_Pool(pool)
    {
    }
    // Coordinates count tiles, not texels, and so does poolTile. The mip serves as the subresource
    // index because the texture has one array slice. With noOverwrite the caller promises that no
    // pending GPU work uses the mapping being replaced.
    void MapTile(int32_t x, int32_t y, int32_t mip, int32_t poolTile, bool noOverwrite) override
    {
        const D3D11_TILED_RESOURCE_COORDINATE start = {UINT(x), UINT(y), 0, UINT(mip)};
        const D3D11_TILE_REGION_SIZE size = OneTile();
        const UINT flag = D3D11_TILE_RANGE_REUSE_SINGLE_TILE;
        const UINT offset = UINT(poolTile);
        const UINT count = 1;
        m_Context.UpdateTileMappings(m_Texture, 1, &start, &size, m_Pool, 1, &flag, &offset, &count,
                                     noOverwrite ? D3D11_TILE_MAPPING_NO_OVERWRITE : 0);
    }
    // The size is in bytes, whereas MapTile addresses the pool in tiles.
    bool ResizeTilePool(uint64_t bytes) override { return SUCCEEDED(m_Context.ResizeTilePool(m_Pool, bytes)); }
    void UpdateTile(int32_t x, int32_t y, int32_t mip, const uint8_t* data, size_t dataSize) override
    {
        // A tile's write reads a whole tile of source.
        if (dataSize < kD3D11TileBytes)
        {
            // UpdateTiles is given no source size, so a short buffer would be read past its end.
            // For 40000 bytes, the copy fills the front and zeros follow up to kD3D11TileBytes.
            // assign clears the whole buffer again, so nothing of an earlier, longer tile remains.
            m_Padded.assign(kD3D11TileBytes, 0);
            memcpy(m_Padded.data(), data, dataSize);
            data = m_Padded.data();
        }
        const D3D11_TILED_RESOURCE_COORDINATE start = {UINT(x), UINT(y), 0, UINT(mip)};
        const D3D11_TILE_REGION_SIZE size = OneTile();
        m_Context.UpdateTiles(m_Texture, &start, &size, data, 0);
    }
    // The null box writes the complete mip, so data must hold all its rows at rowPitch.
    // UploadSparseTextureTile checks that for packed mips before it gets here.
    void UpdateMip(int32_t mip, const uint8_t* data, int32_t rowPitch) override
    {
        m_Context.UpdateSubresource(m_Texture, UINT(mip), nullptr, data, UINT(rowPitch), 0);
    }

private:
    ID3D11DeviceContext2& m_Context;
    ID3D11Resource* m_Texture;
    ID3D11Buffer* m_Pool;
    std::vector<uint8_t> m_Padded;
};

// Every tile of a texture to one range of the pool (null: no memory).
void MapWholeTexture(ID3D11DeviceContext2& context, ID3D11Resource* texture, UINT tileCount, ID3D11Buffer* pool)
{
    // Without a box, a region that starts at tile 0 runs on through the following mips, so one
    // region of tileCount tiles covers the whole texture.
    const D3D11_TILED_RESOURCE_COORDINATE start = {0, 0, 0, 0};
    const D3D11_TILE_REGION_SIZE size = {tileCount, FALSE, 0, 0, 0};
    // REUSE_SINGLE_TILE points the entire range at the one pool tile at offset 0: a texture of 21
    // tiles gets 21 mappings to pool tile 0. The NULL flag removes the mappings instead and needs
    // neither pool nor offset.
    const UINT flag = pool != nullptr ? D3D11_TILE_RANGE_REUSE_SINGLE_TILE : D3D11_TILE_RANGE_NULL;
    const UINT offset = 0;
    context.UpdateTileMappings(texture, 1, &start, &size, pool, 1, &flag, pool != nullptr ? &offset : nullptr,
                               &tileCount, pool != nullptr ? D3D11_TILE_MAPPING_NO_OVERWRITE : 0);
}

// Counts the tiles of all mips, packed ones included, which is the count MapWholeTexture needs to
// reach everything. The other results are only there to satisfy the call.
UINT TileCount(ID3D11Device2& device, ID3D11Resource* texture)
{
    UINT tiles = 0;
    D3D11_PACKED_MIP_DESC packed = {};
    D3D11_TILE_SHAPE shape = {};
    UINT tilings = 1;
    D3D11_SUBRESOURCE_TILING tiling = {};
    device.GetResourceTiling(texture, &tiles, &packed, &shape, &tilings, 0, &tiling);
    return tiles;
}

// File and line in the log are those of this helper, so the text alone must tell the failures
// apart.
void LogUploadError(const char* text)
{
    LogMessage(text, 0, __FILE__, __LINE__, kLogModeError);
}
} // namespace

// Takes no references. Passing null for either makes AcquireTiledInterfaces query the device
// again.
void SetD3D11TiledInterfaces(ID3D11Device2* device, ID3D11DeviceContext2* context)
{
    s_TiledDevice = device;
    s_TiledContext = context;
}

// The result points into the map and is valid until the texture's entry is removed. Null means
// that the id has no tile pool.
const D3D11SparseTilePool* FindD3D11SparseTilePool(DeviceTextureId texture)
{
    auto found = Pools().find(texture.m_ID);
    return found != Pools().end() ? &found->second.tiles : nullptr;
}

// Removes the mappings before the pool goes, so the texture does not keep pointing into it.
// Without a resource or the tiled interfaces that step is skipped, but the pool is still released.
// An id without an entry is ignored.
void RemoveD3D11SparseTilePool(DeviceTextureId texture, ID3D11Resource* resource)
{
    auto found = Pools().find(texture.m_ID);
    if (found == Pools().end())
        return;
    ID3D11Device2* device = nullptr;
    ID3D11DeviceContext2* context = nullptr;
    if (resource != nullptr && AcquireTiledInterfaces(device, context))
    {
        MapWholeTexture(*context, resource, TileCount(*device, resource), nullptr);
        device->Release();
        context->Release();
    }
    // Must come before the erase, which would drop the pointer without releasing it.
    SafeRelease(found->second.pool);
    Pools().erase(found);
}

void RemoveAllD3D11SparseTilePools()
{
    // The textures go with their entries: only the pools are released here.
    for (auto& [id, sparse] : Pools())
        SafeRelease(sparse.pool);
    Pools().clear();
}

// Returns the tile size in texels, or 1 by 1 if the arguments are invalid or the texture or its
// pool could not be made. Only the invalid arguments return early: every other failure is logged
// and still leaves an entry for the id.
SparseTextureInfo GfxDeviceD3D11::CreateSparseTexture(DeviceTextureId texture, int32_t width, int32_t height,
                                                      int32_t format, int32_t mipCount)
{
    SparseTextureInfo info = {1, 1};
    if (width <= 0 || height <= 0 || mipCount <= 0)
        return info;
    // An id made again gives up what it named.
    if (FindD3D11TextureEntry(texture) != nullptr)
        DeleteTexture(texture);
    ID3D11Device2* device = nullptr;
    ID3D11DeviceContext2* context = nullptr;
    const bool tiled = AcquireTiledInterfaces(device, context);
    // The device's slot has no colour space: sparse textures are linear.
    const int32_t dxgi = GetUploadFormat(format).linearFormat;
    // An array size of 1 is what lets the tile calls use the mip number as subresource index. The
    // TILED flag creates the texture without memory of its own; the pool supplies it.
    const D3D11_TEXTURE2D_DESC desc = {UINT(width),
                                       UINT(height),
                                       UINT(mipCount),
                                       1,
                                       static_cast<DXGI_FORMAT>(dxgi),
                                       {1, 0},
                                       D3D11_USAGE_DEFAULT,
                                       D3D11_BIND_SHADER_RESOURCE,
                                       0,
                                       D3D11_RESOURCE_MISC_TILED};
    ID3D11Texture2D* made = nullptr;
    // Missing tiled interfaces become an ordinary failure code, so one message reports both cases
    // and made stays null.
    HRESULT result = tiled ? device->CreateTexture2D(&desc, nullptr, &made) : E_NOINTERFACE;
    if (FAILED(result))
        PrintfConsole("d3d11: failed to create sparse texture id=%i w=%i h=%i mips=%i d3dfmt=%i [%x]\n", texture.m_ID,
                      width, height, mipCount, dxgi, static_cast<unsigned>(result));
    SetName(made, FormatString("SparseTexture-%d-%dx%d", texture.m_ID, width, height));
    ID3D11ShaderResourceView* view = nullptr;
    if (made != nullptr)
    {
        D3D11_SHADER_RESOURCE_VIEW_DESC viewDesc = {};
        viewDesc.Format = static_cast<DXGI_FORMAT>(dxgi);
        viewDesc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
        viewDesc.Texture2D = {0, UINT(mipCount)};
        result = device->CreateShaderResourceView(made, &viewDesc, &view);
        if (FAILED(result))
            PrintfConsole("d3d11: failed to create sparse texture view id=%i [%x]\n", texture.m_ID,
                          static_cast<unsigned>(result));
        SetName(view, FormatString("SparseTexture-SRV-%d-%dx%d", texture.m_ID, width, height));
    }
    // The entry is kept even without objects: uploads then find no texture.
    if (GetGfxResourceIdMap() == nullptr)
        CreateGfxResourceIdMap();
    // The entry takes over the creation references of texture and view: nothing is added or
    // released for them here.
    D3D11TextureEntry* entry = GetD3D11TextureEntryPool().Allocate();
    entry->resource = made;
    entry->view = view;
    entry->format = dxgi;
    GetGfxResourceIdMap()->Insert(texture.m_ID, entry);

    if (made != nullptr)
    {
        UINT tiles = 0;
        D3D11_PACKED_MIP_DESC packed = {};
        D3D11_TILE_SHAPE shape = {};
        UINT tilings = 1;
        D3D11_SUBRESOURCE_TILING tiling = {};
        device->GetResourceTiling(made, &tiles, &packed, &shape, &tilings, 0, &tiling);
        // A tile pool is a buffer without bind flags. Direct3D wants its size in whole tiles,
        // which kInitialPoolBytes is.
        const D3D11_BUFFER_DESC poolDesc = {
            kInitialPoolBytes, D3D11_USAGE_DEFAULT, 0, 0, D3D11_RESOURCE_MISC_TILE_POOL, 0};
        ID3D11Buffer* pool = nullptr;
        result = device->CreateBuffer(&poolDesc, nullptr, &pool);
        if (FAILED(result))
            PrintfConsole("d3d11: failed to create sparse texture tile pool id=%i [%x]\n", texture.m_ID,
                          static_cast<unsigned>(result));
        if (pool != nullptr)
        {
            SetName(pool, FormatString("SparseTexture-TilePool-%d", texture.m_ID));
            // A new tiled texture has no mappings. This gives each tile valid memory before the
            // first upload, all of it pool tile 0.
            MapWholeTexture(*context, made, tiles, pool);
            SparseTexture& sparse = Pools()[texture.m_ID];
            sparse.pool = pool;
            sparse.dxgiFormat = dxgi;
            sparse.width = width;
            sparse.height = height;
            // Mips from this number on are packed: they share tiles and cannot be mapped one by
            // one, so uploads treat them as whole mips.
            sparse.tiles.standardMips = packed.NumStandardMips;
            sparse.tiles.format = format;
            GfxImageServicesInterface& images = GfxImageServicesSeam().Get();
            // Row sizes are in the engine format, the one uploads arrive in. For a tile 128 texels
            // wide at 4 bytes per texel this is 512. The lower bound of 1 holds even if the image
            // services report 0.
            sparse.tiles.tileRowBytes = std::max(1, images.RowBytes(int(shape.WidthInTexels), format));
            sparse.tiles.packedRowBytes = std::max(1, images.RowBytes(1, format));
            info = {int32_t(shape.WidthInTexels), int32_t(shape.HeightInTexels)};
        }
    }
    if (tiled)
    {
        device->Release();
        context->Release();
    }
    return info;
}

// Null data asks for the tile to be given up and skips both the size checks and the conversion.
// Everything is validated before the tile pool is touched, so a rejected upload changes no
// mapping. Only a missing texture or pool is logged; other rejections return silently.
void GfxDeviceD3D11::UploadSparseTextureTile(DeviceTextureId texture, int32_t tileX, int32_t tileY, int32_t mipLevel,
                                             const uint8_t* data, size_t dataSize, int32_t rowPitch)
{
    D3D11TextureEntry* entry = FindD3D11TextureEntry(texture);
    if (entry == nullptr || entry->resource == nullptr)
    {
        LogUploadError("Could not find texture for D3D11 sparse texture upload");
        return;
    }
    auto found = Pools().find(texture.m_ID);
    if (found == Pools().end())
    {
        LogUploadError("Could not find tile pool for D3D11 sparse texture");
        return;
    }
    // Besides refusing nonsense, this keeps the shifts of width and height below defined, as a
    // 32-bit value may be shifted by 31 at most.
    if (mipLevel < 0 || mipLevel >= 32)
        return;
    SparseTexture& sparse = found->second;
    D3D11SparseTilePool& tiles = sparse.tiles;
    GfxImageServicesInterface& images = GfxImageServicesSeam().Get();
    if (data != nullptr)
    {
        // The pitch divides the data into rows: no 0, nothing below a row.
        if (!tiles.AcceptsRowPitch(mipLevel, rowPitch) || dataSize < size_t(rowPitch))
            return;
        // A packed mip is written whole: the data must hold all its rows.
        if (mipLevel >= tiles.standardMips)
        {
            // Small mips stop at one texel: a width of 256 at mip 9 shifts to 0 and becomes 1.
            const int32_t mipWidth = std::max(1, sparse.width >> mipLevel);
            const int32_t mipHeight = std::max(1, sparse.height >> mipLevel);
            // The row count comes from byte sizes rather than the texel height, so it also fits
            // formats whose rows hold blocks. The last row need not be padded to the pitch: with
            // 64-byte rows, an image size of 512 and a pitch of 80, there are 8 rows and 80 * 7 +
            // 64 = 624 bytes are enough.
            const int32_t rowBytes = images.RowBytes(mipWidth, tiles.format);
            const size_t rows =
                rowBytes > 0 ? images.CalculateImageSize(mipWidth, mipHeight, tiles.format) / uint32_t(rowBytes) : 0;
            if (rowBytes <= 0 || rowPitch < rowBytes || rows == 0 ||
                dataSize < size_t(rowPitch) * (rows - 1) + size_t(rowBytes))
                return;
        }
    }
    // Declared out here because data may point into it until tiles.Upload has finished.
    std::vector<uint8_t> converted;
    // The texture holds RGBA8 while the caller's texels are in another engine format, so they must
    // be converted before they are written.
    if (data != nullptr && sparse.dxgiFormat == DXGI_FORMAT_R8G8B8A8_UNORM && tiles.format != kRGBA32)
    {
        // Texel counts are derived from the pitch: a 3-byte format with a pitch of 384 gives a
        // width of 128 and a new pitch of 512. The earlier check makes rowPitch nonzero and no
        // larger than dataSize, so the division is defined and height is at least 1.
        const int32_t texelBytes = std::max(1, images.RowBytes(1, tiles.format));
        const int32_t width = rowPitch / texelBytes;
        const auto height = static_cast<int32_t>(dataSize / size_t(rowPitch));
        converted.resize(size_t(width) * 4 * size_t(height));
        images.ConvertPixels(tiles.format, data, rowPitch, kRGBA32, converted.data(), width * 4, width, height);
        // Pointer, size and pitch must change together, since Upload reads them as one description
        // of the source.
        data = converted.data();
        dataSize = converted.size();
        rowPitch = width * 4;
    }
    ID3D11Device2* device = nullptr;
    ID3D11DeviceContext2* context = nullptr;
    if (!AcquireTiledInterfaces(device, context))
        return;
    ContextTileCalls calls(*context, entry->resource, sparse.pool);
    // Upload decides which of the calls to make. They all go through the borrowed context, so it
    // is released only afterwards; the device was acquired just as the other half of the pair.
    tiles.Upload(calls, tileX, tileY, mipLevel, data, dataSize, rowPitch);
    device->Release();
    context->Release();
}

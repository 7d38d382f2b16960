/*
 * Creates Direct3D 11 textures from engine image data, keeps them under their ids and releases
 * them. The first upload for an id makes the resource and its view and registers a pooled entry;
 * later uploads find the entry and only write mips. Data arrives as initial data when it needs no
 * conversion, through a staging texture per mip, or by UpdateSubresource for volumes and
 * sub-rectangles. A failed creation still leaves an entry, so the resource is tested before it is
 * written. Conversions share m_UploadScratch, whose contents last only until the next one. Entries
 * marked native wrap objects that are not released here.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/Core/GfxImageServices.h"
#include "Runtime/GfxDevice/Core/GfxResourceIdMap.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/direct3d/D3DFormats.h"
#include "Runtime/GfxDevice/direct3d/D3DTextureUpload.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Bootstrap.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Caps.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Formats.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11SparseTextures.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Textures.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11.h"

namespace
{
// Staged uploads flush the context after this many bytes, bounding what the
// driver holds for pending copies.
constexpr uint64_t kUploadFlushBytes = 0x4000000;

// Takes the pointer by reference and clears it, so a second call on the same field does nothing.
template <class T> void SafeRelease(T*& object)
{
    if (object != nullptr)
        object->Release();
    object = nullptr;
}

// Creates the map on the first registration. Lookups go to GetGfxResourceIdMap directly, so
// searching never creates it.
GfxResourceIdMap& IdMap()
{
    if (GetGfxResourceIdMap() == nullptr)
        CreateGfxResourceIdMap();
    return *GetGfxResourceIdMap();
}

uint32_t ImageSize(int32_t width, int32_t height, int32_t format)
{
    return GfxImageServicesSeam()->CalculateImageSize(width, height, format);
}

// Bytes of one row (of blocks for block formats).
UINT RowBytesOf(int32_t width, int32_t format)
{
    return ImageSize(width, 1, format);
}

// Size of the next mip, never below 1: 5 gives 2, then 1, then 1 again.
int32_t Half(int32_t size)
{
    return std::max(1, size / 2);
}

// Pixels of these formats are never converted: GoesUnchanged accepts them as initial data, and
// UploadTextureLevel keeps them out of its conversion branch.
bool IsHalfOrFloat(int32_t format)
{
    return (format >= 15 && format <= 20) || format == 23;
}

void SetName(ID3D11DeviceChild* object, const char* name)
{
    // Accepting null lets callers name the result of a creation without checking it first. The
    // length leaves out the terminator.
    if (object != nullptr)
        object->SetPrivateData(WKPDID_D3DDebugObjectName, static_cast<UINT>(strlen(name)), name);
}

void LogError(const String& text)
{
    LogMessage(text.CStr(), 0, __FILE__, __LINE__, kLogModeError);
}

// Registers an entry of a resource under an id (kept even when the resource
// or view could not be made).
D3D11TextureEntry* RegisterEntry(DeviceTextureId texture, ID3D11Resource* resource, ID3D11ShaderResourceView* view,
                                 int32_t format)
{
    D3D11TextureEntry* entry = GetD3D11TextureEntryPool().Allocate();
    entry->resource = resource;
    entry->view = view;
    // This is the DXGI format of the resource, not the engine's format number;
    // UploadTextureSubData2D relies on that when it decides whether to convert.
    entry->format = format;
    IdMap().Insert(texture.m_ID, entry);
    return entry;
}

// Initial data for every mip of layerCount faces or slices, when the data
// can go to the device unchanged.
std::vector<D3D11_SUBRESOURCE_DATA> InitialData(const uint8_t* data, size_t layerBytes, int32_t layerCount,
                                                int32_t width, int32_t height, int32_t format, int32_t mipCount)
{
    // Lists subresources in Direct3D's order, all mips of layer 0, then all of layer 1, so with 4
    // mips layer 2's mip 1 is element 9. The elements point into the caller's data, which must
    // stay alive until the texture is created.
    std::vector<D3D11_SUBRESOURCE_DATA> subresources;
    for (int32_t layer = 0; layer < layerCount; ++layer)
    {
        const uint8_t* source = data + layerBytes * static_cast<size_t>(layer);
        int32_t w = width;
        int32_t h = height;
        for (int32_t mip = 0; mip < mipCount; ++mip)
        {
            // The slice pitch is 0 because it only matters for 3D textures.
            subresources.push_back({source, RowBytesOf(w, format), 0});
            // Mips lie one behind the other without gaps: at 4 bytes a pixel an 8 x 8 mip moves
            // the pointer by 256 bytes, the 4 x 4 one after it by 64.
            source += ImageSize(w, h, format);
            w = Half(w);
            h = Half(h);
        }
    }
    return subresources;
}

// Whether data of a format goes to a new texture as it is.
bool GoesUnchanged(const D3D11UploadFormat& upload, int32_t format)
{
    // A format that is stored as another one has to be converted.
    if (upload.textureFormat != format)
        return false;
    // Formats 1 and 4 also need a DXGI format with the same byte layout. Whatever is not listed
    // here takes the staging path.
    return IsBlockCompressedTextureFormat(format) || IsHalfOrFloat(format) ||
           (format == 1 && upload.linearFormat == DXGI_FORMAT_A8_UNORM) ||
           (format == 4 && upload.linearFormat == DXGI_FORMAT_R8G8B8A8_UNORM);
}
} // namespace

D3D11TextureEntryPool::Chunk::Chunk()
{
    // The free entries form a list linked by index. The last link points past the array but is
    // never followed, because Allocate looks at freeCount first.
    for (int i = 0; i < kChunkEntries; ++i)
        next[i] = static_cast<uint8_t>(i + 1);
}

D3D11TextureEntry* D3D11TextureEntryPool::Allocate()
{
    // Tries the chunk used last, then the first one with room, and adds a chunk only when all are
    // full. Chunks are allocated one by one and stay where they are, so entry pointers held by the
    // id map survive growth of m_Chunks.
    Chunk* chunk = m_Last != nullptr && m_Last->freeCount > 0 ? m_Last : nullptr;
    for (size_t i = 0; chunk == nullptr && i < m_Chunks.size(); ++i)
        if (m_Chunks[i]->freeCount > 0)
            chunk = m_Chunks[i].get();
    if (chunk == nullptr)
    {
        m_Chunks.push_back(std::make_unique<Chunk>());
        chunk = m_Chunks.back().get();
    }
    m_Last = chunk;
    // Takes the head of the list: a fresh chunk hands out 0, then 1. An entry given back becomes
    // the new head and is the next one handed out.
    const uint8_t index = chunk->firstFree;
    chunk->firstFree = chunk->next[index];
    --chunk->freeCount;
    // A reused entry still has its previous owner's fields, so it is reset before it is returned.
    chunk->entries[index] = {};
    return &chunk->entries[index];
}

// Returns the slot only and leaves the Direct3D objects alone; ReleaseEntry releases those first.
// The pointer must not be used afterwards, as the slot may be given to another texture.
void D3D11TextureEntryPool::Free(D3D11TextureEntry* entry)
{
    Chunk* chunk = m_Last != nullptr && m_Last->Holds(entry) ? m_Last : nullptr;
    for (size_t i = 0; chunk == nullptr && i < m_Chunks.size(); ++i)
        if (m_Chunks[i]->Holds(entry))
            chunk = m_Chunks[i].get();
    // An entry that belongs to no chunk is ignored.
    if (chunk == nullptr)
        return;
    const auto index = static_cast<uint8_t>(entry - chunk->entries);
    chunk->next[index] = chunk->firstFree;
    chunk->firstFree = index;
    ++chunk->freeCount;
    m_Last = chunk;
}

D3D11TextureEntryPool& GetD3D11TextureEntryPool()
{
    static D3D11TextureEntryPool pool;
    return pool;
}

D3D11TextureEntry* FindD3D11TextureEntry(DeviceTextureId texture)
{
    GfxResourceIdMap* map = GetGfxResourceIdMap();
    // Null while no map exists yet; the upload methods take null as the sign to create the
    // texture.
    return map != nullptr ? static_cast<D3D11TextureEntry*>(map->Find(texture.m_ID)) : nullptr;
}

// How the levels of one upload are staged.
struct GfxDeviceD3D11::TextureLevelUpload
{
    D3D11TextureEntry* entry;
    // The engine format of the source data, which also sets the size of each mip in that data.
    int32_t format;
    // The table row of the format the texture is stored in; for decompressed data this is the row
    // of format 4, not of the source format.
    const D3D11UploadFormat* upload;
    bool decompress;
    int32_t usageMode;
};

// Writes one mip of one layer: fills a temporary staging texture, converting on the way if needed,
// then has the context copy it into the subresource. A failure is logged and leaves that mip as it
// was, while the caller goes on with the others.
void GfxDeviceD3D11::UploadTextureLevel(const TextureLevelUpload& level, const uint8_t* data, int32_t width,
                                        int32_t height, UINT subresource)
{
    ID3D11Device* device = GetD3D11Device();
    const int32_t format = level.format;
    const bool blocks = !level.decompress && IsBlockCompressedTextureFormat(format);
    // Block data smaller than a block lands in the last mip of a staging
    // texture doubled up to 4 x 4; decompressed data fills at least 4 x 4.
    UINT stagingWidth = static_cast<UINT>(width);
    UINT stagingHeight = static_cast<UINT>(height);
    UINT stagingMips = 1;
    if (level.decompress)
    {
        // The padding exists only in the staging texture; the copy box below cuts it off again.
        stagingWidth = std::max(stagingWidth, 4u);
        stagingHeight = std::max(stagingHeight, 4u);
    }
    else if (blocks)
        while (stagingWidth < 4 || stagingHeight < 4)
        {
            // The top level of a block-compressed texture must have sides that are multiples of 4.
            // A 2 x 1 mip grows to 4 x 2 and then 8 x 4 with 3 mips, and mip 2 of that texture is
            // 2 x 1 again.
            stagingWidth *= 2;
            stagingHeight *= 2;
            ++stagingMips;
        }
    // The linear format also serves an sRGB texture: a copy within one format family moves the
    // bits unchanged.
    const auto stagingFormat = static_cast<DXGI_FORMAT>(level.upload->linearFormat);
    D3D11_TEXTURE2D_DESC desc = {stagingWidth,
                                 stagingHeight,
                                 stagingMips,
                                 1,
                                 stagingFormat,
                                 {1, 0},
                                 D3D11_USAGE_STAGING,
                                 0,
                                 D3D11_CPU_ACCESS_WRITE,
                                 0};
    ID3D11Texture2D* staging = nullptr;
    HRESULT result = device->CreateTexture2D(&desc, nullptr, &staging);
    if (FAILED(result))
    {
        PrintfConsole("d3d11: failed to create staging 2D texture w=%i h=%i d3dfmt=%i [%x]\n", stagingWidth,
                      stagingHeight, stagingFormat, static_cast<unsigned>(result));
        return;
    }
    ID3D11DeviceContext* context = GetD3D11Context();
    const UINT lastMip = stagingMips - 1;
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    result = context->Map(staging, lastMip, D3D11_MAP_WRITE, 0, &mapped);
    if (FAILED(result))
    {
        PrintfConsole("d3d11: failed to map staging 2D texture w=%i h=%i d3dfmt=%i [%x]\n", stagingWidth, stagingHeight,
                      stagingFormat, static_cast<unsigned>(result));
        staging->Release();
        return;
    }
    auto* out = static_cast<uint8_t*>(mapped.pData);
    GfxImageServicesInterface& services = GfxImageServicesSeam().Get();
    const int32_t sourceRowBytes = static_cast<int32_t>(RowBytesOf(width, format));
    // The driver chooses this pitch and may pad rows, so source and target rows are stepped
    // separately.
    const auto outRowBytes = static_cast<int32_t>(mapped.RowPitch);
    if (level.decompress)
    {
        int32_t rowBytes = 0;
        const int32_t decoded =
            DecompressToScratch(width, height, format, data, level.usageMode, m_UploadScratch, rowBytes);
        // A result of 0 means nothing was decoded. Otherwise it is the engine format of the
        // scratch pixels, which are then converted to format 4, matching the row chosen for
        // decompressed data.
        if (decoded != 0)
            services.ConvertPixels(decoded, m_UploadScratch.data(), rowBytes, 4, out, outRowBytes, width, height);
    }
    else if (format == 9 && stagingFormat == DXGI_FORMAT_R8G8B8A8_UNORM)
    {
        // 16-bit values become grey from their high byte.
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
            {
                // The values are little-endian, so the high byte is the second one: bytes FF 80
                // give a grey of 80 hex, or 128.
                const uint8_t high = data[static_cast<size_t>(y) * sourceRowBytes + x * 2 + 1];
                const uint8_t grey[4] = {high, high, high, 255};
                memcpy(out + static_cast<size_t>(y) * mapped.RowPitch + x * 4, grey, 4);
            }
    }
    else if (!blocks && format != 9 && format != 21 && format != 22 && !IsHalfOrFloat(format) &&
             (stagingFormat == DXGI_FORMAT_R8G8B8A8_UNORM || stagingFormat == DXGI_FORMAT_B8G8R8A8_UNORM))
    {
        // Picks the engine format whose channel order matches the staging texture, so red and blue
        // do not change places.
        const int32_t target = stagingFormat == DXGI_FORMAT_R8G8B8A8_UNORM ? 4 : 14;
        int32_t rowBytes = 0;
        // The usage mode gets the first chance to convert; the plain conversion runs only when it
        // declines.
        if (!ConvertForUsageMode(out, outRowBytes, data, format, sourceRowBytes, target, level.usageMode, width, height,
                                 m_UploadScratch, rowBytes))
            services.ConvertPixels(format, data, sourceRowBytes, target, out, outRowBytes, width, height);
    }
    else
    {
        // Block formats are stored in rows of 4 pixels, rounded up: a height of 10 gives (10 + 3)
        // / 4 = 3 rows.
        const UINT rows = blocks ? static_cast<UINT>((height + 3) / 4) : static_cast<UINT>(height);
        const uint32_t imageSize = ImageSize(width, height, format);
        // One copy is enough when the pitch has no padding. Otherwise the rows go one at a time,
        // each with the source's row size.
        if (static_cast<uint64_t>(mapped.RowPitch) * rows == imageSize)
            memcpy(out, data, imageSize);
        else
            for (UINT row = 0; row < rows; ++row)
                memcpy(out + static_cast<size_t>(row) * mapped.RowPitch,
                       data + static_cast<size_t>(row) * sourceRowBytes, static_cast<size_t>(sourceRowBytes));
    }
    // The context cannot copy from a texture that is still mapped, so this comes before the copy.
    context->Unmap(staging, lastMip);
    // Decompressed data for a 2 x 1 mip sits in a 4 x 4 staging texture, and copying all of it
    // would not fit the target. In the other cases the staging mip has exactly the target's size
    // and no box is needed.
    const D3D11_BOX box = {0, 0, 0, static_cast<UINT>(width), static_cast<UINT>(height), 1};
    context->CopySubresourceRegion(level.entry->resource, subresource, 0, 0, 0, staging, lastMip,
                                   level.decompress ? &box : nullptr);
    // The count uses the staging size in the source format and runs on across uploads. One 4096 x
    // 4096 mip at 4 bytes a pixel is 67108864 bytes and reaches the limit alone.
    m_UploadedBytes += ImageSize(static_cast<int32_t>(stagingWidth), static_cast<int32_t>(stagingHeight), format);
    if (m_UploadedBytes >= kUploadFlushBytes)
    {
        m_UploadedBytes = 0;
        context->Flush();
    }
    // The runtime keeps the texture alive until the recorded copy is done, so it can be released
    // at once.
    staging->Release();
}

// Width and height are those of the first mip in the data, even when firstMip drops it, and
// mipCount counts only the mips that are kept. The distance from layer to layer, layerBytes,
// includes the dropped ones.
void GfxDeviceD3D11::UploadTextureLayers(const TextureLevelUpload& level, const uint8_t* data, size_t layerBytes,
                                         int32_t layerCount, int32_t width, int32_t height, int32_t firstMip,
                                         int32_t mipCount, int32_t resourceMips)
{
    // This is the case of a texture whose creation failed earlier.
    if (level.entry->resource == nullptr)
        return;
    for (int32_t layer = 0; layer < layerCount; ++layer)
    {
        const uint8_t* source = data + layerBytes * static_cast<size_t>(layer);
        int32_t w = width;
        int32_t h = height;
        // Mips dropped from the top are skipped in the data.
        for (int32_t mip = 0; mip < firstMip + mipCount; ++mip)
        {
            // Mips count from the first kept one in the resource. With 4 mips in the resource and
            // firstMip 1, source mip 3 of layer 2 goes to subresource 2 * 4 + 3 - 1 = 10.
            if (mip >= firstMip)
                UploadTextureLevel(level, source, w, h, static_cast<UINT>(layer * resourceMips + mip - firstMip));
            source += ImageSize(w, h, level.format);
            w = Half(w);
            h = Half(h);
        }
    }
}

// Creates the texture on the first call for an id. Later calls write into the existing one without
// comparing descriptions, so size, format and mip count must match those it was made with.
void GfxDeviceD3D11::UploadTexture2D(DeviceTextureId texture, int32_t dimension, const uint8_t* data, size_t,
                                     int32_t width, int32_t height, int32_t format, int32_t mipCount, uint32_t,
                                     int32_t usageMode, int32_t colorSpace)
{
    if (dimension != 2)
    {
        LogError("Incorrect texture dimension!");
        return;
    }
    if (width <= 0 || height <= 0 || GetD3D11Device() == nullptr)
        return;
    const TextureUploadClass use = ClassifyTextureUpload(format, usageMode);
    // Decompressed images are stored as format 4, so the texture is described by that row and not
    // by the source format's.
    const D3D11UploadFormat& upload = GetUploadFormat(use.decompress ? 4 : format);
    const int32_t dxgi = colorSpace == 1 ? upload.srgbFormat : upload.linearFormat;
    D3D11TextureEntry* entry = FindD3D11TextureEntry(texture);
    // Stays true for an existing texture, because initial data can only be given at creation.
    bool staged = true;
    if (entry == nullptr)
    {
        const D3D11_TEXTURE2D_DESC desc = {static_cast<UINT>(width),
                                           static_cast<UINT>(height),
                                           static_cast<UINT>(mipCount),
                                           1,
                                           static_cast<DXGI_FORMAT>(dxgi),
                                           {1, 0},
                                           D3D11_USAGE_DEFAULT,
                                           D3D11_BIND_SHADER_RESOURCE,
                                           0,
                                           0};
        staged = !GoesUnchanged(upload, format);
        const std::vector<D3D11_SUBRESOURCE_DATA> initial =
            staged ? std::vector<D3D11_SUBRESOURCE_DATA>() : InitialData(data, 0, 1, width, height, format, mipCount);
        ID3D11Texture2D* made = nullptr;
        // Either everything is handed over here, or the texture starts without data and
        // UploadTextureLayers fills it below.
        const HRESULT result = GetD3D11Device()->CreateTexture2D(&desc, staged ? nullptr : initial.data(), &made);
        if (FAILED(result))
            LogError(FormatString("d3d11: failed to create 2D texture id=%i width=%i height=%i mips=%i dxgifmt=%i "
                                  "[D3D error was %x]\n",
                                  texture.m_ID, width, height, mipCount, dxgi, static_cast<unsigned>(result)));
        SetName(made, FormatString("Texture2D-%d-%dx%d", texture.m_ID, width, height).CStr());
        ID3D11ShaderResourceView* view = nullptr;
        if (made != nullptr)
        {
            D3D11_SHADER_RESOURCE_VIEW_DESC viewDesc = {};
            viewDesc.Format = static_cast<DXGI_FORMAT>(dxgi);
            viewDesc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
            // The view starts at mip 0 and spans all mips.
            viewDesc.Texture2D = {0, static_cast<UINT>(mipCount)};
            const HRESULT viewResult = GetD3D11Device()->CreateShaderResourceView(made, &viewDesc, &view);
            if (FAILED(viewResult))
                LogError(
                    FormatString("d3d11: failed to create 2D texture shader resource view id=%i [D3D error was %x]\n",
                                 texture.m_ID, static_cast<unsigned>(viewResult)));
            SetName(view, FormatString("Texture2D-SRV-%d-%dx%d", texture.m_ID, width, height).CStr());
        }
        // Registering also after a failure means that later uploads find the entry and do not
        // attempt the creation again.
        entry = RegisterEntry(texture, made, view, dxgi);
    }
    if (staged)
        UploadTextureLayers({entry, format, &upload, use.decompress, usageMode}, data, 0, 1, width, height, 0, mipCount,
                            mipCount);
}

namespace
{
// A new texture of faces or slices with its view; both logged and named as
// the kind's texts say.
struct LayeredKind
{
    // These are printf formats whose arguments are fixed in MakeLayeredTexture and MakeViewEntry,
    // so text and argument list must change together. The cube's creation text takes five values,
    // the two array texts take seven.
    const char* createFailure;
    const char* name;
    const char* viewFailure;
    const char* viewName;
};

constexpr LayeredKind kCubeKind = {"d3d11: failed to create Cube texture id=%i s=%i mips=%i d3dfmt=%i [%x]\n",
                                   "TextureCube-%d-%dx%d", "d3d11: failed to create Cube texture view id=%i [%x]\n",
                                   "TextureCube-SRV-%d-%d"};
constexpr LayeredKind kArrayKind = {
    "d3d11: failed to create 2DArray texture id=%i s=%ix%ix%i mips=%i d3dfmt=%i [%x]\n", "Texture2DArray-%d-%dx%dx%d",
    "d3d11: failed to create 2DArray texture view id=%i [%x]\n", "Texture2DArray-SRV-%d-%dx%dx%d"};
constexpr LayeredKind kCubeArrayKind = {
    "d3d11: failed to create cubemap array texture id=%i s=%ix%ix%i mips=%i d3dfmt=%i [%x]\n",
    "TextureCubeArray-%d-%dx%dx%d", "d3d11: failed to create CubemapArray texture view id=%i [%x]\n",
    "TextureCubemapArray-SRV-%d-%dx%dx%d"};

// Without a resource the view is skipped, but the entry is registered all the same. Of the kind
// only viewFailure is read here.
void MakeViewEntry(DeviceTextureId texture, ID3D11Resource* made, const D3D11_SHADER_RESOURCE_VIEW_DESC& viewDesc,
                   const LayeredKind& kind, const std::string& viewName, int32_t dxgi)
{
    ID3D11ShaderResourceView* view = nullptr;
    if (made != nullptr)
    {
        const HRESULT result = GetD3D11Device()->CreateShaderResourceView(made, &viewDesc, &view);
        if (FAILED(result))
            PrintfConsole(kind.viewFailure, texture.m_ID, static_cast<unsigned>(result));
        SetName(view, viewName.c_str());
    }
    RegisterEntry(texture, made, view, dxgi);
}

// A 2D texture of layers (faces of cubes when cube), created and registered
// under the id; its data goes through the staging path.
D3D11TextureEntry* MakeLayeredTexture(DeviceTextureId texture, int32_t width, int32_t height, int32_t layers,
                                      int32_t mips, int32_t dxgi, bool cube, const LayeredKind& kind,
                                      const std::vector<D3D11_SUBRESOURCE_DATA>* initial)
{
    // The layers become array slices. The cube flag is needed for a cube view, and Direct3D then
    // expects square faces and a multiple of six slices.
    const D3D11_TEXTURE2D_DESC desc = {static_cast<UINT>(width),
                                       static_cast<UINT>(height),
                                       static_cast<UINT>(mips),
                                       static_cast<UINT>(layers),
                                       static_cast<DXGI_FORMAT>(dxgi),
                                       {1, 0},
                                       D3D11_USAGE_DEFAULT,
                                       D3D11_BIND_SHADER_RESOURCE,
                                       0,
                                       cube ? D3D11_RESOURCE_MISC_TEXTURECUBE : 0u};
    ID3D11Texture2D* made = nullptr;
    const HRESULT result =
        GetD3D11Device()->CreateTexture2D(&desc, initial != nullptr ? initial->data() : nullptr, &made);
    D3D11_SHADER_RESOURCE_VIEW_DESC viewDesc = {};
    viewDesc.Format = static_cast<DXGI_FORMAT>(dxgi);
    std::string viewName;
    const int32_t id = texture.m_ID;
    const auto code = static_cast<unsigned>(result);
    // The kind is recognised by its address, so callers must pass the constant itself and not a
    // copy. A cube is named by a single size, which is why its texts take fewer arguments.
    if (&kind == &kCubeKind)
    {
        if (FAILED(result))
            PrintfConsole(kind.createFailure, id, width, mips, dxgi, code);
        SetName(made, FormatString(kind.name, id, width, width).CStr());
        viewDesc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURECUBE;
        viewDesc.TextureCube = {0, static_cast<UINT>(mips)};
        viewName = FormatString(kind.viewName, id, width).CStr();
    }
    else
    {
        if (FAILED(result))
            PrintfConsole(kind.createFailure, id, width, height, layers, mips, dxgi, code);
        SetName(made, FormatString(kind.name, id, width, height, layers).CStr());
        viewName = FormatString(kind.viewName, id, width, height, layers).CStr();
        if (cube)
        {
            viewDesc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURECUBEARRAY;
            // This view counts whole cubes, so 12 faces give 2, while the 2D array view below
            // counts single slices.
            viewDesc.TextureCubeArray = {0, static_cast<UINT>(mips), 0, static_cast<UINT>(layers / 6)};
        }
        else
        {
            viewDesc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2DARRAY;
            viewDesc.Texture2DArray = {0, static_cast<UINT>(mips), 0, static_cast<UINT>(layers)};
        }
    }
    MakeViewEntry(texture, made, viewDesc, kind, viewName, dxgi);
    return FindD3D11TextureEntry(texture);
}

// Asks the resource itself, as its mip count decides the subresource numbers. The result is 0
// without a resource, which does no harm since UploadTextureLayers returns before using it. Only
// for entries that hold a 2D texture.
UINT ResourceMips(const D3D11TextureEntry& entry)
{
    D3D11_TEXTURE2D_DESC desc = {};
    if (entry.resource != nullptr)
        static_cast<ID3D11Texture2D*>(entry.resource)->GetDesc(&desc);
    return desc.MipLevels;
}
} // namespace

void GfxDeviceD3D11::UploadTextureCube(DeviceTextureId texture, const uint8_t* data, size_t, size_t faceDataSize,
                                       int32_t width, int32_t format, int32_t mipCount, uint32_t, int32_t colorSpace)
{
    if (width <= 0 || GetD3D11Device() == nullptr)
        return;
    // Mips too large for the device are dropped from the top.
    const int32_t maximum = GetGraphicsCaps().maxCubeMapSize;
    int32_t size = width;
    int32_t firstMip = 0;
    // With a maximum of 4096, a width of 8192 gives size 4096 and firstMip 1.
    while (size > maximum && firstMip < mipCount)
    {
        size = Half(size);
        ++firstMip;
    }
    // Not one mip in the data is small enough, so the upload ends here with no entry registered.
    if (firstMip == mipCount)
    {
        LogError(FormatString("Failed to create cubemap because it is too large for the GPU.\n\tMax cubemap size "
                              "supported by hardware: %d\n\tCubemap size: %d\nPossible solutions include enabling "
                              "mip mapping on the cubemap or reducing cubemap resolution.",
                              maximum, width));
        return;
    }
    const int32_t mips = mipCount - firstMip;
    int32_t usageMode = 0;
    const TextureUploadClass use = ClassifyTextureUpload(format, usageMode);
    const D3D11UploadFormat& upload = GetUploadFormat(use.decompress ? 4 : format);
    const int32_t dxgi = colorSpace == 1 ? upload.srgbFormat : upload.linearFormat;
    D3D11TextureEntry* entry = FindD3D11TextureEntry(texture);
    bool staged = true;
    if (entry == nullptr)
    {
        staged = !GoesUnchanged(upload, format);
        std::vector<D3D11_SUBRESOURCE_DATA> initial;
        if (!staged)
        {
            // The first kept mip of each face.
            size_t skipped = 0;
            // Adds up the dropped mips of one face. InitialData moves on by faceDataSize per face,
            // so the same skip holds for all six.
            for (int32_t mip = 0, w = width; mip < firstMip; ++mip, w = Half(w))
                skipped += ImageSize(w, w, format);
            initial = InitialData(data + skipped, faceDataSize, 6, size, size, format, mips);
        }
        entry = MakeLayeredTexture(texture, size, size, 6, mips, dxgi, true, kCubeKind, staged ? nullptr : &initial);
    }
    // The full width and the unskipped data go in here, because UploadTextureLayers steps over the
    // dropped mips itself.
    if (staged)
        UploadTextureLayers({entry, format, &upload, use.decompress, 0}, data, faceDataSize, 6, width, width, firstMip,
                            mips, static_cast<int32_t>(ResourceMips(*entry)));
}

// Always fills the texture through staging, even in formats that could serve as initial data.
// Elements start elementSize bytes apart, and an existing texture is reused with its own mip count
// for the subresource numbers.
void GfxDeviceD3D11::UploadTexture2DArray(DeviceTextureId texture, const uint8_t* data, size_t elementSize,
                                          int32_t width, int32_t height, int32_t elementCount, int32_t format,
                                          int32_t mipCount, uint32_t, int32_t colorSpace)
{
    if (width <= 0 || height <= 0 || elementCount <= 0 || GetD3D11Device() == nullptr)
        return;
    int32_t usageMode = 0;
    const TextureUploadClass use = ClassifyTextureUpload(format, usageMode);
    const D3D11UploadFormat& upload = GetUploadFormat(use.decompress ? 4 : format);
    const int32_t dxgi = colorSpace == 1 ? upload.srgbFormat : upload.linearFormat;
    D3D11TextureEntry* entry = FindD3D11TextureEntry(texture);
    if (entry == nullptr)
        entry = MakeLayeredTexture(texture, width, height, elementCount, mipCount, dxgi, false, kArrayKind, nullptr);
    UploadTextureLayers({entry, format, &upload, use.decompress, 0}, data, elementSize, elementCount, width, height, 0,
                        mipCount, static_cast<int32_t>(ResourceMips(*entry)));
}

void GfxDeviceD3D11::UploadTextureCubeArray(DeviceTextureId texture, const uint8_t* data, size_t faceSize,
                                            int32_t width, int32_t elementCount, int32_t format, int32_t mipCount,
                                            uint32_t, int32_t colorSpace)
{
    if (width <= 0 || elementCount <= 0 || GetD3D11Device() == nullptr)
        return;
    int32_t usageMode = 0;
    const TextureUploadClass use = ClassifyTextureUpload(format, usageMode);
    const D3D11UploadFormat& upload = GetUploadFormat(use.decompress ? 4 : format);
    const int32_t dxgi = colorSpace == 1 ? upload.srgbFormat : upload.linearFormat;
    // Each cube takes six consecutive layers in the data and in the texture: face 2 of cube 1 is
    // layer 6 + 2 = 8. The data steps by faceSize, not by the size of a cube.
    const int32_t faces = 6 * elementCount;
    D3D11TextureEntry* entry = FindD3D11TextureEntry(texture);
    if (entry == nullptr)
        entry = MakeLayeredTexture(texture, width, width, faces, mipCount, dxgi, true, kCubeArrayKind, nullptr);
    UploadTextureLayers({entry, format, &upload, use.decompress, 0}, data, faceSize, faces, width, width, 0, mipCount,
                        static_cast<int32_t>(ResourceMips(*entry)));
}

// Unlike the 2D kinds this uses no staging texture: each mip, with all its slices, goes over in
// one UpdateSubresource call. The format is always the linear one.
void GfxDeviceD3D11::UploadTexture3D(DeviceTextureId texture, const uint8_t* data, size_t, int32_t width,
                                     int32_t height, int32_t depth, int32_t format, int32_t mipCount, uint32_t)
{
    ID3D11Device* device = GetD3D11Device();
    if (width <= 0 || height <= 0 || depth <= 0 || device == nullptr)
        return;
    // Changing the parameter itself keeps the description, the view and the upload loop in
    // agreement; any further mips in the data are not read.
    if (GetD3D11Caps().belowLevel10Caps)
        mipCount = 1;
    const D3D11UploadFormat& upload = GetUploadFormat(format);
    const int32_t dxgi = upload.linearFormat;
    D3D11TextureEntry* entry = FindD3D11TextureEntry(texture);
    if (entry == nullptr)
    {
        const D3D11_TEXTURE3D_DESC desc = {static_cast<UINT>(width),
                                           static_cast<UINT>(height),
                                           static_cast<UINT>(depth),
                                           static_cast<UINT>(mipCount),
                                           static_cast<DXGI_FORMAT>(dxgi),
                                           D3D11_USAGE_DEFAULT,
                                           D3D11_BIND_SHADER_RESOURCE,
                                           0,
                                           0};
        ID3D11Texture3D* made = nullptr;
        const HRESULT result = device->CreateTexture3D(&desc, nullptr, &made);
        if (FAILED(result))
            PrintfConsole("d3d11: failed to create 3D texture id=%i s=%ix%ix%i mips=%i d3dfmt=%i [%x]\n", texture.m_ID,
                          width, height, depth, mipCount, dxgi, static_cast<unsigned>(result));
        SetName(made, FormatString("Texture3D-%d-%dx%dx%d", texture.m_ID, width, height, depth).CStr());
        D3D11_SHADER_RESOURCE_VIEW_DESC viewDesc = {};
        viewDesc.Format = static_cast<DXGI_FORMAT>(dxgi);
        viewDesc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE3D;
        viewDesc.Texture3D = {0, static_cast<UINT>(mipCount)};
        // MakeViewEntry reads only the view's failure text, so the other three may be null.
        constexpr LayeredKind kVolumeKind = {nullptr, nullptr, "d3d11: failed to create 3D texture view id=%i [%x]\n",
                                             nullptr};
        MakeViewEntry(texture, made, viewDesc, kVolumeKind,
                      FormatString("Texture3D-SRV-%d-%dx%dx%d", texture.m_ID, width, height, depth).CStr(), dxgi);
        entry = FindD3D11TextureEntry(texture);
    }
    if (entry->resource == nullptr)
        return;
    GfxImageServicesInterface& services = GfxImageServicesSeam().Get();
    const bool toRGBA = dxgi == DXGI_FORMAT_R8G8B8A8_UNORM;
    for (int32_t mip = 0; mip < mipCount; ++mip)
    {
        // Size of one slice in the source format. It moves the data pointer even when the slices
        // are converted to a different size.
        const uint32_t sliceBytes = ImageSize(width, height, format);
        UINT rowPitch = RowBytesOf(width, format);
        const uint8_t* source = data;
        if (toRGBA)
        {
            // Every slice becomes 32-bit RGBA first.
            const size_t converted = static_cast<size_t>(width) * 4;
            // Holds all slices of this mip one after another, since a single call uploads them
            // together: 8 x 8 x 4 needs 32 * 8 * 4 = 1024 bytes.
            m_UploadScratch.resize(converted * static_cast<size_t>(height) * static_cast<size_t>(depth));
            for (int32_t slice = 0; slice < depth; ++slice)
                services.ConvertPixels(format, data + static_cast<size_t>(slice) * sliceBytes,
                                       static_cast<int>(rowPitch), 4,
                                       m_UploadScratch.data() + converted * height * static_cast<size_t>(slice),
                                       static_cast<int>(converted), width, height);
            rowPitch = static_cast<UINT>(converted);
            source = m_UploadScratch.data();
        }
        // The data is copied during the call, so the scratch buffer can be refilled for the next
        // mip.
        GetD3D11Context()->UpdateSubresource(entry->resource, static_cast<UINT>(mip), nullptr, source, rowPitch,
                                             rowPitch * static_cast<UINT>(height));
        // Depth halves along with width and height, unlike the layers of an array: at 4 bytes a
        // pixel 8 x 8 x 4 takes 1024 bytes and the next mip, 4 x 4 x 2, takes 128.
        data += static_cast<size_t>(sliceBytes) * static_cast<size_t>(depth);
        width = Half(width);
        height = Half(height);
        depth = Half(depth);
    }
}

void GfxDeviceD3D11::UploadTextureSubData2D(DeviceTextureId texture, const uint8_t* data, size_t, int32_t mipLevel,
                                            int32_t x, int32_t y, int32_t width, int32_t height, int32_t format,
                                            int32_t)
{
    D3D11TextureEntry* entry = FindD3D11TextureEntry(texture);
    // Nothing is created here: an unknown id, a failed texture, an empty rectangle or a negative
    // corner is silently ignored.
    if (entry == nullptr || entry->resource == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0)
        return;
    // Right and bottom are exclusive edges, so x 16 with width 32 ends at 48.
    const D3D11_BOX box = {static_cast<UINT>(x),         static_cast<UINT>(y),          0,
                           static_cast<UINT>(x + width), static_cast<UINT>(y + height), 1};
    UINT rowPitch = RowBytesOf(width, format);
    // The entry's own DXGI format decides. Data for a texture in another format goes over as it is
    // and must already have that layout.
    if (entry->format == DXGI_FORMAT_R8G8B8A8_UNORM)
    {
        const size_t converted = static_cast<size_t>(width) * 4;
        m_UploadScratch.resize(converted * static_cast<size_t>(height));
        GfxImageServicesSeam()->ConvertPixels(format, data, static_cast<int>(rowPitch), 4, m_UploadScratch.data(),
                                              static_cast<int>(converted), width, height);
        rowPitch = static_cast<UINT>(converted);
        data = m_UploadScratch.data();
    }
    // With a single layer the mip level is also the subresource index.
    GetD3D11Context()->UpdateSubresource(entry->resource, static_cast<UINT>(mipLevel), &box, data, rowPitch, 0);
}

namespace
{
// Gives an entry back with the objects it holds (none for native ones).
void ReleaseEntry(D3D11TextureEntry* entry)
{
    // A native entry borrowed its objects and took no reference, so releasing them would drop
    // somebody else's.
    if (!entry->native)
    {
        SafeRelease(entry->unorderedAccessView);
        SafeRelease(entry->view);
        SafeRelease(entry->resource);
    }
    GetD3D11TextureEntryPool().Free(entry);
}
} // namespace

void GfxDeviceD3D11::DeleteTexture(DeviceTextureId texture)
{
    D3D11TextureEntry* entry = FindD3D11TextureEntry(texture);
    if (entry == nullptr)
        return;
    // Comes first so that no slot keeps the view, and no record keeps an id that a later texture
    // might use again.
    UnbindTextureEverywhere(texture);
    // The tile pool is looked up with the resource pointer, so it has to go before ReleaseEntry
    // clears that pointer.
    RemoveD3D11SparseTilePool(texture, entry->resource);
    ReleaseEntry(entry);
    // Once the entry is freed the map would lead to a slot that may be reused, so the id is
    // removed as well.
    GetGfxResourceIdMap()->Remove(texture.m_ID);
}

void GfxDeviceD3D11::ReleaseTextures()
{
    // The tile pools go before the textures, in the same order as in DeleteTexture.
    RemoveAllD3D11SparseTilePools();
    if (GfxResourceIdMap* map = GetGfxResourceIdMap())
        map->RemoveAll([](void* value) { ReleaseEntry(static_cast<D3D11TextureEntry*>(value)); });
}

void GfxDeviceD3D11::SetNativeTextureView(DeviceTextureId texture, ID3D11ShaderResourceView* view)
{
    if (view == nullptr)
        return;
    ID3D11Resource* resource = nullptr;
    view->GetResource(&resource);
    // GetResource added a reference, which is given back at once. The pointer stays usable because
    // the view holds its own reference, so it is good only as long as the view lives.
    resource->Release();
    if (D3D11TextureEntry* entry = FindD3D11TextureEntry(texture))
    {
        // Rewriting the entry in place keeps its sampler settings.
        entry->resource = resource;
        entry->view = view;
        return;
    }
    ID3D11Texture2D* texture2D = nullptr;
    D3D11_TEXTURE2D_DESC desc = {};
    // Succeeds only for 2D textures. For other resources the description stays zeroed and the
    // entry gets the unknown format.
    if (SUCCEEDED(resource->QueryInterface(SORVI_IID(ID3D11Texture2D), reinterpret_cast<void**>(&texture2D))))
    {
        texture2D->GetDesc(&desc);
        texture2D->Release();
    }
    // The flag tells ReleaseEntry to leave both objects alone.
    RegisterEntry(texture, resource, view, desc.Format)->native = true;
}

void GfxDeviceD3D11::RegisterNativeTexture(DeviceTextureId texture, void* nativeTexture, int32_t)
{
    // Expects a shader resource view, not a texture, in nativeTexture. An id that is already
    // registered keeps its entry.
    if (FindD3D11TextureEntry(texture) == nullptr)
        SetNativeTextureView(texture, static_cast<ID3D11ShaderResourceView*>(nativeTexture));
}

void GfxDeviceD3D11::UnregisterNativeTexture(DeviceTextureId texture)
{
    D3D11TextureEntry* entry = FindD3D11TextureEntry(texture);
    if (entry == nullptr)
        return;
    // Releases no object, as a native entry owns none. Textures created by the upload methods have
    // to go through DeleteTexture instead.
    GetD3D11TextureEntryPool().Free(entry);
    GetGfxResourceIdMap()->Remove(texture.m_ID);
}

// Returns the resource, whereas RegisterNativeTexture takes a view. No reference is added, so a
// caller that keeps the pointer has to add its own.
void* GfxDeviceD3D11::GetNativeTexturePointer(DeviceTextureId texture)
{
    D3D11TextureEntry* entry = FindD3D11TextureEntry(texture);
    return entry != nullptr ? entry->resource : nullptr;
}

void GfxDeviceD3D11::SetTextureName(DeviceTextureId texture, const char* name)
{
    D3D11TextureEntry* entry = FindD3D11TextureEntry(texture);
    // Only the resource is renamed; the view keeps the name it was given at creation. The name is
    // tested because SetName measures it with strlen.
    if (entry != nullptr && name != nullptr)
        SetName(entry->resource, name);
}

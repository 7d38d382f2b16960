/*
 * Moves pixel data from the CPU into textures: whole mip chains, rectangles of one level, volumes
 * and sparse tiles. The 2D, cube and array entry points describe their data in a WholeUpload;
 * UploadWhole checks its size, makes the texture if the id has none and sends each level through
 * UploadTextureLevel. Volumes and rectangles write their rows with WriteRows instead. Each path
 * fills upload memory first and then records a copy from it with CopyFootprint, either on the copy
 * queue or in the context that ContextTarget or UploadWhole picks for the calling thread.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/GfxDevice/Core/GfxImageServices.h"
#include "Runtime/GfxDevice/direct3d/D3DFormats.h"
#include "Runtime/GfxDevice/direct3d12/D3D12Bootstrap.h"
#include "Runtime/GfxDevice/direct3d12/D3D12DebugName.h"
#include "Runtime/GfxDevice/direct3d12/Surfaces/D3D12RenderSurfaces.h"
#include "Runtime/GfxDevice/direct3d12/Textures/D3D12TextureManager.h"
#include "Runtime/GfxDevice/direct3d12/Commands/D3D12UploadContext.h"
#include "Runtime/GfxDevice/direct3d12/GfxDeviceD3D12.h"
#include "Runtime/GfxDevice/Types/SamplerAnisotropy.h"

// Texture creation and upload of the core device: every level of every face
// or slice through upload memory, on the copy queue for a texture made now.

namespace
{
// Works in 64 bits and narrows at the end, so the result must fit in 32 bits. With a multiple of
// 256, 300 gives 512, while 512 and 0 stay as they are.
uint32_t RoundUp(uint64_t value, uint32_t multiple)
{
    return static_cast<uint32_t>((value + multiple - 1) / multiple * multiple);
}

// Zero without image services; the upload paths take a zero size as a reason to refuse the data.
size_t LevelBytes(int32_t width, int32_t height, int32_t format)
{
    GfxImageServicesInterface* services = GfxImageServicesSeam().Installed();
    return services != nullptr ? services->CalculateImageSize(width, height, format) : 0;
}

// The bytes of a whole chain of one face or slice.
size_t ChainBytes(int32_t width, int32_t height, int32_t format, int32_t mips)
{
    size_t bytes = 0;
    // Each side stops at 1 while the other goes on halving: 8x2 with four mips counts 8x2, 4x1,
    // 2x1 and 1x1.
    for (int32_t m = 0; m < mips; ++m)
        bytes += LevelBytes(std::max(width >> m, 1), std::max(height >> m, 1), format);
    return bytes;
}

// One of the kinds of texture made by a whole upload.
struct TextureKind
{
    // Array slices per counted element. UploadWhole multiplies it by the count, so 3 cubes make 18
    // slices.
    int arrayFactor;
    D3D12_SRV_DIMENSION view;
    // The placeholders differ between the kinds, so a change here needs the matching argument list
    // in PrintFailure.
    const char* failure;
    const char* name;
};
const TextureKind kTexture2D = {1, D3D12_SRV_DIMENSION_TEXTURE2D,
                                "d3d12: failed to create 2D texture id=%i w=%i h=%i mips=%i d3dfmt=%i [%x]\n",
                                "Texture2D-%d-%dx%d"};
const TextureKind kTextureCube = {6, D3D12_SRV_DIMENSION_TEXTURECUBE,
                                  "d3d12: failed to create Cube texture id=%i s=%i mips=%i d3dfmt=%i [%x]\n",
                                  "TextureCube-%d-%dx%d"};
const TextureKind kTexture2DArray = {
    1, D3D12_SRV_DIMENSION_TEXTURE2DARRAY,
    "d3d12: failed to create 2DArray texture id=%i s=%ix%ix%i mips=%i d3dfmt=%i [%x]\n", "Texture2DArray-%d-%dx%dx%d"};
const TextureKind kTextureCubeArray = {
    6, D3D12_SRV_DIMENSION_TEXTURECUBEARRAY,
    "d3d12: failed to create cubemap texture id=%i s=%ix%ix%i mips=%i d3dfmt=%i [%x]\n",
    "TextureCubeArray-%d-%dx%dx%d"};

// What a whole upload is given.
struct WholeUpload
{
    DeviceTextureId id;
    const uint8_t* data;
    size_t dataSize;
    // Bytes from the start of one face or slice to the next; 0 means that the chains follow each
    // other without gaps.
    size_t stride;
    int32_t width;
    int32_t height;
    // Slices, or cubes for the cube kinds.
    int32_t count;
    int32_t format;
    int32_t mips;
    int32_t usage;
    int32_t colorSpace;
};

// Kinds are told apart by address, so callers must pass one of the four constants above and not a
// copy. The cube message has a single size, hence no height.
void PrintFailure(const TextureKind& kind, const WholeUpload& u, DXGI_FORMAT format, HRESULT result)
{
    if (&kind == &kTexture2D)
        PrintfConsole(kind.failure, u.id.m_ID, u.width, u.height, u.mips, int(format), unsigned(result));
    else if (&kind == &kTextureCube)
        PrintfConsole(kind.failure, u.id.m_ID, u.width, u.mips, int(format), unsigned(result));
    else
        PrintfConsole(kind.failure, u.id.m_ID, u.width, u.height, u.count, u.mips, int(format), unsigned(result));
}

// Indexed by the value of D3D12TextureKind, so the order must follow that enum.
const TextureKind* const kKinds[] = {&kTexture2D, &kTextureCube, &kTexture2DArray, &kTextureCubeArray};
} // namespace

std::string MakeTextureName(D3D12TextureKind kind, DeviceTextureId id, int32_t width, int32_t height, int32_t slices)
{
    // The longest name, a cube array with four 11-character numbers, takes 64 characters and the
    // terminator.
    char text[96];
    if (kind == D3D12TextureKind::k2D || kind == D3D12TextureKind::kCube)
        snprintf(text, sizeof(text), kKinds[int(kind)]->name, id.m_ID, width, height);
    else
        snprintf(text, sizeof(text), kKinds[int(kind)]->name, id.m_ID, width, height, slices);
    return text;
}

namespace
{
void NameTexture(const TextureKind& kind, const WholeUpload& u, ID3D12Resource* resource, int32_t slices)
{
    // Turns the kind's address back into its enum value. For cube kinds the slices in the name are
    // faces, six per cube.
    for (int k = 0; k < 4; ++k)
        if (kKinds[k] == &kind)
            SetDebugName(resource, MakeTextureName(D3D12TextureKind(k), u.id, u.width, u.height, slices).c_str());
}
} // namespace

// Copies upload memory laid out as a footprint into a subresource at (x, y).
static void CopyFootprint(D3D12UploadTarget& target, const D3D12UploadAllocation& memory, ID3D12Resource* resource,
                          uint32_t subresource, const D3D12_SUBRESOURCE_FOOTPRINT& footprint, uint32_t x, uint32_t y)
{
    // The destination is a whole subresource by index, the source a linear layout inside the
    // upload buffer. Direct3D 12 wants that offset to be a multiple of 512 and the row pitch a
    // multiple of 256, which is why the allocations ask for an alignment of 512. The null box
    // copies the entire footprint.
    D3D12_TEXTURE_COPY_LOCATION to = {};
    to.pResource = resource;
    to.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
    to.SubresourceIndex = subresource;
    D3D12_TEXTURE_COPY_LOCATION from = {};
    from.pResource = memory.resource;
    from.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
    from.PlacedFootprint.Offset = memory.offset;
    from.PlacedFootprint.Footprint = footprint;
    target.CopyTextureRegion(to, x, y, 0, from, nullptr);
}

// Writes the level into upload memory in one of three ways: decompressed, converted to another
// pixel layout, or copied row by row. On a false return no copy has been recorded and the
// subresource keeps its content.
bool D3D12TextureManager::UploadTextureLevel(const uint8_t* data, int32_t format, int32_t width, int32_t height,
                                             bool decompress, ID3D12Resource* resource, DXGI_FORMAT target,
                                             int32_t usage, uint32_t subresource, D3D12UploadTarget& upload)
{
    const bool blocks = !decompress && IsBlockCompressedTextureFormat(format);
    // Rows as the data has them: for block formats these are rows of blocks, so a height of 6
    // gives 2.
    const UINT dataRows = UINT(blocks ? (height + 3) / 4 : height);
    if (blocks)
    {
        // A level smaller than a block still holds one whole block, so row sizes are worked out
        // for at least 4 texels.
        width = std::max(width, 4);
        height = std::max(height, 4);
    }
    const D3D12_RESOURCE_DESC desc = resource->GetDesc();
    D3D12_PLACED_SUBRESOURCE_FOOTPRINT footprint = {};
    UINT rows = 0;
    UINT64 rowBytes = 0;
    UINT64 total = 0;
    // The device gives the layout of this one subresource: an aligned row pitch, and for block
    // formats a row count in rows of blocks.
    GetD3D12Device()->GetCopyableFootprints(&desc, subresource, 1, 0, &footprint, &rows, &rowBytes, &total);
    D3D12UploadAllocation memory = upload.AllocateUpload(RoundUp(total, 256), 512);
    if (memory.cpu == nullptr)
        return false;
    const uint32_t pitch = footprint.Footprint.RowPitch;
    GfxImageServicesInterface* services = GfxImageServicesSeam().Installed();
    // These formats are copied as they are, even where the layout chosen below differs from their
    // own.
    const bool plainData = (format >= 15 && format <= 20) || format == 6 || format == 9 || format == 22 || format == 23;
    // The layout the pixels must have for the target. For targets other than these two it equals
    // the source format, which rules out a conversion and leads to the plain copy.
    const int32_t layout = target == DXGI_FORMAT_R8G8B8A8_UNORM   ? 4
                           : target == DXGI_FORMAT_B8G8R8A8_UNORM ? 14
                                                                  : format;
    if (decompress)
    {
        if (!DecompressTextureBlocks(width, height, format, data, memory.cpu, int32_t(pitch), usage))
            return false;
    }
    else if (!blocks && !plainData && layout != format && services != nullptr)
    {
        if (!services->ConvertPixels(format, data, services->RowBytes(width, format), layout, memory.cpu,
                                     int32_t(pitch), width, height))
            return false;
    }
    else
    {
        // A row of blocks is as large as an image 4 texels high: 64x4 in 8-byte blocks is 16
        // blocks, or 128 bytes.
        const size_t sourceRow = blocks ? size_t(LevelBytes(width, 4, format))
                                        : size_t(services != nullptr ? services->RowBytes(width, format) : 0);
        if (sourceRow == 0)
            return false;
        // The resource's level can have more block rows than the data, since the top level was
        // rounded up to whole blocks. A height of 9 becomes 12, so mip 1 is 6 high with 2 block
        // rows, while the data's mip 1 is 4 high with 1. The minimum keeps the read inside this
        // level.
        rows = std::min(rows, dataRows);
        // Equal pitches allow one copy. Otherwise each row is placed on its own: 100 pixels of 4
        // bytes fill 400 bytes of a 512-byte pitch.
        if (sourceRow == pitch)
            memcpy(memory.cpu, data, sourceRow * rows);
        else
            for (UINT row = 0; row < rows; ++row)
                memcpy(memory.cpu + size_t(row) * pitch, data + size_t(row) * sourceRow,
                       std::min<size_t>(sourceRow, pitch));
    }
    CopyFootprint(upload, memory, resource, subresource, footprint.Footprint, 0, 0);
    return true;
}

namespace
{
// Creates the texture when the id has none and fills all its levels; false
// when the upload was refused.
bool UploadWhole(GfxDeviceD3D12& device, const TextureKind& kind, const WholeUpload& u)
{
    D3D12TextureManager& textures = device.GetTextureManager();
    // With a positive count there is at least one face, so faces - 1 in the size check below
    // cannot wrap around.
    if (u.width <= 0 || u.height <= 0 || u.mips <= 0 || u.count <= 0)
        return false;
    const int32_t usage = kind.arrayFactor == 6 ? 0 : u.usage;
    const D3DTextureFormatUse use = QueryTextureFormatUse(u.format, usage);
    const size_t chain = ChainBytes(u.width, u.height, u.format, u.mips);
    const int32_t faces = u.count * kind.arrayFactor;
    // The last face needs only its chain and no padding after it. A cube with a stride of 1024 and
    // a chain of 1000 needs 5 * 1024 + 1000 = 6120 bytes.
    const size_t stride = u.stride != 0 ? u.stride : chain;
    // Data shorter than what the levels name is refused before anything is
    // made, so a texture that exists keeps what it had.
    if (u.data == nullptr || chain == 0 || stride < chain || u.dataSize < stride * size_t(faces - 1) + chain)
    {
        char text[160];
        snprintf(text, sizeof(text),
                 "Texture upload refused: %zu bytes given, the mip chain needs %zu bytes per face or slice", u.dataSize,
                 chain);
        ErrorString(text);
        return false;
    }
    // Decompressed blocks are stored as engine format 4, so the resource takes that format's DXGI
    // formats instead of the compressed ones.
    const D3D12UploadFormat row = D3D12TextureManager::GetUploadFormat(use.decompress ? 4 : u.format);
    const DXGI_FORMAT resourceFormat = u.colorSpace == 1 ? row.srgb : row.linear;
    // A texture that exists is refilled in place and not made anew, so the caller must pass the
    // size and format it was created with.
    D3D12TextureRecord* record = D3D12TextureManager::FindTextureRecordById(u.id);
    ID3D12Resource* resource = record != nullptr ? record->resource : nullptr;
    const bool created = record == nullptr;
    if (created)
    {
        // Direct3D 12 makes block textures of whole blocks only: a 1x1 one
        // is a 4x4 block, whose data is the one block given.
        const bool blocks = !use.decompress && IsBlockCompressedTextureFormat(u.format);
        D3D12_RESOURCE_DESC desc = {};
        desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
        desc.Width = UINT64(blocks ? (u.width + 3) / 4 * 4 : u.width);
        desc.Height = UINT(blocks ? (u.height + 3) / 4 * 4 : u.height);
        desc.DepthOrArraySize = UINT16(faces);
        desc.MipLevels = UINT16(u.mips);
        desc.Format = resourceFormat;
        desc.SampleDesc.Count = 1;
        const HRESULT result = textures.CreateTextureResource(resource, u.id, desc, kind.view);
        // A failure is only logged here; whether the upload goes on depends on the resource
        // pointer alone.
        if (FAILED(result))
            PrintFailure(kind, u, resourceFormat, result);
        if (resource == nullptr)
            return false;
        NameTexture(kind, u, resource, faces);
    }
    if (resource == nullptr)
        return false;
    // Only a texture made in this call qualifies: no earlier rendering can be using it, so the
    // copy queue may fill it without waiting for the direct queue.
    const bool copyQueue = created && CurrentThread::IsMainThread() && device.GetUploadContext() != nullptr;
    if (created)
    {
        // Filled on the copy queue, a new texture stays in the copy
        // destination state until the direct queue first uses it.
        if (copyQueue)
        {
            // Recorded before the copies of the levels, which need the texture in the copy
            // destination state.
            const D3D12_RESOURCE_BARRIER barrier =
                MakeTransitionBarrier(resource, D3D12_RESOURCE_STATE_COMMON, D3D12_RESOURCE_STATE_COPY_DEST);
            device.GetUploadContext()->GetCopyList()->ResourceBarrier(1, &barrier);
        }
        // The submission queue is told the state the texture is really in: copy destination if the
        // barrier above was recorded, otherwise still the common state it was created in.
        device.GetSubmissionQueue()->RegisterResourceState(resource, copyQueue ? D3D12_RESOURCE_STATE_COPY_DEST
                                                                               : D3D12_RESOURCE_STATE_COMMON);
        if (!copyQueue)
            TrackNewResource(resource, D3D12_RESOURCE_STATE_COPY_DEST);
    }
    // A thread that records through a device of its own uses that device's context; otherwise the
    // core device's is used, which must then have a context and a frame record.
    GfxDeviceD3D12Base* recorder = GetCurrentD3D12Device();
    if (recorder == nullptr || recorder->GetCurrentContext() == nullptr)
        recorder = &device;
    D3D12UploadTarget target = copyQueue
                                   ? D3D12UploadTarget(*device.GetUploadContext())
                                   : D3D12UploadTarget(*recorder->GetCurrentContext(),
                                                       *recorder->GetCurrentFrameRecord(), device.GetFreeRecord());
    // The resource may have fewer levels than the data. Its own count is the one that numbers
    // subresources: with 3 mips, face 2 and mip 1 is subresource 2 * 3 + 1 = 7.
    const int32_t mips = std::min<int32_t>(u.mips, resource->GetDesc().MipLevels);
    for (int32_t face = 0; face < faces; ++face)
    {
        // Each face starts from the stride and not from where the last one ended, so padding
        // between the faces is skipped.
        const uint8_t* level = u.data + size_t(face) * stride;
        for (int32_t m = 0; m < u.mips; ++m)
        {
            const int32_t w = std::max(u.width >> m, 1);
            const int32_t h = std::max(u.height >> m, 1);
            // The linear format is passed even for an sRGB resource, because UploadTextureLevel
            // compares the target with the plain UNORM formats to choose the layout.
            if (m < mips)
                textures.UploadTextureLevel(level, u.format, w, h, use.decompress, resource, row.linear, use.usage,
                                            uint32_t(face * mips + m), target);
            // Advances by the same measure that ChainBytes summed, so the reads stay within the
            // size checked above.
            level += LevelBytes(w, h, u.format);
        }
    }
    // One flush covers all faces and levels, after the last copy has been recorded.
    if (copyQueue)
        device.GetUploadContext()->FlushAfterCreation(true, *device.GetSubmissionQueue());
    return true;
}
} // namespace

void GfxDeviceD3D12::UploadTexture2D(DeviceTextureId texture, int32_t dimension, const uint8_t* data, size_t dataSize,
                                     int32_t width, int32_t height, int32_t format, int32_t mipCount, uint32_t,
                                     int32_t usageMode, int32_t colorSpace)
{
    if (dimension != 2)
    {
        ErrorString("Incorrect texture dimension!");
        return;
    }
    // A stride of 0 makes UploadWhole use the chain size, and with a single slice it moves
    // nothing.
    UploadWhole(*this, kTexture2D,
                {texture, data, dataSize, 0, width, height, 1, format, mipCount, usageMode, colorSpace});
}

void GfxDeviceD3D12::UploadTextureCube(DeviceTextureId texture, const uint8_t* data, size_t dataSize,
                                       size_t faceDataSize, int32_t width, int32_t format, int32_t mipCount, uint32_t,
                                       int32_t colorSpace)
{
    // One cube of square faces: the count of 1 becomes six faces through the kind's array factor.
    UploadWhole(*this, kTextureCube,
                {texture, data, dataSize, faceDataSize, width, width, 1, format, mipCount, 0, colorSpace});
}

void GfxDeviceD3D12::UploadTexture2DArray(DeviceTextureId texture, const uint8_t* data, size_t elementSize,
                                          int32_t width, int32_t height, int32_t elementCount, int32_t format,
                                          int32_t mipCount, uint32_t, int32_t colorSpace)
{
    // The total is derived from the element size, so the size check in effect compares one element
    // with its mip chain. A negative count is raised to 0 before the conversion to size_t, where
    // it would turn into a huge number; UploadWhole then refuses it.
    UploadWhole(*this, kTexture2DArray,
                {texture, data, elementSize * size_t(std::max(elementCount, 0)), elementSize, width, height,
                 elementCount, format, mipCount, 0, colorSpace});
}

void GfxDeviceD3D12::UploadTextureCubeArray(DeviceTextureId texture, const uint8_t* data, size_t faceSize,
                                            int32_t width, int32_t elementCount, int32_t format, int32_t mipCount,
                                            uint32_t, int32_t colorSpace)
{
    // Elements are cubes while the stride is per face: 2 elements name 12 faces of faceSize bytes.
    UploadWhole(*this, kTextureCubeArray,
                {texture, data, faceSize * 6 * size_t(std::max(elementCount, 0)), faceSize, width, width, elementCount,
                 format, mipCount, 0, colorSpace});
}

void GfxDeviceD3D12::DeleteTexture(DeviceTextureId texture)
{
    m_TextureManager->DeleteTexture(texture);
}

void* GfxDeviceD3D12::GetNativeTexturePointer(DeviceTextureId texture)
{
    // The pointer is handed out without an added reference, so it is good only as long as the
    // texture keeps its resource. An unknown id gives null.
    D3D12TextureRecord* record = D3D12TextureManager::FindTextureRecordById(texture);
    return record != nullptr ? record->resource : nullptr;
}

SparseTextureInfo GfxDeviceD3D12::CreateSparseTexture(DeviceTextureId texture, int32_t width, int32_t height,
                                                      int32_t format, int32_t mipCount)
{
    return m_TextureManager->CreateSparseTexture(texture, width, height, format, mipCount, 0);
}

void GfxDeviceD3D12::SetTextureParams(DeviceTextureId texture, int32_t, int32_t filter, int32_t wrapU, int32_t, int32_t,
                                      bool hasMipMap, int32_t anisoLevel, float mipBias)
{
    // An id without a record is ignored. The anisotropy is limited to what the device can do
    // before the sampler sees it.
    if (D3D12TextureRecord* record = D3D12TextureManager::FindTextureRecordById(texture))
        record->sampler.Update(filter, wrapU, ClampAnisotropyToDevice(GetGraphicsCaps(), anisoLevel), mipBias,
                               hasMipMap, 0);
}

namespace
{
// Rows of an uncompressed image at a 256-byte-aligned pitch: converted to
// 32-bit RGBA for an R8G8B8A8 texture (a 16-bit channel keeps its high
// byte), otherwise copied.
bool WriteRows(const uint8_t* data, int32_t format, int32_t width, int32_t height, DXGI_FORMAT target, uint8_t* out,
               uint32_t pitch)
{
    GfxImageServicesInterface* services = GfxImageServicesSeam().Installed();
    const int rowBytes = services != nullptr ? services->RowBytes(width, format) : 0;
    if (rowBytes <= 0)
        return false;
    if (target == DXGI_FORMAT_R8G8B8A8_UNORM && format == 9)
    {
        for (int32_t row = 0; row < height; ++row)
            for (int32_t x = 0; x < width; ++x)
            {
                // The high byte comes second in memory. The value 0xA1B2 is stored as B2 A1 and
                // gives the pixel A1 A1 A1 FF.
                const uint8_t high = data[size_t(row) * size_t(rowBytes) + size_t(x) * 2 + 1];
                const uint8_t pixel[4] = {high, high, high, 255};
                memcpy(out + size_t(row) * pitch + size_t(x) * 4, pixel, 4);
            }
        return true;
    }
    // Format 4 already has the target's layout and falls through to the copy below.
    if (target == DXGI_FORMAT_R8G8B8A8_UNORM && format != 4)
        return services->ConvertPixels(format, data, rowBytes, 4, out, int32_t(pitch), width, height);
    // Copies full source rows, so the pitch must be at least rowBytes; the callers get it by
    // rounding the row size up.
    for (int32_t row = 0; row < height; ++row)
        memcpy(out + size_t(row) * pitch, data + size_t(row) * size_t(rowBytes), size_t(rowBytes));
    return true;
}

D3D12UploadTarget ContextTarget(GfxDeviceD3D12& device)
{
    // The same choice as in UploadWhole: the calling thread's recording device if it has a
    // context, else the core device. The copies thereby keep their order among the commands
    // recorded in that context.
    GfxDeviceD3D12Base* recorder = GetCurrentD3D12Device();
    if (recorder == nullptr || recorder->GetCurrentContext() == nullptr)
        recorder = &device;
    return D3D12UploadTarget(*recorder->GetCurrentContext(), *recorder->GetCurrentFrameRecord(),
                             device.GetFreeRecord());
}

} // namespace

void GfxDeviceD3D12::UploadTextureSubData2D(DeviceTextureId texture, const uint8_t* data, size_t dataSize,
                                            int32_t mipLevel, int32_t x, int32_t y, int32_t width, int32_t height,
                                            int32_t format, int32_t)
{
    D3D12TextureRecord* record = D3D12TextureManager::FindTextureRecordById(texture);
    GfxImageServicesInterface* services = GfxImageServicesSeam().Installed();
    if (record == nullptr || record->resource == nullptr || data == nullptr || width <= 0 || height <= 0 ||
        services == nullptr || x < 0 || y < 0 || mipLevel < 0)
        return;
    // A negative row size becomes 0 and is refused with the next test. Rows are expected without
    // padding, so the data must hold at least rowBytes * height.
    const size_t rowBytes = size_t(std::max(services->RowBytes(width, format), 0));
    if (rowBytes == 0 || dataSize < rowBytes * size_t(height))
        return;
    const DXGI_FORMAT target = record->resource->GetDesc().Format;
    // The pitch follows what is written and not what is read: 100 pixels converted to RGBA take
    // 400 bytes, rounded up to 512.
    const uint32_t pitch = RoundUp(target == DXGI_FORMAT_R8G8B8A8_UNORM ? size_t(width) * 4 : rowBytes, 256);
    D3D12UploadTarget upload = ContextTarget(*this);
    D3D12UploadAllocation memory = upload.AllocateUpload(pitch * uint32_t(height), 512);
    if (memory.cpu == nullptr || !WriteRows(data, format, width, height, target, memory.cpu, pitch))
        return;
    // The mip level serves as the subresource index, which addresses the first slice of a texture
    // with several.
    CopyFootprint(upload, memory, record->resource, uint32_t(mipLevel), {target, UINT(width), UINT(height), 1, pitch},
                  uint32_t(x), uint32_t(y));
}

void GfxDeviceD3D12::UploadTexture3D(DeviceTextureId texture, const uint8_t* data, size_t dataSize, int32_t width,
                                     int32_t height, int32_t depth, int32_t format, int32_t mipCount, uint32_t)
{
    GfxImageServicesInterface* services = GfxImageServicesSeam().Installed();
    if (width <= 0 || height <= 0 || depth <= 0 || mipCount <= 0 || services == nullptr)
        return;
    size_t chain = 0;
    // In a volume the depth halves along with the sides: 8x8x4 is followed by 4x4x2, 2x2x1 and
    // 1x1x1.
    for (int32_t m = 0; m < mipCount; ++m)
        chain +=
            LevelBytes(std::max(width >> m, 1), std::max(height >> m, 1), format) * size_t(std::max(depth >> m, 1));
    // Tested before the texture is made, so refused data neither creates nor changes one.
    if (data == nullptr || chain == 0 || dataSize < chain)
    {
        char text[160];
        snprintf(text, sizeof(text),
                 "Texture upload refused: %zu bytes given, the mip chain needs %zu bytes per face or slice", dataSize,
                 chain);
        ErrorString(text);
        return;
    }
    const D3D12UploadFormat row = D3D12TextureManager::GetUploadFormat(format);
    D3D12TextureRecord* record = D3D12TextureManager::FindTextureRecordById(texture);
    ID3D12Resource* resource = record != nullptr ? record->resource : nullptr;
    if (record == nullptr)
    {
        D3D12_RESOURCE_DESC desc = {};
        desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE3D;
        desc.Width = UINT64(width);
        desc.Height = UINT(height);
        desc.DepthOrArraySize = UINT16(depth);
        desc.MipLevels = UINT16(mipCount);
        desc.Format = row.linear;
        desc.SampleDesc.Count = 1;
        const HRESULT result =
            m_TextureManager->CreateTextureResource(resource, texture, desc, D3D12_SRV_DIMENSION_TEXTURE3D);
        if (FAILED(result))
            PrintfConsole("d3d12: failed to create 3D texture id=%i s=%ix%ix%i mips=%i d3dfmt=%i [%x]\n", texture.m_ID,
                          width, height, depth, mipCount, int(row.linear), unsigned(result));
        if (resource == nullptr)
            return;
        // A new volume does not go through the copy queue; it is registered in the common state it
        // was created in, and its copies are recorded in the calling thread's context.
        m_SubmissionQueue->RegisterResourceState(resource, D3D12_RESOURCE_STATE_COMMON);
        TrackNewResource(resource, D3D12_RESOURCE_STATE_COPY_DEST);
        SetDebugNameFormat(resource, "Texture3D-%d-%dx%dx%d", texture.m_ID, width, height, depth);
    }
    if (resource == nullptr)
        return;
    D3D12UploadTarget upload = ContextTarget(*this);
    const uint8_t* level = data;
    // Stops at the shorter of the two chains, as an existing resource may have fewer levels than
    // the data.
    for (int32_t m = 0; m < mipCount && m < resource->GetDesc().MipLevels; ++m)
    {
        const int32_t w = std::max(width >> m, 1);
        const int32_t h = std::max(height >> m, 1);
        const int32_t d = std::max(depth >> m, 1);
        const size_t slice = LevelBytes(w, h, format);
        const size_t rowBytes = size_t(std::max(services->RowBytes(w, format), 0));
        const uint32_t pitch = RoundUp(row.linear == DXGI_FORMAT_R8G8B8A8_UNORM ? size_t(w) * 4 : rowBytes, 256);
        // All depth slices of a level share one allocation, pitch * h bytes apart, as the
        // footprint expects. For 100x50x2 in RGBA the pitch is 512, a slice 25600 bytes and the
        // allocation 51200.
        D3D12UploadAllocation memory = upload.AllocateUpload(pitch * uint32_t(h) * uint32_t(d), 512);
        if (memory.cpu == nullptr)
            return;
        for (int32_t z = 0; z < d; ++z)
            WriteRows(level + size_t(z) * slice, format, w, h, row.linear, memory.cpu + size_t(z) * pitch * size_t(h),
                      pitch);
        // A single copy takes the whole depth. A volume has no array slices, so the mip is the
        // subresource index.
        CopyFootprint(upload, memory, resource, uint32_t(m), {row.linear, UINT(w), UINT(h), UINT(d), pitch}, 0, 0);
        level += slice * size_t(d);
    }
}

void GfxDeviceD3D12::UploadSparseTextureTile(DeviceTextureId texture, int32_t tileX, int32_t tileY, int32_t mipLevel,
                                             const uint8_t* data, size_t dataSize, int32_t rowPitch)
{
    // Comes before the other checks because a call without data still has work to do: it unmaps
    // the tile, and the null returned ends the upload below. With data the tile must have memory
    // behind it before a copy can land there.
    D3D12SparseTexture* sparse = m_TextureManager->MapSparseTile(texture, tileX, tileY, mipLevel, data != nullptr);
    GfxImageServicesInterface* services = GfxImageServicesSeam().Installed();
    if (sparse == nullptr || data == nullptr || rowPitch <= 0 || services == nullptr)
        return;
    // One 64 KiB tile, recorded with the rendering of the calling thread.
    D3D12UploadTarget upload = ContextTarget(*this);
    D3D12UploadAllocation memory = upload.AllocateUpload(D3D12TextureHeapPool::kTile, 512);
    if (memory.cpu == nullptr)
        return;
    const bool toRGBA =
        (sparse->format == DXGI_FORMAT_R8G8B8A8_UNORM || sparse->format == DXGI_FORMAT_R8G8B8A8_UNORM_SRGB) &&
        sparse->engineFormat != 4;
    // At least 1, since the pitch below is divided by it.
    const int sourcePixel = std::max(services->RowBytes(1, sparse->engineFormat), 1);
    // A converted row keeps its pixel count at 4 bytes each: 256 bytes of 2-byte pixels are 128
    // pixels, so 512 bytes. The result goes into the footprint without rounding, so the caller's
    // pitch has to lead to a multiple of 256.
    const uint32_t pitch = toRGBA ? uint32_t(rowPitch / sourcePixel * 4) : uint32_t(rowPitch);
    // Limits the rows to what fits in the 64 KiB allocated; a pitch of 512 leaves room for 128.
    const uint32_t rows = std::min<uint32_t>(sparse->tileHeight, D3D12TextureHeapPool::kTile / std::max(pitch, 1u));
    if (toRGBA)
        services->ConvertPixels(sparse->engineFormat, data, rowPitch, 4, memory.cpu, int32_t(pitch),
                                int32_t(sparse->tileWidth), int32_t(rows));
    else
        memcpy(memory.cpu, data, std::min<size_t>(dataSize, D3D12TextureHeapPool::kTile));
    // Tile coordinates become texels: with tiles of 128x128, tile (2, 1) starts at (256, 128).
    CopyFootprint(upload, memory, sparse->resource, uint32_t(mipLevel),
                  {sparse->format, sparse->tileWidth, rows, sparse->tileDepth, pitch},
                  sparse->tileWidth * uint32_t(tileX), sparse->tileHeight * uint32_t(tileY));
}

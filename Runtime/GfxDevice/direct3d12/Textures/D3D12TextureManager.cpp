/*
 * Creates, tracks and deletes the device's textures and decides which memory backs them. A texture
 * of at most 64 KiB takes a slot in a shared heap, a larger mipmapped 2D texture may be split so
 * that its top mip has a heap of its own, and the rest are committed resources. Sparse textures
 * start without memory and get tiles one at a time. Each texture has a pooled record, found
 * through the global id map, whose placement tells deletion which table to clean up. When video
 * memory runs over budget, the top mips of split textures are evicted, and they return once there
 * is enough headroom.
 */
#include "Runtime/GfxDevice/direct3d12/Textures/D3D12TextureManager.h"

#include <new>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/Core/GfxResourceIdMap.h"
#include "Runtime/GfxDevice/direct3d/D3DFormats.h"
#include "Runtime/GfxDevice/direct3d12/D3D12Bootstrap.h"
#include "Runtime/GfxDevice/direct3d12/D3D12DebugName.h"

namespace
{
// Largest allocation, in bytes and inclusive, that goes to the small pool.
constexpr uint64_t kSmallTextureBytes = 65536;
// The headroom above which evicted top mips come back.
constexpr uint64_t kRestoreHeadroom = 134217728;

// Engine texture formats with their linear and sRGB DXGI formats.
constexpr D3D12UploadFormat kUploadFormats[] = {
    {1, DXGI_FORMAT_A8_UNORM, DXGI_FORMAT_A8_UNORM},
    {2, DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB},
    {3, DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB},
    {4, DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB},
    {5, DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB},
    {6, DXGI_FORMAT_R32G32B32A32_FLOAT, DXGI_FORMAT_R32G32B32A32_FLOAT},
    {7, DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB},
    {8, DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB},
    {9, DXGI_FORMAT_R16_UNORM, DXGI_FORMAT_R16_UNORM},
    {10, DXGI_FORMAT_BC1_UNORM, DXGI_FORMAT_BC1_UNORM_SRGB},
    {11, DXGI_FORMAT_BC2_UNORM, DXGI_FORMAT_BC2_UNORM_SRGB},
    {12, DXGI_FORMAT_BC3_UNORM, DXGI_FORMAT_BC3_UNORM_SRGB},
    {13, DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB},
    {14, DXGI_FORMAT_B8G8R8A8_UNORM, DXGI_FORMAT_B8G8R8A8_UNORM},
    {15, DXGI_FORMAT_R16_FLOAT, DXGI_FORMAT_R16_FLOAT},
    {16, DXGI_FORMAT_R16G16_FLOAT, DXGI_FORMAT_R16G16_FLOAT},
    {17, DXGI_FORMAT_R16G16B16A16_FLOAT, DXGI_FORMAT_R16G16B16A16_FLOAT},
    {18, DXGI_FORMAT_R32_FLOAT, DXGI_FORMAT_R32_FLOAT},
    {19, DXGI_FORMAT_R32G32_FLOAT, DXGI_FORMAT_R32G32_FLOAT},
    {20, DXGI_FORMAT_R32G32B32A32_FLOAT, DXGI_FORMAT_R32G32B32A32_FLOAT},
    {21, DXGI_FORMAT_YUY2, DXGI_FORMAT_YUY2},
    {22, DXGI_FORMAT_R9G9B9E5_SHAREDEXP, DXGI_FORMAT_R9G9B9E5_SHAREDEXP},
    {23, DXGI_FORMAT_R32G32B32_FLOAT, DXGI_FORMAT_R32G32B32_FLOAT},
    {24, DXGI_FORMAT_BC6H_UF16, DXGI_FORMAT_BC6H_UF16},
    {25, DXGI_FORMAT_BC7_UNORM, DXGI_FORMAT_BC7_UNORM_SRGB},
    {26, DXGI_FORMAT_BC4_UNORM, DXGI_FORMAT_BC4_UNORM},
    {27, DXGI_FORMAT_BC5_UNORM, DXGI_FORMAT_BC5_UNORM},
};

// A packed YUY2 texture is viewed as R8G8B8A8_UINT, so one view texel holds two pixels. Other
// formats are viewed as they are.
DXGI_FORMAT ViewFormat(DXGI_FORMAT format)
{
    return format == DXGI_FORMAT_YUY2 ? DXGI_FORMAT_R8G8B8A8_UINT : format;
}

// Creates the global map on first use. FindTextureRecordById does not, so a lookup before the
// first insert just finds nothing.
GfxResourceIdMap& IdMap()
{
    if (GetGfxResourceIdMap() == nullptr)
        CreateGfxResourceIdMap();
    return *GetGfxResourceIdMap();
}
} // namespace

TextureRecordPool::~TextureRecordPool() = default;

// Free slots form a list inside their own memory: the first byte of a free slot holds the index of
// the next free one. The current page is used while it has room, then an older page with a free
// slot, and a new page is added last.
D3D12TextureRecord* TextureRecordPool::AllocateRecord()
{
    if (m_Current == nullptr || m_Current->freeCount == 0)
    {
        m_Current = nullptr;
        for (const std::unique_ptr<Page>& page : m_Pages)
            if (page->freeCount > 0)
            {
                m_Current = page.get();
                break;
            }
    }
    if (m_Current == nullptr)
    {
        m_Pages.push_back(std::make_unique<Page>());
        m_Current = m_Pages.back().get();
        // Links slot 0 to 1, 1 to 2 and so on. The last link points past the page but is not
        // followed, because freeCount reaches zero first. Slot indices must fit in one byte.
        for (int slot = 0; slot < kRecordsPerPage; ++slot)
            m_Current->storage[slot * sizeof(D3D12TextureRecord)] = static_cast<unsigned char>(slot + 1);
    }
    const int slot = m_Current->firstFree;
    // The link has to be read before the new record is constructed over it.
    m_Current->firstFree = m_Current->storage[slot * sizeof(D3D12TextureRecord)];
    --m_Current->freeCount;
    return new (m_Current->At(slot)) D3D12TextureRecord();
}

// Returns the record's slot to its page, trying the page of the previous free before searching
// them all. A pointer that no page holds is ignored. Pages stay allocated when they become empty.
void TextureRecordPool::FreeRecord(D3D12TextureRecord* record)
{
    Page* page = m_LastFreed != nullptr && m_LastFreed->Holds(record) ? m_LastFreed : nullptr;
    for (size_t i = 0; page == nullptr && i < m_Pages.size(); ++i)
        if (m_Pages[i]->Holds(record))
            page = m_Pages[i].get();
    if (page == nullptr)
        return;
    // The destructor must run before the link byte is written into the same memory.
    record->~D3D12TextureRecord();
    const int slot = static_cast<int>(record - page->At(0));
    *reinterpret_cast<unsigned char*>(record) = static_cast<unsigned char>(page->firstFree);
    // If the list began at slot 5 and slot 2 is freed, slot 2 now points to 5 and the list begins
    // at 2.
    page->firstFree = slot;
    ++page->freeCount;
    // The freed record is the next one handed out.
    m_LastFreed = page;
    m_Current = page;
}

// One pool for the whole process, shared by all managers.
TextureRecordPool& GetTextureRecordPool()
{
    static TextureRecordPool pool;
    return pool;
}

// Returns a handle with the slot in the high 16 bits and the heap index in the low 16: slot 3 of
// heap 2 is 0x00030002. Heaps with room are used before a new one is created, and kNoSlot is
// returned when that fails.
uint32_t D3D12TextureHeapPool::AllocateHeapSlot(D3D12TextureMemory& memory)
{
    for (size_t i = 0; i < m_Heaps.size(); ++i)
    {
        HeapRecord& record = m_Heaps[i];
        if (record.heap != nullptr && record.freeCount > 0)
            return (uint32_t(record.freeSlots[--record.freeCount]) << 16) | uint32_t(i);
    }
    ID3D12Heap* heap = memory.CreateHeap(uint64_t(m_Slots) * kTile, m_L1);
    if (heap == nullptr)
        return kNoSlot;
    // A released heap leaves an empty entry behind, which is reused here before the list grows.
    size_t index = 0;
    while (index < m_Heaps.size() && m_Heaps[index].heap != nullptr)
        ++index;
    if (index == m_Heaps.size())
        m_Heaps.emplace_back();
    HeapRecord& record = m_Heaps[index];
    record.heap = heap;
    // Popped from the end: slot 0 first, then 1, 2, ...
    for (uint32_t k = 0; k < m_Slots; ++k)
        record.freeSlots[k] = static_cast<uint16_t>(m_Slots - 1 - k);
    record.freeCount = m_Slots;
    return (uint32_t(record.freeSlots[--record.freeCount]) << 16) | uint32_t(index);
}

// kNoSlot and heap indices out of range are ignored, and the count check keeps the free list
// within the slot count. A handle must be returned once; a second return could give the same slot
// to two textures.
void D3D12TextureHeapPool::FreeHeapSlot(uint32_t handle)
{
    if (handle == kNoSlot || (handle & 0xFFFF) >= m_Heaps.size())
        return;
    HeapRecord& record = m_Heaps[handle & 0xFFFF];
    if (record.freeCount < m_Slots)
        record.freeSlots[record.freeCount++] = static_cast<uint16_t>(handle >> 16);
}

// Drops heaps with no slot in use. The entry stays, with a null heap, because outstanding handles
// store heap indices and erasing it would shift the ones behind it.
void D3D12TextureHeapPool::ReleaseEmptyHeaps(D3D12TextureMemory& memory)
{
    for (HeapRecord& record : m_Heaps)
        if (record.heap != nullptr && record.freeCount == m_Slots)
        {
            // The release is deferred, since submitted GPU work may still refer to the heap.
            memory.ReleaseLater(record.heap);
            record.heap = nullptr;
        }
}

// Ends the life of every heap at once, used or not, so handles given out before are invalid
// afterwards.
void D3D12TextureHeapPool::ReleaseAll(D3D12TextureMemory& memory)
{
    for (HeapRecord& record : m_Heaps)
        memory.ReleaseNow(record.heap);
    m_Heaps.clear();
}

size_t D3D12TextureHeapPool::GetHeapCount() const
{
    // Entries emptied by ReleaseEmptyHeaps do not count, so this can be less than the list's
    // length.
    size_t count = 0;
    for (const HeapRecord& record : m_Heaps)
        count += record.heap != nullptr ? 1 : 0;
    return count;
}

// A memory object passed in is borrowed and must outlive the manager; with null the manager makes
// and owns its own. The pools read m_Memory while they are constructed, so it has to be
// initialized before them. Their heaps hold 32 and 16 slots.
D3D12TextureManager::D3D12TextureManager(D3D12TextureMemory* memory)
    : m_OwnMemory(memory == nullptr ? std::make_unique<D3D12DeviceTextureMemory>() : nullptr),
      m_Memory(memory != nullptr ? memory : m_OwnMemory.get()), m_TilePool(32, !m_Memory->IsUnifiedMemory()),
      m_SmallPool(16, !m_Memory->IsUnifiedMemory())
{
}

// Releases the heaps immediately, not deferred, so the GPU must have finished with these textures.
D3D12TextureManager::~D3D12TextureManager()
{
    m_SmallPool.ReleaseAll(*m_Memory);
    m_SmallSlots.clear();
    m_TilePool.ReleaseAll(*m_Memory);
    // A sparse texture's resource is its record's, released with it.
    m_Sparse.clear();
    for (auto& [id, split] : m_Split)
    {
        m_Memory->ReleaseNow(split.mip0Heap);
        m_Memory->ReleaseNow(split.otherHeap);
    }
    m_Split.clear();
}

// An unknown format gives an empty row. Positive values also log a message, while zero and
// negative ones are silent.
D3D12UploadFormat D3D12TextureManager::GetUploadFormat(int32_t engineFormat)
{
    for (const D3D12UploadFormat& row : kUploadFormats)
        if (row.format == engineFormat)
            return row;
    if (engineFormat > 0)
        PrintfConsole("Invalid argument passed to GetUploadFormat. Returning unknown\n");
    return {};
}

bool D3D12TextureManager::IsTextureFormatSupported(int32_t engineFormat)
{
    bool known = false;
    // The table is searched here first so that asking about an unknown format returns false
    // without GetUploadFormat's message.
    for (const D3D12UploadFormat& row : kUploadFormats)
        known = known || row.format == engineFormat;
    if (!known)
        return false;
    D3D12_FEATURE_DATA_FORMAT_SUPPORT support = {GetUploadFormat(engineFormat).linear, D3D12_FORMAT_SUPPORT1_NONE,
                                                 D3D12_FORMAT_SUPPORT2_NONE};
    if (FAILED(GetD3D12Device()->CheckFeatureSupport(D3D12_FEATURE_FORMAT_SUPPORT, &support, sizeof(support))))
        return false;
    // The low eight bits of Support1 are the buffer and texture dimension flags. A value above 31
    // means at least one of 2D (0x20), 3D (0x40) and cube (0x80) is set: 2D alone gives 32 and
    // passes, 1D alone gives 16 and fails.
    if ((support.Support1 & 0xFF) > 31)
        return true;
    PrintfConsole("Sorvi format does not support all texture types (most likely 3D/Cube)\n");
    return false;
}

// Tries the preferred placement and falls back to a committed resource when that fails. The record
// and its view are added in either case, so after a failed result the id exists with a null
// resource until it is deleted.
HRESULT D3D12TextureManager::CreateTextureResource(ID3D12Resource*& out, DeviceTextureId id,
                                                   const D3D12_RESOURCE_DESC& desc, D3D12_SRV_DIMENSION dimension)
{
    out = nullptr;
    uint32_t placement = D3D12TextureRecord::kCommitted;
    // Starts as a failure, so a large texture that cannot be split reaches the committed path
    // without a branch of its own. A 256 by 256 RGBA8 texture with one mip holds 262144 bytes of
    // texels, over the limit, and ends up there.
    HRESULT result = E_FAIL;
    const uint64_t size = m_Memory->GetAllocationSize(desc);
    if (size > kSmallTextureBytes)
    {
        if (desc.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE2D && desc.MipLevels > 1 && desc.DepthOrArraySize <= 1 &&
            m_Memory->CanSplit(desc))
        {
            result = CreateSplitTexture(id, desc, out);
            placement = D3D12TextureRecord::kSplit;
        }
    }
    else
    {
        result = CreateSmallTexture(id, desc, out);
        placement = D3D12TextureRecord::kSmall;
    }
    if (FAILED(result) || out == nullptr)
    {
        out = nullptr;
        // The placement must follow the fallback, or deletion would look in the small or split
        // table.
        placement = D3D12TextureRecord::kCommitted;
        result = m_Memory->CreateCommittedResource(desc, &out);
        if (FAILED(result))
            out = nullptr;
    }
    AddTextureRecord(id, out, CreateTextureSRV(out, desc, dimension), placement);
    return result;
}

// The view covers all mips, which is what UINT(-1) asks for. A dimension not handled here returns
// an empty descriptor and takes nothing from the pool. With a null resource a descriptor is still
// taken but no view is written into it.
D3D12CpuDescriptor D3D12TextureManager::CreateTextureSRV(ID3D12Resource* resource, const D3D12_RESOURCE_DESC& desc,
                                                         D3D12_SRV_DIMENSION dimension)
{
    D3D12_SHADER_RESOURCE_VIEW_DESC view = {};
    view.Format = ViewFormat(desc.Format);
    view.ViewDimension = dimension;
    view.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    switch (dimension)
    {
    case D3D12_SRV_DIMENSION_TEXTURE2D:
        view.Texture2D = {0, UINT(-1), 0, 0.0f};
        break;
    case D3D12_SRV_DIMENSION_TEXTURE2DARRAY:
        view.Texture2DArray = {0, UINT(-1), 0, desc.DepthOrArraySize, 0, 0.0f};
        break;
    case D3D12_SRV_DIMENSION_TEXTURE3D:
        view.Texture3D = {0, UINT(-1), 0.0f};
        break;
    case D3D12_SRV_DIMENSION_TEXTURECUBE:
        view.TextureCube = {0, UINT(-1), 0.0f};
        break;
    case D3D12_SRV_DIMENSION_TEXTURECUBEARRAY:
        // Cube arrays are counted in cubes, six faces each: 12 slices make 2 cubes.
        view.TextureCubeArray = {0, UINT(-1), 0, UINT(desc.DepthOrArraySize / 6), 0.0f};
        break;
    default:
        return {};
    }
    D3D12CpuDescriptor descriptor = m_CpuPool.Allocate();
    if (descriptor.heap != nullptr && resource != nullptr)
        GetD3D12Device()->CreateShaderResourceView(resource, &view, descriptor.handle);
    return descriptor;
}

D3D12TextureRecord* D3D12TextureManager::FindTextureRecordById(DeviceTextureId id)
{
    GfxResourceIdMap* map = GetGfxResourceIdMap();
    return map != nullptr ? static_cast<D3D12TextureRecord*>(map->Find(id.m_ID)) : nullptr;
}

// From here on the record holds the resource and the view that DeleteTexture gives back. It begins
// with the sampler of a default key.
D3D12TextureRecord* D3D12TextureManager::AddTextureRecord(DeviceTextureId id, ID3D12Resource* resource,
                                                          D3D12CpuDescriptor view, uint32_t placement)
{
    D3D12TextureRecord* record = GetTextureRecordPool().AllocateRecord();
    record->resource = resource;
    record->view = view;
    record->sampler.Assign(D3D12SamplerKey{});
    record->placement = placement;
    IdMap().Insert(id.m_ID, record);
    return record;
}

// Gives back the resource, the views, the memory behind them and finally the record; an unknown id
// does nothing. The record goes last because its placement chooses the cleanup.
void D3D12TextureManager::DeleteTexture(DeviceTextureId id)
{
    D3D12TextureRecord* record = FindTextureRecordById(id);
    if (record == nullptr)
        return;
    m_Memory->ReleaseLater(record->resource);
    record->resource = nullptr;
    if (record->view.heap != nullptr)
        m_CpuPool.Free(record->view);
    if (record->secondView.heap != nullptr)
        m_CpuPool.Free(record->secondView);
    switch (record->placement)
    {
    case D3D12TextureRecord::kSmall:
        DeleteSmallTexture(id);
        break;
    case D3D12TextureRecord::kSplit:
        DeleteSplitTexture(id);
        break;
    case D3D12TextureRecord::kSparse:
        DeleteSparseTexture(id);
        break;
    default:
        break;
    }
    RemoveTextureRecord(id);
}

// Frees the sampler, the record and the id, but not the resource, its views or its heap memory.
// Those must have been released or taken over beforehand, since the record that names them is gone
// afterwards.
void D3D12TextureManager::RemoveTextureRecord(DeviceTextureId id)
{
    D3D12TextureRecord* record = FindTextureRecordById(id);
    if (record == nullptr)
        return;
    record->sampler.Release();
    GetTextureRecordPool().FreeRecord(record);
    IdMap().Remove(id.m_ID);
}

uint32_t D3D12TextureManager::GetSmallTextureSlot(DeviceTextureId id) const
{
    auto found = m_SmallSlots.find(id.m_ID);
    return found != m_SmallSlots.end() ? found->second : D3D12TextureHeapPool::kNoSlot;
}

// Places the texture at its slot's offset in a shared heap, so slot 3 begins at 3 * kTile bytes.
HRESULT D3D12TextureManager::CreateSmallTexture(DeviceTextureId id, const D3D12_RESOURCE_DESC& desc,
                                                ID3D12Resource*& out)
{
    const uint32_t slot = m_SmallPool.AllocateHeapSlot(*m_Memory);
    if (slot == D3D12TextureHeapPool::kNoSlot)
        return E_FAIL;
    const HRESULT result = m_Memory->CreatePlacedResource(
        m_SmallPool.GetHeap(slot), uint64_t(slot >> 16) * D3D12TextureHeapPool::kTile, desc, &out);
    if (FAILED(result))
    {
        out = nullptr;
        // Without this a failed creation would use up the slot for good, as no table remembers it
        // yet.
        m_SmallPool.FreeHeapSlot(slot);
        return result;
    }
    m_SmallSlots[id.m_ID] = slot;
    return result;
}

// An id without a small slot is ignored. The heap stays in the pool even when this was its last
// slot in use.
void D3D12TextureManager::DeleteSmallTexture(DeviceTextureId id)
{
    auto found = m_SmallSlots.find(id.m_ID);
    if (found == m_SmallSlots.end())
        return;
    m_SmallPool.FreeHeapSlot(found->second);
    m_SmallSlots.erase(found);
}

// Builds a reserved resource whose top mip is mapped to one heap and whose other mips share a
// second. That lets UpdateVideoMemoryBudget evict the largest mip while the rest stays usable. On
// failure the caller falls back to a committed resource.
HRESULT D3D12TextureManager::CreateSplitTexture(DeviceTextureId id, const D3D12_RESOURCE_DESC& given,
                                                ID3D12Resource*& out)
{
    D3D12_RESOURCE_DESC desc = given;
    // Reserved resources require this layout. The description as given, without it, is what the
    // split entry keeps.
    desc.Layout = D3D12_TEXTURE_LAYOUT_64KB_UNDEFINED_SWIZZLE;
    HRESULT result = m_Memory->CreateReservedResource(desc, &out);
    if (FAILED(result))
        return result;
    D3D12_SUBRESOURCE_TILING tilings[16] = {};
    D3D12_PACKED_MIP_INFO packed = {};
    UINT mips = desc.MipLevels < 16 ? desc.MipLevels : 16;
    m_Memory->GetResourceTiling(out, mips, packed, tilings);
    // With no standard mip the whole texture sits in the packed tail, and there is no top mip to
    // separate.
    if (packed.NumStandardMips == 0)
    {
        m_Memory->ReleaseNow(out);
        out = nullptr;
        return E_FAIL;
    }
    D3D12SplitTexture split;
    split.desc = given;
    const D3D12_SUBRESOURCE_TILING& top = tilings[0];
    // For a 1024 by 1024 RGBA8 texture with tiles of 128 by 128 texels this is 8 * 8 * 1 = 64
    // tiles.
    const UINT topTiles = top.WidthInTiles * top.HeightInTiles * top.DepthInTiles;
    split.mip0Region = {topTiles, TRUE, top.WidthInTiles, UINT16(top.HeightInTiles), UINT16(top.DepthInTiles)};
    split.mip0Bytes = uint64_t(topTiles) * D3D12TextureHeapPool::kTile;
    split.mip0Heap = m_Memory->CreateHeap(split.mip0Bytes, true);
    const D3D12_TILED_RESOURCE_COORDINATE origin = {0, 0, 0, 0};
    m_Memory->MapTiles(out, 1, &origin, &split.mip0Region, split.mip0Heap, 0);

    // Gathers the regions of the second heap and their total size. For the 1024 texture, mips 1 to
    // 3 take 16, 4 and 1 tiles; with one tile for the packed tail the heap holds 22.
    std::vector<D3D12_TILED_RESOURCE_COORDINATE> starts;
    std::vector<D3D12_TILE_REGION_SIZE> sizes;
    UINT tiles = 0;
    for (UINT mip = 1; mip < packed.NumStandardMips && mip < 16; ++mip)
    {
        const D3D12_SUBRESOURCE_TILING& t = tilings[mip];
        const UINT count = t.WidthInTiles * t.HeightInTiles * t.DepthInTiles;
        starts.push_back({0, 0, 0, mip});
        sizes.push_back({count, TRUE, t.WidthInTiles, UINT16(t.HeightInTiles), UINT16(t.DepthInTiles)});
        tiles += count;
    }
    if (packed.NumPackedMips > 0)
    {
        // The tail is addressed through its first mip and sized as a plain tile count, not a box,
        // because its small mips share tiles.
        starts.push_back({0, 0, 0, packed.NumStandardMips});
        sizes.push_back({packed.NumTilesForPackedMips, FALSE, 0, 0, 0});
        tiles += packed.NumTilesForPackedMips;
    }
    if (tiles > 0)
    {
        split.otherHeap = m_Memory->CreateHeap(uint64_t(tiles) * D3D12TextureHeapPool::kTile, true);
        m_Memory->MapTiles(out, UINT(starts.size()), starts.data(), sizes.data(), split.otherHeap, 0);
    }
    m_Split[id.m_ID] = split;
    return S_OK;
}

void D3D12TextureManager::DeleteSplitTexture(DeviceTextureId id)
{
    auto found = m_Split.find(id.m_ID);
    if (found == m_Split.end())
        return;
    // The evicted count must drop with the entry, since the budget update compares it with the
    // number of split textures.
    if (found->second.evicted && m_EvictedCount > 0)
        --m_EvictedCount;
    m_Memory->ReleaseLater(found->second.mip0Heap);
    m_Memory->ReleaseLater(found->second.otherHeap);
    m_Split.erase(found);
}

// Returns the mapped tiles' slots, then drops heaps this left empty. The resource itself is not
// released here because DeleteTexture has done so through the record.
void D3D12TextureManager::DeleteSparseTexture(DeviceTextureId id)
{
    auto found = m_Sparse.find(id.m_ID);
    if (found == m_Sparse.end())
        return;
    for (const auto& [position, slot] : found->second.tiles)
        m_TilePool.FreeHeapSlot(slot);
    m_TilePool.ReleaseEmptyHeaps(*m_Memory);
    m_Sparse.erase(found);
}

// Creates a texture with address space but no memory; MapSparseTile supplies tiles later. Returns
// the tile size in texels, or an empty result when tiled resources are not supported, the
// description cannot be split or creation fails.
SparseTextureInfo D3D12TextureManager::CreateSparseTexture(DeviceTextureId id, int32_t width, int32_t height,
                                                           int32_t format, int32_t mipCount, int32_t colorSpace)
{
    SparseTextureInfo none;
    if (!m_Memory->SupportsTiledResources())
        return none;
    const D3D12UploadFormat row = GetUploadFormat(format);
    D3D12_RESOURCE_DESC desc = {};
    desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
    desc.Width = UINT64(width);
    desc.Height = UINT(height);
    desc.DepthOrArraySize = 1;
    desc.MipLevels = UINT16(mipCount);
    // Color space 1 selects the sRGB format; other values select the linear one.
    desc.Format = colorSpace == 1 ? row.srgb : row.linear;
    desc.SampleDesc.Count = 1;
    desc.Layout = D3D12_TEXTURE_LAYOUT_64KB_UNDEFINED_SWIZZLE;
    desc.Flags = D3D12_RESOURCE_FLAG_ALLOW_SIMULTANEOUS_ACCESS;
    if (!m_Memory->CanSplit(desc))
        return none;
    ID3D12Resource* resource = nullptr;
    if (FAILED(m_Memory->CreateReservedResource(desc, &resource)) || resource == nullptr)
        return none;
    SetDebugNameFormat(resource, "SparseTexture-%d-%dx%d", id.m_ID, width, height);
    // The standard tile of a 2D texture: 64 KiB of texels.
    const uint32_t bits = BitsPerPixel(desc.Format) != 0 ? BitsPerPixel(desc.Format) : 32;
    D3D12SparseTexture sparse;
    // Each extra doubling of the texel size halves one side. At 32 bits a tile is 128 by 128, and
    // 128 * 128 * 4 bytes is 65536; at 16 bits it is 256 by 128, and 256 * 128 * 2 is 65536 again.
    sparse.tileWidth = bits <= 16 ? 256 : bits <= 64 ? 128 : 64;
    sparse.tileHeight = bits <= 8 ? 256 : bits <= 32 ? 128 : 64;
    sparse.tileDepth = 1;
    sparse.format = desc.Format;
    sparse.engineFormat = format;
    sparse.resource = resource;
    m_Sparse[id.m_ID] = sparse;
    AddTextureRecord(id, resource, CreateTextureSRV(resource, desc, D3D12_SRV_DIMENSION_TEXTURE2D),
                     D3D12TextureRecord::kSparse);
    return {int32_t(sparse.tileWidth), int32_t(sparse.tileHeight)};
}

// Maps or unmaps one tile, with x and y counted in tiles. With data it returns the texture, ready
// for the upload. Null comes back for an unknown id, a negative position or a lack of memory, and
// also after an unmap, so there it does not signal failure.
D3D12SparseTexture* D3D12TextureManager::MapSparseTile(DeviceTextureId id, int32_t x, int32_t y, int32_t mip,
                                                       bool withData)
{
    auto found = m_Sparse.find(id.m_ID);
    if (found == m_Sparse.end() || x < 0 || y < 0 || mip < 0)
        return nullptr;
    D3D12SparseTexture& sparse = found->second;
    // Packs the position into one number: x = 3, y = 2, mip 1 gives 0x10000200003. x and y must
    // stay below 2 to the power of 20, or two tiles could share a key.
    const uint64_t key = uint64_t(x) | (uint64_t(y) << 20) | (uint64_t(mip) << 40);
    auto tile = sparse.tiles.find(key);
    const D3D12_TILED_RESOURCE_COORDINATE start = {UINT(x), UINT(y), 0, UINT(mip)};
    const D3D12_TILE_REGION_SIZE one = {1, FALSE, 0, 0, 0};
    if (!withData)
    {
        if (tile != sparse.tiles.end())
        {
            // A null heap removes the mapping. This happens before the slot is returned, so the
            // texture no longer refers to memory that another tile may receive.
            m_Memory->MapTiles(sparse.resource, 1, &start, &one, nullptr, 0);
            m_TilePool.FreeHeapSlot(tile->second);
            sparse.tiles.erase(tile);
        }
        return nullptr;
    }
    // A tile that is already mapped keeps its slot, so repeated uploads allocate nothing.
    if (tile == sparse.tiles.end())
    {
        const uint32_t slot = m_TilePool.AllocateHeapSlot(*m_Memory);
        if (slot == D3D12TextureHeapPool::kNoSlot)
            return nullptr;
        // The last argument is an offset in tiles, unlike the byte offset of a placed texture.
        m_Memory->MapTiles(sparse.resource, 1, &start, &one, m_TilePool.GetHeap(slot), slot >> 16);
        sparse.tiles[key] = slot;
    }
    return &sparse;
}

// Rewrites the texture's existing descriptor in place, so the record keeps the same handle.
void D3D12TextureManager::WriteSplitView(int32_t id, bool withTopMip)
{
    D3D12TextureRecord* record = FindTextureRecordById(DeviceTextureId{id});
    auto found = m_Split.find(id);
    if (record == nullptr || found == m_Split.end() || record->view.heap == nullptr || record->resource == nullptr)
        return;
    D3D12_SHADER_RESOURCE_VIEW_DESC view = {};
    view.Format = ViewFormat(found->second.desc.Format);
    view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
    view.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    // Without the top mip the view begins at mip 1 and the minimum LOD is clamped to 1, so mip 0
    // is not sampled while it has no memory. Split textures have at least two mips, so mip 1
    // exists.
    view.Texture2D = {withTopMip ? 0u : 1u, UINT(-1), 0, withTopMip ? 0.0f : 1.0f};
    GetD3D12Device()->CreateShaderResourceView(record->resource, &view, record->view.handle);
}

// Compares usage with the budget and evicts or restores top mips of split textures to match.
// Unified memory and a failed query leave everything as it is.
void D3D12TextureManager::UpdateVideoMemoryBudget()
{
    uint64_t budget = 0;
    uint64_t usage = 0;
    if (m_Memory->IsUnifiedMemory() || !m_Memory->QueryBudget(budget, usage))
        return;
    const int64_t excess = int64_t(usage) - int64_t(budget);
    // Evicting needs a top mip that is still resident. Restoring needs at least 128 MiB of
    // headroom and something evicted; between the two limits nothing happens.
    const bool evict = excess > 0 && m_EvictedCount < m_Split.size();
    const bool restore = !evict && budget >= usage && budget - usage >= kRestoreHeadroom && m_EvictedCount > 0;
    if (!evict && !restore)
        return;
    // Evicting covers the excess; restoring uses half the headroom, so the
    // two do not alternate from frame to frame.
    int64_t remaining = evict ? excess : excess / 2;
    std::vector<int32_t> ids;
    std::vector<ID3D12Heap*> heaps;
    for (auto& [id, split] : m_Split)
    {
        // Eviction counts a positive amount down, restoring a negative one up. With 100 MiB over
        // budget and 64 MiB mips, two are evicted: 100, 36, -28. With 200 MiB of headroom the
        // count starts at -100 and two come back: -100, -36, 28.
        if (evict ? remaining <= 0 : remaining >= 0)
            break;
        // Eviction takes the textures still resident, restoring those evicted earlier.
        if (split.evicted != restore)
            continue;
        ids.push_back(id);
        heaps.push_back(split.mip0Heap);
        remaining += evict ? -int64_t(split.mip0Bytes) : int64_t(split.mip0Bytes);
    }
    if (heaps.empty())
        return;
    // Heaps must not be evicted while the GPU uses them. The wait comes after the choice, so it is
    // paid when there is something to evict.
    if (evict)
        m_Memory->WaitForIdle();
    auto apply = [&](ID3D12Heap* const* list, UINT count)
    { return evict ? m_Memory->Evict(list, count) : m_Memory->MakeResident(list, count); };
    size_t done = heaps.size();
    // If the whole batch fails, heaps are tried one at a time up to the first failure. Should the
    // third of three fail, `done` is 2, and just the first two textures are updated below.
    if (FAILED(apply(heaps.data(), UINT(heaps.size()))))
        for (done = 0; done < heaps.size() && SUCCEEDED(apply(&heaps[done], 1)); ++done)
        {
        }
    const D3D12_TILED_RESOURCE_COORDINATE origin = {0, 0, 0, 0};
    // Brings the view and the mapping of mip 0 in line with the new residency. An evicted heap
    // keeps its contents, so mapping it again brings the texels back without an upload.
    for (size_t i = 0; i < done; ++i)
    {
        D3D12SplitTexture& split = m_Split[ids[i]];
        WriteSplitView(ids[i], restore);
        D3D12TextureRecord* record = FindTextureRecordById(DeviceTextureId{ids[i]});
        if (record != nullptr)
            m_Memory->MapTiles(record->resource, 1, &origin, &split.mip0Region, restore ? split.mip0Heap : nullptr, 0);
        split.evicted = evict;
    }
    // Counts the textures that really changed, not all those chosen.
    m_EvictedCount = evict ? m_EvictedCount + uint32_t(done) : m_EvictedCount - uint32_t(done);
}

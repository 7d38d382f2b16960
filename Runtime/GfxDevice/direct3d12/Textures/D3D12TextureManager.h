#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/direct3d12/Pipelines/D3D12Samplers.h"
#include "Runtime/GfxDevice/direct3d12/Textures/D3D12TextureMemory.h"

class D3D12UploadTarget;

enum class D3D12TextureKind
{
    k2D,
    kCube,
    k2DArray,
    kCubeArray,
};
// The debug name a texture of a kind is given ("Texture2D-7-64x32").
std::string MakeTextureName(D3D12TextureKind kind, DeviceTextureId id, int32_t width, int32_t height, int32_t slices);

// What the device keeps of one texture id with device memory.
struct D3D12TextureRecord
{
    enum Placement : uint32_t
    {
        kCommitted = 0,
        kSplit = 1,
        kSmall = 2,
        kSparse = 4,
    };
    ID3D12Resource* resource = nullptr;
    D3D12CpuDescriptor view;
    // The unordered-access view of a random-write render surface.
    D3D12CpuDescriptor secondView;
    SamplerHolder sampler;
    RenderSurface* surface = nullptr;
    uint32_t placement = kCommitted;
};

// Records in pages of 255, each free record's first byte chaining the free
// slots, so that creating and deleting textures allocates nothing per
// texture. Lives as long as the process.
class TextureRecordPool
{
public:
    static constexpr int kRecordsPerPage = 255;
    ~TextureRecordPool();

    D3D12TextureRecord* AllocateRecord();
    void FreeRecord(D3D12TextureRecord* record);
    size_t GetPageCount() const { return m_Pages.size(); }

private:
    struct Page
    {
        alignas(D3D12TextureRecord) unsigned char storage[kRecordsPerPage * sizeof(D3D12TextureRecord)];
        int firstFree = 0;
        int freeCount = kRecordsPerPage;
        D3D12TextureRecord* At(int slot) { return reinterpret_cast<D3D12TextureRecord*>(storage) + slot; }
        bool Holds(const D3D12TextureRecord* record) { return record >= At(0) && record < At(kRecordsPerPage); }
    };
    std::vector<std::unique_ptr<Page>> m_Pages;
    Page* m_Current = nullptr;
    Page* m_LastFreed = nullptr;
};
TextureRecordPool& GetTextureRecordPool();

// Heaps cut into 64 KiB slots: 1 MiB ones of 16 slots for small textures,
// 2 MiB ones of 32 for the tiles of sparse textures. A slot handle holds the
// heap index in its low 16 bits and the slot in its high 16.
class D3D12TextureHeapPool
{
public:
    static constexpr uint32_t kTile = 65536;
    static constexpr uint32_t kNoSlot = 0xFFFFFFFFu;

    D3D12TextureHeapPool(uint32_t slotsPerHeap, bool l1Pool) : m_Slots(slotsPerHeap), m_L1(l1Pool) {}

    uint32_t AllocateHeapSlot(D3D12TextureMemory& memory);
    void FreeHeapSlot(uint32_t handle);
    ID3D12Heap* GetHeap(uint32_t handle) const { return m_Heaps[handle & 0xFFFF].heap; }
    // Heaps whose slots are all free go to the deferred releases.
    void ReleaseEmptyHeaps(D3D12TextureMemory& memory);
    void ReleaseAll(D3D12TextureMemory& memory);
    size_t GetHeapCount() const;

private:
    struct HeapRecord
    {
        ID3D12Heap* heap = nullptr;
        uint16_t freeSlots[32] = {};
        uint32_t freeCount = 0;
    };
    uint32_t m_Slots;
    bool m_L1;
    std::vector<HeapRecord> m_Heaps;
};

// A split texture: its top mip in a heap of its own (evicted under budget
// pressure), its other mips in a second heap.
struct D3D12SplitTexture
{
    D3D12_RESOURCE_DESC desc = {};
    D3D12_TILE_REGION_SIZE mip0Region = {};
    ID3D12Heap* mip0Heap = nullptr;
    ID3D12Heap* otherHeap = nullptr;
    uint64_t mip0Bytes = 0;
    bool evicted = false;
};

struct D3D12SparseTexture
{
    uint32_t tileWidth = 0;
    uint32_t tileHeight = 0;
    uint32_t tileDepth = 0;
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
    int32_t engineFormat = 0;
    ID3D12Resource* resource = nullptr;
    // (x, y, mip) packed as x | y << 20 | mip << 40.
    std::map<uint64_t, uint32_t> tiles;
};

// An engine texture format's DXGI formats.
struct D3D12UploadFormat
{
    int32_t format = -1;
    DXGI_FORMAT linear = DXGI_FORMAT_UNKNOWN;
    DXGI_FORMAT srgb = DXGI_FORMAT_UNKNOWN;
};

// The core device's textures: records by id, where their memory comes from,
// their views and uploads. Used from the device's thread.
class D3D12TextureManager
{
public:
    // memory: the device's answers, or a test's.
    explicit D3D12TextureManager(D3D12TextureMemory* memory = nullptr);
    ~D3D12TextureManager();
    D3D12TextureManager(const D3D12TextureManager&) = delete;
    D3D12TextureManager& operator=(const D3D12TextureManager&) = delete;

    static D3D12UploadFormat GetUploadFormat(int32_t engineFormat);
    static bool IsTextureFormatSupported(int32_t engineFormat);

    HRESULT CreateTextureResource(ID3D12Resource*& out, DeviceTextureId id, const D3D12_RESOURCE_DESC& desc,
                                  D3D12_SRV_DIMENSION dimension);
    D3D12CpuDescriptor CreateTextureSRV(ID3D12Resource* resource, const D3D12_RESOURCE_DESC& desc,
                                        D3D12_SRV_DIMENSION dimension);
    static D3D12TextureRecord* FindTextureRecordById(DeviceTextureId id);
    // A record holding a resource and its views, registered under the id.
    D3D12TextureRecord* AddTextureRecord(DeviceTextureId id, ID3D12Resource* resource, D3D12CpuDescriptor view,
                                         uint32_t placement);
    void DeleteTexture(DeviceTextureId id);
    void RemoveTextureRecord(DeviceTextureId id);
    void EndFrame() { UpdateVideoMemoryBudget(); }
    void UpdateVideoMemoryBudget();

    // {1, 1} where tiles cannot be mapped.
    SparseTextureInfo CreateSparseTexture(DeviceTextureId id, int32_t width, int32_t height, int32_t format,
                                          int32_t mipCount, int32_t colorSpace);

    // With data: maps the tile (x, y, mip) to a slot of the tile heaps the
    // first time and returns the texture to copy the tile into. Without:
    // unmaps a mapped tile and frees its slot. Null for an id without a
    // sparse texture and after an unmapping.
    D3D12SparseTexture* MapSparseTile(DeviceTextureId id, int32_t x, int32_t y, int32_t mip, bool withData);
    size_t GetTileHeapCount() const { return m_TilePool.GetHeapCount(); }

    D3D12CpuDescriptorPool& GetCpuDescriptorPool() { return m_CpuPool; }
    D3D12TextureHeapPool& GetSmallTexturePool() { return m_SmallPool; }
    uint32_t GetSmallTextureSlot(DeviceTextureId id) const;
    uint32_t GetEvictedCount() const { return m_EvictedCount; }
    D3D12TextureMemory& GetMemory() { return *m_Memory; }

    // Fills one subresource from a level of pixel data through upload memory.
    bool UploadTextureLevel(const uint8_t* data, int32_t format, int32_t width, int32_t height, bool decompress,
                            ID3D12Resource* resource, DXGI_FORMAT target, int32_t usage, uint32_t subresource,
                            D3D12UploadTarget& upload);

private:
    HRESULT CreateSmallTexture(DeviceTextureId id, const D3D12_RESOURCE_DESC& desc, ID3D12Resource*& out);
    HRESULT CreateSplitTexture(DeviceTextureId id, const D3D12_RESOURCE_DESC& desc, ID3D12Resource*& out);
    void DeleteSmallTexture(DeviceTextureId id);
    void DeleteSplitTexture(DeviceTextureId id);
    void DeleteSparseTexture(DeviceTextureId id);
    // Rewrites a split texture's view, from its top mip or from mip 1.
    void WriteSplitView(int32_t id, bool withTopMip);

    std::unique_ptr<D3D12TextureMemory> m_OwnMemory;
    D3D12TextureMemory* m_Memory;
    D3D12CpuDescriptorPool m_CpuPool{D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, D3D12_DESCRIPTOR_HEAP_FLAG_NONE};
    std::map<int32_t, D3D12SplitTexture> m_Split;
    uint32_t m_EvictedCount = 0;
    std::map<int32_t, D3D12SparseTexture> m_Sparse;
    D3D12TextureHeapPool m_TilePool;
    D3D12TextureHeapPool m_SmallPool;
    std::map<int32_t, uint32_t> m_SmallSlots;
};

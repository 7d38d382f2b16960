#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Files/AsyncReadManager.h"
#include "Runtime/Foundation/Jobs/JobScheduler.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/Rendering/Textures/Texture.h"
#include "Runtime/Rendering/Textures/TextureUploadImages.h"

class GfxDevice;
class Object;
class Texture;

// Bits of an upload command's flags word.
enum : uint32_t
{
    kAsyncUploadMipCountMask = 0xFF,
    kAsyncUploadAnisoShift = 8,
    kAsyncUploadDimensionShift = 14,
    kAsyncUploadUsageShift = 18,
    kAsyncUploadFilterShift = 22,
    kAsyncUploadWrapShift = 25,
    kAsyncUploadColorSpaceShift = 27,
    kAsyncUploadConversion = 1u << 29,
    kAsyncUploadSecondTexture = 1u << 30,
    kAsyncUploadHasMipMaps = 1u << 31,
};

// One queued upload of a texture whose pixel bytes lie in a resource file.
struct AsyncUploadCommand
{
    DeviceTextureId textureID;
    DeviceTextureId secondTextureID;
    Texture* texture = nullptr;
    String name{kMemString};
    String path{kMemString};
    uint64_t fileOffset = 0;
    uint64_t dataSize = 0;
    uint32_t bytesPerImage = 0;
    int imageCount = 1;
    int width = 0;
    int height = 0;
    uint32_t uploadFlags = 0;
    TextureFormat format = kTexFormatARGB32;
    uint32_t flags = 0;
    float mipBias = 0.0f;
    // The main and the second (padded) upload sets of a converted texture.
    UploadImageDesc images[2];
    uint8_t* readData = nullptr;
    uint8_t* decodedData = nullptr;
    uint32_t decodedSize = 0;
    uint32_t ringBytes = 0;
    JobGroupHandle fence;
    int jobState = 0; // 0 none, 1 conversion, 2 decrunch
    std::atomic<uint32_t> version{1};

    int GetMipCount() const { return int(flags & kAsyncUploadMipCountMask); }
    int GetDimension() const { return int((flags >> kAsyncUploadDimensionShift) & 0xF); }
    int GetUsageMode() const { return int((flags >> kAsyncUploadUsageShift) & 0xF); }
    int GetColorSpace() const { return int((flags >> kAsyncUploadColorSpaceShift) & 0x3); }
};

// A byte ring whose spans never wrap; released in allocation order.
class AsyncUploadRingBuffer
{
public:
    // The capacity is the size rounded up to a power of two.
    explicit AsyncUploadRingBuffer(uint32_t size);
    ~AsyncUploadRingBuffer();
    AsyncUploadRingBuffer(const AsyncUploadRingBuffer&) = delete;
    AsyncUploadRingBuffer& operator=(const AsyncUploadRingBuffer&) = delete;

    uint32_t GetCapacity() const { return m_Capacity; }
    bool IsValid() const { return m_Data != nullptr; }
    // Null when the span does not fit now.
    uint8_t* Allocate(uint32_t bytes);
    void Release(uint32_t bytes);

private:
    uint8_t* m_Data = nullptr;
    uint32_t m_Capacity = 0;
    std::atomic<uint32_t> m_ReadOffset{0};
    std::atomic<uint32_t> m_WriteOffset{0};
    std::atomic<uint32_t> m_WrapCount{0};
    std::atomic<uint32_t> m_WrapEnd{0};
};

// Reads streamed texture bytes on the asynchronous read thread into one ring
// buffer, runs decrunch and conversion jobs where needed, and uploads the
// results within a per-frame time budget.
class AsyncUploadManager
{
public:
    static constexpr int kReadSlotCount = 32;
    using Clock = uint64_t (*)(); // nanoseconds

    AsyncUploadManager();
    ~AsyncUploadManager();
    AsyncUploadManager(const AsyncUploadManager&) = delete;
    AsyncUploadManager& operator=(const AsyncUploadManager&) = delete;

    AsyncUploadCommand* GetFreeCommand();
    AsyncUploadHandle QueueCommand(AsyncUploadCommand* command);
    bool IsCommandComplete(const AsyncUploadCommand* command, uint32_t version) const
    {
        return command->version.load(std::memory_order_acquire) != version;
    }
    // The async upload handle of a texture; a null handle for other objects.
    static AsyncUploadHandle GetTextureCommand(Object* object);

    // One round: poll reads, upload ready commands within the slice (stopping
    // after the command of stopAt), resize the ring, issue reads.
    void ProcessUploads(GfxDevice& device, int timeSliceMs, int ringSizeMB, DeviceTextureId stopAt);
    // Processes until the command completes, blocking on the oldest read between rounds.
    void WaitForCommand(GfxDevice& device, DeviceTextureId texture, AsyncUploadCommand* command, uint32_t version);

    // Where reads go; the engine's read manager by default.
    void SetReadManager(AsyncReadManager* manager) { m_ReadManager = manager; }
    void SetClock(Clock clock) { m_Clock = clock; }

    uint32_t GetRingSize() const { return m_Ring != nullptr ? m_Ring->GetCapacity() : 0; }
    uint32_t GetRequiredSize() const { return m_RequiredSize; }
    uint32_t GetPeakSize() const { return m_PeakSize; }
    // The command registered under a 32-bit id (the device's wait operation carries ids).
    AsyncUploadCommand* FindCommand(uint32_t id);
    uint32_t GetCommandID(const AsyncUploadCommand* command);

private:
    struct ReadSlot
    {
        AsyncReadRequest request;
        AsyncUploadCommand* command = nullptr;
    };

    void PollReads();
    void IssueReads();
    void ResizeRing(int sizeMB);
    bool UploadCommand(GfxDevice& device, AsyncUploadCommand& command);
    void CompleteCommand(AsyncUploadCommand& command);
    void FailCommand(AsyncUploadCommand& command);
    void ReleaseRingBytes(AsyncUploadCommand& command);
    AsyncUploadCommand* PopPending();
    uint64_t Now() const;

    uint32_t m_QueuedCount = 0;
    uint32_t m_CompletedCount = 0;
    std::atomic<uint32_t> m_PendingCount{0};
    uint32_t m_RequiredSize = 0;
    uint32_t m_PeakSize = 0;
    int m_LastRingSizeMB = 4;
    CriticalSection m_QueueLock; // guards the pending queue, the pool and the command table
    DynamicArray<AsyncUploadCommand*> m_Pending;
    size_t m_PendingHead = 0;
    DynamicArray<AsyncUploadCommand*> m_Ready;
    size_t m_ReadyHead = 0;
    DynamicArray<AsyncUploadCommand*> m_Pool;
    DynamicArray<AsyncUploadCommand*> m_AllCommands;
    AsyncUploadCommand* m_CurrentPending = nullptr;
    ReadSlot m_Slots[kReadSlotCount];
    int m_ReadIndex = 0;
    int m_IssueIndex = 0;
    AsyncUploadRingBuffer* m_Ring = nullptr;
    AsyncReadManager* m_ReadManager = nullptr;
    Clock m_Clock = nullptr;
};

// The process-wide manager (made on first use); Destroy frees it.
AsyncUploadManager& GetAsyncUploadManager();
// The manager while it exists, else null (never makes one).
AsyncUploadManager* FindAsyncUploadManager();
void DestroyAsyncUploadManager();
// The device layer's upload operations, reaching the manager while it exists.
void InstallGfxAsyncUpload();

// Queues the streamed upload of a texture whose pixel bytes lie in a resource file.
void QueueAsyncUpload(Texture& texture, uint32_t uploadFlags);

// A streamed-data path as the read thread may open it: relative paths inside
// the data folder, or paths served by a mounted archive (the data archive and
// the bundle cache's archives). False for absolute paths and paths with "..".
bool ResolveStreamedDataPath(const char* path, String& resolved);

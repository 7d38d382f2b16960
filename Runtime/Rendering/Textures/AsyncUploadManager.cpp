/*
 * Streams texture pixel bytes from files to the graphics device through a single ring buffer.
 * QueueAsyncUpload fills a command and appends it to the pending list. Each ProcessUploads round
 * then moves commands on: PollReads takes finished reads in slot order and runs their decode or
 * conversion job, UploadCommand sends ready ones to the device, ResizeRing adjusts the buffer, and
 * IssueReads gives pending ones a ring span and a read slot. Completion raises the command's
 * version, which is how the holder of a handle sees that the upload has ended. The queued,
 * completed and pending counts decide when the ring may be replaced or freed.
 */
#include "Runtime/Rendering/Textures/AsyncUploadManager.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/LocalFileHandler.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/Core/GfxAsyncUpload.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Rendering/Image/CrunchDecompression.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

namespace
{
// The largest span one streamed upload may take in the ring.
constexpr uint64_t kMaxStreamedUploadBytes = 1ull << 30;

// Null until GetAsyncUploadManager first runs and again after DestroyAsyncUploadManager, so the
// device entry points below test it before use.
AsyncUploadManager* s_Manager = nullptr;

// Doubles from 1 until the value is reached, so 5 gives 8 and 0 gives 1. The second loop condition
// stops at 0x80000000, since one more shift would turn the result into 0 and the loop would never
// end.
uint32_t RoundUpToPowerOfTwo(uint32_t value)
{
    uint32_t result = 1;
    while (result < value && result < 0x80000000u)
        result <<= 1;
    return result;
}

// Clearing the lowest set bit leaves zero only when there was a single bit: 8 & 7 is 0, while 6 &
// 5 is 4. Zero and negative values are rejected first.
bool IsPowerOfTwo(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

uint64_t SteadyNanoseconds()
{
    return uint64_t(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// Room one converted image set takes in the ring: all its images plus one extra format unit at the
// end. A negative image count counts as zero, so the cast to 64 bits can't produce a huge size.
// IssueReads uses the same sum for sizing the span and for placing the sets, and the two must
// agree.
uint64_t ImageSetBytes(const UploadImageDesc& desc)
{
    return uint64_t(desc.bytesPerImage) * uint64_t(std::max(desc.imageCount, 0)) +
           uint64_t(GetBytesFromTextureFormat(desc.format));
}

// Runs on a job worker, or inline from PollReads when there are no workers. It replaces the
// command's format with the unpacked one, so UploadCommand later describes the decoded bytes and
// not the crunched ones.
void DecrunchUploadJob(void* userData)
{
    AsyncUploadCommand& command = *static_cast<AsyncUploadCommand*>(userData);
    uint32_t size = uint32_t(command.dataSize);
    TextureFormat format = command.format;
    // Anything other than a 2D texture is unpacked as six faces, which is also why the size is
    // divided by 6 below: 6144 decoded bytes give 1024 per face.
    const int images = command.GetDimension() == kTexDim2D ? 1 : 6;
    command.decodedData = UnpackCrunchedTexture(command.readData, size, format, command.GetMipCount(), command.width,
                                                command.height, images, kMemTempJobAlloc);
    if (command.decodedData == nullptr)
    {
        ErrorString("DoDeCruncherJob failed.");
        return;
    }
    command.decodedSize = size;
    command.format = format;
    if (images == 6)
        command.bytesPerImage = size / 6;
}

// Writes the converted images into the ring memory that IssueReads laid out behind the file bytes,
// so the command's span has to stay allocated until the upload is done.
void ConvertUploadImagesJob(void* userData)
{
    AsyncUploadCommand& command = *static_cast<AsyncUploadCommand*>(userData);
    UploadImageDesc source;
    source.data = command.readData;
    source.bytesPerImage = command.bytesPerImage;
    source.width = command.width;
    source.height = command.height;
    source.format = command.format;
    source.mipCount = command.GetMipCount();
    source.imageCount = command.imageCount;
    // In usage mode 6 just the second set is produced, matching UploadCommand, which uploads
    // images[1] alone in that mode. A main set with zero bytes per image is passed as null too.
    const bool padOnly = command.GetUsageMode() == 6;
    FillUploadImages(source, padOnly || command.images[0].bytesPerImage == 0 ? nullptr : &command.images[0],
                     command.images[1]);
}

} // namespace

AsyncUploadRingBuffer::AsyncUploadRingBuffer(uint32_t size)
{
    // At least 16 bytes are reserved, and the power-of-two rounding turns a request for 5000 into
    // 8192.
    m_Capacity = RoundUpToPowerOfTwo(std::max(size, 16u));
    m_Data = static_cast<uint8_t*>(
        LabelAlloc(m_Capacity, 16, kMemGfxDevice, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    // A failed allocation leaves a ring with zero capacity; ResizeRing checks IsValid and discards
    // it.
    if (m_Data == nullptr)
        m_Capacity = 0;
}

AsyncUploadRingBuffer::~AsyncUploadRingBuffer()
{
    if (m_Data != nullptr)
        LabelFree(m_Data, kMemGfxDevice);
}

// Returns one contiguous span or null. Unwrapped, the used bytes run from read to write. Wrapped,
// they run from read to m_WrapEnd and again from 0 to write, and the free room is the gap between
// write and read.
uint8_t* AsyncUploadRingBuffer::Allocate(uint32_t bytes)
{
    uint32_t read = m_ReadOffset.load(std::memory_order_acquire);
    uint32_t write = m_WriteOffset.load(std::memory_order_relaxed);
    if (read == write && m_WrapCount.load(std::memory_order_acquire) == 0)
    {
        // Empty: start over at the beginning.
        read = write = 0;
        m_ReadOffset.store(0, std::memory_order_release);
    }
    if (m_WrapCount.load(std::memory_order_acquire) == 1)
    {
        // One byte of the gap stays unused so that write never catches up with read, which would
        // look like an empty ring. With read at 100 and write at 40, up to 59 bytes fit. The last
        // test covers the case where the unsigned subtraction before it would wrap around.
        if (read == 0 || bytes > read - 1 - write || write > read - 1)
            return nullptr;
    }
    else if (bytes > m_Capacity - write)
    {
        // The tail is too short, so the span moves to the start if it fits below read. With
        // capacity 1024, read 600 and write 900, a request for 200 doesn't fit in the remaining
        // 124 bytes: m_WrapEnd becomes 900, the span starts at 0 and write ends at 200.
        if (read == 0 || bytes > read - 1)
            return nullptr;
        m_WrapEnd.store(write, std::memory_order_relaxed);
        write = 0;
        // Published after m_WrapEnd, so whoever sees the wrap count at 1 also sees the matching
        // end offset.
        m_WrapCount.store(1, std::memory_order_release);
    }
    m_WriteOffset.store(write + bytes, std::memory_order_release);
    return m_Data + write;
}

// Takes a byte count and no pointer: the read offset just moves forward, so the count has to equal
// the one given to Allocate for the oldest span.
void AsyncUploadRingBuffer::Release(uint32_t bytes)
{
    uint32_t read = m_ReadOffset.load(std::memory_order_relaxed);
    // The upper part is already used up, so the bytes being released lie at the start of the
    // buffer and counting restarts from 0.
    if (m_WrapCount.load(std::memory_order_acquire) == 1 && read >= m_WrapEnd.load(std::memory_order_relaxed))
    {
        read = 0;
        m_WrapCount.store(0, std::memory_order_release);
    }
    m_ReadOffset.store(read + bytes, std::memory_order_release);
    // The span that ended the upper part may close the wrap too.
    if (m_WrapCount.load(std::memory_order_acquire) == 1 && read + bytes >= m_WrapEnd.load(std::memory_order_relaxed))
    {
        // Continuing the example in Allocate, releasing the 300 bytes at 600 brings read to 900,
        // the wrap end. Read returns to 0 and the skipped tail from 900 to 1024 becomes usable
        // again.
        m_ReadOffset.store(0, std::memory_order_release);
        m_WrapCount.store(0, std::memory_order_release);
    }
}

AsyncUploadManager::AsyncUploadManager()
    : m_Pending(kMemGfxDevice), m_Ready(kMemGfxDevice), m_Pool(kMemGfxDevice), m_AllCommands(kMemGfxDevice)
{
    for (int i = 0; i < kReadSlotCount; ++i)
        m_Pool.PushBack(new (std::nothrow) AsyncUploadCommand());
    // m_AllCommands keeps every command until destruction, while the pool holds just the idle
    // ones. Entries are never removed or reordered, which keeps the ids from GetCommandID stable.
    for (AsyncUploadCommand* command : m_Pool)
        m_AllCommands.PushBack(command);
}

AsyncUploadManager::~AsyncUploadManager()
{
    // Reads in progress write into the ring and into the request inside the slot, so they are
    // waited for before either is freed.
    for (ReadSlot& slot : m_Slots)
        if (m_ReadManager != nullptr && slot.request.status.load() == AsyncReadRequest::kStatusInProgress)
            m_ReadManager->WaitForRequest(&slot.request);
    for (AsyncUploadCommand* command : m_AllCommands)
    {
        // A running job still uses the command and the ring, so its fence comes before freeing the
        // decoded data, the command and, last of all, the ring.
        if (command != nullptr && !command->fence.IsEmpty())
            WaitForJobGroup(command->fence);
        if (command != nullptr && command->decodedData != nullptr)
            LabelFree(command->decodedData, kMemTempJobAlloc);
        delete command;
    }
    delete m_Ring;
}

uint64_t AsyncUploadManager::Now() const
{
    return m_Clock != nullptr ? m_Clock() : SteadyNanoseconds();
}

// Takes an idle command or grows the table when the pool is empty; returns null if that allocation
// fails. The command belongs to the caller until QueueCommand, and nothing will process it before
// then.
AsyncUploadCommand* AsyncUploadManager::GetFreeCommand()
{
    CriticalSection::AutoLock lock(m_QueueLock);
    AsyncUploadCommand* command = nullptr;
    if (!m_Pool.Empty())
    {
        command = m_Pool.Back();
        m_Pool.PopBack();
    }
    else
    {
        command = new (std::nothrow) AsyncUploadCommand();
        if (command == nullptr)
            return nullptr;
        m_AllCommands.PushBack(command);
    }
    // The version survives the reset because handles from the previous use may still exist. They
    // hold the older number and so go on reading as complete.
    const uint32_t version = command->version.load();
    // A fresh command: everything but the version is reset.
    command->textureID = command->secondTextureID = DeviceTextureId();
    command->texture = nullptr;
    command->name.Clear();
    command->path.Clear();
    command->fileOffset = command->dataSize = 0;
    command->bytesPerImage = command->uploadFlags = command->flags = command->decodedSize = command->ringBytes = 0;
    command->imageCount = 1;
    command->width = command->height = command->jobState = 0;
    command->format = kTexFormatARGB32;
    command->mipBias = 0.0f;
    command->images[0] = command->images[1] = UploadImageDesc();
    command->readData = command->decodedData = nullptr;
    command->fence = JobGroupHandle();
    command->version.store(version == 0 ? 1 : version);
    return command;
}

// A null command yields an empty handle. Otherwise the handle pairs the command with its current
// version, and it counts as complete once the two differ.
AsyncUploadHandle AsyncUploadManager::QueueCommand(AsyncUploadCommand* command)
{
    AsyncUploadHandle handle;
    if (command == nullptr)
        return handle;
    {
        CriticalSection::AutoLock lock(m_QueueLock);
        m_Pending.PushBack(command);
    }
    // Counts commands queued since the last idle reset. It isn't lowered when a command is popped;
    // ResizeRing compares it with the issued count to learn whether anything is left.
    m_PendingCount.fetch_add(1, std::memory_order_acq_rel);
    handle.command = command;
    handle.version = command->version.load();
    return handle;
}

AsyncUploadHandle AsyncUploadManager::GetTextureCommand(Object* object)
{
    Texture* texture = dynamic_cast<Texture*>(object);
    return texture != nullptr ? texture->GetAsyncUploadHandle() : AsyncUploadHandle();
}

AsyncUploadCommand* AsyncUploadManager::FindCommand(uint32_t id)
{
    CriticalSection::AutoLock lock(m_QueueLock);
    // Ids are table positions plus one, so 0 is never a valid id and GetCommandID can return it
    // for an unknown command.
    return id >= 1 && id <= m_AllCommands.Size() ? m_AllCommands[id - 1] : nullptr;
}

uint32_t AsyncUploadManager::GetCommandID(const AsyncUploadCommand* command)
{
    CriticalSection::AutoLock lock(m_QueueLock);
    for (size_t i = 0; i < m_AllCommands.Size(); ++i)
        if (m_AllCommands[i] == command)
            return uint32_t(i + 1);
    return 0;
}

AsyncUploadCommand* AsyncUploadManager::PopPending()
{
    CriticalSection::AutoLock lock(m_QueueLock);
    // Popping only advances the head index. The array is emptied once the head reaches its end,
    // which avoids shifting the remaining entries on each pop.
    if (m_PendingHead >= m_Pending.Size())
    {
        m_Pending.Clear();
        m_PendingHead = 0;
        return nullptr;
    }
    return m_Pending[m_PendingHead++];
}

// Zeroing ringBytes makes a second call harmless to the ring offsets. Commands that failed before
// getting a span have zero here and release nothing.
void AsyncUploadManager::ReleaseRingBytes(AsyncUploadCommand& command)
{
    if (m_Ring != nullptr && command.ringBytes != 0)
        m_Ring->Release(command.ringBytes);
    command.ringBytes = 0;
    command.readData = nullptr;
}

// Ends a command's use, for successful and failed uploads alike. The caller must not touch the
// command afterwards, since another thread may take it from the pool at once.
void AsyncUploadManager::CompleteCommand(AsyncUploadCommand& command)
{
    if (command.decodedData != nullptr)
        LabelFree(command.decodedData, kMemTempJobAlloc);
    command.decodedData = nullptr;
    ++m_CompletedCount;
    // Raising the version is what wakes IsCommandComplete. Zero is skipped on overflow, so
    // 0xFFFFFFFF is followed by 1. This comes before the return to the pool, so the next user
    // starts with the new number.
    uint32_t next = command.version.load() + 1;
    command.version.store(next == 0 ? 1 : next, std::memory_order_release);
    CriticalSection::AutoLock lock(m_QueueLock);
    m_Pool.PushBack(&command);
}

// The failure still goes through CompleteCommand; otherwise WaitForCommand would loop forever on
// it and the completed count would never catch up with the queued one.
void AsyncUploadManager::FailCommand(AsyncUploadCommand& command)
{
    ReleaseRingBytes(command);
    if (!command.fence.IsEmpty())
        WaitForJobGroup(command.fence);
    PrintfConsole("async texture load: failed to load %s from %s\n", command.name.CStr(), command.path.CStr());
    CompleteCommand(command);
}

// Uploads come before ResizeRing and IssueReads so that the ring space they release can be reused
// in the same round. The first round for a new command thus creates the ring and issues the read,
// and the upload follows in a later one.
void AsyncUploadManager::ProcessUploads(GfxDevice& device, int timeSliceMs, int ringSizeMB, DeviceTextureId stopAt)
{
    m_LastRingSizeMB = ringSizeMB;
    const double slice = double(timeSliceMs) / 1000.0;
    const uint64_t start = Now();
    PollReads();
    // The budget is tested before each command and not during it, so one large upload may overrun.
    // A slice of 2 ms is compared as 0.002 seconds; a slice of 0 uploads nothing but still polls
    // and issues reads.
    while (double(Now() - start) * 1e-9 < slice)
    {
        if (m_ReadyHead >= m_Ready.Size())
        {
            m_Ready.Clear();
            m_ReadyHead = 0;
            break;
        }
        AsyncUploadCommand& command = *m_Ready[m_ReadyHead++];
        if (!command.fence.IsEmpty())
            WaitForJobGroup(command.fence);
        // A failed upload is logged and then completed like the others, so nobody waits on it
        // forever.
        if (!UploadCommand(device, command))
            ErrorString("AsyncResourceUpload failed.");
        if (!command.name.Empty())
            device.SetTextureName(command.textureID, command.name.CStr());
        // Decided before CompleteCommand, because once the command is back in the pool another
        // thread may reset its texture id.
        const bool stop = stopAt.m_ID != 0 && command.textureID == stopAt;
        ReleaseRingBytes(command);
        CompleteCommand(command);
        if (stop)
            break;
    }
    ResizeRing(ringSizeMB);
    IssueReads();
}

// Rebuilds the sampler settings from the packed flags and picks the device call by dimension. A
// false result means a failed 2D upload or an unknown dimension.
bool AsyncUploadManager::UploadCommand(GfxDevice& device, AsyncUploadCommand& command)
{
    GLTextureSettings settings;
    settings.m_FilterMode = int((command.flags >> kAsyncUploadFilterShift) & 0x7);
    settings.m_Aniso = int((command.flags >> kAsyncUploadAnisoShift) & 0x3F);
    settings.m_MipBias = command.mipBias;
    settings.m_WrapMode = int((command.flags >> kAsyncUploadWrapShift) & 0x3);
    settings.AdjustForTextureFormat(command.format);
    const bool hasMips = (command.flags & kAsyncUploadHasMipMaps) != 0;
    const int colorSpace = command.GetColorSpace();
    // Decrunched bytes take precedence over the raw file bytes in the ring.
    const uint8_t* data = command.decodedData != nullptr ? command.decodedData : command.readData;
    const uint64_t size = command.decodedData != nullptr ? command.decodedSize : command.dataSize;
    const GraphicsCaps& caps = GetGraphicsCaps();

    auto upload2D = [&](DeviceTextureId id, const uint8_t* bytes, uint64_t byteCount, int width, int height,
                        TextureFormat format, int mipCount)
    {
        TextureUploadRequest request;
        request.texture = id;
        request.data = bytes;
        request.imageSize = uint32_t(byteCount);
        request.width = width;
        request.height = height;
        request.mipCount = mipCount;
        request.format = format;
        request.uploadFlags = command.uploadFlags;
        request.usageMode = command.GetUsageMode();
        request.colorSpace = colorSpace;
        request.masterTextureLimit = Texture::GetMasterTextureLimit();
        request.device = &device;
        const bool result = PerformTextureUpload(request);
        settings.Apply(id, kTexDim2D, hasMips, colorSpace, 2, !IsPowerOfTwo(width) || !IsPowerOfTwo(height));
        return result;
    };
    auto uploadSet = [&](DeviceTextureId id, const UploadImageDesc& set)
    { return upload2D(id, set.data, set.bytesPerImage, set.width, set.height, set.format, set.mipCount); };

    switch (command.GetDimension())
    {
    case kTexDim2D:
        if ((command.flags & kAsyncUploadConversion) == 0)
        {
            bool result = upload2D(command.textureID, data, size, command.width, command.height, command.format,
                                   command.GetMipCount());
            // The call stands left of the && so that the second texture is uploaded even when the
            // first one failed.
            if ((command.flags & kAsyncUploadSecondTexture) != 0)
                result = upload2D(command.secondTextureID, data, size, command.width, command.height, command.format,
                                  command.GetMipCount()) &&
                         result;
            return result;
        }
        // Mode 6 has just the padded set, and it goes to the main texture id. In other modes the
        // main set goes there and the padded set goes to the second texture.
        if (command.GetUsageMode() == 6)
            return uploadSet(command.textureID, command.images[1]);
        {
            bool result = uploadSet(command.textureID, command.images[0]);
            if ((command.flags & kAsyncUploadSecondTexture) != 0)
                result = uploadSet(command.secondTextureID, command.images[1]) && result;
            return result;
        }
    case kTexDimCube:
        device.UploadTextureCube(command.textureID, data, size, command.bytesPerImage, command.width, command.format,
                                 command.GetMipCount(), command.uploadFlags, colorSpace);
        settings.Apply(command.textureID, kTexDimCube, hasMips, colorSpace, 2, false);
        return true;
    case kTexDim3D:
        // Without device support the upload is skipped but still reported as success, so no error
        // is logged. The two array cases below do the same.
        if (caps.has3DTexture)
        {
            device.UploadTexture3D(command.textureID, command.readData, command.dataSize, command.width, command.height,
                                   command.imageCount, command.format, command.GetMipCount(), command.uploadFlags);
            settings.Apply(command.textureID, kTexDim3D, hasMips, colorSpace, 2, false);
        }
        return true;
    case kTexDim2DArray:
        if (caps.supports2DArrayTextures)
        {
            device.UploadTexture2DArray(command.textureID, command.readData, command.bytesPerImage, command.width,
                                        command.height, command.imageCount, command.format, command.GetMipCount(),
                                        command.uploadFlags, colorSpace);
            settings.Apply(command.textureID, kTexDim2DArray, hasMips, colorSpace, 2, false);
        }
        return true;
    case kTexDimCubeArray:
        if (caps.supportsCubemapArrayTextures)
        {
            // The image count covers single faces, so 12 images make 2 cubes.
            device.UploadTextureCubeArray(command.textureID, command.readData, command.bytesPerImage, command.width,
                                          command.imageCount / 6, command.format, command.GetMipCount(),
                                          command.uploadFlags, colorSpace);
            settings.Apply(command.textureID, kTexDimCubeArray, hasMips, colorSpace, 2, false);
        }
        return true;
    default:
        return false;
    }
}

// Walks the slots from the oldest read and stops at the first one that isn't finished, so commands
// become ready in the order they were issued, even if a later read ends sooner.
void AsyncUploadManager::PollReads()
{
    for (int examined = 0; examined < kReadSlotCount; ++examined)
    {
        ReadSlot& slot = m_Slots[m_ReadIndex];
        const int32_t state = slot.request.status.load(std::memory_order_acquire);
        if (state == AsyncReadRequest::kStatusCompleted && slot.command != nullptr)
        {
            AsyncUploadCommand& command = *slot.command;
            const bool convert = (command.flags & kAsyncUploadConversion) != 0;
            // jobState lets the job start once, although this slot is looked at again every round
            // until the job is done. Conversion takes precedence when both conditions hold.
            if ((IsCrunchedTextureFormat(command.format) || convert) && command.jobState == 0)
            {
                command.jobState = convert ? 1 : 2;
                JobFunc job = convert ? &ConvertUploadImagesJob : &DecrunchUploadJob;
                // With no workers the job runs right here; the fence stays empty and the command
                // becomes ready in the same pass.
                if (GetJobWorkerCount() < 1)
                    job(&command);
                else
                    SubmitJob(command.fence, job, &command);
            }
            if (!command.fence.IsEmpty() && !IsJobGroupDone(command.fence))
                return; // completion stays in order
            m_Ready.PushBack(&command);
        }
        else if (state == AsyncReadRequest::kStatusFailed && slot.command != nullptr)
        {
            FailCommand(*slot.command);
        }
        else
        {
            return;
        }
        // Both the null command and the not-queued status are needed before IssueReads will reuse
        // the slot. The command's ring span is still held at this point if it went to the ready
        // list.
        slot.command = nullptr;
        slot.request.status.store(AsyncReadRequest::kStatusNotQueued, std::memory_order_release);
        m_ReadIndex = (m_ReadIndex + 1) % kReadSlotCount;
    }
}

// Issues reads until the slots, the ring or the pending list run out. A command that can't be
// placed yet stays in m_CurrentPending, so later, smaller ones don't overtake it.
void AsyncUploadManager::IssueReads()
{
    if (m_Ring == nullptr)
        return;
    if (m_CurrentPending == nullptr)
        m_CurrentPending = PopPending();
    while (m_CurrentPending != nullptr &&
           m_Slots[m_IssueIndex].request.status.load(std::memory_order_acquire) == AsyncReadRequest::kStatusNotQueued &&
           m_Slots[m_IssueIndex].command == nullptr)
    {
        AsyncUploadCommand& command = *m_CurrentPending;
        // Sizes are summed in 64 bits and capped.
        uint64_t needed = command.dataSize + uint64_t(GetBytesFromTextureFormat(command.format));
        const bool convert = (command.flags & kAsyncUploadConversion) != 0;
        if (convert)
            needed += ImageSetBytes(command.images[0]) + ImageSetBytes(command.images[1]);
        needed = (needed + 3) & ~uint64_t(3);
        const bool tooLarge = needed > kMaxStreamedUploadBytes;
        // An empty path is how QueueAsyncUpload marks a texture it has rejected.
        if (tooLarge || command.path.Empty() || m_ReadManager == nullptr)
        {
            m_CurrentPending = PopPending();
            // FailCommand raises the completed count, so the queued count has to rise too;
            // ResizeRing acts only while the two are equal.
            ++m_QueuedCount;
            FailCommand(command);
            continue;
        }
        // Records the larger need, and ResizeRing can grow the ring once the commands in flight
        // are done. Until then Allocate returns null and this command waits.
        if (needed >= m_Ring->GetCapacity())
            m_RequiredSize = std::max(m_RequiredSize, uint32_t(needed));
        uint8_t* span = m_Ring->Allocate(uint32_t(needed));
        if (span == nullptr)
            return; // stays the current pending command
        command.ringBytes = uint32_t(needed);
        command.readData = span;
        if (convert)
        {
            // The span is laid out as file bytes, one format unit, the main set, then the second
            // set. The read fills only the first part; ConvertUploadImagesJob writes the rest.
            uint8_t* next = span + command.dataSize + uint64_t(GetBytesFromTextureFormat(command.format));
            for (UploadImageDesc& set : command.images)
            {
                set.data = next;
                next += ImageSetBytes(set);
            }
        }
        ReadSlot& slot = m_Slots[m_IssueIndex];
        slot.command = &command;
        slot.request.buffer = span;
        slot.request.size = command.dataSize;
        slot.request.offset = command.fileOffset;
        slot.request.path = command.path;
        slot.request.kind = AsyncReadRequest::kKindRead;
        m_ReadManager->Request(&slot.request);
        ++m_QueuedCount;
        m_IssueIndex = (m_IssueIndex + 1) % kReadSlotCount;
        m_CurrentPending = PopPending();
    }
}

// Spans and image sets point straight into the ring's memory, so it is replaced only when every
// issued command has completed.
void AsyncUploadManager::ResizeRing(int sizeMB)
{
    if (m_QueuedCount != m_CompletedCount)
        return;
    uint32_t expected = m_QueuedCount;
    // Idle test: if 3 were queued, issued and completed, the exchange turns 3 into 0 and the ring
    // is freed. If a fourth arrived meanwhile, the count is 4, the exchange fails and the ring
    // stays for it.
    if (m_CurrentPending == nullptr && m_PendingCount.compare_exchange_strong(expected, 0))
    {
        delete m_Ring;
        m_Ring = nullptr;
        m_QueuedCount = m_CompletedCount = 0;
        return;
    }
    // Megabytes to bytes, so 4 becomes 4194304. The required size never shrinks here, and the cap
    // of 2^31 is the largest power of two the ring's 32-bit capacity can hold.
    const uint64_t configured = uint64_t(std::max(sizeMB, 0)) << 20;
    m_RequiredSize =
        uint32_t(std::min<uint64_t>(std::max<uint64_t>(configured, m_RequiredSize), kMaxStreamedUploadBytes * 2));
    if (m_Ring == nullptr || m_Ring->GetCapacity() < m_RequiredSize)
    {
        delete m_Ring;
        m_Ring = new (std::nothrow) AsyncUploadRingBuffer(m_RequiredSize);
        // With no ring, IssueReads returns at once and the commands stay pending; the next round
        // tries the allocation again.
        if (m_Ring != nullptr && !m_Ring->IsValid())
        {
            delete m_Ring;
            m_Ring = nullptr;
        }
        if (m_Ring != nullptr)
            m_PeakSize = std::max(m_PeakSize, m_Ring->GetCapacity());
    }
}

// Drives the rounds on the calling thread in 2 ms slices, reusing the last ring size so that
// waiting doesn't change the configuration. If the version already differs, it returns without
// doing any work.
void AsyncUploadManager::WaitForCommand(GfxDevice& device, DeviceTextureId texture, AsyncUploadCommand* command,
                                        uint32_t version)
{
    while (!IsCommandComplete(command, version))
    {
        ProcessUploads(device, 2, m_LastRingSizeMB, texture);
        if (IsCommandComplete(command, version))
            break;
        // Blocks on the oldest slot since PollReads can't pass it; waiting for a later read would
        // not bring any command closer to ready.
        if (m_QueuedCount > 0 && m_ReadManager != nullptr)
            m_ReadManager->WaitForRequest(&m_Slots[m_ReadIndex].request);
    }
}

AsyncUploadManager* FindAsyncUploadManager()
{
    return s_Manager;
}

AsyncUploadManager& GetAsyncUploadManager()
{
    if (s_Manager == nullptr)
    {
        s_Manager = new AsyncUploadManager();
        s_Manager->SetReadManager(GetAsyncReadManager());
    }
    return *s_Manager;
}

void DestroyAsyncUploadManager()
{
    delete s_Manager;
    s_Manager = nullptr;
}

// On false the output string is left empty. Only whole components equal to two dots are refused:
// "a/../b" fails, while "a/..b" passes. Both slash kinds separate components.
bool ResolveStreamedDataPath(const char* path, String& resolved)
{
    resolved.Clear();
    if (path == nullptr || *path == 0)
        return false;
    // No component may climb out of the folder it names.
    for (const char* p = path; *p != 0;)
    {
        const char* end = p;
        while (*end != 0 && *end != '/' && *end != '\\')
            ++end;
        if (end - p == 2 && p[0] == '.' && p[1] == '.')
            return false;
        p = *end != 0 ? end + 1 : end;
    }
    FileSystem& fileSystem = GetFileSystem();
    FileHandler* handler = fileSystem.FindHandler(path);
    // A handler other than the default and the local one means an archive claims the path. Only
    // then are a leading slash or a colon accepted.
    const bool servedByArchive = handler != nullptr && handler != fileSystem.GetDefaultHandler() &&
                                 handler != static_cast<FileHandler*>(&fileSystem.GetLocalHandler());
    if (!servedByArchive && (path[0] == '/' || path[0] == '\\' || strchr(path, ':') != nullptr))
        return false;
    resolved = fileSystem.ResolvePath(path);
    return true;
}

// Does nothing for a texture without a stream path, and leaves its handle unchanged when no
// command can be allocated.
void QueueAsyncUpload(Texture& texture, uint32_t uploadFlags)
{
    const StreamingInfo& stream = texture.GetStreamData();
    if (stream.path.Empty())
        return;
    AsyncUploadManager& manager = GetAsyncUploadManager();
    AsyncUploadCommand* command = manager.GetFreeCommand();
    if (command == nullptr)
        return;
    const GLTextureSettings& settings = texture.GetSettings();
    command->textureID = texture.GetTextureID();
    command->texture = &texture;
    command->name = texture.GetName();
    command->width = texture.GetDataWidth();
    command->height = texture.GetDataHeight();
    command->uploadFlags = uploadFlags;
    command->mipBias = settings.m_MipBias;
    // Each value is masked to its field width before shifting, so an oversized one can't spill
    // into its neighbour. Ten mips with anisotropy 4 give 0x40A in the low 14 bits.
    command->flags = uint32_t(texture.GetMipmapCount() & 0xFF) |
                     (uint32_t(settings.GetEffectiveAniso() & 0x3F) << kAsyncUploadAnisoShift) |
                     (uint32_t(texture.GetDimension() & 0xF) << kAsyncUploadDimensionShift) |
                     (uint32_t(texture.GetUsageMode() & 0xF) << kAsyncUploadUsageShift) |
                     (uint32_t(settings.m_FilterMode & 0x7) << kAsyncUploadFilterShift) |
                     (uint32_t(settings.m_WrapMode & 0x3) << kAsyncUploadWrapShift) |
                     (uint32_t(texture.GetActiveTextureColorSpace() & 0x3) << kAsyncUploadColorSpaceShift);
    texture.FillAsyncUploadDesc(*command);
    // The image the texture describes must lie inside the bytes the file holds.
    if (command->dataSize > stream.size)
    {
        ErrorStringObject(FormatString("Texture '%s' describes %llu bytes but its resource file holds %u",
                                       texture.GetName(), static_cast<unsigned long long>(command->dataSize),
                                       stream.size)
                              .CStr(),
                          &texture);
        // The command is queued all the same, and IssueReads fails it because of the empty path.
        // The texture thus gets a handle that completes in the ordinary way.
        command->path.Clear();
    }
    else if (command->path.Empty())
    {
        ErrorStringObject(FormatString("Texture '%s' names a resource path outside the data: %s", texture.GetName(),
                                       stream.path.CStr())
                              .CStr(),
                          &texture);
    }
    texture.GetAsyncUploadHandle() = manager.QueueCommand(command);
}

namespace
{
// The device's upload operations reach the manager while it exists.
class DeviceUploads final : public GfxAsyncUploadInterface
{
public:
    void RunSlice(GfxDevice* device, int32_t timeSliceMs, int32_t bufferSizeMB, int32_t) override
    {
        if (device != nullptr && s_Manager != nullptr)
            s_Manager->ProcessUploads(*device, timeSliceMs, bufferSizeMB, DeviceTextureId());
    }
    // Here fence carries a command id and request the version from the handle. An unknown id, or
    // no manager at all, reads as finished, so the caller doesn't keep waiting.
    bool IsUnfinished(uint32_t fence, uint32_t request) override
    {
        if (s_Manager == nullptr)
            return false;
        AsyncUploadCommand* command = s_Manager->FindCommand(fence);
        return command != nullptr && !s_Manager->IsCommandComplete(command, request);
    }
};

DeviceUploads s_DeviceUploads;

} // namespace

void InstallGfxAsyncUpload()
{
    GfxAsyncUploadSeam().Install(&s_DeviceUploads);
}

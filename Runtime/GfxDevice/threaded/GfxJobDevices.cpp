#include "Runtime/GfxDevice/threaded/GfxJobDevices.h"

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Jobs/CommandRingBuffer.h"
#include "Runtime/Foundation/Jobs/JobBatch.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/threaded/CommandChunkPool.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/ThreadedGfxDevice.h"

namespace
{
struct JobDevicePool
{
    CriticalSection lock;
    std::vector<ThreadedGfxDevice*> free;
    std::vector<ThreadedGfxDevice*> active;
    // Jobs handed to the job system and not yet past their last touch of
    // their device: the render thread may have replayed a job's commands (and
    // its owner ended the frame) while the job still returns from Submit.
    std::atomic<int32_t> running{0};
};

JobDevicePool& GetPool()
{
    static JobDevicePool s_Pool;
    return s_Pool;
}

// One job handed to the job system: the caller's function and record, the
// job device and the caller's user data.
struct GfxJob
{
    GraphicsJobFunction function;
    GraphicsJobRecord* record;
    void* userData;
    ThreadedGfxDevice* device;
};

void RunGfxJobOnSecondaryDevice(void* data)
{
    GfxJob* job = static_cast<GfxJob*>(data);
    GfxDevice* previous = GetGfxDevice();
    ThreadedGfxDevice& device = *job->device;
    SetGfxDeviceForThread(&device);
    device.ReapplyRenderState();
    job->record->device = &device;
    if (job->function != nullptr)
        job->function(job->record, job->userData);
    // The completion may free the record.
    job->record->device = nullptr;
    job->record->Complete();
    device.BeginCommand(kGfxCmd_EndAsyncCommands);
    device.Write(static_cast<GfxDevice*>(&device));
    device.Submit();
    SetGfxDeviceForThread(previous);
    LabelFree(job, kMemTempJobAlloc);
    GetPool().running.fetch_sub(1, std::memory_order_release);
}
} // namespace

ThreadedGfxDevice* AcquireGfxJobDevice(ThreadedGfxDevice& main)
{
    JobDevicePool& pool = GetPool();
    ThreadedGfxDevice* device = nullptr;
    {
        CriticalSection::AutoLock lock(pool.lock);
        if (!pool.free.empty())
        {
            device = pool.free.back();
            pool.free.pop_back();
        }
    }
    if (device == nullptr)
        device = CreateSecondaryGfxClient(main);
    if (device == nullptr)
        return nullptr;
    CriticalSection::AutoLock lock(pool.lock);
    pool.active.push_back(device);
    return device;
}

void ReleaseGfxJobDevice(GfxDevice* device)
{
    JobDevicePool& pool = GetPool();
    CriticalSection::AutoLock lock(pool.lock);
    for (size_t i = 0; i < pool.active.size(); ++i)
        if (pool.active[i] == device)
        {
            pool.active.erase(pool.active.begin() + static_cast<std::ptrdiff_t>(i));
            pool.free.push_back(static_cast<ThreadedGfxDevice*>(device));
            return;
        }
}

int32_t GetGfxJobDeviceCount()
{
    JobDevicePool& pool = GetPool();
    CriticalSection::AutoLock lock(pool.lock);
    return static_cast<int32_t>(pool.free.size() + pool.active.size());
}

void DestroyGfxJobDevices()
{
    JobDevicePool& pool = GetPool();
    // No device goes while a job may still be returning from its submit.
    while (pool.running.load(std::memory_order_acquire) != 0)
        std::this_thread::yield();
    std::vector<ThreadedGfxDevice*> devices;
    {
        CriticalSection::AutoLock lock(pool.lock);
        devices = pool.free;
        devices.insert(devices.end(), pool.active.begin(), pool.active.end());
        pool.free.clear();
        pool.active.clear();
    }
    for (ThreadedGfxDevice* device : devices)
    {
        CommandRingBuffer& ring = device->GetCurrentRing();
        if (void* chunk = ring.GetWriteBuffer())
            GetCommandChunkPool().Free(chunk, ring.GetWriteBufferSize());
        DeleteGfxDevice(device);
    }
    GetCommandChunkPool().Empty();
}

void PrepareChunkedRing(ThreadedGfxDevice& client)
{
    CommandRingBuffer& base = client.GetCurrentRing();
    if (base.GetMode() != CommandRingBuffer::kModeOwnerBuffers)
        return;
    auto& ring = static_cast<CallbackCommandRingBuffer&>(base);
    void* chunk = ring.GetWriteBuffer();
    size_t size = ring.GetWriteBufferSize();
    if (chunk == nullptr)
        chunk = GetCommandChunkPool().Allocate(0, &size);
    ring.SetCallbacks(&ContinueInNextChunk, &ReleaseCommandChunk);
    ring.SetWriteReserve(kChunkReserveTail);
    ring.SetWriteBuffer(chunk, size, 0, size - kChunkReserveTail);
    ring.SetReadBuffer(chunk, size, 0, 0);
    ring.ReleaseReads();
}

void ContinueInNextChunk(CallbackCommandRingBuffer& ring, size_t& position, size_t& end)
{
    const size_t published = ring.GetPublishedWritePosition();
    const size_t phase = published & 15;
    const size_t moved = position - published;
    size_t allocated = 0;
    char* next =
        static_cast<char*>(GetCommandChunkPool().Allocate(phase + (end - published) + kChunkReserveTail, &allocated));
    char* current = ring.GetWriteBuffer();
    memcpy(next + phase, current + published, moved);
    // The jump goes where the moved bytes began; the reserve tail keeps room.
    const uint32_t id = kGfxCmd_ContinueInNextChunk;
    const uint32_t words[3] = {static_cast<uint32_t>(phase), static_cast<uint32_t>(allocated),
                               static_cast<uint32_t>(phase + moved)};
    char* jump = current + published;
    memcpy(jump, &id, 4);
    memcpy(jump + 4, &next, sizeof(next));
    memcpy(jump + 4 + sizeof(next), words, sizeof(words));
    const size_t item = end - position;
    // The reader sees the old chunk as complete. In the new chunk only the
    // place of the jump is published: the moved bytes may end inside a
    // command, and a later jump must land where the reader expects an id.
    ring.SetWriteBuffer(next, allocated, phase + moved, allocated - kChunkReserveTail, phase);
    position = phase + moved;
    end = position + item;
}

void ReleaseCommandChunk(CallbackCommandRingBuffer& ring, void* chunk)
{
    // The writer keeps its last chunk for the next job.
    if (chunk != nullptr && chunk != ring.GetPublishedWriteBuffer())
        GetCommandChunkPool().Free(chunk, ring.GetReadBufferSize());
}

// The main client's ExecuteAsync: one job device per job, its ring entered
// from the main ring in job order.
int32_t ExecuteGfxJobsAsync(ThreadedGfxDevice& main, int32_t count, GraphicsJobFunction jobFunction,
                            GraphicsJobRecord** records, void* userData, JobGroupHandle* fence)
{
    JobSubmitBatch batch(0, 1);
    GfxDevice* current = GetGfxDevice() != nullptr ? GetGfxDevice() : &main;
    for (int32_t i = 0; i < count; ++i)
    {
        ThreadedGfxDevice* device = AcquireGfxJobDevice(main);
        if (device == nullptr)
            continue;
        PrepareChunkedRing(*device);
        device->CopyStateFrom(current);
        auto* job = static_cast<GfxJob*>(LabelAlloc(sizeof(GfxJob), 16, kMemTempJobAlloc, 0, __FILE__, __LINE__));
        *job = GfxJob{jobFunction, records[i], userData, device};
        main.BeginCommand(kGfxCmd_ExecuteAsync);
        main.Write(&device->GetCurrentRing());
        JobGroupHandle jobFence;
        GetPool().running.fetch_add(1, std::memory_order_relaxed);
        batch.SubmitJobAfter(jobFence, &RunGfxJobOnSecondaryDevice, job, fence != nullptr ? *fence : JobGroupHandle{});
    }
    main.ReapplyRenderState();
    main.Submit();
    batch.KickJobs();
    return count;
}

#pragma once

#include <cstddef>
#include <cstdint>

class GfxDevice;
class ThreadedGfxDevice;
class CallbackCommandRingBuffer;

// Graphics jobs: secondary clients (creation flag 0x20) that share the main
// client's worker and real device and record into chunked rings fed from the
// CommandChunkPool. The main ring refers to each job's ring in job order.

// A secondary client of main from the pool (made when the pool is empty).
ThreadedGfxDevice* AcquireGfxJobDevice(ThreadedGfxDevice& main);
// Back to the pool once the worker has replayed the job; called by the worker.
void ReleaseGfxJobDevice(GfxDevice* device);
// Destroys every pooled job device and empties the chunk pool.
void DestroyGfxJobDevices();
int32_t GetGfxJobDeviceCount();

// Makes the ring of a secondary client ready for a job: its first chunk (or
// the one it kept), positions cleared, the overflow and release callbacks.
void PrepareChunkedRing(ThreadedGfxDevice& client);

// The chunked ring's callbacks: continue in a new chunk when an item does not
// fit before the reserve tail; give a chunk the reader left back to the pool.
void ContinueInNextChunk(CallbackCommandRingBuffer& ring, size_t& position, size_t& end);
void ReleaseCommandChunk(CallbackCommandRingBuffer& ring, void* chunk);

struct GraphicsJobRecord;
struct JobGroupHandle;
using GraphicsJobFunction = void (*)(GraphicsJobRecord* record, void* userData);
// ExecuteAsync of a recording main client with graphics jobs on.
int32_t ExecuteGfxJobsAsync(ThreadedGfxDevice& main, int32_t count, GraphicsJobFunction jobFunction,
                            GraphicsJobRecord** records, void* userData, JobGroupHandle* fence);

// Bytes every item leaves free at the end of a chunk, so the jump always fits.
constexpr size_t kChunkReserveTail = 256;

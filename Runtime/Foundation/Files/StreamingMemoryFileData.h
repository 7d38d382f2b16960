#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/Foundation/Threads/Semaphore.h"
#include "Runtime/Foundation/Files/MemoryFileData.h"

// A byte stream between one writer and its readers, in 32 KB chunks: the
// writer appends, and only full chunks (and, after FinishWriting, the last
// partial one) become readable. A reader that wants more than is readable
// waits until more arrives or the stream is closed; a writer that runs out of
// chunks (when the stream is bounded) waits until readers release some.
//
// Built for one writer thread and one reader thread.
class StreamingMemoryFileData : public MemoryFileData
{
public:
    static constexpr size_t kChunkSize = 0x8000;
    static constexpr size_t kInitialMaxChunks = 4;

    explicit StreamingMemoryFileData(MemoryLabel label);

    // Nothing: the bytes are not contiguous and cannot be copied.
    bool LockBuffer(void** buffer) override;
    void UnlockBuffer(void* buffer) override;
    // Reads from the offset; blocks until size bytes are readable or the
    // stream is closed. Offsets before the released part read nothing.
    uint64_t Read(uint64_t offset, uint64_t size, void* buffer) override;
    // Appends (the offset is ignored); nothing after FinishWriting. Returns
    // the bytes taken, fewer when the stream was closed while waiting.
    uint64_t Write(uint64_t offset, uint64_t size, const void* buffer) override;
    // Does nothing.
    bool SetLength(uint64_t length) override;
    // The released part plus the readable bytes.
    uint64_t GetLength() override;
    MemoryFileData* Clone() override { return nullptr; }
    bool MayGrowWhileRead() override;

    // Makes the partial chunk readable and marks the end of the data.
    void FinishWriting();
    // Chunks lying wholly before the position go back to the free list.
    void ReleaseBefore(uint64_t position);
    // Raises the number of chunks a bounded stream may use; never lowers it.
    void SetMaxChunks(size_t count);
    void SetUnbounded(bool unbounded);
    // False closes the stream: no one waits any more. True opens it again.
    void SetBlocking(bool blocking);

    bool IsClosed();
    uint64_t GetReleasedBase();

protected:
    ~StreamingMemoryFileData() override;

private:
    struct Chunk
    {
        uint8_t* bytes;
        size_t size;
    };

    // A chunk for the writer; waits for room when bounded. Null when the
    // stream was closed while waiting (or memory ran out).
    uint8_t* TakeChunkForWriter();
    bool PublishCurrentChunk();
    uint64_t CopyReadable(uint64_t offset, uint64_t size, uint8_t* out);
    // Waits on a semaphore; a wake-up caused by closing is passed on.
    void WaitOn(Semaphore& semaphore, bool& closed);

    CriticalSection m_Lock;
    DynamicArray<Chunk> m_Readable;
    DynamicArray<uint8_t*> m_Free;
    // The chunk the writer fills; touched by the writer only.
    uint8_t* m_Current = nullptr;
    size_t m_CurrentFill = 0;

    uint64_t m_Base = 0;
    uint64_t m_ReadableBytes = 0;
    size_t m_ChunksInUse = 0;
    size_t m_MaxChunks = kInitialMaxChunks;
    bool m_Unbounded = true;
    bool m_Finished = false;
    bool m_ReadersClosed = false;
    bool m_WriterClosed = false;

    Semaphore m_DataSemaphore;
    Semaphore m_RoomSemaphore;
};

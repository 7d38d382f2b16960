/*
 * Passes chunks in a circle between a writer and a reader. Write fills m_Current,
 * PublishCurrentChunk moves it to m_Readable, Read copies from there, and ReleaseBefore puts it on
 * m_Free, where TakeChunkForWriter finds it again. m_Lock guards this state; the two semaphores
 * only hint that something changed, so waiting code tests its condition again after a wake-up.
 * m_Base is the stream offset of the first readable chunk and only grows. FinishWriting ends the
 * data, while SetBlocking(false) ends the waiting.
 */
#include "Runtime/Foundation/Files/StreamingMemoryFileData.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr size_t kChunkAlignment = 16;
}

StreamingMemoryFileData::StreamingMemoryFileData(MemoryLabel label)
    : MemoryFileData(label), m_Readable(label), m_Free(label)
{
}

StreamingMemoryFileData::~StreamingMemoryFileData()
{
    // A chunk is owned by one place at a time, m_Readable, m_Free or m_Current, so freeing all
    // three releases each chunk once.
    for (const Chunk& chunk : m_Readable)
        LabelFree(chunk.bytes, GetLabel());
    for (uint8_t* chunk : m_Free)
        LabelFree(chunk, GetLabel());
    if (m_Current)
        LabelFree(m_Current, GetLabel());
}

bool StreamingMemoryFileData::LockBuffer(void** buffer)
{
    *buffer = nullptr;
    return false;
}

void StreamingMemoryFileData::UnlockBuffer(void*) {}

bool StreamingMemoryFileData::SetLength(uint64_t)
{
    return false;
}

// The caller must hold m_Lock, and holds it again on return. The flag is passed by reference
// because it may change while the lock is open.
void StreamingMemoryFileData::WaitOn(Semaphore& semaphore, bool& closed)
{
    // Keeping the lock here would stop the other side from publishing or releasing the very chunk
    // being waited for. A signal sent between the unlock and the wait is kept in the semaphore's
    // count.
    m_Lock.Unlock();
    semaphore.WaitForSignal();
    m_Lock.Lock();
    // Closing signals once; pass the wake-up on so every waiter leaves.
    if (closed)
        semaphore.Signal();
}

uint8_t* StreamingMemoryFileData::TakeChunkForWriter()
{
    for (;;)
    {
        if (!m_Free.Empty())
        {
            uint8_t* chunk = m_Free.Back();
            m_Free.PopBack();
            ++m_ChunksInUse;
            return chunk;
        }
        // The limit counts the chunk being filled and the readable ones, not those on the free
        // list.
        if (m_Unbounded || m_ChunksInUse < m_MaxChunks)
        {
            void* chunk = LabelAlloc(kChunkSize, kChunkAlignment, GetLabel(), 0, __FILE__, __LINE__);
            // A failed allocation is not counted; the null makes Write stop short.
            if (chunk)
                ++m_ChunksInUse;
            return static_cast<uint8_t*>(chunk);
        }
        // Closing only forbids waiting: a closed writer still gets a chunk while one is free or
        // the limit allows it.
        if (m_WriterClosed)
            return nullptr;
        WaitOn(m_RoomSemaphore, m_WriterClosed);
    }
}

bool StreamingMemoryFileData::PublishCurrentChunk()
{
    // Out of memory keeps the chunk as the current one, its bytes unreadable.
    if (!m_Readable.PushBack(Chunk{m_Current, m_CurrentFill}))
        return false;
    // These bytes now count in GetLength, and m_Readable owns the chunk, so m_Current must be
    // cleared before the writer goes on.
    m_ReadableBytes += m_CurrentFill;
    m_Current = nullptr;
    m_CurrentFill = 0;
    m_DataSemaphore.Signal();
    return true;
}

// Bytes become readable a chunk at a time. Writing 40000 bytes to a new stream publishes 32768 and
// leaves 7232 in m_Current until later writes fill it or FinishWriting is called.
uint64_t StreamingMemoryFileData::Write(uint64_t, uint64_t size, const void* buffer)
{
    CriticalSection::AutoLock lock(m_Lock);
    if (m_Finished || size == 0)
        return 0;
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    uint64_t taken = 0;
    while (taken < size)
    {
        // A full chunk is still here when an earlier publish ran out of memory; it has to go out
        // before more bytes fit.
        if (m_Current && m_CurrentFill == kChunkSize && !PublishCurrentChunk())
            break;
        if (!m_Current)
        {
            m_Current = TakeChunkForWriter();
            m_CurrentFill = 0;
            // TakeChunkForWriter may have opened the lock to wait, so FinishWriting can have run
            // since the check at the top.
            if (!m_Current || m_Finished)
                break;
        }
        const size_t piece = size_t(std::min<uint64_t>(kChunkSize - m_CurrentFill, size - taken));
        memcpy(m_Current + m_CurrentFill, in + taken, piece);
        m_CurrentFill += piece;
        taken += piece;
        if (m_CurrentFill == kChunkSize && !PublishCurrentChunk())
            break;
    }
    return taken;
}

void StreamingMemoryFileData::FinishWriting()
{
    CriticalSection::AutoLock lock(m_Lock);
    // A second call changes nothing, and the flag set below makes later writes return 0.
    if (m_Finished)
        return;
    m_Finished = true;
    if (m_Current && m_CurrentFill > 0)
        PublishCurrentChunk();
    if (m_Current)
    {
        // An empty current chunk goes back to the free list.
        if (m_Free.PushBack(m_Current))
            --m_ChunksInUse;
        else
            LabelFree(m_Current, GetLabel());
        m_Current = nullptr;
        m_CurrentFill = 0;
    }
    // Wakes a waiting reader to look at the last partial chunk; a surplus signal only costs it one
    // more pass.
    m_DataSemaphore.Signal();
}

uint64_t StreamingMemoryFileData::CopyReadable(uint64_t offset, uint64_t size, uint8_t* out)
{
    if (offset < m_Base)
        return 0;
    uint64_t copied = 0;
    // Every readable chunk but the last one is full.
    const uint64_t relative = offset - m_Base;
    // With m_Base 0x8000 and offset 0x11000, relative is 0x9000, which gives index 1 and within
    // 0x1000. An offset beyond the last chunk is clamped to Size(), so the loop does not run.
    size_t index = size_t(std::min<uint64_t>(relative / kChunkSize, m_Readable.Size()));
    size_t within = size_t(relative - uint64_t(index) * kChunkSize);
    while (copied < size && index < m_Readable.Size())
    {
        const Chunk& chunk = m_Readable[index];
        if (within >= chunk.size)
            break;
        const size_t piece = size_t(std::min<uint64_t>(chunk.size - within, size - copied));
        memcpy(out + copied, chunk.bytes + within, piece);
        copied += piece;
        within = 0;
        ++index;
    }
    return copied;
}

uint64_t StreamingMemoryFileData::Read(uint64_t offset, uint64_t size, void* buffer)
{
    CriticalSection::AutoLock lock(m_Lock);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t got = 0;
    // Keeps offset + got from wrapping around: at offset UINT64_MAX - 10 a size of 100 becomes 10.
    size = std::min<uint64_t>(size, UINT64_MAX - offset);
    while (got < size)
    {
        // Data released while waiting is gone for this reader.
        if (offset + got < m_Base)
            break;
        const uint64_t copied = CopyReadable(offset + got, size - got, out + got);
        got += copied;
        // Tested after the copy, so a closed stream still hands out what is readable.
        if (got == size || m_ReadersClosed)
            break;
        // Waits only after a pass that found nothing. Asking for 40000 bytes with one full chunk
        // readable copies 32768 first, then waits for the rest.
        if (copied == 0)
            WaitOn(m_DataSemaphore, m_ReadersClosed);
    }
    return got;
}

uint64_t StreamingMemoryFileData::GetLength()
{
    CriticalSection::AutoLock lock(m_Lock);
    // Bytes still in m_Current are left out. With two full chunks released and one readable the
    // length is 98304.
    return m_Base + m_ReadableBytes;
}

bool StreamingMemoryFileData::MayGrowWhileRead()
{
    CriticalSection::AutoLock lock(m_Lock);
    return !m_ReadersClosed;
}

void StreamingMemoryFileData::ReleaseBefore(uint64_t position)
{
    CriticalSection::AutoLock lock(m_Lock);
    size_t released = 0;
    // A chunk goes only when its end is at or before the position. From base 0, position 40000
    // releases the first full chunk (end 32768) and keeps the second (end 65536).
    while (released < m_Readable.Size() && m_Base + m_Readable[released].size <= position)
    {
        const Chunk chunk = m_Readable[released];
        // If the free list cannot grow, the chunk is freed instead; either way it no longer counts
        // against the limit.
        if (m_Free.PushBack(chunk.bytes) == nullptr)
            LabelFree(chunk.bytes, GetLabel());
        --m_ChunksInUse;
        m_Base += chunk.size;
        m_ReadableBytes -= chunk.size;
        ++released;
    }
    if (released == 0)
        return;
    // Erased in one step after the loop, so the indices above stay valid and the remaining chunks
    // move once.
    m_Readable.Erase(0, released);
    m_RoomSemaphore.Signal();
}

void StreamingMemoryFileData::SetMaxChunks(size_t count)
{
    CriticalSection::AutoLock lock(m_Lock);
    if (count <= m_MaxChunks)
        return;
    m_MaxChunks = count;
    m_RoomSemaphore.Signal();
}

void StreamingMemoryFileData::SetUnbounded(bool unbounded)
{
    CriticalSection::AutoLock lock(m_Lock);
    m_Unbounded = unbounded;
    // Only lifting the limit can give a waiting writer room, so setting it wakes no one.
    if (unbounded)
        m_RoomSemaphore.Signal();
}

void StreamingMemoryFileData::SetBlocking(bool blocking)
{
    CriticalSection::AutoLock lock(m_Lock);
    if (blocking)
    {
        // Wake-ups left over from closing only make a waiter look again.
        m_ReadersClosed = false;
        m_WriterClosed = false;
        return;
    }
    m_ReadersClosed = true;
    m_WriterClosed = true;
    // One signal per semaphore is enough, since WaitOn passes it on to the next waiter.
    m_DataSemaphore.Signal();
    m_RoomSemaphore.Signal();
}

bool StreamingMemoryFileData::IsClosed()
{
    CriticalSection::AutoLock lock(m_Lock);
    return m_ReadersClosed;
}

uint64_t StreamingMemoryFileData::GetReleasedBase()
{
    CriticalSection::AutoLock lock(m_Lock);
    return m_Base;
}

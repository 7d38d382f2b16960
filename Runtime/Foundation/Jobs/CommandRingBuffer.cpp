/*
 * Carries a byte stream from a writer to a reader through a shared ring, a growing buffer, a
 * read-only view or buffers supplied by an owner. Each side hands out pointers from its private
 * window without touching shared state until the window's limit is reached; then GetWriteSpace or
 * GetReadData recomputes the limit, waits, grows or asks the owner. Written bytes become visible
 * to the other thread through SubmitWrites, and read bytes become reusable through ReleaseReads.
 * The reader must ask for the same sizes and alignments in the same order as the writer, because
 * padding and wraps are not recorded in the stream. Streamed blocks are built from these calls,
 * submitting and releasing chunk by chunk.
 */
#include "Runtime/Foundation/Jobs/CommandRingBuffer.h"

#include <chrono>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Threads/Futex.h"

namespace
{
// Requests align the offset within a buffer, not the address, so the buffer's own start has to be
// aligned at least as strictly as what is placed in it.
constexpr size_t kBufferAlignment = 64;
constexpr int32_t kSpinFlagHeld = -15;

// alignment must be a power of two for the mask to work: 13 at alignment 8 gives 20 with the low
// three bits cleared, 16.
size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

// Matches the padding in GetWriteEnd, which never goes below 4 bytes.
size_t StreamAlignment(size_t alignment)
{
    return alignment > 4 ? alignment : 4;
}

bool IsPowerOfTwo(size_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

// Bytes of the window [base, base + size) that lie below the other side's
// published absolute position (never negative, never more than the buffer).
size_t WindowLimit(size_t size, size_t otherEnd, size_t base)
{
    // Tested before subtracting, since the unsigned difference would wrap to a huge limit.
    if (otherEnd <= base)
        return 0;
    size_t available = otherEnd - base;
    return available < size ? available : size;
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Wakes the side behind waiting when it sleeps (or is about to).
void WakeIfWaiting(std::atomic<int32_t>& waiting, Semaphore& semaphore)
{
    // A plain load first: the common case (nobody asleep) then costs no locked
    // operation on a line the other side writes. The sleeper raises the flag
    // before it reads the published position, so in the single order of these
    // seq_cst operations either this load sees the flag or the sleeper sees
    // the new position and does not sleep.
    if (waiting.load(std::memory_order_seq_cst) != 1)
        return;
    // The sleeper itself and the other side may both get here; the exchange lets just one of them
    // lower the flag, so one sleep gets one signal.
    int32_t expected = 1;
    if (waiting.compare_exchange_strong(expected, 0, std::memory_order_seq_cst))
        semaphore.Signal();
}
} // namespace

CommandRingBuffer::CommandRingBuffer()
{
    CommandRingBuffer::Reset();
}

// With size 0, in view mode or after a failed allocation, both windows stay at size 0 with a null
// buffer.
CommandRingBuffer::CommandRingBuffer(Mode mode, size_t size, MemoryLabel label)
{
    CommandRingBuffer::Reset();
    m_Mode = mode;
    m_Label = label;
    if (size == 0 || mode == kModeReadView)
        return;
    m_OwnedBuffer = static_cast<char*>(LabelAlloc(size, kBufferAlignment, label, 0, __FILE__, __LINE__));
    if (!m_OwnedBuffer)
        return;
    m_Writer.buffer = m_Reader.buffer = m_OwnedBuffer;
    m_PublishedWriteBuffer.store(m_Writer.buffer, std::memory_order_release);
    m_Writer.size = m_Reader.size = size;
    // A fresh ring: all of it is free for the writer, none of it readable.
    m_Writer.limit = mode == kModeGrowable ? size : 0;
}

CommandRingBuffer::~CommandRingBuffer()
{
    if (m_OwnedBuffer)
        LabelFree(m_OwnedBuffer, m_Label);
    m_OwnedBuffer = nullptr;
    CommandRingBuffer::Reset();
}

// Leaves m_OwnedBuffer and m_Label alone, so the memory can still be freed by the destructor or
// AttachForReading. The constructors and the destructor name the class in the call because an
// override would not be reached from there.
void CommandRingBuffer::Reset()
{
    m_Mode = kModeReadView;
    m_Reserve = 0;
    m_GrowStep = kGrowStep;
    m_SpinCount = kSpinCount;
    m_SpinFlag.store(0, std::memory_order_relaxed);
    m_ReaderWaitHook = m_WriterWaitHook = nullptr;
    m_ReaderPollHook = nullptr;
    m_WriterWaiting.store(0, std::memory_order_relaxed);
    m_ReaderWaiting.store(0, std::memory_order_relaxed);
    m_PublishedRead.store(0, std::memory_order_relaxed);
    m_PublishedWrite.store(0, std::memory_order_relaxed);
    m_Reader = Window();
    m_Writer = Window();
    m_ReaderWaitTime = m_WriterWaitTime = 0.0;
    m_Contiguous = false;
}

// Neither side may be working or asleep meanwhile, as both private windows are rewritten without a
// lock.
void CommandRingBuffer::ResetWriter()
{
    m_Writer.position = m_Writer.base = 0;
    m_Reader.position = m_Reader.base = m_Reader.limit = 0;
    // A growable buffer is writable to its end at once; in other modes the limit of 0 sends the
    // next write through GetWriteSpace.
    m_Writer.limit = m_Mode == kModeGrowable ? m_Writer.size : 0;
    m_PublishedRead.store(0, std::memory_order_seq_cst);
    m_PublishedWrite.store(0, std::memory_order_seq_cst);
}

void CommandRingBuffer::AttachForReading(const void* buffer, size_t size)
{
    // A view over the object's own buffer keeps the ownership, so a recording can be read back in
    // place and is still freed later.
    if (m_OwnedBuffer && m_OwnedBuffer != buffer)
    {
        LabelFree(m_OwnedBuffer, m_Label);
        m_OwnedBuffer = nullptr;
    }
    m_Mode = kModeReadView;
    m_Reader = Window();
    m_Writer = Window();
    // The const is dropped only to fit Window; the writer's window stays empty and GetWriteSpace
    // refuses this mode.
    m_Reader.buffer = static_cast<char*>(const_cast<void*>(buffer));
    m_Reader.size = size;
    m_PublishedRead.store(0, std::memory_order_relaxed);
    m_PublishedWrite.store(size, std::memory_order_seq_cst);
}

// For alignments up to 4 the position is used as it is, which relies on it being a multiple of 4
// already; padding each size keeps it so. From position 4, 5 bytes at alignment 4 end at 12, and
// at alignment 16 they start at 16 and end at 32.
size_t CommandRingBuffer::GetWriteEnd(size_t position, size_t size, size_t alignment)
{
    if (alignment <= 4)
        return position + AlignUp(size, 4);
    return AlignUp(position, alignment) + AlignUp(size, alignment);
}

// Walks the same steps as the writer: 10 bytes in chunks of 4 at alignment 4 take 4 for the size
// word, then three times 4 data bytes and 4 marker bytes, 28 in all. A chunkSize of 0 means a
// single chunk.
size_t CommandRingBuffer::GetStreamingDataSize(size_t size, size_t alignment, size_t chunkSize)
{
    if (chunkSize == 0)
        chunkSize = size;
    size_t position = GetWriteEnd(0, 4, 4);
    for (size_t left = size; left > 0;)
    {
        size_t n = left < chunkSize ? left : chunkSize;
        position = GetWriteEnd(position, n, alignment);
        position = GetWriteEnd(position, 4, 4);
        left -= n;
    }
    return position;
}

// Grows by the request or the grow step, whichever is larger: from 8192, a request of 100 gives
// 16384 and one of 20000 gives 28192. The buffer may move, so pointers handed out before must not
// be used after another write.
bool CommandRingBuffer::GrowForWrite(size_t position, size_t end)
{
    size_t request = end > position ? end - position : 0;
    size_t newSize = m_Writer.size + (request > m_GrowStep ? request : m_GrowStep);
    char* grown = static_cast<char*>(LabelRealloc(m_OwnedBuffer, newSize, kBufferAlignment,
                                                  m_OwnedBuffer ? m_Label : kMemUtility, 0, __FILE__, __LINE__));
    if (!grown)
        return false; // the old buffer stays valid
    // The label is passed again when the buffer is freed or grown, so it has to name the one this
    // first allocation used.
    if (!m_OwnedBuffer)
        m_Label = kMemUtility;
    m_OwnedBuffer = grown;
    m_Writer.buffer = m_Reader.buffer = grown;
    m_PublishedWriteBuffer.store(grown, std::memory_order_release);
    m_Writer.size = m_Reader.size = newSize;
    m_Writer.limit = newSize;
    return end <= newSize;
}

// An item never straddles the end of the ring. In a ring of 64, an item at [48, 80) moves to [0,
// 32) and the base rises by 64; the skipped tail counts as used in absolute positions.
bool CommandRingBuffer::PlaceInRing(Window& window, size_t& position, size_t& end)
{
    if (end - position > window.size)
    {
        ErrorString("CommandRingBuffer: request larger than the ring buffer");
        return false;
    }
    if (end > window.size)
    {
        // Restart at the beginning of the next lap; the other side wraps the same way.
        end -= position;
        position = 0;
        window.base += window.size;
        window.position = 0;
    }
    return true;
}

bool CommandRingBuffer::GetWriteSpace(size_t& position, size_t& end)
{
    if (m_Mode == kModeOwnerBuffers)
    {
        if (m_Contiguous)
            ErrorString("CommandRingBuffer: an item passes the end of a contiguous reservation");
        // The owner answers by changing the writer's window and the two references; the limit is
        // read afterwards to see whether that was enough.
        GetSpace(position, end);
        return end <= m_Writer.limit;
    }
    if (m_Mode == kModeGrowable)
        return GrowForWrite(position, end);
    if (m_Mode != kModeThreaded)
    {
        ErrorString("CommandRingBuffer: cannot write into a read-only view");
        return false;
    }
    // The reader frees space only behind what it can read: what was written
    // and not yet submitted goes out before the writer may wait for it (the
    // item being placed is not written yet; the reader waits for it item by
    // item).
    SubmitWrites();
    if (!PlaceInRing(m_Writer, position, end))
        return false;
    bool slept = false;
    for (int spins = 0;;)
    {
        size_t seenRead = m_PublishedRead.load(std::memory_order_seq_cst);
        // The writer may run at most one ring length ahead of what the reader released. With a
        // ring of 64, a release at 40 and the writer's base at 64, it may write up to 64 + 40 - 64
        // = 40.
        size_t limit = WindowLimit(m_Writer.size, m_Reader.size + seenRead, m_Writer.base);
        if (limit >= end)
        {
            m_Writer.limit = limit;
            return true;
        }
        // Spinning is done only before the first sleep; after a wake that brought too little room
        // the writer sleeps again directly.
        if (!slept && spins < m_SpinCount)
        {
            ++spins;
            CpuPause();
            continue;
        }
        SleepWriter(seenRead);
        slept = true;
    }
}

void CommandRingBuffer::SleepWriter(size_t seenReadPosition)
{
    SleepSide(m_WriterWaiting, m_WriterSemaphore, m_ReaderWaiting, m_ReaderSemaphore, m_PublishedRead, seenReadPosition,
              m_WriterWaitHook, m_WriterWaitTime);
}

void CommandRingBuffer::SleepReader(size_t seenWritePosition)
{
    SleepSide(m_ReaderWaiting, m_ReaderSemaphore, m_WriterWaiting, m_WriterSemaphore, m_PublishedWrite,
              seenWritePosition, m_ReaderWaitHook, m_ReaderWaitTime);
}

// The flag goes up first and the other position is checked after it. If that position moved, the
// sleeper signals its own semaphore and the wait below returns at once; if the other side already
// took the flag down, its signal is waiting there instead. A return therefore does not promise
// enough room, and the callers check again in their loops.
void CommandRingBuffer::SleepSide(std::atomic<int32_t>& waiting, Semaphore& semaphore,
                                  std::atomic<int32_t>& otherWaiting, Semaphore& otherSemaphore,
                                  const std::atomic<size_t>& otherPublished, size_t seenOtherPosition, WaitHook hook,
                                  double& waitTime)
{
    waiting.fetch_add(1, std::memory_order_seq_cst);
    // The other side published meanwhile and may have missed the flag: do not sleep.
    if (otherPublished.load(std::memory_order_seq_cst) != seenOtherPosition)
        WakeIfWaiting(waiting, semaphore);
    // Never let both sides sleep at once.
    WakeIfWaiting(otherWaiting, otherSemaphore);
    if (hook)
        hook(1);
    auto start = std::chrono::steady_clock::now();
    semaphore.WaitForSignal();
    waitTime += SecondsSince(start);
    if (hook)
        hook(0);
}

void CommandRingBuffer::SubmitWrites()
{
    // A locked exchange: a full fence before and after the store.
    m_PublishedWrite.exchange(m_Writer.base + m_Writer.position, std::memory_order_seq_cst);
    WakeIfWaiting(m_ReaderWaiting, m_ReaderSemaphore);
}

// Guards the choice of buffers in owner mode, pairing its acquire with the release in UnlockSpin.
// It is not recursive: taking it twice on one thread spins forever.
void CommandRingBuffer::LockSpin()
{
    for (;;)
    {
        // Set again each round, because a failed exchange overwrites it with the value found.
        int32_t expected = 0;
        if (m_SpinFlag.compare_exchange_weak(expected, kSpinFlagHeld, std::memory_order_acquire,
                                             std::memory_order_relaxed))
            return;
        CpuPause();
    }
}

void CommandRingBuffer::UnlockSpin()
{
    m_SpinFlag.store(0, std::memory_order_release);
}

// Also returns the published position the limit came from, so that SleepReader can tell whether
// the writer moved on since.
size_t CommandRingBuffer::ReadLimitNow(size_t& seenWritePosition)
{
    if (m_Mode != kModeOwnerBuffers)
    {
        seenWritePosition = m_PublishedWrite.load(std::memory_order_seq_cst);
        return WindowLimit(m_Reader.size, seenWritePosition, m_Reader.base);
    }
    // The writer's buffer and published position change together under this lock; without it the
    // reader could measure its old buffer with a position from the new one.
    LockSpin();
    seenWritePosition = m_PublishedWrite.load(std::memory_order_seq_cst);
    // Once the writer works in another buffer, all of this one is written.
    size_t limit = m_Writer.buffer != m_Reader.buffer ? m_Reader.size
                                                      : WindowLimit(m_Reader.size, seenWritePosition, m_Reader.base);
    UnlockSpin();
    return limit;
}

// Unlike GetWriteSpace this publishes nothing while it waits: bytes read but not released stay
// untouched by the writer, so pointers already handed out remain usable.
bool CommandRingBuffer::GetReadData(size_t& position, size_t& end)
{
    size_t seenWrite = 0;
    if (m_Mode == kModeReadView || m_Mode == kModeGrowable)
    {
        // One thread only: what is not readable now never will be.
        size_t limit = ReadLimitNow(seenWrite);
        if (limit < end)
            return false;
        m_Reader.limit = limit;
        return true;
    }
    if (!PlaceInRing(m_Reader, position, end))
        return false;
    bool slept = false;
    for (int spins = 0;;)
    {
        size_t limit = ReadLimitNow(seenWrite);
        if (limit >= end)
        {
            m_Reader.limit = limit;
            return true;
        }
        // A poll that returns true neither counts as a spin nor lets the reader sleep.
        if (m_ReaderPollHook && m_ReaderPollHook())
            continue;
        if (!slept && spins < m_SpinCount)
        {
            ++spins;
            CpuPause();
            continue;
        }
        SleepReader(seenWrite);
        slept = true;
    }
}

// In a shared ring the writer may overwrite everything before this position from now on, so data
// must be copied or used up before the call.
void CommandRingBuffer::ReleaseReads()
{
    // A locked exchange: a full fence before and after the store.
    m_PublishedRead.exchange(m_Reader.base + m_Reader.position, std::memory_order_seq_cst);
    WakeIfWaiting(m_WriterWaiting, m_WriterSemaphore);
}

void CommandRingBuffer::WakeReader()
{
    WakeIfWaiting(m_ReaderWaiting, m_ReaderSemaphore);
}

// The bytes returned are not yet visible to the reader; they must be filled before the next
// SubmitWrites, which a later request may trigger itself when it runs out of room.
void* CommandRingBuffer::GetWriteDataPointer(size_t size, size_t alignment)
{
    if (!IsPowerOfTwo(alignment))
        return nullptr;
    size_t position = alignment > 4 ? AlignUp(m_Writer.position, alignment) : m_Writer.position;
    size_t end = GetWriteEnd(m_Writer.position, size, alignment);
    if (end > m_Writer.limit && !GetWriteSpace(position, end))
        return nullptr;
    m_Writer.position = end;
    // The buffer is read only now because GetWriteSpace may have replaced it, and position may
    // have moved to a new lap.
    return m_Writer.buffer + position;
}

const void* CommandRingBuffer::GetReadDataPointer(size_t size, size_t alignment)
{
    if (!IsPowerOfTwo(alignment))
        return nullptr;
    size_t position = alignment > 4 ? AlignUp(m_Reader.position, alignment) : m_Reader.position;
    size_t end = GetWriteEnd(m_Reader.position, size, alignment);
    if (end > m_Reader.limit && !GetReadData(position, end))
        return nullptr;
    m_Reader.position = end;
    return m_Reader.buffer + position;
}

size_t CommandRingBuffer::StreamingChunkSize(size_t ringSize, size_t alignment, size_t chunkSize) const
{
    if (m_Mode != kModeThreaded)
        return chunkSize;
    // After a wrap the writer reuses only what the reader has released, and
    // the block's size word stays unreleased until the first chunk is read:
    // a padded chunk of more than half the ring could wait forever. Both
    // sides cut the chunk the same way.
    size_t step = StreamAlignment(alignment);
    // A ring of 1024 at alignment 16 allows (1024 - 16) / 2 = 504, rounded down to 496. A ring no
    // larger than the step gives 0, which the callers refuse for a block that is not empty.
    size_t largest = ringSize > step ? (ringSize - step) / 2 / step * step : 0;
    return chunkSize < largest ? chunkSize : largest;
}

// On failure part way, the chunks already submitted stay in the stream.
bool CommandRingBuffer::WriteStreamingData(const void* source, size_t size, size_t alignment, size_t chunkSize)
{
    if (size > UINT32_MAX || !IsPowerOfTwo(alignment))
        return false;
    chunkSize = StreamingChunkSize(m_Writer.size, alignment, chunkSize == 0 ? size : chunkSize);
    if (size != 0 && chunkSize == 0)
        return false;
    // Goes out with the first chunk, or earlier if placing that chunk needs new space in a shared
    // ring.
    if (!WriteValueType(static_cast<uint32_t>(size)))
        return false;
    const char* from = static_cast<const char*>(source);
    for (size_t left = size; left > 0;)
    {
        size_t n = left < chunkSize ? left : chunkSize;
        void* to = GetWriteDataPointer(n, alignment);
        if (!to)
            return false;
        memcpy(to, from, n);
        if (!WriteValueType(kStreamingMarker))
            return false;
        SubmitWrites();
        from += n;
        left -= n;
    }
    // Needed for a block of 0 bytes, where the loop never submitted the size word.
    SubmitWrites();
    return true;
}

// The size word is stepped over without being compared, so the caller has to know the size that
// was written.
bool CommandRingBuffer::ReadStreamingData(void* destination, size_t size, size_t alignment, size_t chunkSize)
{
    if (size > UINT32_MAX || !IsPowerOfTwo(alignment))
        return false;
    if (!GetReadDataPointer(4, 4))
        return false;
    return ReadStreamingChunks(destination, size, alignment, chunkSize, false);
}

bool CommandRingBuffer::ReadCheckedStreamingData(void* destination, size_t size, size_t alignment, size_t chunkSize)
{
    if (size > UINT32_MAX || !IsPowerOfTwo(alignment))
        return false;
    uint32_t statedSize = 0;
    if (!ReadValueType(statedSize))
        return false;
    if (statedSize != size)
    {
        // Passed over as it was written, so what follows it is read in step.
        ReadStreamingChunks(nullptr, statedSize, alignment, chunkSize, true);
        return false;
    }
    return ReadStreamingChunks(destination, size, alignment, chunkSize, true);
}

bool CommandRingBuffer::ReadStreamingChunks(void* destination, size_t size, size_t alignment, size_t chunkSize,
                                            bool checkMarkers)
{
    chunkSize = StreamingChunkSize(m_Reader.size, alignment, chunkSize == 0 ? size : chunkSize);
    if (size != 0 && chunkSize == 0)
        return false;
    char* to = static_cast<char*>(destination);
    for (size_t left = size; left > 0;)
    {
        size_t n = left < chunkSize ? left : chunkSize;
        const void* from = GetReadDataPointer(n, alignment);
        if (!from)
            return false;
        // Data is copied before its marker is looked at, so after a false result the destination
        // may be partly filled.
        if (to)
        {
            memcpy(to, from, n);
            to += n;
        }
        uint32_t marker = 0;
        if (!ReadValueType(marker) || (checkMarkers && marker != kStreamingMarker))
            return false;
        // Frees the chunk for a writer that may be waiting to place the next one.
        ReleaseReads();
        left -= n;
    }
    ReleaseReads();
    return true;
}

// The old buffer is handed back before the lock is taken, so the release operation runs outside
// it.
void CommandRingBuffer::SetReadBuffer(void* buffer, size_t size, size_t startPosition, size_t limit)
{
    if (m_Reader.buffer)
        ReleaseReadBuffer(m_Reader.buffer);
    LockSpin();
    m_Reader.buffer = static_cast<char*>(buffer);
    m_Reader.size = size;
    m_Reader.base = 0;
    m_Reader.position = startPosition;
    m_Reader.limit = limit;
    UnlockSpin();
}

void CommandRingBuffer::SetWriteBuffer(void* buffer, size_t size, size_t position, size_t limit, size_t published)
{
    LockSpin();
    m_Writer.buffer = static_cast<char*>(buffer);
    m_PublishedWriteBuffer.store(m_Writer.buffer, std::memory_order_release);
    m_Writer.size = size;
    m_Writer.base = 0;
    m_Writer.position = position;
    m_Writer.limit = limit;
    // Clamped so that no more than the writer's position is ever published: position 48 with
    // published 32 holds 16 bytes back until the next SubmitWrites.
    m_PublishedWrite.store(published < position ? published : position, std::memory_order_seq_cst);
    UnlockSpin();
    // The switch alone can make the rest of the reader's old buffer readable, so a sleeping reader
    // has to look again.
    WakeReader();
}

void CommandRingBuffer::BeginWrite(size_t size)
{
    // With a limit of 1000 and a reserve of 100, a write of 60 at 850 would end at 910, past 900,
    // and asks the owner. A reserve above the limit counts as no usable space.
    size_t usable = m_Writer.limit > m_Reserve ? m_Writer.limit - m_Reserve : 0;
    if (m_Writer.position + size <= usable)
        return;
    size_t position = m_Writer.position;
    size_t end = position + size;
    GetSpace(position, end);
}

void CommandRingBuffer::ReserveContiguous(size_t size)
{
    if (m_Mode != kModeOwnerBuffers)
        return;
    // Lowered first so that writes the owner makes while supplying space are not logged as
    // breaking the reservation.
    m_Contiguous = false;
    // Compares plain bytes, so size must already include any alignment padding of the items to
    // come.
    if (m_Writer.position + size > m_Writer.limit)
    {
        size_t position = m_Writer.position;
        size_t end = position + size;
        GetSpace(position, end);
    }
    m_Contiguous = true;
}

// Supplies nothing, so without an override a request beyond the limit fails in GetWriteSpace.
void CommandRingBuffer::GetSpace(size_t&, size_t&) {}

void CommandRingBuffer::ReleaseReadBuffer(void*) {}

// Even with a buffer of its own, the writer starts at limit 0 in this mode, so the first write
// already asks the callback.
CallbackCommandRingBuffer::CallbackCommandRingBuffer(size_t size, MemoryLabel label, GetSpaceCallback getSpace,
                                                     ReleaseBufferCallback releaseBuffer)
    : CommandRingBuffer(kModeOwnerBuffers, size, label), m_GetSpace(getSpace), m_ReleaseBuffer(releaseBuffer)
{
}

// The callbacks are dropped too; the owner has to set them again before the next write.
void CallbackCommandRingBuffer::Reset()
{
    CommandRingBuffer::Reset();
    m_GetSpace = nullptr;
    m_ReleaseBuffer = nullptr;
    m_LastRequestSize = 0;
    m_LastRequestPosition = 0;
    m_Fresh = true;
}

void CallbackCommandRingBuffer::GetSpace(size_t& position, size_t& end)
{
    // Noted before the callback runs, since it may change both references. The size includes the
    // padding of the item.
    m_LastRequestSize = end - position;
    m_LastRequestPosition = position;
    if (m_GetSpace)
        m_GetSpace(*this, position, end);
}

void CallbackCommandRingBuffer::ReleaseReadBuffer(void* buffer)
{
    if (m_ReleaseBuffer)
        m_ReleaseBuffer(*this, buffer);
}

/*
 * Stores the bytes of memory files in two forms: a table of equally sized chunks that may have
 * holes, and one contiguous buffer that is either owned and growable or borrowed and fixed in
 * size. Reads, writes and length changes run under the object's lock, which a successful
 * LockBuffer keeps held until UnlockBuffer is given the pointer back. Bytes skipped by a write or
 * added by SetLength read as zeros in both: the chunked form may leave their table entries null,
 * the contiguous form clears them.
 */
#include "Runtime/Foundation/Files/MemoryFileData.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr size_t kDataAlignment = 16;

// The size cut so that offset + size does not wrap around.
uint64_t CutToAddressRange(uint64_t offset, uint64_t size)
{
    // For an offset 10 below UINT64_MAX, a size of 100 becomes 10.
    return std::min<uint64_t>(size, UINT64_MAX - offset);
}
} // namespace

// ---------------------------------------------------------------------------
// ChunkedMemoryFileData

ChunkedMemoryFileData::ChunkedMemoryFileData(MemoryLabel label, size_t chunkSize)
    : MemoryFileData(label), m_Chunks(label), m_ChunkSize(chunkSize ? chunkSize : kDefaultChunkSize)
{
}

ChunkedMemoryFileData::~ChunkedMemoryFileData()
{
    FreeChunksFrom(0);
    if (m_LockedCopy)
        LabelFree(m_LockedCopy, GetLabel());
}

// Frees the chunks from index on and cuts the table there. It takes no lock itself, so SetLength
// calls it with m_Lock held.
void ChunkedMemoryFileData::FreeChunksFrom(size_t index)
{
    for (size_t i = index; i < m_Chunks.Size(); ++i)
    {
        if (m_Chunks[i])
            LabelFree(m_Chunks[i], GetLabel());
    }
    if (index < m_Chunks.Size())
        m_Chunks.Resize(index);
}

// Finds the chunk at index, and with create set allocates it when missing. Table entries added on
// the way are null, so a write far beyond the end allocates just the chunks it touches. Null means
// a hole when create is unset, and failed memory when it is set.
uint8_t* ChunkedMemoryFileData::ChunkAt(size_t index, bool create, bool overwritten)
{
    if (index >= m_Chunks.Size())
    {
        if (!create || !m_Chunks.Resize(index + 1, nullptr))
            return nullptr;
    }
    if (!m_Chunks[index] && create)
    {
        void* chunk = LabelAlloc(m_ChunkSize, kDataAlignment, GetLabel(), 0, __FILE__, __LINE__);
        // A partial write leaves the rest of the chunk untouched, and those bytes must read as
        // zeros later.
        if (chunk && !overwritten)
            memset(chunk, 0, m_ChunkSize);
        m_Chunks[index] = static_cast<uint8_t*>(chunk);
    }
    return m_Chunks[index];
}

// Hands out the whole file as one block. On success m_Lock stays held, so other threads wait until
// UnlockBuffer; on failure it is released here and the buffer is null.
bool ChunkedMemoryFileData::LockBuffer(void** buffer)
{
    *buffer = nullptr;
    m_Lock.Lock();
    // m_LockedCopy has room for one copy, so a second lock is refused while one is out.
    if (m_Length == 0 || m_LockedCopy || m_Length > SIZE_MAX)
    {
        m_Lock.Unlock();
        return false;
    }
    // A file that fits in its first chunk is handed out in place. If that chunk is a hole, the
    // copy below is made instead and Read fills it with zeros.
    if (m_Length <= m_ChunkSize && m_Chunks.Size() > 0 && m_Chunks[0])
    {
        *buffer = m_Chunks[0];
        return true;
    }
    void* copy = LabelAlloc(size_t(m_Length), kDataAlignment, GetLabel(), 0, __FILE__, __LINE__);
    if (!copy)
    {
        m_Lock.Unlock();
        return false;
    }
    // Read takes m_Lock again on the same thread, so the lock has to be re-entrant.
    Read(0, m_Length, copy);
    m_LockedCopy = copy;
    *buffer = copy;
    return true;
}

void ChunkedMemoryFileData::UnlockBuffer(void* buffer)
{
    if (!buffer)
        return;
    // A copy is dropped without being written back, whereas a pointer to the first chunk addresses
    // the file's own bytes.
    if (buffer == m_LockedCopy)
    {
        LabelFree(m_LockedCopy, GetLabel());
        m_LockedCopy = nullptr;
    }
    m_Lock.Unlock();
}

uint64_t ChunkedMemoryFileData::Read(uint64_t offset, uint64_t size, void* buffer)
{
    CriticalSection::AutoLock lock(m_Lock);
    if (offset >= m_Length || size == 0)
        return 0;
    // Of 50 bytes asked at offset 80 in a file of 100, 20 are read.
    size = std::min(size, m_Length - offset);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t done = 0;
    while (done < size)
    {
        const uint64_t position = offset + done;
        const size_t index = size_t(position / m_ChunkSize);
        const size_t within = size_t(position % m_ChunkSize);
        // A piece ends at the chunk's border: with 8192-byte chunks, 100 bytes from offset 8150
        // are 42 from chunk 0 and 58 from chunk 1.
        const size_t piece = size_t(std::min<uint64_t>(m_ChunkSize - within, size - done));
        // An index beyond the table is a hole too, since SetLength can lengthen the file without
        // adding entries.
        const uint8_t* chunk = index < m_Chunks.Size() ? m_Chunks[index] : nullptr;
        if (chunk)
            memcpy(out + done, chunk + within, piece);
        else
            memset(out + done, 0, piece);
        done += piece;
    }
    return done;
}

uint64_t ChunkedMemoryFileData::Write(uint64_t offset, uint64_t size, const void* buffer)
{
    CriticalSection::AutoLock lock(m_Lock);
    size = CutToAddressRange(offset, size);
    if (size == 0)
        return 0;
    // Taken from the last byte written, so 8192 bytes at offset 0 need chunk 0 alone when chunks
    // have that size.
    const uint64_t lastChunk = (offset + size - 1) / m_ChunkSize;
    if (lastChunk >= SIZE_MAX / sizeof(uint8_t*))
        return 0;
    // The chunk table grows by doubling: a file written piece by piece is
    // not moved on every write.
    const size_t needed = size_t(lastChunk) + 1;
    if (needed > m_Chunks.Capacity() && !m_Chunks.Reserve(std::max(needed, m_Chunks.Capacity() * 2)))
        return 0;
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    uint64_t done = 0;
    while (done < size)
    {
        const uint64_t position = offset + done;
        const size_t within = size_t(position % m_ChunkSize);
        const size_t piece = size_t(std::min<uint64_t>(m_ChunkSize - within, size - done));
        // A chunk the write fills whole is not cleared first.
        uint8_t* chunk = ChunkAt(size_t(position / m_ChunkSize), true, piece == m_ChunkSize);
        // When memory runs out the loop stops, and the returned count covers the pieces already
        // copied.
        if (!chunk)
            break;
        memcpy(chunk + within, in + done, piece);
        done += piece;
    }
    if (offset + done > m_Length)
        m_Length = offset + done;
    return done;
}

bool ChunkedMemoryFileData::SetLength(uint64_t length)
{
    CriticalSection::AutoLock lock(m_Lock);
    // Rounds up without adding to length, which could wrap: with 8192-byte chunks, 8192 needs 1
    // chunk and 8193 needs 2.
    const uint64_t needed = length / m_ChunkSize + (length % m_ChunkSize ? 1 : 0);
    if (needed < m_Chunks.Size())
        FreeChunksFrom(size_t(needed));
    // The tail of the last kept chunk is cleared; otherwise the bytes cut off would reappear when
    // the file grows again.
    if (length < m_Length && length % m_ChunkSize)
    {
        const size_t last = size_t(length / m_ChunkSize);
        if (last < m_Chunks.Size() && m_Chunks[last])
        {
            const size_t within = size_t(length % m_ChunkSize);
            memset(m_Chunks[last] + within, 0, m_ChunkSize - within);
        }
    }
    m_Length = length;
    return true;
}

uint64_t ChunkedMemoryFileData::GetLength()
{
    CriticalSection::AutoLock lock(m_Lock);
    return m_Length;
}

// Copies chunk by chunk and keeps holes as holes. The new object needs no locking, as nobody else
// has it yet, and its first reference goes to the caller.
MemoryFileData* ChunkedMemoryFileData::Clone()
{
    CriticalSection::AutoLock lock(m_Lock);
    ChunkedMemoryFileData* copy = NewRefCounted<ChunkedMemoryFileData>(GetLabel(), m_ChunkSize);
    if (!copy)
        return nullptr;
    if (!copy->m_Chunks.Resize(m_Chunks.Size(), nullptr))
    {
        copy->Release();
        return nullptr;
    }
    for (size_t i = 0; i < m_Chunks.Size(); ++i)
    {
        if (!m_Chunks[i])
            continue;
        uint8_t* chunk = copy->ChunkAt(i, true);
        if (!chunk)
        {
            copy->Release();
            return nullptr;
        }
        memcpy(chunk, m_Chunks[i], m_ChunkSize);
    }
    copy->m_Length = m_Length;
    return copy;
}

size_t ChunkedMemoryFileData::GetAllocatedChunkCount()
{
    CriticalSection::AutoLock lock(m_Lock);
    size_t count = 0;
    for (uint8_t* chunk : m_Chunks)
        count += chunk ? 1 : 0;
    return count;
}

// ---------------------------------------------------------------------------
// ContiguousMemoryFileData

ContiguousMemoryFileData::ContiguousMemoryFileData(MemoryLabel label) : MemoryFileData(label) {}

ContiguousMemoryFileData::ContiguousMemoryFileData(MemoryLabel label, void* buffer, size_t size, Storage storage)
    : MemoryFileData(label)
{
    // Without a buffer the size is ignored and the file starts empty and not marked as borrowed.
    if (!buffer)
        return;
    m_Data = static_cast<uint8_t*>(buffer);
    m_Length = size;
    m_Capacity = size;
    // A borrowed buffer is neither freed nor reallocated here, so it must outlive this object.
    m_Borrowed = storage == Storage::kBorrowed;
}

ContiguousMemoryFileData::~ContiguousMemoryFileData()
{
    if (m_Data && !m_Borrowed)
        LabelFree(m_Data, GetLabel());
}

// Gives out the buffer itself, with m_Lock held until UnlockBuffer. An empty file fails even when
// it has capacity.
bool ContiguousMemoryFileData::LockBuffer(void** buffer)
{
    m_Lock.Lock();
    *buffer = m_Length ? m_Data : nullptr;
    if (!*buffer)
    {
        m_Lock.Unlock();
        return false;
    }
    return true;
}

void ContiguousMemoryFileData::UnlockBuffer(void* buffer)
{
    // Null is what a failed LockBuffer stored, and in that case the lock is no longer held.
    if (buffer)
        m_Lock.Unlock();
}

uint64_t ContiguousMemoryFileData::Read(uint64_t offset, uint64_t size, void* buffer)
{
    CriticalSection::AutoLock lock(m_Lock);
    if (offset >= m_Length || size == 0)
        return 0;
    const size_t count = size_t(std::min<uint64_t>(size, m_Length - offset));
    memcpy(buffer, m_Data + offset, count);
    return count;
}

// Makes room without changing m_Length; added bytes stay uninitialised until ExtendTo or Write
// fills them. Doubling keeps repeated appends from reallocating each time: from a capacity of 100,
// needing 101 gives 200 and needing 500 gives 500. A borrowed buffer cannot grow.
bool ContiguousMemoryFileData::Grow(size_t needed)
{
    if (needed <= m_Capacity)
        return true;
    if (m_Borrowed)
        return false;
    const size_t doubled = m_Capacity > SIZE_MAX / 2 ? SIZE_MAX : m_Capacity * 2;
    const size_t capacity = std::max(needed, doubled);
    void* grown = m_Data ? LabelRealloc(m_Data, capacity, kDataAlignment, GetLabel(), 0, __FILE__, __LINE__)
                         : LabelAlloc(capacity, kDataAlignment, GetLabel(), 0, __FILE__, __LINE__);
    if (!grown)
        return false;
    m_Data = static_cast<uint8_t*>(grown);
    m_Capacity = capacity;
    return true;
}

// Needs the capacity to be there already. Clearing starts at the old length because a shortened
// file keeps its former bytes in the buffer, and they must not show again.
void ContiguousMemoryFileData::ExtendTo(size_t length)
{
    if (length > m_Length)
        memset(m_Data + m_Length, 0, length - m_Length);
    m_Length = length;
}

uint64_t ContiguousMemoryFileData::Write(uint64_t offset, uint64_t size, const void* buffer)
{
    CriticalSection::AutoLock lock(m_Lock);
    size = CutToAddressRange(offset, size);
    if (size == 0 || offset > SIZE_MAX || size > SIZE_MAX - offset)
        return 0;
    size_t count = size_t(size);
    if (m_Borrowed)
    {
        if (offset >= m_Capacity)
            return 0;
        // A borrowed buffer takes what fits: with capacity 100, 20 bytes at offset 90 store 10.
        count = std::min<size_t>(count, m_Capacity - size_t(offset));
    }
    else if (!Grow(size_t(offset) + count))
        return 0;
    // Clears the gap between the old end and the offset before the new bytes go in.
    if (offset > m_Length)
        ExtendTo(size_t(offset));
    memcpy(m_Data + offset, buffer, count);
    if (offset + count > m_Length)
        m_Length = size_t(offset) + count;
    return count;
}

bool ContiguousMemoryFileData::SetLength(uint64_t length)
{
    CriticalSection::AutoLock lock(m_Lock);
    // Shortening keeps the capacity; a borrowed buffer cannot be lengthened past its original
    // size.
    if (length > SIZE_MAX || !Grow(size_t(length)))
        return false;
    ExtendTo(size_t(length));
    return true;
}

uint64_t ContiguousMemoryFileData::GetLength()
{
    CriticalSection::AutoLock lock(m_Lock);
    return m_Length;
}

// The copy gets memory of its own through Grow, even when this object borrows its buffer, and just
// enough for the length.
MemoryFileData* ContiguousMemoryFileData::Clone()
{
    CriticalSection::AutoLock lock(m_Lock);
    ContiguousMemoryFileData* copy = NewRefCounted<ContiguousMemoryFileData>(GetLabel());
    if (!copy)
        return nullptr;
    if (m_Length && !copy->Grow(m_Length))
    {
        copy->Release();
        return nullptr;
    }
    if (m_Length)
        memcpy(copy->m_Data, m_Data, m_Length);
    copy->m_Length = m_Length;
    return copy;
}

// Lends pointers to the chunks instead of copying them. The lock ends with the call, so the caller
// must keep the data alive and unchanged while using them. With 8192-byte chunks, 20000 bytes give
// 3 blocks, the last one partly filled. After a false return, blocks may already be resized or
// partly set.
bool ChunkedMemoryFileData::GetReadBlocks(DynamicArray<const uint8_t*>& blocks, size_t& blockSize, uint64_t& length)
{
    CriticalSection::AutoLock lock(m_Lock);
    if (m_Length == 0 || m_ChunkSize % 4 != 0)
        return false;
    const uint64_t count = (m_Length + m_ChunkSize - 1) / m_ChunkSize;
    // The table can be shorter than the length asks for after SetLength has lengthened the file.
    if (count > m_Chunks.Size() || !blocks.Resize(static_cast<size_t>(count)))
        return false;
    for (size_t i = 0; i < blocks.Size(); ++i)
    {
        // A chunk never written reads as zeros, which no block holds.
        if (m_Chunks[i] == nullptr)
            return false;
        blocks[i] = m_Chunks[i];
    }
    blockSize = m_ChunkSize;
    length = m_Length;
    return true;
}

bool ContiguousMemoryFileData::GetReadBlocks(DynamicArray<const uint8_t*>& blocks, size_t& blockSize, uint64_t& length)
{
    CriticalSection::AutoLock lock(m_Lock);
    if (m_Length == 0 || m_Data == nullptr || !blocks.Resize(1))
        return false;
    blocks[0] = m_Data;
    // A multiple of 4 that holds every byte.
    blockSize = (m_Length + 4) & ~size_t(3);
    // Readers must stop at length, because blockSize can reach past the buffer: 5 bytes give 8,
    // and 8 bytes give 12.
    length = m_Length;
    return true;
}

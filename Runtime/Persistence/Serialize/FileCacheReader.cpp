/*
 * Serves a file block by block from two slots, each with its own buffer and request.
 * LockCacheBlock finds or starts the wanted block, starts the following one in the other slot, and
 * only then waits, so both reads can be under way together. Issue hides whether a request goes to
 * the asynchronous reader or is finished on the spot, and either way the outcome is read from the
 * request's status. The view-backed reader has no slots and takes its blocks from an open view.
 */
#include "Runtime/Persistence/Serialize/FileCacheReader.h"

#include <cstring>

#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Files/FileHandler.h"

// A buffer that cannot be allocated stays null; StartRead then completes the slot with size 0, so
// its locks give an empty range.
FileCacheReader::FileCacheReader(const String& path, size_t blockSize)
    : m_Path(ResolvePath(path)), m_BlockSize(blockSize)
{
    FileLocator locator(m_Path.CStr());
    m_FileLength = locator.GetSize();
    locator.Release();
    for (Slot& slot : m_Slots)
    {
        slot.buffer = static_cast<uint8_t*>(
            LabelAlloc(m_BlockSize, 16, kMemFile, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        slot.request.path = m_Path;
    }
}

FileCacheReader::~FileCacheReader()
{
    // Reads under way write into the slot buffers, so they must end before the buffers are freed.
    for (Slot& slot : m_Slots)
        Wait(slot);
    if (AsyncReadManager* reader = GetAsyncReadManager())
        reader->CloseFileSync(m_Path.CStr());
    for (Slot& slot : m_Slots)
        if (slot.buffer != nullptr)
            LabelFree(slot.buffer, kMemFile);
    if (m_File.IsOpen())
        m_File.Close();
}

bool FileCacheReader::InProgress(const Slot& slot) const
{
    return slot.request.status.load(std::memory_order_acquire) == AsyncReadRequest::kStatusInProgress;
}

// Without an asynchronous reader there is nothing to wait for: Issue has already set the final
// status.
void FileCacheReader::Wait(Slot& slot)
{
    if (AsyncReadManager* reader = GetAsyncReadManager())
        reader->WaitForRequest(&slot.request);
}

void FileCacheReader::Issue(AsyncReadRequest& request)
{
    if (AsyncReadManager* reader = GetAsyncReadManager())
    {
        reader->Request(&request);
        return;
    }
    request.status.store(ReadNow(request) ? AsyncReadRequest::kStatusCompleted : AsyncReadRequest::kStatusFailed);
}

bool FileCacheReader::ReadNow(const AsyncReadRequest& request)
{
    if (!m_File.IsOpen() && !m_File.OpenPath(m_Path.CStr(), kFileOpenRead))
        return false;
    uint64_t bytesRead = 0;
    // A short read counts as a failure; a request for zero bytes succeeds once the file is open.
    return request.size == 0 ||
           (m_File.ReadAt(request.offset, request.size, request.buffer, &bytesRead) && bytesRead == request.size);
}

void FileCacheReader::StartRead(Slot& slot, size_t block)
{
    slot.block = static_cast<int64_t>(block);
    const uint64_t offset = uint64_t(block) * m_BlockSize;
    // A block past the end completes as empty. In a 10000-byte file with 7168-byte blocks, block 1
    // reads the last 2832 bytes and block 2 starts at 14336, so it reads none.
    if (slot.buffer == nullptr || offset >= m_FileLength)
    {
        slot.request.size = 0;
        slot.request.status.store(AsyncReadRequest::kStatusCompleted);
        return;
    }
    const uint64_t left = m_FileLength - offset;
    slot.request.buffer = slot.buffer;
    slot.request.offset = offset;
    slot.request.size = left < m_BlockSize ? left : m_BlockSize;
    slot.request.kind = AsyncReadRequest::kKindRead;
    Issue(slot.request);
}

void FileCacheReader::LockCacheBlock(size_t block, const uint8_t** begin, const uint8_t** end)
{
    Slot* chosen = nullptr;
    for (Slot& slot : m_Slots)
        if (slot.block == static_cast<int64_t>(block))
            chosen = &slot;
    if (chosen == nullptr)
    {
        // Slot 1 is taken when it is idle and unlocked, otherwise slot 0, whose running read must
        // end before its request and buffer are reused.
        if (!InProgress(m_Slots[1]) && !m_Slots[1].locked)
            chosen = &m_Slots[1];
        else
        {
            chosen = &m_Slots[0];
            Wait(*chosen);
        }
        StartRead(*chosen, block);
    }
    // One block of read-ahead into the other slot.
    Slot& other = chosen == &m_Slots[0] ? m_Slots[1] : m_Slots[0];
    const uint64_t next = uint64_t(block + 1) * m_BlockSize;
    // Read-ahead is optional, so it is skipped rather than waited for when the other slot is busy,
    // locked or already holds the block, or when the file ends first.
    if (!InProgress(other) && !other.locked && other.block != static_cast<int64_t>(block + 1) && next < m_FileLength)
        StartRead(other, block + 1);

    Wait(*chosen);
    const bool read = chosen->request.status.load(std::memory_order_acquire) == AsyncReadRequest::kStatusCompleted;
    *begin = chosen->buffer;
    *end = chosen->buffer + (read ? chosen->request.size : 0);
    // A failed read gives an empty range and is tried again on the next lock.
    chosen->locked = read;
    if (!read)
        chosen->block = -1;
}

// Only the lock flag is cleared: the bytes stay in the slot, and a later lock of the same block
// needs no new read. The flag is not a count, so one unlock ends every lock of the block.
void FileCacheReader::UnlockCacheBlock(size_t block)
{
    for (Slot& slot : m_Slots)
        if (slot.block == static_cast<int64_t>(block))
            slot.locked = false;
}

void FileCacheReader::DirectRead(void* destination, uint64_t position, size_t size)
{
    if (position > m_FileLength || m_FileLength - position < size)
        LogMessage("m_FileSize - position < size", 0, __FILE__, __LINE__, kLogModeAssert);
    // No status reaches the caller; bytes that the read does not deliver are left zero.
    std::memset(destination, 0, size);
    AsyncReadRequest request;
    request.path = m_Path;
    request.buffer = destination;
    request.offset = position;
    request.size = size;
    request.kind = AsyncReadRequest::kKindRead;
    Issue(request);
    // The request lives on this stack frame, so the function must not return while the read is
    // running.
    if (AsyncReadManager* reader = GetAsyncReadManager())
        reader->WaitForRequest(&request);
}

bool FileViewCacheReader::Open(const String& path)
{
    m_Path = ResolvePath(path);
    if (!m_View.Open(m_Path))
        return false;
    // The blocks are known only once the view is open. The cast limits the assignment to the base
    // part, leaving m_Path and m_View in place.
    static_cast<BlockArrayCacheReader&>(*this) =
        BlockArrayCacheReader(m_View.GetBlocks(), m_View.GetBlockCount(), m_View.GetLength(), m_View.GetBlockSize());
    return true;
}

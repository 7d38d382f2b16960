/*
 * Puts a position and an open mode on top of reference-counted bytes that several accessors may
 * share. Read and Write pass the current position to ReadAt and WriteAt, which hand the range to
 * the data object and move the position by the count it returns. Without data the accessor counts
 * as closed, and its reads, writes, seeks and resizes fail. The position belongs to one accessor
 * and has no lock of its own.
 */
#include "Runtime/Foundation/Files/MemoryFile.h"

#include "Runtime/Foundation/Memory/LabelledObject.h"

MemoryFileAccessor::MemoryFileAccessor(MemoryLabel label, FileOpenMode mode) : m_Mode(mode), m_Label(label)
{
    // The new object's first reference becomes the accessor's own, so no Retain is needed.
    m_Data = NewRefCounted<ChunkedMemoryFileData>(label, ChunkedMemoryFileData::kDefaultChunkSize);
}

MemoryFileAccessor::MemoryFileAccessor(MemoryLabel label, FileOpenMode mode, MemoryFileData* data)
    : m_Data(data), m_Mode(mode), m_Label(label)
{
    if (m_Data)
        m_Data->Retain();
}

MemoryFileAccessor::~MemoryFileAccessor()
{
    Close();
}

// Drops this accessor's reference only; the bytes live on while another holder remains. Clearing
// the pointer lets the destructor call this again after an explicit Close.
bool MemoryFileAccessor::Close()
{
    if (m_Data)
        m_Data->Release();
    m_Data = nullptr;
    return true;
}

bool MemoryFileAccessor::Read(uint64_t size, void* buffer, uint64_t* bytesRead)
{
    return ReadAt(m_Position, size, buffer, bytesRead);
}

bool MemoryFileAccessor::ReadAt(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    if (!m_Data || (m_Mode != kFileOpenRead && m_Mode != kFileOpenReadWrite))
        return false;
    if (offset >= m_Data->GetLength() && !m_Data->MayGrowWhileRead())
        return true;
    const uint64_t read = m_Data->Read(offset, size, buffer);
    // ReadAt moves the position as well: 10 bytes read at offset 100 leave it at 110.
    m_Position = offset + read;
    if (bytesRead)
        *bytesRead = read;
    return true;
}

bool MemoryFileAccessor::Write(uint64_t size, const void* buffer, uint64_t* bytesWritten)
{
    return WriteAt(m_Position, size, buffer, bytesWritten);
}

bool MemoryFileAccessor::WriteAt(uint64_t offset, uint64_t size, const void* buffer, uint64_t* bytesWritten)
{
    if (bytesWritten)
        *bytesWritten = 0;
    if (!m_Data || m_Mode == kFileOpenRead)
        return false;
    // Fewer bytes than asked may be stored, as at the end of a borrowed buffer. The call still
    // returns true, so callers must compare bytesWritten.
    const uint64_t written = m_Data->Write(offset, size, buffer);
    m_Position = offset + written;
    if (bytesWritten)
        *bytesWritten = written;
    return true;
}

bool MemoryFileAccessor::Seek(int64_t offset, FileSeekOrigin origin)
{
    if (!m_Data)
        return false;
    const uint64_t length = m_Data->GetLength();
    uint64_t position = 0;
    // With 100 bytes, position 100 is accepted for appending and 101 is refused, leaving the old
    // position.
    if (!ComputeSeekPosition(m_Position, length, offset, origin, &position) || position > length)
        return false;
    m_Position = position;
    return true;
}

bool MemoryFileAccessor::SetLength(uint64_t length)
{
    if (!m_Data || m_Mode == kFileOpenRead)
        return false;
    // The position is not pulled back when the file gets shorter than it.
    return m_Data->SetLength(length);
}

uint64_t MemoryFileAccessor::GetLength() const
{
    return m_Data ? m_Data->GetLength() : 0;
}

void MakeMemoryFileLocator(FileLocator& locator, MemoryLabel label, FileOpenMode mode, void* buffer, size_t size,
                           bool ownsBuffer)
{
    locator.Clear();
    ContiguousMemoryFileData* data = NewRefCounted<ContiguousMemoryFileData>(
        label, buffer, size,
        ownsBuffer ? ContiguousMemoryFileData::Storage::kTakeOwnership : ContiguousMemoryFileData::Storage::kBorrowed);
    if (!data)
    {
        // No data object exists to take the buffer over, so it is freed here as ownsBuffer
        // promised.
        if (ownsBuffer && buffer)
            LabelFree(buffer, label);
        return;
    }
    MemoryFileAccessor* accessor = NewLabelled<MemoryFileAccessor>(label, label, mode, data);
    // If no accessor was made, this was the last reference: the data goes, along with a buffer it
    // owns, and the locator stays cleared.
    data->Release(); // the accessor holds the data now
    if (accessor)
        MakeAccessorLocator(locator, label, accessor, true);
}

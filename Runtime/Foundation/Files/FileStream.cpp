/*
 * Keeps one file open through a heap-allocated locator and File, which a failed Open drops again
 * through Close. Reads and writes pass through to the File, and the position is counted here from
 * the bytes it reports. On a closed stream they return 0 or false and leave the position alone.
 * The path survives Close, so the error message there can name it, and goes in Destroy.
 */
#include "Runtime/Foundation/Files/FileStream.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Foundation/Files/FileHandler.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Memory/LabelledObject.h"

namespace
{
constexpr int kRetryOpenTries = 5;
constexpr double kRetryOpenSleepSeconds = 0.2;
} // namespace

FileStream::FileStream() : m_Path(kMemString) {}

FileStream::~FileStream()
{
    Close();
}

bool FileStream::Open(const char* path, int mode, int flags)
{
    const String resolved = GetFileSystem().ResolvePath(path);
    Close();
    m_Position = 0;
    m_Path.Assign(path ? path : "");
    m_Entry = NewLabelled<FileLocator>(kMemResource, resolved.CStr());
    m_Accessor = NewLabelled<File>(kMemResource);
    if (!m_Entry || !m_Accessor)
    {
        Close();
        return false;
    }
    const int tries = (flags & kFileStreamRetryOpen) ? kRetryOpenTries : 1;
    // The calling thread sleeps between tries but not after the last one, so five failed tries add
    // 4 x 0.2 = 0.8 s of waiting.
    for (int attempt = 1; attempt <= tries; ++attempt)
    {
        if (m_Accessor->Open(*m_Entry, FileOpenMode(mode), 0))
            return true;
        if (attempt < tries)
            ThreadSleep(kRetryOpenSleepSeconds);
    }
    Close();
    return false;
}

uint64_t FileStream::Read(void* buffer, uint64_t size)
{
    if (!IsOpen())
        return 0;
    uint64_t bytesRead = 0;
    // The result is not passed on: a caller notices a failed or short read by a count below the
    // requested size.
    m_Accessor->Read(size, buffer, &bytesRead);
    m_Position += bytesRead;
    return bytesRead;
}

uint64_t FileStream::ReadAt(uint64_t offset, void* buffer, uint64_t size)
{
    if (!IsOpen())
        return 0;
    uint64_t bytesRead = 0;
    m_Accessor->ReadAt(offset, size, buffer, &bytesRead);
    m_Position = offset + bytesRead;
    return bytesRead;
}

bool FileStream::Write(const void* buffer, uint64_t size)
{
    if (!IsOpen())
        return false;
    uint64_t written = 0;
    const bool wrote = m_Accessor->Write(size, buffer, &written);
    // A partial write counts too: 60 of 100 bytes written moves the position by 60 and returns
    // false.
    m_Position += written;
    return wrote && written == size;
}

uint64_t FileStream::GetSize()
{
    return m_Entry ? m_Entry->GetSize() : 0;
}

bool FileStream::Close()
{
    if (!m_Entry && !m_Accessor)
        return true;
    bool closed = true;
    if (m_Accessor && !m_Accessor->Close())
    {
        // A failed close is logged and returned, but the teardown goes on, so the stream ends up
        // closed either way.
        closed = false;
        String message("Closing file ");
        message.Append(m_Path);
        ErrorString(message);
    }
    if (m_Entry)
        m_Entry->Release();
    DeleteLabelled(m_Accessor, kMemResource);
    DeleteLabelled(m_Entry, kMemResource);
    m_Accessor = nullptr;
    m_Entry = nullptr;
    return closed;
}

void FileStream::Destroy()
{
    Close();
    m_Path = String(kMemString);
}

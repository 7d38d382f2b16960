#pragma once

#include <cstdint>

#include "Runtime/Foundation/Strings/String.h"

class File;
class FileLocator;

// Open flags of FileStream::Open.
enum FileStreamOpenFlags
{
    // Tries the open five times, 0.2 s apart (for files briefly held by
    // another process).
    kFileStreamRetryOpen = 2,
};

// The owner of one open file: a locator bound to the resolved path and a
// File open on it. The position is the one after the last read or write.
class FileStream
{
public:
    FileStream();
    ~FileStream();
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // Closes what was open, then opens the path with the mode (FileOpenMode).
    bool Open(const char* path, int mode, int flags);
    // Bytes read at the position; the position advances by them.
    uint64_t Read(void* buffer, uint64_t size);
    // Bytes read at offset; the position becomes offset + bytes read.
    uint64_t ReadAt(uint64_t offset, void* buffer, uint64_t size);
    // True when exactly size bytes were written.
    bool Write(const void* buffer, uint64_t size);
    uint64_t GetSize();
    uint64_t GetPosition() const { return m_Position; }
    bool IsOpen() const { return m_Entry != nullptr && m_Accessor != nullptr; }
    const String& GetPath() const { return m_Path; }
    // True unless closing failed ("Closing file <path>" is logged then).
    bool Close();
    // Close, then the path is freed.
    void Destroy();

private:
    FileLocator* m_Entry = nullptr;
    File* m_Accessor = nullptr;
    uint64_t m_Position = 0;
    String m_Path;
};

#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Files/FileHandler.h"
#include "Runtime/Foundation/Files/MemoryFileData.h"

// The accessor of one open memory file: it holds a reference to the data
// and keeps its own position. Reading needs mode 0 or 2, writing and
// resizing any mode but 0.
class MemoryFileAccessor : public FileAccessor
{
public:
    // On new chunked data of 8192-byte chunks.
    MemoryFileAccessor(MemoryLabel label, FileOpenMode mode);
    // On the given data, taking a reference to it (none when it is null).
    MemoryFileAccessor(MemoryLabel label, FileOpenMode mode, MemoryFileData* data);
    ~MemoryFileAccessor() override;
    MemoryFileAccessor(const MemoryFileAccessor&) = delete;
    MemoryFileAccessor& operator=(const MemoryFileAccessor&) = delete;

    bool IsOpen() const override { return m_Data != nullptr; }
    // Releases the data; true.
    bool Close() override;
    bool Read(uint64_t size, void* buffer, uint64_t* bytesRead) override;
    // An offset at or beyond the length succeeds with 0 bytes, except on a
    // stream that may still grow, whose read waits for the data.
    bool ReadAt(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Write(uint64_t size, const void* buffer, uint64_t* bytesWritten) override;
    bool WriteAt(uint64_t offset, uint64_t size, const void* buffer, uint64_t* bytesWritten) override;
    // Any position up to and including the length.
    bool Seek(int64_t offset, FileSeekOrigin origin) override;
    uint64_t GetPosition() const override { return m_Position; }
    bool SetLength(uint64_t length) override;
    uint64_t GetLength() const override;

    MemoryFileData* GetData() const { return m_Data; }
    FileOpenMode GetMode() const { return m_Mode; }
    MemoryLabel GetLabel() const { return m_Label; }

private:
    MemoryFileData* m_Data = nullptr;
    FileOpenMode m_Mode;
    MemoryLabel m_Label;
    uint64_t m_Position = 0;
};

// Makes an accessor locator (see MakeAccessorLocator) over a caller's
// buffer: contiguous data that borrows the buffer, or takes it over when
// ownsBuffer is set (it must then have been allocated under the label), and
// an accessor of the given mode that the locator owns.
void MakeMemoryFileLocator(FileLocator& locator, MemoryLabel label, FileOpenMode mode, void* buffer, size_t size,
                           bool ownsBuffer);

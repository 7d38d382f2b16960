#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Strings/String.h"

class MemoryFileData;

// The bytes of a whole file, read in place instead of copied: a read-only
// mapping of a local file, or the chunks of a memory file. The bytes come as
// equal blocks (one block for a mapping) that stay valid until Close; a
// memory file opened for writing afterwards writes a copy of its data, so a
// view never sees its bytes change or go.
class FileReadView
{
public:
    FileReadView() = default;
    ~FileReadView() { Close(); }
    FileReadView(const FileReadView&) = delete;
    FileReadView& operator=(const FileReadView&) = delete;

    // False, holding nothing, for files whose handler keeps their bytes
    // elsewhere (archives, streams still being written), empty files, memory
    // files with chunks never written and files that cannot be mapped.
    bool Open(const String& path);
    void Close();

    bool IsOpen() const { return m_Length != 0; }
    const uint8_t* const* GetBlocks() const { return m_Blocks.Data(); }
    size_t GetBlockCount() const { return m_Blocks.Size(); }
    // A multiple of 4; every block but the last is this long.
    size_t GetBlockSize() const { return m_BlockSize; }
    uint64_t GetLength() const { return m_Length; }

private:
    bool Map(const String& nativePath);

    DynamicArray<const uint8_t*> m_Blocks{kMemFile};
    size_t m_BlockSize = 0;
    uint64_t m_Length = 0;
    // What keeps the blocks alive: a memory file's data, or a mapping.
    MemoryFileData* m_Data = nullptr;
    void* m_Mapping = nullptr;
    size_t m_MappingSize = 0;
};

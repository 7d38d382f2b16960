#pragma once

#include <cstdint>
#include <map>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Persistence/Archive/ArchiveFormat.h"
#include "Runtime/Foundation/Files/FileHandler.h"

class Compressor;

// Writes a current-format archive from a stream of data and a list of nodes
// naming ranges of it: Open, one or more BeginBlock with AddData, AddNode for
// every node, Complete. The directory goes either right after the header
// (the data is first written to "<path>.tmp" and copied behind the directory
// at the end) or after the last block. Every failure is logged and answered
// with false; nothing is rolled back. One thread at a time; not reused after
// Complete.
class ArchiveBuilder
{
public:
    ArchiveBuilder();
    ~ArchiveBuilder();
    ArchiveBuilder(const ArchiveBuilder&) = delete;
    ArchiveBuilder& operator=(const ArchiveBuilder&) = delete;

    bool Open(const char* path, bool directoryAtStart);
    // Ends the open block and begins one. A chunked block is cut into
    // records of chunkSize bytes (at most the largest block a reader decodes
    // whole), each compressed with the kind or stored when that does not make
    // it smaller; a streamed block is written as it arrives, in records of at
    // most 0xFFFFFFFF bytes. No compressor of this platform streams, so a
    // streamed block is stored (kind 0).
    bool BeginBlock(bool streamed, int kind, uint32_t level, uint32_t chunkSize);
    bool AddData(const void* bytes, uint32_t size);
    // Names [offset, offset + size) of the data; a path may be added once and
    // ranges may touch but not overlap.
    bool AddNode(const char* path, uint32_t flags, uint64_t offset, uint64_t size);
    // Ends the block, writes the directory and the header and closes the
    // file. The CRC is the CRC-32 of all data added when the directory went
    // at the start, else 0.
    bool Complete(uint32_t* crc = nullptr);

    const ArchiveHeader& GetHeader() const { return m_Header; }
    const ArchiveBlocks& GetBlocks() const { return m_Blocks; }
    const ArchiveNodes& GetNodes() const { return m_Nodes; }
    uint64_t GetTotalAdded() const { return m_TotalAdded; }
    // Header size plus directory size, once completed.
    uint64_t GetDataOffset() const { return m_DataOffset; }

private:
    bool IsDirectoryAtStart() const { return !m_Header.IsDirectoryAtEnd(); }
    bool EndBlock();
    bool AddStreamedData(const uint8_t* bytes, uint32_t size);
    bool WriteChunk(const uint8_t* bytes, uint32_t size);
    bool WriteAll(const void* bytes, uint64_t size);
    bool ReserveHeader();
    bool WriteDirectory();
    bool CopyTemporaryData();
    void Fail(const char* format, const char* path = nullptr) const;

    String m_Path;
    File m_File;
    std::map<String, size_t> m_NodeNames;
    ArchiveHeader m_Header;
    uint8_t m_Hash[kArchiveHashSize] = {};
    ArchiveBlocks m_Blocks;
    ArchiveNodes m_Nodes;
    uint64_t m_TotalAdded = 0;
    uint64_t m_TotalWritten = 0;
    uint64_t m_DataOffset = 0;
    uint32_t m_Crc = 0;
    uint32_t m_Level = 5;
    uint32_t m_ChunkSize = 0;
    Compressor* m_Compressor = nullptr;
    DynamicArray<uint8_t> m_ChunkBuffer;
    DynamicArray<uint8_t> m_CompressedBuffer;
    ArchiveBlock m_CurrentBlock = {0, 0, 0};
    bool m_BlockOpen = false;
};

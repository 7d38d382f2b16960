#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Persistence/Archive/ArchiveFormat.h"
#include "Runtime/Foundation/Files/FileHandler.h"

class ArchiveBuilder;
class ArchiveConverter;
class ArchiveStorageReader;
class MemoryFileAccessor;
class MemoryFileData;
class StreamingMemoryFileData;

// What a converter asks of its owner. A false answer stops the conversion.
class ArchiveConverterOwner
{
public:
    virtual ~ArchiveConverterOwner() = default;
    // The header and directory have arrived; normally opens the output.
    virtual bool HeaderReady(ArchiveConverter& converter, ArchiveStorageReader& reader) = 0;
    // The node table is known.
    virtual bool DirectoryReady(ArchiveConverter& converter, ArchiveStorageReader& reader) = 0;
};

// Turns an archive that arrives piece by piece into a file while it is still
// arriving: copied unchanged when its blocks already suit the wanted
// compression, else decoded and written again by an ArchiveBuilder as a
// current-format archive with its directory at the end. The work runs in
// Feed on the caller's thread, or on a worker thread of its own.
class ArchiveConverter
{
public:
    ArchiveConverter(ArchiveConverterOwner* owner, bool threaded);
    ~ArchiveConverter();
    ArchiveConverter(const ArchiveConverter&) = delete;
    ArchiveConverter& operator=(const ArchiveConverter&) = delete;

    void SetWorkerPriority(int priority);
    // Appends arriving bytes. Not threaded: processes them and returns 0
    // (all processed), 1 (waiting for more) or -1 (failed). Threaded: 0, or
    // -1 once the worker has stopped.
    int Feed(const void* bytes, size_t size);
    // The whole archive at once, read in place from the caller's bytes (kept
    // alive by the caller until Finish) instead of copied into the stream.
    // Only without a worker and before any Feed; answers as Feed does.
    int FeedBorrowed(const void* bytes, size_t size);
    // Opens the output (normally from HeaderReady): a builder when the
    // archive needs converting to the wanted kind (chunked blocks of the
    // chunk size, or one streamed stored block for kind 0), else a plain
    // file that receives the bytes unchanged.
    bool OpenOutput(const char* path, int wantedKind, uint32_t chunkSize);
    // All bytes have arrived: processes the rest and completes the output.
    // A conversion reports the builder's CRC (0 with the directory at the
    // end); a copy reports none.
    bool Finish(std::optional<uint32_t>* crc = nullptr);

    // The node table once the directory is known, else null.
    const ArchiveNodes* GetNodes() const;
    float GetProgress() const;
    // Header size plus directory size plus the bytes to process; 0 before
    // the header is known.
    uint64_t GetEstimatedSize() const;
    bool NeedsConversion(int wantedKind) const;
    bool HasStreamedCompressedBlocks() const;

private:
    int Process();
    int ParseHeader();
    // Moves the bytes still to process in pieces: read a piece, hand it on,
    // let the input drop what is consumed.
    template <typename ReadPiece, typename TakePiece, typename ConsumedAfter>
    int Transfer(uint64_t pieceSize, ReadPiece read, TakePiece take, ConsumedAfter consumed);
    int CopyPass();
    int ConvertPass();
    void ReleaseConsumed(uint64_t position);
    uint64_t GetInputLength() const;
    static void* WorkerEntry(void* self);
    void RunWorker();

    ArchiveConverterOwner* m_Owner;
    StreamingMemoryFileData* m_Input = nullptr;
    // The caller's bytes given to FeedBorrowed, read instead of m_Input.
    MemoryFileData* m_Borrowed = nullptr;
    const uint8_t* m_BorrowedBytes = nullptr; // the borrowed data's bytes
    std::atomic<uint64_t> m_BytesReceived{0};
    uint64_t m_ConsumedPosition = 0;
    MemoryFileAccessor* m_Source = nullptr;
    ArchiveStorageReader* m_Reader = nullptr;
    uint64_t m_BytesNeeded = 0;
    std::atomic<uint64_t> m_BytesProcessed{0};
    std::atomic<uint64_t> m_TotalToProcess{0};
    std::atomic<bool> m_HeaderReady{false};
    bool m_DirectoryReady = false;
    File* m_OutputFile = nullptr;
    ArchiveBuilder* m_OutputBuilder = nullptr;
    DynamicArray<uint8_t> m_Buffer;
    uint32_t m_ChunkSize = 0;
    Thread m_Worker;
    bool m_Threaded;
    std::atomic<bool> m_WorkerStarted{false};
    std::atomic<bool> m_WorkerFinished{false};
};

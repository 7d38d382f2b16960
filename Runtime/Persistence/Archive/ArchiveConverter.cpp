/*
 * Takes an archive as its bytes arrive and writes it to disk, either unchanged or decoded and
 * packed again with another compression. Feed puts bytes into m_Input, and Process reads them
 * through m_Source, on the feeding thread or on a worker. Process first waits for the header and
 * directory, then tells the owner, who must have called OpenOutput by the time the callbacks
 * return, and then runs the copy or the convert pass. Each pass can stop for lack of input and
 * continue later from m_BytesProcessed. Finish handles the remaining input and closes the output.
 */
#include "Runtime/Persistence/Archive/ArchiveConverter.h"

#include <algorithm>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Utilities/Compression.h"
#include "Runtime/Persistence/Archive/ArchiveBuilder.h"
#include "Runtime/Persistence/Archive/ArchiveStorageReader.h"
#include "Runtime/Foundation/Memory/LabelledObject.h"
#include "Runtime/Foundation/Files/MemoryFile.h"
#include "Runtime/Foundation/Files/MemoryFileData.h"
#include "Runtime/Foundation/Files/StreamingMemoryFileData.h"

namespace
{
// A header needs more than this many bytes before it is looked at.
constexpr uint64_t kSmallestHeader = 12;
constexpr uint64_t kCopyPieceSize = 0x10000;
} // namespace

ArchiveConverter::ArchiveConverter(ArchiveConverterOwner* owner, bool threaded)
    : m_Owner(owner), m_Buffer(kMemFile), m_Threaded(threaded)
{
    // An allocation failure is not reported here; the feeding and processing methods refuse to
    // work while either pointer is null.
    m_Input = NewRefCounted<StreamingMemoryFileData>(kMemFile);
    if (!m_Input)
        return;
    // Without a worker nobody may wait: reads answer with what is there.
    m_Input->SetBlocking(threaded);
    m_Source = NewLabelled<MemoryFileAccessor>(kMemFile, kMemFile, kFileOpenRead, m_Input);
}

ArchiveConverter::~ArchiveConverter()
{
    // A worker waiting in a blocking read might never notice the request to quit, so blocking ends
    // before the thread is joined. Nothing below may be freed while it still runs.
    if (m_Input)
        m_Input->SetBlocking(false);
    if (m_WorkerStarted.load())
        m_Worker.WaitForExit(true);
    // Users go before what they use: the outputs and the reader first, then the accessor the
    // reader works on, and last the data behind it.
    DeleteLabelled(m_OutputFile, kMemFile);
    DeleteLabelled(m_OutputBuilder, kMemFile);
    if (m_Reader)
    {
        m_Reader->Close();
        m_Reader->Release();
    }
    DeleteLabelled(m_Source, kMemFile);
    if (m_Borrowed)
        m_Borrowed->Release();
    if (m_Input)
        m_Input->Release();
}

void ArchiveConverter::SetWorkerPriority(int priority)
{
    m_Worker.SetPriority(priority);
}

// Without a worker the result is that of Process, so running short of input is an ordinary answer.
// With a worker, a failure shows only in a later call, once the worker has stopped.
int ArchiveConverter::Feed(const void* bytes, size_t size)
{
    // A stopped worker takes nothing more: a bounded stream would wait for
    // room forever.
    if (!m_Input || !m_Source || (m_Threaded && m_WorkerFinished.load()))
        return -1;
    // The count of bytes received is also the write position, so it advances only after the whole
    // piece has been taken.
    if (m_Input->Write(m_BytesReceived.load(), size, bytes) != size)
        return -1;
    m_BytesReceived.fetch_add(size);
    if (!m_Threaded)
        return Process();
    if (!m_WorkerStarted.load())
    {
        // Started only now, so the worker finds the first bytes in place. The flag is set only
        // after a successful start, because the destructor and Finish join the thread when they
        // see it.
        if (!m_Worker.Run(&WorkerEntry, this))
            return -1;
        m_WorkerStarted.store(true);
    }
    return 0;
}

// Takes the whole archive in a single call, without copying it, instead of any use of Feed. The
// bytes must stay valid and unchanged until the conversion is over, since m_Source and the reader
// work directly on them.
int ArchiveConverter::FeedBorrowed(const void* bytes, size_t size)
{
    if (!m_Input || !m_Source || m_Threaded || m_Borrowed || m_BytesReceived.load() != 0)
        return -1;
    // Read-only accessor: the borrowed bytes are never written.
    m_Borrowed = NewRefCounted<ContiguousMemoryFileData>(kMemFile, const_cast<void*>(bytes), size,
                                                         ContiguousMemoryFileData::Storage::kBorrowed);
    MemoryFileAccessor* source =
        m_Borrowed ? NewLabelled<MemoryFileAccessor>(kMemFile, kMemFile, kFileOpenRead, m_Borrowed) : nullptr;
    if (!source)
        return -1;
    DeleteLabelled(m_Source, kMemFile);
    m_Source = source;
    m_BorrowedBytes = static_cast<const uint8_t*>(bytes);
    m_Input->FinishWriting();
    m_BytesReceived.store(size);
    return Process();
}

uint64_t ArchiveConverter::GetInputLength() const
{
    // Borrowed bytes never pass through m_Input, so its length says nothing about them.
    return m_Borrowed ? m_Borrowed->GetLength() : m_Input->GetLength();
}

// ---------------------------------------------------------------------------
// Header and processing

int ArchiveConverter::ParseHeader()
{
    // The header is read only until it yields the number of bytes needed, which is kept between
    // calls; later calls go straight to the comparison below. A header of 50 bytes with a
    // compressed directory of 200 asks for 250, so 249 received bytes still answer short.
    if (m_BytesNeeded == 0)
    {
        if (GetInputLength() <= kSmallestHeader)
            return kArchiveReadShort;
        if (!m_Source->Seek(0, kFileSeekBegin))
            return kArchiveReadInvalid;
        FileLocator locator;
        MakeAccessorLocator(locator, kMemFile, m_Source, false);
        File file;
        if (!file.Open(locator, kFileOpenRead))
            return kArchiveReadInvalid;
        ArchiveFileStream stream(file, 0);
        String signature(kMemFile);
        int result = ReadArchiveSignature(stream, signature);
        if (result != kArchiveReadOk)
            return result;
        uint32_t version = 0;
        const uint64_t afterSignature = stream.GetPosition();
        // The web signature is shared by both formats and only the version behind it separates
        // them. Reading the version moves the stream, hence the seek back before either header is
        // parsed.
        const bool legacy = signature == kArchiveSignatureRaw ||
                            (signature == kArchiveSignatureWeb && stream.ReadU32(version) == kArchiveReadOk &&
                             version != kArchiveFormatVersion);
        stream.Seek(afterSignature);
        if (legacy)
        {
            LegacyStreamHeader header;
            if ((result = ReadLegacyStreamHeader(stream, 0, header)) != kArchiveReadOk)
                return result;
            m_BytesNeeded = header.headerSize;
        }
        else if (signature == kArchiveSignatureFS || signature == kArchiveSignatureWeb)
        {
            // The bytes up to the end of the directory; a directory at the
            // end of an archive of unknown size is never there.
            ArchiveHeader header;
            if ((result = ReadArchiveHeaderFields(stream, header)) != kArchiveReadOk)
                return result;
            m_BytesNeeded =
                header.IsDirectoryAtEnd() ? header.totalSize : header.GetHeaderSize() + header.compressedDirectorySize;
        }
        else
            return kArchiveReadInvalid; // "SorviArchive" cannot be read as it arrives
    }
    if (m_BytesNeeded == 0 || m_BytesNeeded > GetInputLength())
        return kArchiveReadShort;

    if (!m_Source->Seek(0, kFileSeekBegin))
        return kArchiveReadInvalid;
    // The reader is kept in m_Reader only once it has opened the archive. After any other result
    // it is dropped, and a later call can try again with a new one.
    ArchiveStorageReader* reader = NewRefCounted<ArchiveStorageReader>(kMemFile);
    if (!reader)
        return kArchiveReadInvalid;
    FileLocator locator;
    MakeAccessorLocator(locator, kMemFile, m_Source, false);
    const int result = reader->OpenArchive(locator, 0);
    if (result != kArchiveReadOk)
    {
        reader->Release();
        return result;
    }
    // Borrowed bytes stay for the conversion: blocks decode from them in place.
    if (m_Borrowed)
        reader->SetResidentBytes(m_BorrowedBytes, m_Borrowed->GetLength());
    m_Reader = reader;
    m_ConsumedPosition = m_Source->GetPosition();
    m_BytesProcessed.store(0);
    m_TotalToProcess.store(reader->GetUncompressedSize());
    // Publishes the reader and the totals: the query methods load this flag with acquire before
    // they touch m_Reader, so everything they read must be set above. The owner is called
    // afterwards and can already use the queries and OpenOutput.
    m_HeaderReady.store(true, std::memory_order_release);
    return m_Owner && m_Owner->HeaderReady(*this, *reader) ? kArchiveReadOk : kArchiveReadInvalid;
}

// Goes as far as the present input allows and can be called again after a short result. Only one
// thread may run it at a time, which is why Finish joins the worker before calling it.
int ArchiveConverter::Process()
{
    if (!m_Input || !m_Source)
        return kArchiveReadInvalid;
    if (!m_HeaderReady.load(std::memory_order_acquire))
    {
        const int result = ParseHeader();
        if (result != kArchiveReadOk)
            return result;
    }
    const auto directoryReady = [this]()
    {
        if (m_DirectoryReady || !m_Reader->IsDirectoryRead())
            return true;
        // Set before the call, so the owner hears of the directory once at most. While the
        // directory is still unread the lambda answers true, as waiting is no failure.
        m_DirectoryReady = true;
        return m_Owner && m_Owner->DirectoryReady(*this, *m_Reader);
    };
    if (!directoryReady())
        return kArchiveReadInvalid;
    // Stays invalid when neither output was opened during the callbacks.
    int result = kArchiveReadInvalid;
    if (m_OutputFile)
        result = CopyPass();
    else if (m_OutputBuilder)
        result = ConvertPass();
    // A legacy stream's node list is known once its first bytes are read.
    if (result >= 0 && !directoryReady())
        return kArchiveReadInvalid;
    return result;
}

void ArchiveConverter::ReleaseConsumed(uint64_t position)
{
    // Positions only move forward. UINT64_MAX is kept out because releasing up to it drops the
    // whole stream, which RunWorker does after a failure.
    if (m_Borrowed || position == UINT64_MAX || position <= m_ConsumedPosition)
        return;
    m_ConsumedPosition = position;
    m_Input->ReleaseBefore(position);
}

// The loop shared by both passes. Progress is stored only after a piece has been taken completely,
// so a short return resumes at the same byte. With pieces of 65536 and a total of 150000 the
// requests are 65536, 65536 and 18928 when each read is filled; a smaller read simply shifts the
// following ones.
template <typename ReadPiece, typename TakePiece, typename ConsumedAfter>
int ArchiveConverter::Transfer(uint64_t pieceSize, ReadPiece read, TakePiece take, ConsumedAfter consumed)
{
    if (pieceSize == 0 || !m_Buffer.Resize(size_t(pieceSize)))
        return kArchiveReadInvalid;
    const uint64_t total = m_TotalToProcess.load();
    uint64_t processed = m_BytesProcessed.load();
    while (processed < total)
    {
        const uint64_t want = std::min(pieceSize, total - processed);
        uint64_t got = 0;
        if (!read(processed, want, &got))
            return kArchiveReadInvalid;
        // Nothing read is not an error: the bytes at this position have not arrived yet.
        if (got == 0)
            return kArchiveReadShort;
        if (!take(got))
            return kArchiveReadInvalid;
        processed += got;
        m_BytesProcessed.store(processed);
        ReleaseConsumed(consumed(processed));
    }
    return kArchiveReadOk;
}

// Offsets are positions in the archive itself, so everything processed is also consumed and can be
// released at once.
int ArchiveConverter::CopyPass()
{
    // The bytes as they are, from the source.
    return Transfer(
        kCopyPieceSize,
        [this](uint64_t offset, uint64_t size, uint64_t* got)
        { return m_Source->ReadAt(offset, size, m_Buffer.Data(), got); },
        [this](uint64_t size)
        {
            uint64_t written = 0;
            return m_OutputFile->Write(size, m_Buffer.Data(), &written) && written == size;
        },
        [](uint64_t processed) { return processed; });
}

// Offsets count decoded bytes, whereas input is released by archive position, so the reader has to
// translate one into the other. A piece is never larger than the 32-bit chunk size, which makes
// the narrowing for AddData harmless.
int ArchiveConverter::ConvertPass()
{
    // The decoded stream into the builder. What the reader may still read
    // again stays: the whole of a block that is decoded at once, even when
    // it arrived only in part.
    return Transfer(
        m_ChunkSize,
        [this](uint64_t offset, uint64_t size, uint64_t* got)
        { return m_Reader->Read(offset, size, m_Buffer.Data(), got); },
        [this](uint64_t size) { return m_OutputBuilder->AddData(m_Buffer.Data(), uint32_t(size)); },
        [this](uint64_t processed)
        { return std::min(m_Source->GetPosition(), m_Reader->GetRequiredFilePosition(processed)); });
}

// ---------------------------------------------------------------------------
// Output

bool ArchiveConverter::NeedsConversion(int wantedKind) const
{
    if (!m_Reader)
        return false;
    // One block of a different kind is enough for a conversion, and so is a compressed stream
    // block even if its kind matches. LZ4HC data decodes as LZ4, so it satisfies a wish for LZ4;
    // the reverse does not hold, and LZ4 blocks are converted when LZ4HC is wanted.
    for (const ArchiveBlock& block : m_Reader->GetBlocks())
    {
        int kind = block.GetKind();
        if (wantedKind == kCompressionLz4 && kind == kCompressionLz4HC)
            kind = kCompressionLz4;
        if ((block.IsStreamed() && block.GetKind() != kCompressionNone) || kind != wantedKind)
            return true;
    }
    return false;
}

bool ArchiveConverter::HasStreamedCompressedBlocks() const
{
    if (!m_Reader)
        return false;
    for (const ArchiveBlock& block : m_Reader->GetBlocks())
    {
        if (block.IsStreamed() && block.GetKind() != kCompressionNone)
            return true;
    }
    return false;
}

// Choosing the output also chooses the pass Process will run, and a converter accepts only one
// output. An archive that already has the wanted kind is copied as it is.
bool ArchiveConverter::OpenOutput(const char* path, int wantedKind, uint32_t chunkSize)
{
    if (m_OutputFile || m_OutputBuilder || !m_Reader)
        return false;
    if (NeedsConversion(wantedKind))
    {
        if (chunkSize == 0)
            return false;
        ArchiveBuilder* builder = NewLabelled<ArchiveBuilder>(kMemFile);
        const bool streamed = wantedKind == kCompressionNone;
        // The directory goes to the end because the nodes are added only in Finish, after all data
        // has passed. Uncompressed output is a single streamed block, for which the builder does
        // not check the chunk size.
        if (!builder || !builder->Open(path, false) ||
            !builder->BeginBlock(streamed, wantedKind, 1, streamed ? 0xFFFFFFFF : chunkSize))
        {
            DeleteLabelled(builder, kMemFile);
            return false;
        }
        m_ChunkSize = chunkSize;
        m_OutputBuilder = builder;
        // Only with a worker: otherwise the feeding thread would wait for room that it alone can
        // make. A read-ahead hint of 1 MiB and a chunk size of 128 KiB give a window of 3 MiB, so
        // the limit is 6 MiB worth of stream chunks plus two.
        if (m_Threaded)
        {
            // A fast download waits for the conversion: a few times the
            // largest read stay buffered.
            const uint64_t window = std::max<uint64_t>(3 * uint64_t(m_Reader->GetReadAheadHint()), chunkSize);
            const uint64_t chunks = window * 2 / StreamingMemoryFileData::kChunkSize + 2;
            m_Input->SetMaxChunks(size_t(std::min<uint64_t>(chunks, SIZE_MAX)));
            m_Input->SetUnbounded(false);
        }
        return true;
    }
    File* file = NewLabelled<File>(kMemFile);
    if (!file || !file->OpenPath(path, kFileOpenWrite))
    {
        ErrorString(FormatString("Unable to open archive file for writing: '%s'", path));
        DeleteLabelled(file, kMemFile);
        return false;
    }
    m_OutputFile = file;
    // The copy counts archive bytes, so the total changes from the decoded size set by ParseHeader
    // to the size of the archive.
    m_TotalToProcess.store(m_Reader->GetHeader().totalSize);
    return true;
}

// Succeeds only when the whole input has been processed; an archive that ends early leaves Process
// short and gives false. After a plain copy crc stays empty, as no builder ran.
bool ArchiveConverter::Finish(std::optional<uint32_t>* crc)
{
    if (crc)
        crc->reset();
    if (!m_Input)
        return false;
    // Closing the stream and ending blocking lets the worker leave its wait. Once it is joined,
    // this thread alone owns the reader and the output and processes what is left.
    m_Input->FinishWriting();
    m_Input->SetBlocking(false);
    if (m_WorkerStarted.load())
        m_Worker.WaitForExit(true);
    if (Process() != kArchiveReadOk)
        return false;
    if (m_OutputFile)
    {
        if (!m_OutputFile->Close())
        {
            ErrorString("Failed to close archive file after conversion");
            return false;
        }
        return true;
    }
    if (!m_Reader->IsDirectoryRead())
        return false;
    // Nodes name ranges of the decoded data, which keeps its order and length in the conversion,
    // so their offsets carry over unchanged.
    for (const ArchiveNode& node : m_Reader->GetNodes())
    {
        if (!m_OutputBuilder->AddNode(node.path.CStr(), node.flags, node.offset, node.size))
            return false;
    }
    uint32_t builderCrc = 0;
    if (!m_OutputBuilder->Complete(&builderCrc))
        return false;
    if (crc)
        *crc = builderCrc;
    return true;
}

// ---------------------------------------------------------------------------
// Queries

const ArchiveNodes* ArchiveConverter::GetNodes() const
{
    // The flag is checked first because m_Reader may be read from another thread only after the
    // acquire load has seen it set.
    if (!m_HeaderReady.load(std::memory_order_acquire) || !m_Reader->IsDirectoryRead())
        return nullptr;
    return &m_Reader->GetNodes();
}

float ArchiveConverter::GetProgress() const
{
    const uint64_t total = m_TotalToProcess.load();
    // A total of zero gives 0 instead of dividing by it. The unit follows the pass: archive bytes
    // for a copy, decoded bytes for a conversion.
    if (!m_HeaderReady.load(std::memory_order_acquire) || total == 0)
        return 0.0f;
    return float(m_BytesProcessed.load()) / float(total);
}

uint64_t ArchiveConverter::GetEstimatedSize() const
{
    if (!m_HeaderReady.load(std::memory_order_acquire))
        return 0;
    // For a conversion the data counts at its decoded size, which the builder's chunks never
    // exceed, since a chunk that does not shrink is stored.
    return m_Reader->GetHeader().GetHeaderSize() +
           ComputeArchiveDirectorySize(m_Reader->GetBlocks().Size(), m_Reader->GetNodes()) + m_TotalToProcess.load();
}

// ---------------------------------------------------------------------------
// Worker

void* ArchiveConverter::WorkerEntry(void* self)
{
    static_cast<ArchiveConverter*>(self)->RunWorker();
    return nullptr;
}

void ArchiveConverter::RunWorker()
{
    bool failed = false;
    while (!m_Worker.IsQuitSignaled())
    {
        // Running short of input is not a failure here; the loop then waits for more.
        if (Process() < 0)
        {
            failed = true;
            break;
        }
        // Nothing more to do until more bytes arrive or the stream is closed.
        uint8_t next;
        // Reads at the current end of the stream, so a blocking stream holds the thread until
        // something changes. The byte is ignored, because Process reads from its own positions.
        m_Input->Read(m_Input->GetLength(), 1, &next);
    }
    // Set before the stream is emptied below, so a writer released from its wait finds the flag on
    // its next Feed and is turned away.
    m_WorkerFinished.store(true);
    // A failed conversion drops what it holds, which also frees a writer
    // waiting for room; after a request to quit the rest stays for Finish.
    if (failed)
        m_Input->ReleaseBefore(UINT64_MAX);
}

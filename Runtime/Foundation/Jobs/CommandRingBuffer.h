#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Threads/Semaphore.h"

// A byte stream from one producer thread to one consumer thread, or a
// growable recording buffer, or a read-only view of a finished recording.
//
// Each side works in a private window of its current buffer and publishes its
// absolute position (base of the buffer + position in it); published
// positions never decrease, so free and readable space are differences of
// absolute positions. A side that finds too little room spins for a while,
// then sleeps on its semaphore until the other side publishes.
class alignas(64) CommandRingBuffer
{
public:
    enum Mode
    {
        kModeThreaded = 0,     // ring shared by a writer and a reader thread; owns its buffer
        kModeReadView = 1,     // view of an external buffer; owns nothing
        kModeGrowable = 2,     // buffer that grows, for one thread
        kModeOwnerBuffers = 4, // buffers handed in by the owner through the get-space operation
    };

    static constexpr size_t kGrowStep = 8192;
    static constexpr int kSpinCount = 10000;
    static constexpr uint32_t kStreamingMarker = 1234;

    using WaitHook = void (*)(int sleeping); // 1 before a side sleeps, 0 after it woke
    using PollHook = bool (*)();             // true: look again at once

    CommandRingBuffer();
    CommandRingBuffer(Mode mode, size_t size, MemoryLabel label);
    virtual ~CommandRingBuffer();
    CommandRingBuffer(const CommandRingBuffer&) = delete;
    CommandRingBuffer& operator=(const CommandRingBuffer&) = delete;

    // Back to an empty view: every position, buffer and hook cleared.
    virtual void Reset();

    // Back to the start for the writer and the reader (published positions
    // too), keeping the memory: a recording buffer is reused this way.
    void ResetWriter();

    // Becomes a view over buffer; everything up to size is readable.
    void AttachForReading(const void* buffer, size_t size);

    // Writer side. Makes [position, end) of the writer's buffer writable,
    // moving both to the start of the next lap when end passes the buffer's
    // end. False when the request can never be met (larger than the ring, a
    // read-only view, or a failed growth).
    bool GetWriteSpace(size_t& position, size_t& end);
    // Publishes everything written so far and wakes a sleeping reader.
    void SubmitWrites();

    // Reader side. Waits until [position, end) is readable (modes 0 and 4);
    // in the single-thread modes it returns false instead of waiting.
    bool GetReadData(size_t& position, size_t& end);
    // Publishes everything read so far and wakes a sleeping writer.
    void ReleaseReads();
    // Wakes a sleeping reader without publishing anything.
    void WakeReader();

    // Reserves size bytes at the given alignment and moves the write position
    // past them; null when the space cannot be had.
    void* GetWriteDataPointer(size_t size, size_t alignment);
    // The reader's mirror of GetWriteDataPointer.
    const void* GetReadDataPointer(size_t size, size_t alignment);

    template <typename T> bool WriteValueType(const T& value)
    {
        void* p = GetWriteDataPointer(sizeof(T), alignof(T));
        if (!p)
            return false;
        memcpy(p, &value, sizeof(T));
        return true;
    }
    template <typename T> bool ReadValueType(T& value)
    {
        const void* p = GetReadDataPointer(sizeof(T), alignof(T));
        if (!p)
            return false;
        memcpy(&value, p, sizeof(T));
        return true;
    }

    // A block of any size passed through the buffer in chunks: a 32-bit total
    // size, then per chunk the padded data and the marker 1234. The writer
    // publishes after every chunk and the reader releases after every chunk,
    // so a block larger than a ring passes while both sides run. The
    // destination of a read may be null to skip the block.
    bool WriteStreamingData(const void* source, size_t size, size_t alignment, size_t chunkSize);
    bool ReadStreamingData(void* destination, size_t size, size_t alignment, size_t chunkSize);
    // The same read for a reader that must not trust the writer: false when
    // the block's size word is not size (the block is then passed over as
    // written) or a marker is not 1234 (the read stops there).
    bool ReadCheckedStreamingData(void* destination, size_t size, size_t alignment, size_t chunkSize);

    // End of a write of size bytes at position with the given alignment.
    static size_t GetWriteEnd(size_t position, size_t size, size_t alignment);
    // Bytes a streamed block takes when it starts at position 0 without
    // wrapping.
    static size_t GetStreamingDataSize(size_t size, size_t alignment, size_t chunkSize);

    // Mode 4: hands the reader a new buffer; the old one goes to the
    // buffer-release operation first.
    void SetReadBuffer(void* buffer, size_t size, size_t startPosition, size_t limit);
    // Mode 4: moves the writer to a new buffer and publishes its position
    // there; the owner's get-space operation calls it. The second form
    // publishes an earlier position: bytes moved into the new buffer that
    // belong to a command not yet submitted stay unpublished.
    void SetWriteBuffer(void* buffer, size_t size, size_t position, size_t limit)
    {
        SetWriteBuffer(buffer, size, position, limit, position);
    }
    void SetWriteBuffer(void* buffer, size_t size, size_t position, size_t limit, size_t published);
    // Mode 4: asks the owner for space when the writer's window minus the
    // reserve cannot take size more bytes.
    void BeginWrite(size_t size);
    void SetWriteReserve(size_t reserve) { m_Reserve = reserve; }
    // Mode 4: makes the next size bytes lie in the writer's current buffer,
    // asking the owner for space first when they would not. A command that
    // publishes part of itself (streamed or inline data) reserves the rest of
    // itself this way: a buffer switch inside a published command would put
    // the owner's jump where the reader expects data. No-op in other modes.
    void ReserveContiguous(size_t size);
    // Ends the reservation; an item that needed new space inside it is logged.
    void EndContiguous() { m_Contiguous = false; }

    void SetWriterWaitHook(WaitHook hook) { m_WriterWaitHook = hook; }

    Mode GetMode() const { return m_Mode; }
    // Seconds each side spent asleep; read them while that side is idle.
    double GetReaderWaitTime() const { return m_ReaderWaitTime; }
    double GetWriterWaitTime() const { return m_WriterWaitTime; }
    // Each side clears its own accumulated time (at the start of a frame).
    void ResetReaderWaitTime() { m_ReaderWaitTime = 0.0; }
    void ResetWriterWaitTime() { m_WriterWaitTime = 0.0; }

    // The writer's window (writer thread only).
    char* GetWriteBuffer() const { return m_Writer.buffer; }
    // The writer's buffer as last published, readable from any thread (the
    // reader asks it before freeing a chunk it has finished).
    char* GetPublishedWriteBuffer() const { return m_PublishedWriteBuffer.load(std::memory_order_acquire); }
    size_t GetWriteBufferSize() const { return m_Writer.size; }
    size_t GetWritePosition() const { return m_Writer.position; }
    // The reader's window (reader thread only).
    const char* GetReadBuffer() const { return m_Reader.buffer; }
    size_t GetReadBufferSize() const { return m_Reader.size; }
    size_t GetReadPosition() const { return m_Reader.position; }

    // Absolute positions the sides published last.
    size_t GetPublishedWritePosition() const { return m_PublishedWrite.load(std::memory_order_seq_cst); }

protected:
    // Mode 4: the owner supplies writer space for [position, end).
    virtual void GetSpace(size_t& position, size_t& end);
    // Mode 4: the reader is done with buffer.
    virtual void ReleaseReadBuffer(void* buffer);

private:
    struct Window
    {
        size_t position = 0;
        size_t limit = 0;
        size_t base = 0; // absolute offset of the buffer's start
        size_t size = 0;
        char* buffer = nullptr;
    };

    bool GrowForWrite(size_t position, size_t end);
    static bool PlaceInRing(Window& window, size_t& position, size_t& end);
    size_t ReadLimitNow(size_t& seenWritePosition);
    void SleepWriter(size_t seenReadPosition);
    void SleepReader(size_t seenWritePosition);
    static void SleepSide(std::atomic<int32_t>& waiting, Semaphore& semaphore, std::atomic<int32_t>& otherWaiting,
                          Semaphore& otherSemaphore, const std::atomic<size_t>& otherPublished,
                          size_t seenOtherPosition, WaitHook hook, double& waitTime);
    void LockSpin();
    void UnlockSpin();
    size_t StreamingChunkSize(size_t ringSize, size_t alignment, size_t chunkSize) const;
    bool ReadStreamingChunks(void* destination, size_t size, size_t alignment, size_t chunkSize, bool checkMarkers);

    Mode m_Mode = kModeReadView;
    char* m_OwnedBuffer = nullptr;
    MemoryLabel m_Label = kMemDefault;
    size_t m_Reserve = 0;
    size_t m_GrowStep = kGrowStep;
    int m_SpinCount = kSpinCount;
    std::atomic<int32_t> m_SpinFlag{0}; // mode 4: 0 free, -15 held
    bool m_Contiguous = false;          // mode 4: inside ReserveContiguous
    WaitHook m_ReaderWaitHook = nullptr;
    WaitHook m_WriterWaitHook = nullptr;
    PollHook m_ReaderPollHook = nullptr;

    Semaphore m_WriterSemaphore;
    Semaphore m_ReaderSemaphore;
    std::atomic<int32_t> m_WriterWaiting{0};
    std::atomic<int32_t> m_ReaderWaiting{0};

    // Shared positions and each side's private window on cache lines of their own.
    alignas(64) std::atomic<size_t> m_PublishedRead{0};
    alignas(64) std::atomic<size_t> m_PublishedWrite{0};
    std::atomic<char*> m_PublishedWriteBuffer{nullptr};
    alignas(64) Window m_Reader;
    double m_ReaderWaitTime = 0.0;
    alignas(64) Window m_Writer;
    double m_WriterWaitTime = 0.0;
};

// A ring whose buffers come from its owner (mode 4): the get-space callback
// supplies writer space, and the buffer-release callback takes back the
// buffers the reader is done with.
class CallbackCommandRingBuffer : public CommandRingBuffer
{
public:
    using GetSpaceCallback = void (*)(CallbackCommandRingBuffer& ring, size_t& position, size_t& end);
    using ReleaseBufferCallback = void (*)(CallbackCommandRingBuffer& ring, void* buffer);

    CallbackCommandRingBuffer(size_t size, MemoryLabel label, GetSpaceCallback getSpace,
                              ReleaseBufferCallback releaseBuffer);

    void Reset() override;

    void SetCallbacks(GetSpaceCallback getSpace, ReleaseBufferCallback releaseBuffer)
    {
        m_GetSpace = getSpace;
        m_ReleaseBuffer = releaseBuffer;
    }

    // The size and write position of the last request for space.
    size_t GetLastRequestSize() const { return m_LastRequestSize; }
    // Set by Reset; the owner clears it once it has handed out a first buffer.
    bool IsFresh() const { return m_Fresh; }

protected:
    void GetSpace(size_t& position, size_t& end) override;
    void ReleaseReadBuffer(void* buffer) override;

private:
    GetSpaceCallback m_GetSpace = nullptr;
    ReleaseBufferCallback m_ReleaseBuffer = nullptr;
    size_t m_LastRequestSize = 0;
    size_t m_LastRequestPosition = 0;
    bool m_Fresh = true;
};

#pragma once

#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/WebRequest/DownloadHandler.h"

class AudioClip;
class Texture2D;

// Keeps the body as a list of fixed-size chunks, so that a long body never
// needs one block of its whole size nor a copy when it grows: a request
// holds its body's length rounded up to a chunk. The worker appends under
// the handler's lock and readers copy out under it. A body longer than the
// handler's limit (kMaxBodyLength, the most bytes a script's array holds,
// unless set lower), announced or received, or a failed chunk allocation
// ends the transfer with "Out of memory"; the body is freed then and readers
// get none. Progress
// and the expected length are made of the announced length, or of the
// chunks' capacity without one or once the body outgrew it.
class DownloadHandlerBuffer : public DownloadHandler
{
public:
    static constexpr size_t kChunkSize = 64u * 1024u;
    static constexpr size_t kMaxBodyLength = 0x7FFFFFFF;

    ~DownloadHandlerBuffer() override;

    // Lowers the longest body kept (before the transfer starts).
    void SetMaxBodyLength(size_t length) { m_MaxBodyLength = length < kMaxBodyLength ? length : kMaxBodyLength; }
    size_t OnReceiveData(const void* data, size_t length) override;
    void OnReceiveContentLength(uint64_t length) override;
    size_t GetDataCapacity() override;
    size_t GetDataLength() override;
    float GetProgress() override;
    const char* GetErrorMessage() override;
    // The announced body length, or the chunks' capacity without one or once
    // more has arrived.
    size_t GetExpectedLength();
    // The body was dropped for passing the limit or for want of memory.
    bool LostTheBody();

    // Copies count bytes from offset (within the length received so far);
    // the caller holds the lock.
    void CopyBytesLocked(size_t offset, void* out, size_t count) const;
    // Copies up to count bytes from the start; the number copied.
    size_t CopyBytes(void* out, size_t count);
    // A copy of the bytes received so far, in one piece.
    std::vector<uint8_t> CopyData();
    void Lock() { m_Lock.Lock(); }
    void Unlock() { m_Lock.Unlock(); }

protected:
    size_t ExpectedLengthLocked() const;
    void FreeChunksLocked();
    // Drops the body for passing the limit, failing the transfer.
    void RefuseTheBodyLocked();

    CriticalSection m_Lock;
    DynamicArray<uint8_t*> m_Chunks{kMemWebRequest};
    size_t m_Length = 0;
    size_t m_AnnouncedLength = 0;
    size_t m_MaxBodyLength = kMaxBodyLength;
    bool m_PassedTheLimit = false;
    char m_LimitText[64] = {};
};

// Decodes the body into a texture on the worker; the texture is registered
// and uploaded on the main thread. A body that is no image leaves it null.
class DownloadHandlerTexture : public DownloadHandlerBuffer
{
public:
    explicit DownloadHandlerTexture(bool readable) : m_NonReadable(!readable) {}
    ~DownloadHandlerTexture() override;

    void OnTransferSucceeded() override;
    bool NeedsMainThreadCompletion() override { return true; }
    void OnCompleteContent() override;
    // Null before completion ("Texture has not yet finished downloading" is
    // the binding's refusal then).
    Texture2D* GetTexture() { return IsDone() ? m_Texture : nullptr; }

private:
    Texture2D* m_Texture = nullptr;
    bool m_Registered = false;
    bool m_NonReadable;
};

// An audio clip read from the bytes while they arrive.
class DownloadHandlerAudioClip : public DownloadHandlerBuffer
{
public:
    DownloadHandlerAudioClip(const String& url, int audioType) : m_Url(url, kMemWebRequest), m_AudioType(audioType) {}
    // Main thread; null without an audio module or for an unknown type.
    AudioClip* GetAudioClip();

private:
    String m_Url;
    int m_AudioType;
    AudioClip* m_Clip = nullptr;
};

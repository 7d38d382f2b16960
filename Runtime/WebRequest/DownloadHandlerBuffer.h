#pragma once

#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/WebRequest/DownloadHandler.h"

class AudioClip;
class Texture2D;

// Keeps the body in one byte array. The worker appends under the handler's
// lock and scripts copy the bytes out under it, so a read never meets a
// reallocation. An announced length reserves at most kMaxReservation at
// once; the array grows as the bytes arrive, and a failed growth ends the
// transfer with "Out of memory". Progress and the expected length are made
// of the announced length, or of the array's capacity without one or once
// the body outgrew it.
class DownloadHandlerBuffer : public DownloadHandler
{
public:
    static constexpr size_t kMaxReservation = 16u * 1024u * 1024u;
    // The longest body kept: the most bytes a script's array holds. A longer
    // one fails the transfer with "Out of memory".
    static constexpr size_t kMaxBodyLength = 0x7FFFFFFF;

    size_t OnReceiveData(const void* data, size_t length) override;
    void OnReceiveContentLength(uint64_t length) override;
    // Stable only while the lock is held or once the handler is done.
    const uint8_t* GetData() override { return m_Data.Data(); }
    size_t GetDataCapacity() override;
    size_t GetDataLength() override;
    float GetProgress() override;
    // The announced body length, or the array's capacity without one or once
    // more has arrived.
    size_t GetExpectedLength();

    // A copy of the bytes received so far.
    std::vector<uint8_t> CopyData();
    void Lock() { m_Lock.Lock(); }
    void Unlock() { m_Lock.Unlock(); }

protected:
    size_t ExpectedLengthLocked() const;

    CriticalSection m_Lock;
    DynamicArray<uint8_t> m_Data{kMemWebRequest};
    size_t m_AnnouncedLength = 0;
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

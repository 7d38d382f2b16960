/*
 * Collects a response body in fixed-size chunks under one lock, and builds a texture or an audio
 * clip from those bytes. The transfer announces a length if it has one and then pushes data; other
 * threads may ask for lengths, progress or copies meanwhile. A body over the limit or a failed
 * allocation drops everything held and sets the out-of-memory state, which refuses all later data.
 * The texture is decoded when the transfer succeeds and finished on completion, while the audio
 * clip reads the chunks through a stream object that shares the handler's lock.
 */
#include "Runtime/WebRequest/DownloadHandlerBuffer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Rendering/Textures/ImageLoading.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

DownloadHandlerBuffer::~DownloadHandlerBuffer()
{
    FreeChunksLocked();
}

void DownloadHandlerBuffer::FreeChunksLocked()
{
    for (uint8_t* chunk : m_Chunks)
        LabelFree(chunk, kMemWebRequest);
    m_Chunks.ClearDealloc();
    m_Length = 0;
}

size_t DownloadHandlerBuffer::OnReceiveData(const void* data, size_t length)
{
    CriticalSection::AutoLock lock(m_Lock);
    if (RanOutOfMemory())
        return 0;
    // Subtracting avoids the wrap that m_Length + length could have, and relies on m_Length never
    // exceeding the limit. With a limit of 100 and 90 bytes held, 10 more are taken and 11 are
    // refused whole.
    if (length > m_MaxBodyLength - m_Length)
    {
        RefuseTheBodyLocked();
        return 0;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (size_t left = length; left > 0;)
    {
        // Zero means that there is no chunk yet or the last one is exactly full, so a chunk is
        // added only when a byte is waiting for it. If 10 bytes are free and 30 arrive, the first
        // pass copies 10 and the next allocates a chunk for the other 20.
        const size_t at = m_Length % kChunkSize;
        if (at == 0)
        {
            void* chunk =
                LabelAlloc(kChunkSize, 16, kMemWebRequest, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
            if (chunk == nullptr || m_Chunks.PushBack(static_cast<uint8_t*>(chunk)) == nullptr)
            {
                // This chunk never got into m_Chunks, so FreeChunksLocked would not free it.
                if (chunk != nullptr)
                    LabelFree(chunk, kMemWebRequest);
                FreeChunksLocked();
                SetOutOfMemory();
                return 0;
            }
        }
        const size_t n = std::min(left, kChunkSize - at);
        std::memcpy(m_Chunks[m_Length / kChunkSize] + at, bytes, n);
        bytes += n;
        left -= n;
        m_Length += n;
    }
    AddReceivedBytes(length);
    return length;
}

void DownloadHandlerBuffer::RefuseTheBodyLocked()
{
    m_PassedTheLimit = true;
    std::snprintf(m_LimitText, sizeof(m_LimitText), "Out of memory: the body is longer than %zu bytes",
                  m_MaxBodyLength);
    FreeChunksLocked();
    SetOutOfMemory();
}

void DownloadHandlerBuffer::OnReceiveContentLength(uint64_t length)
{
    CriticalSection::AutoLock lock(m_Lock);
    // An announced body past the limit is refused before a byte of it comes.
    if (length > m_MaxBodyLength)
    {
        RefuseTheBodyLocked();
        return;
    }
    // The cast loses nothing, since the length is within the limit here. A stored 0 counts as no
    // announcement.
    m_AnnouncedLength = size_t(length);
}

const char* DownloadHandlerBuffer::GetErrorMessage()
{
    CriticalSection::AutoLock lock(m_Lock);
    // The text lives in the handler, so the pointer stays usable after the lock is released, but
    // not after the handler is destroyed.
    return m_PassedTheLimit ? m_LimitText : nullptr;
}

bool DownloadHandlerBuffer::LostTheBody()
{
    return RanOutOfMemory();
}

size_t DownloadHandlerBuffer::GetDataCapacity()
{
    CriticalSection::AutoLock lock(m_Lock);
    return m_Chunks.Size() * kChunkSize;
}

size_t DownloadHandlerBuffer::GetExpectedLength()
{
    CriticalSection::AutoLock lock(m_Lock);
    return ExpectedLengthLocked();
}

size_t DownloadHandlerBuffer::ExpectedLengthLocked() const
{
    // Past the announced length the chunks' capacity takes over.
    return m_AnnouncedLength != 0 && m_Length <= m_AnnouncedLength ? m_AnnouncedLength : m_Chunks.Size() * kChunkSize;
}

size_t DownloadHandlerBuffer::GetDataLength()
{
    CriticalSection::AutoLock lock(m_Lock);
    return m_Length;
}

float DownloadHandlerBuffer::GetProgress()
{
    if (IsDone())
        return 1.0f;
    CriticalSection::AutoLock lock(m_Lock);
    const size_t capacity = ExpectedLengthLocked();
    if (capacity == 0)
        return 0.0f;
    // With 1000 bytes announced and 250 held this gives 0.25. Without an announcement it measures
    // against allocated chunks, so it can fall: one full chunk gives 1.0, and the next byte brings
    // it to about 0.5.
    return std::min(1.0f, static_cast<float>(double(m_Length) / double(capacity)));
}

// The caller holds the lock and keeps offset + count within m_Length; nothing here checks the
// range.
void DownloadHandlerBuffer::CopyBytesLocked(size_t offset, void* out, size_t count) const
{
    uint8_t* to = static_cast<uint8_t*>(out);
    while (count > 0)
    {
        const size_t at = offset % kChunkSize;
        const size_t n = std::min(count, kChunkSize - at);
        std::memcpy(to, m_Chunks[offset / kChunkSize] + at, n);
        to += n;
        offset += n;
        count -= n;
    }
}

size_t DownloadHandlerBuffer::CopyBytes(void* out, size_t count)
{
    CriticalSection::AutoLock lock(m_Lock);
    count = std::min(count, m_Length);
    CopyBytesLocked(0, out, count);
    return count;
}

std::vector<uint8_t> DownloadHandlerBuffer::CopyData()
{
    CriticalSection::AutoLock lock(m_Lock);
    std::vector<uint8_t> bytes(m_Length);
    CopyBytesLocked(0, bytes.data(), m_Length);
    return bytes;
}

DownloadHandlerTexture::~DownloadHandlerTexture()
{
    // A texture never handed to the object model is still ours.
    if (m_Texture != nullptr && !m_Registered)
        DestroyObjectInstance(m_Texture);
}

void DownloadHandlerTexture::OnTransferSucceeded()
{
    if (m_Texture != nullptr)
        return;
    // The image is decoded from the body joined once.
    const std::vector<uint8_t> image = CopyData();
    if (!image.empty())
        m_Texture = CreateTextureFromImageData(image.data(), image.size(), m_NonReadable);
}

void DownloadHandlerTexture::OnCompleteContent()
{
    if (m_Texture != nullptr && !m_Registered)
    {
        FinishDownloadedTexture(*m_Texture);
        // From here the destructor leaves the texture alone.
        m_Registered = true;
    }
    // Set last, and even without a texture, so whoever sees the handler done also sees the
    // finished texture.
    SetDone();
}

namespace
{
// The audio clip's view of the handler's bytes, read under the handler's
// lock so that the array never moves under the reader.
class DownloadAudioSource final : public AudioDataStream
{
public:
    explicit DownloadAudioSource(DownloadHandlerAudioClip* handler) : m_Handler(handler) { m_Handler->Retain(); }
    ~DownloadAudioSource() override { m_Handler->Release(); }
    bool IsDownloadComplete() const override { return m_Handler->IsDone(); }
    void Lock() override { m_Handler->Lock(); }
    void Unlock() override { m_Handler->Unlock(); }
    uint32_t GetExpectedSize() const override
    {
        return static_cast<uint32_t>(std::min<size_t>(m_Handler->GetExpectedLength(), UINT32_MAX));
    }
    void CopyBytes(uint32_t position, void* out, uint32_t count) const override
    {
        // Takes no lock itself: the reader brackets its calls with Lock and Unlock.
        m_Handler->CopyBytesLocked(position, out, count);
    }
    uint32_t GetReceivedSize() const override { return static_cast<uint32_t>(m_Handler->GetDataLength()); }

private:
    DownloadHandlerAudioClip* m_Handler;
};
} // namespace

AudioClip* DownloadHandlerAudioClip::GetAudioClip()
{
    // Only a created clip is remembered; after a null result the next call tries again.
    if (m_Clip != nullptr)
        return m_Clip;
    AudioInterface* audio = GetAudioInterface();
    if (audio == nullptr || audio->IsAudioDisabled())
        return nullptr;
    m_Clip = AudioClip::CreateFromStream(new DownloadAudioSource(this), m_Url.CStr(), false, false, m_AudioType);
    return m_Clip;
}

#include "Runtime/WebRequest/DownloadHandlerBuffer.h"

#include <algorithm>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Foundation/Utilities/ModuleInterfaces.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Rendering/Textures/ImageLoading.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

size_t DownloadHandlerBuffer::OnReceiveData(const void* data, size_t length)
{
    CriticalSection::AutoLock lock(m_Lock);
    if (length > kMaxBodyLength - m_Data.Size() || !m_Data.Append(static_cast<const uint8_t*>(data), length))
    {
        SetOutOfMemory();
        return 0;
    }
    AddReceivedBytes(length);
    return length;
}

void DownloadHandlerBuffer::OnReceiveContentLength(uint64_t length)
{
    CriticalSection::AutoLock lock(m_Lock);
    m_AnnouncedLength = size_t(std::min<uint64_t>(length, SIZE_MAX));
    // A failed reservation is not an error: the array grows as bytes arrive.
    m_Data.Reserve(size_t(std::min<uint64_t>(length, kMaxReservation)));
}

size_t DownloadHandlerBuffer::GetDataCapacity()
{
    CriticalSection::AutoLock lock(m_Lock);
    return m_Data.Capacity();
}

size_t DownloadHandlerBuffer::GetExpectedLength()
{
    CriticalSection::AutoLock lock(m_Lock);
    return ExpectedLengthLocked();
}

size_t DownloadHandlerBuffer::ExpectedLengthLocked() const
{
    // The array grows past the announced length in steps of its own.
    return m_AnnouncedLength != 0 && m_Data.Size() <= m_AnnouncedLength ? m_AnnouncedLength : m_Data.Capacity();
}

size_t DownloadHandlerBuffer::GetDataLength()
{
    CriticalSection::AutoLock lock(m_Lock);
    return m_Data.Size();
}

float DownloadHandlerBuffer::GetProgress()
{
    if (IsDone())
        return 1.0f;
    CriticalSection::AutoLock lock(m_Lock);
    const size_t capacity = ExpectedLengthLocked();
    if (capacity == 0)
        return 0.0f;
    return std::min(1.0f, static_cast<float>(double(m_Data.Size()) / double(capacity)));
}

std::vector<uint8_t> DownloadHandlerBuffer::CopyData()
{
    CriticalSection::AutoLock lock(m_Lock);
    return std::vector<uint8_t>(m_Data.begin(), m_Data.end());
}

DownloadHandlerTexture::~DownloadHandlerTexture()
{
    // A texture never handed to the object model is still ours.
    if (m_Texture != nullptr && !m_Registered)
        DestroyObjectInstance(m_Texture);
}

void DownloadHandlerTexture::OnTransferSucceeded()
{
    CriticalSection::AutoLock lock(m_Lock);
    if (m_Texture == nullptr && !m_Data.Empty())
        m_Texture = CreateTextureFromImageData(m_Data.Data(), m_Data.Size(), m_NonReadable);
}

void DownloadHandlerTexture::OnCompleteContent()
{
    if (m_Texture != nullptr && !m_Registered)
    {
        FinishDownloadedTexture(*m_Texture);
        m_Registered = true;
    }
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
    const uint8_t* GetData() const override { return m_Handler->GetData(); }
    uint32_t GetReceivedSize() const override { return static_cast<uint32_t>(m_Handler->GetDataLength()); }

private:
    DownloadHandlerAudioClip* m_Handler;
};
} // namespace

AudioClip* DownloadHandlerAudioClip::GetAudioClip()
{
    if (m_Clip != nullptr)
        return m_Clip;
    AudioInterface* audio = GetAudioInterface();
    if (audio == nullptr || audio->IsAudioDisabled())
        return nullptr;
    m_Clip = AudioClip::CreateFromStream(new DownloadAudioSource(this), m_Url.CStr(), false, false, m_AudioType);
    return m_Clip;
}

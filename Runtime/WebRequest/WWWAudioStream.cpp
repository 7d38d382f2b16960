#include <cstring>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/WebRequest/WWW.h"

namespace
{
// The audio clip's view of a download: its bytes so far, read under the
// download's data lock so that the buffer never moves under the reader.
class WWWAudioStream final : public AudioDataStream
{
public:
    explicit WWWAudioStream(WWW& www) : m_WWW(www) { m_WWW.Retain(); }
    ~WWWAudioStream() override
    {
        m_WWW.SetAudioClip(nullptr);
        m_WWW.Release();
    }
    bool IsDownloadComplete() const override { return m_WWW.IsDone(); }
    void Lock() override { m_WWW.LockPartialData(); }
    void Unlock() override { m_WWW.UnlockPartialData(); }
    // The whole size as the bytes so far over the progress; 0 while nothing
    // has been reported yet.
    uint32_t GetExpectedSize() const override
    {
        const float progress = m_WWW.GetProgress();
        if (!(progress > 0.0f))
            return 0;
        return static_cast<uint32_t>(static_cast<double>(m_WWW.GetPartialSize()) / progress);
    }
    void CopyBytes(uint32_t position, void* out, uint32_t count) const override
    {
        std::memcpy(out, m_WWW.GetPartialData() + position, count);
    }
    uint32_t GetReceivedSize() const override { return static_cast<uint32_t>(m_WWW.GetPartialSize()); }

private:
    WWW& m_WWW;
};
} // namespace

AudioDataStream* NewWWWAudioStream(WWW& www)
{
    return new WWWAudioStream(www);
}

AudioClip* CreateAudioClipFromWWW(WWW& www, bool stream, bool compressed, int audioType)
{
    AudioInterface* audio = GetAudioInterface();
    if (audio == nullptr || audio->IsAudioDisabled())
        return nullptr;
    String refusal;
    AudioClip* clip =
        AudioClip::CreateFromStream(NewWWWAudioStream(www), www.GetUrl(), stream, compressed, audioType, &refusal);
    // A refused type (MP3, an unknown one) is the download's error too.
    if (clip == nullptr)
    {
        if (!refusal.Empty() && www.GetError().Empty())
            www.SetError(refusal.CStr());
        return nullptr;
    }
    // A finished download whose bytes make no sound (a corrupt file, one
    // shorter than its header says) gives no clip rather than an empty one;
    // the kit has said why, and the download's error says so too.
    if (www.IsDone() && !clip->m_Sound.IsValid())
    {
        const String refusal = FormatString("The audio clip of '%s' could not be made from its data", www.GetUrl());
        ErrorString(refusal);
        if (www.GetError().Empty())
            www.SetError(refusal.CStr());
        DestroyObjectInstance(clip);
        return nullptr;
    }
    www.SetAudioClip(clip);
    return clip;
}

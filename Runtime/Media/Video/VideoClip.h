#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Files/StreamedResource.h"
#include "Runtime/Foundation/Serialize/TransferVector.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Media/Video/VideoMediaKind.h"
#include "Runtime/Objects/NamedObject.h"

// An imported video: its description (size, frame rate, frame count, media
// kind, audio tracks) and where its encoded bytes lie in a resource file. It
// decodes nothing; a video player hands the byte range to the playback
// manager.
class VideoClip final : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(VideoClip, NamedObject)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    static void RegisterClass(TypeRegistry& registry);

    VideoClip(MemoryLabel label, ObjectCreationMode mode);

    const String& GetOriginalPath() const { return m_OriginalPath; }
    uint64_t GetFrameCount() const { return m_FrameCount; }
    double GetFrameRate() const { return m_FrameRate; }
    // Seconds; 0 when the frame rate is not above 0.
    double GetLength() const;
    // The script-facing size is the proxy picture's.
    uint32_t GetWidth() const { return m_ProxyWidth; }
    uint32_t GetHeight() const { return m_ProxyHeight; }
    uint32_t GetPictureWidth() const { return m_Width; }
    uint32_t GetPictureHeight() const { return m_Height; }
    int32_t GetFormat() const { return m_Format; }
    bool HasSplitAlpha() const { return m_HasSplitAlpha; }
    const StreamedResource& GetExternalResources() const { return m_ExternalResources; }

    // Track queries answer 0 or an empty text for a track out of range.
    uint16_t GetAudioTrackCount() const { return uint16_t(m_AudioChannelCount.Size()); }
    uint16_t GetAudioChannelCount(uint16_t track) const;
    uint32_t GetAudioSampleRate(uint16_t track) const;
    String GetAudioLanguage(uint16_t track) const;

    // Filling a clip in code (tests, the composer's readers).
    void SetOriginalPath(const String& path) { m_OriginalPath = path; }
    void SetProxySize(uint32_t width, uint32_t height);
    void SetPictureSize(uint32_t width, uint32_t height);
    void SetFrames(double frameRate, uint64_t frameCount);
    void SetFormat(int32_t format) { m_Format = format; }
    void SetSplitAlpha(bool split) { m_HasSplitAlpha = split; }
    void SetExternalResources(const StreamedResource& resource) { m_ExternalResources = resource; }
    void AddAudioTrack(uint16_t channels, uint32_t sampleRate, const String& language);

private:
    String m_OriginalPath;
    uint32_t m_ProxyWidth = 0;
    uint32_t m_ProxyHeight = 0;
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    double m_FrameRate = 0.0;
    uint64_t m_FrameCount = 0;
    int32_t m_Format = kVideoMediaKindUnknown;
    DynamicArray<uint16_t> m_AudioChannelCount;
    DynamicArray<uint32_t> m_AudioSampleRate;
    TransferVector<String> m_AudioLanguage;
    StreamedResource m_ExternalResources;
    bool m_HasSplitAlpha = false;
};

template <class TransferFunction> void VideoClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_OriginalPath, "m_OriginalPath", kTransferMetaAlignBytes);
    transfer.Align();
    transfer.Transfer(m_ProxyWidth, "m_ProxyWidth");
    transfer.Transfer(m_ProxyHeight, "m_ProxyHeight");
    transfer.Transfer(m_Width, "Width");
    transfer.Transfer(m_Height, "Height");
    transfer.Transfer(m_FrameRate, "m_FrameRate");
    transfer.Transfer(m_FrameCount, "m_FrameCount");
    transfer.Transfer(m_Format, "m_Format");
    transfer.Transfer(m_AudioChannelCount, "m_AudioChannelCount", kTransferMetaAlignBytes);
    transfer.Align();
    transfer.Transfer(m_AudioSampleRate, "m_AudioSampleRate", kTransferMetaAlignBytes);
    transfer.Align();
    transfer.Transfer(m_AudioLanguage, "m_AudioLanguage", kTransferMetaAlignBytes);
    transfer.Align();
    transfer.Transfer(m_ExternalResources, "m_ExternalResources");
    transfer.Transfer(m_HasSplitAlpha, "m_HasSplitAlpha");
}

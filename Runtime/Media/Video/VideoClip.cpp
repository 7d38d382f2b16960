/*
 * Holds the description of a video clip: picture and proxy sizes, frame rate and count, and three
 * parallel arrays for the audio tracks. The setters store values unchecked, so the getters deal
 * with a missing rate or track.
 */
#include "Runtime/Media/Video/VideoClip.h"

#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Objects/TypeRegistry.h"

SORVI_IMPLEMENT_OBJECT_SERIALIZE(VideoClip)

VideoClip::VideoClip(MemoryLabel label, ObjectCreationMode mode)
    : Super(label, mode), m_AudioChannelCount(kMemVideo), m_AudioSampleRate(kMemVideo)
{
}

void VideoClip::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<VideoClip>(registry, {329, "VideoClip"});
}

double VideoClip::GetLength() const
{
    // 60 frames at 30 per second last 2 s. A rate of 0 or less gives 0 instead of a division by
    // it.
    return m_FrameRate > 0.0 ? double(m_FrameCount) / m_FrameRate : 0.0;
}

uint16_t VideoClip::GetAudioChannelCount(uint16_t track) const
{
    return track < m_AudioChannelCount.Size() ? m_AudioChannelCount[track] : 0;
}

uint32_t VideoClip::GetAudioSampleRate(uint16_t track) const
{
    return track < m_AudioSampleRate.Size() ? m_AudioSampleRate[track] : 0;
}

String VideoClip::GetAudioLanguage(uint16_t track) const
{
    // An empty string can mean an unknown track or one added without a language.
    return track < m_AudioLanguage.Size() ? m_AudioLanguage[track] : String();
}

void VideoClip::SetProxySize(uint32_t width, uint32_t height)
{
    m_ProxyWidth = width;
    m_ProxyHeight = height;
}

void VideoClip::SetPictureSize(uint32_t width, uint32_t height)
{
    m_Width = width;
    m_Height = height;
}

void VideoClip::SetFrames(double frameRate, uint64_t frameCount)
{
    m_FrameRate = frameRate;
    m_FrameCount = frameCount;
}

void VideoClip::AddAudioTrack(uint16_t channels, uint32_t sampleRate, const String& language)
{
    // The arrays grow together, which keeps one track number valid in all three.
    m_AudioChannelCount.PushBack(channels);
    m_AudioSampleRate.PushBack(sampleRate);
    m_AudioLanguage.push_back(language);
}

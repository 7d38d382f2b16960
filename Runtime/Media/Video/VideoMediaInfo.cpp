/*
 * Stores and copies the description of a media stream, with its audio tracks in a vector sized by
 * SetTrackCount. The track setters write only to tracks that already exist, so the count has to be
 * set before any track is filled. Copying goes through the public getters and setters, which makes
 * the order of those calls matter.
 */
#include "Runtime/Media/Video/VideoMediaInfo.h"

void VideoMediaInfo::CopyFrom(const VideoMediaInfo& other)
{
    SetFormatCode(other.GetFormatCode());
    uint32_t width = 0, height = 0;
    other.GetSize(width, height);
    SetSize(width, height);
    // This must follow SetSize, which resets the rectangle to the whole picture. For a 1920 by
    // 1088 picture showing 1920 by 1080, the reverse order would leave a height of 1088 in the
    // copy.
    SetDisplayRect(other.GetDisplayRect());
    float aspectX = 1.0f, aspectY = 1.0f;
    other.GetPixelAspect(aspectX, aspectY);
    SetPixelAspect(aspectX, aspectY);
    SetFrameRate(other.GetFrameRate());
    SetSettingWord(other.GetSettingWord());
    SetFrameCount(other.GetFrameCount());
    SetAlphaLayout(other.GetAlphaLayout());
    SetSecondSettingWord(other.GetSecondSettingWord());
    SetThirdSettingWord(other.GetThirdSettingWord());
    const uint16_t count = other.GetTrackCount();
    // Sizing comes before the loop because the setters ignore an index not below the count; a
    // fresh copy would otherwise end up without tracks.
    SetTrackCount(count);
    for (uint16_t i = 0; i < count; ++i)
    {
        SetTrackChannelCount(i, other.GetTrackChannelCount(i));
        SetTrackSampleRate(i, other.GetTrackSampleRate(i));
        SetTrackLanguage(i, other.GetTrackLanguage(i));
    }
}

// The caller owns the copy. CopyFrom does not carry the media kind, which comes from the object's
// type, so a record of another kind has to override this.
VideoMediaInfo* VideoMediaInfo::Clone() const
{
    VideoMediaInfo* copy = new VideoMediaInfo();
    copy->CopyFrom(*this);
    return copy;
}

void VideoMediaInfo::GetSize(uint32_t& width, uint32_t& height) const
{
    width = m_Width;
    height = m_Height;
}

void VideoMediaInfo::SetSize(uint32_t width, uint32_t height)
{
    m_Width = width;
    m_Height = height;
    m_DisplayRect = Rect{0, 0, int32_t(width), int32_t(height)};
}

void VideoMediaInfo::GetPixelAspect(float& x, float& y) const
{
    x = m_PixelAspect[0];
    y = m_PixelAspect[1];
}

void VideoMediaInfo::SetPixelAspect(float x, float y)
{
    m_PixelAspect[0] = x;
    m_PixelAspect[1] = y;
}

void VideoMediaInfo::SetTrackCount(uint16_t count)
{
    // Tracks below the new count keep their content, those above it are dropped, and added ones
    // start with 0 channels, rate 0 and an empty language.
    m_Tracks.resize(count);
}

void VideoMediaInfo::SetTrackChannelCount(uint16_t track, int32_t channels)
{
    if (track < m_Tracks.size())
        m_Tracks[track].channelCount = channels;
}

int32_t VideoMediaInfo::GetTrackChannelCount(uint16_t track) const
{
    return track < m_Tracks.size() ? m_Tracks[track].channelCount : 0;
}

void VideoMediaInfo::SetTrackSampleRate(uint16_t track, int32_t rate)
{
    if (track < m_Tracks.size())
        m_Tracks[track].sampleRate = rate;
}

int32_t VideoMediaInfo::GetTrackSampleRate(uint16_t track) const
{
    return track < m_Tracks.size() ? m_Tracks[track].sampleRate : 0;
}

void VideoMediaInfo::SetTrackLanguage(uint16_t track, const String& language)
{
    if (track < m_Tracks.size())
        m_Tracks[track].language = language;
}

String VideoMediaInfo::GetTrackLanguage(uint16_t track) const
{
    return track < m_Tracks.size() ? m_Tracks[track].language : String();
}

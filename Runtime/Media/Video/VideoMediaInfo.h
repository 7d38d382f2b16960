#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Media/Video/VideoMediaKind.h"

// The description of an opened media stream. Every decoder back end embeds
// one (of its own kind) and fills it while opening; the playback reads it.
class VideoMediaInfo
{
public:
    struct Rect
    {
        int32_t x = -1, y = -1, width = -1, height = -1;
    };
    struct AudioTrack
    {
        int32_t channelCount = 0;
        int32_t sampleRate = 0;
        String language;
    };

    VideoMediaInfo() = default;
    virtual ~VideoMediaInfo() = default;
    VideoMediaInfo(const VideoMediaInfo&) = default;
    VideoMediaInfo& operator=(const VideoMediaInfo&) = default;

    // Every field through the other record's getters, then its tracks.
    virtual void CopyFrom(const VideoMediaInfo& other);
    // A new record of the same kind with the same content.
    virtual VideoMediaInfo* Clone() const;

    uint32_t GetFormatCode() const { return m_FormatCode; }
    void SetFormatCode(uint32_t code) { m_FormatCode = code; }
    void GetSize(uint32_t& width, uint32_t& height) const;
    // Also makes the display rectangle (0, 0, width, height).
    void SetSize(uint32_t width, uint32_t height);
    Rect GetDisplayRect() const { return m_DisplayRect; }
    void SetDisplayRect(const Rect& rect) { m_DisplayRect = rect; }
    void GetPixelAspect(float& x, float& y) const;
    void SetPixelAspect(float x, float y);
    float GetFrameRate() const { return float(m_FrameRate); }
    void SetFrameRate(float rate) { m_FrameRate = rate; }
    // The kind of the back end that fills the record.
    virtual VideoMediaKind GetMediaKind() const { return kVideoMediaKindUnknown; }
    uint32_t GetSettingWord() const { return m_SettingWord; }
    void SetSettingWord(uint32_t word) { m_SettingWord = word; }
    uint64_t GetFrameCount() const { return m_FrameCount; }
    void SetFrameCount(uint64_t count) { m_FrameCount = count; }
    uint32_t GetAlphaLayout() const { return m_AlphaLayout; }
    void SetAlphaLayout(uint32_t layout) { m_AlphaLayout = layout; }
    uint32_t GetSecondSettingWord() const { return m_SecondSettingWord; }
    void SetSecondSettingWord(uint32_t word) { m_SecondSettingWord = word; }
    uint32_t GetThirdSettingWord() const { return m_ThirdSettingWord; }
    void SetThirdSettingWord(uint32_t word) { m_ThirdSettingWord = word; }

    // Track indices are taken as 16-bit values; getters answer 0 or an empty
    // text for an index not below the count, setters ignore it.
    void SetTrackCount(uint16_t count);
    uint16_t GetTrackCount() const { return uint16_t(m_Tracks.size()); }
    void SetTrackChannelCount(uint16_t track, int32_t channels);
    int32_t GetTrackChannelCount(uint16_t track) const;
    void SetTrackSampleRate(uint16_t track, int32_t rate);
    int32_t GetTrackSampleRate(uint16_t track) const;
    void SetTrackLanguage(uint16_t track, const String& language);
    String GetTrackLanguage(uint16_t track) const;

private:
    uint32_t m_FormatCode = 0;
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    Rect m_DisplayRect;
    float m_PixelAspect[2] = {1.0f, 1.0f};
    double m_FrameRate = 0.0;
    uint32_t m_SettingWord = 0;
    uint64_t m_FrameCount = 0;
    uint32_t m_AlphaLayout = 0;
    uint32_t m_SecondSettingWord = 1;
    uint32_t m_ThirdSettingWord = 2;
    std::vector<AudioTrack> m_Tracks;
};

// The record of a back end: the same fields under that back end's kind.
template <VideoMediaKind Kind> class VideoMediaInfoOfKind : public VideoMediaInfo
{
public:
    VideoMediaKind GetMediaKind() const override { return Kind; }
    VideoMediaInfo* Clone() const override
    {
        VideoMediaInfoOfKind* copy = new VideoMediaInfoOfKind();
        copy->CopyFrom(*this);
        return copy;
    }
};

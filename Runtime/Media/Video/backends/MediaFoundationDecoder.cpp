/*
 * Plays media through a Media Foundation source reader and turns its samples into images, colour
 * planes or float audio. Opening makes a reader from a path or a byte stream, then FinishOpen sets
 * the video output type, collects the audio streams and fills m_Info, in that order, since later
 * steps read what earlier ones set. Sequential and positioned video reads both run through
 * GetNextVideoFrameGeneric, which is given a copy routine and an optional acceptance test.
 * m_CurrentFrame counts the frames handed out, and GetAudioSamples works out from it how much
 * audio is due, so video leads and audio follows.
 */
#include "Runtime/Media/Video/backends/MediaFoundationDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Media/Video/VideoPlaneCopy.h"
#include "Runtime/Rendering/Image/Image.h"

namespace
{
// The reader counts time in 100-nanosecond units: frame 60 at 30 frames per second is 2.0 seconds,
// or position 20,000,000.
constexpr double k100nsPerSecond = 10000000.0;

// Held by the constructor while it tests and sets s_Started and fills the gamma table, which all
// instances share.
std::mutex s_StartupLock;
bool s_Started = false;
uint8_t s_GammaTable[256];
String s_FeaturePackAddress;

// Our media layer has nothing to start; the start-up keeps its message for a
// layer that could fail.
bool StartMediaFramework()
{
    return true;
}

// Raises each byte, scaled to 0..1, to a power below one, which lifts the middle tones and leaves
// both ends in place: 0 stays 0, 255 stays 255, and 128 gives 255 * 0.569 = 145 after truncation.
// The clamp keeps float rounding from pushing an entry past a byte.
void FillGammaTable()
{
    for (int i = 0; i < 256; ++i)
    {
        const float value = 255.0f * std::pow(float(i) * 0.003921569f, 0.8181818f);
        s_GammaTable[i] = uint8_t(std::clamp(int(value), 0, 255));
    }
}

String ErrorText(const char* prefix, HRESULT result)
{
    return FormatString("%s%s", prefix, MediaFoundationDecoder::FormatError(result).CStr());
}

// Rounds up to a multiple of 16 by clearing the low four bits: 1080 + 15 = 1095 becomes 1088,
// while 1088 stays 1088.
int AlignUp16(int value)
{
    return (value + 15) & ~15;
}

// What CopyRgb32Frame expects behind its void pointer. The cast there is unchecked, so a copy
// routine and its target type must be paired correctly where GetNextVideoFrameGeneric is called.
struct RGBATarget
{
    int width;
    int height;
    ImageView* image;
};

// The counterpart for CopyYv12Planes; DecodeNextPlanar has checked the three views for null before
// it fills this in.
struct PlanarTarget
{
    ImageView* y;
    ImageView* u;
    ImageView* v;
};
} // namespace

// A failed start leaves s_Started false, so the next decoder constructed tries again, and
// OpenRange refuses to open anything until a start succeeds.
MediaFoundationDecoder::MediaFoundationDecoder()
{
    std::lock_guard<std::mutex> lock(s_StartupLock);
    if (!s_Started)
    {
        s_Started = StartMediaFramework();
        if (!s_Started)
        {
            String message("Initializing Microsoft Media Foundation failed.  It seems that the Microsoft Media "
                           "Foundation is not installed on this machine or a newer version of Microsoft Media "
                           "Foundation is required.  To install the necessary libraries please install the Media "
                           "Feature Pack from ");
            message += s_FeaturePackAddress;
            message += " for your version of Windows.\n";
            ErrorString(message);
        }
    }
    FillGammaTable();
}

MediaFoundationDecoder::~MediaFoundationDecoder()
{
    Close();
}

// Out-of-range values take the nearest end, so -5 reads entry 0 and 300 reads entry 255. The table
// is filled by the constructor, so a decoder must have been built before the entries mean
// anything.
uint8_t MediaFoundationDecoder::GetGammaEntry(int value)
{
    return s_GammaTable[std::clamp(value, 0, 255)];
}

// A code without a known name is printed as a signed decimal, so failure codes, whose top bit is
// set, show up as negative numbers.
String MediaFoundationDecoder::FormatError(HRESULT result)
{
    if (const char* name = GetMFResultName(result))
        return String(name);
    return FormatString("<Unknown error %d>", int(result));
}

// The rate is a fraction, so 30000 over 1001 gives about 29.97. The denominator is tested before
// the division.
double MediaFoundationDecoder::ReadFrameRate(const MFMediaType& type)
{
    uint32_t numerator = 0, denominator = 0;
    const HRESULT result = type.GetFrameRate(numerator, denominator);
    if (!Succeeded(result) || denominator == 0)
    {
        // The call may have succeeded with a zero denominator; its own code would then print as a
        // success, so an invalid-type code is reported instead.
        ErrorString(ErrorText("Failed getting frame rate: ", Succeeded(result) ? MF_E_INVALIDMEDIATYPE : result));
        return 30.0;
    }
    return double(numerator) / double(denominator);
}

// Tracks start disabled, and GetAudioSamples refuses a disabled one. An index past the end is
// ignored.
void MediaFoundationDecoder::EnableAudioTrack(uint16_t track, bool enabled)
{
    if (track < m_AudioTracks.size())
        m_AudioTracks[track].enabled = enabled;
}

// Opens a URL or a file, whole or in part. It fails on a decoder that is already open, so Close
// has to come first. For a URL the offset and size are not used.
bool MediaFoundationDecoder::OpenRange(const char* path, uint64_t offset, uint64_t size, char mode,
                                       const VideoMediaInfo* requested)
{
    // Writing is not a way of playing: w opens nothing.
    if (m_Ready || path == nullptr || *path == '\0' || mode != kOpenModeRead || !s_Started)
        return false;
    const bool url = std::strstr(path, "://") != nullptr;
    m_Path = url ? String(path) : ResolvePath(String(path));
    m_Reader.reset();
    // The layout has to be known before FinishOpen: it decides between RGB32 and YV12 output and
    // whether the frame width is halved.
    m_Info.SetAlphaLayout(requested != nullptr ? requested->GetAlphaLayout() : 0);
    const uint64_t fileLength = url ? 0 : GetFileLength(m_Path);
    // A byte stream is needed just for a true part of a file. Offset 0 with size 0, or with the
    // file's exact length, goes straight to the path; offset 4096 goes through the range stream.
    if (!url && (offset != 0 || (size != 0 && size != fileLength)))
    {
        if (fileLength == 0)
            return false;
        m_ByteStream = std::make_shared<MFRangeByteStream>();
        if (!m_ByteStream->Open(m_Path.CStr(), offset, size))
        {
            m_ByteStream.reset();
            return false;
        }
        if (!OpenReader(MFSourceReader::CreateFromByteStream(m_ByteStream, m_Reader), true))
            return false;
    }
    else if (!OpenReader(MFSourceReader::CreateFromURL(m_Path.CStr(), m_Reader), false))
        return false;
    // Gamma is applied to files whose extension comes back as mov, and only CopyRgb32Frame applies
    // it; planar output is left alone.
    m_ApplyGamma = std::strcmp(GetVideoPathExtension(m_Path.CStr()).CStr(), "mov") == 0;
    return FinishOpen(requested);
}

// Takes ownership of the source. There is no path to take an extension from, so gamma stays off.
bool MediaFoundationDecoder::OpenSource(std::unique_ptr<VideoByteSource> source, const VideoMediaInfo* requested)
{
    if (m_Ready || !source)
        return false;
    m_Info.SetAlphaLayout(requested != nullptr ? requested->GetAlphaLayout() : 0);
    m_ByteStream = std::make_shared<MFRangeByteStream>();
    m_ByteStream->Adopt(std::move(source));
    m_ApplyGamma = false;
    return OpenReader(MFSourceReader::CreateFromByteStream(m_ByteStream, m_Reader), true) && FinishOpen(requested);
}

// Checks the result of creating a reader. On failure it drops both reader and stream, because
// Close does nothing while m_Ready is false and would not clear them. Only byte-stream failures
// are logged.
bool MediaFoundationDecoder::OpenReader(HRESULT result, bool byteRange)
{
    if (Succeeded(result))
        return true;
    if (byteRange)
        ErrorString(ErrorText("MFCreateSourceFromByteStream failed: ", result));
    m_Reader.reset();
    m_ByteStream.reset();
    return false;
}

// Audio streams are collected before ReadVideoProperties, which writes the track count and the
// per-track formats from m_AudioTracks.
bool MediaFoundationDecoder::FinishOpen(const VideoMediaInfo*)
{
    if (!SetVideoOutputFormat() || !InitAudioStreams())
    {
        m_Reader.reset();
        m_ByteStream.reset();
        m_AudioTracks.clear();
        return false;
    }
    ReadVideoProperties();
    m_FrameCount = int64_t(m_Info.GetFrameCount());
    m_State = kOpenModeRead;
    m_CurrentFrame = 0;
    m_CurrentTime = 0.0;
    // Set at the end, so a decoder whose open failed stays closed and can be opened again.
    m_Ready = true;
    return true;
}

// Layouts 0 and 1 ask for RGB32, higher ones for YV12. DecodeNextRGBA and DecodeNextPlanar
// therefore each suit the output chosen here.
bool MediaFoundationDecoder::SetVideoOutputFormat()
{
    MFMediaType type;
    type.major = MFMajorType::kVideo;
    type.subtype = m_Info.GetAlphaLayout() <= 1 ? MFSubtype::kRGB32 : MFSubtype::kYV12;
    return Succeeded(m_Reader->SetCurrentMediaType(MFSourceReader::kFirstVideoStream, type)) &&
           Succeeded(m_Reader->SetStreamSelection(MFSourceReader::kFirstVideoStream, true));
}

// Walks every stream and its native types until the reader reports an invalid stream number, which
// is the normal end and not an error. Running out of types moves on to the next stream.
bool MediaFoundationDecoder::InitAudioStreams()
{
    m_AudioTracks.clear();
    for (uint32_t stream = 0;; ++stream)
        for (uint32_t typeIndex = 0;; ++typeIndex)
        {
            MFMediaType native;
            const HRESULT result = m_Reader->GetNativeMediaType(stream, typeIndex, native);
            if (result == MF_E_NO_MORE_TYPES)
                break;
            if (result == MF_E_INVALIDSTREAMNUMBER)
                return true;
            if (!Succeeded(result))
            {
                ErrorString(ErrorText("InitAudioStreams failed: ", result));
                return false;
            }
            if (native.major != MFMajorType::kAudio)
                continue;
            MFMediaType wanted;
            wanted.major = MFMajorType::kAudio;
            wanted.subtype = MFSubtype::kFloat;
            // A stream that cannot be delivered as float is left out and the open goes on. A
            // track's number is its place in m_AudioTracks, not the reader's stream number: with
            // video on stream 0 and audio on stream 1, track 0 has streamIndex 1.
            if (Succeeded(m_Reader->SetCurrentMediaType(stream, wanted)) &&
                Succeeded(m_Reader->SetStreamSelection(stream, true)))
                m_AudioTracks.push_back(AudioTrack{0, uint16_t(stream), false});
        }
}

bool MediaFoundationDecoder::ReadVideoProperties()
{
    MFMediaType type;
    HRESULT result = m_Reader->GetCurrentMediaType(MFSourceReader::kFirstVideoStream, type);
    if (!Succeeded(result))
    {
        ErrorString(ErrorText("GetCurrentMediaType failed: ", result));
        return false;
    }
    uint32_t width = 0, height = 0;
    result = type.GetFrameSize(width, height);
    if (!Succeeded(result))
    {
        ErrorString(ErrorText("Failed getting video resolution: ", result));
        return false;
    }
    // The whole frame is the display area: our layer reports no apertures.
    uint32_t aspectNumerator = 1, aspectDenominator = 1;
    if (!Succeeded(type.GetPixelAspect(aspectNumerator, aspectDenominator)) || aspectDenominator == 0)
        aspectNumerator = aspectDenominator = 1;
    // Side-by-side alpha puts colour in the left half and alpha in the right, so a 3840-pixel
    // source is reported as 1920 wide. The copy routines double m_Width again to get the source
    // width.
    m_Width = int(SideBySideAlpha() ? width / 2 : width);
    m_Height = int(height);
    m_Info.SetSize(uint32_t(m_Width), uint32_t(m_Height));
    m_Info.SetPixelAspect(float(aspectNumerator), float(aspectDenominator));
    m_Info.SetFormatCode(1);
    m_Info.SetSettingWord(0);
    m_FrameRate = ReadFrameRate(type);
    m_Info.SetFrameRate(float(m_FrameRate));
    int64_t duration = 0;
    // Duration in 100-nanosecond units times the rate: 100,000,000 units at 30 frames per second
    // is 10 seconds, so 300 frames. An unknown duration counts as 0 frames.
    const int64_t frames = Succeeded(m_Reader->GetPresentationDuration(duration))
                               ? int64_t(double(duration) * m_FrameRate / k100nsPerSecond)
                               : 0;
    m_Info.SetFrameCount(uint64_t(std::max<int64_t>(frames, 0)));
    m_Info.SetTrackCount(uint16_t(m_AudioTracks.size()));
    for (size_t i = 0; i < m_AudioTracks.size(); ++i)
    {
        MFMediaType audio;
        result = m_Reader->GetCurrentMediaType(m_AudioTracks[i].streamIndex, audio);
        if (!Succeeded(result))
        {
            ErrorString(ErrorText("GetCurrentMediaType (audio) failed: ", result));
            // One track with an unreadable type does not stop the others from being filled in.
            continue;
        }
        uint32_t channels = 0, rate = 0;
        result = audio.GetChannels(channels);
        if (!Succeeded(result))
            ErrorString(ErrorText("Getting numbrer of audio channels failed: ", result));
        result = audio.GetSampleRate(rate);
        if (!Succeeded(result))
            WarningString(ErrorText("Getting audio sample rate failed: ", result));
        m_Info.SetTrackChannelCount(uint16_t(i), int32_t(channels));
        m_Info.SetTrackSampleRate(uint16_t(i), int32_t(rate));
    }
    return true;
}

// The shared read loop: it pulls samples until one passes the test, copies it and moves the
// counters on by one frame. A null test accepts the first sample that arrives.
bool MediaFoundationDecoder::GetNextVideoFrameGeneric(CopyRoutine copy, void* target, AcceptTest accept,
                                                      VideoDecodedFrameInfo* info)
{
    if (!IsReady())
        return false;
    std::unique_ptr<MFSample> sample;
    for (;;)
    {
        uint32_t flags = 0;
        const HRESULT result = m_Reader->ReadSample(MFSourceReader::kFirstVideoStream, flags, sample);
        if (!Succeeded(result))
        {
            ErrorString(ErrorText("GetNextVieoFrameGeneric ReadSample failed: ", result));
            // Without a reader IsReady is false, so later reads fail at once. m_Ready stays true,
            // so Close still releases the rest.
            if ((flags & kMFSourceReaderError) != 0)
                m_Reader.reset();
            return false;
        }
        // The end of the stream is a success that writes no pixels: the target keeps its contents
        // and info names the last frame, 299 for a count of 300.
        if ((flags & kMFSourceReaderEndOfStream) != 0)
        {
            if (info != nullptr)
                *info = VideoDecodedFrameInfo{m_FrameCount - 1, GetTimeOfFrame(m_FrameCount - 1)};
            return true;
        }
        if (!sample)
            continue;
        if (accept != nullptr && !(this->*accept)(*sample))
            continue;
        break;
    }
    const bool copied = (this->*copy)(*sample, target);
    // The sample goes back to the reader before the copy's result is looked at, so a failed copy
    // returns it too. Nothing may use the sample after this.
    m_Reader->RecycleSample(MFSourceReader::kFirstVideoStream, std::move(sample));
    if (!copied)
        return false;
    if (info != nullptr)
        *info = VideoDecodedFrameInfo{m_CurrentFrame, m_CurrentTime};
    // The time moves on by one nominal frame, not by the sample's own time stamp. A failed copy
    // returns earlier and leaves both counters as they were.
    ++m_CurrentFrame;
    m_CurrentTime += 1.0 / m_FrameRate;
    return true;
}

// Builds a tightly packed RGBA image from the sample and lets BlitImage convert it to the target's
// size and format.
bool MediaFoundationDecoder::CopyRgb32Frame(const MFSample& sample, void* target)
{
    const RGBATarget& out = *static_cast<const RGBATarget*>(target);
    const int height = m_Height;
    // A 4:2:0 picture (a reader asked for planes) is no RGB frame.
    if (height <= 0 || m_Width <= 0 || sample.HasPlanes())
        return false;
    // The row length is derived from the buffer size, whose height is taken as padded to 16 rows:
    // for 1920x1080, 8,355,840 bytes / 1088 rows = 7680, exactly 1920 * 4. A shorter row is
    // refused, as the loops below would read past it.
    const size_t stride = sample.buffer.size() / size_t(AlignUp16(height));
    const int sourceWidth = SideBySideAlpha() ? m_Width * 2 : m_Width;
    if (stride < size_t(sourceWidth) * 4)
        return false;
    Image packed(m_Width, height, kTexFormatRGBA32);
    uint8_t* write = packed.GetData();
    // From the last source row upwards: the image's rows go bottom first.
    for (int row = height - 1; row >= 0; --row)
    {
        const uint8_t* source = sample.buffer.data() + size_t(row) * stride;
        for (int x = 0; x < m_Width; ++x, write += 4)
        {
            const uint8_t* pixel = source + x * 4;
            // Source pixels lie blue, green, red, so index 2 - c swaps them into red, green, blue.
            for (int c = 0; c < 3; ++c)
                write[c] = m_ApplyGamma ? s_GammaTable[pixel[2 - c]] : pixel[2 - c];
            // Alpha is the first byte of the matching pixel in the right half, m_Width pixels
            // further on; without that half the image is opaque.
            write[3] = SideBySideAlpha() ? source[(x + m_Width) * 4] : 255;
        }
    }
    return out.image->BlitImage(packed, kImageBlitConvert);
}

// Copies the three planes, flipped, either from planes inside the sample or from one contiguous
// buffer. With side-by-side alpha the full double width is copied and the halves are not
// separated.
bool MediaFoundationDecoder::CopyYv12Planes(const MFSample& sample, void* target)
{
    const PlanarTarget& out = *static_cast<const PlanarTarget*>(target);
    const int width = SideBySideAlpha() ? m_Width * 2 : m_Width;
    const int height = m_Height;
    const int paddedHeight = AlignUp16(height);
    if (height <= 0 || width <= 0)
        return false;
    // Starts at the last row and steps backwards, so rows are written bottom first: 1080 rows of
    // stride 1920 begin at byte 1079 * 1920. The stride is cast to a signed type before it is
    // negated, since an unsigned one would wrap.
    const auto flipped = [](const uint8_t* start, size_t stride, int w, int h) {
        return VideoPlane{start + (h - 1) * ptrdiff_t(stride), -ptrdiff_t(stride), w, h};
    };
    const int chromaWidth = width / 2, chromaHeight = height / 2;
    const auto copy = [&](const MFSample::Plane& y, const MFSample::Plane& u, const MFSample::Plane& v)
    {
        CopyPlaneInto(flipped(y.data, size_t(y.stride), width, height), *out.y, 0);
        CopyPlaneInto(flipped(u.data, size_t(u.stride), chromaWidth, chromaHeight), *out.u, 0);
        CopyPlaneInto(flipped(v.data, size_t(v.stride), chromaWidth, chromaHeight), *out.v, 0);
        return true;
    };
    // A picture read in place: its planes as the decoder left them.
    if (sample.HasPlanes())
        return sample.width >= width && sample.height >= height && copy(sample.y, sample.u, sample.v);
    // YV12 takes one and a half bytes per pixel, so the luma stride is two thirds of the bytes per
    // padded row: 3,133,440 bytes for 1920x1080 give 6,266,880 / 1088 / 3 = 1920.
    const size_t lumaStride = 2 * sample.buffer.size() / size_t(paddedHeight) / 3;
    const size_t chromaStride = lumaStride / 2;
    // Every plane must lie inside the buffer.
    const size_t lumaBytes = lumaStride * size_t(paddedHeight);
    const size_t chromaBytes = chromaStride * size_t(paddedHeight / 2);
    if (lumaStride < size_t(width) || lumaBytes + 2 * chromaBytes > sample.buffer.size())
        return false;
    const uint8_t* base = sample.buffer.data();
    const int luma = int(lumaStride), chroma = int(chromaStride);
    // In a YV12 buffer V follows luma and U comes last, while the lambda takes Y, U, V; hence the
    // larger offset is passed first.
    return copy({base, luma}, {base + lumaBytes + chromaBytes, chroma}, {base + lumaBytes, chroma});
}

// After a seek the reader may resume well before the target. Samples more than one second early
// are refused: for a target of 5 s, one at 3.9 s is skipped and one at 4.0 s is taken. After ten
// refusals the next sample is accepted whatever its time, which bounds the wait.
bool MediaFoundationDecoder::AcceptSampleNearTarget(const MFSample& sample)
{
    if (sample.time + int64_t(k100nsPerSecond) < m_TargetTime && m_RefusedSamples < 10)
    {
        ++m_RefusedSamples;
        return false;
    }
    m_AcceptedTime = sample.time;
    return true;
}

// A source that seeks slowly counts as one that cannot seek. canSeek is written only when the call
// succeeds.
bool MediaFoundationDecoder::QueryCanSeek(bool& canSeek) const
{
    uint32_t characteristics = 0;
    if (m_Reader == nullptr || !Succeeded(m_Reader->GetCharacteristics(characteristics)))
        return false;
    canSeek = (characteristics & kMFMediaSourceCanSeek) != 0 && (characteristics & kMFMediaSourceHasSlowSeek) == 0;
    return true;
}

// Seeks where the source allows it, then reads with the acceptance test. Without seeking it reads
// on from the present position.
bool MediaFoundationDecoder::ReadFrameAt(int64_t frame, ImageView* target, VideoDecodedFrameInfo* info)
{
    bool canSeek = false;
    if (!IsReady() || target == nullptr || !QueryCanSeek(canSeek))
        return false;
    m_TargetTime = int64_t(double(frame) / m_FrameRate * k100nsPerSecond);
    if (canSeek && frame >= 0 && !Succeeded(m_Reader->SetCurrentPosition(m_TargetTime)))
        return false;
    m_RefusedSamples = 0;
    // Stands in as the reported time if the stream ends before a sample is accepted.
    m_AcceptedTime = m_TargetTime;
    RGBATarget out{m_Width, m_Height, target};
    VideoDecodedFrameInfo ignored;
    if (!GetNextVideoFrameGeneric(&MediaFoundationDecoder::CopyRgb32Frame, &out,
                                  &MediaFoundationDecoder::AcceptSampleNearTarget, &ignored))
        return false;
    const double time = double(m_AcceptedTime) / k100nsPerSecond;
    if (info != nullptr)
        *info = VideoDecodedFrameInfo{frame, time};
    // Overrides the counters that GetNextVideoFrameGeneric moved, so the next sequential read
    // continues after the requested frame.
    m_CurrentFrame = frame + 1;
    m_CurrentTime = time + 1.0 / m_FrameRate;
    return true;
}

// The first frame is a positioned read, which takes a seekable source back to its start; later
// ones just read on.
bool MediaFoundationDecoder::DecodeNext(ImageView* image)
{
    if (m_CurrentFrame == 0)
        return ReadFrameAt(0, image, nullptr);
    return DecodeNextRGBA(image, nullptr);
}

bool MediaFoundationDecoder::SeekToFrameAndDecode(int64_t frame, ImageView* image)
{
    return ReadFrameAt(frame, image, nullptr);
}

bool MediaFoundationDecoder::SeekToTimeAndDecode(double time, ImageView* image)
{
    // The time is cut down to a whole frame: 1.99 s at 30 frames per second is 59.7, so frame 59.
    return ReadFrameAt(GetFrameAtTime(time), image, nullptr);
}

bool MediaFoundationDecoder::DecodeNextRGBA(ImageView* image, VideoDecodedFrameInfo* info)
{
    if (image == nullptr)
        return false;
    RGBATarget out{m_Width, m_Height, image};
    return GetNextVideoFrameGeneric(&MediaFoundationDecoder::CopyRgb32Frame, &out, nullptr, info);
}

bool MediaFoundationDecoder::DecodeNextPlanar(ImageView* y, ImageView* u, ImageView* v, VideoDecodedFrameInfo* info)
{
    if (y == nullptr || u == nullptr || v == nullptr)
        return false;
    PlanarTarget out{y, u, v};
    return GetNextVideoFrameGeneric(&MediaFoundationDecoder::CopyYv12Planes, &out, nullptr, info);
}

// Moves the position without decoding. A source that cannot seek reports success and keeps its
// position and counters.
bool MediaFoundationDecoder::SeekToFrame(int64_t frame)
{
    bool canSeek = false;
    if (m_State != kOpenModeRead || !m_Ready || !QueryCanSeek(canSeek))
        return false;
    if (!canSeek)
        return true;
    const int64_t position = int64_t(double(frame) / m_FrameRate * k100nsPerSecond);
    if (!Succeeded(m_Reader->SetCurrentPosition(position)))
        return false;
    m_CurrentFrame = frame;
    m_CurrentTime = double(position) / k100nsPerSecond;
    // Restates the audio already delivered as if playback had reached this frame: at 48000 Hz
    // stereo and 30 frames per second, frame 90 gives 1600 * 90 * 2 = 288,000 values.
    for (size_t i = 0; i < m_AudioTracks.size(); ++i)
    {
        const double rate = double(m_Info.GetTrackSampleRate(uint16_t(i)));
        m_AudioTracks[i].delivered =
            int64_t(rate / m_FrameRate * double(frame)) * m_Info.GetTrackChannelCount(uint16_t(i));
    }
    return true;
}

// Appends audio to the buffer until the track has caught up with the video. Whole samples are
// appended, so it may overshoot, and the surplus counts towards the next call.
bool MediaFoundationDecoder::GetAudioSamples(uint16_t track, DynamicArray<float>& buffer)
{
    if (!IsReady() || track >= m_AudioTracks.size() || !m_AudioTracks[track].enabled)
        return false;
    AudioTrack& audio = m_AudioTracks[track];
    const int64_t channels = m_Info.GetTrackChannelCount(track);
    // Rounded up so that a fractional rate does not fall short: 44100 Hz at 29.97 frames per
    // second is about 1471.5, so 1472 per channel and frame.
    const int64_t perFrame = int64_t(std::ceil(double(m_Info.GetTrackSampleRate(track)) / m_FrameRate));
    const int64_t wanted = m_CurrentFrame * (channels * perFrame);
    while (audio.delivered < wanted)
    {
        uint32_t flags = 0;
        std::unique_ptr<MFSample> sample;
        if (!Succeeded(m_Reader->ReadSample(audio.streamIndex, flags, sample)) || !sample ||
            (flags & (kMFSourceReaderEndOfStream | kMFSourceReaderMediaTypeChanged)) != 0)
            break;
        const size_t count = sample->buffer.size() / sizeof(float);
        const size_t start = buffer.Size();
        buffer.Resize(start + count);
        std::memcpy(buffer.Data() + start, sample->buffer.data(), count * sizeof(float));
        audio.delivered += int64_t(count);
    }
    return audio.delivered >= wanted || !buffer.Empty();
}

// Returns the decoder to its unopened state, so it can be opened again. Closing twice is harmless,
// as the second call finds m_Ready false.
bool MediaFoundationDecoder::Close()
{
    if (!m_Ready)
        return true;
    // The reader is released before the byte stream it was created from is closed.
    m_Reader.reset();
    m_AudioTracks.clear();
    if (m_ByteStream)
        m_ByteStream->Close();
    m_ByteStream.reset();
    m_Path = String();
    m_State = 255;
    m_Ready = false;
    m_Info = VideoMediaInfoOfKind<kVideoMediaKindMediaFoundation>();
    return true;
}

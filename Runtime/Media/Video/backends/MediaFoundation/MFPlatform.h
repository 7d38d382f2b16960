#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "Runtime/Media/Video/VideoByteSource.h"

// A small layer of our own shaped like the platform's media framework as the
// Media Foundation decoder calls it (result codes, media types, samples, a
// byte stream and a source reader), served by FFmpeg. FFmpeg opens nothing
// itself: every byte comes through a VideoByteSource, no protocol is allowed
// and nested opens are refused.
using HRESULT = int32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = HRESULT(0x80004005u);
constexpr HRESULT E_POINTER = HRESULT(0x80004003u);
constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001u);
constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057u);
constexpr HRESULT MF_E_UNSUPPORTED_BYTESTREAM_TYPE = HRESULT(0xC00D36C4u);
constexpr HRESULT MF_E_NO_MORE_TYPES = HRESULT(0xC00D36B9u);
constexpr HRESULT MF_E_INVALIDSTREAMNUMBER = HRESULT(0xC00D36B3u);
constexpr HRESULT MF_E_ATTRIBUTENOTFOUND = HRESULT(0xC00D36E6u);
constexpr HRESULT MF_E_INVALIDMEDIATYPE = HRESULT(0xC00D36B4u);

inline bool Succeeded(HRESULT result)
{
    return result >= 0;
}

enum class MFMajorType
{
    kNone,
    kVideo,
    kAudio
};

enum class MFSubtype
{
    kNone,
    kRGB32,  // B, G, R, X bytes
    kYV12,   // Y, then V, then U planes
    kFloat,  // interleaved 32-bit float audio
    kNative, // the stream's coded format
};

// The attributes of a media type the decoder reads; absent ones answer
// MF_E_ATTRIBUTENOTFOUND.
struct MFMediaType
{
    MFMajorType major = MFMajorType::kNone;
    MFSubtype subtype = MFSubtype::kNone;
    bool hasFrameSize = false;
    uint32_t width = 0, height = 0;
    bool hasFrameRate = false;
    uint32_t frameRateNumerator = 0, frameRateDenominator = 0;
    bool hasPixelAspect = false;
    uint32_t aspectNumerator = 1, aspectDenominator = 1;
    bool hasChannels = false;
    uint32_t channels = 0;
    bool hasSampleRate = false;
    uint32_t sampleRate = 0;

    HRESULT GetFrameSize(uint32_t& w, uint32_t& h) const;
    HRESULT GetFrameRate(uint32_t& numerator, uint32_t& denominator) const;
    HRESULT GetPixelAspect(uint32_t& numerator, uint32_t& denominator) const;
    HRESULT GetChannels(uint32_t& count) const;
    HRESULT GetSampleRate(uint32_t& rate) const;
};

struct AVFrame;

// One decoded sample: its time (100-nanosecond units) and one contiguous
// buffer, or, for a 4:2:0 picture already of the asked size, its three planes
// read where the decoder left them (a two-dimensional buffer: the sample holds
// the decoded picture until it is given back or destroyed; the buffer is then
// not written).
struct MFSample
{
    struct Plane
    {
        const uint8_t* data = nullptr;
        int stride = 0;
    };

    MFSample() = default;
    ~MFSample();
    MFSample(const MFSample&) = delete;
    MFSample& operator=(const MFSample&) = delete;

    bool HasPlanes() const { return picture != nullptr; }

    int64_t time = 0;
    std::vector<uint8_t> buffer;
    Plane y, u, v;
    int width = 0, height = 0;
    AVFrame* picture = nullptr;
};

// The byte stream over a byte range of a file (readable and seekable).
class MFRangeByteStream
{
public:
    static constexpr uint32_t kCapabilities = 5;

    bool Open(const char* path, uint64_t offset, uint64_t size);
    // Takes an open source (a download, or a test's own).
    void Adopt(std::unique_ptr<VideoByteSource> source) { m_Source = std::move(source); }
    HRESULT GetCapabilities(uint32_t* capabilities) const;
    HRESULT GetLength(uint64_t* length) const;
    HRESULT GetCurrentPosition(uint64_t* position) const;
    HRESULT SetCurrentPosition(uint64_t position);
    HRESULT IsEndOfStream(bool* end) const;
    HRESULT Read(uint8_t* buffer, uint32_t count, uint32_t* read);
    HRESULT Seek(int origin, int64_t offset, uint64_t* position);
    HRESULT Flush() const { return m_Closed ? E_FAIL : S_OK; }
    HRESULT Close();
    bool IsClosed() const { return m_Closed; }

private:
    std::unique_ptr<VideoByteSource> m_Source;
    bool m_Closed = false;
};

struct MFReaderState;

// Flags of ReadSample.
enum : uint32_t
{
    kMFSourceReaderError = 1,
    kMFSourceReaderEndOfStream = 2,
    kMFSourceReaderMediaTypeChanged = 0x20,
};

// Characteristics of the media source.
enum : uint32_t
{
    kMFMediaSourceCanSeek = 2,
    kMFMediaSourceHasSlowSeek = 8,
};

// The source reader over FFmpeg: streams by index, their native and current
// types, selection, decoded samples, positioning.
class MFSourceReader
{
public:
    static constexpr uint32_t kFirstVideoStream = 0xFFFFFFFC;

    ~MFSourceReader();

    // MF_E_UNSUPPORTED_BYTESTREAM_TYPE when no container is recognised.
    static HRESULT CreateFromByteStream(std::shared_ptr<MFRangeByteStream> stream,
                                        std::unique_ptr<MFSourceReader>& reader);
    // A local path is read through a file source, http and https through a
    // download; any other "://" address opens nothing.
    static HRESULT CreateFromURL(const char* url, std::unique_ptr<MFSourceReader>& reader);

    HRESULT GetNativeMediaType(uint32_t stream, uint32_t typeIndex, MFMediaType& type) const;
    HRESULT GetCurrentMediaType(uint32_t stream, MFMediaType& type) const;
    HRESULT SetCurrentMediaType(uint32_t stream, const MFMediaType& type);
    HRESULT SetStreamSelection(uint32_t stream, bool selected);
    // The next sample of the stream; no sample with flags at the end or on an error.
    HRESULT ReadSample(uint32_t stream, uint32_t& flags, std::unique_ptr<MFSample>& sample);
    // Gives a read sample back: the stream's next one reuses its buffer.
    void RecycleSample(uint32_t stream, std::unique_ptr<MFSample> sample);
    HRESULT SetCurrentPosition(int64_t time100ns);
    HRESULT GetPresentationDuration(int64_t& duration100ns) const;
    HRESULT GetCharacteristics(uint32_t& characteristics) const;

private:
    MFSourceReader();
    int ResolveStream(uint32_t stream) const;

    std::unique_ptr<MFReaderState> m_State;
};

// The text of a result code.
const char* GetMFResultName(HRESULT result);

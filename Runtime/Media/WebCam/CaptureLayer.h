#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Media/ComResults.h"

// The capture layer the webcam back end builds its graphs over: a device
// enumerator, the capture source of one device with its stream configuration,
// the graph objects (builder, graph, media control, sample grabber, null
// renderer) and an optional crossbar. The system's devices are served through
// V4L2; tests and the player's test setting choose a fake device.
// Results are COM-shaped: negative is a failure.
using CaptureResult = ComResult;
constexpr CaptureResult kCaptureNotFound = int32_t(0x80040216u);
constexpr CaptureResult kCaptureTypeNotAccepted = int32_t(0x8004022Au);

constexpr uint32_t CaptureFourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}
// Media subtypes: 32-bit blue, green, red, ignored; packed YUV 4:2:2; motion JPEG.
constexpr uint32_t kCaptureSubtypeRGB32 = CaptureFourCC('B', 'G', 'R', 'X');
constexpr uint32_t kCaptureSubtypeYUY2 = CaptureFourCC('Y', 'U', 'Y', 'V');
constexpr uint32_t kCaptureSubtypeMJPG = CaptureFourCC('M', 'J', 'P', 'G');

enum class CaptureMajorType : uint32_t
{
    kNone,
    kVideo,
    kInterleaved
};

// A media type with its video-info header folded in.
struct CaptureMediaType
{
    CaptureMajorType majorType = CaptureMajorType::kNone;
    uint32_t subtype = 0;
    bool videoInfoFormat = false;
    uint32_t sampleSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    int64_t averageTimePerFrame = 0;
};

// One capability of a stream configuration, laid out as the system's 128-byte
// record. Frame intervals are in 100-nanosecond units.
struct VideoStreamConfigCaps
{
    uint8_t formatType[16];
    uint32_t videoStandard;
    int32_t inputSizeX, inputSizeY;
    int32_t minCroppingSizeX, minCroppingSizeY, maxCroppingSizeX, maxCroppingSizeY;
    int32_t cropGranularityX, cropGranularityY, cropAlignX, cropAlignY;
    int32_t minOutputSizeX, minOutputSizeY, maxOutputSizeX, maxOutputSizeY;
    int32_t outputGranularityX, outputGranularityY;
    int32_t stretchTapsX, stretchTapsY, shrinkTapsX, shrinkTapsY;
    int64_t minFrameInterval, maxFrameInterval;
    int32_t minBitsPerSecond, maxBitsPerSecond;
};
static_assert(sizeof(VideoStreamConfigCaps) == 128);
constexpr int kVideoStreamConfigCapsSize = 128;

// A video-info type of the subtype and size, at the fastest frame time of the capability.
inline CaptureMediaType MakeCaptureMediaType(uint32_t subtype, int32_t width, int32_t height, int64_t frameTime)
{
    CaptureMediaType type;
    type.majorType = CaptureMajorType::kVideo;
    type.subtype = subtype;
    type.videoInfoFormat = true;
    type.width = width;
    type.height = height;
    type.averageTimePerFrame = frameTime;
    return type;
}

// What the sample grabber calls on the streaming thread for every sample.
class CaptureSampleCallback
{
public:
    virtual ~CaptureSampleCallback() = default;
    virtual CaptureResult SampleCB(double sampleTime, const uint8_t* data, size_t length) = 0;
};

enum class CapturePinCategory
{
    kCapture,
    kPreview
};

// Physical connector types of a crossbar's pins.
enum CapturePhysicalConnector : int
{
    kCaptureConnectorTuner = 1,
    kCaptureConnectorComposite = 2,
    kCaptureConnectorSVideo = 3,
    kCaptureConnectorIEEE1394 = 10,
    kCaptureConnectorUSB = 11,
    kCaptureConnectorVideoDecoder = 12
};

class CaptureCrossbar
{
public:
    virtual ~CaptureCrossbar() = default;
    virtual CaptureResult GetPinCounts(int& outputs, int& inputs) = 0;
    virtual CaptureResult GetPinType(bool input, int pin, int& physicalType) = 0;
    virtual CaptureResult Route(int output, int input) = 0;
};

// The capture source of one device and what the graph does with it.
class CaptureSource
{
public:
    virtual ~CaptureSource() = default;
    // Whether the source has a stream configuration on a pin of the category.
    virtual bool HasStreamConfig(CapturePinCategory category) = 0;
    virtual CaptureResult GetNumberOfCapabilities(int& count, int& size) = 0;
    virtual CaptureResult GetStreamCaps(int index, CaptureMediaType& type, VideoStreamConfigCaps& caps) = 0;
    virtual CaptureResult GetFormat(CaptureMediaType& type) = 0;
    virtual CaptureResult SetFormat(const CaptureMediaType& type) = 0;
    // The crossbar upstream of the source; null without one (webcams).
    virtual CaptureCrossbar* FindCrossbar() = 0;
    // Connects the source to a grabber of the type (RGB32) and a null renderer.
    virtual CaptureResult RenderStream(const CaptureMediaType& grabberType) = 0;
    // Starts delivering samples of the grabber's type to the callback on a thread of the source.
    virtual CaptureResult Run(CaptureSampleCallback* callback) = 0;
    virtual CaptureResult Pause() = 0;
    // Stops the thread; no callback runs after it returns.
    virtual CaptureResult Stop() = 0;
};

// A device as the enumerator lists it, UTF-8.
struct CaptureMoniker
{
    std::string friendlyName;
    std::string devicePath;
    bool propertyBagBinds = true;
};

// The graph objects the back end creates by class.
enum class CaptureObjectClass
{
    kCaptureGraphBuilder,
    kFilterGraph,
    kMediaControl,
    kSampleGrabber,
    kNullRenderer,
    kMediaFilter
};

class CaptureLayerInterface
{
public:
    virtual ~CaptureLayerInterface() = default;
    // The layer's per-process start and stop (COM start and stop).
    virtual CaptureResult Initialize() = 0;
    virtual void Uninitialize() = 0;
    // The video input devices in the system's order.
    virtual void EnumerateVideoInputDevices(std::vector<CaptureMoniker>& monikers) = 0;
    virtual CaptureResult CreateObject(CaptureObjectClass objectClass) = 0;
    virtual CaptureResult BindSource(const std::string& devicePath, std::unique_ptr<CaptureSource>& source) = 0;
};

// No capture: no device is listed and nothing can be created.
class NullCaptureLayerInterface final : public CaptureLayerInterface
{
public:
    CaptureResult Initialize() override { return kComOk; }
    void Uninitialize() override {}
    void EnumerateVideoInputDevices(std::vector<CaptureMoniker>& monikers) override { monikers.clear(); }
    CaptureResult CreateObject(CaptureObjectClass) override { return kComClassNotRegistered; }
    CaptureResult BindSource(const std::string&, std::unique_ptr<CaptureSource>&) override { return kCaptureNotFound; }
};

// The layer the back end uses; the media area installs V4L2's.
Seam<CaptureLayerInterface>& CaptureLayerSeam();
CaptureLayerInterface& GetV4L2CaptureLayer();

// Converters of device frames to 32-bit blue, green, red, ignored rows;
// false when the bytes do not make a whole frame of the size.
bool ConvertYuyvToBgrx(const uint8_t* source, size_t length, int width, int height, uint8_t* destination);
bool DecodeMjpegToBgrx(const uint8_t* source, size_t length, int width, int height, uint8_t* destination);

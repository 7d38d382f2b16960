// The capture layer over V4L2: every /dev/video* node that captures video is a
// device; its formats, frame sizes and intervals become the stream
// configuration's capabilities; a running source streams mmap buffers on a
// thread of its own and hands each frame to the grabber as 32-bit rows.
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

#include "Runtime/Media/WebCam/CaptureLayer.h"

namespace
{
// A signal can interrupt an ioctl before it has done its work, so EINTR repeats the call. Any
// other failure returns -1 with errno intact, which Stream relies on to recognise a lost device.
int RetryIoctl(int fd, unsigned long request, void* argument)
{
    int result;
    do
        result = ioctl(fd, request, argument);
    while (result == -1 && errno == EINTR);
    return result;
}

// The pixel formats the layer converts, with their media subtypes.
const struct
{
    uint32_t pixelFormat;
    uint32_t subtype;
} kFormats[] = {{V4L2_PIX_FMT_XBGR32, kCaptureSubtypeRGB32},
                {V4L2_PIX_FMT_BGR32, kCaptureSubtypeRGB32},
                {V4L2_PIX_FMT_YUYV, kCaptureSubtypeYUY2},
                {V4L2_PIX_FMT_MJPEG, kCaptureSubtypeMJPG}};

// Returns 0 for a format the layer cannot convert; ReadCapabilities skips such formats and
// RenderStream refuses them.
uint32_t SubtypeOfPixelFormat(uint32_t pixelFormat)
{
    for (const auto& format : kFormats)
        if (format.pixelFormat == pixelFormat)
            return format.subtype;
    return 0;
}

// The first matching row wins, so RGB32 maps back to V4L2_PIX_FMT_XBGR32 although two rows carry
// that subtype. 0 means that no row matches.
uint32_t PixelFormatOfSubtype(uint32_t subtype)
{
    for (const auto& format : kFormats)
        if (format.subtype == subtype)
            return format.pixelFormat;
    return 0;
}

// Turns a fraction of a second into 100-nanosecond units, rounding down: 1/30 gives 333333. The
// product is formed in 64 bits, since a 32-bit numerator times 10000000 would overflow 32. A zero
// denominator gives 0 instead of a division fault.
int64_t FractionToFrameTime(const v4l2_fract& fraction)
{
    return fraction.denominator == 0 ? 0 : int64_t(fraction.numerator) * 10000000 / int64_t(fraction.denominator);
}

bool IsCaptureNode(int fd, v4l2_capability& capability)
{
    if (RetryIoctl(fd, VIDIOC_QUERYCAP, &capability) != 0)
        return false;
    // With V4L2_CAP_DEVICE_CAPS set, device_caps describes the opened node, while capabilities
    // covers the whole device, including its other nodes. Reading the wrong one would list a
    // camera's metadata node as a camera.
    const uint32_t caps =
        (capability.capabilities & V4L2_CAP_DEVICE_CAPS) != 0 ? capability.device_caps : capability.capabilities;
    // Streaming is required as well as capture, because Run gets its frames only through mapped
    // buffers.
    return (caps & V4L2_CAP_VIDEO_CAPTURE) != 0 && (caps & V4L2_CAP_STREAMING) != 0;
}

// One selectable format: a media subtype with the range of sizes and frame intervals the node
// offers for it.
struct V4L2Capability
{
    uint32_t subtype;
    VideoStreamConfigCaps caps;
};

// The frame-interval range of one size, 100-nanosecond units.
void ReadIntervals(int fd, uint32_t pixelFormat, uint32_t width, uint32_t height, VideoStreamConfigCaps& caps)
{
    // Stays in place when the driver lists no intervals: 333333 units is about 30 frames a second.
    caps.minFrameInterval = 333333;
    caps.maxFrameInterval = 333333;
    v4l2_frmivalenum interval = {};
    interval.pixel_format = pixelFormat;
    interval.width = width;
    interval.height = height;
    bool any = false;
    for (interval.index = 0; RetryIoctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &interval) == 0; ++interval.index)
    {
        int64_t low, high;
        if (interval.type == V4L2_FRMIVAL_TYPE_DISCRETE)
            low = high = FractionToFrameTime(interval.discrete);
        else
        {
            low = FractionToFrameTime(interval.stepwise.min);
            high = FractionToFrameTime(interval.stepwise.max);
        }
        // The first interval replaces the default and later ones widen the range. Intervals of
        // 1/30 and 1/15 end as 333333 to 666666.
        caps.minFrameInterval = any ? std::min(caps.minFrameInterval, low) : low;
        caps.maxFrameInterval = any ? std::max(caps.maxFrameInterval, high) : high;
        any = true;
        // A stepwise or continuous range is reported as one entry that covers everything, so there
        // is no further index to ask for.
        if (interval.type != V4L2_FRMIVAL_TYPE_DISCRETE)
            break;
    }
}

void AddCapability(std::vector<V4L2Capability>& list, int fd, uint32_t pixelFormat, uint32_t subtype, uint32_t minW,
                   uint32_t maxW, uint32_t stepW, uint32_t minH, uint32_t maxH, uint32_t stepH)
{
    V4L2Capability entry = {};
    entry.subtype = subtype;
    VideoStreamConfigCaps& caps = entry.caps;
    caps.inputSizeX = caps.maxCroppingSizeX = caps.maxOutputSizeX = int32_t(maxW);
    caps.inputSizeY = caps.maxCroppingSizeY = caps.maxOutputSizeY = int32_t(maxH);
    caps.minCroppingSizeX = caps.minOutputSizeX = int32_t(minW);
    caps.minCroppingSizeY = caps.minOutputSizeY = int32_t(minH);
    // A step of 0 is raised to 1, so the granularity is at least one pixel.
    caps.cropGranularityX = caps.outputGranularityX = int32_t(std::max(stepW, 1u));
    caps.cropGranularityY = caps.outputGranularityY = int32_t(std::max(stepH, 1u));
    caps.cropAlignX = caps.cropAlignY = 1;
    // Intervals depend on the frame size; they are read for the largest one, which is also the
    // size GetStreamCaps puts into its media type.
    ReadIntervals(fd, pixelFormat, maxW, maxH, caps);
    list.push_back(entry);
}

// One opened video node. The expected order is SetFormat, RenderStream, Run, Stop: RenderStream
// records the format, Run maps the buffers and starts the thread, and Stop undoes what Run did.
// The controlling calls take no lock among themselves, so they belong on one thread; SampleCB is
// called on the streaming thread.
class V4L2Source final : public CaptureSource
{
public:
    // Takes ownership of the descriptor, and reads the capabilities once, so the indices of
    // GetStreamCaps stay fixed for the life of the source.
    explicit V4L2Source(int fd) : m_Fd(fd) { ReadCapabilities(); }
    ~V4L2Source() override
    {
        // The streaming thread polls the descriptor, so it has to be joined before the descriptor
        // is closed.
        Stop();
        close(m_Fd);
    }

    bool HasStreamConfig(CapturePinCategory category) override
    {
        // A V4L2 node has one stream, served as the capture pin.
        return category == CapturePinCategory::kCapture && !m_Capabilities.empty();
    }

    CaptureResult GetNumberOfCapabilities(int& count, int& size) override
    {
        count = int(m_Capabilities.size());
        size = kVideoStreamConfigCapsSize;
        return kComOk;
    }

    CaptureResult GetStreamCaps(int index, CaptureMediaType& type, VideoStreamConfigCaps& caps) override
    {
        // An index outside the list gives kComFalse and leaves type and caps as they were.
        if (index < 0 || index >= int(m_Capabilities.size()))
            return kComFalse;
        caps = m_Capabilities[size_t(index)].caps;
        // The type proposes the top of the range: the largest size at the shortest frame interval.
        type = MakeCaptureMediaType(m_Capabilities[size_t(index)].subtype, caps.maxOutputSizeX, caps.maxOutputSizeY,
                                    caps.minFrameInterval);
        return kComOk;
    }

    CaptureResult GetFormat(CaptureMediaType& type) override
    {
        v4l2_format format = {};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (RetryIoctl(m_Fd, VIDIOC_G_FMT, &format) != 0)
            return kComFail;
        // The subtype is 0 when the driver's current format is not in kFormats. The call still
        // succeeds, so callers have to check the subtype.
        type = MakeCaptureMediaType(SubtypeOfPixelFormat(format.fmt.pix.pixelformat), int32_t(format.fmt.pix.width),
                                    int32_t(format.fmt.pix.height), 0);
        type.sampleSize = format.fmt.pix.sizeimage;
        v4l2_streamparm parameters = {};
        parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // A driver that cannot report its rate leaves the frame time at the 0 passed above.
        if (RetryIoctl(m_Fd, VIDIOC_G_PARM, &parameters) == 0)
            type.averageTimePerFrame = FractionToFrameTime(parameters.parm.capture.timeperframe);
        return kComOk;
    }

    CaptureResult SetFormat(const CaptureMediaType& type) override
    {
        // The mapped buffers and m_Frame are sized for the running format, so a change has to wait
        // until Stop.
        if (m_Streaming)
            return kComFail;
        v4l2_format format = {};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (RetryIoctl(m_Fd, VIDIOC_G_FMT, &format) != 0)
            return kComFail;
        const uint32_t pixelFormat = PixelFormatOfSubtype(type.subtype);
        if (pixelFormat == 0 || type.width <= 0 || type.height <= 0)
            return kCaptureTypeNotAccepted;
        format.fmt.pix.pixelformat = pixelFormat;
        format.fmt.pix.width = uint32_t(type.width);
        format.fmt.pix.height = uint32_t(type.height);
        format.fmt.pix.field = V4L2_FIELD_ANY;
        if (RetryIoctl(m_Fd, VIDIOC_S_FMT, &format) != 0)
            return kComFail;
        // The driver may adjust the size; a different one is not what was asked.
        if (format.fmt.pix.width != uint32_t(type.width) || format.fmt.pix.height != uint32_t(type.height) ||
            format.fmt.pix.pixelformat != pixelFormat)
            return kCaptureTypeNotAccepted;
        // A frame time of 0 or less leaves the driver's rate alone.
        if (type.averageTimePerFrame > 0)
        {
            v4l2_streamparm parameters = {};
            parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            // The frame time already counts units of 1/10000000 second, so it serves as the
            // numerator directly: 333333/10000000 is about 30 frames a second. The cap keeps the
            // value within 32 bits.
            parameters.parm.capture.timeperframe.numerator =
                uint32_t(std::min<int64_t>(type.averageTimePerFrame, 1 << 30));
            parameters.parm.capture.timeperframe.denominator = 10000000;
            // The result is ignored on purpose: the rate is only a wish, and a driver that cannot
            // set it still delivers the accepted size and format.
            RetryIoctl(m_Fd, VIDIOC_S_PARM, &parameters);
        }
        return kComOk;
    }

    CaptureCrossbar* FindCrossbar() override { return nullptr; }

    CaptureResult RenderStream(const CaptureMediaType& grabberType) override
    {
        CaptureMediaType current;
        // The grabber has to want RGB32, because the conversions in Deliver produce nothing else;
        // the node's own format only has to be one found in kFormats.
        if (grabberType.subtype != kCaptureSubtypeRGB32 || GetFormat(current) < 0 || current.subtype == 0)
            return kCaptureTypeNotAccepted;
        // Run, MapBuffers and Deliver work from this copy, so after a later SetFormat the stream
        // has to be rendered again.
        m_Format = current;
        return kComOk;
    }

    CaptureResult Run(CaptureSampleCallback* callback) override
    {
        // A second Run changes nothing and keeps the callback of the first.
        if (m_Streaming)
            return kComOk;
        // MapBuffers comes last in the test, so nothing has been allocated when an earlier
        // condition fails.
        if (callback == nullptr || m_Format.width <= 0 || !MapBuffers())
            return kComFail;
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (RetryIoctl(m_Fd, VIDIOC_STREAMON, &type) != 0)
        {
            UnmapBuffers();
            return kComFail;
        }
        // Everything the thread reads is set before it starts, so the callback pointer needs no
        // lock. The callback is not owned and has to live until Stop returns.
        m_Callback = callback;
        m_Stopping = false;
        m_Streaming = true;
        m_Thread = std::thread([this] { Stream(); });
        return kComOk;
    }

    // Streaming goes on during a pause, and the callback keeps receiving frames.
    CaptureResult Pause() override { return kComOk; }

    // Safe to repeat, as it returns at once when nothing is streaming. It must not be called from
    // SampleCB, because a thread cannot join itself.
    CaptureResult Stop() override
    {
        if (!m_Streaming)
            return kComOk;
        m_Stopping = true;
        // Waits for the poll or frame in progress to finish. Unmapping first would take the memory
        // away while Deliver still reads it.
        m_Thread.join();
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        RetryIoctl(m_Fd, VIDIOC_STREAMOFF, &type);
        UnmapBuffers();
        // Cleared here and not by the thread, so a thread that ended on its own after a lost
        // device is still joined and its buffers are released.
        m_Streaming = false;
        return kComOk;
    }

private:
    struct Buffer
    {
        // MAP_FAILED marks an entry without a mapping, so UnmapBuffers can clean up a half-built
        // list.
        void* start = MAP_FAILED;
        size_t length = 0;
    };

    void ReadCapabilities()
    {
        v4l2_fmtdesc description = {};
        description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // The driver ends each enumeration by failing the ioctl for the first index past the end.
        for (description.index = 0; RetryIoctl(m_Fd, VIDIOC_ENUM_FMT, &description) == 0; ++description.index)
        {
            const uint32_t subtype = SubtypeOfPixelFormat(description.pixelformat);
            if (subtype == 0)
                continue;
            v4l2_frmsizeenum size = {};
            size.pixel_format = description.pixelformat;
            for (size.index = 0; RetryIoctl(m_Fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index)
            {
                if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE)
                    AddCapability(m_Capabilities, m_Fd, description.pixelformat, subtype, size.discrete.width,
                                  size.discrete.width, 1, size.discrete.height, size.discrete.height, 1);
                else
                {
                    AddCapability(m_Capabilities, m_Fd, description.pixelformat, subtype, size.stepwise.min_width,
                                  size.stepwise.max_width, size.stepwise.step_width, size.stepwise.min_height,
                                  size.stepwise.max_height, size.stepwise.step_height);
                    // A size range, like an interval range, is a single entry.
                    break;
                }
            }
        }
    }

    bool MapBuffers()
    {
        v4l2_requestbuffers request = {};
        // Four is a request; the driver writes back the count it granted, and the loop below uses
        // that count.
        request.count = 4;
        request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        request.memory = V4L2_MEMORY_MMAP;
        if (RetryIoctl(m_Fd, VIDIOC_REQBUFS, &request) != 0 || request.count == 0)
            return false;
        m_Buffers.assign(request.count, Buffer());
        for (uint32_t i = 0; i < request.count; ++i)
        {
            v4l2_buffer buffer = {};
            buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buffer.memory = V4L2_MEMORY_MMAP;
            buffer.index = i;
            if (RetryIoctl(m_Fd, VIDIOC_QUERYBUF, &buffer) != 0)
                return UnmapBuffers(), false;
            m_Buffers[i].length = buffer.length;
            m_Buffers[i].start =
                mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, m_Fd, buffer.m.offset);
            // Each buffer is queued as soon as it is mapped, so the driver has somewhere to write
            // from the moment streaming is switched on.
            if (m_Buffers[i].start == MAP_FAILED || RetryIoctl(m_Fd, VIDIOC_QBUF, &buffer) != 0)
                return UnmapBuffers(), false;
        }
        // Room for one converted frame at 4 bytes a pixel: 640 x 480 takes 1228800 bytes. It is
        // allocated here once and reused for each frame.
        m_Frame.assign(size_t(m_Format.width) * size_t(m_Format.height) * 4, 0);
        return true;
    }

    void UnmapBuffers()
    {
        for (Buffer& buffer : m_Buffers)
            if (buffer.start != MAP_FAILED)
                munmap(buffer.start, buffer.length);
        m_Buffers.clear();
        // A request for 0 buffers tells the driver to free its own. It comes after the munmap
        // calls because a driver may refuse while buffers are still mapped.
        v4l2_requestbuffers release = {};
        release.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        release.memory = V4L2_MEMORY_MMAP;
        RetryIoctl(m_Fd, VIDIOC_REQBUFS, &release);
    }

    // The streaming thread: waits for a filled buffer, converts it and gives it back.
    void Stream()
    {
        while (!m_Stopping.load(std::memory_order_acquire))
        {
            pollfd wait = {m_Fd, POLLIN, 0};
            // The 100 ms limit bounds how long Stop waits on a silent camera. A timeout (0) and an
            // error (-1) both lead back to the check of m_Stopping.
            if (poll(&wait, 1, 100) <= 0)
                continue;
            v4l2_buffer buffer = {};
            buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buffer.memory = V4L2_MEMORY_MMAP;
            // The descriptor is non-blocking, so without a filled buffer this fails instead of
            // hanging, and the loop polls again.
            if (RetryIoctl(m_Fd, VIDIOC_DQBUF, &buffer) != 0)
            {
                // ENODEV means the device is gone. The thread ends without telling the callback;
                // from then on samples just stop coming.
                if (errno == ENODEV)
                    break;
                continue;
            }
            if (buffer.index < m_Buffers.size())
                Deliver(static_cast<const uint8_t*>(m_Buffers[buffer.index].start),
                        std::min<size_t>(buffer.bytesused, m_Buffers[buffer.index].length),
                        double(buffer.timestamp.tv_sec) + double(buffer.timestamp.tv_usec) * 1e-6);
            // Only after Deliver has returned may the driver have the buffer again, since it could
            // overwrite the picture while it is being converted.
            RetryIoctl(m_Fd, VIDIOC_QBUF, &buffer);
        }
    }

    void Deliver(const uint8_t* data, size_t length, double time)
    {
        const int width = m_Format.width, height = m_Format.height;
        bool converted = false;
        // YUYV holds 2 bytes a pixel, so 640 x 480 uses at most 614400 bytes and any padding
        // behind them is cut off.
        if (m_Format.subtype == kCaptureSubtypeYUY2)
            converted = ConvertYuyvToBgrx(data, std::min(length, size_t(width) * size_t(height) * 2), width, height,
                                          m_Frame.data());
        else if (m_Format.subtype == kCaptureSubtypeMJPG)
            converted = DecodeMjpegToBgrx(data, length, width, height, m_Frame.data());
        else if (m_Format.subtype == kCaptureSubtypeRGB32)
        {
            // A frame that does not hold whole rows goes to the grabber as it is; its
            // length tells the back end it does not fit.
            if (length != m_Frame.size())
            {
                m_Callback->SampleCB(time, data, length);
                return;
            }
            // The sizes are equal at this point, so the copy fills m_Frame exactly.
            memcpy(m_Frame.data(), data, length);
            converted = true;
        }
        // A frame that fails to convert is dropped, and the callback hears nothing of it. The
        // pointer refers to m_Frame, which the next frame overwrites, so a receiver has to copy
        // what it wants to keep.
        if (converted)
            m_Callback->SampleCB(time, m_Frame.data(), m_Frame.size());
    }

    int m_Fd;
    std::vector<V4L2Capability> m_Capabilities;
    // The format as of the last successful RenderStream, not necessarily what the node is set to
    // now.
    CaptureMediaType m_Format;
    std::vector<Buffer> m_Buffers;
    std::vector<uint8_t> m_Frame;
    CaptureSampleCallback* m_Callback = nullptr;
    std::thread m_Thread;
    // The one flag shared by the controlling thread and the streaming thread while frames flow,
    // hence atomic; m_Streaming is used by the controlling side alone.
    std::atomic<bool> m_Stopping{false};
    bool m_Streaming = false;
};

// The numbers of the /dev/videoN nodes, in order.
std::vector<int> ListVideoNodes()
{
    std::vector<int> numbers;
    if (DIR* directory = opendir("/dev"))
    {
        while (dirent* entry = readdir(directory))
        {
            const char* name = entry->d_name;
            // A bare "video" has no number to parse and is skipped.
            if (strncmp(name, "video", 5) != 0 || name[5] == '\0')
                continue;
            char* end = nullptr;
            const long number = strtol(name + 5, &end, 10);
            // The whole rest of the name has to be a number: "video2" passes, "video2x" and
            // "video-1" do not.
            if (*end == '\0' && number >= 0 && number < 1 << 20)
                numbers.push_back(int(number));
        }
        closedir(directory);
    }
    // readdir promises no order. Sorting numbers, not names, puts video2 before video10 and keeps
    // device positions the same while the nodes are the same.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

class V4L2CaptureLayer final : public CaptureLayerInterface
{
public:
    CaptureResult Initialize() override { return kComOk; }
    void Uninitialize() override {}

    void EnumerateVideoInputDevices(std::vector<CaptureMoniker>& monikers) override
    {
        monikers.clear();
        for (int number : ListVideoNodes())
        {
            const std::string path = "/dev/video" + std::to_string(number);
            const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            // A node that cannot be opened, for instance for lack of permission, is left out
            // without an error.
            if (fd < 0)
                continue;
            v4l2_capability capability = {};
            if (IsCaptureNode(fd, capability))
            {
                CaptureMoniker moniker;
                const char* card = reinterpret_cast<const char*>(capability.card);
                // The card name sits in a fixed-size array, so the length is bounded by that array
                // and not by a terminator alone.
                moniker.friendlyName.assign(card, strnlen(card, sizeof(capability.card)));
                moniker.devicePath = path;
                monikers.push_back(std::move(moniker));
            }
            // The node was opened only to ask what it is; BindSource opens it again by path when
            // it is used.
            close(fd);
        }
    }

    CaptureResult CreateObject(CaptureObjectClass) override
    {
        // The graph objects are the layer's own bookkeeping: always there.
        return kComOk;
    }

    CaptureResult BindSource(const std::string& devicePath, std::unique_ptr<CaptureSource>& source) override
    {
        const int fd = open(devicePath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return kCaptureNotFound;
        v4l2_capability capability = {};
        // Checked again because the node behind the path may have changed since the enumeration.
        if (!IsCaptureNode(fd, capability))
        {
            close(fd);
            return kCaptureNotFound;
        }
        // From here on the source owns the descriptor and closes it; on the failing paths above,
        // source keeps its old value.
        source = std::make_unique<V4L2Source>(fd);
        return kComOk;
    }
};

V4L2CaptureLayer s_V4L2Layer;
NullCaptureLayerInterface s_NullLayer;
// The seam starts out on the null layer, so V4L2 is used only once its layer has been installed
// there. constinit makes the seam ready before any dynamic initialiser runs.
constinit Seam<CaptureLayerInterface> s_CaptureLayerSeam("Media", "CaptureLayerInterface", SeamNeed::kOptional,
                                                         s_NullLayer);
} // namespace

Seam<CaptureLayerInterface>& CaptureLayerSeam()
{
    return s_CaptureLayerSeam;
}

CaptureLayerInterface& GetV4L2CaptureLayer()
{
    return s_V4L2Layer;
}

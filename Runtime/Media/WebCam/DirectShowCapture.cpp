/*
 * Opens webcams through the capture layer, holds one unread frame per device and copies it out as
 * alpha, red, green, blue rows. Setup finds the device, settles a size, subtype and frame time,
 * sizes the frame buffer and only then starts the source. From there the source's thread hands
 * samples to SampleCB, which stores a frame and sets an event; the reader polls IsFrameNew and
 * takes the frame with GetPixels, which clears the event so the next sample is accepted. One mutex
 * guards the pixels and counters, another the event. A device is stopped by replacing its whole
 * slot, so references into a slot end at StopDevice.
 */
#include "Runtime/Media/WebCam/DirectShowCapture.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Utilities/ProcessorFeatures.h"

namespace
{
// Null until CreateWebCamBackend succeeds and again after DestroyWebCamBackend.
DirectShowCapture* s_Backend = nullptr;

// The process-wide COM use count and the name table.
int s_ComUseCount = 0;
// Static, so the names outlive a back end; each ListDevices overwrites the entries from the first
// one on.
char s_DeviceNames[DirectShowCapture::kMaxDevices][DirectShowCapture::kNameBytes];

// Asks the seam on each call instead of keeping a reference, so a layer installed later is the one
// used.
CaptureLayerInterface& Layer()
{
    return CaptureLayerSeam().Get();
}

void ComStart()
{
    // Only the step from 0 to 1 starts the layer. ListDevices nests inside a living back end: the
    // count goes 1, 2, 1 and the layer stays up.
    if (s_ComUseCount++ == 0)
        Layer().Initialize();
}

void ComStop()
{
    // The test for a positive count comes first, so a surplus stop cannot take the count below
    // zero and upset the next start.
    if (s_ComUseCount > 0 && --s_ComUseCount == 0)
        Layer().Uninitialize();
}

bool Failed(CaptureResult result)
{
    return result < 0;
}

// Connector types of the five connection choices.
const struct
{
    // The position in this table is the connection choice that callers pass: 0 is composite, 3 is
    // USB. Reordering the rows changes what the choices mean.
    int connector;
    const char* text;
} kConnections[] = {{kCaptureConnectorComposite, " - Composite"},
                    {kCaptureConnectorSVideo, " - S-Video"},
                    {kCaptureConnectorTuner, " - Tuner"},
                    {kCaptureConnectorUSB, " - USB"},
                    {kCaptureConnectorIEEE1394, " - Firewire"}};

const char* ConnectorText(int connector)
{
    for (const auto& connection : kConnections)
        if (connection.connector == connector)
            return connection.text;
    return "";
}

// Keeps the frame time inside the capability's range. A request for 60 frames a second is 166666
// units; a device whose shortest interval is 333333 gets 333333. An unset time of -1 is raised
// too, but BuildGraph discards that result.
void ClampFrameTime(const VideoStreamConfigCaps& caps, int64_t& frameTime)
{
    if (frameTime < caps.minFrameInterval)
        frameTime = caps.minFrameInterval;
    if (frameTime > caps.maxFrameInterval)
        frameTime = caps.maxFrameInterval;
}

// The value of the scan nearest the request, and whether it hits the request exactly.
bool ScanAxis(int minimum, int maximum, int step, int requested, int& candidate)
{
    // An exact hit is only reported, never stored in candidate: the caller must put the request
    // there itself. With 160 to 640 in steps of 160, a request of 500 gives 480 and false; a
    // request of 480 gives true and 320, the first of two equally near neighbours.
    bool exact = false;
    // Farther away than real frame sizes, so the first value scanned replaces it. It stays when
    // the range is empty or its only value is the request.
    candidate = 999999;
    for (int value = minimum; value <= maximum; value += step)
    {
        if (value == requested)
            exact = true;
        else if (std::abs(requested - value) < std::abs(requested - candidate))
            candidate = value;
        // Leaves before the addition could pass the maximum, which also keeps value from
        // overflowing when the maximum is near the integer limit. The step must be at least 1; the
        // caller skips capabilities below that.
        if (maximum - value < step)
            break;
    }
    return exact;
}
} // namespace

// Runs on the source's streaming thread. Whatever happens to a sample, the answer is kComOk, so a
// dropped or mismatched one does not report a failure to the source.
CaptureResult CaptureSampleCallbackObject::SampleCB(double, const uint8_t* data, size_t length)
{
    // The previous frame is still unread: this one is dropped.
    if (IsFrameEventSignalled())
        return kComOk;
    if (data == nullptr)
        return kComOk;
    latestSampleLength = length;
    // The buffer was sized for exactly this many bytes, so the comparison is also what keeps the
    // copy within it. A mismatch is logged and leaves the event clear.
    if (length == expectedBytes)
    {
        {
            std::lock_guard<std::mutex> lock(criticalSection);
            memcpy(pixels.data(), data, length);
            newFrame = true;
            // Restarts the count that IsFrameNew raises on each poll to recognise a stalled
            // device.
            framesSinceSample = 1;
        }
        // Set after the pixels are stored and their lock is released, so a woken reader finds a
        // complete frame and can take the lock at once.
        SetFrameEvent();
    }
    else
        ErrorString("SampleCB() - buffer sizes do not match");
    return kComOk;
}

bool CaptureSampleCallbackObject::IsFrameEventSignalled()
{
    std::lock_guard<std::mutex> lock(m_EventMutex);
    return m_EventSignalled;
}

// Returns at once if the event is already set, otherwise after it is set or the time runs out;
// false means timeout. The predicate absorbs spurious wakeups. The event stays set: the reader
// resets it once it has copied the frame.
bool CaptureSampleCallbackObject::WaitFrameEvent(int milliseconds)
{
    std::unique_lock<std::mutex> lock(m_EventMutex);
    return m_EventChanged.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_EventSignalled; });
}

void CaptureSampleCallbackObject::SetFrameEvent()
{
    {
        std::lock_guard<std::mutex> lock(m_EventMutex);
        m_EventSignalled = true;
    }
    // Notified outside the lock, so the woken thread does not immediately block on the mutex.
    m_EventChanged.notify_all();
}

void CaptureSampleCallbackObject::ResetFrameEvent()
{
    std::lock_guard<std::mutex> lock(m_EventMutex);
    m_EventSignalled = false;
}

// The callback exists from construction until Teardown, so SetSize and GetSampleCallback find one
// even on a slot that was never opened.
CaptureDevice::CaptureDevice() : callback(std::make_unique<CaptureSampleCallbackObject>()) {}

CaptureDevice::~CaptureDevice()
{
    Teardown();
}

// The first size wins for the life of the slot; another size needs a fresh slot. It must run
// before the source starts, because SampleCB compares against expectedBytes and writes into
// pixels. For 640 by 480 the buffer is 640 * 480 * 4 = 1228800 bytes.
void CaptureDevice::SetSize(int newWidth, int newHeight)
{
    if (sizeSet)
        return;
    width = newWidth;
    height = newHeight;
    frameBytes = width * height * 4;
    sizeSet = true;
    if (!callback->bufferReady)
    {
        callback->expectedBytes = size_t(frameBytes);
        callback->pixels.assign(size_t(frameBytes), 0);
        callback->newFrame = false;
        callback->bufferReady = true;
        callback->latestSampleLength = 0;
    }
}

// Called by the destructor. It leaves the object without a callback, so a slot is used again only
// by putting a new CaptureDevice in its place.
void CaptureDevice::Teardown()
{
    // A slot whose setup never began has no source to stop.
    if (!setupStarted)
    {
        callback.reset();
        return;
    }
    setupStarted = false;
    // sourceRunning is set only after Run succeeded, so a setup that failed earlier releases its
    // source without pausing or stopping it.
    if (mediaControl && source != nullptr && sourceRunning)
    {
        if (Failed(source->Pause()))
            ErrorString("Could not pause pControl");
        if (Failed(source->Stop()))
            ErrorString("Could not stop pControl");
        sourceRunning = false;
    }
    // Stopping the source joins its streaming thread: nothing calls the callback after this.
    source.reset();
    // Must follow the stop and the release of the source: the streaming thread holds a plain
    // pointer to this object.
    callback.reset();
    sampleGrabber = nullRenderer = streamConfig = mediaControl = false;
    hasMediaType = false;
    filterGraph = captureGraphBuilder = false;
    ready = false;
}

DirectShowCapture::DirectShowCapture()
{
    // Starts the layer before any slot can be opened; the destructor mirrors this by emptying the
    // slots, and with them their sources, before ComStop.
    ComStart();
    for (auto& slot : m_Slots)
        slot = std::make_unique<CaptureDevice>();
}

DirectShowCapture::~DirectShowCapture()
{
    for (auto& slot : m_Slots)
        slot.reset();
    ComStop();
}

// Counts only devices whose property bag binds. Unlike ListDevices it does not stop at
// kMaxDevices, which is why IsReadySlot tests both limits.
int DirectShowCapture::CountDevices()
{
    std::vector<CaptureMoniker> monikers;
    Layer().EnumerateVideoInputDevices(monikers);
    int count = 0;
    for (const CaptureMoniker& moniker : monikers)
        count += moniker.propertyBagBinds ? 1 : 0;
    m_DeviceCount = count;
    return count;
}

void StoreCaptureDeviceName(const std::string& name, char* entry)
{
    // At most 253 bytes, cut before a continuation byte so no character is split.
    size_t length = std::min<size_t>(name.size(), DirectShowCapture::kNameBytes - 2);
    // name[length] is the first byte left out. If a three-byte character starts at byte 252, the
    // cut at 253 falls inside it: byte 253 is a continuation, so length drops to 252, where the
    // lead byte ends the loop and the whole character is left out.
    if (length < name.size())
        while (length > 0 && (uint8_t(name[length]) & 0xC0) == 0x80)
            --length;
    memcpy(entry, name.data(), length);
    entry[length] = '\0';
}

int DirectShowCapture::ListDevices()
{
    ComStart();
    std::vector<CaptureMoniker> monikers;
    Layer().EnumerateVideoInputDevices(monikers);
    int count = 0;
    for (const CaptureMoniker& moniker : monikers)
    {
        if (!moniker.propertyBagBinds)
            continue;
        // Further devices are not listed.
        if (count == kMaxDevices)
            break;
        StoreCaptureDeviceName(moniker.friendlyName, s_DeviceNames[count]);
        ++count;
    }
    m_DeviceCount = count;
    ComStop();
    return count;
}

// Bounded by the table and not by the number of devices, so an entry past the last listing is
// empty or holds an older name. The pointer leads into the static table and its text changes with
// the next ListDevices.
const char* DirectShowCapture::GetDeviceName(int index) const
{
    return index >= 0 && index < kMaxDevices ? s_DeviceNames[index] : nullptr;
}

// Has effect only before the device is set up, since BuildGraph reads the value while choosing the
// format. 30 frames a second become 10000000 / 30 = 333333 units of 100 nanoseconds.
void DirectShowCapture::SetIdealFrameRate(int index, int framesPerSecond)
{
    if (index >= 0 && index < kMaxDevices && !m_Slots[index]->ready && framesPerSecond > 0)
        m_Slots[index]->requestedFrameTime = 10000000 / framesPerSecond;
}

int64_t DirectShowCapture::GetRequestedFrameTime(int index) const
{
    return index >= 0 && index < kMaxDevices ? m_Slots[index]->requestedFrameTime : -1;
}

// A ready device must be stopped first. A request of 0 by 0 takes the largest output size of the
// first capability that can be read.
bool DirectShowCapture::SetupDevice(int index, int width, int height)
{
    if (index < 0 || index >= kMaxDevices || m_Slots[index]->ready)
        return false;
    m_Slots[index]->requestedWidth = width;
    m_Slots[index]->requestedHeight = height;
    m_Slots[index]->tryRequestedSize = true;
    return OpenDevice(index);
}

// A choice outside the table is ignored by SetConnectionType, and setup goes on with the slot's
// existing connection settings.
bool DirectShowCapture::SetupDeviceWithConnection(int index, int width, int height, int connection)
{
    if (index < 0 || index >= kMaxDevices || m_Slots[index]->ready)
        return false;
    SetConnectionType(index, connection);
    return SetupDevice(index, width, height);
}

void DirectShowCapture::SetConnectionType(int index, int choice)
{
    if (index < 0 || index >= kMaxDevices || choice < 0 || choice >= int(std::size(kConnections)))
        return;
    CaptureDevice& slot = *m_Slots[index];
    slot.connectionChoice = choice;
    slot.physicalConnectionType = kConnections[choice].connector;
    slot.useCrossbar = true;
}

bool DirectShowCapture::OpenDevice(int index)
{
    // Counts afresh, which also updates m_DeviceCount; IsReadySlot depends on it after the setup.
    const int count = CountDevices();
    if (index > count - 1)
    {
        ErrorString(FormatString("Device %d not found - you have %d devices available", index, count));
        return false;
    }
    // Stricter than a test for failure: a non-negative result other than kComOk also counts as not
    // opened.
    return BuildGraph(index, *m_Slots[index]) == kComOk;
}

CaptureResult DirectShowCapture::BindCaptureFilter(int index, CaptureDevice& slot)
{
    std::vector<CaptureMoniker> monikers;
    Layer().EnumerateVideoInputDevices(monikers);
    // Every moniker counts for the position, bound or not.
    if (index < 0 || index >= int(monikers.size()) || !monikers[size_t(index)].propertyBagBinds ||
        monikers[size_t(index)].devicePath.empty())
        return kCaptureNotFound;
    slot.devicePath = monikers[size_t(index)].devicePath.substr(0, kNameBytes - 1);
    return Layer().BindSource(slot.devicePath, slot.source);
}

CaptureResult DirectShowCapture::BuildGraph(int index, CaptureDevice& slot)
{
    CaptureLayerInterface& layer = Layer();
    slot.deviceId = index;
    slot.setupStarted = true;
    // The category is shared by all slots, so it is put back before each build; otherwise the
    // previous device's preview pin would carry over.
    m_CapturePinCategory = CapturePinCategory::kCapture;
    CaptureResult result = layer.CreateObject(CaptureObjectClass::kCaptureGraphBuilder);
    if (Failed(result))
    {
        ErrorString("Could not create the Filter Graph Manager");
        return result;
    }
    slot.captureGraphBuilder = true;

    // Every later failure logs, leaves a fresh slot and answers its result.
    auto fail = [&](const char* message, CaptureResult failure)
    {
        ErrorString(message);
        // Destroys the slot, so slot and source dangle from here on. Callers of this lambda must
        // return straight away and touch neither.
        StopDevice(index);
        return failure;
    };
    if (Failed(result = layer.CreateObject(CaptureObjectClass::kFilterGraph)))
        return fail("Could not add the graph builder!", result);
    slot.filterGraph = true;
    if (Failed(result = layer.CreateObject(CaptureObjectClass::kMediaControl)))
        return fail("Could not create the Media Control object", result);
    slot.mediaControl = true;

    if (Failed(result = BindCaptureFilter(index, slot)))
        return fail("ERROR - Could not find specified video device", result);
    CaptureSource& source = *slot.source;

    // A preview pin is preferred when the source has one; the capture pin is the fallback.
    if (source.HasStreamConfig(CapturePinCategory::kPreview))
        m_CapturePinCategory = CapturePinCategory::kPreview;
    if (slot.useCrossbar)
        RouteCrossbar(slot);

    if (!source.HasStreamConfig(m_CapturePinCategory))
        return fail("Couldn't config the stream!", kComNoInterface);
    slot.streamConfig = true;
    if (Failed(result = source.GetFormat(slot.mediaType)))
        return fail("Couldn't getFormat for pAmMediaType!", result);
    slot.hasMediaType = true;
    // Saved now because SetSizeAndSubtype writes the size it tries into slot.mediaType even when
    // the device refuses it, and the fallback needs the device's own size.
    const int currentWidth = slot.mediaType.width;
    const int currentHeight = slot.mediaType.height;

    bool sizeChosen = false;
    if (slot.tryRequestedSize)
    {
        int width = -1, height = -1;
        uint32_t subtype = 0;
        int64_t frameTime = slot.requestedFrameTime;
        FindClosestSizeAndSubtype(slot, slot.requestedWidth, slot.requestedHeight, width, height, subtype, frameTime);
        // -1 means no frame rate was asked for; it is kept, so the device's own frame time stays
        // in the format.
        if (slot.requestedFrameTime != -1)
            slot.requestedFrameTime = frameTime;
        // Both stay -1 when no capability was usable.
        if (width != -1 && height != -1 && SetSizeAndSubtype(slot, width, height, subtype))
        {
            slot.SetSize(width, height);
            sizeChosen = true;
        }
    }
    if (!sizeChosen)
    {
        if (slot.requestedFrameTime != -1)
        {
            slot.mediaType.averageTimePerFrame = slot.requestedFrameTime;
            source.SetFormat(slot.mediaType);
        }
        slot.SetSize(currentWidth, currentHeight);
    }

    if (Failed(result = layer.CreateObject(CaptureObjectClass::kSampleGrabber)))
        return fail("Could not Create Sample Grabber - CoCreateInstance()", result);
    slot.sampleGrabber = true;
    CaptureMediaType grabberType;
    grabberType.majorType = CaptureMajorType::kVideo;
    grabberType.subtype = kCaptureSubtypeRGB32;
    grabberType.videoInfoFormat = true;

    if (!slot.streamConfig)
    {
        ErrorString("Connecting device - prehaps it is already being used?");
        StopDevice(index);
        return kComFalse;
    }
    slot.streamConfig = false;

    if (Failed(result = layer.CreateObject(CaptureObjectClass::kNullRenderer)))
        return fail("Could not create filter - NullRenderer", result);
    slot.nullRenderer = true;
    if (Failed(result = source.RenderStream(grabberType)))
        return fail("Could not connect pins - RenderStream()", result);
    // The one object whose absence does not end the setup: it is logged and the build goes on.
    if (Failed(layer.CreateObject(CaptureObjectClass::kMediaFilter)))
        ErrorString("Could not get IID_IMediaFilter interface");
    // Samples may arrive before this call returns, so the buffer has to be sized by now. The slot
    // keeps ownership of the callback.
    if (Failed(result = source.Run(slot.callback.get())))
        return fail("Could not start graph", result);
    slot.sourceRunning = true;
    // Set last, so the polling methods turn the slot away until all of it works.
    slot.ready = true;
    return kComOk;
}

void DirectShowCapture::FindClosestSizeAndSubtype(CaptureDevice& slot, int width, int height, int& outWidth,
                                                  int& outHeight, uint32_t& outSubtype, int64_t& frameTime)
{
    CaptureSource& source = *slot.source;
    int count = 0, size = 0;
    source.GetNumberOfCapabilities(count, size);
    // Records of another size would not match VideoStreamConfigCaps. The outputs are left as the
    // caller set them, which BuildGraph reads as nothing found.
    if (size != kVideoStreamConfigCapsSize)
        return;
    // Starts far from any real size, so the first usable capability becomes the best so far.
    int bestWidth = 9999999, bestHeight = 9999999;
    for (int i = 0; i < count; ++i)
    {
        CaptureMediaType type;
        VideoStreamConfigCaps caps;
        if (source.GetStreamCaps(i, type, caps) != kComOk)
            continue;
        if (width == 0 && height == 0)
        {
            outWidth = caps.maxOutputSizeX;
            outHeight = caps.maxOutputSizeY;
            outSubtype = type.subtype;
            ClampFrameTime(caps, frameTime);
            return;
        }
        // A step below 1 would keep ScanAxis from advancing.
        if (caps.outputGranularityX < 1 || caps.outputGranularityY < 1)
            continue;
        int candidateWidth, candidateHeight;
        const bool exactWidth =
            ScanAxis(caps.minOutputSizeX, caps.maxOutputSizeX, caps.outputGranularityX, width, candidateWidth);
        const bool exactHeight =
            ScanAxis(caps.minOutputSizeY, caps.maxOutputSizeY, caps.outputGranularityY, height, candidateHeight);
        if (exactWidth && exactHeight)
        {
            outWidth = width;
            outHeight = height;
            outSubtype = type.subtype;
            ClampFrameTime(caps, frameTime);
            return;
        }
        // An exact axis keeps the request on that axis.
        if (exactWidth)
            candidateWidth = width;
        // ScanAxis leaves its nearest other value here on a hit, or 999999 for a capability of one
        // fixed size; either would distort the distance.
        if (exactHeight)
            candidateHeight = height;
        const int64_t distance =
            std::abs(int64_t(width) - candidateWidth) + std::abs(int64_t(height) - candidateHeight);
        const int64_t bestDistance = std::abs(int64_t(width) - bestWidth) + std::abs(int64_t(height) - bestHeight);
        // The distance is the sum of both axes. For a request of 1280 by 720, 640 by 480 scores
        // 640 + 240 = 880 and 1280 by 960 scores 0 + 240, so the latter wins. On a tie the earlier
        // capability stays.
        if (distance < bestDistance)
        {
            bestWidth = candidateWidth;
            bestHeight = candidateHeight;
            outWidth = bestWidth;
            outHeight = bestHeight;
            outSubtype = type.subtype;
            ClampFrameTime(caps, frameTime);
        }
    }
}

bool DirectShowCapture::SetSizeAndSubtype(CaptureDevice& slot, int width, int height, uint32_t subtype)
{
    // The device's present format, fetched before any change so a refused one can be undone.
    CaptureMediaType kept;
    if (Failed(slot.source->GetFormat(kept)))
        return false;
    slot.mediaType.width = width;
    slot.mediaType.height = height;
    slot.mediaType.videoInfoFormat = true;
    slot.mediaType.majorType = CaptureMajorType::kVideo;
    slot.mediaType.subtype = subtype;
    // Four bytes a pixel whatever the subtype, matching the 32-bit samples the grabber is asked
    // for.
    slot.mediaType.sampleSize = uint32_t(width) * uint32_t(height) * 4;
    if (slot.requestedFrameTime != -1)
        slot.mediaType.averageTimePerFrame = slot.requestedFrameTime;
    if (slot.source->SetFormat(slot.mediaType) == kComOk)
        return true;
    slot.source->SetFormat(kept);
    return false;
}

// Joins the first input of the wanted connector type to the first video decoder output. A source
// without a crossbar is left as it is, and so is one with no matching input, which is logged.
void DirectShowCapture::RouteCrossbar(CaptureDevice& slot)
{
    CaptureCrossbar* crossbar = slot.source->FindCrossbar();
    if (crossbar == nullptr)
        return;
    int outputs = 0, inputs = 0;
    crossbar->GetPinCounts(outputs, inputs);
    for (int input = 0; input < inputs; ++input)
    {
        int type = 0;
        if (crossbar->GetPinType(true, input, type) != kComOk || type != slot.physicalConnectionType)
            continue;
        LogString(ConnectorText(type));
        // With no video decoder output nothing is routed.
        for (int output = 0; output < outputs; ++output)
            if (crossbar->GetPinType(false, output, type) == kComOk && type == kCaptureConnectorVideoDecoder)
            {
                crossbar->Route(output, input);
                break;
            }
        return;
    }
    LogString("Didn't find specified Physical Connection type. Using Default.");
}

// Gate for the polling and reading methods. The device count comes from the last CountDevices or
// ListDevices, so a slot passes only while its index lies below that count.
bool DirectShowCapture::IsReadySlot(int index) const
{
    return index >= 0 && index < m_DeviceCount && index < kMaxDevices && m_Slots[index]->ready;
}

// Returns 1 for an unread frame, 0 for none or a slot that is not ready, and -1 when a stalled
// device could not be restarted. The frame stays new until GetPixels takes it.
int DirectShowCapture::IsFrameNew(int index)
{
    if (!IsReadySlot(index))
        return 0;
    CaptureDevice& slot = *m_Slots[index];
    bool isNew, frozen;
    {
        std::lock_guard<std::mutex> lock(slot.callback->criticalSection);
        isNew = slot.callback->newFrame;
        // Both counters advance per call, not per frame: a stall is looked for only after more
        // than 400 polls, and then means more polls than the threshold since the last stored
        // sample.
        frozen = slot.framesRunning > 400 && slot.callback->framesSinceSample > slot.reconnectThreshold;
        ++slot.callback->framesSinceSample;
    }
    ++slot.framesRunning;
    // The lock must be gone by now: a restart joins the streaming thread, which may be waiting for
    // that mutex, and then destroys the callback that holds it. The slot is not used afterwards
    // for the same reason.
    if (frozen && slot.autoReconnect && !RestartDevice(index))
        return -1;
    return isNew ? 1 : 0;
}

bool DirectShowCapture::RestartDevice(int index)
{
    if (!IsReadySlot(index))
        return false;
    const CaptureDevice& slot = *m_Slots[index];
    // Copied out because StopDevice destroys the slot these come from.
    const int choice = slot.connectionChoice, width = slot.width, height = slot.height;
    const int threshold = slot.reconnectThreshold;
    const int64_t frameTime = slot.requestedFrameTime;
    StopDevice(index);
    // Set before the setup, which reads it; the reconnect settings follow once the setup has
    // succeeded.
    if (frameTime != -1)
        m_Slots[index]->requestedFrameTime = frameTime;
    if (!SetupDeviceWithConnection(index, width, height, choice))
        return false;
    m_Slots[index]->autoReconnect = true;
    m_Slots[index]->reconnectThreshold = threshold;
    return true;
}

// Waits up to kFrameWaitMs for a frame, so it can block the caller. The destination needs height
// rows at rowPitch bytes apart and its alpha bytes filled in beforehand, as the copy keeps them.
bool DirectShowCapture::GetPixels(int index, uint8_t* destination, int rowPitch)
{
    if (!IsReadySlot(index))
        return false;
    CaptureDevice& slot = *m_Slots[index];
    CaptureSampleCallbackObject& callback = *slot.callback;
    if (!callback.WaitFrameEvent(kFrameWaitMs))
        return false;
    {
        std::lock_guard<std::mutex> lock(callback.criticalSection);
        CopyBgrxToArgb(callback.pixels.data(), destination, slot.width, slot.height, rowPitch);
        callback.newFrame = false;
    }
    // Comes after the copy: while the event is set SampleCB drops samples, and clearing it lets
    // the next one in.
    callback.ResetFrameEvent();
    return true;
}

namespace
{
// One row: blue, green, red, ignored read as a word is the byte swap of ignored,
// red, green, blue; the destination keeps its alpha byte. Shifts and masks
// only, so the compiler can take several pixels at a time.
void CopyBgrxRowToArgb(const uint8_t* __restrict in, uint8_t* __restrict out, int width)
{
    int x = 0;
#if defined(__SSE2__)
    // Four pixels at a time.
    const __m128i red = _mm_set1_epi32(0x00FF0000), green = _mm_set1_epi32(0x0000FF00), alpha = _mm_set1_epi32(0xFF);
    // Stops while four whole pixels still fit; the loop below takes the rest. A width of 10 gives
    // two rounds here and two single pixels.
    for (; x + 4 <= width; x += 4)
    {
        // Unaligned loads, since neither row has to start on a 16-byte boundary.
        const __m128i bgrx = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + size_t(x) * 4));
        const __m128i kept = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + size_t(x) * 4));
        const __m128i argb =
            _mm_or_si128(_mm_or_si128(_mm_slli_epi32(bgrx, 24), _mm_and_si128(_mm_slli_epi32(bgrx, 8), red)),
                         _mm_or_si128(_mm_and_si128(_mm_srli_epi32(bgrx, 8), green), _mm_and_si128(kept, alpha)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(x) * 4), argb);
    }
#endif
    for (; x < width; ++x)
    {
        uint32_t bgrx, argb;
        // Copying through memcpy keeps the word access valid for any address.
        memcpy(&bgrx, in + size_t(x) * 4, 4);
        memcpy(&argb, out + size_t(x) * 4, 4);
        // Little-endian example: bytes 11 22 33 44 read as 0x44332211. The three terms give
        // 0x11000000, 0x00220000 and 0x00003300; with a destination alpha of AA the word is
        // 0x112233AA, stored as AA 33 22 11.
        argb = (bgrx << 24) | ((bgrx << 8) & 0x00FF0000u) | ((bgrx >> 8) & 0x0000FF00u) | (argb & 0xFFu);
        memcpy(out + size_t(x) * 4, &argb, 4);
    }
}

#if defined(__x86_64__)
// The same with eight pixels at a time where the processor has AVX2.
__attribute__((target("avx2"))) void CopyBgrxRowToArgbAvx2(const uint8_t* __restrict in, uint8_t* __restrict out,
                                                           int width)
{
    const __m256i red = _mm256_set1_epi32(0x00FF0000), green = _mm256_set1_epi32(0x0000FF00);
    const __m256i alpha = _mm256_set1_epi32(0xFF);
    int x = 0;
    for (; x + 8 <= width; x += 8)
    {
        const __m256i bgrx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + size_t(x) * 4));
        const __m256i kept = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + size_t(x) * 4));
        const __m256i argb = _mm256_or_si256(
            _mm256_or_si256(_mm256_slli_epi32(bgrx, 24), _mm256_and_si256(_mm256_slli_epi32(bgrx, 8), red)),
            _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(bgrx, 8), green), _mm256_and_si256(kept, alpha)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + size_t(x) * 4), argb);
    }
    // Up to seven pixels remain. For a width of 13, eight are done above and five here, as four
    // and one.
    CopyBgrxRowToArgb(in + size_t(x) * 4, out + size_t(x) * 4, width - x);
}
#endif
} // namespace

// Source rows are packed at width * 4 bytes, destination rows lie rowPitch apart, and padding past
// the last pixel is not touched. The two buffers must not overlap.
void CopyBgrxToArgb(const uint8_t* source, uint8_t* destination, int width, int height, int rowPitch)
{
#if defined(__x86_64__)
    // Chosen at run time, because the AVX2 version would fault on a processor without those
    // instructions.
    const auto row = DetectedProcessorFeatures().avx2 ? &CopyBgrxRowToArgbAvx2 : &CopyBgrxRowToArgb;
#else
    const auto row = &CopyBgrxRowToArgb;
#endif
    for (int y = 0; y < height; ++y)
        row(source + size_t(y) * size_t(width) * 4, destination + size_t(y) * size_t(rowPitch), width);
}

int DirectShowCapture::GetWidth(int index) const
{
    return IsReadySlot(index) ? m_Slots[index]->width : 0;
}

int DirectShowCapture::GetHeight(int index) const
{
    return IsReadySlot(index) ? m_Slots[index]->height : 0;
}

// Builds the fresh slot first; the assignment then destroys the old one, whose destructor stops
// the source. Size, connection and frame rate settings go with it, and so do pointers from
// GetSampleCallback.
void DirectShowCapture::StopDevice(int index)
{
    if (index >= 0 && index < kMaxDevices)
        m_Slots[index] = std::make_unique<CaptureDevice>();
}

CaptureSampleCallbackObject* DirectShowCapture::GetSampleCallback(int index)
{
    return index >= 0 && index < kMaxDevices ? m_Slots[index]->callback.get() : nullptr;
}

DirectShowCapture* CreateWebCamBackend()
{
    // A second registration keeps the back end there is.
    if (s_Backend != nullptr)
        return s_Backend;
    // Answers null when memory is short, so the caller gets a null back end and a later call can
    // try again.
    void* memory = LabelAlloc(sizeof(DirectShowCapture), alignof(DirectShowCapture), kMemWebCam,
                              kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    s_Backend = memory != nullptr ? new (memory) DirectShowCapture() : nullptr;
    return s_Backend;
}

DirectShowCapture* GetWebCamBackend()
{
    return s_Backend;
}

void DestroyWebCamBackend()
{
    if (s_Backend == nullptr)
        return;
    // The object was built in place in labelled memory, so the destructor is called by hand and
    // the block goes back under the same label.
    s_Backend->~DirectShowCapture();
    LabelFree(s_Backend, kMemWebCam);
    s_Backend = nullptr;
}

#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Runtime/Media/WebCam/CaptureLayer.h"

// The sample grabber's callback of one slot: the streaming thread copies an
// accepted sample into the pixel copy under the lock and signals the frame
// event; the main thread waits on the event, converts the copy and resets it.
class CaptureSampleCallbackObject final : public CaptureSampleCallback
{
public:
    CaptureResult SampleCB(double sampleTime, const uint8_t* data, size_t length) override;

    // The frame event: manual reset, signalled while an unread frame is in the copy.
    bool IsFrameEventSignalled();
    bool WaitFrameEvent(int milliseconds);
    void SetFrameEvent();
    void ResetFrameEvent();

    std::mutex criticalSection;
    std::vector<uint8_t> pixels;
    size_t expectedBytes = 0;
    size_t latestSampleLength = 0;
    bool newFrame = false;
    bool bufferReady = false;
    int framesSinceSample = 0;

private:
    std::mutex m_EventMutex;
    std::condition_variable m_EventChanged;
    bool m_EventSignalled = false;
};

// One device slot.
struct CaptureDevice
{
    CaptureDevice();
    ~CaptureDevice();
    CaptureDevice(const CaptureDevice&) = delete;
    CaptureDevice& operator=(const CaptureDevice&) = delete;

    // Fixes the capture size once; makes the callback's pixel copy.
    void SetSize(int width, int height);
    void Teardown();

    int frameBytes = 0;
    int width = 0, height = 0;
    int requestedWidth = 0, requestedHeight = 0;
    // The graph objects that exist (the layer's graph objects carry no state of their own).
    bool captureGraphBuilder = false, filterGraph = false, mediaControl = false;
    bool sampleGrabber = false, nullRenderer = false, streamConfig = false;
    std::unique_ptr<CaptureSource> source;
    bool sourceRunning = false;
    CaptureMediaType mediaType;
    bool hasMediaType = false;
    std::unique_ptr<CaptureSampleCallbackObject> callback;
    bool tryRequestedSize = false;
    bool useCrossbar = false;
    bool ready = false;
    bool sizeSet = false;
    bool setupStarted = false;
    bool autoReconnect = true;
    int reconnectThreshold = 60;
    int framesRunning = 0;
    int physicalConnectionType = kCaptureConnectorComposite;
    int connectionChoice = 0;
    int deviceId = -1;
    int64_t requestedFrameTime = -1;
    std::string devicePath;
};

// The webcam capture back end: lists the capture layer's video input
// devices, opens one per slot as a graph (source, sample grabber, null
// renderer) and hands its newest frame to the main thread. Indices are device
// indices in the layer's enumeration order; 20 and above are refused
// everywhere. All calls come from the main thread.
class DirectShowCapture
{
public:
    static constexpr int kMaxDevices = 20;
    static constexpr int kNameBytes = 255;

    DirectShowCapture();
    ~DirectShowCapture();
    DirectShowCapture(const DirectShowCapture&) = delete;
    DirectShowCapture& operator=(const DirectShowCapture&) = delete;

    // Lists the devices into the name table; the count.
    int ListDevices();
    int CountDevices();
    // The device's entry of the name table (UTF-8); null for index 20 or above.
    const char* GetDeviceName(int index) const;
    // For a slot that is not ready and a rate above 0: the frame time to
    // request, in 100-nanosecond units.
    void SetIdealFrameRate(int index, int framesPerSecond);
    int64_t GetRequestedFrameTime(int index) const;
    // False for index 20 or above or a ready slot (no message); otherwise the
    // device is opened at the size asked for.
    bool SetupDevice(int index, int width, int height);
    bool SetupDeviceWithConnection(int index, int width, int height, int connection);
    void SetConnectionType(int index, int choice);
    // 1 new frame, 0 none, -1 frozen and not reopened.
    int IsFrameNew(int index);
    bool RestartDevice(int index);
    // Copies the newest frame as ARGB32 rows of the pitch; false without one.
    bool GetPixels(int index, uint8_t* destination, int rowPitch);
    // The capture size; 0 when the index is not below the device count or the slot is not ready.
    int GetWidth(int index) const;
    int GetHeight(int index) const;
    // Closes the slot and leaves a fresh one.
    void StopDevice(int index);

    // The slot's callback, for what the grabber delivers (tests hand samples over through it).
    CaptureSampleCallbackObject* GetSampleCallback(int index);
    // How long GetPixels waits for a frame.
    static constexpr int kFrameWaitMs = 1000;

private:
    bool OpenDevice(int index);
    CaptureResult BuildGraph(int index, CaptureDevice& slot);
    CaptureResult BindCaptureFilter(int index, CaptureDevice& slot);
    void FindClosestSizeAndSubtype(CaptureDevice& slot, int width, int height, int& outWidth, int& outHeight,
                                   uint32_t& outSubtype, int64_t& frameTime);
    bool SetSizeAndSubtype(CaptureDevice& slot, int width, int height, uint32_t subtype);
    void RouteCrossbar(CaptureDevice& slot);
    bool IsReadySlot(int index) const;

    int m_DeviceCount = 0;
    std::unique_ptr<CaptureDevice> m_Slots[kMaxDevices];
    CapturePinCategory m_CapturePinCategory = CapturePinCategory::kCapture;
};

// Converts width x height BGRX pixels to ARGB32 rows of the pitch; the alpha byte is left alone.
void CopyBgrxToArgb(const uint8_t* source, uint8_t* destination, int width, int height, int rowPitch);
// Cuts a UTF-8 name to at most 253 bytes, on a character boundary, into a 255-byte entry.
void StoreCaptureDeviceName(const std::string& name, char* entry);

// Allocates the back end (label WebCam) into the process-wide pointer; the
// pointer stays null when the allocation fails. The webcam texture's class
// registration calls it; its class cleanup destroys the back end.
DirectShowCapture* CreateWebCamBackend();
DirectShowCapture* GetWebCamBackend();
void DestroyWebCamBackend();

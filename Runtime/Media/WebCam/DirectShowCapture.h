#pragma once

#include <cstdint>

// The webcam capture back end: lists the system's video input devices, opens
// one per slot and hands its newest frame to the main thread. Indices are
// device indices in the system's enumeration order; 20 and above are refused
// everywhere. All calls come from the main thread.
// STAND-IN: DirectShowCapture: no capture device layer on Linux; no device is listed and every set-up is refused
class DirectShowCapture
{
public:
    static constexpr int kMaxDevices = 20;
    static constexpr int kNameBytes = 255;

    DirectShowCapture();
    DirectShowCapture(const DirectShowCapture&) = delete;
    DirectShowCapture& operator=(const DirectShowCapture&) = delete;

    // Lists the devices into the name table; the count.
    int ListDevices();
    // The device's entry of the name table; null for index 20 or above.
    const char* GetDeviceName(int index) const;
    // For a slot that is not ready and a rate above 0: the frame time to
    // request, in 100-nanosecond units.
    void SetIdealFrameRate(int index, int framesPerSecond);
    int64_t GetRequestedFrameTime(int index) const;
    // False for index 20 or above or a ready slot (no message); otherwise the
    // device is opened at the size asked for.
    bool SetupDevice(int index, int width, int height);
    bool SetupDeviceWithConnection(int index, int width, int height, int connection);
    // 1 new frame, 0 none, -1 frozen and not reopened.
    int IsFrameNew(int index);
    // Copies the newest frame as ARGB32 rows of the pitch; false without one.
    bool GetPixels(int index, uint8_t* destination, int rowPitch);
    // The capture size; 0 when the index is not below the device count or the slot is not ready.
    int GetWidth(int index) const;
    int GetHeight(int index) const;
    // Closes the slot and leaves a fresh one.
    void StopDevice(int index);

private:
    struct Slot
    {
        int64_t requestedFrameTime = -1;
        int requestedWidth = 0;
        int requestedHeight = 0;
        int width = 0;
        int height = 0;
        bool ready = false;
    };

    bool OpenDevice(int index);
    int CountDevices() const;
    bool IsReadySlot(int index) const;

    int m_DeviceCount = 0;
    Slot m_Slots[kMaxDevices];
    char m_Names[kMaxDevices][kNameBytes] = {};
};

// Allocates the back end (label WebCam) into the process-wide pointer; the
// pointer stays null when the allocation fails. The webcam texture's class
// registration calls it; its class cleanup destroys the back end.
DirectShowCapture* CreateWebCamBackend();
DirectShowCapture* GetWebCamBackend();
void DestroyWebCamBackend();

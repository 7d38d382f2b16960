#include "Runtime/Media/WebCam/DirectShowCapture.h"

#include <new>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Strings/StringUtility.h"

namespace
{
DirectShowCapture* s_Backend = nullptr;
} // namespace

DirectShowCapture::DirectShowCapture() = default;

int DirectShowCapture::CountDevices() const
{
    // Linux has no capture device layer here: no device is ever found.
    return 0;
}

int DirectShowCapture::ListDevices()
{
    for (auto& name : m_Names)
        name[0] = '\0';
    m_DeviceCount = CountDevices();
    return m_DeviceCount;
}

const char* DirectShowCapture::GetDeviceName(int index) const
{
    return index >= 0 && index < kMaxDevices ? m_Names[index] : nullptr;
}

void DirectShowCapture::SetIdealFrameRate(int index, int framesPerSecond)
{
    if (index >= 0 && index < kMaxDevices && !m_Slots[index].ready && framesPerSecond > 0)
        m_Slots[index].requestedFrameTime = 10000000 / framesPerSecond;
}

int64_t DirectShowCapture::GetRequestedFrameTime(int index) const
{
    return index >= 0 && index < kMaxDevices ? m_Slots[index].requestedFrameTime : -1;
}

bool DirectShowCapture::SetupDevice(int index, int width, int height)
{
    if (index < 0 || index >= kMaxDevices || m_Slots[index].ready)
        return false;
    m_Slots[index].requestedWidth = width;
    m_Slots[index].requestedHeight = height;
    return OpenDevice(index);
}

bool DirectShowCapture::SetupDeviceWithConnection(int index, int width, int height, int connection)
{
    // The connection choice only routes analogue capture cards, which this
    // back end never opens.
    (void)connection;
    return SetupDevice(index, width, height);
}

bool DirectShowCapture::OpenDevice(int index)
{
    m_DeviceCount = CountDevices();
    if (index > m_DeviceCount - 1)
    {
        ErrorString(FormatString("Device %d not found - you have %d devices available", index, m_DeviceCount));
        return false;
    }
    return false;
}

bool DirectShowCapture::IsReadySlot(int index) const
{
    return index >= 0 && index < m_DeviceCount && index < kMaxDevices && m_Slots[index].ready;
}

int DirectShowCapture::IsFrameNew(int index)
{
    // No slot is ever ready, so no frame ever arrives.
    (void)index;
    return 0;
}

bool DirectShowCapture::GetPixels(int index, uint8_t* destination, int rowPitch)
{
    (void)index, (void)destination, (void)rowPitch;
    return false;
}

int DirectShowCapture::GetWidth(int index) const
{
    return IsReadySlot(index) ? m_Slots[index].width : 0;
}

int DirectShowCapture::GetHeight(int index) const
{
    return IsReadySlot(index) ? m_Slots[index].height : 0;
}

void DirectShowCapture::StopDevice(int index)
{
    if (index >= 0 && index < kMaxDevices)
        m_Slots[index] = Slot();
}

DirectShowCapture* CreateWebCamBackend()
{
    // A second registration keeps the back end there is.
    if (s_Backend != nullptr)
        return s_Backend;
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
    s_Backend->~DirectShowCapture();
    LabelFree(s_Backend, kMemWebCam);
    s_Backend = nullptr;
}

/*
 * Connects a texture to a camera of the capture back end. Play looks the stored name up in the
 * enumerated devices, opens the match and sizes the image to what the device delivers; Update then
 * polls for a new frame, copies it into the image and uploads it. The pixel readers work on that
 * same image and refuse while nothing is being captured. The back end and the cached device count
 * are shared by all textures, and the back end exists only between InitializeClass and
 * CleanupClass.
 */
#include "Runtime/Media/WebCam/WebCamTexture.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Media/WebCam/DirectShowCapture.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Image/Image.h"

SORVI_IMPLEMENT_OBJECT_SERIALIZE(WebCamTexture)

namespace
{
// The number of devices of the last enumeration, process-wide.
int s_CachedDeviceCount = 0;
} // namespace

WebCamTexture::WebCamTexture(MemoryLabel label, ObjectCreationMode mode) : BaseVideoTexture(label, mode) {}

// The device-index cell and the name go with the texture; a running device is
// stopped by the video textures' shutdown path, not here.
WebCamTexture::~WebCamTexture() = default;

void WebCamTexture::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{158, "WebCamTexture"};
    info.facts.collector = kCollectorHoldsNoReferences;
    info.initCallback = &WebCamTexture::InitializeClass;
    info.cleanupCallback = &WebCamTexture::CleanupClass;
    RegisterObjectClass<WebCamTexture>(registry, info);
}

void WebCamTexture::InitializeClass()
{
    CreateWebCamBackend();
}

void WebCamTexture::CleanupClass()
{
    DestroyWebCamBackend();
    // A back end created later has to be asked again instead of inheriting this count.
    s_CachedDeviceCount = 0;
}

// Compares with the names already in the list, so the result depends on the order of the devices.
// The loop ends because the name grows with each attempt and the list is finite.
void WebCamTexture::MakeUniqueDeviceName(const std::vector<WebCamDeviceEntry>& devices, String& name)
{
    // Suffixes accumulate: the third "Cam" becomes "Cam 1 2".
    for (int attempt = 1;; ++attempt)
    {
        bool taken = false;
        for (const WebCamDeviceEntry& entry : devices)
            taken = taken || std::strcmp(entry.name.CStr(), name.CStr()) == 0;
        if (!taken)
            return;
        name += FormatString(" %d", attempt);
    }
}

void WebCamTexture::EnumerateDevices(std::vector<WebCamDeviceEntry>& devices, bool refresh)
{
    DirectShowCapture* backend = GetWebCamBackend();
    // A count of 0 is not trusted as cached: while no camera is known, each call asks the back end
    // again, so a camera plugged in later is found without a refresh.
    if (backend != nullptr && (s_CachedDeviceCount == 0 || refresh))
        s_CachedDeviceCount = backend->ListDevices();
    devices.clear();
    if (backend == nullptr)
        return;
    for (int i = 0; i < s_CachedDeviceCount; ++i)
    {
        // Only the count is cached; the names are read and made unique anew on each call, and come
        // out the same as long as the back end keeps its order.
        String name(backend->GetDeviceName(i));
        MakeUniqueDeviceName(devices, name);
        devices.push_back(WebCamDeviceEntry{name, kFrontFacing});
    }
}

int WebCamTexture::FindDeviceIndex() const
{
    std::vector<WebCamDeviceEntry> devices;
    EnumerateDevices(devices, false);
    if (m_DeviceName.Empty())
    {
        // An empty name means the first device.
        if (!devices.empty())
            return 0;
        ErrorString("No available webcams are found. Either there is no webcam connected, or they are all in use by "
                    "other applications (like Skype).");
        return -1;
    }
    // The position in the list is the back end's device index. The comparison uses the unique
    // names, so "Cam 1" can select the second of two devices called "Cam".
    for (size_t i = 0; i < devices.size(); ++i)
        if (devices[i].name == m_DeviceName)
            return int(i);
    ErrorString(FormatString("Cannot find webcam device %s.", m_DeviceName.CStr()));
    return -1;
}

String WebCamTexture::GetDeviceName() const
{
    if (!m_DeviceName.Empty())
        return m_DeviceName;
    std::vector<WebCamDeviceEntry> devices;
    EnumerateDevices(devices, false);
    // The placeholder is no device name: once stored, it makes FindDeviceIndex fail with its
    // "Cannot find" message.
    return devices.empty() ? String("no camera available.") : devices[0].name;
}

void WebCamTexture::StartCapture()
{
    // The cell is created even if the search fails; for Stop, a null cell means that no start was
    // ever tried.
    m_DeviceIndex = std::make_unique<int>(0);
    *m_DeviceIndex = FindDeviceIndex();
    DirectShowCapture* backend = GetWebCamBackend();
    if (*m_DeviceIndex == -1 || backend == nullptr)
        return;
    m_Capturing = false;
    // Has to come before SetupDevice, which opens the device. The fraction is cut off, so 29.97
    // asks for 29; a rate of 0 leaves the choice to the back end.
    if (m_RequestedFPS > 0.0f)
        backend->SetIdealFrameRate(*m_DeviceIndex, int(m_RequestedFPS));
    if (backend->SetupDevice(*m_DeviceIndex, m_RequestedWidth, m_RequestedHeight))
    {
        m_Capturing = true;
        // The size comes from the back end, since the device may not offer the requested one.
        InitVideoMemory(backend->GetWidth(*m_DeviceIndex), backend->GetHeight(*m_DeviceIndex));
    }
    else
        *m_DeviceIndex = -1;
}

void WebCamTexture::Play()
{
    if (!m_Capturing)
    {
        StartCapture();
        // The base class is not told to play when opening failed, so IsPlaying stays false and a
        // later Play tries again.
        if (!m_Capturing)
            return;
    }
    BaseVideoTexture::Play();
}

void WebCamTexture::Stop()
{
    if (m_DeviceIndex != nullptr)
    {
        if (DirectShowCapture* backend = GetWebCamBackend())
            backend->StopDevice(*m_DeviceIndex);
        // With this cleared, the next Play searches for the name and opens the device anew.
        m_Capturing = false;
        ReleaseVideoMemory();
    }
    BaseVideoTexture::Stop();
}

void WebCamTexture::Update()
{
    DirectShowCapture* backend = GetWebCamBackend();
    if (!m_Capturing || backend == nullptr)
        return;
    // The index cell exists here, because m_Capturing is set only in StartCapture, after the cell
    // is made.
    const int state = backend->IsFrameNew(*m_DeviceIndex);
    if (state == 0)
        return;
    if (state == -1)
    {
        ErrorString("Error capturing camera feed. Maybe the camera has been disconnected?");
        // Stop releases the image, so the method has to return before the copy below.
        Stop();
        return;
    }
    // The upload runs after a timed-out copy too: the image then holds the previous frame.
    backend->GetPixels(*m_DeviceIndex, reinterpret_cast<uint8_t*>(GetImageData()), GetDataWidth() * 4);
    UploadTextureData();
}

bool WebCamTexture::CanGetPixels() const
{
    if (!m_Capturing)
    {
        ErrorString("Cannot get pixels when webcam is not running");
        return false;
    }
    if (!IsReadable())
    {
        ErrorString("Cannot get pixels when webcam is non-readable");
        return false;
    }
    // A missing image gives false without a message, unlike the two cases above.
    return GetImageData() != nullptr;
}

ColorRGBA WebCamTexture::GetPixel(int x, int y) const
{
    if (!CanGetPixels())
        return ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f);
    // Wrap mode 1 clamps; any other value repeats. With a width of 4, x = -1 reads column 0 when
    // clamped and column 3 when repeated.
    const bool clamp = GetSettings().m_WrapMode == 1;
    return GetImagePixelWrapped(reinterpret_cast<const uint8_t*>(GetImageData()), GetDataWidth(), GetDataHeight(),
                                kTexFormatARGB32, clamp, x, y);
}

bool WebCamTexture::GetPixels(int x, int y, int blockWidth, int blockHeight, ColorRGBA* output) const
{
    if (!CanGetPixels())
        return false;
    // An empty block counts as success and leaves output alone, but only after the check above, so
    // it still fails on a stopped camera.
    if (blockWidth <= 0 || blockHeight <= 0)
        return true;
    return GetImagePixels(reinterpret_cast<const uint8_t*>(GetImageData()), GetDataWidth(), GetDataHeight(),
                          kTexFormatARGB32, x, y, blockWidth, blockHeight, output);
}

bool WebCamTexture::GetPixels32(uint8_t* output, size_t byteCount) const
{
    if (!CanGetPixels())
        return false;
    const int width = GetDataWidth(), height = GetDataHeight();
    // Computed in size_t to keep large sizes from overflowing int; 4 x 2 pixels need 32 bytes.
    if (byteCount < size_t(width) * 4 * size_t(height))
    {
        ErrorString("Buffer is too small to get image data");
        return false;
    }
    // A view over the caller's memory. The blit reorders each pixel from A, R, G, B to R, G, B, A,
    // so no second buffer is needed.
    ImageView destination(width, height, width * 4, kTexFormatRGBA32, output);
    const ImageView source(width, height, width * 4, kTexFormatARGB32, GetImageData());
    destination.BlitImage(source, 0);
    return true;
}

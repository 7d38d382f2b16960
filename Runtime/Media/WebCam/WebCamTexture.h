#pragma once

#include <memory>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Media/Video/BaseVideoTexture.h"
#include "Runtime/Media/Video/CustomWebCamDevices.h"

// The live picture of a capture device: chooses the device by name, opens
// it through the capture back end at the requested size and frame rate, and
// copies each new frame into the video texture's image.
class WebCamTexture final : public BaseVideoTexture
{
    SORVI_DECLARE_OBJECT_CLASS(WebCamTexture, BaseVideoTexture)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr int kFrontFacing = 1;

    static void RegisterClass(TypeRegistry& registry);
    static void InitializeClass();
    static void CleanupClass();

    WebCamTexture(MemoryLabel label, ObjectCreationMode mode);
    ~WebCamTexture() override;

    // The capture devices, names made unique; refresh enumerates the back end again.
    static void EnumerateDevices(std::vector<WebCamDeviceEntry>& devices, bool refresh);
    static void MakeUniqueDeviceName(const std::vector<WebCamDeviceEntry>& devices, String& name);
    int FindDeviceIndex() const;
    String GetDeviceName() const;

    const String& GetStoredDeviceName() const { return m_DeviceName; }
    void SetDeviceName(const String& name) { m_DeviceName = name; }
    int GetRequestedWidth() const { return m_RequestedWidth; }
    void SetRequestedWidth(int width) { m_RequestedWidth = width; }
    int GetRequestedHeight() const { return m_RequestedHeight; }
    void SetRequestedHeight(int height) { m_RequestedHeight = height; }
    float GetRequestedFPS() const { return m_RequestedFPS; }
    void SetRequestedFPS(float fps) { m_RequestedFPS = fps; }

    void Play() override;
    void Stop() override;
    void Update() override;
    bool IsCapturing() const { return m_Capturing; }
    int GetDeviceIndex() const { return m_DeviceIndex != nullptr ? *m_DeviceIndex : -1; }

    bool CanGetPixels() const;
    ColorRGBA GetPixel(int x, int y) const;
    bool GetPixels(int x, int y, int blockWidth, int blockHeight, ColorRGBA* output) const;
    bool GetPixels32(uint8_t* output, size_t byteCount) const;

private:
    void StartCapture();

    int m_RequestedWidth = 0;
    int m_RequestedHeight = 0;
    float m_RequestedFPS = 0.0f;
    String m_DeviceName;
    bool m_Capturing = false;
    std::unique_ptr<int> m_DeviceIndex;
};

template <class TransferFunction> void WebCamTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

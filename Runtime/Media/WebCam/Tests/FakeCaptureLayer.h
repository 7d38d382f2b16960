#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Media/WebCam/CaptureLayer.h"

// A capture layer of made-up devices: each has its capabilities, paints one
// colour (a pattern of a single BGRX value), and can be stalled, made to send
// samples of the wrong length, unplugged, or made to fail one graph object.
// Tests install it through the layer's seam, and the webcam test player
// (Player/Tests) plays with one of its devices.
struct FakeCaptureCapability
{
    uint32_t subtype = kCaptureSubtypeRGB32;
    int minWidth = 640, maxWidth = 640, stepWidth = 1;
    int minHeight = 480, maxHeight = 480, stepHeight = 1;
    int64_t minFrameInterval = 333333, maxFrameInterval = 333333;
};

class FakeCaptureDevice
{
public:
    std::string name = "Fake Camera";
    std::vector<FakeCaptureCapability> capabilities{FakeCaptureCapability()};
    // Blue, green, red, ignored.
    uint8_t pattern[4] = {0x20, 0x80, 0xE0, 0xFF};
    // Milliseconds between samples of the streaming thread; 0 sends samples only through Deliver.
    int streamIntervalMs = 5;
    bool propertyBagBinds = true;
    // A sink filter that refuses the grabber's type fails the stream's rendering.
    bool refusesRendering = false;
    std::atomic<bool> stalled{false};
    std::atomic<bool> wrongLength{false};
    // An unplugged device is neither listed nor bound.
    std::atomic<bool> unplugged{false};

    // Sends one sample to the running source now (test thread); false when it does not run.
    bool Deliver();
    int GetOpenCount() const { return m_OpenCount.load(); }
    // The size and frame time the running source was set to.
    CaptureMediaType GetFormat() const;

private:
    friend class FakeCaptureSource;
    friend class FakeCaptureLayer;
    mutable std::mutex m_Mutex;
    class FakeCaptureSource* m_Running = nullptr;
    CaptureMediaType m_Format;
    std::atomic<int> m_OpenCount{0};
};

class FakeCaptureLayer final : public CaptureLayerInterface
{
public:
    FakeCaptureLayer();
    ~FakeCaptureLayer() override;

    FakeCaptureDevice& AddDevice(const std::string& name);
    // The object class whose creation fails with E_FAIL; none by default.
    void FailObject(CaptureObjectClass objectClass) { m_FailingClass = int(objectClass); }

    CaptureResult Initialize() override;
    void Uninitialize() override;
    void EnumerateVideoInputDevices(std::vector<CaptureMoniker>& monikers) override;
    CaptureResult CreateObject(CaptureObjectClass objectClass) override;
    CaptureResult BindSource(const std::string& devicePath, std::unique_ptr<CaptureSource>& source) override;

private:
    std::vector<std::unique_ptr<FakeCaptureDevice>> m_Devices;
    int m_FailingClass = -1;
    int m_Initialized = 0;
};

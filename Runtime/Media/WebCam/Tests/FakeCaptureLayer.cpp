#include "Runtime/Media/WebCam/Tests/FakeCaptureLayer.h"

#include <algorithm>
#include <chrono>
#include <thread>

class FakeCaptureSource final : public CaptureSource
{
public:
    explicit FakeCaptureSource(FakeCaptureDevice& device) : m_Device(device)
    {
        // The device starts at its first capability's largest size.
        VideoStreamConfigCaps caps;
        GetStreamCaps(0, m_Format, caps);
        ++m_Device.m_OpenCount;
    }
    ~FakeCaptureSource() override { Stop(); }

    bool HasStreamConfig(CapturePinCategory category) override
    {
        return category == CapturePinCategory::kCapture && !m_Device.capabilities.empty();
    }

    CaptureResult GetNumberOfCapabilities(int& count, int& size) override
    {
        count = int(m_Device.capabilities.size());
        size = kVideoStreamConfigCapsSize;
        return kComOk;
    }

    CaptureResult GetStreamCaps(int index, CaptureMediaType& type, VideoStreamConfigCaps& caps) override
    {
        if (index < 0 || index >= int(m_Device.capabilities.size()))
            return kComFalse;
        const FakeCaptureCapability& c = m_Device.capabilities[size_t(index)];
        caps = VideoStreamConfigCaps();
        caps.minOutputSizeX = c.minWidth;
        caps.maxOutputSizeX = c.maxWidth;
        caps.outputGranularityX = c.stepWidth;
        caps.minOutputSizeY = c.minHeight;
        caps.maxOutputSizeY = c.maxHeight;
        caps.outputGranularityY = c.stepHeight;
        caps.minFrameInterval = c.minFrameInterval;
        caps.maxFrameInterval = c.maxFrameInterval;
        type = MakeCaptureMediaType(c.subtype, c.maxWidth, c.maxHeight, c.minFrameInterval);
        return kComOk;
    }

    CaptureResult GetFormat(CaptureMediaType& type) override
    {
        type = m_Format;
        return kComOk;
    }

    CaptureResult SetFormat(const CaptureMediaType& type) override
    {
        for (const FakeCaptureCapability& c : m_Device.capabilities)
        {
            const bool fits = type.subtype == c.subtype && type.width >= c.minWidth && type.width <= c.maxWidth &&
                              type.height >= c.minHeight && type.height <= c.maxHeight &&
                              (type.width - c.minWidth) % std::max(c.stepWidth, 1) == 0 &&
                              (type.height - c.minHeight) % std::max(c.stepHeight, 1) == 0;
            if (fits)
            {
                m_Format = type;
                return kComOk;
            }
        }
        return kCaptureTypeNotAccepted;
    }

    CaptureCrossbar* FindCrossbar() override { return nullptr; }

    CaptureResult RenderStream(const CaptureMediaType& grabberType) override
    {
        return m_Device.refusesRendering || grabberType.subtype != kCaptureSubtypeRGB32 ? kCaptureTypeNotAccepted
                                                                                        : kComOk;
    }

    CaptureResult Run(CaptureSampleCallback* callback) override
    {
        if (m_Callback != nullptr)
            return kComOk;
        m_Frame.resize(size_t(m_Format.width) * size_t(m_Format.height) * 4);
        for (size_t i = 0; i < m_Frame.size(); i += 4)
            for (size_t b = 0; b < 4; ++b)
                m_Frame[i + b] = m_Device.pattern[b];
        {
            std::lock_guard<std::mutex> lock(m_Device.m_Mutex);
            m_Device.m_Running = this;
            m_Device.m_Format = m_Format;
        }
        m_Callback = callback;
        m_Stopping = false;
        if (m_Device.streamIntervalMs > 0)
            m_Thread = std::thread(
                [this]
                {
                    while (!m_Stopping.load())
                    {
                        std::this_thread::sleep_for(std::chrono::milliseconds(m_Device.streamIntervalMs));
                        if (!m_Device.stalled.load())
                            Deliver();
                    }
                });
        return kComOk;
    }

    CaptureResult Pause() override { return kComOk; }

    CaptureResult Stop() override
    {
        if (m_Callback == nullptr)
            return kComOk;
        m_Stopping = true;
        if (m_Thread.joinable())
            m_Thread.join();
        std::lock_guard<std::mutex> lock(m_Device.m_Mutex);
        m_Device.m_Running = nullptr;
        m_Callback = nullptr;
        return kComOk;
    }

    void Deliver()
    {
        const size_t length = m_Device.wrongLength.load() ? m_Frame.size() - 4 : m_Frame.size();
        m_Callback->SampleCB(0.0, m_Frame.data(), length);
    }

private:
    FakeCaptureDevice& m_Device;
    CaptureMediaType m_Format;
    std::vector<uint8_t> m_Frame;
    CaptureSampleCallback* m_Callback = nullptr;
    std::thread m_Thread;
    std::atomic<bool> m_Stopping{false};
};

bool FakeCaptureDevice::Deliver()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Running == nullptr)
        return false;
    m_Running->Deliver();
    return true;
}

CaptureMediaType FakeCaptureDevice::GetFormat() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Format;
}

FakeCaptureLayer::FakeCaptureLayer() = default;
FakeCaptureLayer::~FakeCaptureLayer() = default;

FakeCaptureDevice& FakeCaptureLayer::AddDevice(const std::string& name)
{
    m_Devices.push_back(std::make_unique<FakeCaptureDevice>());
    m_Devices.back()->name = name;
    return *m_Devices.back();
}

CaptureResult FakeCaptureLayer::Initialize()
{
    ++m_Initialized;
    return kComOk;
}

void FakeCaptureLayer::Uninitialize()
{
    --m_Initialized;
}

void FakeCaptureLayer::EnumerateVideoInputDevices(std::vector<CaptureMoniker>& monikers)
{
    monikers.clear();
    for (size_t i = 0; i < m_Devices.size(); ++i)
        if (!m_Devices[i]->unplugged.load())
            monikers.push_back({m_Devices[i]->name, "fake:" + std::to_string(i), m_Devices[i]->propertyBagBinds});
}

CaptureResult FakeCaptureLayer::CreateObject(CaptureObjectClass objectClass)
{
    return int(objectClass) == m_FailingClass ? kComFail : kComOk;
}

CaptureResult FakeCaptureLayer::BindSource(const std::string& devicePath, std::unique_ptr<CaptureSource>& source)
{
    for (size_t i = 0; i < m_Devices.size(); ++i)
        if (devicePath == "fake:" + std::to_string(i) && !m_Devices[i]->unplugged.load())
        {
            source = std::make_unique<FakeCaptureSource>(*m_Devices[i]);
            return kComOk;
        }
    return kCaptureNotFound;
}

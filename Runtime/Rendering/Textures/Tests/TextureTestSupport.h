/*
 * Runs textures against a device that records what it is handed. The fixture installs this device
 * for the calling thread, with generous capabilities, and a test then reads back either the
 * device's log lines or the uploads kept beside them. Engine textures are held in a smart pointer,
 * so those local to a test body are gone before TearDown removes the device.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Utilities/LogMessageOnce.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/Core/LoggingGfxDevice.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

// One 2D upload as the device received it, with a copy of its bytes.
struct CapturedUpload
{
    int texture = 0;
    int width = 0;
    int height = 0;
    int format = 0;
    int mipCount = 0;
    uint32_t uploadFlags = 0;
    std::vector<uint8_t> bytes;
};

// The logging device that also keeps the bytes of every 2D upload.
class CapturingGfxDevice : public LoggingGfxDevice
{
public:
    void UploadTexture2D(DeviceTextureId texture, int32_t dimension, const uint8_t* data, size_t dataSize,
                         int32_t width, int32_t height, int32_t format, int32_t mipCount, uint32_t uploadFlags,
                         int32_t usageMode, int32_t colorSpace) override
    {
        CapturedUpload upload{texture.m_ID, width, height, format, mipCount, uploadFlags, {}};
        // Copied here because the pixels belong to the caller, which may free them right after the
        // upload. Null data leaves bytes empty, but the upload still counts.
        if (data != nullptr)
            upload.bytes.assign(data, data + dataSize);
        uploads.push_back(upload);
        // The base class keeps writing its log, so Lines goes on finding these calls.
        LoggingGfxDevice::UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount,
                                          uploadFlags, usageMode, colorSpace);
    }
    void UploadTextureCubeArray(DeviceTextureId texture, const uint8_t* data, size_t faceSize, int32_t width,
                                int32_t elementCount, int32_t format, int32_t mipCount, uint32_t uploadFlags,
                                int32_t colorSpace) override
    {
        cubeArrayFaceSizes.push_back(faceSize);
        LoggingGfxDevice::UploadTextureCubeArray(texture, data, faceSize, width, elementCount, format, mipCount,
                                                 uploadFlags, colorSpace);
    }
    // The logged lines that start with the operation's name.
    std::vector<std::string> Lines(const char* operation) const
    {
        std::vector<std::string> lines;
        for (const std::string& line : GetLog())
            if (line.rfind(operation, 0) == 0)
                lines.push_back(line);
        return lines;
    }

    std::vector<CapturedUpload> uploads;
    std::vector<size_t> cubeArrayFaceSizes;
};

struct TextureDestroyer
{
    void operator()(Texture2D* texture) const { DestroyObjectInstance(texture); }
};
using TextureHandle = std::unique_ptr<Texture2D, TextureDestroyer>;

// A capturing device on the calling thread, capabilities of a device with full
// non-power-of-two support and every format, and the texture policies at their
// defaults; all restored afterwards.
class TextureDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GetGraphicsCaps hands out one shared object, so the old values are saved before they are
        // overwritten.
        m_SavedNpot = GetGraphicsCaps().npot;
        m_SavedMaxSize = GetGraphicsCaps().maxTextureSize;
        for (int i = 0; i < kGraphicsCapsTextureFormatCount; ++i)
            m_SavedFormats[i] = GetGraphicsCaps().supportsTextureFormat[i];
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.npot = 2;
        caps.maxTextureSize = 16384;
        for (bool& supported : caps.supportsTextureFormat)
            supported = true;
        SetGfxDeviceForThread(&device);
        CreateLogMessageOnceSet();
    }
    void TearDown() override
    {
        DestroyLogMessageOnceSet();
        // The device is a member of the fixture and ends with it, so the thread must not go on
        // pointing to it.
        SetGfxDeviceForThread(nullptr);
        // Tests change these shared settings without undoing them; the values here put the
        // defaults back for the next test.
        Texture::SetMasterTextureLimit(0, false);
        Texture::SetGlobalAnisotropicFilteringLimits(-1, -1);
        Texture::SetAnisotropicFilteringMode(1, true);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.npot = m_SavedNpot;
        caps.maxTextureSize = m_SavedMaxSize;
        for (int i = 0; i < kGraphicsCapsTextureFormatCount; ++i)
            caps.supportsTextureFormat[i] = m_SavedFormats[i];
    }

    static TextureHandle NewTexture() { return TextureHandle(Object::Produce<Texture2D>()); }

    // gtest builds a new fixture for each test, so uploads and log start empty every time.
    CapturingGfxDevice device;

private:
    int m_SavedNpot = 0;
    int m_SavedMaxSize = 0;
    bool m_SavedFormats[kGraphicsCapsTextureFormatCount] = {};
};

#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/Core/LoggingGfxDevice.h"
#include "Runtime/GfxDevice/Core/NullGfxDevice.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexturePool.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"

// What a device allows render textures to be; applied over the capabilities.
struct RenderTargetCapsProfile
{
    const char* name;
    int maxRenderTextureSize;
    int npotRenderTextureSupport;
    bool multiSample;
    uint32_t sampleMask; // of every colour format and depth format
    bool canSampleMultisampled;
    bool renderToMipmaps;
    bool renderToCubemap;
    bool nativeDepthTexture;
    bool depthAsTexture;
};

// A desktop device; one that allows 4 samples at most and resolves them into
// a surface of its own; one with small render textures.
inline const RenderTargetCapsProfile kDesktopProfile = {"desktop", 16384, 2, true, 0x116, true, true, true, true, true};
inline const RenderTargetCapsProfile kFourSampleProfile = {"four", 8192, 2, true, 0x16, false, true, true, true, false};
inline const RenderTargetCapsProfile kSmallProfile = {"small", 512, 1, false, 0x2, true, false, false, false, false};

// The logging device over the null device on the calling thread, capabilities
// from a profile, and the log collected; everything restored afterwards.
class RenderTargetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps();
        ApplyProfile(kDesktopProfile);
        SetGfxDeviceForThread(&device);
        SetCurrentCameraQuery(nullptr);
    }
    void TearDown() override
    {
        RenderTexture::SetActive(nullptr);
        SetCurrentCameraQuery(nullptr);
        SetGfxDeviceForThread(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
    }
    static void ApplyProfile(const RenderTargetCapsProfile& profile)
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.maxRenderTextureSize = profile.maxRenderTextureSize;
        caps.npotRenderTextureSupport = profile.npotRenderTextureSupport;
        caps.npot = profile.npotRenderTextureSupport;
        caps.hasMultiSample = profile.multiSample;
        for (int i = 0; i < kGraphicsCapsRenderTextureFormatCount; ++i)
        {
            caps.supportsRenderTextureFormat[i] = true;
            caps.supportsRandomWriteFormat[i] = true;
            caps.renderTextureSampleMask[i] = profile.sampleMask;
            caps.renderTextureSampleMaskSRGB[i] = profile.sampleMask;
        }
        for (uint32_t& mask : caps.depthSampleMask)
            mask = profile.sampleMask;
        caps.canSampleMultisampledSurfaces = profile.canSampleMultisampled;
        caps.hasRenderToMipmaps = profile.renderToMipmaps;
        caps.hasRenderToCubemap = profile.renderToCubemap;
        caps.hasNativeDepthTexture = profile.nativeDepthTexture;
        caps.hasNativeShadowMap = profile.nativeDepthTexture;
        caps.canBindDepthSurfaceAsTexture = profile.depthAsTexture;
        caps.has3DTexture = caps.supports3DRenderTextures = true;
        caps.supports2DArrayTextures = caps.supportsCubemapArrayTextures = true;
    }
    // A render texture that went through the loading normalisation.
    static RenderTexture* NewTexture(int width = 256, int height = 256)
    {
        RenderTexture* texture = Object::Produce<RenderTexture>();
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->OnCreatedOrLoaded(kAwakeModeDefault);
        return texture;
    }
    std::vector<std::string> Lines(const char* operation) const
    {
        std::vector<std::string> lines;
        for (const std::string& line : device.GetLog())
            if (line.rfind(operation, 0) == 0)
                lines.push_back(line);
        return lines;
    }

    NullGfxDevice nullDevice{kMemGfxDevice};
    LoggingGfxDevice device{&nullDevice};
    LogCapture log;

private:
    GraphicsCaps m_SavedCaps;
};

// Owns a render texture for the length of a test.
struct OwnedRenderTexture
{
    explicit OwnedRenderTexture(RenderTexture* t) : texture(t) {}
    ~OwnedRenderTexture()
    {
        if (texture != nullptr)
            DestroyObjectInstance(texture);
    }
    RenderTexture* operator->() const { return texture; }
    RenderTexture* get() const { return texture; }
    RenderTexture* texture;
};

#include "Runtime/Rendering/Lighting/RendererFrameUpdate.h"
#include "Runtime/Rendering/PlayerRenderingServices.h"

#include <map>
#include <vector>

#include "Runtime/Devices/SoftwareCursor.h"
#include "Runtime/Devices/VR/VRDevice.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/CameraFrame.h"
#include "Runtime/Rendering/ScreenGUI/DevelopmentBuildMarker.h"
#include "Runtime/Rendering/ScreenGUI/GUITextureDrawing.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Rendering/Renderers/QualitySettings.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexturePool.h"
#include "Runtime/Rendering/Shaders/ShaderGraphicsStartup.h"
#include "Runtime/Rendering/Textures/Texture.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"
#include "Runtime/Shell/Loop/PlayerPresentation.h"
#include "Runtime/Shell/Services/PlayerServices.h"
#include "Runtime/Shell/Window/Screenshots.h"

namespace
{
// GUI texture quads bind their pass through the GUI texture material once
// the shaders are up on a device, and none from their shutdown on.
class PlayerGUITexturePass final : public GUITexturePassInterface
{
public:
    int32_t BindPass(Texture* texture) override { return m_ShadersUp ? BindGUITextureMaterialPass(texture) : -1; }
    void SetShadersUp(bool up) { m_ShadersUp = up; }

private:
    bool m_ShadersUp = false;
};

PlayerGUITexturePass s_GUITexturePass;

class PlayerRendering final : public PlayerRenderingInterface
{
public:
    bool InitializeShaderGraphics() override
    {
        const bool ready = ::InitializeShaderGraphics();
        if (GetGfxDevice() != nullptr)
            s_GUITexturePass.SetShadersUp(true);
        return ready;
    }
    void ShutdownShaderGraphics() override
    {
        s_GUITexturePass.SetShadersUp(false);
        ::ShutdownShaderGraphics();
    }
    int GetVSyncCount() override
    {
        const QualitySettings* quality = GetQualitySettings();
        return quality != nullptr && quality->GetLevelCount() > 0 ? quality->GetCurrent().vSyncCount : 0;
    }
    // Batch mode presents nothing: the off-screen cameras, then those of the
    // first display, render straight into their targets.
    void RenderCamerasDirectly() override
    {
        RenderFrameOffscreenCameras();
        RenderFrameDisplayCameras(0);
    }
    void ReleaseUnusedTemporaryRenderTextures() override
    {
        if (RenderTexturePool* pool = GetTemporaryRenderTexturePool())
            pool->ReleaseUnused();
    }
    void UpdateRenderersBeforeCulling() override { UpdateRenderersForRendering(); }
    // The level stays; its settings reach their systems again.
    void ReapplyQualitySettings() override
    {
        if (QualitySettings* quality = GetQualitySettings())
            quality->ApplySettings(-1, false);
    }
};

class PlayerFrameRendering final : public PlayerFrameRenderingInterface
{
public:
    void RenderOffscreenCameras() override { RenderFrameOffscreenCameras(); }
    bool RenderDisplayCameras(int displayIndex) override { return RenderFrameDisplayCameras(displayIndex); }
    void DrawSoftwareCursor() override { ::DrawSoftwareCursor(); }
    void DrawDevelopmentBuildMarker() override { ::DrawDevelopmentBuildMarker(); }
};

GfxDevice* ScreenshotDevice()
{
    return IsGfxDeviceCreated() ? GetGfxDeviceOrMain() : nullptr;
}

// A screenshot's frame: the back buffer read back, and for super-sampling
// the registry's cameras rendered again with sub-pixel offsets while the
// textures sample sharper mips. What it changes it saves first and puts back.
class PlayerScreenshots final : public ScreenshotInterface
{
public:
    // Not built here: the answer of the null form (the path as given).
    String ResolvePath(const String& path) override { return path; }
    bool ReadBackBuffer(int32_t width, int32_t height, uint8_t* rgba) override
    {
        GfxDevice* device = ScreenshotDevice();
        return device != nullptr && device->CaptureScreenshot(0, 0, width, height, rgba);
    }
    bool GetSRGBWrite() override { return ScreenshotDevice() != nullptr && ScreenshotDevice()->GetSRGBWrite(); }
    void SetSRGBWrite(bool on) override
    {
        if (GfxDevice* device = ScreenshotDevice())
            device->SetSRGBWrite(on);
    }

    // Each camera's viewport and matrices (an explicit projection a script
    // set stays explicit).
    void ListCameras(std::vector<ScreenshotCamera>& out) override
    {
        out.clear();
        m_SavedMatrices.clear();
        CameraRegistry* registry = GetCameraRegistry();
        if (registry == nullptr)
            return;
        for (Camera* camera : registry->GetAllCameras())
        {
            const Rectf& rect = camera->GetNormalizedViewportRect();
            out.push_back({camera->GetInstanceID(), {rect.x, rect.y, rect.width, rect.height}});
            camera->SaveMatrices(m_SavedMatrices[camera->GetInstanceID()]);
        }
    }
    // Each tile starts from the camera's own projection, so offsets never add up.
    bool OffsetCameraProjection(int32_t instanceId, int n, int row, int column) override
    {
        Camera* camera = ObjectCast<Camera>(ResolvePPtr(instanceId));
        const auto saved = m_SavedMatrices.find(instanceId);
        if (camera == nullptr || saved == m_SavedMatrices.end())
            return false;
        camera->RestoreMatrices(saved->second);
        const Rectf pixels = camera->GetPixelRect();
        Matrix4x4f projection = camera->GetProjectionMatrix();
        const float dx = ScreenshotPixelOffset(column, n, pixels.width);
        const float dy = ScreenshotPixelOffset(row, n, pixels.height);
        if (camera->GetOrthographic())
        {
            projection[12] -= dx;
            projection[13] -= dy;
        }
        else
        {
            projection[8] += dx;
            projection[9] += dy;
        }
        camera->SetProjectionMatrix(projection);
        return true;
    }
    void RestoreCamera(const ScreenshotCamera& saved) override
    {
        Camera* camera = ObjectCast<Camera>(ResolvePPtr(saved.instanceId));
        const auto matrices = m_SavedMatrices.find(saved.instanceId);
        if (camera == nullptr)
            return;
        camera->SetNormalizedViewportRect(
            Rectf(saved.viewport[0], saved.viewport[1], saved.viewport[2], saved.viewport[3]));
        if (matrices != m_SavedMatrices.end())
            camera->RestoreMatrices(matrices->second);
        else
            camera->ResetProjectionMatrix();
    }

    void BiasTextures(float bias) override
    {
        Texture::GetUserAnisoLimits(m_AnisoMinimum, m_AnisoMaximum);
        Texture::SetUserAnisoLimits(16, 16);
        m_SavedBiases.clear();
        DynamicArray<Object*> textures(kMemTempAlloc);
        Object::FindObjectsOfType(TypeOf<Texture>(), textures, false);
        for (Object* object : textures)
        {
            Texture& texture = *static_cast<Texture*>(object);
            const float own = texture.GetSettings().m_MipBias;
            m_SavedBiases.push_back({texture.GetInstanceID(), own});
            if (texture.HasMipMap() && texture.GetDimension() == kTexDim2D)
                texture.GetSettings().m_MipBias = own + bias;
            // Every texture, so that the anisotropy limits reach it too.
            texture.ApplySettings();
        }
    }
    void RestoreTextures() override
    {
        Texture::SetUserAnisoLimits(m_AnisoMinimum, m_AnisoMaximum);
        for (const SavedBias& saved : m_SavedBiases)
            if (Texture* texture = ObjectCast<Texture>(ResolvePPtr(saved.instanceId)))
            {
                texture->GetSettings().m_MipBias = saved.bias;
                texture->ApplySettings();
            }
        m_SavedBiases.clear();
    }

    // Display 0 as a frame draws it: the UI's canvas updates before the
    // cameras, every camera, the immediate-mode GUI without sRGB writes, and
    // the UI's overlay.
    void RenderFrame() override
    {
        RunPlayerLoopHook(PlayerLoopHook::kSubmitWorldCanvases);
        RunPlayerLoopHook(PlayerLoopHook::kSubmitCameraCanvases);
        RenderFrameOffscreenCameras();
        if (!RenderFrameDisplayCameras(0))
            PlayerFrameDeviceSeam()->ClearDisplay();
        const bool srgb = GetSRGBWrite();
        SetSRGBWrite(false);
        RunPlayerLoopDisplayHook(PlayerLoopHook::kGUIDisplay, 0);
        SetSRGBWrite(srgb);
        RunPlayerLoopDisplayHook(PlayerLoopHook::kCanvasDisplay, 0);
    }

private:
    struct SavedBias
    {
        int32_t instanceId;
        float bias;
    };
    std::map<int32_t, CameraSavedMatrices> m_SavedMatrices;
    std::vector<SavedBias> m_SavedBiases;
    int m_AnisoMinimum = 1;
    int m_AnisoMaximum = 16;
};

PlayerRendering s_Rendering;
PlayerFrameRendering s_FrameRendering;
PlayerScreenshots s_Screenshots;
} // namespace

void InstallPlayerRenderingServices()
{
    PlayerRenderingSeam().Install(&s_Rendering);
    GUITexturePassSeam().Install(&s_GUITexturePass);
    // The VR device exists before the graphics device, which asks it for its
    // adapter and stereo back buffer.
    UnregisterBeforeGfxDeviceCallback(&PrepareVRDeviceBeforeGraphics);
    RegisterBeforeGfxDeviceCallback(&PrepareVRDeviceBeforeGraphics);
}

void InstallPlayerFrameRendering()
{
    PlayerFrameRenderingSeam().Install(&s_FrameRendering);
    ScreenshotSeam().Install(&s_Screenshots);
}

#pragma once

#include <map>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Devices/VR/VRDeviceInterface.h"
#include "Runtime/Devices/VR/VREyeTextures.h"
#include "Runtime/Devices/VR/VRDeviceTypes.h"
#include "Runtime/Devices/VR/VRNodePoses.h"
#include "Runtime/Devices/VR/VRSplashScreen.h"
#include "Runtime/Objects/PluginPreload.h"

// The registered device kinds, process-wide, in registration order. A
// descriptor registers only when the build enables its name (any case); one
// of the same name (any case) is replaced.
void RegisterVRDevice(const VRDeviceDescriptor& descriptor);
const VRDeviceDescriptor* FindRegisteredVRDevice(const char* name);
// Forgets every registered kind (tests).
void ClearRegisteredVRDevices();
// Publishes the registration interface and registers "Oculus", the built-in
// "stereo" and "split", "OpenVR" and the placeholder "None".
void RegisterBuiltinVRDevices();

// What device modules find in the plug-in interface registry under
// kVRDeviceRegistrationGUID.
struct VRDeviceRegistrationInterface
{
    void (*RegisterDevice)(VRDeviceDescriptor descriptor);
    // Forwards to the loaded device; nothing without one.
    void (*RequestEyeTextureRecreation)();
};
// {0x22F14E65, 0x3C1FEEFF, 0x19682DF3, 0x80CCBA4F}
constexpr PluginInterfaceGUID kVRDeviceRegistrationGUID{0x22F14E653C1FEEFFull, 0x19682DF380CCBA4Full};
// Publishes the registration table in the plug-in interface registry.
void PublishVRDeviceRegistrationInterface();
// What a device module does through the registry: registers its descriptor,
// asks for the eye textures to be made again.
void RegisterVRDeviceThroughRegistry(PluginInterfaceRegistry* registry, const VRDeviceDescriptor& descriptor);
void RequestEyeTextureRecreationThroughRegistry(PluginInterfaceRegistry* registry);
// The renderer's kind from the registry's graphics interface
// ({0xA4DDB544, 0x7CBA0A9C, 0x6EB17B11, 0x8C5AD492}, first operation); 0
// without one.
struct VRGraphicsKindInterface
{
    int (*GetRendererKind)();
};
constexpr PluginInterfaceGUID kVRGraphicsKindGUID{0xA4DDB5447CBA0A9Cull, 0x6EB17B118C5AD492ull};
int QueryVRRendererKind(PluginInterfaceRegistry* registry);
// The text with each "%s" in turn replaced by the next part.
std::string FormatVRMessage(const char* format, std::initializer_list<const char*> parts);

// The device object of a loaded device kind: its info block, which the
// device module fills, and the state of its output.
class VRActiveDevice : public VRDeviceInterface
{
public:
    explicit VRActiveDevice(const VRDeviceDescriptor& descriptor);

    // Calls the module's Initialize; false refuses the device.
    bool Initialize(bool enable);
    void EnableOutput();
    void DisableOutput();
    void SetEnabled(bool enabled);
    bool GetEnabled() const { return m_Enabled; }
    bool SetShowDeviceView(bool show);
    bool GetShowDeviceView() const { return m_ShowDeviceView; }
    bool IsPresent() const { return m_Present; }
    // Polls presence; a device gone while enabled is reloaded when it returns.
    void UpdatePresence();
    // Follows the runtime's focus: without running in the background the
    // player pauses while the focus is lost, else rendering is not allowed.
    void UpdateFocusState();
    // The runtime asks the application to quit (only while active).
    bool ShouldQuit() { return m_Active && m_Info.ShouldQuit != nullptr && m_Info.ShouldQuit(); }
    // Asks the runtime to recenter tracking (only while active).
    void Recenter()
    {
        if (m_Active)
            SendEvent(kVREventRecenter, 0);
    }

    // Hands the device's audio output and microphone to the audio system
    // (nothing when audio is absent or disabled).
    void ApplyAudioDevices();
    // Whether the device now names another output or microphone than the
    // ones last applied (only for a device that names both).
    bool AudioDevicesChanged();
    const uint8_t* GetAppliedAudioOutputId() const { return m_AudioOutputId; }
    const uint8_t* GetAppliedAudioInputId() const { return m_AudioInputId; }

    void SetRenderScale(float scale);
    float GetRenderScale() const { return m_RenderScale; }
    // Refused with an error while cameras render.
    void SetRenderViewportScale(float scale);
    float GetRenderViewportScale() const { return m_RenderViewportScale; }

    VRDeviceInfo& GetInfo() { return m_Info; }
    const VRDeviceDescriptor& GetDescriptor() const { return *m_Descriptor; }
    bool IsEyeTexturesDirty() const { return m_EyeTexturesDirty; }
    // The tracked-node store of a device that reports nodes, or null.
    VRNodePoses* GetNodePoses() const { return m_NodePoses.get(); }
    // The eye textures while they exist, or null.
    VREyeTextures* GetEyeTextures() const { return m_EyeTextures.get(); }
    // Makes the eye textures the device asks for; false when one failed.
    bool CreateEyeTextures();
    void DestroyEyeTextures();

    void Shutdown() override;
    bool IsActive() override { return m_Active; }
    const void* QueryAdapter() override;
    bool GetExtraFlag() override { return m_Descriptor->extraFlag != 0; }
    bool IsHeadMounted() override { return m_Descriptor->isHeadMounted != 0; }
    int GetEyeDepthFormat() override;
    bool UsesStereoBackBuffer() override { return m_Descriptor->usesStereoBackBuffer != 0; }
    void Deactivate() override;
    bool CreateEyeSurface(void* argument, void* surface, const VREyeSurfaceDescription& description, bool* flag,
                          void* nativeTexture) override;
    bool DestroyEyeSurface(void* surface) override;
    // The device eye textures' surfaces as the graphics device made them.
    const VREyeSurfaces& GetEyeSurfaces() const { return m_EyeSurfaces; }
    void RequestEyeTextureRecreation() override { m_EyeTexturesDirty = true; }
    void BeforeRender() override;
    void EarlyUpdate() override;
    void FixedUpdate() override;
    void AfterRender() override;
    void AfterPresent() override;
    void RecreateWindow(bool destroyFirst) override;
    void SetPaused(bool paused) override;
    void SetupCameraForEye(Camera& camera, int eye, int stereoMode) override;
    void EndEye(int eye) override;
    void RenderDeviceView(Camera& camera) override;
    void DrawOcclusionMesh(const Rectf& viewport) override;
    bool IsRenderingAllowed() override { return m_RenderingAllowed; }
    Matrix4x4f GetEyeToWorldMatrix(Camera& camera, int eye) override;
    Matrix4x4f GetProjectionMatrix(Camera& camera, int eye) override;
    void GetCullingMatrices(Camera& camera, Matrix4x4f& view, Matrix4x4f& projection, float& separation) override;
    bool ShouldLimitFrameRate() override;
    bool DevicePacesFrames() override { return m_Active && m_Info.devicePacesFrames != 0; }
    bool SuppressWindowRepaint() override { return m_Active && m_Info.suppressWindowRepaint != 0; }
    bool UsesGeneralSkyboxPath() override { return m_Active && m_Info.plainSkybox == 0; }
    bool OverridesFieldOfView() override { return m_Active && m_Info.overridesFieldOfView != 0; }
    float GetFieldOfView() override { return m_Info.fieldOfView; }
    bool OverridesAspect() override { return m_Active && m_Info.overridesAspect != 0; }
    float GetAspect() override { return m_Info.aspect; }
    bool OverridesStereoSeparation() override { return m_Active && m_Info.overridesStereoSeparation != 0; }
    float GetStereoSeparation() override;
    int GetEyeTextureWidth() override;
    int GetEyeTextureHeight() override;
    int64_t GetTimingCounterA() override { return m_Info.timingCounterA; }
    int64_t GetTimingCounterB() override { return m_Info.timingCounterB; }
    bool IsSinglePassStereo() override;
    void OnRenderThreadEvent(int event, uint32_t value) override;
    bool GetEyeViewportForSinglePass(int eye, Rectf& rect) override;
    bool CanLoseFocus() override { return m_Active && m_Info.HasLostFocus != nullptr; }
    bool WantsSplash() override;
    void CreateSplash() override;
    bool ShowsSplashScreen() override { return m_Splash != nullptr; }
    // A device module's own splash in place of the default one.
    using SplashFactory = VRSplashScreen* (*)(VRDeviceInterface* device);
    void SetSplashFactory(SplashFactory factory) { m_SplashFactory = factory; }
    // One frame of the splash; a finished one goes away.
    void UpdateSplash();
    bool AllowPause(int pauseState) override;
    bool SetOverlay(void* texture, const Rectf& rect, const Vector3f& position) override;
    void ClearOverlay() override;
    void GetDeviceName(String& name) override;
    void GetModelName(String& name) override;

    // While active and tracking nodes, the cameras that follow the head take
    // the centre eye's pose on top of their pose when they began to follow.
    void ApplyTrackedPoses();

private:
    // ApplyTrackedPoses in play mode.
    void MoveHeadFollowingCameras();
    void SendEvent(int event, uint32_t value);
    // Through the graphics device, to the module on the rendering thread.
    void SendRenderThreadEvent(int event, uint32_t value);
    // Inserts a CPU fence in the graphics device and waits until the
    // rendering thread passed it.
    void WaitForRenderThread();
    // The eye's projection for the camera's planes moved by the offsets.
    Matrix4x4f ComputeProjection(Camera& camera, int eye, float nearOffset, float farOffset);

    // A copy of the registered descriptor: registering another kind while
    // the device lives may move the registered ones.
    VRDeviceDescriptor m_OwnDescriptor;
    const VRDeviceDescriptor* m_Descriptor;
    VRDeviceInfo m_Info{};
    std::unique_ptr<VRNodePoses> m_NodePoses;
    std::unique_ptr<VREyeTextures> m_EyeTextures;
    std::unique_ptr<VRSplashScreen> m_Splash;
    SplashFactory m_SplashFactory = nullptr;
    VRSplashUpdateHook m_SplashUpdateHook = nullptr;
    bool m_Enabled = false;
    bool m_Present = false;
    bool m_ReloadOnReconnect = false;
    bool m_Active = false;
    bool m_RenderingAllowed = true;
    bool m_DeviceViewChanged = false;
    bool m_ShowDeviceView = true;
    bool m_EyeTexturesDirty = false;
    float m_RenderScale = 1.0f;
    float m_RenderViewportScale = 1.0f;
    int m_CurrentEye = -1;
    bool m_AdapterUnknown = false;
    bool m_ViewportScaleChangeable = true;
    bool m_PausedByDevice = false;
    bool m_LoopHooksInstalled = false;
    int m_SavedOrientation = 0;
    // The fence of the frame in flight (frame sync mode 2), 0 for none.
    uint32_t m_PendingFence = 0;
    VREyeSurfaces m_EyeSurfaces;
    uint8_t m_AudioOutputId[16] = {};
    uint8_t m_AudioInputId[16] = {};
};

// The process-wide VR manager: which device kind is loaded, pending load
// requests and the scales of unloaded devices.
class AwakeFromLoadQueue;
// The manager's entry on the before-awake scene list: a scene loaded in single
// mode on a script's request puts the transforms bound to tracked poses on
// their current poses again before it wakes (an additive load and the first
// scene's leave them).
void ApplyTrackedPosesAfterSceneLoad(int32_t sceneHandle, AwakeFromLoadQueue& queue, int32_t loadMode);

class VRDevice
{
public:
    // Installs the manager's frame step (phase 4) while it lives.
    VRDevice();
    ~VRDevice();
    VRDevice(const VRDevice&) = delete;
    VRDevice& operator=(const VRDevice&) = delete;

    // The build's enabledVRDevices, led by the "-vrmode" option's names;
    // ["None"] for an empty build list.
    static void BuildEnabledDeviceList(std::vector<String>& list);
    // Loads the first device of the list that can be made (the first
    // registered "None" ends the search with no device).
    void CreateDeviceFromList(const std::vector<String>& list, bool initialize);
    void DestroyDevice();
    void InitializeForStartup();
    void RequestLoad(const std::vector<String>& names, bool enable);
    void Update();
    static void GetSupportedDevices(std::vector<String>& list) { BuildEnabledDeviceList(list); }

    const char* GetCurrentDeviceName() const { return m_CurrentDeviceName.CStr(); }
    bool IsDeviceInitialized() const { return m_DeviceInitialized; }
    bool IsLoadPending() const { return m_LoadPending; }
    // The installed device object, or null.
    static VRActiveDevice* GetActiveDevice();

private:
    struct SavedScales
    {
        float renderScale;
        float renderViewportScale;
    };
    bool m_LoadPending = false;
    bool m_EnableAfterLoad = false;
    std::vector<String> m_RequestedDevices;
    String m_CurrentDeviceName = String("None");
    bool m_DeviceInitialized = false;
    std::map<String, SavedScales> m_SavedSettings;
};

// The manager of the running player (created by the devices area), or null.
VRDevice* GetVRDevice();
void SetVRDevice(VRDevice* device);

// The VR layer's module lifecycle: the module's initialise step creates the
// manager and hooks the start-up splash step and the accepted quit, its
// cleanup destroys the device and the manager. Installed once by the devices
// area.
void InstallVRModule();
// Before the graphics device is created: registers the device kinds and
// creates, without initialising, the first device of the enabled list, so
// that the graphics device can ask it for its adapter and stereo needs.
void PrepareVRDeviceBeforeGraphics();
// The start-up splash step: initialises the device for start-up and starts
// its output.
void StartVRDeviceAtStartup();

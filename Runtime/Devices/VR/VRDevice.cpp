/*
 * Picks a VR device, runs it through the frame and takes it down again. Registered descriptors
 * form a list; the manager walks a list of names, wraps the first one that initialises in a
 * VRActiveDevice and publishes it as the device interface. Player loop phases and hooks then call
 * that device for early update, before render, after render and present, and it passes each step
 * on to the device's callbacks and the render thread. Initialising and enabling output are
 * separate: output may stop and restart while the device lives. Main-thread steps that touch
 * output resources first wait for the render thread.
 */
#include "Runtime/Devices/VR/VRDevice.h"

#include <cmath>
#include <cstring>
#include <string>
#include <unistd.h>

#include "Runtime/Devices/InputManager.h"
#include "Runtime/Devices/VR/VRCameraInterface.h"
#include "Runtime/Devices/VR/VRGraphicsDevice.h"
#include "Runtime/Devices/VR/VRPlayerHooks.h"
#include "Runtime/Devices/VR/VRRenderingInterface.h"
#include "Runtime/Devices/VR/Oculus/OculusDevice.h"
#include "Runtime/Devices/VR/OpenVR/OpenVRDevice.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Persistence/Scenes/SceneRecord.h"
#include "Runtime/Shell/Loop/PlayerLoop.h"
#include "Runtime/Shell/Loop/PlayerMessagePump.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"
#include "Runtime/Shell/Settings/BuildSettings.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"
#include "Runtime/Shell/Services/PlayerServices.h"
#include "Runtime/Shell/Window/ScreenManager.h"

namespace
{
// Built on first use, so registration does not depend on the order in which static objects are
// constructed.
std::vector<VRDeviceDescriptor>& RegisteredDevices()
{
    static std::vector<VRDeviceDescriptor> devices;
    return devices;
}

// The pointer does not own the manager; CleanupVRModule deletes it.
VRDevice* s_VRDevice = nullptr;

// Names compared without regard to ASCII case, at most 64 bytes.
bool SameName(const char* a, const char* b)
{
    for (int i = 0; i < 64; ++i)
    {
        if (ToLowerAscii(a[i]) != ToLowerAscii(b[i]))
            return false;
        if (a[i] == '\0')
            return true;
    }
    // Two names that agree in all 64 bytes without a terminator count as equal, so the loop cannot
    // run past a full name field.
    return true;
}

// Without build settings no name counts as enabled, and RegisterVRDevice then drops each
// descriptor it is given.
bool IsEnabledInBuild(const char* name)
{
    BuildSettings* build = GetBuildSettings();
    if (build == nullptr)
        return false;
    for (const String& enabled : build->enabledVRDevices)
        if (SameName(enabled.CStr(), name))
            return true;
    return false;
}

void CopyName(char (&out)[64], const char* text)
{
    // strncpy does not terminate a text that fills the field, so the last byte is set by hand;
    // longer names are cut to 63 characters.
    std::strncpy(out, text, sizeof(out) - 1);
    out[sizeof(out) - 1] = '\0';
}

// EnableOutput and UpdatePresence treat a missing IsPresent as absent, so the built-in displays
// need a callback that says yes.
bool AlwaysPresent()
{
    return true;
}

bool InitializeStereo(VRDeviceInfo* info)
{
    info->plainSkybox = 1;
    // Flips the sign of the eye offset in GetEyeToWorldMatrix.
    info->mirrorEyeOffset = 1;
    return true;
}

bool InitializeSplit(VRDeviceInfo* info)
{
    // One stage makes CreateEyeTextures build textures, and view mode 3 makes RenderDeviceView
    // draw the eyes side by side in the window.
    info->eyeTextureStageCount = 1;
    info->deviceViewMode = 3;
    return true;
}

VRDeviceDescriptor MakeDescriptor(const char* name, const char* family)
{
    VRDeviceDescriptor descriptor;
    // Zeroing leaves the callbacks null and the flags off; a caller fills in what its device
    // supports.
    std::memset(&descriptor, 0, sizeof(descriptor));
    CopyName(descriptor.name, name);
    CopyName(descriptor.familyName, family);
    return descriptor;
}

// The manager is looked up on each call, so the phase does nothing once SetVRDevice has cleared
// it.
void VRDeviceUpdatePhase()
{
    if (VRDevice* manager = GetVRDevice())
        manager->Update();
}

void VREarlyUpdatePhase()
{
    if (VRDeviceInterface* device = GetVRDeviceInterface())
        device->EarlyUpdate();
}

void VRFixedUpdatePhase()
{
    // Physics-rate steps reach the device in play mode alone.
    if (VRDeviceInterface* device = GetVRDeviceInterface())
        if (IsPlayModeThisFrame())
            device->FixedUpdate();
}

void VRBeforeRenderHook()
{
    if (VRDeviceInterface* device = GetVRDeviceInterface())
        device->BeforeRender();
}

void VRAfterRenderHook()
{
    if (VRDeviceInterface* device = GetVRDeviceInterface())
        device->AfterRender();
}

void VRAfterPresentHook()
{
    if (VRDeviceInterface* device = GetVRDeviceInterface())
        device->AfterPresent();
}

int RoundHalfUp(float value)
{
    // Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
    return static_cast<int>(std::floor(value + 0.5f));
}
} // namespace

void RegisterVRDevice(const VRDeviceDescriptor& descriptor)
{
    char name[64];
    // The caller's name field may be full and is const, so a terminated copy is used for the
    // comparisons.
    std::memcpy(name, descriptor.name, sizeof(name));
    name[63] = '\0';
    if (!IsEnabledInBuild(name))
        return;
    std::vector<VRDeviceDescriptor>& devices = RegisteredDevices();
    // The latest registration of a name replaces the earlier one and moves to the end. Erasing
    // invalidates the iterator, so the loop stops there; one match is enough, as this loop keeps
    // names unique.
    for (auto it = devices.begin(); it != devices.end(); ++it)
        if (SameName(it->name, name))
        {
            devices.erase(it);
            break;
        }
    devices.push_back(descriptor);
    devices.back().name[63] = '\0';
    devices.back().familyName[63] = '\0';
}

// The pointer leads into the list and holds until the next registration or clear. VRActiveDevice
// copies the descriptor for that reason.
const VRDeviceDescriptor* FindRegisteredVRDevice(const char* name)
{
    for (const VRDeviceDescriptor& descriptor : RegisteredDevices())
        if (SameName(descriptor.name, name))
            return &descriptor;
    return nullptr;
}

void ClearRegisteredVRDevices()
{
    RegisteredDevices().clear();
}

void RegisterBuiltinVRDevices()
{
    // Published before the registry is handed to the device registrations below:
    // RegisterVRDeviceThroughRegistry does nothing when the interface cannot be found.
    PublishVRDeviceRegistrationInterface();
    RegisterOculusDevice(GetPluginInterfaceRegistry());
    VRDeviceDescriptor stereo = MakeDescriptor("stereo", "Stereo Display (non head-mounted)");
    stereo.usesStereoBackBuffer = 1;
    stereo.Initialize = &InitializeStereo;
    stereo.IsPresent = &AlwaysPresent;
    RegisterVRDevice(stereo);
    VRDeviceDescriptor split = MakeDescriptor("split", "Split Stereo Display (non head-mounted)");
    split.usesEyeTextures = 1;
    split.Initialize = &InitializeSplit;
    split.IsPresent = &AlwaysPresent;
    RegisterVRDevice(split);
    RegisterOpenVRDevice(GetPluginInterfaceRegistry());
    // Has no callbacks; CreateDeviceFromList recognises it by name as the wish for no device. Like
    // the others it is kept just when the build lists it.
    RegisterVRDevice(MakeDescriptor("None", "None"));
}

namespace
{
// The registration interface passes descriptors by value, so this adapts it to RegisterVRDevice,
// which takes a reference.
void RegisterDeviceByValue(VRDeviceDescriptor descriptor)
{
    RegisterVRDevice(descriptor);
}

void RequestEyeTextureRecreationOfLoadedDevice()
{
    if (VRDeviceInterface* device = GetVRDeviceInterface())
        device->RequestEyeTextureRecreation();
}

// Static, because the registry is given its address and not a copy.
VRDeviceRegistrationInterface s_RegistrationInterface{&RegisterDeviceByValue,
                                                      &RequestEyeTextureRecreationOfLoadedDevice};
} // namespace

void PublishVRDeviceRegistrationInterface()
{
    if (PluginInterfaceRegistry* registry = GetPluginInterfaceRegistry())
        registry->RegisterInterface(kVRDeviceRegistrationGUID, &s_RegistrationInterface);
}

// Does nothing without a registry or when the interface was not published, so callers need no
// check of their own.
void RegisterVRDeviceThroughRegistry(PluginInterfaceRegistry* registry, const VRDeviceDescriptor& descriptor)
{
    if (registry != nullptr)
        if (auto* vr = static_cast<VRDeviceRegistrationInterface*>(registry->GetInterface(kVRDeviceRegistrationGUID)))
            vr->RegisterDevice(descriptor);
}

void RequestEyeTextureRecreationThroughRegistry(PluginInterfaceRegistry* registry)
{
    if (registry != nullptr)
        if (auto* vr = static_cast<VRDeviceRegistrationInterface*>(registry->GetInterface(kVRDeviceRegistrationGUID)))
            vr->RequestEyeTextureRecreation();
}

int QueryVRRendererKind(PluginInterfaceRegistry* registry)
{
    auto* graphics = registry != nullptr
                         ? static_cast<VRGraphicsKindInterface*>(registry->GetInterface(kVRGraphicsKindGUID))
                         : nullptr;
    // 0 is the answer when the registry, the interface or its function is missing.
    return graphics != nullptr && graphics->GetRendererKind != nullptr ? graphics->GetRendererKind() : 0;
}

VRDevice* GetVRDevice()
{
    return s_VRDevice;
}

void SetVRDevice(VRDevice* device)
{
    s_VRDevice = device;
}

// ---------------------------------------------------------------------------
// The device object.

namespace
{
// The same request as the script's Screen.orientation, skipped when the
// screen already is and wants that orientation.
void RequestScreenOrientation(int orientation)
{
    WindowsScreenManager* screen = GetScreenManager();
    if (screen == nullptr)
        return;
    // Both values are compared: a screen that wants this orientation but has not turned yet, or
    // one that has turned but wants another, still gets the request.
    if (screen->requestedOrientation == orientation && screen->GetOrientation() == orientation)
        return;
    screen->RequestOrientation(orientation);
}
} // namespace

VRActiveDevice::VRActiveDevice(const VRDeviceDescriptor& descriptor)
    : m_OwnDescriptor(descriptor), m_Descriptor(&m_OwnDescriptor)
{
    // Remembers the orientation to restore in Shutdown. A requested value of 0 counts as no
    // request, and the current orientation is saved in its place.
    if (WindowsScreenManager* screen = GetScreenManager())
        m_SavedOrientation =
            screen->requestedOrientation != 0 ? screen->requestedOrientation : screen->GetOrientation();
}

void VRActiveDevice::SendEvent(int event, uint32_t value)
{
    if (m_Info.OnEvent != nullptr)
        m_Info.OnEvent(event, value);
}

// A device that refuses leaves here before any hook or phase is set. The caller then runs
// Shutdown, which copes with a device that got no further than this.
bool VRActiveDevice::Initialize(bool enable)
{
    if (m_Descriptor->Initialize != nullptr && !m_Descriptor->Initialize(&m_Info))
        return false;
    // The device fills this field itself, so the terminator is enforced after each callback that
    // may have written it.
    m_Info.modelName[63] = '\0';
    m_Enabled = enable;
    // The bias is added to 1, so a bias of 0.2 starts at 1.2. Output is not active yet, so no
    // scale event goes out and no textures are marked for rebuilding.
    SetRenderScale(1.0f + m_Info.renderScaleBias);
    if (m_Info.hasTrackedNodes != 0)
        m_NodePoses.reset(new VRNodePoses(m_Info));
    // The phase called kVRDeviceUpdate runs the device's EarlyUpdate; the manager's own update
    // hangs on kVRDeviceFrameStart and is set in its constructor.
    SetPlayerLoopPhase(PlayerLoopPhase::kVRDeviceUpdate, &VREarlyUpdatePhase);
    SetPlayerLoopPhase(PlayerLoopPhase::kVRFixedUpdate, &VRFixedUpdatePhase);
    SetPlayerLoopHook(PlayerLoopHook::kVRBeforeRender, &VRBeforeRenderHook);
    SetPlayerLoopHook(PlayerLoopHook::kVRAfterRender, &VRAfterRenderHook);
    SetPlayerLoopHook(PlayerLoopHook::kVRAfterPresent, &VRAfterPresentHook);
    // Lets Shutdown leave the hooks alone when this device did not install them.
    m_LoopHooksInstalled = true;
    ApplyAudioDevices();
    RequestScreenOrientation(3);
    return true;
}

// Starts output if the device is enabled and present. Presence is read afresh, the view flag and
// frame index are reset even when output does not start, and callers check IsActive to learn
// whether it did.
void VRActiveDevice::EnableOutput()
{
    if (m_NodePoses)
        m_NodePoses->SyncFromScene();
    m_Present = m_Descriptor->IsPresent != nullptr && m_Descriptor->IsPresent();
    m_ShowDeviceView = true;
    m_Info.frameIndex = 0;
    if (!m_Enabled || !m_Present)
        return;
    if (m_Descriptor->GetAdapterId != nullptr && m_AdapterUnknown)
        WarningString("If your machine has multiple graphics adapters, Sorvi may have created a WindowContext on the "
                      "wrong adapter. If you experience a black screen when playing, please restart the Editor.");
    // The render thread creates the output and this thread waits for it, so the device's info
    // below is read after the output exists.
    SendRenderThreadEvent(kVRRenderCreateOutput, 0);
    WaitForRenderThread();
    SendEvent(kVREventRenderThreadCaughtUp, 0);
    if (m_Info.UpdateInfo != nullptr)
    {
        m_Info.UpdateInfo(&m_Info);
        m_Info.modelName[63] = '\0';
        // Set after UpdateInfo, which gets the whole struct and could overwrite it.
        // CreateEyeTextures passes the value on.
        m_Info.singlePassInstancing = VRRenderingSeam().Get().UsesInstancedStereo() ? 1 : 0;
    }
    SendEvent(kVREventOutputStarted, 0);
    const bool texturesMade = CreateEyeTextures();
    // Set even when the textures failed: DisableOutput takes the render thread's output down just
    // for an active device, so without this the output created above would remain.
    m_Active = true;
    if (!texturesMade)
        DisableOutput();
}

bool VRActiveDevice::CreateEyeTextures()
{
    VRRenderingInterface& rendering = VRRenderingSeam().Get();
    const int kind = rendering.GetSinglePassStereoKind();
    // Indexed by stereo kind: 0 gives two textures, 1 double-wide, 2 an array. Kind 3 takes the
    // array if the device supports it and two textures otherwise, as do values outside the range.
    static constexpr int kLayoutOfKind[] = {kVRLayoutTwoTextures, kVRLayoutDoubleWide, kVRLayoutArray};
    int requested = kind >= 0 && kind < 3 ? kLayoutOfKind[kind] : kVRLayoutTwoTextures;
    if (kind == 3)
        requested = (m_Info.eyeTextureLayouts & kVRLayoutArray) != 0 ? kVRLayoutArray : kVRLayoutTwoTextures;
    // A device without texture stages draws to the back buffer. That counts as success, or
    // EnableOutput would switch the output off again.
    if (m_Info.eyeTextureStageCount < 1)
        return true;
    if (m_Info.eyeTextureWidth == 0 || m_Info.eyeTextureHeight == 0)
        if (WindowsScreenManager* screen = GetScreenManager())
        {
            // A device that names no size gets half the window's width for each eye: 1920 by 1080
            // gives 960 by 1080. The size is stored in the info and so is reused by later
            // rebuilds.
            m_Info.eyeTextureWidth = screen->GetWidth() / 2;
            m_Info.eyeTextureHeight = screen->GetHeight();
        }
    // An existing object is configured anew and kept, so a rebuild after a failed or refused
    // release works on the same one.
    if (!m_EyeTextures)
        m_EyeTextures.reset(new VREyeTextures());
    VREyeTextures& textures = *m_EyeTextures;
    PlayerSettings* settings = GetPlayerSettings();
    textures.requestedLayout = requested;
    textures.linearColorSpace = settings != nullptr && settings->m_ActiveColorSpace == 1;
    textures.antiAliasing = rendering.GetEyeAntiAliasing();
    textures.supportedLayouts = m_Info.eyeTextureLayouts;
    textures.singlePassInstancing = m_Info.singlePassInstancing;
    textures.width = m_Info.eyeTextureWidth;
    textures.height = m_Info.eyeTextureHeight;
    textures.stageCount = m_Info.eyeTextureStageCount;
    textures.eyeTextureOption = m_Info.eyeTextureOption;
    textures.colorFormat = m_Info.colorFormatRequest;
    textures.depthFormatRequest = m_Info.depthFormatRequest;
    textures.surfaces = &m_EyeSurfaces;
    const bool built = textures.Build(m_RenderScale);
    // Waits also after a failed build, so the render thread has worked through whatever Build
    // queued before the caller reacts to the result.
    WaitForRenderThread();
    SendEvent(kVREventRenderThreadCaughtUp, 0);
    return built;
}

void VRActiveDevice::DestroyEyeTextures()
{
    // When Release reports nothing to release the object is kept. Otherwise the render thread has
    // to finish before the object goes, as queued work may still refer to it.
    if (m_EyeTextures && m_EyeTextures->Release())
    {
        WaitForRenderThread();
        SendEvent(kVREventRenderThreadCaughtUp, 0);
        m_EyeTextures.reset();
    }
}

// Undoes EnableOutput in reverse: textures first, then the output they belong to. May be called on
// an inactive device, where the output part is skipped.
void VRActiveDevice::DisableOutput()
{
    if (m_NodePoses)
        m_NodePoses->SyncFromScene();
    DestroyEyeTextures();
    if (m_Active)
    {
        // Without a graphics device there is no output to take down, but the
        // output still stops.
        if (VRGraphicsDeviceSeam().Get().IsGraphicsDeviceCreated())
        {
            SendRenderThreadEvent(kVRRenderDestroyOutput, 0);
            WaitForRenderThread();
        }
        SendEvent(kVREventRenderThreadCaughtUp, 0);
        SendEvent(kVREventOutputStopped, 0);
        m_Active = false;
    }
    // Ends a stop caused by lost focus, so the next output starts with rendering allowed.
    m_RenderingAllowed = true;
}

void VRActiveDevice::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    // Stored first, because EnableOutput reads it and would return at once with the old value.
    m_Enabled = enabled;
    if (enabled)
        EnableOutput();
    else
        DisableOutput();
}

// Returns true when the device was told about a change. On an inactive device the new value is
// still kept, and the result is false.
bool VRActiveDevice::SetShowDeviceView(bool show)
{
    if (show == m_ShowDeviceView)
        return false;
    m_ShowDeviceView = show;
    // BeforeRender clears the window once for this, so that the old mirror picture does not stay
    // when the view is switched off.
    m_DeviceViewChanged = true;
    if (!m_Active)
        return false;
    SendEvent(kVREventShowDeviceView, show ? 1u : 0u);
    return true;
}

void VRActiveDevice::UpdatePresence()
{
    // Taken before a possible restart of the output, since EnableOutput updates m_Present itself
    // and the change would go unnoticed below.
    const bool wasPresent = m_Present;
    if (m_Info.ShouldRecreateOutput != nullptr && m_Info.ShouldRecreateOutput())
    {
        DisableOutput();
        EnableOutput();
    }
    m_Present = m_Descriptor->IsPresent != nullptr && m_Descriptor->IsPresent();
    if (m_Present != wasPresent)
    {
        // The model name belongs to the connected headset: it is wiped when the headset goes and
        // read again when one comes back.
        if (!m_Present)
            std::memset(m_Info.modelName, 0, sizeof(m_Info.modelName));
        else if (m_Info.UpdateInfo != nullptr)
        {
            m_Info.UpdateInfo(&m_Info);
            m_Info.modelName[63] = '\0';
        }
    }
    if (!m_Present)
    {
        if (m_Active)
            DisableOutput();
        // Remembered while the headset is away and enabled output is wanted; its return then loads
        // the device afresh by name.
        if (m_Enabled)
            m_ReloadOnReconnect = true;
    }
    else if (m_ReloadOnReconnect)
    {
        m_ReloadOnReconnect = false;
        if (VRDevice* manager = GetVRDevice())
            manager->RequestLoad({String(m_Descriptor->name)}, m_Enabled);
    }
}

void VRActiveDevice::UpdateFocusState()
{
    if (!m_Active || m_Info.HasLostFocus == nullptr)
        return;
    // A showing splash counts as having the focus, so the player is not paused while the first
    // scene loads.
    const bool lost = !m_Splash && m_Info.HasLostFocus();
    PlayerSettings* settings = GetPlayerSettings();
    // A game that runs in the background goes on without a pause; its textures are released while
    // the focus is away and built again on its return.
    if (settings != nullptr && settings->runInBackground && m_Info.pauseWhenFocusLost == 0)
    {
        if (lost && m_RenderingAllowed)
        {
            VRRenderingSeam().Get().ClearScreen();
            m_RenderingAllowed = false;
            DestroyEyeTextures();
        }
        else if (!lost && !m_RenderingAllowed)
        {
            CreateEyeTextures();
            m_RenderingAllowed = true;
        }
        return;
    }
    if (lost && !m_PausedByDevice)
    {
        // Set along with the pause so that AllowPause can refuse to resume while the headset is
        // still out of focus.
        m_PausedByDevice = true;
        SetPlayerPause(1, true);
    }
    if (m_PausedByDevice && lost)
    {
        // Either the device waits in its own way or the thread sleeps 0.1 s, so a paused player
        // does not spin.
        if (m_Info.WaitWhilePaused != nullptr)
            m_Info.WaitWhilePaused();
        else
            usleep(100000);
    }
    else if (m_PausedByDevice)
    {
        // Just a pause made by the device is ended here; one from elsewhere leaves
        // m_PausedByDevice false and is not touched.
        SetPlayerPause(0, true);
        m_PausedByDevice = false;
    }
}

void VRActiveDevice::SetRenderScale(float scale)
{
    // Changes within a millionth count as none, which spares a rebuild of the textures.
    if (std::fabs(m_RenderScale - scale) <= 1e-6f)
        return;
    // The estimate needs an existing texture object; before there is one a scale is taken
    // unchecked. On refusal the old scale stays in force.
    if (m_EyeTextures && m_EyeTextures->EstimateLeftEyeMemory(scale) < 1)
    {
        WarningString(FormatString("The Requested Render Scale: %f, is too large. Not enough memory to allocate Eye "
                                   "Textures. VRSettings.renderScale reverted to %f.",
                                   scale, m_RenderScale));
        return;
    }
    m_RenderScale = scale;
    if (m_Active)
    {
        uint32_t bits;
        // Events carry an integer, so the float travels as its bit pattern: 1.0 is sent as
        // 0x3F800000.
        std::memcpy(&bits, &scale, sizeof(bits));
        SendEvent(kVREventRenderScale, bits);
        // The textures are rebuilt in the next BeforeRender and not here, where a frame may still
        // be using them.
        m_EyeTexturesDirty = true;
    }
}

void VRActiveDevice::SetRenderViewportScale(float scale)
{
    // The first eye of a frame locks the scale and AfterRender unlocks it, so both eyes and the
    // copy to the device use one value.
    if (!m_ViewportScaleChangeable)
    {
        ErrorString("Cannot change renderViewportScale while cameras are rendering!");
        return;
    }
    // Kept between 0 and 1, as it is the share of the eye texture that gets drawn: 1.5 becomes 1.
    const float clamped = scale < 0.0f ? 0.0f : (scale > 1.0f ? 1.0f : scale);
    if (std::fabs(clamped - m_RenderViewportScale) > 1e-6f)
        m_RenderViewportScale = clamped;
}

// Also runs for a device whose Initialize failed or was not called, so each step checks whether
// there is something to undo.
void VRActiveDevice::Shutdown()
{
    if (m_LoopHooksInstalled)
    {
        SetPlayerLoopPhase(PlayerLoopPhase::kVRDeviceUpdate, nullptr);
        SetPlayerLoopPhase(PlayerLoopPhase::kVRFixedUpdate, nullptr);
        SetPlayerLoopHook(PlayerLoopHook::kVRBeforeRender, nullptr);
        SetPlayerLoopHook(PlayerLoopHook::kVRAfterRender, nullptr);
        SetPlayerLoopHook(PlayerLoopHook::kVRAfterPresent, nullptr);
        m_LoopHooksInstalled = false;
    }
    // The splash holds this device, so it goes while the output is still up and calls such as
    // ClearOverlay still get through.
    m_Splash.reset();
    DisableOutput();
    if (VRGraphicsDeviceSeam().Get().IsGraphicsDeviceCreated())
    {
        if (m_Info.OnRenderThreadEvent != nullptr)
            SendRenderThreadEvent(kVRRenderShutdown, 0);
        // The render thread has to pass the last events before the objects below are destroyed and
        // the device hears of the shutdown.
        WaitForRenderThread();
        SendEvent(kVREventRenderThreadCaughtUp, 0);
    }
    m_PendingFence = 0;
    m_NodePoses.reset();
    m_EyeTextures.reset();
    // Last event to the device, sent once nothing on this side uses its output any more.
    SendEvent(kVREventShutdown, 0);
    if (m_SavedOrientation != 0)
        RequestScreenOrientation(m_SavedOrientation);
    if (AudioInterface* audio = GetAudioInterface())
        audio->SelectOutputDevice(nullptr);
}

// True in m_AdapterUnknown covers both a missing callback and a null answer; EnableOutput warns in
// the second case alone. Reads just the descriptor, so it works before Initialize.
const void* VRActiveDevice::QueryAdapter()
{
    m_AdapterUnknown = false;
    const void* adapter = m_Descriptor->GetAdapterId != nullptr ? m_Descriptor->GetAdapterId() : nullptr;
    if (adapter == nullptr)
        m_AdapterUnknown = true;
    return adapter;
}

void VRActiveDevice::Deactivate()
{
    if (m_Active)
        DisableOutput();
}

// Opens the frame: wait if the sync mode asks for it, announce the frame, rebuild textures whose
// scale changed, choose the texture stage and refresh the poses. A stage has to be selected before
// the cameras fetch their targets in SetupCameraForEye.
void VRActiveDevice::BeforeRender()
{
    if (!m_Active)
        return;
    if (m_DeviceViewChanged)
    {
        VRRenderingSeam().Get().ClearScreen();
        m_DeviceViewChanged = false;
    }
    if (m_Info.frameSyncMode == 2)
    {
        // One frame in flight: the previous frame's fence is passed first.
        if (m_PendingFence != 0)
        {
            // In mode 2 this fence was inserted after the previous present, so the CPU gets at
            // most one frame ahead. The first frame has none.
            VRGraphicsDeviceSeam().Get().WaitOnCPUFence(m_PendingFence);
            m_PendingFence = 0;
        }
        SendEvent(kVREventRenderThreadCaughtUp, 0);
    }
    SendRenderThreadEvent(kVRRenderFrameStart, m_Info.frameIndex);
    SendEvent(kVREventBeforeRendering, m_Info.frameIndex);
    if (m_EyeTexturesDirty)
    {
        // With rendering stopped the textures are already gone, and UpdateFocusState will build
        // them at the current scale, so the flag can be cleared in either case.
        if (m_RenderingAllowed)
        {
            DestroyEyeTextures();
            if (!CreateEyeTextures())
                DisableOutput();
        }
        m_EyeTexturesDirty = false;
    }
    // Checked again because a failed rebuild has just switched the output off.
    if (!m_Active)
        return;
    if (m_EyeTextures)
        m_EyeTextures->SelectStage(m_Info.frameIndex);
    if (m_NodePoses)
        m_NodePoses->UpdateFromDevice();
    MoveHeadFollowingCameras();
    SendEvent(kVREventPreRenderDone, 0);
}

void VRActiveDevice::EarlyUpdate()
{
    // Sent for a device with tracked nodes even while its output is down, so tracking goes on
    // without a picture.
    if (m_Active || m_NodePoses)
        SendEvent(kVREventFrameBegin, m_Info.frameIndex);
    if (m_NodePoses)
    {
        m_NodePoses->UpdateFromDevice();
        m_NodePoses->UpdateControllers();
    }
    if (!m_Active)
        return;
    MoveHeadFollowingCameras();
    // Compares the ids the device names now with those stored, so a headset that switches its
    // audio is followed while it runs.
    if (AudioDevicesChanged())
        ApplyAudioDevices();
}

void VRActiveDevice::MoveHeadFollowingCameras()
{
    // Outside play mode the cameras keep the poses they have.
    if (IsPlayModeThisFrame())
        ApplyTrackedPoses();
}

void VRActiveDevice::ApplyTrackedPoses()
{
    if (!m_NodePoses || !m_Active)
        return;
    VRCameraInterface& cameras = VRCameraSeam().Get();
    std::vector<Camera*> following;
    cameras.GetHeadFollowingCameras(following);
    for (Camera* camera : following)
    {
        Transform* transform = cameras.GetTransform(*camera);
        if (transform == nullptr)
            continue;
        // Registered before its pose is overwritten, because the camera gets its own pose back
        // when the node store is synced from the scene.
        m_NodePoses->RegisterTrackedObject(*transform);
        transform->SetLocalPosition(m_NodePoses->GetNodeLocalPosition(kVRCenterEyeNode, transform));
        transform->SetLocalRotation(m_NodePoses->GetNodeLocalRotation(kVRCenterEyeNode, transform));
    }
}

float VRActiveDevice::GetStereoSeparation()
{
    // Without tracked nodes a fixed separation of 0.064 is used.
    return m_NodePoses ? m_NodePoses->ComputeEyeSeparation() : 0.064f;
}

void VRActiveDevice::FixedUpdate()
{
    if (m_Active)
        SendEvent(kVREventFixedStep, 0);
}

void VRActiveDevice::AfterRender()
{
    if (!m_Active)
        return;
    // Copies with the scale the eyes were drawn with, which is why the lock on the scale is lifted
    // at the end of this method and not earlier.
    if (m_EyeTextures)
        m_EyeTextures->CopyToDevice(m_RenderViewportScale);
    SendRenderThreadEvent(kVRRenderFrameRendered, m_Info.frameIndex);
    // In mode 1 the thread waits here, each frame, until the render thread is done; mode 2 waits
    // on a fence in the next frame.
    if (m_Info.frameSyncMode == 1)
    {
        WaitForRenderThread();
        SendEvent(kVREventRenderThreadCaughtUp, 0);
    }
    SendEvent(kVREventCamerasRendered, m_Info.frameIndex);
    m_ViewportScaleChangeable = true;
}

void VRActiveDevice::AfterPresent()
{
    if (!m_Active)
        return;
    SendRenderThreadEvent(kVRRenderFramePresented, m_Info.frameIndex);
    SendEvent(kVREventPresented, m_Info.frameIndex);
    if (m_Info.frameSyncMode == 2)
        m_PendingFence = VRGraphicsDeviceSeam().Get().InsertCPUFence();
    // Advanced last, so all events from the start of a frame to its presentation carry the same
    // index.
    ++m_Info.frameIndex;
}

void VRActiveDevice::SetPaused(bool paused)
{
    if (m_Active)
        SendEvent(kVREventPaused, paused ? 1u : 0u);
}

namespace
{
// The graphics device numbers the eyes as the camera code does: 1 the left,
// 2 the right, 3 both (its resting state, and where it goes after an eye).
constexpr int kStereoBothEyesMask = 3;

int StereoEyeMask(int eye)
{
    // Eye 0 gives 1 and eye 1 gives 2; anything else, such as the centre eye 2, gives 3.
    return eye == 0 || eye == 1 ? eye + 1 : kStereoBothEyesMask;
}
} // namespace

void VRActiveDevice::SetupCameraForEye(Camera& camera, int eye, int stereoMode)
{
    if (!m_Active)
        return;
    // Runs for the first eye of a frame alone: it sends the scale and the start of the frame, then
    // locks the scale until AfterRender.
    if (m_ViewportScaleChangeable)
    {
        uint32_t bits;
        std::memcpy(&bits, &m_RenderViewportScale, sizeof(bits));
        SendEvent(kVREventViewportScale, bits);
        SendEvent(kVREventEyeRenderingStarts, m_Info.frameIndex);
        SendRenderThreadEvent(kVRRenderViewportScale, bits);
        SendRenderThreadEvent(kVRRenderBeginFrame, m_Info.frameIndex);
        m_ViewportScaleChangeable = false;
    }
    m_CurrentEye = eye;
    VRGraphicsDeviceInterface& graphics = VRGraphicsDeviceSeam().Get();
    // A single-pass render draws both eyes from this one call.
    graphics.SetStereoActiveEye(stereoMode != 0 ? kStereoBothEyesMask : StereoEyeMask(eye));
    // Eyes render into the eye textures; without them and without a stereo
    // back buffer both share the back buffer, each in its half.
    void* eyeTexture = m_Info.eyeTextureStageCount > 0 && m_EyeTextures ? m_EyeTextures->GetEyeTexture(eye) : nullptr;
    bool half = false;
    if (eyeTexture != nullptr)
    {
        VRRenderingSeam().Get().SetCameraTarget(camera, eyeTexture);
        // A double-wide texture holds both eyes, so an eye gets its half. In stereo mode 1 the
        // camera keeps the full width, since one call covers both eyes.
        half = m_EyeTextures->GetCurrent()->layout == kVRLayoutDoubleWide && stereoMode != 1;
    }
    else if (m_Descriptor->usesStereoBackBuffer != 0)
        graphics.SelectStereoBackBuffer(eye);
    else
        half = true;
    VRCameraInterface& cameras = VRCameraSeam().Get();
    const Rectf v = cameras.GetNormalizedViewportRect(camera);
    const float s = m_RenderViewportScale;
    Rectf rect;
    // A viewport given by the device replaces the camera's own. The scale shrinks its size and
    // leaves its corner in place.
    if (m_Info.useDeviceViewport != 0)
        rect = Rectf(m_Info.deviceViewportRect[0], m_Info.deviceViewportRect[1], m_Info.deviceViewportRect[2] * s,
                     m_Info.deviceViewportRect[3] * s);
    else
    {
        const float k = half ? 0.5f : 1.0f;
        // With a full camera rect, a scale of 0.8 and eye 1 in a shared target this gives x 0.5,
        // width 0.4 and height 0.8; in a target of its own, x 0, width 0.8 and height 0.8.
        rect = Rectf((half ? float(eye) * 0.5f : 0.0f) + v.x * s * k, v.y * s, v.width * s * k, v.height * s);
    }
    cameras.SetNormalizedViewportRect(camera, rect);
}

namespace
{
// Node names by eye, as GetEyeToWorldMatrix passes them to the node store. Values other than 0 and
// 1 mean the centre.
const char* EyeNodeName(int eye)
{
    switch (eye)
    {
    case 0:
        return "HMD1_LeftEye";
    case 1:
        return "HMD1_RightEye";
    default:
        return "HMD1_CenterEye";
    }
}
} // namespace

// By its contents the result is a view matrix, from world to eye. Tracked nodes supply it when
// there are any; otherwise the camera's own matrix is shifted sideways for the eye.
Matrix4x4f VRActiveDevice::GetEyeToWorldMatrix(Camera& camera, int eye)
{
    VRCameraInterface& cameras = VRCameraSeam().Get();
    if (m_NodePoses)
        return m_NodePoses->GetNodeViewMatrix(EyeNodeName(eye), cameras.GetTransform(camera));
    Matrix4x4f view = cameras.GetWorldToCameraMatrix(camera);
    if (eye != 2)
    {
        // Eye 0 gets minus and eye 1 plus half the separation: 0.064 gives -0.032 and 0.032. Eye 2
        // is the centre and is not shifted.
        float offset = float(2 * eye - 1) * cameras.GetStereoSeparation(camera) * 0.5f;
        if (m_Info.mirrorEyeOffset != 0)
            offset = -offset;
        // Element 12 is the x translation of the matrix, so the shift is along the camera's own x
        // axis.
        view[12] += offset;
    }
    return view;
}

Matrix4x4f VRActiveDevice::ComputeProjection(Camera& camera, int eye, float nearOffset, float farOffset)
{
    VRCameraInterface& cameras = VRCameraSeam().Get();
    const float nearPlane = cameras.GetNear(camera) + nearOffset;
    const float farPlane = cameras.GetFar(camera) + farOffset;
    Matrix4x4f projection;
    // The device's own projection wins. If it has none or declines, a symmetric perspective is
    // built from the device's overrides or else the camera's values.
    if (m_Info.GetEyeProjection != nullptr && m_Info.GetEyeProjection(eye, nearPlane, farPlane, &projection[0]))
        return projection;
    const float fov = OverridesFieldOfView() ? m_Info.fieldOfView : cameras.GetFieldOfView(camera);
    const float aspect = OverridesAspect() ? m_Info.aspect : cameras.GetAspect(camera);
    projection.SetPerspective(fov, aspect, nearPlane, farPlane);
    return projection;
}

Matrix4x4f VRActiveDevice::GetProjectionMatrix(Camera& camera, int eye)
{
    return ComputeProjection(camera, eye, 0.0f, 0.0f);
}

// Gives one view and projection that cover both eyes, so culling runs once. The centre eye is
// moved back until its cone encloses the two eye positions.
void VRActiveDevice::GetCullingMatrices(Camera& camera, Matrix4x4f& view, Matrix4x4f& projection, float& separation)
{
    VRCameraInterface& cameras = VRCameraSeam().Get();
    view = GetEyeToWorldMatrix(camera, 2);
    const float s = m_NodePoses ? m_NodePoses->ComputeEyeSeparation() : cameras.GetStereoSeparation(camera);
    separation = s;
    const float fov = cameras.GetFieldOfView(camera) * float(M_PI) / 180.0f;
    // How far back the cone has to start for half the separation to fit inside it: 0.064 at 60
    // degrees gives 0.032 / tan(30), about 0.055.
    const float distance = (s * 0.5f) / std::tan(fov * 0.5f);
    Vector3f d(distance, distance, distance);
    if (const Transform* transform = cameras.GetTransform(camera))
    {
        const Vector3f scale = transform->GetLossyScale();
        // The camera's scale changes how far apart the eyes are in the world, so the step grows
        // with it.
        d = Vector3f(d.x * scale.x, d.y * scale.y, d.z * scale.z);
    }
    // The cull eye moves back along the view direction, behind both eyes;
    // its planes move out by the length of that step.
    const Vector3f back(-d.x * view[2], -d.y * view[6], -d.z * view[10]);
    view.Translate(back);
    const float length = std::sqrt(back.x * back.x + back.y * back.y + back.z * back.z);
    // Both planes move out by the step, so they stay where they were in the world: near 0.3
    // becomes about 0.355 in the example above.
    projection = ComputeProjection(camera, 2, length, length);
}

void VRActiveDevice::EndEye(int eye)
{
    if (!m_Active)
        return;
    // No eye is being drawn now, which makes DrawOcclusionMesh return early.
    m_CurrentEye = -1;
    VRGraphicsDeviceSeam().Get().SetStereoActiveEye(kStereoBothEyesMask);
    SendRenderThreadEvent(kVRRenderEyeEnded, uint32_t(eye));
}

int VRActiveDevice::GetEyeDepthFormat()
{
    return m_Active && m_EyeTextures ? m_EyeTextures->GetDepthFormat() : 2;
}

bool VRActiveDevice::IsSinglePassStereo()
{
    if (!m_EyeTextures)
        return false;
    const EyeTextureSet* current = m_EyeTextures->GetCurrent();
    // The layout that was built decides; the requested one answers just while no texture set
    // exists.
    const int layout = current != nullptr ? current->layout : m_EyeTextures->requestedLayout;
    return layout == kVRLayoutDoubleWide || layout == kVRLayoutArray;
}

void VRActiveDevice::DrawOcclusionMesh(const Rectf& viewport)
{
    const float s = m_RenderViewportScale;
    auto near = [](float a, float b) { return std::fabs(a - b) <= 1e-6f; };
    // The mesh is made for a whole eye, so a camera that covers another part of it is left out.
    // The expected viewport starts at 0 and has the current scale as its size.
    if (!m_Active || m_CurrentEye < 0 || !near(viewport.x, 0.0f) || !near(viewport.y, 0.0f) ||
        !near(viewport.width, s) || !near(viewport.height, s))
        return;
    // Called even if the device supplies no mesh, so a device can prepare something of its own
    // here.
    if (m_Info.PrepareOcclusionMesh != nullptr)
        m_Info.PrepareOcclusionMesh(m_CurrentEye);
    if (m_Info.GetOcclusionMesh == nullptr)
        return;
    VRRenderingInterface& rendering = VRRenderingSeam().Get();
    const float* vertices = nullptr;
    const uint16_t* indices = nullptr;
    int count = 0;
    if (!rendering.IsDeviceSinglePassStereo())
    {
        if (m_Info.GetOcclusionMesh(m_CurrentEye, &vertices, &indices, &count) && vertices != nullptr &&
            indices != nullptr && count > 0)
            rendering.DrawOcclusionMesh(vertices, indices, count, -1, nullptr);
        return;
    }
    for (int eye = 0; eye < 2; ++eye)
    {
        // Cleared for each eye, so that an eye whose callback fills in nothing is skipped and does
        // not reuse the other eye's mesh.
        vertices = nullptr;
        indices = nullptr;
        count = 0;
        if (!m_Info.GetOcclusionMesh(eye, &vertices, &indices, &count) || vertices == nullptr || indices == nullptr ||
            count <= 0)
            continue;
        Rectf rect;
        const bool hasRect = GetEyeViewportForSinglePass(eye, rect);
        rendering.DrawOcclusionMesh(vertices, indices, count, eye, hasRect ? &rect : nullptr);
    }
    // Closes the pair of draws also when an eye had no mesh.
    rendering.EndStereoOcclusion();
}

bool VRActiveDevice::GetEyeViewportForSinglePass(int eye, Rectf& rect)
{
    if (VRRenderingSeam().Get().GetSinglePassStereoKind() != 1)
        return false;
    const float s = m_RenderViewportScale;
    // Kind 1 draws both eyes side by side in one target: eye 1 at scale 0.8 gets x 0.4, width 0.4
    // and height 0.8. Other kinds need no rect and return false.
    rect = Rectf(float(eye) * 0.5f * s, 0.0f, 0.5f * s, s);
    return true;
}

namespace
{
// Fits a source part of an eye (texture aspect textureAspect) into a part of
// the window (aspect windowAspect) keeping its proportions: fit mode 1
// narrows the window part, others crop the source; both stay centred.
void FitDeviceViewQuad(Rectf& source, Rectf& target, float textureAspect, float windowAspect, int fit)
{
    // Source proportions over target proportions. A square eye in a 16:9 window gives 0.5625: fit
    // mode 1 narrows the window part to that width, starting at 0.219, while other modes keep the
    // window full and cut the source to that height.
    const float a = (source.width * textureAspect / source.height) / (target.width * windowAspect / target.height);
    // Shrinks a side about its middle: half of what is removed is added to the start.
    auto narrow = [](float& start, float& size, float factor)
    {
        const float narrowed = size * factor;
        start += (size - narrowed) * 0.5f;
        size = narrowed;
    };
    if (a > 1.0f)
    {
        if (fit == 1)
            narrow(target.y, target.height, 1.0f / a);
        else
            narrow(source.x, source.width, 1.0f / a);
    }
    else if (fit == 1)
        narrow(target.x, target.width, a);
    else
        narrow(source.y, source.height, a);
}
} // namespace

// Shows the headset's picture in the window. Works through the eyes the view mode asks for, fits
// each into its part of the window and draws them together in one call.
void VRActiveDevice::RenderDeviceView(Camera& camera)
{
    if (!m_Active)
        return;
    VRRenderingInterface& rendering = VRRenderingSeam().Get();
    VRCameraInterface& cameras = VRCameraSeam().Get();
    // A mirror-mode camera rendered the left eye only: the right one shows the same.
    if (cameras.GetStereoMirrorMode(camera))
    {
        const EyeTextureSet* current = m_EyeTextures ? m_EyeTextures->GetCurrent() : nullptr;
        if (current != nullptr && current->texture[0] != nullptr && current->texture[1] != nullptr)
            rendering.BlitEyeTexture(current->texture[0], current->texture[1], Vector2f(1.0f, 1.0f),
                                     Vector2f(0.0f, 0.0f));
        // The mirror camera rendered one eye, so the right eye is ended here.
        EndEye(1);
    }
    Camera* currentCamera = cameras.GetCurrentCamera();
    if ((currentCamera != nullptr && !cameras.CheckStereoTarget(*currentCamera)) || !m_ShowDeviceView ||
        m_Info.deviceViewMode == 0 || !m_EyeTextures)
        return;
    const EyeTextureSet* set = m_EyeTextures->GetCurrent();
    WindowsScreenManager* screen = GetScreenManager();
    // A window of height 0, for instance while minimised, would cause a division by zero in the
    // aspect below.
    if (set == nullptr || set->texture[0] == nullptr || screen == nullptr || screen->GetHeight() <= 0)
        return;
    const Rectf view = m_Info.deviceViewRectValid != 0 ? Rectf(m_Info.deviceViewRect[0], m_Info.deviceViewRect[1],
                                                               m_Info.deviceViewRect[2], m_Info.deviceViewRect[3])
                                                       : Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    const int mode = m_Info.deviceViewMode;
    // Mode 1 runs over eye 0, mode 2 over eye 1 and mode 3 over both, each in its half of the
    // window.
    const int firstEye = mode == 2 ? 1 : 0, endEye = mode == 1 ? 1 : 2;
    const float windowAspect = float(screen->GetWidth()) / float(screen->GetHeight());
    const float s = m_RenderViewportScale;
    VRDeviceViewQuad quads[2];
    int count = 0;
    for (int eye = firstEye; eye < endEye; ++eye)
    {
        // Filled at the count and not at the eye's number, so an eye that is skipped leaves no gap
        // in what is drawn.
        VRDeviceViewQuad& quad = quads[count];
        const bool wide = set->layout == kVRLayoutDoubleWide;
        quad.texture = set->layout == kVRLayoutTwoTextures ? set->texture[eye] : set->texture[0];
        quad.slice = set->layout == kVRLayoutArray ? eye : -1;
        const int height = rendering.GetTextureHeight(quad.texture);
        if (quad.texture == nullptr || height <= 0)
            continue;
        // In a double-wide texture one eye has half the width, and the fit needs the proportions
        // of a single eye.
        const float eyeWidth = float(rendering.GetTextureWidth(quad.texture)) * (wide ? 0.5f : 1.0f);
        quad.source = view;
        quad.target = mode == 3 ? Rectf(float(eye) * 0.5f, 0.0f, 0.5f, 1.0f) : Rectf(0.0f, 0.0f, 1.0f, 1.0f);
        // Fitted while the source still spans a whole eye; the viewport scale and the double-wide
        // half are applied afterwards, as they would distort the proportions.
        FitDeviceViewQuad(quad.source, quad.target, eyeWidth / float(height), windowAspect, m_Info.deviceViewFit);
        // The part the cameras filled, then the eye's half of a double-wide texture.
        quad.source = Rectf(quad.source.x * s, quad.source.y * s, quad.source.width * s, quad.source.height * s);
        if (wide)
            quad.source = Rectf(float(eye) * 0.5f + quad.source.x * 0.5f, quad.source.y, quad.source.width * 0.5f,
                                quad.source.height);
        ++count;
    }
    if (count > 0)
        rendering.DrawDeviceView(quads, count);
}

bool VRActiveDevice::ShouldLimitFrameRate()
{
    // The usual limit is lifted just when an active device paces the frames itself and does not
    // ask to keep it.
    return !(m_Active && m_Info.devicePacesFrames != 0 && m_Info.keepFrameRateLimit == 0);
}

int VRActiveDevice::GetEyeTextureWidth()
{
    int width = m_Info.eyeTextureWidth;
    if (width == 0)
        width = GetScreenManager() != nullptr ? GetScreenManager()->GetWidth() : 0;
    // Rounded and not cut off: 1001 at a scale of 0.5 is 500.5 and gives 501.
    return RoundHalfUp(float(width) * m_RenderScale);
}

int VRActiveDevice::GetEyeTextureHeight()
{
    int height = m_Info.eyeTextureHeight;
    if (height == 0)
        height = GetScreenManager() != nullptr ? GetScreenManager()->GetHeight() : 0;
    return RoundHalfUp(float(height) * m_RenderScale);
}

void VRActiveDevice::CreateSplash()
{
    if (m_Splash)
        return;
    // A factory takes precedence over the built-in splash; the device owns the object it returns.
    if (m_SplashFactory != nullptr)
    {
        m_Splash.reset(m_SplashFactory(this));
        return;
    }
    VRSplashParams params;
    params.followHead = m_Descriptor->noDefaultSplashInHeadset == 0;
    m_Splash.reset(new VRSplashScreen(params, this));
}

void VRActiveDevice::UpdateSplash()
{
    // Update returns false once the first scene is in, and the splash is then destroyed.
    if (m_Splash && !m_Splash->Update(m_SplashUpdateHook))
        m_Splash.reset();
}

bool VRActiveDevice::WantsSplash()
{
    // The splash screen is on, or the VR splash image names a texture that
    // resolves (the scene side knows textures).
    PlayerSettings* settings = GetPlayerSettings();
    if (settings != nullptr && settings->splashScreen.GetShowSplashScreen())
        return true;
    return VRSplashSceneSeam().Get().HasSplashTextureSetting();
}

bool VRActiveDevice::AllowPause(int pauseState)
{
    // Refuses one case: resuming, state 0, a pause made by the device while the headset is still
    // out of focus and no splash shows. Other changes pass.
    return !(m_Active && CanLoseFocus() && m_PausedByDevice && pauseState == 0 && !m_Splash && m_Info.HasLostFocus());
}

bool VRActiveDevice::SetOverlay(void* texture, const Rectf& rect, const Vector3f& position)
{
    if (!m_Active || m_Info.SetOverlayQuad == nullptr)
        return false;
    // The callback gets plain arrays, which live on the stack and last just for the call.
    const float r[4] = {rect.x, rect.y, rect.width, rect.height};
    const float p[3] = {position.x, position.y, position.z};
    return m_Info.SetOverlayQuad(texture, r, p);
}

void VRActiveDevice::ClearOverlay()
{
    if (m_Active && m_Info.ClearOverlayQuad != nullptr)
        m_Info.ClearOverlayQuad();
}

void VRActiveDevice::GetDeviceName(String& name)
{
    name = String(m_Descriptor->name);
}

void VRActiveDevice::GetModelName(String& name)
{
    char model[64];
    // Copied and terminated here, so the device's own field is left as it is.
    std::memcpy(model, m_Info.modelName, sizeof(model));
    model[63] = '\0';
    name = String(model);
}

// ---------------------------------------------------------------------------
// The manager.

VRActiveDevice* VRDevice::GetActiveDevice()
{
    // Gives null when there is no device and also for another implementation of the interface,
    // such as a test's.
    return dynamic_cast<VRActiveDevice*>(GetVRDeviceInterface());
}

void ApplyTrackedPosesAfterSceneLoad(int32_t, AwakeFromLoadQueue&, int32_t loadMode)
{
    // Runs before the loaded scene's objects awake, so they find the cameras at the head's pose.
    // Scenes added to others are left out.
    if (loadMode != kSceneLoadSingle)
        return;
    if (VRActiveDevice* device = VRDevice::GetActiveDevice())
        device->ApplyTrackedPoses();
}

VRDevice::VRDevice()
{
    SetPlayerLoopPhase(PlayerLoopPhase::kVRDeviceFrameStart, &VRDeviceUpdatePhase);
    GetGlobalCallbacks().beforeSceneAwake.Register(&ApplyTrackedPosesAfterSceneLoad);
}

VRDevice::~VRDevice()
{
    // Unregistered before the device goes, so a scene load can no longer reach it through this
    // callback.
    GetGlobalCallbacks().beforeSceneAwake.Unregister(&ApplyTrackedPosesAfterSceneLoad);
    DestroyDevice();
    // Cleared only if it is still ours, so a phase set by someone else stays.
    if (GetPlayerLoopPhase(PlayerLoopPhase::kVRDeviceFrameStart) == &VRDeviceUpdatePhase)
        SetPlayerLoopPhase(PlayerLoopPhase::kVRDeviceFrameStart, nullptr);
}

void VRDevice::BuildEnabledDeviceList(std::vector<String>& list)
{
    list.clear();
    if (BuildSettings* build = GetBuildSettings())
        for (const String& name : build->enabledVRDevices)
            list.push_back(name);
    // A build without devices gets None, and the command line is then not looked at.
    if (list.empty())
    {
        list.push_back(String("None"));
        return;
    }
    if (!HasCommandLineArgument(CommandLineOption::VRMode))
        return;
    const String value = GetCommandLineArgumentValue(CommandLineOption::VRMode);
    std::vector<String> parts;
    const char* text = value.CStr();
    const char* start = text;
    // Empty parts are dropped: "OpenVR,,stereo" gives two names. The terminator is tested before
    // stepping on, so the loop does not read past the text.
    for (const char* p = text;; ++p)
        if (*p == ',' || *p == '\0')
        {
            if (p != start)
                parts.push_back(String(std::string(start, p).c_str()));
            if (*p == '\0')
                break;
            start = p + 1;
        }
    // Names from the command line go in front, so they are tried first and the build's own list
    // remains as a fallback. Since registration drops names the build does not list, this can
    // change the order but adds no device.
    list.insert(list.begin(), parts.begin(), parts.end());
}

// Takes the first name that is registered and, if asked, initialises. Names that are not
// registered or fail are passed over; if none works, the state DestroyDevice left, no device and
// the name None, stands.
void VRDevice::CreateDeviceFromList(const std::vector<String>& list, bool initialize)
{
    // Comes first because it also saves the old device's scales, which the lookup below may find
    // when the same device is loaded again.
    DestroyDevice();
    for (const String& name : list)
    {
        const VRDeviceDescriptor* descriptor = FindRegisteredVRDevice(name.CStr());
        if (descriptor == nullptr)
            continue;
        if (std::strncmp(descriptor->name, "None", 64) == 0)
        {
            // None ends the search with success, so names after it are not tried.
            m_LoadPending = false;
            m_CurrentDeviceName = String(descriptor->name);
            m_DeviceInitialized = initialize;
            return;
        }
        auto saved = m_SavedSettings.find(String(descriptor->name));
        VRActiveDevice* device = new VRActiveDevice(*descriptor);
        // Published before Initialize, so code called from there already finds the device.
        SetVRDeviceInterface(device);
        // Without a pending load the device starts enabled; a requested load brings its own choice
        // in m_EnableAfterLoad.
        if (!initialize || device->Initialize(!m_LoadPending || m_EnableAfterLoad))
        {
            m_CurrentDeviceName = String(descriptor->name);
            m_DeviceInitialized = initialize;
            m_LoadPending = false;
            if (saved != m_SavedSettings.end())
            {
                // Applied after Initialize, which sets the render scale from the device's bias and
                // would overwrite it.
                device->SetRenderScale(saved->second.renderScale);
                device->SetRenderViewportScale(saved->second.renderViewportScale);
            }
            if (initialize)
                PrintfConsole("[VRDevice] Successfully created device %s.\n", name.CStr());
            return;
        }
        device->Shutdown();
        // Withdrawn before the delete, so nothing finds a device that no longer exists.
        SetVRDeviceInterface(nullptr);
        delete device;
    }
}

void VRDevice::DestroyDevice()
{
    VRActiveDevice* device = GetActiveDevice();
    if (device != nullptr)
    {
        String name;
        device->GetDeviceName(name);
        // Read before Shutdown and kept by name, so each device gets its own scales back.
        m_SavedSettings[name] = SavedScales{device->GetRenderScale(), device->GetRenderViewportScale()};
        device->Shutdown();
        SetVRDeviceInterface(nullptr);
        delete device;
    }
    m_CurrentDeviceName = String("None");
    m_DeviceInitialized = false;
}

// Reuses the device made before graphics started if it is still first in the list, and initialises
// it if that has not happened. Otherwise, or when initialising fails, the whole list is gone
// through again.
void VRDevice::InitializeForStartup()
{
    VRActiveDevice* device = GetActiveDevice();
    if (device != nullptr)
    {
        std::vector<String> list;
        BuildEnabledDeviceList(list);
        if (!list.empty() && SameName(list[0].CStr(), device->GetDescriptor().name))
        {
            if (m_DeviceInitialized || device->Initialize(!m_LoadPending || m_EnableAfterLoad))
            {
                m_DeviceInitialized = true;
                return;
            }
        }
    }
    std::vector<String> list;
    BuildEnabledDeviceList(list);
    CreateDeviceFromList(list, true);
}

// Deferred to the next pass through Update, so it may be called from the device itself. A later
// request replaces an earlier one.
void VRDevice::RequestLoad(const std::vector<String>& names, bool enable)
{
    m_LoadPending = true;
    m_RequestedDevices = names;
    m_EnableAfterLoad = enable;
}

// Order matters: the current device settles quitting, focus and presence, where presence may ask
// for a reload; then the pending load runs, then output is enabled, and the splash comes last.
void VRDevice::Update()
{
    if (VRActiveDevice* device = GetActiveDevice())
    {
        if (device->ShouldQuit())
        {
            if (InputManager* input = GetInputManager())
                input->SetQuitRequested(true);
        }
        else
            device->UpdateFocusState();
        device->UpdatePresence();
    }
    if (m_LoadPending)
    {
        // A copy, because a request made during the load would change the list being walked.
        const std::vector<String> requested = m_RequestedDevices;
        CreateDeviceFromList(requested, true);
    }
    // Tried again each frame until the device is active, so a headset that appears late still gets
    // its output.
    if (m_EnableAfterLoad)
        if (VRActiveDevice* device = GetActiveDevice())
        {
            device->EnableOutput();
            if (device->IsActive())
                m_EnableAfterLoad = false;
        }
    // Fetched again, since the load above may have replaced the device.
    if (VRActiveDevice* device = GetActiveDevice())
        device->UpdateSplash();
}

// ---------------------------------------------------------------------------
// The module lifecycle.

namespace
{
void DeactivateVRDeviceOnQuit()
{
    // Stops the output on quit; the device object itself stays until the module is cleaned up.
    if (VRDeviceInterface* device = GetVRDeviceInterface())
        device->Deactivate();
}

// While the player is paused the device may still ask to quit, and the
// focus decides when the pause ends.
void UpdateVRDeviceWhilePaused()
{
    VRActiveDevice* device = VRDevice::GetActiveDevice();
    if (device == nullptr)
        return;
    if (device->ShouldQuit())
    {
        if (InputManager* input = GetInputManager())
            input->SetQuitRequested(true);
    }
    else
        device->UpdateFocusState();
}

// A scene that replaced the others: cameras that followed the head get their
// own poses back and the node store starts over.
void SyncVRNodesAfterSceneLoad()
{
    if (VRActiveDevice* device = VRDevice::GetActiveDevice())
        if (VRNodePoses* nodes = device->GetNodePoses())
            nodes->SyncFromScene();
}

void CreateVRModule()
{
    // A manager that is already there is kept, and the callbacks are not registered twice.
    if (GetVRDevice() != nullptr)
        return;
    SetVRDevice(new VRDevice());
    GetStartupSplashStepCallbacks().Register(&StartVRDeviceAtStartup);
    GetApplicationQuitCallbacks().Register(&DeactivateVRDeviceOnQuit);
    GetPausedFrameCallbacks().Register(&UpdateVRDeviceWhilePaused);
    GetGlobalCallbacks().singleSceneLoaded.Register(&SyncVRNodesAfterSceneLoad);
    RegisterVRPlayerHooks();
}

void CleanupVRModule()
{
    VRDevice* manager = GetVRDevice();
    if (manager == nullptr)
        return;
    GetStartupSplashStepCallbacks().Unregister(&StartVRDeviceAtStartup);
    GetApplicationQuitCallbacks().Unregister(&DeactivateVRDeviceOnQuit);
    GetPausedFrameCallbacks().Unregister(&UpdateVRDeviceWhilePaused);
    GetGlobalCallbacks().singleSceneLoaded.Unregister(&SyncVRNodesAfterSceneLoad);
    UnregisterVRPlayerHooks();
    // Cleared before the delete, so code that runs during the destructor finds no manager.
    SetVRDevice(nullptr);
    delete manager;
}

bool s_VRModuleInstalled = false;
} // namespace

// The flag is not reset, so the lifecycle steps are added once per process however often this is
// called.
void InstallVRModule()
{
    if (s_VRModuleInstalled)
        return;
    s_VRModuleInstalled = true;
    AddModuleInitializeStep(&CreateVRModule);
    GetModuleCallbacks().cleanup.Register(&CleanupVRModule);
}

void PrepareVRDeviceBeforeGraphics()
{
    VRDevice* manager = GetVRDevice();
    if (manager == nullptr)
        return;
    RegisterBuiltinVRDevices();
    std::vector<String> list;
    VRDevice::BuildEnabledDeviceList(list);
    // Creates the device without initialising it: QueryAdapter works from the descriptor alone, so
    // the headset's adapter can be asked for before the graphics device is made.
    // StartVRDeviceAtStartup picks this device up later.
    manager->CreateDeviceFromList(list, false);
}

void StartVRDeviceAtStartup()
{
    VRDevice* manager = GetVRDevice();
    if (manager == nullptr)
        return;
    manager->InitializeForStartup();
    // Output comes after initialising, since it relies on the info and hooks set there.
    if (VRActiveDevice* device = VRDevice::GetActiveDevice())
        device->EnableOutput();
}

// Each seam is defined with its Null class, whose answers apply while no implementation is
// installed.
SORVI_DEFINE_SEAM(VRCameraSeam, VRCameraInterface, NullVRCameraInterface, Devices, kRequired)
SORVI_DEFINE_SEAM(VRRenderingSeam, VRRenderingInterface, NullVRRenderingInterface, Devices, kRequired)
SORVI_DEFINE_SEAM(VRSplashSceneSeam, VRSplashSceneInterface, NullVRSplashSceneInterface, Devices,
                  OptionalUntil(Rendering))

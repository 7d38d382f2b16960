#include "Runtime/Shell/Settings/PlayerSettings.h"

#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Foundation/Serialize/OldFieldNames.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Shell/Settings/SettingsTransfer.h"
#include "Runtime/Shell/ShellInstalls.h"

namespace
{
// Field names of older data.
void RegisterRenamedFields()
{
    const char* const renames[][2] = {
        {"defaultWebScreenWidth", "defaultScreenWidthWeb"}, {"defaultWebScreenHeight", "defaultScreenHeightWeb"},
        {"iPhoneBundleIdentifier", "bundleIdentifier"},     {"iPhoneBundleVersion", "bundleVersion"},
        {"enableHWStatistics", "submitAnalytics"},          {"preloadShaders", "keepLoadedShadersAlive"},
        {"Override IPod Music", "muteOtherAudioSources"},   {"singlePassStereoRendering", "m_StereoRenderingPath"}};
    for (const auto& rename : renames)
        RegisterRenamedField("PlayerSettings", rename[0], rename[1]);
}

void NoCleanup() {}
} // namespace

PlayerSettings::PlayerSettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    Reset();
}

void PlayerSettings::ResizeStackTraceTypes()
{
    // Existing entries stay; added ones are 1.
    while (m_StackTraceTypes.Size() < kLogTypeCount)
        m_StackTraceTypes.PushBack(1);
    if (m_StackTraceTypes.Size() > kLogTypeCount)
        m_StackTraceTypes.Resize(kLogTypeCount);
}

void PlayerSettings::Reset()
{
    Super::Reset();
    AndroidProfiler = false;
    defaultScreenOrientation = 4;
    targetDevice = 2;
    useOnDemandResources = false;
    accelerometerFrequency = 60;
    defaultCursor = PPtr<Texture2D>();
    cursorHotspot = Vector2f{0.0f, 0.0f};
    splashScreen.Reset();
    m_HolographicTrackingLossScreen = PPtr<Texture2D>();
    defaultScreenWidth = 1024;
    defaultScreenHeight = 768;
    defaultScreenWidthWeb = 960;
    defaultScreenHeightWeb = 600;
    m_StereoRenderingPath = 0;
    m_ActiveColorSpace = 0;
    m_MTRendering = true;
    m_MobileMTRendering = false;
    ResizeStackTraceTypes();
    iosShowActivityIndicatorOnLoading = -1;
    androidShowActivityIndicatorOnLoading = -1;
    tizenShowActivityIndicatorOnLoading = -1;
    iosAppInBackgroundBehavior = 0;
    displayResolutionDialog = 1;
    iosAllowHTTPDownload = true;
    allowedAutorotateToPortrait = true;
    allowedAutorotateToPortraitUpsideDown = true;
    allowedAutorotateToLandscapeRight = true;
    allowedAutorotateToLandscapeLeft = true;
    useOSAutorotation = true;
    use32BitDisplayBuffer = true;
    disableDepthAndStencilBuffers = false;
    defaultIsFullScreen = true;
    defaultIsNativeResolution = true;
    runInBackground = false;
    captureSingleScreen = false;
    muteOtherAudioSources = false;
    prepareIOSForRecording = false;
    submitAnalytics = true;
    usePlayerLog = true;
    bakeCollisionMeshes = false;
    forceSingleInstance = false;
    resizableWindow = false;
    useMacAppStoreValidation = false;
    gpuSkinning = false;
    graphicsJobs = false;
    xboxPIXTextureCapture = false;
    xboxEnableAvatar = false;
    xboxEnableKinect = false;
    xboxEnableKinectAutoTracking = false;
    xboxEnableFitness = false;
    visibleInBackground = false;
    allowFullscreenSwitch = true;
    macFullscreenMode = 2;
    d3d9FullscreenMode = 1;
    d3d11FullscreenMode = 1;
    xboxSpeechDB = 0;
    xboxEnableHeadOrientation = false;
    xboxEnableGuest = false;
    xboxEnablePIXSampling = false;
    n3dsDisableStereoscopicView = false;
    n3dsEnableSharedListOpt = true;
    n3dsEnableVSync = false;
    ignoreAlphaClear = false;
    xboxOneResolution = 0;
    xboxOneMonoLoggingLevel = 0;
    xboxOneLoggingLevel = 1;
    videoMemoryForVertexBuffers = 0;
    psp2PowerMode = 0;
    psp2AcquireBGM = true;
    wiiUTVResolution = 0;
    wiiUGamePadMSAA = 1;
    wiiUSupportsNunchuk = false;
    wiiUSupportsClassicController = false;
    wiiUSupportsBalanceBoard = false;
    wiiUSupportsMotionPlus = false;
    wiiUSupportsProController = false;
    wiiUAllowScreenCapture = true;
    wiiUControllerCount = 0;
    m_SupportedAspectRatios = AspectRatios();
    bundleIdentifier = "com.Company.ProductName";
    bundleVersion = "1.0";
    preloadedAssets.clear();
    metroInputSource = 0;
    m_HolographicPauseOnTrackingLoss = true;
    xboxOneDisableKinectGpuReservation = false;
    xboxOneEnable7thCore = false;
    vrSettings = VRSettings();
    protectGraphicsMemory = false;
    useHDRDisplay = false;
    cloudEnabled = false;
    enableNewInputSystem = false;
}

void PlayerSettings::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_ActiveColorSpace < 0)
        m_ActiveColorSpace = 0;
    else if (m_ActiveColorSpace > 1)
        m_ActiveColorSpace = 1;
    ResizeStackTraceTypes();
}

void PlayerSettings::OnCreatedOrLoaded(AwakeMode mode)
{
    Super::OnCreatedOrLoaded(mode);
    for (size_t i = 0; i < kLogTypeCount; ++i)
        SetStackTraceLogType(static_cast<int>(i), i < m_StackTraceTypes.Size() ? m_StackTraceTypes[i] : 1);
}

bool PlayerSettings::IsSupportedAspectRatio(int32_t width, int32_t height) const
{
    const float kRatios[AspectRatios::kKindCount] = {0.0f, 4.0f / 3.0f, 1.25f, 1.6f, 16.0f / 9.0f};
    bool knownRatio = false;
    if (width != 0 && height != 0)
    {
        const float ratio = static_cast<float>(static_cast<double>(static_cast<float>(width)) /
                                               static_cast<double>(static_cast<float>(height)));
        for (int kind = 1; kind < AspectRatios::kKindCount; ++kind)
        {
            const float difference =
                static_cast<float>(static_cast<double>(ratio) - static_cast<double>(kRatios[kind]));
            if (std::fabs(static_cast<double>(difference)) < static_cast<double>(0.05f))
            {
                if (m_SupportedAspectRatios.enabled[kind])
                    return true;
                knownRatio = true;
            }
        }
    }
    return knownRatio ? false : m_SupportedAspectRatios.enabled[0];
}

template <class TransferFunction> void PlayerSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kSerializedVersion);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(defaultCursor, "defaultCursor");
        splashScreen.Transfer(transfer);
        transfer.Transfer(m_HolographicTrackingLossScreen, "m_HolographicTrackingLossScreen");
        for (PPtr<Object>& asset : preloadedAssets)
            transfer.Transfer(asset, "data");
        return;
    }

    transfer.Transfer(productGUID, "productGUID");
    transfer.Transfer(AndroidProfiler, "AndroidProfiler");
    transfer.Align();
    transfer.Transfer(defaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(targetDevice, "targetDevice");
    transfer.Transfer(useOnDemandResources, "useOnDemandResources");
    transfer.Align();
    transfer.Transfer(accelerometerFrequency, "accelerometerFrequency");
    transfer.Align();
    transfer.Transfer(companyName, "companyName");
    transfer.Transfer(productName, "productName");
    transfer.Transfer(defaultCursor, "defaultCursor");
    transfer.Transfer(cursorHotspot, "cursorHotspot");
    splashScreen.Transfer(transfer);
    transfer.Transfer(m_HolographicTrackingLossScreen, "m_HolographicTrackingLossScreen");
    transfer.Transfer(defaultScreenWidth, "defaultScreenWidth");
    transfer.Transfer(defaultScreenHeight, "defaultScreenHeight");
    transfer.Transfer(defaultScreenWidthWeb, "defaultScreenWidthWeb");
    transfer.Transfer(defaultScreenHeightWeb, "defaultScreenHeightWeb");
    transfer.Transfer(m_StereoRenderingPath, "m_StereoRenderingPath");
    transfer.Transfer(m_ActiveColorSpace, "m_ActiveColorSpace");
    transfer.Transfer(m_MTRendering, "m_MTRendering");
    transfer.Transfer(m_MobileMTRendering, "m_MobileMTRendering");
    transfer.Align();
    transfer.Transfer(m_StackTraceTypes, "m_StackTraceTypes");
    transfer.Transfer(iosShowActivityIndicatorOnLoading, "iosShowActivityIndicatorOnLoading");
    transfer.Transfer(androidShowActivityIndicatorOnLoading, "androidShowActivityIndicatorOnLoading");
    transfer.Transfer(tizenShowActivityIndicatorOnLoading, "tizenShowActivityIndicatorOnLoading");
    transfer.Transfer(iosAppInBackgroundBehavior, "iosAppInBackgroundBehavior");
    transfer.Transfer(displayResolutionDialog, "displayResolutionDialog");
    transfer.Transfer(iosAllowHTTPDownload, "iosAllowHTTPDownload");
    transfer.Transfer(allowedAutorotateToPortrait, "allowedAutorotateToPortrait");
    transfer.Transfer(allowedAutorotateToPortraitUpsideDown, "allowedAutorotateToPortraitUpsideDown");
    transfer.Transfer(allowedAutorotateToLandscapeRight, "allowedAutorotateToLandscapeRight");
    transfer.Transfer(allowedAutorotateToLandscapeLeft, "allowedAutorotateToLandscapeLeft");
    transfer.Transfer(useOSAutorotation, "useOSAutorotation");
    transfer.Transfer(use32BitDisplayBuffer, "use32BitDisplayBuffer");
    transfer.Transfer(disableDepthAndStencilBuffers, "disableDepthAndStencilBuffers");
    transfer.Align();
    transfer.Transfer(defaultIsFullScreen, "defaultIsFullScreen");
    transfer.Transfer(defaultIsNativeResolution, "defaultIsNativeResolution");
    transfer.Transfer(runInBackground, "runInBackground");
    transfer.Transfer(captureSingleScreen, "captureSingleScreen");
    transfer.Transfer(muteOtherAudioSources, "muteOtherAudioSources");
    transfer.Transfer(prepareIOSForRecording, "Prepare IOS For Recording");
    transfer.Transfer(submitAnalytics, "submitAnalytics");
    transfer.Transfer(usePlayerLog, "usePlayerLog");
    transfer.Transfer(bakeCollisionMeshes, "bakeCollisionMeshes");
    transfer.Transfer(forceSingleInstance, "forceSingleInstance");
    transfer.Transfer(resizableWindow, "resizableWindow");
    transfer.Transfer(useMacAppStoreValidation, "useMacAppStoreValidation");
    transfer.Transfer(gpuSkinning, "gpuSkinning");
    transfer.Transfer(graphicsJobs, "graphicsJobs");
    transfer.Transfer(xboxPIXTextureCapture, "xboxPIXTextureCapture");
    transfer.Transfer(xboxEnableAvatar, "xboxEnableAvatar");
    transfer.Transfer(xboxEnableKinect, "xboxEnableKinect");
    transfer.Transfer(xboxEnableKinectAutoTracking, "xboxEnableKinectAutoTracking");
    transfer.Transfer(xboxEnableFitness, "xboxEnableFitness");
    transfer.Transfer(visibleInBackground, "visibleInBackground");
    transfer.Transfer(allowFullscreenSwitch, "allowFullscreenSwitch");
    transfer.Align();
    transfer.Transfer(macFullscreenMode, "macFullscreenMode");
    // Older data stores 0 for what is now mode 1.
    if (macFullscreenMode == 0)
        macFullscreenMode = 1;
    transfer.Transfer(d3d9FullscreenMode, "d3d9FullscreenMode");
    transfer.Transfer(d3d11FullscreenMode, "d3d11FullscreenMode");
    transfer.Align();
    transfer.Transfer(xboxSpeechDB, "xboxSpeechDB");
    transfer.Transfer(xboxEnableHeadOrientation, "xboxEnableHeadOrientation");
    transfer.Align();
    transfer.Transfer(xboxEnableGuest, "xboxEnableGuest");
    transfer.Align();
    transfer.Transfer(xboxEnablePIXSampling, "xboxEnablePIXSampling");
    transfer.Align();
    transfer.Transfer(n3dsDisableStereoscopicView, "n3dsDisableStereoscopicView");
    transfer.Transfer(n3dsEnableSharedListOpt, "n3dsEnableSharedListOpt");
    transfer.Transfer(n3dsEnableVSync, "n3dsEnableVSync");
    transfer.Transfer(ignoreAlphaClear, "ignoreAlphaClear");
    transfer.Align();
    transfer.Transfer(xboxOneResolution, "xboxOneResolution");
    transfer.Transfer(xboxOneMonoLoggingLevel, "xboxOneMonoLoggingLevel");
    transfer.Transfer(xboxOneLoggingLevel, "xboxOneLoggingLevel");
    transfer.Transfer(videoMemoryForVertexBuffers, "videoMemoryForVertexBuffers");
    transfer.Transfer(psp2PowerMode, "psp2PowerMode");
    transfer.Transfer(psp2AcquireBGM, "psp2AcquireBGM");
    transfer.Align();
    transfer.Transfer(wiiUTVResolution, "wiiUTVResolution");
    transfer.Transfer(wiiUGamePadMSAA, "wiiUGamePadMSAA");
    transfer.Transfer(wiiUSupportsNunchuk, "wiiUSupportsNunchuk");
    transfer.Transfer(wiiUSupportsClassicController, "wiiUSupportsClassicController");
    transfer.Transfer(wiiUSupportsBalanceBoard, "wiiUSupportsBalanceBoard");
    transfer.Transfer(wiiUSupportsMotionPlus, "wiiUSupportsMotionPlus");
    transfer.Transfer(wiiUSupportsProController, "wiiUSupportsProController");
    transfer.Transfer(wiiUAllowScreenCapture, "wiiUAllowScreenCapture");
    transfer.Align();
    transfer.Transfer(wiiUControllerCount, "wiiUControllerCount");
    transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
    transfer.Transfer(bundleIdentifier, "bundleIdentifier");
    transfer.Transfer(bundleVersion, "bundleVersion");
    transfer.Transfer(preloadedAssets, "preloadedAssets");
    int32_t inputSource = metroInputSource;
    transfer.Transfer(inputSource, "metroInputSource");
    metroInputSource = inputSource;
    transfer.Transfer(m_HolographicPauseOnTrackingLoss, "m_HolographicPauseOnTrackingLoss");
    transfer.Transfer(xboxOneDisableKinectGpuReservation, "xboxOneDisableKinectGpuReservation");
    transfer.Transfer(xboxOneEnable7thCore, "xboxOneEnable7thCore");
    transfer.Align();
    transfer.Transfer(vrSettings, "vrSettings");
    transfer.Align();
    transfer.Transfer(protectGraphicsMemory, "protectGraphicsMemory");
    transfer.Align();
    transfer.Transfer(useHDRDisplay, "useHDRDisplay");
    transfer.Align();
    transfer.Align();
    transfer.Transfer(cloudProjectId, "cloudProjectId");
    transfer.Transfer(projectName, "projectName");
    transfer.Transfer(organizationId, "organizationId");
    transfer.Transfer(cloudEnabled, "cloudEnabled");
    transfer.Transfer(enableNewInputSystem, "enableNewInputSystem");
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(PlayerSettings)

namespace
{
TypeCallback s_PostInit = nullptr;

void RunPostInit()
{
    if (s_PostInit != nullptr)
        s_PostInit();
}
} // namespace

void SetPlayerSettingsPostInit(TypeCallback callback)
{
    s_PostInit = callback;
}

void PlayerSettings::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{kClassID, "PlayerSettings"};
    info.facts.globalManagerSlot = kPlayerSettingsSlot;
    info.initCallback = &RegisterRenamedFields;
    info.postInitCallback = &RunPostInit;
    info.cleanupCallback = &NoCleanup;
    RegisterObjectClass<PlayerSettings>(registry, info);
}

PlayerSettings* GetPlayerSettings()
{
    return ObjectCast<PlayerSettings>(GlobalManagerSlots::GetManager(kPlayerSettingsSlot));
}

namespace
{
// The project's colour space for the layers below the settings.
class PlayerSettingsColorSpace final : public ActiveColorSpaceInterface
{
public:
    int GetActiveColorSpace() override
    {
        const PlayerSettings* settings = GetPlayerSettings();
        return settings != nullptr ? settings->m_ActiveColorSpace : -1;
    }
};

PlayerSettingsColorSpace s_ColorSpace;

// Whether the logger writes the player log file, once the settings exist.
class PlayerSettingsLogSetting final : public PlayerLogSettingInterface
{
public:
    bool QueryPlayerLogSetting(bool* usePlayerLog) override { return ::QueryPlayerLogSetting(usePlayerLog); }
};

PlayerSettingsLogSetting s_LogSetting;
} // namespace

void InstallPlayerSettingsServices()
{
    ActiveColorSpaceSeam().Install(&s_ColorSpace);
    PlayerLogSettingSeam().Install(&s_LogSetting);
}

SORVI_DEFINE_SEAM(SettingsTextureResolverSeam, SettingsTextureResolverInterface, NullSettingsTextureResolverInterface,
                  Shell, kRequired)

bool QueryPlayerLogSetting(bool* usePlayerLog)
{
    const PlayerSettings* settings = GetPlayerSettings();
    if (settings == nullptr)
        return false;
    if (usePlayerLog != nullptr)
        *usePlayerLog = settings->usePlayerLog;
    return true;
}

bool QueryCompanyAndProductName(String& company, String& product)
{
    const PlayerSettings* settings = GetPlayerSettings();
    if (settings == nullptr)
        return false;
    company = settings->companyName;
    product = settings->productName;
    return true;
}

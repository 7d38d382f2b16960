#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Utilities/GUID.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Shell/Settings/SplashScreenSettings.h"
#include "Runtime/Shell/Settings/VRSettings.h"

class Texture;
class Texture2D;
class TypeRegistry;

// Which display-mode sizes are offered, by aspect-ratio kind: 0 "Others",
// 1 "4:3", 2 "5:4", 3 "16:10", 4 "16:9".
struct AspectRatios
{
    static constexpr int kKindCount = 5;
    bool enabled[kKindCount] = {true, true, true, true, true};

    static const char* GetTypeString() { return "AspectRatios"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled[1], "4:3");
        transfer.Transfer(enabled[2], "5:4");
        transfer.Transfer(enabled[3], "16:10");
        transfer.Transfer(enabled[4], "16:9");
        transfer.Transfer(enabled[0], "Others");
        transfer.Align();
    }
};

// The project-wide record of how the built game presents itself (global
// manager slot 0): names, window defaults, background behaviour, logging,
// graphics options, the splash screen and options of other platforms, which
// this player carries unread.
class PlayerSettings : public GlobalGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(PlayerSettings, GlobalGameManager)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    static constexpr int32_t kClassID = 129;
    static constexpr int kSerializedVersion = 10;
    // One stack-trace kind per log type.
    static constexpr size_t kLogTypeCount = 6;

    PlayerSettings(MemoryLabel label, ObjectCreationMode mode);

    static void RegisterClass(TypeRegistry& registry);

    // Every default but the project's identity (GUID, names, cloud ids).
    void Reset() override;
    // Clamps the colour space to 0..1 and repairs the stack-trace list.
    void CheckConsistency() override;
    // Hands the stack-trace kinds to the logger.
    void OnCreatedOrLoaded(AwakeMode mode) override;

    bool GetSubmitAnalytics() const { return submitAnalytics; }
    // Whether m_SupportedAspectRatios admits a display mode of this size.
    bool IsSupportedAspectRatio(int32_t width, int32_t height) const;

    GUID productGUID;
    bool AndroidProfiler;
    int32_t defaultScreenOrientation;
    int32_t targetDevice;
    bool useOnDemandResources;
    int32_t accelerometerFrequency;
    String companyName;
    String productName;
    PPtr<Texture2D> defaultCursor;
    Vector2f cursorHotspot;
    SplashScreenSettings splashScreen;
    PPtr<Texture2D> m_HolographicTrackingLossScreen;
    int32_t defaultScreenWidth;
    int32_t defaultScreenHeight;
    int32_t defaultScreenWidthWeb;
    int32_t defaultScreenHeightWeb;
    int32_t m_StereoRenderingPath;
    int32_t m_ActiveColorSpace;
    bool m_MTRendering;
    bool m_MobileMTRendering;
    DynamicArray<int32_t> m_StackTraceTypes{kMemResource};
    int32_t iosShowActivityIndicatorOnLoading;
    int32_t androidShowActivityIndicatorOnLoading;
    int32_t tizenShowActivityIndicatorOnLoading;
    int32_t iosAppInBackgroundBehavior;
    // 0 never, 1 always, 2 only when asked for.
    int32_t displayResolutionDialog;
    bool iosAllowHTTPDownload;
    bool allowedAutorotateToPortrait;
    bool allowedAutorotateToPortraitUpsideDown;
    bool allowedAutorotateToLandscapeRight;
    bool allowedAutorotateToLandscapeLeft;
    bool useOSAutorotation;
    bool use32BitDisplayBuffer;
    bool disableDepthAndStencilBuffers;
    bool defaultIsFullScreen;
    bool defaultIsNativeResolution;
    bool runInBackground;
    bool captureSingleScreen;
    bool muteOtherAudioSources;
    bool prepareIOSForRecording;
    bool submitAnalytics;
    bool usePlayerLog;
    bool bakeCollisionMeshes;
    bool forceSingleInstance;
    bool resizableWindow;
    bool useMacAppStoreValidation;
    bool gpuSkinning;
    bool graphicsJobs;
    bool xboxPIXTextureCapture;
    bool xboxEnableAvatar;
    bool xboxEnableKinect;
    bool xboxEnableKinectAutoTracking;
    bool xboxEnableFitness;
    bool visibleInBackground;
    bool allowFullscreenSwitch;
    int32_t macFullscreenMode;
    // 0 exclusive, 1 borderless window.
    int32_t d3d9FullscreenMode;
    int32_t d3d11FullscreenMode;
    uint32_t xboxSpeechDB;
    bool xboxEnableHeadOrientation;
    bool xboxEnableGuest;
    bool xboxEnablePIXSampling;
    bool n3dsDisableStereoscopicView;
    bool n3dsEnableSharedListOpt;
    bool n3dsEnableVSync;
    bool ignoreAlphaClear;
    int32_t xboxOneResolution;
    int32_t xboxOneMonoLoggingLevel;
    int32_t xboxOneLoggingLevel;
    int32_t videoMemoryForVertexBuffers;
    int32_t psp2PowerMode;
    bool psp2AcquireBGM;
    int32_t wiiUTVResolution;
    int32_t wiiUGamePadMSAA;
    bool wiiUSupportsNunchuk;
    bool wiiUSupportsClassicController;
    bool wiiUSupportsBalanceBoard;
    bool wiiUSupportsMotionPlus;
    bool wiiUSupportsProController;
    bool wiiUAllowScreenCapture;
    int32_t wiiUControllerCount;
    AspectRatios m_SupportedAspectRatios;
    String bundleIdentifier;
    String bundleVersion;
    TransferVector<PPtr<Object>> preloadedAssets;
    int32_t metroInputSource;
    bool m_HolographicPauseOnTrackingLoss;
    bool xboxOneDisableKinectGpuReservation;
    bool xboxOneEnable7thCore;
    VRSettings vrSettings;
    bool protectGraphicsMemory;
    bool useHDRDisplay;
    String cloudProjectId;
    String projectName;
    String organizationId;
    bool cloudEnabled;
    bool enableNewInputSystem;

    // Not stored; the scripting API returns them (empty in this player).
    String absoluteURL;
    String srcValue;

private:
    void ResizeStackTraceTypes();
};

// The object in global manager slot 0, or null before it is loaded.
PlayerSettings* GetPlayerSettings();

// The class's post-initialise step, handed down by the area's class
// registration (the window's default cursor); none by default.
void SetPlayerSettingsPostInit(void (*callback)());

// Resolves the settings' texture references (instance ids of Texture2D
// objects); the texture code installs it. Without it every reference reads
// as missing.
class SettingsTextureResolverInterface
{
public:
    virtual Texture* ResolveSettingsTexture(int32_t) = 0;

protected:
    ~SettingsTextureResolverInterface() = default;
};

class NullSettingsTextureResolverInterface final : public SettingsTextureResolverInterface
{
public:
    Texture* ResolveSettingsTexture(int32_t) override { return nullptr; }
};

Seam<SettingsTextureResolverInterface>& SettingsTextureResolverSeam();

// Answers for the logger and the application folders, for start-up to
// install: false while no settings exist.
bool QueryPlayerLogSetting(bool* usePlayerLog);
bool QueryCompanyAndProductName(String& company, String& product);

/*
 * Runs the splash screen as a small state machine over one shared status: not begun, showing
 * logos, fading out, finished. Begin records the start times and Setup works out zoom speeds,
 * total time and the first logo. Update then moves on by at most one step per call, judged by the
 * clock. Draw calls Update, paints the background and then the logos from the status, and presents
 * the frame. The player reaches these functions through the interface object at the end.
 */
#include "Runtime/Rendering/TextureDrawing/SplashScreen.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Devices/VR/VRDeviceInterface.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/Core/BuiltinTextures.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Image/ColorSpaceConversion.h"
#include "Runtime/Rendering/Camera/DeviceScopes.h"
#include "Runtime/Rendering/ScreenGUI/GUITextureDrawing.h"
#include "Runtime/Rendering/ImmediateDrawing/GraphicsHelpers.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Sprites/Sprite.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Shell/Loop/TimeSource.h"
#include "Runtime/Shell/Objects/BuiltinResourceManager.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"
#include "Runtime/Shell/Services/PlayerServices.h"
#include "Runtime/Shell/Window/ScreenManager.h"

namespace SplashScreen
{
namespace
{
// Applied in both Setup and SelectLogo, which must agree so that the total matches the sum of the
// steps.
constexpr double kMinimumLogoTime = 2.0;
// BackgroundColor multiplies by 2 to turn this time into a 0 to 1 range, so the two have to change
// together.
constexpr double kFadeOutTime = 0.5;
constexpr double kFadeTime = 0.8;
constexpr GraphicsApiKind kGfxApiMetal = 16;
const ColorRGBA kWhite(1.0f, 1.0f, 1.0f, 1.0f);
const ColorRGBA kDarkLogo(34.0f / 255.0f, 44.0f / 255.0f, 54.0f / 255.0f, 1.0f);

Status s_Status;

// Null while there are no player settings; callers check for it.
const SplashScreenSettings* Settings()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr ? &settings->splashScreen : nullptr;
}

// The sprite's texture rectangle over its texture's data size.
Rectf SpriteUVs(const Sprite& sprite)
{
    const Texture2D* texture = sprite.GetTexture();
    const Rectf& rect = sprite.GetRenderData().textureRect;
    // Without usable texture data the full rectangle is returned, which also avoids dividing by
    // zero.
    if (texture == nullptr || texture->GetDataWidth() <= 0 || texture->GetDataHeight() <= 0)
        return Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    // A 128 by 128 sprite at (64, 0) in a 256 by 256 texture gives (0.25, 0, 0.5, 0.5).
    const float w = float(texture->GetDataWidth()), h = float(texture->GetDataHeight());
    return Rectf(rect.x / w, rect.y / h, rect.width / w, rect.height / h);
}

float SpriteAspect(const Sprite& sprite)
{
    const Rectf& rect = sprite.GetRect();
    return rect.height > 0.0f ? rect.width / rect.height : 1.0f;
}

ColorRGBA EngineLogoTint(const SplashScreenSettings& settings)
{
    return settings.m_SplashScreenLogoStyle != 0 ? kWhite : kDarkLogo;
}

// Makes the engine's logo the current step, using the aspect and UVs cached by Setup, which must
// therefore be filled in first. The step's start time is left to the caller.
void ShowEngineLogo(const SplashScreenSettings& settings, double duration)
{
    Sprite* logo = s_Status.engineLogo;
    s_Status.stepDuration = duration;
    s_Status.logoAspect = s_Status.engineLogoAspect;
    s_Status.logoTexture = logo != nullptr ? logo->GetTexture() : nullptr;
    s_Status.logoUVs = s_Status.engineLogoUVs;
    s_Status.logoTint = EngineLogoTint(settings);
}

// Loads the logo at the index into the status and returns false when there is none, which tells
// Update that the logos are over. It does not set the step's start time.
bool SelectLogo(int index)
{
    const SplashScreenSettings* settings = Settings();
    s_Status.logoIndex = index;
    if (settings == nullptr || index < 0 || size_t(index) >= settings->m_SplashScreenLogos.size())
    {
        s_Status.logoTexture = nullptr;
        return false;
    }
    const SplashScreenLogo& entry = settings->m_SplashScreenLogos[size_t(index)];
    const double duration = std::max(kMinimumLogoTime, double(entry.duration));
    Sprite* sprite = entry.logo.Resolve();
    // An engine logo listed among the others gets its style-dependent tint instead of plain white.
    if (sprite != nullptr && sprite == s_Status.engineLogo)
    {
        ShowEngineLogo(*settings, duration);
        return true;
    }
    s_Status.stepDuration = duration;
    s_Status.logoTint = kWhite;
    // An entry without a sprite still takes up its full duration, showing the background only.
    if (sprite == nullptr)
    {
        s_Status.logoTexture = nullptr; // an empty step
        return true;
    }
    s_Status.logoAspect = SpriteAspect(*sprite);
    s_Status.logoTexture = sprite->GetTexture();
    s_Status.logoUVs = SpriteUVs(*sprite);
    return true;
}

bool LinearOnVulkanOrMetal()
{
    GfxDevice* device = GetGfxDevice();
    const GraphicsApiKind api = device != nullptr ? device->GetRenderer() : kGfxApiNone;
    return GetActiveColorSpace() == 1 && (api == kGfxApiVulkan || api == kGfxApiMetal);
}

// Shrinks the rectangle about its centre by the two factors.
Rectf Shrink(const Rectf& rect, float fx, float fy)
{
    // Factors of 0.5 turn (0, 0, 100, 100) into (25, 25, 50, 50).
    const float w = rect.width * fx, h = rect.height * fy;
    return Rectf(rect.x + (rect.width - w) * 0.5f, rect.y + (rect.height - h) * 0.5f, w, h);
}

// Picks the background tint: white for a picture, otherwise the chosen colour, pulled towards
// black or white by the overlay so that the logos stand out.
ColorRGBA BackgroundColor(const SplashScreenSettings& settings, bool textured, double now)
{
    ColorRGBA c = settings.m_SplashScreenBackgroundColor;
    if (textured)
        c = kWhite;
    else if (const float o = settings.GetOverlayOpacity(); o > 0.0f)
    {
        if (settings.m_SplashScreenLogoStyle == 1)
        {
            const float m = std::max(c.r, std::max(c.g, c.b));
            if (m > 0.5f)
            {
                // At full opacity k brings the brightest channel down to 0.5: white gives k = 0.5
                // and ends at 0.5. Half the opacity gives k = 0.25 and 0.75. Colours already at or
                // below 0.5 are left alone.
                const float k = (1.0f - 0.5f / m) * o;
                c = ColorRGBA(c.r * (1.0f - k), c.g * (1.0f - k), c.b * (1.0f - k), c.a * (1.0f - k) + k);
            }
        }
        else
        {
            const float n = std::min(c.r, std::min(c.g, c.b));
            if (n < 0.5f)
            {
                // The mirror case: black gives k = 0.5 at full opacity, and adding k lifts each
                // channel to 0.5.
                const float k = (1.0f - 0.5f / (1.0f - n)) * o;
                c = ColorRGBA(c.r * (1.0f - k) + k, c.g * (1.0f - k) + k, c.b * (1.0f - k) + k, c.a * (1.0f - k) + k);
            }
        }
    }
    if (LinearOnVulkanOrMetal())
        c = ColorRGBA(GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a);
    if (s_Status.state == kFadingOut)
    {
        // Goes from 0 to 1 over the fade: after 0.25 s t is 0.5 and so is the alpha. The time is
        // capped, so the alpha does not drop below 0.
        const float t = 2.0f * float(std::min(now - s_Status.stepStart, kFadeOutTime));
        c.a = 1.0f + (0.0f - 1.0f) * t;
    }
    return c;
}

void DrawBackground(const SplashScreenSettings& settings, float width, float height, double now)
{
    if (s_Status.state == kFinished)
        return;
    const Rectf screen(0.0f, 0.0f, width, height);
    Texture2D* texture = settings.GetBackgroundLandscape().Resolve();
    bool portrait = false;
    // The portrait picture is used only when the window is taller than wide and a landscape
    // picture is set as well.
    if (texture != nullptr && height > width)
        if (Texture2D* tall = settings.GetBackgroundPortrait().Resolve())
        {
            texture = tall;
            portrait = true;
        }
    const ColorRGBA color = BackgroundColor(settings, texture != nullptr, now);
    if (texture == nullptr)
    {
        DrawGUITextureQuad(Rectf(0.0f, 0.0f, 1.0f, 1.0f), screen, 0.0f, GetWhiteTexture(), color);
        return;
    }
    const float aspect = portrait ? settings.GetBackgroundPortraitAspect() : settings.GetBackgroundLandscapeAspect();
    Rectf uvs = portrait ? settings.m_SplashScreenBackgroundPortraitUvs : settings.m_SplashScreenBackgroundLandscapeUvs;
    // Crops the picture instead of stretching it. For 1920 by 1080 and an aspect of 4/3, 1920
    // exceeds 1440, so only 0.75 of the picture's height is used.
    if (width > height * aspect)
        uvs = Shrink(uvs, 1.0f, height * aspect / width);
    else
        uvs = Shrink(uvs, width / (height * aspect), 1.0f);
    const double z = 0.05 * double(s_Status.backgroundZoomSpeed);
    const double remaining = s_Status.totalLogoTime - (now - s_Status.splashStart);
    // The used part of the picture shrinks over time, which looks like zooming in. With a speed of
    // 0.2 and 4 s in total, z is 0.01 and f runs from 1 to 1 / 1.04, about 0.96. A speed of 0
    // keeps it at 1.
    const float f = float((z * remaining + 1.0) / (z * s_Status.totalLogoTime + 1.0));
    DrawGUITextureQuad(Shrink(uvs, f, f), screen, 0.0f, texture, color);
}

// A fade of 0 or less skips the drawing; above 1 counts as 1.
float Fade(double since, double until)
{
    // The nearer end of the interval decides. In a 2 s step the value is 0.5 after 0.4 s, 1 from
    // 0.8 s to 1.2 s, then falls again; past the end it is negative.
    return float(std::min(std::min(since, until) / kFadeTime, 1.0));
}

void DrawLogos(const SplashScreenSettings& settings, float width, float height, double now)
{
    if (s_Status.state != kShowingLogos)
        return;
    // The logo area lies between the full window and its centred square. At 1920 by 1080, g is
    // 1080, x0 is 210 and u is 1500, leaving 210 on each side.
    const float g = std::min(width, height);
    const float x0 = (width - g) / 4.0f, y0 = (height - g) / 4.0f;
    const float u = (width + g) / 2.0f, t = (height + g) / 2.0f;
    // The step fade belongs to the current logo, while the overall fade spans all steps, so the
    // engine's logo stays visible as the others change.
    const float stepFade = Fade(now - s_Status.stepStart, s_Status.stepStart + s_Status.stepDuration - now);
    const float overallFade = Fade(now - s_Status.splashStart, s_Status.splashStart + s_Status.totalLogoTime - now);
    const double remainingStep = s_Status.stepStart + s_Status.stepDuration - now;
    // Grows towards 0.8 as the step runs out: at speed 0.6 a 2 s step starts at 0.8 / 1.06, about
    // 0.755.
    const float s = float(0.8 / (1.0 + remainingStep * 0.05 * double(s_Status.logoZoomSpeed)));
    // With the engine's logo shown as well, the first quarter of the height is left free; that
    // logo is drawn between 0.15 and 0.25 of it.
    const Rectf logoArea = s_Status.showEngineLogo ? Rectf(x0, y0 + 0.25f * t, u, 0.75f * t) : Rectf(x0, y0, u, t);
    if (s_Status.logoTexture != nullptr && stepFade > 0.0f)
    {
        ColorRGBA tint = s_Status.logoTint;
        tint.a = stepFade;
        DrawGUITextureFitted(Shrink(logoArea, s, s), tint, s_Status.logoUVs, s_Status.logoAspect, s_Status.logoTexture,
                             0.0f);
    }
    if (!s_Status.showEngineLogo || s_Status.engineLogo == nullptr || overallFade <= 0.0f)
        return;
    Texture2D* engineTexture = s_Status.engineLogo->GetTexture();
    if (engineTexture == nullptr)
        return;
    ColorRGBA tint = EngineLogoTint(settings);
    tint.a = overallFade;
    DrawGUITextureFitted(Rectf(x0, y0 + 0.15f * t, u, 0.1f * t), tint, s_Status.engineLogoUVs,
                         s_Status.engineLogoAspect, engineTexture, 0.0f);
}
} // namespace

// Time comes from a replaceable clock, so an installed one controls the whole sequence.
double Now()
{
    return SplashScreenClockSeam()->Now();
}

const Status& GetStatus()
{
    return s_Status;
}

void Reset()
{
    s_Status = Status();
}

bool IsEnabled()
{
    const SplashScreenSettings* settings = Settings();
    return settings != nullptr && settings->m_ShowSorviSplashScreen;
}

void Begin()
{
    s_Status.state = kShowingLogos;
    // One reading serves both times, so the first step and the whole splash start together.
    s_Status.splashStart = s_Status.stepStart = Now();
    Setup();
}

void Setup()
{
    const SplashScreenSettings* settings = Settings();
    const int animation = settings != nullptr ? settings->m_SplashScreenAnimation : 0;
    // Mode 1 uses fixed speeds, mode 2 those from the settings, and any other mode does not zoom.
    // Missing settings give mode 0, so the pointer is not followed then.
    s_Status.backgroundZoomSpeed =
        animation == 1 ? 0.2f : (animation == 2 ? settings->m_SplashScreenBackgroundAnimationZoom : 0.0f);
    s_Status.logoZoomSpeed =
        animation == 1 ? 0.6f : (animation == 2 ? settings->m_SplashScreenLogoAnimationZoom : 0.0f);
    s_Status.engineLogo =
        ObjectCast<Sprite>(GetBuiltinResourceManager().GetResource(TypeOf<Sprite>(), "SorviSplash-cube.png"));
    if (s_Status.engineLogo == nullptr || settings == nullptr)
        return;
    // Cached before SelectLogo runs, since ShowEngineLogo reads both values.
    s_Status.engineLogoAspect = SpriteAspect(*s_Status.engineLogo);
    s_Status.engineLogoUVs = SpriteUVs(*s_Status.engineLogo);
    bool engineLogoListed = false;
    double total = 0.0;
    for (const SplashScreenLogo& logo : settings->m_SplashScreenLogos)
    {
        if (logo.logo.Resolve() == s_Status.engineLogo)
            engineLogoListed = true;
        // Counts each entry as SelectLogo will: durations of 1 and 3 give 2 + 3 = 5 seconds. An
        // empty list falls back to 2 below.
        total += std::max(kMinimumLogoTime, double(logo.duration));
    }
    s_Status.totalLogoTime = std::max(total, kMinimumLogoTime);
    // If the engine's logo has its own step, the permanent one is dropped so that it does not
    // appear twice.
    s_Status.showEngineLogo = settings->m_ShowSorviSplashLogo && !engineLogoListed;
    // The settings are known to exist here, so this fails only for an empty logo list.
    if (!SelectLogo(0) && settings->m_ShowSorviSplashLogo)
    {
        // The engine's logo alone, drawn once and centred.
        ShowEngineLogo(*settings, kMinimumLogoTime);
        s_Status.showEngineLogo = false;
    }
}

// Begins the splash if needed, then moves on once the current step's time is up. One call advances
// one step at most, and the new step starts now, so a long stall does not skip logos.
void Update()
{
    if (s_Status.state == kNotBegun)
        Begin();
    if (s_Status.state == kFinished)
        return;
    const double now = Now();
    if (now - s_Status.stepStart < s_Status.stepDuration)
        return;
    if (s_Status.state == kShowingLogos)
    {
        if (!SelectLogo(s_Status.logoIndex + 1))
        {
            s_Status.state = kFadingOut;
            s_Status.stepDuration = kFadeOutTime;
            s_Status.stepStart = now;
            // Returns because the start time is already set for the fade.
            return;
        }
    }
    else if (s_Status.state == kFadingOut)
        s_Status.state = kFinished;
    s_Status.stepStart = now;
}

// Starts the fade from any state, even if the splash had finished.
void RestartFadeOut()
{
    s_Status.state = kFadingOut;
    s_Status.stepDuration = kFadeOutTime;
    s_Status.stepStart = Now();
}

// Before the start, the splash counts as finished only when disabled, and asking does not begin
// it. Afterwards each call also advances the state.
bool IsFinished()
{
    if (s_Status.state == kNotBegun)
        return !IsEnabled();
    Update();
    return s_Status.state == kFinished;
}

bool IsPastLogos()
{
    // Relies on the order of the states in their enum.
    return s_Status.state > kShowingLogos;
}

void Draw(bool clearBackground)
{
    // When the headset shows its own splash, nothing is drawn and the state is not advanced here.
    if (VRDeviceInterface* vr = GetVRDeviceInterface())
        if (vr->ShowsSplashScreen())
            return;
    // Called before the device checks, so the sequence goes on even while nothing can be drawn.
    Update();
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    if (!device->IsValidState())
    {
        device->HandleInvalidState();
        return;
    }
    const SplashScreenSettings* settings = Settings();
    ShaderGlobalState* global = GetShaderGlobalState();
    WindowsScreenManager* screen = GetScreenManager();
    if (settings == nullptr || screen == nullptr)
        return;
    GfxFrameScope frame;
    const double now = Now();
    if (clearBackground && global != nullptr)
        ClearViewport(kClearColorBit | kClearDepthBit | kClearStencilBit, settings->m_SplashScreenBackgroundColor, 1.0f,
                      0, *global);
    SavedDeviceMatrices saved;
    saved.Save(*device);
    // The drawing below uses rectangles in pixels. The matrices are saved beforehand and restored
    // at the end.
    LoadPixelProjection(*device);
    const float width = float(screen->GetWidth()), height = float(screen->GetHeight());
    // The logos are drawn afterwards, so that they lie over the background.
    DrawBackground(*settings, width, height, now);
    DrawLogos(*settings, width, height, now);
    const bool sRGB = device->GetSRGBWrite();
    // Set according to the colour space for presenting only; the previous value is put back
    // afterwards.
    device->SetSRGBWrite(GetActiveColorSpace() == 1);
    device->SetInvertProjectionMatrix(false);
    device->PresentFrame();
    device->SetSRGBWrite(sRGB);
    saved.Restore();
}
} // namespace SplashScreen

double NullSplashScreenClockInterface::Now()
{
    return GetHighResolutionTime();
}

SORVI_DEFINE_SEAM(SplashScreenClockSeam, SplashScreenClockInterface, NullSplashScreenClockInterface, Rendering,
                  NullInPlayer)

namespace
{
// Forwards the player's calls to the functions above. The player's second stage is the fade-out,
// and the first ends when the logos do.
class PlayerSplashScreen final : public PlayerSplashInterface
{
public:
    void BeginSplashScreen() override { SplashScreen::Begin(); }
    bool IsSplashPastFirstStage() override { return SplashScreen::IsPastLogos(); }
    void RestartSplashSecondStage() override { SplashScreen::RestartFadeOut(); }
    bool IsSplashScreenFinished() override { return SplashScreen::IsFinished(); }
    void RenderSplashScreenFrame(bool clear) override { SplashScreen::Draw(clear); }
};
PlayerSplashScreen s_PlayerSplash;
} // namespace

void InstallSplashScreenServices()
{
    // Passes the address of a static object, which therefore stays valid after this function
    // returns.
    PlayerSplashSeam().Install(&s_PlayerSplash);
}

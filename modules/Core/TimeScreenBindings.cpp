// SorviEngine.Time, Screen, Cursor, Display and Rendering.SplashScreen: the
// frame clock, the window and its resolution, the cursor, the additional
// displays and the start-up splash screen.
#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Rendering/Textures/Texture.h"
#include "Runtime/Shell/Window/Cursors.h"
#include "Runtime/Shell/Loop/TimeSource.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"
#include "Runtime/Shell/Window/Displays.h"
#include "Runtime/Shell/Window/ScreenManager.h"
#include "Runtime/Rendering/TextureDrawing/SplashScreen.h"
#include "modules/Core/CoreBindingFunctions.h"
#include "modules/Core/CoreBindingHelpers.h"

namespace
{
// Reads from the time manager, or gives Result() when there is none, which is 0 for the float and
// int32_t used below. Callers name Result because it can't be deduced from the arguments; the
// lambda's type is deduced.
template <class Result, class Read> Result FromTime(Read read)
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? read(*time) : Result();
}

// The display of an index compared unsigned: a negative index is none.
DisplayInfo* DisplayAt(int32_t index)
{
    // One comparison covers both bounds: with two displays, index -1 becomes 4294967295, which
    // isn't below 2, so the answer is nullptr just as for index 2.
    return static_cast<uint32_t>(index) < static_cast<uint32_t>(GetDisplayCount()) ? GetDisplayInfo(index) : nullptr;
}

// The argument is a mask, not a position: 1, 2, 4 or 8. Without a screen manager each orientation
// reads as not allowed.
bool AutorotationBit(int bit)
{
    const WindowsScreenManager* screen = GetScreenManager();
    return screen != nullptr && (screen->allowedOrientations & bit) != 0;
}

// Without a screen manager the change is dropped silently, and AutorotationBit goes on answering
// false.
void SetAutorotationBit(int bit, bool value)
{
    if (WindowsScreenManager* screen = GetScreenManager())
        screen->SetAllowedOrientation(bit, value);
}
} // namespace

// Scripts get a float, so precision shrinks as the clock grows: near 100000 seconds neighbouring
// floats are about 0.008 apart, however fine the manager's own value is. For short intervals
// deltaTime is the better source than a difference of two readings.
float Time_get_time()
{
    return FromTime<float>([](const TimeManager& t) { return static_cast<float>(t.GetCurTime()); });
}

float Time_get_fixedTime()
{
    return FromTime<float>([](const TimeManager& t) { return static_cast<float>(t.GetFixedTime()); });
}

float Time_get_unscaledTime()
{
    return FromTime<float>([](const TimeManager& t) { return static_cast<float>(t.GetUnscaledTime()); });
}

float Time_get_timeSinceLevelLoad()
{
    return FromTime<float>([](const TimeManager& t) { return static_cast<float>(t.GetTimeSinceLevelLoad()); });
}

float Time_get_deltaTime()
{
    return FromTime<float>([](const TimeManager& t) { return t.GetDeltaTime(); });
}

float Time_get_unscaledDeltaTime()
{
    return FromTime<float>([](const TimeManager& t) { return static_cast<float>(t.GetUnscaledDeltaTime()); });
}

float Time_get_smoothDeltaTime()
{
    return FromTime<float>([](const TimeManager& t) { return t.GetSmoothDeltaTime(); });
}

float Time_get_fixedDeltaTime()
{
    return FromTime<float>([](const TimeManager& t) { return t.GetFixedDeltaTime(); });
}

float Time_get_maximumDeltaTime()
{
    return FromTime<float>([](const TimeManager& t) { return t.GetMaximumDeltaTime(); });
}

float Time_get_maximumParticleDeltaTime()
{
    return FromTime<float>([](const TimeManager& t) { return t.GetMaximumParticleDeltaTime(); });
}

float Time_get_timeScale()
{
    return FromTime<float>([](const TimeManager& t) { return t.GetTimeScale(); });
}

int32_t Time_get_frameCount()
{
    return FromTime<int32_t>([](const TimeManager& t) { return t.GetFrameCount(); });
}

int32_t Time_get_renderedFrameCount()
{
    return FromTime<int32_t>([](const TimeManager& t) { return t.GetRenderedFrameCount(); });
}

int32_t Time_get_captureFramerate()
{
    return FromTime<int32_t>([](const TimeManager& t) { return t.GetCaptureFramerate(); });
}

// Also goes through the manager, so it reads 0 rather than a running clock while no manager
// exists.
float Time_get_realtimeSinceStartup()
{
    return FromTime<float>([](const TimeManager& t) { return static_cast<float>(t.GetRealtimeSinceStartup()); });
}

// This setter and the ones after it pass the value on as it comes; no range is checked here, so
// any limit has to be kept by TimeManager. Without a manager the value is lost and nothing is
// reported.
void Time_set_fixedDeltaTime(float value)
{
    if (TimeManager* time = GetTimeManager())
        time->SetFixedDeltaTime(value);
}

void Time_set_maximumDeltaTime(float value)
{
    if (TimeManager* time = GetTimeManager())
        time->SetMaximumDeltaTime(value);
}

void Time_set_maximumParticleDeltaTime(float value)
{
    if (TimeManager* time = GetTimeManager())
        time->SetMaximumParticleDeltaTime(value);
}

void Time_set_timeScale(float value)
{
    if (TimeManager* time = GetTimeManager())
        time->SetTimeScale(value);
}

void Time_set_captureFramerate(int32_t value)
{
    if (TimeManager* time = GetTimeManager())
        time->SetCaptureFramerate(value);
}

// A size of 0 also means that there is no screen manager, so callers that divide by it, for an
// aspect ratio say, need to allow for that.
int32_t Screen_get_width()
{
    WindowsScreenManager* screen = GetScreenManager();
    return screen != nullptr ? screen->GetWidth() : 0;
}

int32_t Screen_get_height()
{
    WindowsScreenManager* screen = GetScreenManager();
    return screen != nullptr ? screen->GetHeight() : 0;
}

float Screen_get_dpi()
{
    WindowsScreenManager* screen = GetScreenManager();
    return screen != nullptr ? screen->GetDPI() : 0.0f;
}

bool Screen_get_fullScreen()
{
    WindowsScreenManager* screen = GetScreenManager();
    return screen != nullptr && screen->IsFullscreen();
}

// Compared with the pending request when there is one: asking again for
// what is already asked for changes nothing.
void Screen_set_fullScreen(bool value)
{
    if (WindowsScreenManager* screen = GetScreenManager())
        screen->SetFullscreenRequest(value);
}

// Writes the whole struct in either case, all zeros without a screen manager, so the caller
// needn't initialise it but must pass a valid pointer.
void Screen_get_currentResolution(Resolution* value)
{
    WindowsScreenManager* screen = GetScreenManager();
    *value = screen != nullptr ? screen->GetCurrentResolution() : Resolution{0, 0, 0};
}

ScriptingArrayPtr Screen_get_resolutions()
{
    WindowsScreenManager* screen = GetScreenManager();
    // The list is held in a local so that data() and size() describe the same vector and stay
    // valid until the array is built. Without a screen manager it is empty and an array of length
    // 0 is asked for.
    const std::vector<Resolution> list = screen != nullptr ? screen->GetResolutions(0) : std::vector<Resolution>();
    return NewScriptingValueArray(EngineClass("SorviEngine", "Resolution"), list.data(), list.size());
}

// Nothing is returned, so a script can't tell from this call whether the request was taken;
// without a screen manager it is dropped.
void Screen_SetResolution(int32_t width, int32_t height, bool fullscreen, int32_t preferredRefreshRate)
{
    if (WindowsScreenManager* screen = GetScreenManager())
        screen->RequestResolution(width, height, fullscreen, preferredRefreshRate);
}

int32_t Screen_get_sleepTimeout()
{
    WindowsScreenManager* screen = GetScreenManager();
    return screen != nullptr ? screen->GetSleepTimeout() : 0;
}

void Screen_set_sleepTimeout(int32_t value)
{
    if (WindowsScreenManager* screen = GetScreenManager())
        screen->SetSleepTimeout(value);
}

int32_t Screen_get_orientation()
{
    WindowsScreenManager* screen = GetScreenManager();
    return screen != nullptr ? screen->GetOrientation() : 0;
}

void Screen_set_orientation(int32_t value)
{
    if (WindowsScreenManager* screen = GetScreenManager())
        screen->RequestOrientation(value);
}

// The getters and setters of an orientation must use the same bit: 1, 2, 4 and 8 in the order of
// these functions. With allowedOrientations at 5, portrait (5 & 1) and landscape left (5 & 4) read
// true and the other two false.
bool Screen_get_autorotateToPortrait()
{
    return AutorotationBit(1);
}

bool Screen_get_autorotateToPortraitUpsideDown()
{
    return AutorotationBit(2);
}

bool Screen_get_autorotateToLandscapeLeft()
{
    return AutorotationBit(4);
}

bool Screen_get_autorotateToLandscapeRight()
{
    return AutorotationBit(8);
}

void Screen_set_autorotateToPortrait(bool value)
{
    SetAutorotationBit(1, value);
}

void Screen_set_autorotateToPortraitUpsideDown(bool value)
{
    SetAutorotationBit(2, value);
}

void Screen_set_autorotateToLandscapeLeft(bool value)
{
    SetAutorotationBit(4, value);
}

void Screen_set_autorotateToLandscapeRight(bool value)
{
    SetAutorotationBit(8, value);
}

// Unlike the other screen queries, the fallback isn't zero: without a screen manager the cursor
// counts as visible.
bool Cursor_get_visible()
{
    WindowsScreenManager* screen = GetScreenManager();
    return screen != nullptr ? screen->GetCursorVisible() : true;
}

void Cursor_set_visible(bool value)
{
    if (WindowsScreenManager* screen = GetScreenManager())
        screen->SetCursorVisible(value);
}

int32_t Cursor_get_lockState()
{
    WindowsScreenManager* screen = GetScreenManager();
    return screen != nullptr ? screen->GetCursorLockState() : 0;
}

void Cursor_set_lockState(int32_t value)
{
    if (WindowsScreenManager* screen = GetScreenManager())
        screen->SetCursorLockState(value);
}

// A null texture restores the default cursor.
void Cursor_INTERNAL_CALL_SetCursor(ScriptingObjectPtr texture, const Vector2f* hotspot, int32_t mode)
{
    // The hotspot is read even when the texture is null, so its pointer must be valid in both
    // cases.
    Texture* image = ObjectCast<Texture>(ScriptingObjectGetNativeObject(texture));
    SetCursor(image, hotspot->x, hotspot->y, mode);
}

bool Display_GetActiveImp(int32_t index)
{
    // Index 0 is answered before the display list is consulted, so it is active even when the list
    // is empty. Any other index needs an entry whose active flag is set.
    if (index == 0)
        return true;
    const DisplayInfo* display = DisplayAt(index);
    return display != nullptr && display->active;
}

// For an index without a display neither output is written, so the caller must initialise both to
// see a defined value.
void Display_GetSystemExtImpl(int32_t index, int32_t* width, int32_t* height)
{
    if (const DisplayInfo* display = DisplayAt(index))
    {
        *width = display->systemWidth;
        *height = display->systemHeight;
    }
}

// Follows the same rule as the system size: the outputs keep their old values when the index has
// no display.
void Display_GetRenderingExtImpl(int32_t index, int32_t* width, int32_t* height)
{
    if (const DisplayInfo* display = DisplayAt(index))
    {
        *width = display->renderingWidth;
        *height = display->renderingHeight;
    }
}

void Display_GetRenderingBuffersImpl(int32_t, void*, void*) {}

void Display_SetRenderingResolutionImpl(int32_t, int32_t, int32_t) {}

bool Display_ActivateDisplayImpl(int32_t index, int32_t width, int32_t height, int32_t refreshRate)
{
    // The index is checked first, so ActivateDisplay is reached only for a display that exists.
    // Index 0 gets no special treatment here, and false can mean either a bad index or a refusal
    // by ActivateDisplay.
    if (DisplayAt(index) == nullptr)
        return false;
    return ActivateDisplay(index, width, height, refreshRate);
}

// An index without a display is ignored, and unlike activation the caller isn't told.
void Display_SetParamsImpl(int32_t index, int32_t width, int32_t height, int32_t x, int32_t y)
{
    if (DisplayAt(index) != nullptr)
        SetDisplayParams(index, width, height, x, y);
}

int32_t Display_RelativeMouseAtImpl(int32_t x, int32_t y, int32_t* relativeX, int32_t* relativeY)
{
    // The pointers are turned into references here, so both must be non-null; the int result is
    // passed back unchanged.
    return GetRelativeMousePosition(x, y, *relativeX, *relativeY);
}

void SplashScreen_Begin()
{
    SplashScreen::Begin();
}

bool SplashScreen_get_isFinished()
{
    return SplashScreen::IsFinished();
}

void SplashScreen_Draw()
{
    // The argument is worked out anew at each call: true until IsPastLogos() reports true, then
    // false.
    SplashScreen::Draw(!SplashScreen::IsPastLogos());
}

#pragma once

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Registry/Seam.h"

class Sprite;
class Texture;

// The start-up splash screen: a sequence of logos over a background colour or
// image, optionally with the engine's logo underneath, then a fade-out that
// reveals the game. One process-wide sequence.
namespace SplashScreen
{
enum State
{
    kNotBegun = 0,
    kShowingLogos = 1,
    kFadingOut = 2,
    kFinished = 3
};

// The player settings' "m_ShowSorviSplashScreen".
bool IsEnabled();
// Starts (or restarts) the sequence now.
void Begin();
void Setup();
// Advances to the next logo, the fade-out or the end when the step is over.
void Update();
// Runs Update once begun; before, finished exactly when the splash is disabled.
bool IsFinished();
bool IsPastLogos();
// One frame: the background (cleared first when asked), the logos, presented.
void Draw(bool clearBackground);
// The fade-out of 0.5 s from now (the shell's second stage).
void RestartFadeOut();

// Seconds of the clock the sequence is timed with (SplashScreenClockSeam).
double Now();

// What the sequence shows now, for the frame routine and tests.
struct Status
{
    int state = kNotBegun;
    double splashStart = 0.0;
    double stepStart = 0.0;
    double stepDuration = 0.0;
    double totalLogoTime = 2.0;
    float backgroundZoomSpeed = 0.0f;
    float logoZoomSpeed = 0.0f;
    bool showEngineLogo = false;
    int logoIndex = 0;
    Texture* logoTexture = nullptr;
    float logoAspect = 1.0f;
    Rectf logoUVs;
    ColorRGBA logoTint;
    Sprite* engineLogo = nullptr;
    float engineLogoAspect = 1.0f;
    Rectf engineLogoUVs;
};
const Status& GetStatus();
// Back to "not begun" (tests and shut-down).
void Reset();
} // namespace SplashScreen

// The player shell's view of the splash.
void InstallSplashScreenServices();

// The clock the splash sequence is timed with: the high-resolution time in
// the player; a test installs its own.
class SplashScreenClockInterface
{
public:
    virtual ~SplashScreenClockInterface() = default;
    virtual double Now() = 0;
};

class NullSplashScreenClockInterface final : public SplashScreenClockInterface
{
public:
    double Now() override;
};

Seam<SplashScreenClockInterface>& SplashScreenClockSeam();

/*
 * Keeps one shared splash record and clears the screen while it counts as showing.
 * BeginSplashScreen restarts the record and the next AdvanceSplashScreen finishes it, so
 * DrawSplashScreen has an effect only between those two calls.
 */
#include "Runtime/Shell/Window/SplashScreen.h"

#include "Runtime/Shell/Settings/PlayerSettings.h"
#include "Runtime/Shell/Window/ScreenManager.h"

SplashScreenRecord& GetSplashScreen()
{
    static SplashScreenRecord record;
    return record;
}

void BeginSplashScreen(double now)
{
    SplashScreenRecord& splash = GetSplashScreen();
    splash.state = kSplashScreenStarted;
    splash.begun = true;
    splash.startTime = now;
    splash.fadeStartTime = now;
}

void AdvanceSplashScreen(double now)
{
    SplashScreenRecord& splash = GetSplashScreen();
    if (splash.state == kSplashScreenFinished)
        return;
    // Begun at 2.0 and advanced at 2.5, the record keeps startTime 2.0 and fadeStartTime 2.5;
    // further calls return above and leave both alone.
    splash.fadeStartTime = now;
    splash.state = kSplashScreenFinished;
}

bool IsSplashScreenShowing()
{
    const int state = GetSplashScreen().state;
    return state == kSplashScreenNotStarted || state == kSplashScreenStarted;
}

void DrawSplashScreen()
{
    ScreenDeviceInterface& device = ScreenDeviceSeam().Get();
    if (!device.IsCreated() || !IsSplashScreenShowing())
        return;
    // Opaque black is used when there are no player settings.
    ColorRGBA background(0.0f, 0.0f, 0.0f, 1.0f);
    if (const PlayerSettings* settings = GetPlayerSettings())
        background = settings->splashScreen.m_SplashScreenBackgroundColor;
    device.Clear(background.r, background.g, background.b, background.a, 1.0f, 0);
}

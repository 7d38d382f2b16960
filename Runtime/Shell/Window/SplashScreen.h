#pragma once

// The start-up splash screen's run state as scripts see it. This player
// draws no logo sequence, so a begun splash finishes as soon as it is
// advanced; nothing begins it at start-up, so it reads as finished until a
// script begins it.
enum SplashScreenState
{
    kSplashScreenNotStarted = 0,
    kSplashScreenStarted = 1,
    kSplashScreenFading = 2,
    kSplashScreenFinished = 3,
};

struct SplashScreenRecord
{
    int state = kSplashScreenFinished;
    bool begun = false;
    double startTime = 0.0;
    double fadeStartTime = 0.0;
};

SplashScreenRecord& GetSplashScreen();
// State 1, both timers at now, the sequence from its start.
void BeginSplashScreen(double now);
// One step of the sequence: with nothing to show it ends at once.
void AdvanceSplashScreen(double now);
// True while the state is 0 or 1.
bool IsSplashScreenShowing();
// One frame: the screen cleared with the background colour while the
// splash shows; nothing when the screen device cannot render.
void DrawSplashScreen();

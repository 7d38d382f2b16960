#pragma once

// One frame of the player: the filled phase slots of the loop's table in
// order, phases 32 to 44 once for every fixed step the time manager grants.
// A frame runs at most kMaximumFixedStepsPerFrame fixed steps (the time
// manager drops the rest), and a quit request ends the fixed steps after the
// one it came in (far above the 17 steps of the default time values and the
// 1,668 of time scale 100; a tiny fixed step under a large scale and maximum
// step would otherwise ask for millions).
constexpr int kMaximumFixedStepsPerFrame = 10000;

// Runs one frame. A call from inside a frame logs the recursion error and
// runs nothing.
void PlayerLoop();
// Fills the shell's own phase slots, as every owner fills its own. Engine
// start-up calls it once.
void RegisterPlayerLoopPhases();

// The play-mode flag sampled at the start of this frame.
bool IsPlayModeThisFrame();
// Set before every frame by the idle tick; rendering phases test it.
bool IsGameRunning();
void SetGameRunning(bool running);
// The script-set target frame rate; -1 (the default) means no limit.
int GetTargetFrameRate();
void SetTargetFrameRate(int rate);

// The rate the frame-rate limiter is given for a vertical-sync count, a
// target frame rate and a refresh rate (60 when not positive): a count of 0
// takes the target rate, a positive count the refresh rate divided by it;
// 0 or below means no limit (-1) and above 1000 is 1000.
float ComputeFrameRateLimit(int vSyncCount, int targetFrameRate, int refreshRate);
// The frame-timing phase: hands the limit to the time manager (unless the
// device already paces frames at the count) and runs its frame update.
void UpdateFrameTiming();

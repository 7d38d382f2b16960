#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Objects/DelayedCallManager.h"

class GameObject;
class MonoBehaviour;
class MonoScript;

// The calls the test scripts recorded through GameCode.Calls.Record.
std::vector<std::string>& RecordedCalls();

// Calls a method of the behaviour's script instance (exceptions logged).
void CallScript(MonoBehaviour* behaviour, const char* method);
void CallScript(MonoBehaviour* behaviour, const char* method, float value);
void CallScript(MonoBehaviour* behaviour, const char* method, const char* text);

// Scripts, behaviours and frames of the behaviour tests: a delayed-call
// manager in slot 8 on a clock of the test's own.
class BehaviourTestWorld
{
public:
    BehaviourTestWorld();
    ~BehaviourTestWorld();

    // A script of Game.dll's class GameCode.<className>, resolved.
    MonoScript* Script(const char* className);
    // A game object (active or not) with a behaviour of the script (enabled or not).
    MonoBehaviour* Add(const char* className, bool enabled = true, bool active = true);
    // One more behaviour of the class on the game object.
    MonoBehaviour* AddTo(GameObject& gameObject, const char* className);
    // One frame of dt seconds of real time at the time scale: fixed pass,
    // FixedUpdate, Update, the pass after Update, LateUpdate, end of frame.
    void Frame(float dt = 0.02f);

    float timeScale = 1.0f;
    static DelayedCallClock clock;

private:
    struct WorldClock final : DelayedCallClockInterface
    {
        void ReadClock(DelayedCallClock& clock) override;
    } m_WorldClock;
    ScopedSeamInstall<DelayedCallClockInterface> m_Clock{DelayedCallClockSeam(), &m_WorldClock};
    std::vector<int32_t> m_GameObjects;
    std::vector<int32_t> m_Scripts;
};

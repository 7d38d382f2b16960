/*
 * Hooks the input manager and the GUI event queue into the player loop through small callbacks
 * registered by phase. The callbacks that use the input manager look it up each time they run and
 * do nothing without one, so they can be installed before it exists.
 */
#include "Runtime/Devices/InputPhases.h"

#include "Runtime/Devices/GUIEventQueue.h"
#include "Runtime/Devices/InputManager.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"

namespace
{
void ProcessInputPhase()
{
    InputManager* input = GetInputManager();
    // Only this phase depends on play mode. The end-of-frame phases run regardless, so input
    // gathered outside play mode is still cleared.
    if (input != nullptr && IsPlayModeActive())
        input->ProcessInput();
}

void RememberTextFieldPhase()
{
    if (InputManager* input = GetInputManager())
        input->RememberTextFieldInput();
}

void ClearFrameInputPhase()
{
    if (InputManager* input = GetInputManager())
        input->ClearFrameInput();
}

void ClearGUIEventsPhase()
{
    GetGUIEventManager().Clear();
}

void TextFieldGuardPhase()
{
    if (InputManager* input = GetInputManager())
        input->ResetAxesWhenTextFieldGotFocus();
}
} // namespace

void InstallInputPlayerLoopPhases()
{
    SetPlayerLoopPhase(PlayerLoopPhase::kInputManagerAxes, &ProcessInputPhase);
    SetPlayerLoopPhase(PlayerLoopPhase::kRememberTextFieldInput, &RememberTextFieldPhase);
    SetPlayerLoopPhase(PlayerLoopPhase::kInputManagerEndOfFrame, &ClearFrameInputPhase);
    SetPlayerLoopPhase(PlayerLoopPhase::kGUIEventManagerEndOfFrame, &ClearGUIEventsPhase);
    SetPlayerLoopPhase(PlayerLoopPhase::kResetAxesWhenTextFieldGotFocus, &TextFieldGuardPhase);
}

#pragma once

#include "Runtime/Animation/Legacy/Animation.h"

// The frame list and the physics list of legacy Animation components, each
// an intrusive circular list in joining order (newest after the head).
class LegacyAnimationUpdateLists
{
public:
    enum
    {
        kFrameList = 0,
        kPhysicsList = 1
    };
    LegacyAnimationUpdateLists();
    // Links the component after the head of a list (unlinking it first).
    void Link(Animation& animation, int list);
    // Steps the physics list inside a fixed step, else the frame list, with
    // the time manager's current time, earliest joined first.
    void Update();

private:
    Animation::UpdateListNode m_Lists[2];
};

LegacyAnimationUpdateLists* GetLegacyAnimationUpdateLists();
// The phase function: walks a list while the world plays this frame.
void UpdateLegacyAnimations();
// Creates the lists and the state interface the animation sync uses.
void InitializeLegacyAnimationModule();
// The legacy animation phases, which do nothing while the module has not started.
void InstallLegacyAnimationPlayerLoopPhases();
void CleanupLegacyAnimationModule();
// Keeps the legacy states playing a clip in step with it (area registration).
void InstallLegacyClipChanged();

/*
 * Lets code that knows only the sync interface count, read and write the states of a legacy
 * animation component as plain records.
 */
#pragma once

#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"

// The legacy module's object of AnimationSyncInterface.
class AnimationStateInterface final : public AnimationSyncInterface
{
public:
    int GetStateCount(Component& animation) override;
    void GetStates(Component& animation, AnimationStateRecord* records, int count) override;
    void SetStates(Component& animation, const AnimationStateRecord* records, int count) override;
};

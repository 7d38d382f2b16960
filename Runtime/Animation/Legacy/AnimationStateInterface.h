#pragma once

#include <cstddef>

class Animation;

// One legacy state's playing state as peers exchange it.
struct AnimationStateRecord
{
    bool enabled = false;
    float weight = 0.0f;
    float time = 0.0f;
};

// The module-interface slot through which other modules read and overwrite
// the playing state of a legacy Animation without linking against it.
class AnimationSyncInterface
{
public:
    virtual ~AnimationSyncInterface() = default;
    // Builds the states when needed and returns their number.
    virtual int GetStateCount(Animation& animation) = 0;
    // Fills at most count records (and at most one per state), in state order.
    virtual void GetStates(Animation& animation, AnimationStateRecord* records, int count) = 0;
    // Applies at most count records (and at most one per state); the rest are ignored.
    virtual void SetStates(Animation& animation, const AnimationStateRecord* records, int count) = 0;
};

class AnimationStateInterface final : public AnimationSyncInterface
{
public:
    int GetStateCount(Animation& animation) override;
    void GetStates(Animation& animation, AnimationStateRecord* records, int count) override;
    void SetStates(Animation& animation, const AnimationStateRecord* records, int count) override;
};

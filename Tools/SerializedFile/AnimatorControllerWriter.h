#pragma once

#include <cstdint>
#include <string>
#include <vector>

class AnimationClip;
class AnimatorController;

// A controller as authored: one layer of states that each play a clip, and
// transitions between them on parameters or after an exit time.
struct ComposedControllerParameter
{
    std::string name;
    // 1 float, 3 integer, 4 bool, 9 trigger.
    uint32_t type = 1;
    float defaultFloat = 0.0f;
    int32_t defaultInt = 0;
    bool defaultBool = false;
};

struct ComposedControllerCondition
{
    std::string parameter;
    // 1 if, 2 if not, 3 greater, 4 less, 6 equals, 7 not equal.
    uint32_t mode = 1;
    float threshold = 0.0f;
};

struct ComposedControllerTransition
{
    int32_t from = 0;
    int32_t to = 0;
    std::vector<ComposedControllerCondition> conditions;
    // Normalised; below 0 the transition has no exit time.
    float exitTime = -1.0f;
    float duration = 0.0f;
    bool fixedDuration = false;
    int32_t interruptionSource = 0;
    bool canTransitionToSelf = false;
};

// A clip of a state's 1D blend tree and the parameter value where it alone
// plays.
struct ComposedBlendChild
{
    // Index into the clip list.
    int32_t clip = 0;
    float threshold = 0.0f;
};

struct ComposedControllerState
{
    std::string name;
    // Index into the clip list; -1 plays nothing.
    int32_t clip = 0;
    float speed = 1.0f;
    bool loop = true;
    bool writeDefaults = true;
    // With children, the state plays a 1D blend tree of their clips by the
    // float parameter (thresholds ascending) in place of the one clip.
    std::string blendParameter{};
    std::vector<ComposedBlendChild> blendChildren{};
};

struct ComposedControllerLayer
{
    std::string name = "Base Layer";
    std::vector<ComposedControllerState> states;
    std::vector<ComposedControllerTransition> transitions;
    int32_t defaultState = 0;
    float weight = 1.0f;
    int32_t blendingMode = 0;
    // The layer's inverse kinematics round in the Animator's IK pass.
    bool ikPass = true;
};

struct ComposedController
{
    std::string name;
    std::vector<ComposedControllerParameter> parameters;
    std::vector<ComposedControllerLayer> layers;
    std::vector<AnimationClip*> clips;
    bool multiThreaded = true;
};

// The state's full path id within its layer ("<layer>.<state>").
uint32_t ComposedStateFullPathID(const std::string& layer, const std::string& state);

// Fills a new controller asset (the caller destroys it); null when the
// description does not make a valid controller.
AnimatorController* BuildAnimatorController(const ComposedController& description);

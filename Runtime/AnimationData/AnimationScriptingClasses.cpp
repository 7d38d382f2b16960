/*
 * Keeps one heap record of managed class pointers, filled by looking up a table of names.
 * GetAnimationScriptingClasses fills it on demand and registers the fill and clear functions as
 * callbacks, which then replace or drop the record. The record is reached through a plain static
 * pointer with no locking.
 */
#include "Runtime/AnimationData/AnimationScriptingClasses.h"

#include <cstring>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Objects/ModuleRegistration.h"

namespace
{
// Null means that nothing is cached, and the next Get call fills it again.
AnimationScriptingClasses* s_Classes = nullptr;
bool s_CallbacksRegistered = false;

struct ClassSlot
{
    const char* nameSpace;
    const char* className;
    bool checked;
};

constexpr const char* kEngine = "SorviEngine";
constexpr const char* kDirector = "SorviEngine.Experimental.Director";
// The order must match the members of AnimationScriptingClasses, because the fill writes by index.
// Swapping two rows would store valid classes in the wrong slots without failing the size
// assertion.
const ClassSlot kSlots[kAnimationScriptingClassCount] = {
    {kEngine, "AnimationEvent", true},
    {kEngine, "AnimationState", false},
    {kEngine, "Animator", false},
    {kEngine, "AnimatorClipInfo", false},
    {kEngine, "AnimatorControllerParameter", false},
    {kEngine, "AnimatorStateInfo", true},
    {kEngine, "AnimatorTransitionInfo", true},
    {kDirector, "AnimationClipPlayable", true},
    {kDirector, "AnimationLayerMixerPlayable", true},
    {kDirector, "AnimationMixerPlayable", true},
    {kDirector, "AnimationOffsetPlayable", true},
    {kDirector, "AnimationPlayable", true},
    {kDirector, "AnimatorControllerPlayable", true},
    {kEngine, "HumanBone", true},
    {kEngine, "SharedBetweenAnimatorsAttribute", true},
    {kEngine, "SkeletonBone", true},
    {kEngine, "StateMachineBehaviour", true},
};
} // namespace

void FillAnimationScriptingClasses()
{
    // Frees an earlier record first, so filling twice does not leak it.
    ClearAnimationScriptingClasses();
    void* memory = LabelAllocAligned(sizeof(AnimationScriptingClasses), kMemScriptManager, 16, __FILE__, __LINE__);
    std::memset(memory, 0, sizeof(AnimationScriptingClasses));
    s_Classes = static_cast<AnimationScriptingClasses*>(memory);
    // Treats the record as an array of pointers, which holds only while every member is a
    // ScriptingClassPtr.
    ScriptingClassPtr* slots = reinterpret_cast<ScriptingClassPtr*>(s_Classes);
    for (int i = 0; i < kAnimationScriptingClassCount; ++i)
    {
        const ClassSlot& slot = kSlots[i];
        slots[i] = slot.checked ? GetScriptingTypeChecked("SorviEngine.dll", slot.nameSpace, slot.className)
                                : GetScriptingType("SorviEngine.dll", slot.nameSpace, slot.className);
    }
}

void ClearAnimationScriptingClasses()
{
    if (s_Classes == nullptr)
        return;
    LabelFree(s_Classes, kMemScriptManager);
    s_Classes = nullptr;
}

const AnimationScriptingClasses& GetAnimationScriptingClasses()
{
    if (s_Classes == nullptr)
    {
        FillAnimationScriptingClasses();
        // The flag outlives the record, so a refill after a clear does not register the callbacks
        // twice.
        if (!s_CallbacksRegistered)
        {
            RegisterScriptingClassCacheCallbacks(&FillAnimationScriptingClasses, &ClearAnimationScriptingClasses);
            s_CallbacksRegistered = true;
        }
    }
    // The reference dies with the record, so it must not be kept across a clear or refill.
    return *s_Classes;
}

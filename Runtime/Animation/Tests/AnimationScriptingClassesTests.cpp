/*
 * Checks that the animation module's scripting classes are looked up in one round, cached, and
 * looked up again after the class caches are cleared and rebuilt. A fake lookup replaces the
 * installed one, counts the queries and withholds chosen names, while a log capture shows which
 * misses are reported. The fake has to be in place before the cache is filled, and the cache must
 * be emptied before the fake goes away.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/AnimationData/AnimationScriptingClasses.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Objects/ModuleRegistration.h"

namespace
{
// Answers a distinct class for every name but the missing ones, and counts
// the lookups of the animation module's names.
class FakeLookup final : public ScriptingLookup
{
public:
    ScriptingClassPtr FindClass(const char*, const char*, const char* className) override
    {
        // Limits the count to these names, so lookups of other classes during the rebuild of all
        // caches do not disturb it.
        static const std::set<std::string> kAnimationNames = {"AnimationEvent",
                                                              "AnimationState",
                                                              "Animator",
                                                              "AnimatorClipInfo",
                                                              "AnimatorControllerParameter",
                                                              "AnimatorStateInfo",
                                                              "AnimatorTransitionInfo",
                                                              "AnimationClipPlayable",
                                                              "AnimationLayerMixerPlayable",
                                                              "AnimationMixerPlayable",
                                                              "AnimationOffsetPlayable",
                                                              "AnimationPlayable",
                                                              "AnimatorControllerPlayable",
                                                              "HumanBone",
                                                              "SharedBetweenAnimatorsAttribute",
                                                              "SkeletonBone",
                                                              "StateMachineBehaviour"};
        // Counted before the check for missing names, so a failed lookup still adds one and the
        // total stays comparable with kAnimationScriptingClassCount.
        if (kAnimationNames.count(className) != 0)
            ++lookups;
        if (missing.count(className) != 0)
            return nullptr;
        // The address of a byte serves as a non-null handle that this class never reads through.
        // The modulo keeps it inside the array: the 65th class found gets the first byte again.
        return reinterpret_cast<ScriptingClassPtr>(&classes[(next++) % 64]);
    }
    ScriptingMethodPtr FindMethod(ScriptingClassPtr, const char*) override { return nullptr; }
    void AddInternalCall(const char*, const void*) override {}

    std::set<std::string> missing;
    int lookups = 0;
    int next = 0;
    char classes[64] = {};

public:
    // The rest answers as while nothing is installed.
    void InvokeStatic(ScriptingMethodPtr method, void** arguments, int argumentCount) override
    {
        (void)method, (void)arguments, (void)argumentCount;
    }
    void InvokeStaticWithRecord(ScriptingMethodPtr method, const RecordField* fields, int fieldCount) override
    {
        InvokeStaticWithFieldsAsArguments(*this, method, fields, fieldCount);
    }
    ScriptingStringPtr CreateString(const char* text) override
    {
        (void)text;
        return nullptr;
    }
    void RaiseArgumentException(const char* message) override
    {
        ScriptingLookupSeam().GetNullImplementation().RaiseArgumentException(message);
    }
};

TEST(AnimationScriptingClasses, LooksUpOnceAndRefillsAfterADomainReload)
{
    FakeLookup lookup;
    // One name of each kind: the first goes through the lookup that reports a miss, the second
    // through the quiet one.
    lookup.missing = {"AnimatorStateInfo", "Animator"};
    ScriptingLookup* previous = SetScriptingLookup(&lookup);
    // Drops whatever an earlier lookup left in the cache; otherwise the first access might not
    // query the fake at all.
    ClearAnimationScriptingClasses();
    LogCapture log;
    const AnimationScriptingClasses& first = GetAnimationScriptingClasses();
    const AnimationScriptingClasses& second = GetAnimationScriptingClasses();
    EXPECT_EQ(&first, &second);
    // Two accesses cost one round of lookups, even though two of the classes were not found.
    EXPECT_EQ(lookup.lookups, kAnimationScriptingClassCount);
    EXPECT_EQ(first.animatorStateInfo, nullptr);
    EXPECT_EQ(first.animator, nullptr);
    EXPECT_NE(first.stateMachineBehaviour, nullptr);
    // The checked lookup logs; the quiet one does not.
    EXPECT_EQ(log.Count("Unable to find type [SorviEngine.dll]SorviEngine.AnimatorStateInfo"), 1u);
    // This text is a prefix of the message above, so a count of zero also relies on Count matching
    // whole messages.
    EXPECT_EQ(log.Count("Unable to find type [SorviEngine.dll]SorviEngine.Animator"), 0u);
    // The fill and clear were registered once with the domain.
    ClearScriptingClassCaches();
    // The rebuild refills the cache by itself, with no access in between, which brings the total
    // to two rounds.
    RebuildScriptingClassCaches();
    EXPECT_EQ(lookup.lookups, 2 * kAnimationScriptingClassCount);
    // The cached handles point into the local fake. Emptying the cache before the previous lookup
    // returns keeps later code from seeing them after the fake is destroyed.
    ClearAnimationScriptingClasses();
    SetScriptingLookup(previous);
}
} // namespace

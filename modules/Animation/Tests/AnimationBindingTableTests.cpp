// The animation module's registration tables: the names each registers, in
// order, as scripts call them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Animation/Human/AvatarScriptBindings.h"
#include "modules/Animation/AnimationClipBindings.h"
#include "modules/Animation/AnimatorBindingTable.h"
#include "modules/Animation/AnimatorParameterBindings.h"

namespace
{
// Walks a table of C strings that ends with a null pointer and returns the names as a vector, so
// that a test can compare a whole table with one EXPECT_EQ. The table carries no count. `names`
// itself must not be null, and an empty table is a lone null pointer, which gives an empty vector.
std::vector<std::string> Registered(const char* const* names)
{
    std::vector<std::string> list;
    // The null check comes before the entry is used as text, because building a std::string from a
    // null pointer is undefined behaviour. Only the local copy of the pointer moves; the table is
    // left as it is.
    for (; *names != nullptr; ++names)
        list.emplace_back(*names);
    return list;
}

// Builds the full script names of one class by joining the class name, `::` and each member in the
// order given. "SorviEngine.AnimationClip" with "get_length" gives
// "SorviEngine.AnimationClip::get_length". `klass` must include its namespace, because nothing is
// put in front of it.
std::vector<std::string> Qualified(const char* klass, std::initializer_list<const char*> members)
{
    std::vector<std::string> list;
    // The conversion to std::string comes first because two C strings cannot be joined with +.
    // Nothing is sorted or merged, so a member given twice here demands two entries in the table.
    for (const char* member : members)
        list.push_back(std::string(klass) + "::" + member);
    return list;
}

// Pins the Animator table in three steps: the names with their order, a function for each listed
// name, and a zero count of unlisted bindings. A call added to, removed from or moved within the
// table has to be changed in this list too, and the count below it follows when the number
// changes.
TEST(AnimatorBindingTableTest, TheAnimatorRegistersItsCallsInOrderEachWithAFunction)
{
    // Position counts, so the list must not be sorted or regrouped. A getter and its setter are
    // not always neighbours: get_playbackTime stands near the top, while set_playbackTime comes
    // after set_fireEvents. Prefixes such as INTERNAL_get_ and INTERNAL_CALL_ are part of the
    // compared name.
    const std::vector<std::string> wanted =
        Qualified("SorviEngine.Animator", {
                                              "get_isOptimizable",
                                              "get_isHuman",
                                              "get_hasRootMotion",
                                              "get_isRootPositionOrRotationControlledByCurves",
                                              "get_humanScale",
                                              "get_isInitialized",
                                              "get_hasTransformHierarchy",
                                              "get_gravityWeight",
                                              "get_layerCount",
                                              "get_isMatchingTarget",
                                              "get_pivotWeight",
                                              "get_leftFeetBottomHeight",
                                              "get_rightFeetBottomHeight",
                                              "get_recorderStartTime",
                                              "get_recorderStopTime",
                                              "get_recorderMode",
                                              "get_playbackTime",
                                              "CheckIfInIKPassInternal",
                                              "INTERNAL_get_deltaPosition",
                                              "INTERNAL_get_deltaRotation",
                                              "INTERNAL_get_velocity",
                                              "INTERNAL_get_angularVelocity",
                                              "INTERNAL_get_rootPosition",
                                              "INTERNAL_set_rootPosition",
                                              "INTERNAL_get_rootRotation",
                                              "INTERNAL_set_rootRotation",
                                              "INTERNAL_get_pivotPosition",
                                              "INTERNAL_get_targetPosition",
                                              "INTERNAL_get_targetRotation",
                                              "INTERNAL_CALL_GetBodyPositionInternal",
                                              "INTERNAL_CALL_SetBodyPositionInternal",
                                              "INTERNAL_CALL_GetBodyRotationInternal",
                                              "INTERNAL_CALL_SetBodyRotationInternal",
                                              "get_applyRootMotion",
                                              "set_applyRootMotion",
                                              "get_linearVelocityBlending",
                                              "set_linearVelocityBlending",
                                              "get_updateMode",
                                              "set_updateMode",
                                              "get_allowConstantClipSamplingOptimization",
                                              "set_allowConstantClipSamplingOptimization",
                                              "get_stabilizeFeet",
                                              "set_stabilizeFeet",
                                              "get_feetPivotActive",
                                              "set_feetPivotActive",
                                              "get_speed",
                                              "set_speed",
                                              "get_cullingMode",
                                              "set_cullingMode",
                                              "get_layersAffectMassCenter",
                                              "set_layersAffectMassCenter",
                                              "get_logWarnings",
                                              "set_logWarnings",
                                              "get_fireEvents",
                                              "set_fireEvents",
                                              "set_playbackTime",
                                              "set_recorderStartTime",
                                              "set_recorderStopTime",
                                              "INTERNAL_CALL_GetIKPositionInternal",
                                              "INTERNAL_CALL_SetIKPositionInternal",
                                              "INTERNAL_CALL_GetIKRotationInternal",
                                              "INTERNAL_CALL_SetIKRotationInternal",
                                              "GetIKPositionWeightInternal",
                                              "SetIKPositionWeightInternal",
                                              "GetIKRotationWeightInternal",
                                              "SetIKRotationWeightInternal",
                                              "INTERNAL_CALL_GetIKHintPositionInternal",
                                              "INTERNAL_CALL_SetIKHintPositionInternal",
                                              "GetHintWeightPositionInternal",
                                              "SetIKHintPositionWeightInternal",
                                              "INTERNAL_CALL_SetLookAtPositionInternal",
                                              "SetLookAtWeightInternal",
                                              "INTERNAL_CALL_SetBoneLocalRotationInternal",
                                              "StringToHash",
                                              "SetFloatString",
                                              "SetFloatID",
                                              "GetFloatString",
                                              "GetFloatID",
                                              "SetBoolString",
                                              "SetBoolID",
                                              "GetBoolString",
                                              "GetBoolID",
                                              "SetIntegerString",
                                              "SetIntegerID",
                                              "GetIntegerString",
                                              "GetIntegerID",
                                              "SetTriggerString",
                                              "SetTriggerID",
                                              "ResetTriggerString",
                                              "ResetTriggerID",
                                              "IsParameterControlledByCurveString",
                                              "IsParameterControlledByCurveID",
                                              "SetFloatStringDamp",
                                              "SetFloatIDDamp",
                                              "get_parameters",
                                              "get_parameterCount",
                                              "GetLayerName",
                                              "GetLayerIndex",
                                              "GetLayerWeight",
                                              "SetLayerWeight",
                                              "GetCurrentAnimatorStateInfo",
                                              "GetNextAnimatorStateInfo",
                                              "GetAnimatorTransitionInfo",
                                              "GetCurrentAnimatorClipInfoCount",
                                              "GetNextAnimatorClipInfoCount",
                                              "GetCurrentAnimatorClipInfo",
                                              "GetNextAnimatorClipInfo",
                                              "GetAnimatorClipInfoInternal",
                                              "IsInTransition",
                                              "HasState",
                                              "ResolveHash",
                                              "CrossFade",
                                              "CrossFadeInFixedTime",
                                              "Play",
                                              "PlayInFixedTime",
                                              "INTERNAL_CALL_MatchTarget",
                                              "InterruptMatchTarget",
                                              "SetTarget",
                                              "StartPlayback",
                                              "StopPlayback",
                                              "StartRecording",
                                              "StopRecording",
                                              "Update",
                                              "Rebind",
                                              "ApplyBuiltinRootMotion",
                                              "get_runtimeAnimatorController",
                                              "set_runtimeAnimatorController",
                                              "get_avatar",
                                              "set_avatar",
                                              "get_avatarRoot",
                                              "GetBoneTransformInternal",
                                              "IsBoneTransform",
                                              "IsControlled",
                                              "GetBehaviour",
                                              "GetBehaviours",
                                              "GetStats",
                                          });
    // Checks the list written above, not the engine's table: a line lost while editing shows up as
    // a plain number before the long comparison. ASSERT ends the test here, so the checks after it
    // run only with a list of the expected size.
    ASSERT_EQ(wanted.size(), 136u);
    // Vector equality needs the same size and the same string at each index, so a missing, extra,
    // repeated or moved entry fails. Swapping get_speed and set_speed would keep 136 names and
    // still fail at two positions.
    EXPECT_EQ(Registered(GetAnimatorBindingNames()), wanted);
    // The lookup takes the member name without its class, so the pointer skips the qualifier.
    // sizeof also counts the closing zero of the literal: 23 - 1 = 22 characters, which turns
    // "SorviEngine.Animator::GetStats" into "GetStats". The literal has to stay equal to the class
    // name given to Qualified plus `::`, or the names would be cut in the wrong place. The pointer
    // stays valid because `wanted` owns the string.
    for (const std::string& name : wanted)
        EXPECT_NE(FindAnimatorBindingFunction(name.c_str() + sizeof("SorviEngine.Animator::") - 1), nullptr) << name;
    // The loop asks only about names that are in the list. This separate count has to be zero as
    // well before the list and the function bindings are taken to agree.
    EXPECT_EQ(CountUnlistedAnimatorBindings(), 0);
}

// Holds two independent tables to their names and order. The clip names are written out in full,
// while the controller playable names are put together from their regular parts. No function is
// looked up for either table.
TEST(AnimatorBindingTableTest, TheClipAndControllerPlayableTablesFollowTheirLists)
{
    // EXPECT_EQ lets the test go on after a mismatch in these 21 names, so the playable table
    // below is still checked when this one fails.
    EXPECT_EQ(Registered(GetAnimationClipBindingNames()),
              Qualified("SorviEngine.AnimationClip", {"Internal_CreateAnimationClip",
                                                      "SampleAnimation",
                                                      "get_length",
                                                      "get_startTime",
                                                      "get_stopTime",
                                                      "get_frameRate",
                                                      "set_frameRate",
                                                      "get_wrapMode",
                                                      "set_wrapMode",
                                                      "get_legacy",
                                                      "set_legacy",
                                                      "get_humanMotion",
                                                      "get_empty",
                                                      "SetCurve",
                                                      "INTERNAL_CALL_EnsureQuaternionContinuity",
                                                      "INTERNAL_CALL_ClearCurves",
                                                      "INTERNAL_get_localBounds",
                                                      "INTERNAL_set_localBounds",
                                                      "GetEventsInternal",
                                                      "AddEventInternal",
                                                      "SetEventsInternal"}));
    // Collects the names without their class first; the class name is added in one pass after the
    // size check.
    std::vector<std::string> playable;
    // The outer loop runs over the forms, so the nine String calls come before the nine ID calls:
    // INTERNAL_CALL_SetFloatString is entry 0 and INTERNAL_CALL_SetFloatID is entry 9. The
    // Animator table pairs the forms instead, with SetFloatString next to SetFloatID. Exchanging
    // the two loops would produce that paired order and fail here.
    for (const char* form : {"String", "ID"})
        for (const char* call : {"SetFloat", "GetFloat", "SetBool", "GetBool", "SetInteger", "GetInteger", "SetTrigger",
                                 "ResetTrigger", "IsParameterControlledByCurve"})
            playable.push_back(std::string("INTERNAL_CALL_") + call + form);
    // Entry 18 stands outside the loops because it has neither the INTERNAL_CALL_ prefix nor a
    // String or ID ending.
    playable.push_back("StringToHash");
    // These 22 names exist in one form only and end in Internal. The loop adds the prefix, so it
    // must not be repeated in the list: entry 19 becomes
    // INTERNAL_CALL_GetAnimatorControllerInternal.
    for (const char* call : {"GetAnimatorControllerInternal",
                             "GetLayerCountInternal",
                             "GetLayerNameInternal",
                             "GetLayerIndexInternal",
                             "GetLayerWeightInternal",
                             "SetLayerWeightInternal",
                             "GetCurrentAnimatorStateInfoInternal",
                             "GetNextAnimatorStateInfoInternal",
                             "GetAnimatorTransitionInfoInternal",
                             "GetCurrentAnimatorClipInfoInternal",
                             "GetNextAnimatorClipInfoInternal",
                             "GetAnimatorClipInfoInternal",
                             "GetAnimatorClipInfoCountInternal",
                             "IsInTransitionInternal",
                             "HasStateInternal",
                             "ResolveHashInternal",
                             "CrossFadeInternal",
                             "CrossFadeInFixedTimeInternal",
                             "PlayInternal",
                             "PlayInFixedTimeInternal",
                             "GetParameterCountInternal",
                             "GetParametersArrayInternal"})
        playable.push_back(std::string("INTERNAL_CALL_") + call);
    // The total is 9 calls times 2 forms = 18, plus StringToHash = 19, plus 22 = 41. One more call
    // in the nested loops raises it by two, one more in the last list by one.
    ASSERT_EQ(playable.size(), 41u);
    // The reference is not const, so each element is rewritten in place; with a copy the vector
    // would keep its short names. The pass must run exactly once, since a second one would put the
    // class name in front twice.
    for (std::string& name : playable)
        name = "SorviEngine.Experimental.Director.AnimatorControllerPlayable::" + name;
    // Compared only after the prefix pass, because the table's entries carry the full class name.
    EXPECT_EQ(Registered(GetControllerPlayableBindingNames()), playable);
}

// Four classes share one table here, so the order of the classes matters as well as the order
// within each. There are 10 names for Avatar, 12 for HumanTrait, 4 for HumanPoseHandler and 2 for
// AvatarBuilder, 28 in all.
TEST(AvatarBindingTableTest, TheAvatarHumanTraitPoseHandlerAndBuilderNamesAreRegisteredInOrder)
{
    std::vector<std::string> wanted;
    // Appends the members of one class to `wanted`, which is captured by reference, so the order
    // of the calls below is the expected order of the table. It puts "SorviEngine." in front
    // itself; callers pass the bare class name, unlike Qualified, which wants the namespace
    // included.
    const auto add = [&](const char* klass, std::initializer_list<const char*> members)
    {
        for (const char* member : members)
            wanted.push_back(std::string("SorviEngine.") + klass + "::" + member);
    };
    // Indices 0 to 9: five plain names, then five with the INTERNAL_CALL_ prefix.
    add("Avatar", {"get_isValid", "get_isHuman", "SetMuscleMinMax", "SetParameter", "GetAxisLength",
                   "INTERNAL_CALL_GetPreRotation", "INTERNAL_CALL_GetPostRotation", "INTERNAL_CALL_GetZYPostQ",
                   "INTERNAL_CALL_GetZYRoll", "INTERNAL_CALL_GetLimitSign"});
    // Indices 10 to 21. The two name getters close the group instead of standing beside the count
    // getters that open it.
    add("HumanTrait", {"get_MuscleCount", "get_BoneCount", "MuscleFromBone", "BoneFromMuscle", "RequiredBone",
                       "get_RequiredBoneCount", "GetMuscleDefaultMin", "GetMuscleDefaultMax", "GetParentBone",
                       "HasCollider", "get_MuscleName", "get_BoneName"});
    // Indices 22 to 25. INTERNAL_CALL_ is put before names that already begin with Internal_, so
    // the repeated word belongs to the registered name and must not be shortened.
    add("HumanPoseHandler", {"Internal_HumanPoseHandler", "Dispose", "INTERNAL_CALL_Internal_GetHumanPose",
                             "INTERNAL_CALL_Internal_SetHumanPose"});
    // Indices 26 and 27. Only the first name has the prefix; `add` writes both exactly as given.
    add("AvatarBuilder", {"INTERNAL_CALL_BuildHumanAvatarMono", "BuildGenericAvatar"});
    std::vector<std::string> names;
    // The same walk as in Registered: the null pointer ends the loop, and without it the loop
    // would read past the table.
    for (const char* const* name = GetAvatarScriptBindingNames(); *name != nullptr; ++name)
        names.emplace_back(*name);
    // No separate size check is needed, as vectors of different length are never equal.
    EXPECT_EQ(names, wanted);
}
} // namespace

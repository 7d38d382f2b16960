// Mixer constants' look-ups and the snapshot transitions over them: curves,
// weighted blends, repeated transitions and exposed parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Audio/mixer/AudioMixerConstant.h"
#include "Runtime/Audio/mixer/MixerSnapshots.h"
#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Foundation/Utilities/CRC32.h"

namespace
{
constexpr float kNotSet = -std::numeric_limits<float>::infinity();

// Two groups, snapshots "123456789" {10, 20} and "Quiet" {30, 40} (the
// latter holding parameter 1 until the end of a transition), and the exposed
// parameter "Volume" controlling parameter 1.
struct TestMixer
{
    TestMixer()
    {
        groups[1].parentConstantIndex = 0;
        for (GroupConstant& group : groups)
            group.volumeIndex = 0, group.pitchIndex = 1;
        constant.groupNameBufferSize = sizeof(groupNames);
        constant.groupNameBuffer.Set(groupNames);
        constant.snapshotNameBufferSize = sizeof(snapshotNames);
        constant.snapshotNameBuffer.Set(snapshotNames);
        constant.snapshotGUIDs.Set(snapshotGUIDs);
        groupGUIDs[0].data[0] = 1;
        groupGUIDs[1].data[3] = 7;
        constant.groupCount = 2;
        constant.groups.Set(groups);
        constant.groupGUIDs.Set(groupGUIDs);
        const char* names[2] = {"123456789", "Quiet"};
        std::vector<float>* values[2] = {&first, &second};
        for (int i = 0; i < 2; ++i)
        {
            snapshots[i].nameHash = ComputeCRC32OfString(names[i]);
            snapshots[i].valueCount = 2;
            snapshots[i].values.Set(values[i]->data());
        }
        snapshots[1].transitionCount = 1;
        snapshots[1].transitionTypes.Set(&holdType);
        snapshots[1].transitionIndices.Set(&heldParameter);
        constant.snapshotCount = 2;
        constant.snapshots.Set(snapshots);
        exposedName = ComputeCRC32OfString("Volume");
        constant.exposedParameterCount = 1;
        constant.exposedParameterNames.Set(&exposedName);
        constant.exposedParameterIndices.Set(&exposedParameter);

        state.parameterCount = 2;
        state.startValues = start;
        state.currentValues = current;
        state.blendTarget = blend;
        state.exposedCount = 1;
        state.exposedValues = exposed;
    }

    GroupConstant groups[2];
    ConstantGUID groupGUIDs[2], snapshotGUIDs[2];
    char groupNames[13] = "Master\0Music";
    char snapshotNames[16] = "123456789\0Quiet";
    std::vector<float> first{10.0f, 20.0f}, second{30.0f, 40.0f};
    uint32_t holdType = 5, heldParameter = 1;
    SnapshotConstant snapshots[2];
    uint32_t exposedName = 0, exposedParameter = 1;
    AudioMixerConstant constant;

    // An effect in group 1, joined by UseEffect.
    void UseEffect()
    {
        effect.groupConstantIndex = 1;
        constant.effectCount = 1;
        constant.effects.Set(&effect);
        constant.effectGUIDs.Set(&effectGUID);
    }
    EffectConstant effect;
    ConstantGUID effectGUID;

    float start[2] = {0, 0}, current[2] = {0, 0}, blend[2] = {0, 0}, exposed[1] = {kNotSet};
    MixerTransitionState state;
};

TEST(MixerConstant, LookUpsByGUIDNameHashAndExposedName)
{
    TestMixer mixer;
    const AudioMixerConstant& constant = mixer.constant;
    EXPECT_EQ(0xCBF43926u, constant.snapshots[0].nameHash);
    EXPECT_EQ(0, FindSnapshotIndexByName(constant, "123456789"));
    EXPECT_EQ(1, FindSnapshotIndexByName(constant, "Quiet"));
    for (const char* name : {"123456789 ", "quiet", ""})
        EXPECT_EQ(-1, FindSnapshotIndexByName(constant, name)) << name;
    ConstantGUID guid;
    guid.data[3] = 7;
    EXPECT_EQ(1, FindGroupIndexByGUID(constant, guid));
    guid.data[0] = 7;
    EXPECT_EQ(-1, FindGroupIndexByGUID(constant, guid));
    EXPECT_EQ(0, FindExposedParameterIndex(constant, "Volume"));
    EXPECT_EQ(-1, FindExposedParameterIndex(constant, "volume"));
    EXPECT_EQ(2u, GetMixerParameterCount(constant));
    AudioMixerConstant empty;
    EXPECT_EQ(-1, FindExposedParameterIndex(empty, "Volume"));
    EXPECT_EQ(-1, FindSnapshotIndexByName(empty, "123456789"));
    EXPECT_EQ(0u, GetMixerParameterCount(empty));
}

TEST(MixerConstant, ValidationRefusesWhatTheRunTimeCannotUse)
{
    {
        TestMixer mixer;
        EXPECT_EQ(nullptr, ValidateAudioMixerConstant(mixer.constant));
    }
    struct Case
    {
        const char* what;
        void (*spoil)(TestMixer&);
    };
    static float shortValues[1] = {0};
    static uint32_t badIndex = 9;
    const Case cases[] = {
        {"no groups", [](TestMixer& m) { m.constant.groupCount = 0; }},
        {"group 0 is not the root", [](TestMixer& m) { m.groups[0].parentConstantIndex = 1; }},
        {"group parent index out of range", [](TestMixer& m) { m.groups[1].parentConstantIndex = 2; }},
        {"group parent index out of range", [](TestMixer& m) { m.groups[1].parentConstantIndex = -1; }},
        {"groups form a cycle", [](TestMixer& m) { m.groups[1].parentConstantIndex = 1; }},
        {"group parameter index out of range", [](TestMixer& m) { m.groups[1].pitchIndex = 2; }},
        {"no snapshots", [](TestMixer& m) { m.constant.snapshotCount = 0; }},
        {"snapshot value counts differ",
         [](TestMixer& m)
         {
             m.snapshots[1].valueCount = 1;
             m.snapshots[1].values.Set(shortValues);
         }},
        {"transition parameter index out of range", [](TestMixer& m) { m.heldParameter = 2; }},
        {"snapshot names missing", [](TestMixer& m) { m.constant.snapshotNameBufferSize = 10; }},
        {"group names missing", [](TestMixer& m) { m.constant.groupNameBufferSize = 12; }},
        {"exposed parameter index out of range", [](TestMixer& m) { m.exposedParameter = 2; }},
        {"missing exposed parameter arrays", [](TestMixer& m) { m.constant.exposedParameterIndices.Set(nullptr); }},
        {"effect index out of range",
         [](TestMixer& m)
         {
             m.effect.sendTargetEffectIndex = 1;
             m.UseEffect();
         }},
        {"effect wet level index out of range",
         [](TestMixer& m)
         {
             m.effect.wetMixLevelIndex = 5;
             m.UseEffect();
         }},
        {"effect parameter index out of range",
         [](TestMixer& m)
         {
             m.effect.parameterCount = 1;
             m.effect.parameterIndices.Set(&badIndex);
             m.UseEffect();
         }},
        {"plug-in effect name index out of range",
         [](TestMixer& m)
         {
             m.effect.type = EffectConstant::kFirstPluginType;
             m.UseEffect();
         }},
        {"more side-chain targets than buffers",
         [](TestMixer& m)
         {
             m.effect.type = EffectConstant::kReceive;
             m.UseEffect();
         }},
        {"effect type 0",
         [](TestMixer& m)
         {
             m.effect.type = 0;
             m.UseEffect();
         }},
    };
    for (const Case& c : cases)
    {
        TestMixer mixer;
        c.spoil(mixer);
        const char* reason = ValidateAudioMixerConstant(mixer.constant);
        EXPECT_STREQ(c.what, reason != nullptr ? reason : "valid");
    }
    // One receive fits one buffer; a default send with no target is fine.
    TestMixer mixer;
    mixer.effect.type = EffectConstant::kReceive;
    mixer.UseEffect();
    mixer.constant.numSideChainBuffers = 1;
    EXPECT_EQ(nullptr, ValidateAudioMixerConstant(mixer.constant));
}

std::vector<uint8_t> WriteConstant(AudioMixerConstant& constant)
{
    DynamicArray<uint8_t> buffer(kMemTest);
    {
        BinaryWriteTransfer write(buffer, 0);
        write.Transfer(constant, "m_MixerConstant");
        EXPECT_TRUE(write.Complete());
    }
    return std::vector<uint8_t>(buffer.begin(), buffer.end());
}

bool ReadConstant(const std::vector<uint8_t>& bytes, AudioMixerConstant& constant, BlobAllocator& allocator)
{
    BlobTransferContext context;
    context.allocator = &allocator;
    BinaryReadTransfer read(bytes.data(), bytes.size(), 0, kMemTest);
    SetBlobTransferContext(read, &context);
    read.Transfer(constant, "m_MixerConstant");
    return !context.failed && read.GetPosition() == bytes.size();
}

TEST(MixerConstant, BinaryFormReadsBackEqual)
{
    TestMixer mixer;
    uint32_t parameter = 1;
    mixer.effect.type = EffectConstant::kFirstPluginType;
    mixer.effect.parameterCount = 1;
    mixer.effect.parameterIndices.Set(&parameter);
    mixer.effect.bypass = true;
    mixer.UseEffect();
    // Name buffers of 6 and 5 bytes, each followed by alignment.
    char groupNames[6] = {'M', 'a', 's', 0, 'M', 0};
    char snapshotNames[5] = {'1', '2', 0, 'Q', 0};
    char pluginNames[5] = {'E', 'c', 'h', 'o', 0};
    mixer.constant.groupNameBufferSize = 6;
    mixer.constant.groupNameBuffer.Set(groupNames);
    mixer.constant.snapshotNameBufferSize = 5;
    mixer.constant.snapshotNameBuffer.Set(snapshotNames);
    mixer.constant.pluginEffectNameBufferSize = 5;
    mixer.constant.pluginEffectNameBuffer.Set(pluginNames);
    mixer.constant.numSideChainBuffers = 3;
    ASSERT_EQ(nullptr, ValidateAudioMixerConstant(mixer.constant));

    const std::vector<uint8_t> bytes = WriteConstant(mixer.constant);
    EXPECT_EQ(0u, bytes.size() % 4);
    ChainedBlockAllocator allocator(4096, kMemAudio);
    AudioMixerConstant read;
    ASSERT_TRUE(ReadConstant(bytes, read, allocator));
    EXPECT_EQ(bytes, WriteConstant(read));
    EXPECT_EQ(nullptr, ValidateAudioMixerConstant(read));
    ASSERT_EQ(2u, read.groupCount);
    EXPECT_EQ(0, read.groups[1].parentConstantIndex);
    EXPECT_EQ(7u, read.groupGUIDs[1].data[3]);
    ASSERT_EQ(1u, read.effectCount);
    EXPECT_EQ(EffectConstant::kFirstPluginType, read.effects[0].type);
    EXPECT_TRUE(read.effects[0].bypass);
    EXPECT_EQ(1u, read.effects[0].parameterIndices[0]);
    EXPECT_EQ(3u, read.numSideChainBuffers);
    ASSERT_EQ(2u, read.snapshotCount);
    EXPECT_EQ(0xCBF43926u, read.snapshots[0].nameHash);
    EXPECT_EQ(40.0f, read.snapshots[1].values[1]);
    EXPECT_EQ(1u, read.snapshots[1].transitionCount);
    EXPECT_EQ(5u, read.snapshots[1].transitionTypes[0]);
    EXPECT_EQ(0, read.snapshots[0].defaultTransitionType);
    EXPECT_EQ(6u, read.groupNameBufferSize);
    EXPECT_EQ(0, std::memcmp(groupNames, read.groupNameBuffer.Get(), 6));
    EXPECT_STREQ("Echo", read.pluginEffectNameBuffer.Get());
    EXPECT_EQ(0, FindExposedParameterIndex(read, "Volume"));

    // Shared counts stored apart read as the smaller; a count past the bytes
    // left fails the read.
    std::vector<uint8_t> uneven = bytes;
    const uint32_t one = 1;
    const size_t guidCountAt = 4 + 2 * 16; // after the two 16-byte groups
    std::memcpy(uneven.data() + guidCountAt, &one, 4);
    AudioMixerConstant shortened;
    ReadConstant(uneven, shortened, allocator);
    EXPECT_EQ(1u, shortened.groupCount);
    std::vector<uint8_t> lying = bytes;
    const uint32_t huge = 0x7FFFFFFF;
    std::memcpy(lying.data(), &huge, 4);
    AudioMixerConstant refused;
    EXPECT_FALSE(ReadConstant(lying, refused, allocator));
    EXPECT_EQ(0u, refused.groupCount);
}

TEST(MixerSnapshots, TransitionCurves)
{
    struct Case
    {
        int type;
        float t;
        float expected;
    };
    // From 2 to 10.
    for (const Case& c : {Case{0, 0.25f, 4.0f}, Case{1, 0.25f, 3.25f}, Case{2, 0.25f, 2.5f}, Case{3, 0.25f, 6.0f},
                          Case{1, 1.5f, 10.0f}, Case{4, 0.0f, 2.0f}, Case{4, 1e-6f, 10.0f}, Case{5, 0.999f, 2.0f},
                          Case{5, 1.0f, 10.0f}, Case{6, 0.5f, 0.0f}, Case{-1, 0.5f, 0.0f}})
        EXPECT_FLOAT_EQ(c.expected, InterpolateTransition(c.type, 2.0f, 10.0f, c.t)) << c.type << " " << c.t;
    // Equal ends give the end, whatever the type.
    EXPECT_EQ(3.0f, InterpolateTransition(9, 3.0f, 3.0f, 0.5f));
}

TEST(MixerSnapshots, SnapshotTransitionsUseEachParametersCurve)
{
    TestMixer mixer;
    MixerTransitionState& state = mixer.state;
    StartSnapshotTransition(state, 1, 2.0f);
    EXPECT_EQ(1, state.targetSnapshot);
    EXPECT_EQ(0.0f, state.progress);
    state.progress = 0.5f;
    EvaluateMixerParameters(state, mixer.constant);
    // Parameter 0 linear, parameter 1 held until the end.
    EXPECT_EQ(15.0f, mixer.current[0]);
    EXPECT_EQ(0.0f, mixer.current[1]);

    // Again to the same target: the start values and progress stay.
    StartSnapshotTransition(state, 1, 5.0f);
    EXPECT_EQ(0.5f, state.progress);
    EXPECT_EQ(5.0f, state.transitionTime);
    EXPECT_EQ(0.0f, mixer.start[0]);
    state.progress = 1.0f;
    EvaluateMixerParameters(state, mixer.constant);
    EXPECT_EQ(30.0f, mixer.current[0]);
    EXPECT_EQ(40.0f, mixer.current[1]);

    // To another snapshot: the start is what is current now.
    StartSnapshotTransition(state, 0, 1.0f);
    EXPECT_EQ(0.0f, state.progress);
    EXPECT_EQ(30.0f, mixer.start[0]);
}

TEST(MixerSnapshots, WeightedBlends)
{
    struct Case
    {
        float weights[2];
        float expected[2];
    };
    const int indices[2] = {0, 1};
    for (const Case& c : {Case{{1, 3}, {25, 35}}, Case{{0, -1}, {0, 0}}, Case{{2, -1}, {10, 20}}})
    {
        TestMixer mixer;
        StartWeightedTransition(mixer.constant, mixer.state, indices, c.weights, 2, 1.0f);
        EXPECT_TRUE(mixer.state.blendMode);
        EXPECT_EQ(0, mixer.state.targetSnapshot);
        mixer.state.progress = 1.0f;
        EvaluateMixerParameters(mixer.state, mixer.constant);
        EXPECT_FLOAT_EQ(c.expected[0], mixer.current[0]) << c.weights[0] << "," << c.weights[1];
        EXPECT_FLOAT_EQ(c.expected[1], mixer.current[1]) << c.weights[0] << "," << c.weights[1];
    }
    // Halfway, linearly from the current values.
    TestMixer mixer;
    const float weights[2] = {1, 3};
    mixer.current[0] = 5.0f;
    StartWeightedTransition(mixer.constant, mixer.state, indices, weights, 2, 1.0f);
    mixer.state.progress = 0.5f;
    EvaluateMixerParameters(mixer.state, mixer.constant);
    EXPECT_FLOAT_EQ(15.0f, mixer.current[0]);
    // Leaving blend mode for the previous target starts over.
    StartSnapshotTransition(mixer.state, 0, 0.0f);
    EXPECT_FALSE(mixer.state.blendMode);
    EXPECT_EQ(0.0f, mixer.state.progress);
}

TEST(MixerSnapshots, ExposedValuesOverrideUntilCleared)
{
    TestMixer mixer;
    MixerTransitionState& state = mixer.state;
    state.progress = 1.0f;
    EvaluateMixerParameters(state, mixer.constant);
    EXPECT_EQ(20.0f, GetExposedParameterValue(state, mixer.constant, 0));
    // A set value reads back at once, before any evaluation.
    mixer.exposed[0] = -6.0f;
    EXPECT_EQ(-6.0f, GetExposedParameterValue(state, mixer.constant, 0));
    EXPECT_EQ(20.0f, mixer.current[1]);
    EvaluateMixerParameters(state, mixer.constant);
    ApplyExposedParameters(mixer.constant, state);
    EXPECT_EQ(-6.0f, mixer.current[1]);
    EXPECT_EQ(10.0f, mixer.current[0]);
    // Cleared: the evaluated value at the next update.
    ResetExposedValues(state);
    EXPECT_EQ(kNotSet, mixer.exposed[0]);
    EvaluateMixerParameters(state, mixer.constant);
    ApplyExposedParameters(mixer.constant, state);
    EXPECT_EQ(20.0f, GetExposedParameterValue(state, mixer.constant, 0));
    EXPECT_EQ(kNotSet, GetExposedParameterValue(state, mixer.constant, 1));
}
} // namespace

// Mixer constants' look-ups, checks and binary form, the mixer assets that
// carry them, and the snapshot transitions over them: curves, weighted
// blends, repeated transitions and exposed parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Audio/AudioMixer.h"
#include "Runtime/Audio/Tests/AudioTestSupport.h"
#include "Runtime/Audio/mixer/AudioMixerConstant.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Audio/mixer/MixerSnapshots.h"
#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Tools/SerializedFile/MixerWriter.h"
#include "Tools/SerializedFile/SerializedFileWriter.h"

namespace
{
// Marks an exposed parameter that no one has set. Zero could not serve, as 0 dB is an ordinary
// value.
constexpr float kNotSet = -std::numeric_limits<float>::infinity();

// Two groups, snapshots "123456789" {10, 20} and "Quiet" {30, 40} (the
// latter holding parameter 1 until the end of a transition), and the exposed
// parameter "Volume" controlling parameter 1.
struct TestMixer
{
    // Links the constant and the state to this object's own members. They hold pointers and not
    // copies, so a test can change a member such as heldParameter afterwards and the constant sees
    // it. For the same reason the object must stay where it was built: a copy would still point
    // into the first one.
    TestMixer()
    {
        groups[1].parentConstantIndex = 0;
        // Both groups share parameter 0 as volume and parameter 1 as pitch, which uses up the two
        // values each snapshot has.
        for (GroupConstant& group : groups)
            group.volumeIndex = 0, group.pitchIndex = 1;
        // Counts the terminators: "Master" and "Music" take 7 + 6 = 13 bytes. The names stand one
        // after the other in group order.
        constant.groupNameBufferSize = sizeof(groupNames);
        constant.groupNameBuffer.Set(groupNames);
        constant.snapshotNameBufferSize = sizeof(snapshotNames);
        constant.snapshotNameBuffer.Set(snapshotNames);
        constant.snapshotGUIDs.Set(snapshotGUIDs);
        // The two GUIDs differ in their first and last words, so a look-up that compared only part
        // of a GUID would be noticed.
        groupGUIDs[0].data[0] = 1;
        groupGUIDs[1].data[3] = 7;
        constant.groupCount = 2;
        constant.groups.Set(groups);
        constant.groupGUIDs.Set(groupGUIDs);
        const char* names[2] = {"123456789", "Quiet"};
        std::vector<float>* values[2] = {&first, &second};
        for (int i = 0; i < 2; ++i)
        {
            // Snapshots are looked up by this hash, so it must be made from the same text that
            // stands in the name buffer.
            snapshots[i].nameHash = ComputeCRC32OfString(names[i]);
            snapshots[i].valueCount = 2;
            snapshots[i].values.Set(values[i]->data());
        }
        // Only "Quiet" has a curve of its own, type 5 for parameter 1. A parameter not listed
        // follows the snapshot's default type, 0.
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
        // The state works on arrays that the test owns, so a test can read and set the values
        // directly.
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
        // The constant has no effects until a test calls this. Fields of the effect may be set
        // before or after the call, as the constant points at it, but the group set here replaces
        // an earlier one.
        effect.groupConstantIndex = 1;
        constant.effectCount = 1;
        constant.effects.Set(&effect);
        constant.effectGUIDs.Set(&effectGUID);
    }
    EffectConstant effect;
    ConstantGUID effectGUID;

    // Transitions start from 0 for both parameters, and the exposed parameter starts as not set.
    float start[2] = {0, 0}, current[2] = {0, 0}, blend[2] = {0, 0}, exposed[1] = {kNotSet};
    MixerTransitionState state;
};

TEST(MixerConstant, LookUpsByGUIDNameHashAndExposedName)
{
    TestMixer mixer;
    const AudioMixerConstant& constant = mixer.constant;
    // The well-known CRC-32 check value for the text "123456789". It pins the exact variant of the
    // hash, which stored constants depend on.
    EXPECT_EQ(0xCBF43926u, constant.snapshots[0].nameHash);
    EXPECT_EQ(0, FindSnapshotIndexByName(constant, "123456789"));
    EXPECT_EQ(1, FindSnapshotIndexByName(constant, "Quiet"));
    // Names are matched exactly: a trailing space or another case makes a different hash, and no
    // match gives -1.
    for (const char* name : {"123456789 ", "quiet", ""})
        EXPECT_EQ(-1, FindSnapshotIndexByName(constant, name)) << name;
    ConstantGUID guid;
    guid.data[3] = 7;
    EXPECT_EQ(1, FindGroupIndexByGUID(constant, guid));
    // The last word still matches group 1, but the first does not, so all words must agree for a
    // match.
    guid.data[0] = 7;
    EXPECT_EQ(-1, FindGroupIndexByGUID(constant, guid));
    EXPECT_EQ(0, FindExposedParameterIndex(constant, "Volume"));
    EXPECT_EQ(-1, FindExposedParameterIndex(constant, "volume"));
    EXPECT_EQ(2u, GetMixerParameterCount(constant));
    // With all counts at zero the look-ups return -1 and the parameter count is 0, without needing
    // any array.
    AudioMixerConstant empty;
    EXPECT_EQ(-1, FindExposedParameterIndex(empty, "Volume"));
    EXPECT_EQ(-1, FindSnapshotIndexByName(empty, "123456789"));
    EXPECT_EQ(0u, GetMixerParameterCount(empty));
}

TEST(MixerConstant, ValidationRefusesWhatTheRunTimeCannotUse)
{
    {
        TestMixer mixer;
        // The constant must pass before it is spoiled; otherwise a case below could be refused for
        // something it did not change.
        EXPECT_EQ(nullptr, ValidateAudioMixerConstant(mixer.constant));
    }
    struct Case
    {
        // The exact reason the validation must give, so a constant refused for another reason
        // fails the case.
        const char* what;
        void (*spoil)(TestMixer&);
    };
    // Static, because the functions in the table capture nothing and can still use static locals.
    // It also keeps the values alive while a constant points at them.
    static float shortValues[1] = {0};
    static uint32_t badIndex = 9;
    // Each case breaks one rule, mostly by the smallest step. With two groups and two parameters,
    // 2 is the first index out of range. Group 1 as its own parent is in range, but never reaches
    // the root. A snapshot name buffer of 10 bytes holds just "123456789" and its terminator, so
    // the second name is missing, and 12 bytes of group names cut off the last terminator.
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
             // Snapshot 0 keeps two values, so the two snapshots no longer agree on the number of
             // parameters.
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
             // There is one effect, so 0 is the only index a send target could have.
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
             // The type asks for the first plug-in name, but the constant has no plug-in names.
             m.effect.type = EffectConstant::kFirstPluginType;
             m.UseEffect();
         }},
        {"more side-chain targets than buffers",
         [](TestMixer& m)
         {
             // One receive needs one side-chain buffer and the constant has none. With one buffer
             // the same effect passes at the end of this test.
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
        // A new mixer for each case, so that the damage of one does not carry over into the next.
        TestMixer mixer;
        c.spoil(mixer);
        const char* reason = ValidateAudioMixerConstant(mixer.constant);
        // Null means the constant was accepted; it is turned into "valid" so that a failure prints
        // something readable.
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

// Reads a constant whose arrays are placed in the allocator, so the allocator must live as long as
// the constant. It succeeds only if the context reports no failure and all the bytes were used: a
// read that stops early counts as failed too.
bool ReadConstant(const std::vector<uint8_t>& bytes, AudioMixerConstant& constant, BlobAllocator& allocator)
{
    BlobTransferContext context;
    context.allocator = &allocator;
    BinaryReadTransfer read(bytes.data(), bytes.size(), 0, kMemTest);
    // The context has to be attached before the transfer, since it supplies the allocator and
    // collects the failure.
    SetBlobTransferContext(read, &context);
    read.Transfer(constant, "m_MixerConstant");
    return !context.failed && read.GetPosition() == bytes.size();
}

TEST(MixerConstant, BinaryFormReadsBackEqual)
{
    TestMixer mixer;
    uint32_t parameter = 1;
    // A plug-in type needs a name to go with it, so "Echo" is added below as name 0.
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
    // Checked before writing, so that a failure after the read can only come from the binary form.
    ASSERT_EQ(nullptr, ValidateAudioMixerConstant(mixer.constant));

    const std::vector<uint8_t> bytes = WriteConstant(mixer.constant);
    EXPECT_EQ(0u, bytes.size() % 4);
    ChainedBlockAllocator allocator(4096, kMemAudio);
    AudioMixerConstant read;
    ASSERT_TRUE(ReadConstant(bytes, read, allocator));
    // Writing the result again must give the same bytes, which also covers the fields that are not
    // checked one by one below.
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
    // Compared as memory, because the buffer has a terminator in the middle where a string
    // comparison would stop.
    EXPECT_EQ(0, std::memcmp(groupNames, read.groupNameBuffer.Get(), 6));
    EXPECT_STREQ("Echo", read.pluginEffectNameBuffer.Get());
    EXPECT_EQ(0, FindExposedParameterIndex(read, "Volume"));

    // Shared counts stored apart read as the smaller; a count past the bytes
    // left fails the read.
    std::vector<uint8_t> uneven = bytes;
    const uint32_t one = 1;
    // The form starts with the four-byte group count and the groups themselves, so the count of
    // the group GUIDs is at byte 4 + 32 = 36.
    const size_t guidCountAt = 4 + 2 * 16; // after the two 16-byte groups
    std::memcpy(uneven.data() + guidCountAt, &one, 4);
    AudioMixerConstant shortened;
    // The result is not checked. With one GUID fewer read, everything after it is taken from the
    // wrong place; only the group count matters here, and it is the smaller of 2 and 1.
    ReadConstant(uneven, shortened, allocator);
    EXPECT_EQ(1u, shortened.groupCount);
    std::vector<uint8_t> lying = bytes;
    const uint32_t huge = 0x7FFFFFFF;
    // The group count is the very first field. A count that the remaining bytes cannot hold must
    // leave the constant with no groups.
    std::memcpy(lying.data(), &huge, 4);
    AudioMixerConstant refused;
    EXPECT_FALSE(ReadConstant(lying, refused, allocator));
    EXPECT_EQ(0u, refused.groupCount);
}

// Mixer assets with an audio manager to join.
class AudioMixerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Manager = StartOfflineAudioManager(&m_Previous);
        ASSERT_NE(nullptr, m_Manager);
    }
    void TearDown() override
    {
        // The objects go before the manager, so that mixers which joined it are gone when it
        // stops.
        for (Object* object : m_Objects)
            DestroyObjectInstance(object);
        if (m_Manager != nullptr)
            StopOfflineAudioManager(m_Manager, m_Previous);
    }
    // Makes a named object that TearDown destroys. A test that destroys one earlier must also take
    // it out of m_Objects, or it would be destroyed twice.
    template <class T> T* Make(const char* name)
    {
        T* object = Object::Produce<T>();
        object->SetName(name);
        m_Objects.push_back(object);
        return object;
    }
    static std::vector<uint8_t> Write(AudioMixer& mixer)
    {
        DynamicArray<uint8_t> bytes(kMemTest);
        {
            BinaryWriteTransfer writer(bytes, 0);
            mixer.TransferBinaryWrite(writer);
        }
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
    // Tells only whether all the bytes were used. A mixer whose constant was refused still returns
    // true, so tests look at GetMixerConstant as well.
    static bool Read(AudioMixer& mixer, const std::vector<uint8_t>& bytes)
    {
        BinaryReadTransfer reader(bytes.data(), bytes.size(), 0, kMemTest);
        mixer.TransferBinaryRead(reader);
        return reader.GetPosition() == bytes.size();
    }
    // The mixer's stored form with the given constant in place of the
    // empty one a mixer without a constant writes (48 bytes of zero counts).
    std::vector<uint8_t> WithConstant(AudioMixer& mixer, AudioMixerConstant& constant)
    {
        // The mixer must not have a constant yet, because only then does its stored form end in
        // the 48 bytes that are cut off below.
        std::vector<uint8_t> bytes = Write(mixer);
        EXPECT_GE(bytes.size(), 48u);
        // Works because the constant is the last thing a mixer stores. If the constant gains a
        // field, the size of the empty form changes and this number must follow.
        bytes.resize(bytes.size() - 48);
        const std::vector<uint8_t> tail = WriteConstant(constant);
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    }

    AudioManager* m_Manager = nullptr;
    Object* m_Previous = nullptr;
    std::vector<Object*> m_Objects;
};

TEST_F(AudioMixerTest, StoredFormReadsBackAndInvalidConstantsAreRefused)
{
    AudioMixer* mixer = Make<AudioMixer>("Music");
    EXPECT_EQ(-80.0f, mixer->m_SuspendThreshold);
    EXPECT_TRUE(mixer->m_EnableSuspend);
    // The three settings are moved away from their defaults, so a field that was not read back
    // would show.
    mixer->m_SuspendThreshold = -60.0f;
    mixer->m_EnableSuspend = false;
    mixer->m_UpdateMode = 1;
    TestMixer valid;
    std::vector<uint8_t> bytes;
    {
        LogCapture log;
        bytes = WithConstant(*mixer, valid.constant);
        // Writing a mixer that has no constant logs this error once, but still gives a complete
        // stored form.
        EXPECT_EQ(1u, log.Count("Unable to generate valid runtime data for serialization of AudioMixer: Music."));
    }
    AudioMixer* read = Make<AudioMixer>("");
    {
        LogCapture log;
        ASSERT_TRUE(Read(*read, bytes));
        EXPECT_TRUE(log.Messages().empty());
    }
    EXPECT_STREQ("Music", read->GetName());
    EXPECT_EQ(-60.0f, read->m_SuspendThreshold);
    EXPECT_FALSE(read->m_EnableSuspend);
    EXPECT_EQ(1, read->m_UpdateMode);
    ASSERT_NE(nullptr, read->GetMixerConstant());
    EXPECT_EQ(2u, read->GetMixerConstant()->groupCount);
    // The mixer now has a constant of its own, and writing it gives the same bytes as the form put
    // together by hand.
    EXPECT_EQ(bytes, Write(*read));

    // A constant that breaks what the run time relies on is refused with one
    // error; the mixer then has none.
    TestMixer broken;
    // Group 1 is its own parent, which the validation reports as a cycle.
    broken.groups[1].parentConstantIndex = 1;
    const std::vector<uint8_t> brokenBytes = WithConstant(*mixer, broken.constant);
    {
        LogCapture log;
        // The bytes are still read to the end, since the constant is refused as a whole and not in
        // the middle of the read.
        EXPECT_TRUE(Read(*read, brokenBytes));
        EXPECT_EQ(1u,
                  log.Count("AudioMixer Music has invalid runtime data (groups form a cycle) and is not initialized."));
        EXPECT_EQ(1u, log.Messages().size());
    }
    // The valid constant from the read before is not kept when the new one is refused.
    EXPECT_EQ(nullptr, read->GetMixerConstant());
}

TEST_F(AudioMixerTest, SnapshotsAreFoundByTheirExactName)
{
    AudioMixer* mixer = Make<AudioMixer>("Music");
    TestMixer constant;
    // Gives the mixer a constant by letting it read its own stored form with the constant put in.
    ASSERT_TRUE(Read(*mixer, WithConstant(*mixer, constant.constant)));
    AudioMixerSnapshot* first = Make<AudioMixerSnapshot>("123456789");
    AudioMixerSnapshot* quiet = Make<AudioMixerSnapshot>("Quiet");
    AudioMixerSnapshot* loud = Make<AudioMixerSnapshot>("Loud");
    // All three are in the mixer's list, but the constant knows only the first two.
    for (AudioMixerSnapshot* snapshot : {first, quiet, loud})
        mixer->m_Snapshots.PushBack(PPtr<AudioMixerSnapshot>(snapshot));
    EXPECT_EQ(quiet, mixer->FindSnapshot("Quiet"));
    EXPECT_EQ(nullptr, mixer->FindSnapshot("quiet"));
    EXPECT_EQ(nullptr, mixer->FindSnapshot("123456789 "));
    EXPECT_EQ(1, mixer->GetSnapshotIndex(quiet));
    {
        LogCapture log;
        // A snapshot the constant does not know falls back to index 0 with one error, so callers
        // get an index they can use.
        EXPECT_EQ(0, mixer->GetSnapshotIndex(loud));
        EXPECT_EQ(1u, log.Count("Snapshot name does not exist: Loud"));
        EXPECT_EQ(1u, log.Messages().size());
    }
    // Without a start snapshot the first one is taken.
    EXPECT_EQ(0, mixer->GetStartSnapshotIndex());
    // Puts "Quiet" first in the list. CheckConsistency then fills the empty start snapshot with
    // the first entry.
    mixer->m_Snapshots[0] = PPtr<AudioMixerSnapshot>(quiet);
    mixer->CheckConsistency();
    EXPECT_EQ(quiet, mixer->m_StartSnapshot.Resolve());
    // "Quiet" is entry 0 of the list but index 1 in the constant: the index follows the name and
    // not the place in the list.
    EXPECT_EQ(1, mixer->GetStartSnapshotIndex());
}

TEST_F(AudioMixerTest, RunTimeObjectsGetFreshGUIDsAndMixersJoinTheManager)
{
    AudioMixerGroup* created = Make<AudioMixerGroup>("Music");
    AudioMixerSnapshot* snapshot = Make<AudioMixerSnapshot>("Snapshot");
    // Mode 4 gives the object a new GUID on each call, while kAwakeModeLoaded keeps the stored
    // one, as the checks below show.
    created->OnCreatedOrLoaded(4);
    snapshot->OnCreatedOrLoaded(4);
    // The words are combined so that the check fails only if all four are zero; a single word of a
    // new GUID may well be zero.
    EXPECT_NE(0u, created->m_GroupID.data[0] | created->m_GroupID.data[1] | created->m_GroupID.data[2] |
                      created->m_GroupID.data[3]);
    EXPECT_NE(0u, snapshot->m_SnapshotID.data[0] | snapshot->m_SnapshotID.data[3]);
    const GUID before = created->m_GroupID;
    AudioMixerGroup* loaded = Make<AudioMixerGroup>("Loaded");
    loaded->m_GroupID.data[2] = 9;
    loaded->OnCreatedOrLoaded(kAwakeModeLoaded);
    EXPECT_EQ(9u, loaded->m_GroupID.data[2]);
    created->OnCreatedOrLoaded(4);
    // A second call in mode 4 replaces the GUID made by the first.
    EXPECT_NE(0, std::memcmp(&before, &created->m_GroupID, sizeof(GUID)));

    AudioMixer* first = Make<AudioMixer>("First");
    AudioMixer* second = Make<AudioMixer>("Second");
    first->OnCreatedOrLoaded(kAwakeModeDefault);
    second->OnCreatedOrLoaded(kAwakeModeDefault);
    EXPECT_TRUE(m_Manager->HasAudioMixer(*first));
    EXPECT_TRUE(m_Manager->HasAudioMixer(*second));
    DestroyObjectInstance(first);
    // Taken out of the list because it is already destroyed. Only the pointer's value is compared.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), first));
    // The first mixer leaving must not drop the others that joined after it.
    EXPECT_TRUE(m_Manager->HasAudioMixer(*second));
}

TEST_F(AudioMixerTest, ToolsWriteDescribedMixers)
{
    ComposedMixer description;
    description.name = "Music";
    // Name, parent, volume parameter and pitch parameter. Drums and Voice share volume parameter
    // 2, so the exposed "VoiceLevel" controls both.
    description.groups = {{"Master", -1, 0, 1}, {"Drums", 0, 2, 1}, {"Voice", 0, 2, 1}};
    ComposedMixerEffect receive, send;
    receive.type = EffectConstant::kReceive;
    receive.group = 1;
    send.type = EffectConstant::kSend;
    send.group = 2;
    // Index 0 is the receive in the list below, so the send goes from Voice to Drums, with
    // parameter 3 as its level.
    send.sendTarget = 0;
    send.wetLevel = 3;
    description.effects = {receive, send};
    description.numSideChainBuffers = 1;
    // The highest parameter used is 3, so each snapshot needs four values. "Quiet" also gives
    // parameter 3 the curve type 5, which holds the old value until the transition ends.
    description.snapshots = {{"Start", {0, 1, -6, 0}, {}, {}}, {"Quiet", {-20, 1, -30, -80}, {5}, {3}}};
    description.exposed = {{"VoiceLevel", 2}};
    std::string error;
    ComposedMixerObjects objects = MakeMixerObjects(description, error);
    ASSERT_NE(nullptr, objects.mixer) << error;
    const AudioMixerConstant* constant = objects.mixer->GetMixerConstant();
    ASSERT_NE(nullptr, constant);
    EXPECT_EQ(3u, constant->groupCount);
    EXPECT_EQ(1, FindSnapshotIndexByName(*constant, "Quiet"));
    EXPECT_EQ(0, FindExposedParameterIndex(*constant, "VoiceLevel"));
    EXPECT_EQ(2, FindGroupIndexByGUID(*constant, ComposedMixerGUID(0, 2)));
    // Skips "Master" and its terminator, 7 bytes, to reach the second name.
    EXPECT_STREQ("Drums", constant->groupNameBuffer.Get() + 7);
    // The objects are linked as the constant describes them.
    AudioMixerGroup* master = objects.mixer->m_MasterGroup.Resolve();
    ASSERT_EQ(objects.groups[0], master);
    ASSERT_EQ(2u, master->m_Children.Size());
    EXPECT_EQ(objects.groups[2], master->m_Children[1].Resolve());
    EXPECT_EQ(objects.snapshots[0], objects.mixer->m_StartSnapshot.Resolve());
    EXPECT_EQ(1, objects.mixer->GetSnapshotIndex(objects.snapshots[1]));
    ConstantGUID drums;
    // The object's GUID and the constant's GUID are different types with the same words, so the
    // words are copied over. Group 2 of the objects must be group 2 of the constant.
    std::memcpy(drums.data, objects.groups[2]->m_GroupID.data, sizeof(drums.data));
    EXPECT_EQ(2, FindGroupIndexByGUID(*constant, drums));

    // Into a serialized file: the mixer's stored data carries the constant.
    SerializedFileWriter writer;
    int64_t nextID = 1;
    AddMixerObjects(writer, objects, nextID);
    // One mixer, three groups and two snapshots take the IDs 1 to 6, which leaves 7 as the next.
    EXPECT_EQ(7, nextID);
    ASSERT_EQ(6u, writer.GetObjectCount());
    AudioMixer* read = Make<AudioMixer>("");
    // The mixer is written first, so object 0 holds its data.
    ASSERT_TRUE(Read(*read, writer.GetObject(0).data));
    EXPECT_STREQ("Music", read->GetName());
    ASSERT_NE(nullptr, read->GetMixerConstant());
    EXPECT_EQ(2u, read->GetMixerConstant()->effectCount);
    EXPECT_EQ(-80.0f, read->GetMixerConstant()->snapshots[1].values[3]);
    // These objects were not made with Make, so TearDown does not know them and the test destroys
    // them itself.
    DestroyMixerObjects(objects);

    // A description the run time could not use makes no objects.
    description.groups[1].parent = 5;
    LogCapture log;
    ComposedMixerObjects refused = MakeMixerObjects(description, error);
    // There are three groups, so parent 5 does not exist. The caller gets no mixer and a text that
    // names the description.
    EXPECT_EQ(nullptr, refused.mixer);
    EXPECT_EQ("the mixer 'Music' is not valid", error);
}

TEST(MixerSnapshots, TransitionCurves)
{
    struct Case
    {
        // Types 0 to 5 are curves. Any other type, such as 6 or -1, gives 0 and not one of the two
        // ends.
        int type;
        // At 0.25, type 0 is linear, type 1 is t * t * (3 - 2t) = 0.15625, type 2 is t squared =
        // 0.0625 and type 3 is the square root = 0.5. Type 4 jumps to the end as soon as t is
        // above 0, and type 5 stays at the start until t reaches 1. Type 1 at 1.5 shows that t is
        // limited to 1; unlimited, the formula would give 0 there.
        float t;
        // The span from 2 to 10 is 8, so for type 1 this is 2 + 8 * 0.15625 = 3.25.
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
    // Set by hand, because evaluating does not move the progress on.
    state.progress = 0.5f;
    EvaluateMixerParameters(state, mixer.constant);
    // Parameter 0 linear, parameter 1 held until the end.
    EXPECT_EQ(15.0f, mixer.current[0]);
    EXPECT_EQ(0.0f, mixer.current[1]);

    // Again to the same target: the start values and progress stay.
    StartSnapshotTransition(state, 1, 5.0f);
    EXPECT_EQ(0.5f, state.progress);
    // Only the duration changes when the target is the same, so asking again does not make the
    // sound jump or start over.
    EXPECT_EQ(5.0f, state.transitionTime);
    EXPECT_EQ(0.0f, mixer.start[0]);
    state.progress = 1.0f;
    EvaluateMixerParameters(state, mixer.constant);
    EXPECT_EQ(30.0f, mixer.current[0]);
    EXPECT_EQ(40.0f, mixer.current[1]);

    // To another snapshot: the start is what is current now.
    StartSnapshotTransition(state, 0, 1.0f);
    EXPECT_EQ(0.0f, state.progress);
    // Parameter 0 had reached 30, and the new transition leaves from there and not from the old
    // start of 0.
    EXPECT_EQ(30.0f, mixer.start[0]);
}

TEST(MixerSnapshots, WeightedBlends)
{
    struct Case
    {
        // Weights below zero count as zero and the rest are divided by their sum. 1 and 3 give (10
        // + 3 * 30) / 4 = 25 and (20 + 3 * 40) / 4 = 35, while 2 and -1 leave snapshot 0 alone.
        // Without any positive weight there is nothing to divide by, and the blend is 0.
        float weights[2];
        float expected[2];
    };
    const int indices[2] = {0, 1};
    for (const Case& c : {Case{{1, 3}, {25, 35}}, Case{{0, -1}, {0, 0}}, Case{{2, -1}, {10, 20}}})
    {
        TestMixer mixer;
        StartWeightedTransition(mixer.constant, mixer.state, indices, c.weights, 2, 1.0f);
        EXPECT_TRUE(mixer.state.blendMode);
        // A blend leaves the target at 0, the same value as a real transition to snapshot 0, so
        // only blendMode tells the two apart.
        EXPECT_EQ(0, mixer.state.targetSnapshot);
        mixer.state.progress = 1.0f;
        EvaluateMixerParameters(mixer.state, mixer.constant);
        EXPECT_FLOAT_EQ(c.expected[0], mixer.current[0]) << c.weights[0] << "," << c.weights[1];
        EXPECT_FLOAT_EQ(c.expected[1], mixer.current[1]) << c.weights[0] << "," << c.weights[1];
    }
    // Halfway, linearly from the current values.
    TestMixer mixer;
    const float weights[2] = {1, 3};
    // Set before the call, since the transition takes its start values from the current ones.
    mixer.current[0] = 5.0f;
    StartWeightedTransition(mixer.constant, mixer.state, indices, weights, 2, 1.0f);
    mixer.state.progress = 0.5f;
    EvaluateMixerParameters(mixer.state, mixer.constant);
    // Halfway from 5 to the blended 25.
    EXPECT_FLOAT_EQ(15.0f, mixer.current[0]);
    // Leaving blend mode for the previous target starts over.
    StartSnapshotTransition(mixer.state, 0, 0.0f);
    EXPECT_FALSE(mixer.state.blendMode);
    // The target was 0 already, but the blend does not count as a transition to it, so the
    // progress of 0.5 is not kept.
    EXPECT_EQ(0.0f, mixer.state.progress);
}

TEST(MixerSnapshots, ExposedValuesOverrideUntilCleared)
{
    TestMixer mixer;
    MixerTransitionState& state = mixer.state;
    state.progress = 1.0f;
    EvaluateMixerParameters(state, mixer.constant);
    // Exposed parameter 0 controls parameter 1, which is 20 in snapshot 0.
    EXPECT_EQ(20.0f, GetExposedParameterValue(state, mixer.constant, 0));
    // A set value reads back at once, before any evaluation.
    mixer.exposed[0] = -6.0f;
    EXPECT_EQ(-6.0f, GetExposedParameterValue(state, mixer.constant, 0));
    // The set value is reported, but the parameter itself changes only when the exposed values are
    // applied.
    EXPECT_EQ(20.0f, mixer.current[1]);
    EvaluateMixerParameters(state, mixer.constant);
    // Has to come after the evaluation, which writes all current values and would undo the
    // override.
    ApplyExposedParameters(mixer.constant, state);
    EXPECT_EQ(-6.0f, mixer.current[1]);
    EXPECT_EQ(10.0f, mixer.current[0]);
    // Cleared: the evaluated value at the next update.
    ResetExposedValues(state);
    EXPECT_EQ(kNotSet, mixer.exposed[0]);
    EvaluateMixerParameters(state, mixer.constant);
    ApplyExposedParameters(mixer.constant, state);
    // With the override gone, the evaluation brings back the snapshot's 20.
    EXPECT_EQ(20.0f, GetExposedParameterValue(state, mixer.constant, 0));
    // Only one parameter is exposed, so index 1 is out of range and gives the same value as one
    // that is not set.
    EXPECT_EQ(kNotSet, GetExposedParameterValue(state, mixer.constant, 1));
}
} // namespace

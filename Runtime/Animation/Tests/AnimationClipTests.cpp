/*
 * The tests drive AnimationClip through its setters, its stored form and its queries, and compare
 * curves, ranges, log text and the number of notifications sent. The fixture puts two recorders in
 * place of the installed user list interface and legacy hook, makes a clip and zeroes the
 * counters, so a test body counts just its own effects. Stored-form tests write a clip to bytes
 * and read it back through a plain binary reader, or describe an older layout as a small struct
 * and read it guided by its type tree. Damage tests alter a loaded muscle clip or packed curve, or
 * cut the bytes short, and expect a logged refusal that leaves the clip usable. The last test
 * stands outside the fixture and takes a clip through a serialized file and the registry, which it
 * resets before and after.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/Clips/UserListSeam.h"
#include "Runtime/Animation/Tests/BlobTestSupport.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Math/VectorCurves.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"
#include "Runtime/Persistence/Loading/ObjectLoader.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Tools/SerializedFile/SerializedFileWriter.h"

namespace
{
// RectTransform is registered because the SetCurve test needs a class that derives from Transform
// without being Transform itself.
void RegisterClipClasses(TypeRegistry& registry)
{
    RectTransform::RegisterClass(registry);
    RegisterAnimationModule(registry);
}
// Built during static initialization, so the callback is handed over before a test body runs.
const TypeSystemTestRegistration s_Registration(&RegisterClipClasses);

// Counts the motion-modified messages sent to a clip's users.
class RecordingUserLists final : public UserListInterface
{
public:
    // The list handle is the address of a plain int. It gives callers a distinct, non-null value
    // and must not be followed as a real list; this class ignores it in its other methods.
    BackLinkedList* CreateUserList(Object*) override { return reinterpret_cast<BackLinkedList*>(&m_Token); }
    void SendMessage(BackLinkedList*, const ScriptMessageID& message) override
    {
        // Messages are told apart by address, not by content, so a copy of the message id would
        // not be counted.
        if (&message == &kOnDidModifyMotion)
            ++modified;
    }
    int modified = 0;

private:
    int m_Token = 0;

public:
    // The rest answers as while nothing is installed.
    void DestroyUserList(BackLinkedList* list) override { (void)list; }
    void LinkBoth(BackLinkedList* a, BackLinkedList* b) override
    {
        (void)a;
        (void)b;
    }
    void Clear(BackLinkedList* list) override { (void)list; }
};

// Kept at file scope so that test bodies can read it without reaching into the hook. It outlives
// each test, which is why SetUp has to reset it.
int s_HookCalls = 0;
class CountingClipChanged final : public LegacyClipChangedInterface
{
public:
    void OnClipChanged(AnimationClip*, AttachedLegacyStates&) override { ++s_HookCalls; }
};

// The clip as a record of the transfers (its fields under "Base").
struct ClipRecord
{
    // Borrowed, not owned: the clip must outlive the record. Both reading and writing go through
    // this one pointer, so the same record type serves as source and target.
    AnimationClip* clip;
    static const char* GetTypeString() { return "AnimationClip"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { clip->Transfer(transfer); }
};

// Builds a two-key curve. No slopes are passed, so a test that needs a value between the keys asks
// Evaluate rather than assuming a straight line.
AnimationCurve Line(float t0, float v0, float t1, float v1)
{
    AnimationCurve curve(kMemTest);
    curve.AddKey(Keyframe(t0, v0));
    curve.AddKey(Keyframe(t1, v1));
    return curve;
}

class AnimationClipTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both recorders go in before the clip is produced, so whatever it sends while being
        // created reaches them and not the interfaces that were installed earlier. Install hands
        // back the former one, kept for TearDown.
        m_Previous = UserListSeam().Install(&m_Users);
        m_PreviousHook = LegacyClipChangedSeam().Install(&m_CountingHook);
        s_HookCalls = 0;
        m_Clip = Object::Produce<AnimationClip>();
        m_Clip->OnCreatedOrLoaded(kAwakeModeDefault);
        // Creation and waking may have notified already. Zeroing here, after both, lets tests
        // state absolute counts such as 1 instead of differences.
        m_Users.modified = 0;
        s_HookCalls = 0;
    }
    void TearDown() override
    {
        // Clips go first, while the recorders are still installed: a clip that uses its user list
        // during destruction must find the interface that handed out the handle. The seams are
        // restored only afterwards, in the reverse order of SetUp.
        for (AnimationClip* clip : m_Extra)
            DestroyObjectInstance(clip);
        DestroyObjectInstance(m_Clip);
        LegacyClipChangedSeam().Install(m_PreviousHook);
        UserListSeam().Install(m_Previous);
    }
    CountingClipChanged m_CountingHook;
    LegacyClipChangedInterface* m_PreviousHook = nullptr;
    AnimationClip* NewClip()
    {
        // The fixture keeps the pointer and destroys the clip in TearDown, so tests must not
        // destroy it themselves. Unlike m_Clip, it is not woken with OnCreatedOrLoaded here.
        m_Extra.push_back(Object::Produce<AnimationClip>());
        return m_Extra.back();
    }
    std::vector<uint8_t> WriteClip(AnimationClip& clip)
    {
        HeapBlobAllocator heap(kMemTest);
        ClipRecord record{&clip};
        return WriteBytes(record, heap);
    }
    StoredRecord StoreClip(AnimationClip& clip)
    {
        HeapBlobAllocator heap(kMemTest);
        ClipRecord record{&clip};
        return StoreRecord(record, heap);
    }
    // Reads a clip the unguided way, where the bytes carry no field names and reader and writer
    // must agree on every field.
    AnimationClip* ReadClip(const std::vector<uint8_t>& bytes)
    {
        AnimationClip* clip = NewClip();
        BinaryReadTransfer read(bytes.data(), bytes.size(), 0, kMemTest);
        clip->TransferBinaryRead(read);
        // The whole stream must be used up. A field that is skipped or read twice shows here even
        // if the values a test looks at happen to be right.
        EXPECT_EQ(read.GetPosition(), bytes.size());
        return clip;
    }
    // Stores any layout struct and reads it into a new clip by field name, following the stored
    // type tree. That is what lets a struct with fewer or older fields stand for a clip. The
    // optional table maps former field names to present ones.
    template <class T> AnimationClip* ReadClipGuided(T& stored, const OldFieldNameTable* names = nullptr)
    {
        HeapBlobAllocator heap(kMemTest);
        AnimationClip* clip = NewClip();
        ClipRecord record{clip};
        ReadTypeTree(StoreRecord(stored, heap), record, heap, false, names);
        return clip;
    }

    RecordingUserLists m_Users;
    UserListInterface* m_Previous = nullptr;
    AnimationClip* m_Clip = nullptr;
    std::vector<AnimationClip*> m_Extra;
};

TEST_F(AnimationClipTest, RangeComesFromCurvesObjectReferencesAndEvents)
{
    // A clip with no curves and no events reports 0 to 1, not an empty range.
    EXPECT_EQ(m_Clip->GetRange(), std::make_pair(0.0f, 1.0f));
    EXPECT_EQ(m_Clip->GetRangeStop(), 1.0f);
    EXPECT_EQ(m_Clip->GetSampleRate(), 60.0f);

    m_Clip->SetSampleRate(30.0f);
    m_Clip->GetPPtrCurves().emplace_back();
    m_Clip->GetPPtrCurves()[0].curve.Resize(2);
    m_Clip->GetPPtrCurves()[0].curve[0].time = 0.0f;
    m_Clip->GetPPtrCurves()[0].curve[1].time = 2.0f;
    // The keys were edited in place through the returned array, which no setter sees. This call
    // makes the clip take the change into account before the range is asked for again.
    m_Clip->ClipWasModified();
    // Object reference keys hold their value for one more frame, so the stop is the last key plus
    // a frame: 2 + 1/30 = 2.0333333.
    EXPECT_FLOAT_EQ(m_Clip->GetRange().second, 2.0333333f);
    EXPECT_EQ(m_Clip->GetRange().first, 0.0f);

    m_Clip->SetLegacy(true);
    const AnimationCurve curve = Line(0.5f, 0.0f, 3.0f, 1.0f);
    m_Clip->SetCurve("", TypeOf<Transform>(), 0, "localPosition.x", &curve);
    AnimationEvent event;
    event.time = 5.0f;
    m_Users.modified = 0;
    m_Clip->SetEvents(&event, 1);
    // The curve starts at 0.5, but the object reference key at 0 still sets the start. The stop is
    // the largest of 2.0333 from the references, 3 from the curve and 5 from the event.
    EXPECT_EQ(m_Clip->GetRange(), std::make_pair(0.0f, 5.0f));
    EXPECT_EQ(m_Users.modified, 1);
}

// Refusal must come before any state changes: the old rate stays and neither recorder is called.
// The accepted rate of 24 then reaches both exactly once, which shows that the recorders were
// listening.
TEST_F(AnimationClipTest, SampleRateOfZeroIsRefusedAndChangesNothing)
{
    LogCapture log;
    m_Clip->SetSampleRate(0.0f);
    EXPECT_EQ(log.Count("Framerate of 0 or less is not allowed"), 1u);
    EXPECT_EQ(m_Clip->GetSampleRate(), 60.0f);
    EXPECT_EQ(m_Users.modified, 0);
    EXPECT_EQ(s_HookCalls, 0);

    m_Clip->SetSampleRate(24.0f);
    EXPECT_EQ(m_Clip->GetSampleRate(), 24.0f);
    EXPECT_EQ(m_Users.modified, 1);
    EXPECT_EQ(s_HookCalls, 1);
}

// The setter compares with the current name first. Three calls with two real changes therefore
// give two messages.
TEST_F(AnimationClipTest, RenamingToTheSameNameSendsNothing)
{
    m_Clip->SetName("Walk");
    EXPECT_EQ(m_Users.modified, 1);
    m_Clip->SetName("Walk");
    EXPECT_EQ(m_Users.modified, 1);
    m_Clip->SetName("Run");
    EXPECT_EQ(m_Users.modified, 2);
}

TEST_F(AnimationClipTest, StatsTextSumsTheClipsOfAList)
{
    // With no clips the total is zero, and the percentages must still print as 0.0% rather than as
    // the result of a division by zero.
    EXPECT_STREQ(GetClipListStatsText(nullptr, 0).CStr(),
                 "Clip Count: 0\nCurves Pos: 0 Quat: 0 Euler: 0 Scale: 0 Muscles: 0 Generic: 0 PPtr: 0\n"
                 "Curves Count: 0 Constant: 0 (0.0%) Dense: 0 (0.0%) Stream: 0 (0.0%)\n");
    // A clip read with a muscle clip and two position bindings, twice in the list.
    m_Clip->GetBindingConstant().genericBindings.Resize(2);
    for (GenericBinding& b : m_Clip->GetBindingConstant().genericBindings)
        b = GenericBinding{7, kBindTransformPosition, {}, kTransformPersistentTypeId, 0, 0};
    std::vector<uint8_t> bytes = WriteClip(*m_Clip);
    // The stored muscle clip size follows the name, flags, seven empty lists, rate, wrap mode and bounds.
    const size_t sizeOffset = 4 + 4 + 7 * 4 + 4 + 4 + 24;
    // Checks that the offset lands on a size that is still zero before it is patched. Writing one
    // byte suffices because the size is stored low byte first, so 64 in the first byte reads as
    // 64.
    ASSERT_EQ(bytes[sizeOffset], 0u);
    bytes[sizeOffset] = 64;
    AnimationClip* read = ReadClip(bytes);
    ASSERT_EQ(read->GetMuscleClipSize(), 64u);
    // The same clip twice is counted twice; the list is not reduced to distinct clips. Each clip
    // has two position bindings, hence Pos 4, and each binding stands for three component curves:
    // 2 clips x 2 bindings x 3 = 12.
    AnimationClip* clips[2] = {read, read};
    EXPECT_STREQ(GetClipListStatsText(clips, 2).CStr(),
                 "Clip Count: 2\nCurves Pos: 4 Quat: 0 Euler: 0 Scale: 0 Muscles: 0 Generic: 0 PPtr: 0\n"
                 "Curves Count: 12 Constant: 0 (0.0%) Dense: 0 (0.0%) Stream: 0 (0.0%)\n");
}

TEST_F(AnimationClipTest, SetCurveChoosesTheFamilyAndRefusesWhatItCannotDo)
{
    const AnimationCurve curve = Line(0.0f, 1.0f, 1.0f, 2.0f);
    {
        LogCapture log;
        m_Clip->SetCurve("", TypeOf<Transform>(), 0, "localPosition.y", &curve);
        // A clip that is not legacy refuses the curve as a whole: one log line, no record added
        // and no message to the users.
        EXPECT_EQ(log.Count("Can't use AnimationClip::SetCurve at Runtime on non Legacy AnimationClips"), 1u);
        EXPECT_TRUE(m_Clip->GetPositionCurves().empty());
        EXPECT_EQ(m_Users.modified, 0);
    }
    m_Clip->SetLegacy(true);
    m_Clip->SetCurve("", TypeOf<Transform>(), 0, "localPosition.y", &curve);
    ASSERT_EQ(m_Clip->GetPositionCurves().size(), 1u);
    const AnimationCurveVec3& position = m_Clip->GetPositionCurves()[0].curve;
    ASSERT_EQ(position.GetKeyCount(), 2);
    // The curve goes from 1 to 2 and feeds y alone. Components that were never set take the
    // position default 0, so the second key is (0, 2, 0).
    EXPECT_EQ(position.GetKey(1).value, Vector3f(0.0f, 2.0f, 0.0f));
    m_Clip->SetCurve("", TypeOf<Transform>(), 0, "localPosition.x", &curve);
    ASSERT_EQ(m_Clip->GetPositionCurves().size(), 1u);
    // The second component joins the record of the same path instead of starting a new one, and y
    // keeps what the earlier call gave it: (2, 2, 0). Each of the two accepted calls sends one
    // message.
    EXPECT_EQ(m_Clip->GetPositionCurves()[0].curve.GetKey(1).value, Vector3f(2.0f, 2.0f, 0.0f));
    EXPECT_EQ(m_Users.modified, 2);

    // Position needs exactly Transform; scale takes derived classes with default 1.
    m_Clip->SetCurve("Arm", TypeOf<RectTransform>(), 0, "localPosition.x", &curve);
    m_Clip->SetCurve("Arm", TypeOf<RectTransform>(), 0, "localScale.x", &curve);
    ASSERT_EQ(m_Clip->GetFloatCurves().size(), 1u);
    // Because RectTransform is not exactly Transform, the position curve becomes a float curve
    // that keeps the attribute text and the class it was given.
    EXPECT_STREQ(m_Clip->GetFloatCurves()[0].attribute.CStr(), "localPosition.x");
    EXPECT_EQ(m_Clip->GetFloatCurves()[0].classID, TypeOf<RectTransform>());
    ASSERT_EQ(m_Clip->GetScaleCurves().size(), 1u);
    // The x value 1 comes from the curve's first key; y and z are the scale default 1, where a
    // position would have 0.
    EXPECT_EQ(m_Clip->GetScaleCurves()[0].curve.GetKey(0).value, Vector3f(1.0f, 1.0f, 1.0f));

    // A call that must be refused. When withCurve is false a null curve is passed, which asks for
    // removal.
    struct Refusal
    {
        const TypeDescriptor* type;
        const char* attribute;
        bool withCurve;
        const char* message;
    };
    const Refusal refusals[] = {
        {TypeOf<Transform>(), "m_LocalRotation.x", false,
         "Can't remove individual animation rotation curve m_LocalRotation.x you must remove the entire animation "
         "curve with m_LocalRotation."},
        {TypeOf<Transform>(), "localScale.z", false,
         "Can't remove individual scale animation curve localScale.z you must remove the entire animation curve with "
         "m_LocalScale."},
        {nullptr, "m_Enabled", true, "Can't assign curve because the type does not inherit from Object."},
    };
    for (const Refusal& r : refusals)
    {
        SCOPED_TRACE(r.attribute);
        LogCapture log;
        // Earlier calls in this test have already been counted, so each refusal is measured
        // against the count just before it.
        const int before = m_Users.modified;
        m_Clip->SetCurve("Arm", r.type, 0, r.attribute, r.withCurve ? &curve : nullptr);
        EXPECT_EQ(log.Count(r.message), 1u);
        EXPECT_EQ(m_Users.modified, before);
    }

    // A component letter the family does not have leaves an empty record and still notifies.
    {
        LogCapture log;
        const int before = m_Users.modified;
        m_Clip->SetCurve("Leg", TypeOf<Transform>(), 0, "localPosition.q", &curve);
        EXPECT_EQ(log.Count("Can't assign curve because localPosition.q is not a valid Transform property."), 1u);
        // The record for "Leg" is made before the component letter is found to be unusable, so it
        // stays as a second entry with no keys, and the message goes out as well as the error.
        ASSERT_EQ(m_Clip->GetPositionCurves().size(), 2u);
        EXPECT_EQ(m_Clip->GetPositionCurves()[1].curve.GetKeyCount(), 0);
        EXPECT_EQ(m_Users.modified, before + 1);
    }

    // Whole-record removal, float removal, and clearing.
    m_Clip->SetCurve("", TypeOf<Transform>(), 0, "localRotation.w", &curve);
    ASSERT_EQ(m_Clip->GetRotationCurves().size(), 1u);
    // Rotation components default to 0. The w curve starts at 1, which makes the first key the
    // identity rotation.
    EXPECT_EQ(m_Clip->GetRotationCurves()[0].curve.GetKey(0).value, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    // A name without a component letter together with a null curve removes the whole record, which
    // is the form the two refusals above point to.
    m_Clip->SetCurve("", TypeOf<Transform>(), 0, "m_LocalRotation", nullptr);
    EXPECT_TRUE(m_Clip->GetRotationCurves().empty());
    // Float curves have no components to keep together, so a single one can be removed by its
    // path, class and attribute.
    m_Clip->SetCurve("Arm", TypeOf<RectTransform>(), 0, "localPosition.x", nullptr);
    EXPECT_TRUE(m_Clip->GetFloatCurves().empty());
    // At this point position still holds the entries for the empty path and "Leg", and scale the
    // one for "Arm"; one call must drop them all.
    m_Clip->ClearCurves();
    EXPECT_TRUE(m_Clip->GetPositionCurves().empty());
    EXPECT_TRUE(m_Clip->GetScaleCurves().empty());
}

// Users are told about events only if the clip's stop changes. With a curve ending at 2, events at
// 1.5 and 0.5 lie inside and stay silent; moving one to 4 shifts the stop and both recorders are
// called once.
TEST_F(AnimationClipTest, SetEventsSortsAndNotifiesOnlyWhenTheStopMoves)
{
    m_Clip->SetLegacy(true);
    const AnimationCurve curve = Line(0.0f, 0.0f, 2.0f, 1.0f);
    m_Clip->SetCurve("", TypeOf<Transform>(), 0, "localScale.x", &curve);
    m_Users.modified = 0;
    s_HookCalls = 0;
    AnimationEvent events[2];
    events[0].time = 1.5f;
    events[0].functionName = "Step";
    events[1].time = 0.5f;
    m_Clip->SetEvents(events, 2);
    ASSERT_EQ(m_Clip->GetEvents().size(), 2u);
    // The events were passed in the order 1.5, 0.5 and must come out by time. The function name
    // has to travel with its event, so "Step" is now second.
    EXPECT_EQ(m_Clip->GetEvents()[0].time, 0.5f);
    EXPECT_STREQ(m_Clip->GetEvents()[1].functionName.CStr(), "Step");
    EXPECT_EQ(m_Users.modified, 0);
    EXPECT_EQ(s_HookCalls, 0);
    events[0].time = 4.0f;
    m_Clip->SetEvents(events, 2);
    EXPECT_EQ(m_Users.modified, 1);
    EXPECT_EQ(s_HookCalls, 1);
    EXPECT_EQ(m_Clip->GetRangeStop(), 4.0f);
}

TEST_F(AnimationClipTest, CopyCurvesInRangeCutsAndClosesTheLoop)
{
    TransferVector<FloatCurve> source, destination;
    source.emplace_back();
    source[0].path = "Hips";
    source[0].attribute = "m_Alpha";
    source[0].curve = Line(0.0f, 0.0f, 4.0f, 4.0f);
    // An order other than the default 4, so that the check further down fails if the cut curve is
    // merely given a fresh default.
    source[0].curve.SetRotationOrder(2);
    source.emplace_back();
    source[1].curve = Line(10.0f, 0.0f, 11.0f, 1.0f); // wholly outside the range
    // Cuts 1 to 3 at 10 frames per second with loop closing on. Kept times are moved so that the
    // range starts at 0, giving 0 to 2.
    CopyCurvesInRange(source, destination, 1.0f, 3.0f, 10.0f, true);
    // A curve with nothing inside the range yields no record at all, so one of the two sources
    // remains.
    ASSERT_EQ(destination.size(), 1u);
    const AnimationCurve& cut = destination[0].curve;
    EXPECT_STREQ(destination[0].path.CStr(), "Hips");
    EXPECT_STREQ(destination[0].attribute.CStr(), "m_Alpha");
    EXPECT_EQ(cut.GetRotationOrder(), 2);
    EXPECT_EQ(cut.GetStoredPreInfinity(), AnimationCurve::kWrapClamp);
    EXPECT_EQ(cut.GetStoredPostInfinity(), AnimationCurve::kWrapClamp);
    ASSERT_EQ(cut.GetKeyCount(), 3);
    EXPECT_EQ(cut.GetKey(0).time, 0.0f);
    // Neither cut point has a key in the source. Both end keys are made from the source curve's
    // value at 1 and at 3.
    EXPECT_FLOAT_EQ(cut.GetKey(0).value, source[0].curve.Evaluate(1.0f));
    EXPECT_FLOAT_EQ(cut.GetKey(1).time, 2.0f);
    EXPECT_FLOAT_EQ(cut.GetKey(1).value, source[0].curve.Evaluate(3.0f));
    // The loop key one frame after the end carries the first key's value.
    EXPECT_FLOAT_EQ(cut.GetKey(2).time, 2.1f);
    EXPECT_FLOAT_EQ(cut.GetKey(2).value, cut.GetKey(0).value);
}

TEST_F(AnimationClipTest, StoredFormRoundTripsAndCompressesRotations)
{
    AnimationClip& clip = *m_Clip;
    clip.SetName("Walk");
    clip.SetLegacy(true);
    const AnimationCurve curve = Line(0.0f, 0.0f, 1.0f, 1.0f);
    // The last key is a unit rotation, since 0.6 squared plus 0.8 squared is 1. Packing that
    // restores one component from the others therefore gives back the same numbers.
    const AnimationCurve y = Line(0.0f, 0.0f, 1.0f, 0.6f), w = Line(0.0f, 1.0f, 1.0f, 0.8f);
    clip.SetCurve("Hips", TypeOf<Transform>(), 0, "localRotation.y", &y);
    clip.SetCurve("Hips", TypeOf<Transform>(), 0, "localRotation.w", &w);
    clip.SetCurve("Hips", TypeOf<Transform>(), 0, "localPosition.z", &curve);
    AnimationEvent event;
    event.time = 0.25f;
    event.functionName = "Footstep";
    event.intParameter = 3;
    clip.SetEvents(&event, 1);

    // Both passes use the same clip, and only the flag decides how its rotations are stored. The
    // checks are shared, so their tolerance must leave room for the packed, lossy form.
    for (bool compressed : {false, true})
    {
        SCOPED_TRACE(compressed);
        clip.SetCompressed(compressed);
        const StoredRecord stored = StoreClip(clip);
        EXPECT_EQ(stored.tree.Root().GetNode().version, 6);
        const std::vector<uint8_t> bytes = WriteClip(clip);
        AnimationClip* read = ReadClip(bytes);
        EXPECT_STREQ(read->GetName(), "Walk");
        EXPECT_TRUE(read->IsLegacy());
        EXPECT_EQ(read->IsCompressed(), compressed);
        ASSERT_EQ(read->GetRotationCurves().size(), 1u);
        EXPECT_STREQ(read->GetRotationCurves()[0].path.CStr(), "Hips");
        const KeyframeQuat& last = read->GetRotationCurves()[0].curve.GetKey(1);
        EXPECT_NEAR(last.value.y, 0.6f, 0.01f);
        EXPECT_NEAR(last.value.w, 0.8f, 0.01f);
        ASSERT_EQ(read->GetPositionCurves().size(), 1u);
        ASSERT_EQ(read->GetEvents().size(), 1u);
        EXPECT_STREQ(read->GetEvents()[0].functionName.CStr(), "Footstep");
        EXPECT_EQ(read->GetEvents()[0].intParameter, 3);
        // The source clip was never given a muscle clip, yet reading its stored form creates one.
        // Other tests use this to obtain a muscle clip they can edit.
        ASSERT_NE(read->GetMuscleClip(), nullptr);
        const std::vector<uint8_t> again = WriteClip(*read);
        // Sizes must match before std::mismatch runs, because it walks the second range without
        // knowing its end. It then reports the offset of the first differing byte, and equality
        // means offset and size agree. The compressed pass asks for this too: packing rotations
        // that were already packed must not drift.
        ASSERT_EQ(again.size(), bytes.size());
        EXPECT_EQ(std::mismatch(again.begin(), again.end(), bytes.begin()).first - again.begin(),
                  ptrdiff_t(bytes.size()));
    }
}

// The stored form of older clips: the fields the conversions look at.
struct OldClipLayout
{
    int version = 5;
    String name{"Old", kMemTest};
    bool useCompression = false;
    // When false, the field is missing from the stored tree altogether, which is a different case
    // from a stored 0.
    bool hasAnimationType = true;
    int32_t animationType = 2;
    TransferVector<FloatCurve> floatCurves;

    static const char* GetTypeString() { return "AnimationClip"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(useCompression, "m_UseCompression");
        transfer.Align();
        transfer.Transfer(floatCurves, "m_FloatCurves");
        if (hasAnimationType)
            transfer.Transfer(animationType, "m_AnimationType");
    }
};

TEST_F(AnimationClipTest, OlderVersionsAreConverted)
{
    struct Case
    {
        int version;
        bool hasAnimationType;
        int32_t animationType;
        bool legacy;
    };
    // In version 5 the stored type decides: 2 is not legacy, while 1 or a missing field is. In
    // version 6 the same value 1 no longer makes the clip legacy, so the conversion must be tied
    // to the version and not to the field's presence.
    for (const Case& c :
         {Case{5, true, 2, false}, Case{5, false, 0, true}, Case{5, true, 1, true}, Case{6, true, 1, false}})
    {
        // Gives each case its own number, for example 52 for version 5 with type 2.
        SCOPED_TRACE(c.version * 10 + c.animationType);
        OldClipLayout old;
        old.version = c.version;
        old.hasAnimationType = c.hasAnimationType;
        old.animationType = c.animationType;
        AnimationClip* clip = ReadClipGuided(old);
        EXPECT_STREQ(clip->GetName(), "Old");
        EXPECT_EQ(clip->IsLegacy(), c.legacy);
    }

    // Version 4 renames the root motion curves of generic clips only.
    auto animatorCurve = [](const char* attribute)
    {
        FloatCurve curve;
        curve.attribute = attribute;
        curve.classID = ResolveCurveTargetType(kAnimatorPersistentTypeId);
        return curve;
    };
    OldClipLayout generic;
    generic.version = 4;
    generic.floatCurves.push_back(animatorCurve("MotionT.y"));
    generic.floatCurves.push_back(animatorCurve("MotionQ.w"));
    AnimationClip* renamed = ReadClipGuided(generic);
    ASSERT_EQ(renamed->GetFloatCurves().size(), 2u);
    EXPECT_STREQ(renamed->GetFloatCurves()[0].attribute.CStr(), "RootT.y");
    EXPECT_STREQ(renamed->GetFloatCurves()[1].attribute.CStr(), "RootQ.w");

    OldClipLayout human = generic;
    // One curve named after a human muscle is enough to make the clip count as human motion, and
    // then the "MotionT" and "MotionQ" names must survive as they are.
    human.floatCurves.push_back(animatorCurve("Spine Front-Back"));
    AnimationClip* kept = ReadClipGuided(human);
    EXPECT_TRUE(kept->IsHumanMotion());
    EXPECT_STREQ(kept->GetFloatCurves()[0].attribute.CStr(), "MotionT.y");

    // The old name of the compression flag.
    OldClipLayout compressedOld;
    compressedOld.version = 6;
    compressedOld.useCompression = true;
    // The layout stores the flag as "m_UseCompression". The reader can match it to the present
    // field only through the name table, so this read passes one while the others do not.
    AnimationClip* compressed = ReadClipGuided(compressedOld, GetOldFieldNameTable());
    EXPECT_TRUE(compressed->IsCompressed());
}

// A motion's length is its muscle clip's stop time less its start time; a
// clip without one has none.
TEST_F(AnimationClipTest, MotionLengthIsTheMuscleClipsStopLessItsStart)
{
    const Motion& bare = *NewClip();
    // A clip that was produced but never read has no muscle clip, and its length is 0 rather than
    // the 0 to 1 range GetRange reports.
    EXPECT_EQ(bare.GetLength(), 0.0f);

    AnimationClip* read = NewClip();
    ClipRecord record{read};
    std::vector<uint8_t> bytes = WriteClip(*m_Clip);
    BinaryReadTransfer transfer(bytes.data(), bytes.size(), 0, kMemTest);
    transfer.Transfer(record, "Base");
    // The getter returns a const pointer. The tests cast that away to set values directly in the
    // clip's own constant, which no setter offers here.
    ClipMuscleConstant* constant = const_cast<ClipMuscleConstant*>(read->GetMuscleClip());
    ASSERT_NE(constant, nullptr);
    constant->m_StartTime = 0.5f;
    constant->m_StopTime = 2.0f;
    // 2.0 - 0.5 = 1.5, asked for through the base class.
    EXPECT_EQ(static_cast<const Motion&>(*read).GetLength(), 1.5f);
}

TEST_F(AnimationClipTest, DamagedClipDataIsRefusedWithOneErrorNamingTheClip)
{
    m_Clip->SetName("Broken");
    const std::vector<uint8_t> intact = WriteClip(*m_Clip);
    // A stored muscle clip whose stream names curve 9 of 4.
    AnimationClip* source = NewClip();
    // The same name as m_Clip, since the expected error text names the clip and is built from what
    // the stream holds.
    source->SetName("Broken");
    ClipRecord record{source};
    {
        std::vector<uint8_t> bytes = intact;
        BinaryReadTransfer read(bytes.data(), bytes.size(), 0, kMemTest);
        read.Transfer(record, "Base");
    }
    ClipMuscleConstant* constant = const_cast<ClipMuscleConstant*>(source->GetMuscleClip());
    ASSERT_NE(constant, nullptr);
    Clip* clip = constant->m_Clip.Get();
    ASSERT_NE(clip, nullptr);
    // NewArray sets both the count and the data pointer of the stream, and takes the memory from
    // the clip's own allocator so that it belongs with the rest of the clip's data.
    uint32_t* words =
        NewArray(source->GetClipAllocator(), clip->m_StreamedClip.m_DataCount, clip->m_StreamedClip.m_Data, 7);
    // The third word is the curve index, 9. With curveCount set to 4, valid indices run from 0 to
    // 3.
    const uint32_t frame[7] = {0, 1, 9, 0, 0, 0, 0};
    std::copy(frame, frame + 7, words);
    clip->m_StreamedClip.curveCount = 4;
    // Four entries, as many as curveCount, so that the curve index is the one thing the load has
    // to object to.
    NewArray(source->GetClipAllocator(), constant->m_ValueArrayDeltaCount, constant->m_ValueArrayDelta, 4);
    const std::vector<uint8_t> damaged = WriteClip(*source);

    LogCapture log;
    // ReadClip also checks that every byte was consumed. The refused clip data must therefore
    // still be read through to its end, so that the fields after it keep their places.
    AnimationClip* read = ReadClip(damaged);
    const std::string expected =
        "The AnimationClip 'Broken' holds invalid clip data (a streamed key has curve index 9 of 4); it is loaded "
        "without it.";
    EXPECT_EQ(log.Count(expected), 1u);
    // A count of all messages, not just of the expected one: a single fault must not set off
    // further errors.
    EXPECT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(read->GetMuscleClip(), nullptr);
    EXPECT_EQ(read->GetMuscleClipSize(), 0u);

    // A stream that ends inside the muscle clip is refused as well (the
    // reader reports the short stream itself).
    LogCapture cutLog;
    // ReadClip cannot be used here, since its check that the stream ends exactly would be about
    // the wrong thing.
    AnimationClip* truncated = NewClip();
    const std::vector<uint8_t> cut(intact.begin(), intact.begin() + intact.size() / 2);
    BinaryReadTransfer readCut(cut.data(), cut.size(), 0, kMemTest);
    truncated->TransferBinaryRead(readCut);
    EXPECT_EQ(truncated->GetMuscleClip(), nullptr);
    // The name lies near the start of the stream and survives the cut at half its size, so the
    // error can still say 'Broken'. Just this message is counted, as the reader adds its own.
    EXPECT_EQ(cutLog.Count("The AnimationClip 'Broken' holds invalid clip data (the muscle clip does not fit its "
                           "data); it is loaded without it."),
              1u);
}

// A compressed clip's stored rotations.
struct CompressedClipLayout
{
    String name{"Packed", kMemTest};
    bool compressed = true;
    TransferVector<CompressedAnimationCurve> curves;

    static const char* GetTypeString() { return "AnimationClip"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(6);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(compressed, "m_Compressed");
        transfer.Align();
        transfer.Transfer(curves, "m_CompressedRotationCurves");
    }
};

TEST_F(AnimationClipTest, CompressedRotationsWhoseCountsDisagreeAreRefused)
{
    CompressedClipLayout stored;
    stored.curves.emplace_back();
    QuaternionCurve source;
    source.path = "Hips";
    const AnimationCurve curve = Line(0.0f, 0.0f, 1.0f, 1.0f);
    // Sets component 3, w, from a two-key curve and fills the others from the all-zero default.
    // The packed curve then holds two times and two rotations.
    SetComponentCurve(curve, 3, source.curve, Quaternionf(0.0f, 0.0f, 0.0f, 0.0f));
    stored.curves[0].CompressFrom(source);
    // The untouched layout is read first to prove that it loads, so the refusal below can only
    // come from the changed count.
    AnimationClip* intact = ReadClipGuided(stored);
    ASSERT_EQ(intact->GetRotationCurves().size(), 1u);
    EXPECT_STREQ(intact->GetRotationCurves()[0].path.CStr(), "Hips");

    // Claims three rotations for two key times. The curve must be dropped whole rather than loaded
    // with the keys that fit.
    stored.curves[0].m_Values.m_NumItems = 3;
    LogCapture log;
    AnimationClip* refused = ReadClipGuided(stored);
    EXPECT_TRUE(refused->GetRotationCurves().empty());
    EXPECT_EQ(log.Count("The AnimationClip 'Packed' holds invalid clip data (a compressed rotation curve's times, "
                        "rotations and slopes disagree); it is loaded without it."),
              1u);
}

TEST_F(AnimationClipTest, MotionSpeedQueriesReadTheMuscleClip)
{
    // Without a muscle clip the queries answer 0 and false instead of failing.
    EXPECT_EQ(m_Clip->GetAverageAngularSpeed(), 0.0f);
    EXPECT_FALSE(m_Clip->IsLooping());
    EXPECT_EQ(m_Clip->GetApparentSpeed(), 0.0f);
    AnimationClip* read = ReadClip(WriteClip(*m_Clip));
    ClipMuscleConstant* constant = const_cast<ClipMuscleConstant*>(read->GetMuscleClip());
    ASSERT_NE(constant, nullptr);
    // The vector (3, 0, 4) has length 5. Together with the angular speed of 2 set below, the clip
    // is expected to report an apparent speed of 10.
    constant->m_AverageSpeed = float3{3.0f, 0.0f, 4.0f, 0.0f};
    constant->m_AverageAngularSpeed = 2.0f;
    constant->m_LoopTime = true;
    const Motion& motion = *read;
    EXPECT_FLOAT_EQ(motion.GetApparentSpeed(), 10.0f);
    EXPECT_EQ(motion.GetAverageAngularSpeed(), 2.0f);
    EXPECT_TRUE(motion.IsLooping());
}

TEST(AnimationClipLoadingTest, AClipInASerializedFileLoadsThroughTheRegistry)
{
    // Paths starting with "mem:" need the memory handler, so it is acquired before anything is
    // written and released last. The registry is rebuilt so that no file entries from earlier
    // tests remain.
    GetFileSystem().AcquireMemoryHandler();
    DestroySerializedFileRegistry();
    CreateSerializedFileRegistry();
    {
        AnimationClip* clip = Object::Produce<AnimationClip>();
        clip->SetName("Idle");
        AnimationEvent event;
        event.time = 0.5f;
        event.functionName = "Blink";
        clip->SetEvents(&event, 1);
        SerializedFileWriter writer;
        writer.AddEngineObject(*clip, 1);
        // The clip is destroyed before Write runs, so the writer depends only on what
        // AddEngineObject took from it. It also means that the clip found later must have come
        // from the file.
        DestroyObjectInstance(clip);
        const std::vector<uint8_t> bytes = writer.Write().bytes;
        ASSERT_TRUE(WriteWholeFile(bytes.data(), bytes.size(), String("mem:/clips/idle.assets")));
    }
    SerializedFileRegistry& registry = GetSerializedFileRegistry();
    ASSERT_EQ(GetObjectLoader().LoadFileCompletely("mem:/clips/idle.assets"), 0);
    // The id 1 is the one given to AddEngineObject. The registry turns path and file id into the
    // instance id by which the loaded object is found.
    const int32_t id = registry.GetInstanceIDFromPathAndFileID(String("mem:/clips/idle.assets"), 1);
    AnimationClip* loaded = ObjectCast<AnimationClip>(Object::FindByInstanceID(id));
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->GetName(), "Idle");
    ASSERT_EQ(loaded->GetEvents().size(), 1u);
    EXPECT_STREQ(loaded->GetEvents()[0].functionName.CStr(), "Blink");
    // The one event at 0.5 does not shorten the clip: the stop is 1, the same as for a clip
    // without curves or events.
    EXPECT_EQ(loaded->GetRangeStop(), 1.0f);
    // These ids identify the classes in stored data, so changing one would stop existing files
    // from resolving to the right type.
    EXPECT_EQ(TypeOf<AnimationClip>()->persistentId, 74);
    EXPECT_EQ(TypeOf<AnimationClip>()->base, TypeOf<Motion>());
    EXPECT_EQ(TypeOf<Motion>()->persistentId, 207);
    DestroyObjectInstance(loaded);
    DestroySerializedFileRegistry();
    CreateSerializedFileRegistry();
    GetFileSystem().ReleaseMemoryHandler();
}
} // namespace

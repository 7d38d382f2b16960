/*
 * Turns raw fuzz bytes into controller, avatar or clip records, and builds small valid blobs of
 * the same kinds in memory. ReadFuzzAnimationRecord picks a reader from the first input byte and
 * hands it the record, whose Transfer then names each field in stored order. The builders work
 * apart from that path: they take the memory for their constants from the blob's or record's own
 * allocator and link the pieces through offset pointers, so what they build lives as long as that
 * allocator. Counts, indices and parent links are set to agree with one another, and an edit to
 * one array usually means an edit to its partners.
 */
#pragma once

// The stored forms the animation blob targets read: a controller's fields
// (size, blob, strings, clips and behaviour table) as an AnimatorController
// stores them, an avatar's, and a clip's fields; and the reader the targets
// share.

#include <cstring>
#include <new>
#include <type_traits>

#include "Runtime/AnimationData/AnimationCurves.h"
#include "Runtime/AnimationData/AnimationEvent.h"
#include "Runtime/AnimationData/ClipMuscleConstant.h"
#include "Runtime/AnimationData/ControllerBlob.h"
#include "Runtime/AnimationData/StateMachineBehaviourDescription.h"
#include "Runtime/AnimationData/GenericBinding.h"
#include "Runtime/AnimationEvaluation/AvatarConstant.h"
#include "Runtime/AnimationEvaluation/AvatarStringTable.h"
#include "Runtime/AnimationEvaluation/HumanSetup.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Serialize/OldFieldNames.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Serialize/TypeTree.h"
#include "Runtime/Foundation/Serialize/TransferVector.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Persistence/Serialize/EngineTypeConversions.h"

// The controller asset's stored fields after its name.
struct FuzzControllerRecord
{
    ControllerBlob blob;
    AvatarStringTable tos;
    DynamicArray<PPtr<Object>> clips{kMemSerialization};
    StateMachineBehaviourVectorDescription behaviourDescription;
    DynamicArray<PPtr<Object>> behaviours{kMemSerialization};
    bool multiThreaded = true;
    static const char* GetTypeString() { return "AnimatorController"; }
    // The order of the calls is the stored layout: the plain binary readers take the fields one
    // after another, while the type-tree reader can go by the names. Moving a line therefore
    // changes what a binary input means.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(5);
        blob.Transfer(transfer, "fuzz");
        transfer.Transfer(tos, "m_TOS");
        transfer.Transfer(clips, "m_AnimationClips");
        transfer.Transfer(behaviourDescription, "m_StateMachineBehaviourVectorDescription");
        transfer.Transfer(behaviours, "m_StateMachineBehaviours");
        transfer.Transfer(multiThreaded, "m_MultiThreadedStateMachine");
        // The bool before it takes a single byte, so the stream has to be brought back to its
        // alignment.
        transfer.Align();
    }
};

// A small valid controller: one layer, one state machine with two states and
// a transition, a 1D blend tree and one float parameter.
inline void BuildFuzzController(ControllerBlob& blob)
{
    // The size is set before anything is allocated; the root and every record below then come from
    // the blob.
    blob.SetControllerSize(1024);
    ControllerConstant* c = blob.GetOrCreateController();
    BlobAllocator& a = blob.GetAllocator();
    // The argument is a typed null pointer used only to deduce T and is never read. The object is
    // constructed in the allocator's memory, so nothing here deletes it.
    auto record = [&](auto* type)
    {
        using T = std::remove_pointer_t<decltype(type)>;
        return new (a.Allocate(sizeof(T), alignof(T))) T();
    };
    // The temporary wraps a count field and its pointer field, and Allocate fills both, which is
    // why the array can be indexed on the next line. The same pattern is used for every array
    // below.
    OffsetPtrArray<OffsetPtr<LayerConstant>>(c->m_LayerCount, c->m_LayerArray).Allocate(1, a);
    c->m_LayerArray[0].Set(record((LayerConstant*)nullptr));
    OffsetPtrArray<OffsetPtr<StateMachineConstant>>(c->m_StateMachineCount, c->m_StateMachineArray).Allocate(1, a);
    StateMachineConstant* machine = record((StateMachineConstant*)nullptr);
    c->m_StateMachineArray[0].Set(machine);
    OffsetPtrArray<OffsetPtr<StateConstant>>(machine->m_StateCount, machine->m_StateConstantArray).Allocate(2, a);
    for (uint32_t i = 0; i < 2; ++i)
        machine->m_StateConstantArray[i].Set(record((StateConstant*)nullptr));
    StateConstant* state = machine->m_StateConstantArray[0].Get();
    OffsetPtrArray<OffsetPtr<TransitionConstant>>(state->m_TransitionCount, state->m_TransitionConstantArray)
        .Allocate(1, a);
    state->m_TransitionConstantArray[0].Set(record((TransitionConstant*)nullptr));
    // State 0 leads to state 1, the last valid index with two states.
    state->m_TransitionConstantArray[0]->m_DestinationState = 1;
    OffsetPtrArray<OffsetPtr<BlendTreeConstant>>(state->m_BlendTreeCount, state->m_BlendTreeConstantArray)
        .Allocate(1, a);
    BlendTreeConstant* tree = record((BlendTreeConstant*)nullptr);
    state->m_BlendTreeConstantArray[0].Set(tree);
    OffsetPtrArray<OffsetPtr<BlendTreeNodeConstant>>(tree->m_NodeCount, tree->m_NodeArray).Allocate(1, a);
    tree->m_NodeArray[0].Set(record((BlendTreeNodeConstant*)nullptr));
    tree->m_NodeArray[0]->m_ClipID = 0;
    ValueArrayConstant* values = record((ValueArrayConstant*)nullptr);
    c->m_Values.Set(values);
    OffsetPtrArray<ValueConstant>(values->m_Count, values->m_ValueArray).Allocate(1, a);
    values->m_ValueArray[0] = ValueConstant{7, kFloatValueType, 0};
    // One float value is declared above, so the defaults get one float slot to match.
    ValueArray* defaults = record((ValueArray*)nullptr);
    c->m_DefaultValues.Set(defaults);
    OffsetPtrArray<float>(defaults->m_FloatCount, defaults->m_FloatValues).Allocate(1, a);
}

struct FuzzAvatarRecord
{
    AvatarBlob blob;
    AvatarStringTable tos;
    static const char* GetTypeString() { return "Avatar"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        blob.Transfer(transfer, "fuzz");
        transfer.Transfer(tos, "m_TOS");
    }
};

// A small valid human avatar: two avatar nodes, both in the human skeleton
// as Hips and Spine, the spine with muscle axes.
inline void BuildFuzzAvatar(AvatarBlob& blob)
{
    blob.SetAvatarSize(2048);
    AvatarConstant* avatar = blob.GetOrCreateAvatar();
    BlobAllocator& a = blob.GetAllocator();
    // Two nodes and no axes; the next line makes node 1 a child of node 0.
    Skeleton* skeleton = CreateSkeleton(2, 0, a);
    skeleton->m_Node.Get()[1].m_ParentId = 0;
    avatar->m_AvatarSkeleton.Set(skeleton);
    avatar->m_AvatarSkeletonPose.Set(CreateSkeletonPose(*skeleton, a));
    avatar->m_DefaultPose.Set(CreateSkeletonPose(*skeleton, a));
    Human* human = new (a.Allocate(sizeof(Human), alignof(Human))) Human();
    avatar->m_Human.Set(human);
    Skeleton* humanSkeleton = CreateSkeleton(2, 1, a);
    // The first 0 is the parent node, the second the index of the axes. CreateSkeleton was asked
    // for one set of axes, so 0 is the only valid index.
    humanSkeleton->m_Node.Get()[1] = Node{0, 0};
    human->m_Skeleton.Set(humanSkeleton);
    human->m_SkeletonPose.Set(CreateSkeletonPose(*humanSkeleton, a));
    human->m_HumanBoneIndex[kHips] = 0;
    human->m_HumanBoneIndex[kSpine] = 1;
    // The two arrays map avatar nodes to human nodes and back. Both skeletons hold the same two
    // nodes in the same order, so each map is the identity; with any other order the two would
    // have to be inverses of each other.
    OffsetPtrArray<int32_t> forward(avatar->m_HumanSkeletonIndexCount, avatar->m_HumanSkeletonIndexArray);
    forward.Allocate(2, a);
    OffsetPtrArray<int32_t> reverse(avatar->m_HumanSkeletonReverseIndexCount, avatar->m_HumanSkeletonReverseIndexArray);
    reverse.Allocate(2, a);
    for (int32_t i = 0; i < 2; ++i)
        forward[i] = reverse[i] = i;
}

// A whole human avatar: node 0 the root, node 1 + b body bone b under its
// model parent, every bone with axes set up on a spread-out pose, so that
// the avatar passes reach every kernel.
inline void BuildFuzzHumanAvatar(AvatarBlob& blob)
{
    blob.SetAvatarSize(16384);
    BlobAllocator& a = blob.GetAllocator();
    // Node 0 is the root and belongs to no bone, hence the one extra node and the + 1 on every
    // bone index below.
    const uint32_t count = 1 + kHumanBoneCount;
    Skeleton* skeleton = CreateSkeleton(count, 0, a);
    Skeleton* humanSkeleton = CreateSkeleton(count, kHumanBoneCount, a);
    SkeletonPose* pose = CreateSkeletonPose(*skeleton, a);
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
    {
        const int32_t parent = GetHumanParentBone(bone);
        // A bone with no parent hangs from the root at node 0. Otherwise the parent's bone index
        // is shifted like the bone's own: bone 5 under bone 3 would be node 6 with parent 4. The
        // -1 means no axes, as this skeleton was created with none.
        const Node node{parent == -1 ? 0 : parent + 1, -1};
        skeleton->m_Node.Get()[bone + 1] = node;
        // The same parent, but with axes: the human skeleton has one set per bone, so the bone
        // number is the index.
        humanSkeleton->m_Node.Get()[bone + 1] = Node{node.m_ParentId, bone};
        // A bone's node carries the same ID in both skeletons, and no two bones share one: bone 3
        // gets 103 in each.
        skeleton->m_ID.Get()[bone + 1] = humanSkeleton->m_ID.Get()[bone + 1] = uint32_t(100 + bone);
        const float side = (bone % 2 == 1) ? -1.0f : 1.0f;
        // Odd bones go to negative x and even ones to positive, and z grows with the bone number:
        // bone 5 sits at (-0.1, 0.2, 0.05) from its parent unless it is the hips. As y is at least
        // 0.2, no bone has zero length.
        pose->m_X.Get()[bone + 1].t = float3{0.1f * side, bone == kHips ? 1.0f : 0.2f, 0.01f * float(bone), 0};
    }
    // The loop starts at node 1, so the root is set here, with neither parent nor axes.
    skeleton->m_Node.Get()[0] = humanSkeleton->m_Node.Get()[0] = Node{-1, -1};
    SkeletonPose* reference = CreateSkeletonPose(*humanSkeleton, a);
    SkeletonPose* global = CreateSkeletonPose(*skeleton, a);
    // Needs the finished parents and local pose from above; the axes and the colliders are then
    // set up from the global pose it fills.
    LocalToGlobalPose(*skeleton, *pose, *global);
    Human* human = CreateHuman(humanSkeleton, reference, 0, kHumanBoneCount, a);
    // Every bone is mapped to its node before the setup calls below receive the human, so none
    // counts as missing.
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
        human->m_HumanBoneIndex[bone] = bone + 1;
    RedistributeMissingBoneMasses(*human);
    SetupHumanAxes(*human, *global);
    SetupHumanColliders(*human, *global);
    // The default pose is a copy with its own memory, so the avatar does not refer to one pose
    // twice.
    SkeletonPose* defaults = CreateSkeletonPose(*skeleton, a);
    CopySkeletonPose(*pose, *defaults);
    AvatarConstant* avatar = CreateAvatarConstant(skeleton, pose, defaults, human, nullptr, -1, xform(), a);
    // Here the avatar constant is made last, from finished parts, so the blob adopts it instead of
    // creating an empty one first. The size is the one given to SetAvatarSize at the top.
    blob.Adopt(avatar, 16384);
}

// The stored form the animation clip target reads: an AnimationClip's
// fields after its name, the curve lists, the muscle clip blob, the bindings
// and the events.
struct FuzzClipRecord
{
    bool legacy = false;
    bool compressed = false;
    bool highQuality = true;
    TransferVector<QuaternionCurve> rotations;
    TransferVector<CompressedAnimationCurve> compressedRotations;
    TransferVector<Vector3Curve> euler, positions, scales;
    TransferVector<FloatCurve> floats;
    TransferVector<PPtrCurve> references;
    float sampleRate = 60.0f;
    int32_t wrapMode = 0;
    AABB bounds;
    uint32_t muscleClipSize = 0;
    // Points into memory from the allocator below and is not deleted by the record. It stays null
    // until a blob has been read or built.
    ClipMuscleConstant* muscleClip = nullptr;
    ChainedBlockAllocator allocator;
    AnimationClipBindingConstant bindings;
    TransferVector<AnimationEvent> events;
    // Keeps TransferBlob's result, as Transfer itself returns nothing and goes on to the bindings
    // and events either way. ReadFuzzAnimationRecord does not look at it, so its true says nothing
    // about the muscle clip.
    bool blobRead = false;

    static const char* GetTypeString() { return "AnimationClip"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(6);
        transfer.Transfer(legacy, "m_Legacy");
        transfer.Transfer(compressed, "m_Compressed");
        transfer.Transfer(highQuality, "m_UseHighQualityCurve");
        // Three one-byte bools come before this, which leaves the stream one byte short of a
        // four-byte boundary.
        transfer.Align();
        transfer.Transfer(rotations, "m_RotationCurves");
        transfer.Transfer(compressedRotations, "m_CompressedRotationCurves");
        transfer.Transfer(euler, "m_EulerCurves");
        transfer.Transfer(positions, "m_PositionCurves");
        transfer.Transfer(scales, "m_ScaleCurves");
        transfer.Transfer(floats, "m_FloatCurves");
        transfer.Transfer(references, "m_PPtrCurves");
        transfer.Transfer(sampleRate, "m_SampleRate");
        transfer.Transfer(wrapMode, "m_WrapMode");
        transfer.Transfer(bounds, "m_Bounds");
        blobRead = TransferBlob(transfer, muscleClip, "m_MuscleClip", muscleClipSize, "m_MuscleClipSize", allocator);
        transfer.Transfer(bindings, "m_ClipBindingConstant");
        transfer.Transfer(events, "m_Events");
    }
};

// A small valid clip: one compressed rotation curve, a float curve, and a
// muscle clip of two streamed, one dense and one constant curve.
inline void BuildFuzzClip(FuzzClipRecord& record)
{
    record.compressed = true;
    QuaternionCurve rotation;
    rotation.path.Assign("Hips");
    KeyframeQuat keys[2];
    keys[0].value = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    keys[1].time = 1.0f;
    // A unit quaternion, as 0.6 squared plus 0.8 squared is 1: a turn of about 74 degrees around
    // y.
    keys[1].value = Quaternionf(0.0f, 0.6f, 0.0f, 0.8f);
    rotation.curve.AssignKeys(keys, keys + 2);
    record.compressedRotations.resize(1);
    // The plain curve is a local that serves as the source; the record keeps just the compressed
    // form, and its rotations list stays empty.
    record.compressedRotations[0].CompressFrom(rotation);
    record.floats.resize(1);
    record.floats[0].attribute.Assign("m_Alpha");
    Keyframe key(0.5f, 1.0f);
    record.floats[0].curve.AssignKeys(&key, &key + 1);
    // This is also the size Transfer passes along with the muscle clip pointer. The memory is
    // reserved before the first allocation from it.
    record.muscleClipSize = 1024;
    BlobAllocator& a = record.allocator;
    record.allocator.Reserve(record.muscleClipSize);
    record.muscleClip = new (a.Allocate(sizeof(ClipMuscleConstant), alignof(ClipMuscleConstant))) ClipMuscleConstant();
    Clip* clip = new (a.Allocate(sizeof(Clip), alignof(Clip))) Clip();
    record.muscleClip->m_Clip.Set(clip);
    const float frameTimes[2] = {0.0f, 1.0e30f};
    OffsetPtrArray<uint32_t> stream(clip->m_StreamedClip.m_DataCount, clip->m_StreamedClip.m_Data);
    // Two frames of seven words: a two-word head with the time and a key count of 1, then a
    // five-word key with the curve index and four coefficients.
    stream.Allocate(2 * (2 + 5), a);
    for (uint32_t f = 0; f < 2; ++f)
    {
        // For f = 1 the frame starts at word 7, its curve index is in word 9 and its last
        // coefficient in word 13. Floats go in through memcpy because the stream is an array of
        // uint32_t and needs their bits, not a converted value. The other three coefficients are
        // not written here.
        uint32_t* frame = stream.Data() + f * 7;
        std::memcpy(&frame[0], &frameTimes[f], 4);
        frame[1] = 1;
        frame[2] = f;
        const float c3 = 2.0f;
        std::memcpy(&frame[6], &c3, 4);
    }
    clip->m_StreamedClip.curveCount = 2;
    clip->m_DenseClip.m_FrameCount = 2;
    clip->m_DenseClip.m_CurveCount = 1;
    clip->m_DenseClip.m_SampleRate = 30.0f;
    // One sample per frame and curve: 2 x 1 = 2.
    OffsetPtrArray<float>(clip->m_DenseClip.m_SampleArrayCount, clip->m_DenseClip.m_SampleArray).Allocate(2, a);
    OffsetPtrArray<float>(clip->m_ConstantClip.m_DataCount, clip->m_ConstantClip.m_Data).Allocate(1, a);
    // One delta per curve over all three kinds: two streamed, one dense and one constant make 4.
    OffsetPtrArray<ValueDelta>(record.muscleClip->m_ValueArrayDeltaCount, record.muscleClip->m_ValueArrayDelta)
        .Allocate(4, a);
    // With four curves, 3 is the highest index that can be used.
    record.muscleClip->m_IndexArray[7] = 3;
    GenericBinding binding;
    binding.typeID = kTransformPersistentTypeId;
    binding.attribute = kBindTransformPosition;
    record.bindings.genericBindings.PushBack(binding);
    record.events.resize(1);
    record.events[0].functionName.Assign("Step");
}

// Reads a record from a fuzz input. The first byte picks the reader: 0
// binary, 1 byte-swapped binary, 2 and 3 the type-tree-guided reader (little-
// and big-endian), whose input then starts with a stored type tree (blob
// form). False for an empty input or a type tree that does not read.
template <class Record> bool ReadFuzzAnimationRecord(const uint8_t* data, size_t size, Record& record)
{
    // The comma expression runs both registrations once, before the first read. A static in a
    // function template exists per instantiation, so they run once for each Record type, not once
    // for the program.
    static const bool s_Registered =
        (RegisterTypeTreeConversions(), AddAnimationFieldRenames(*GetOldFieldNameTable()), true);
    (void)s_Registered;
    // Has to come before data[0] is read.
    if (size == 0)
        return false;
    // Only the low two bits count, so every byte value selects a reader: 7 gives mode 3 and 252
    // gives mode 0.
    const uint8_t mode = data[0] & 3;
    const uint8_t* position = data + 1;
    const uint8_t* end = data + size;
    if (mode < 2)
    {
        // An input of just the mode byte gives length 0, and the reader still runs on it.
        const size_t length = size_t(end - position);
        if (mode == 0)
        {
            BinaryReadTransfer read(position, length, 0, kMemSerialization);
            read.Transfer(record, "Base");
        }
        else
        {
            SwappedBinaryReadTransfer read(position, length, 0, kMemSerialization);
            read.Transfer(record, "Base");
        }
        // True means that the reader ran, not that the input held every field.
        return true;
    }
    TypeTree tree(kMemSerialization);
    // The root is looked at only after a successful read. ReadBlob gets the same arguments in
    // modes 2 and 3; the mode changes the byte order of the data after the tree, not of the tree
    // itself.
    if (!tree.ReadBlob(position, end, false) || tree.Root().IsEmpty())
        return false;
    // What is left after the type tree, counted from where ReadBlob leaves position.
    const uint64_t dataSize = uint64_t(end - position);
    BlockArrayCacheReader cache(position, dataSize);
    // Declared after the tree and the cache it works from, so it is destroyed before them. The
    // type tree and the cache must both be set before Transfer starts reading.
    TypeTreeReadTransfer read;
    read.SetupReadTypeTree(tree.Root(), 0, dataSize, mode == 3 ? kTransferOptionSwapEndian : 0u, kMemSerialization);
    read.GetCachedReader().InitRead(cache, 0, dataSize);
    read.Transfer(record, "Base");
    return true;
}

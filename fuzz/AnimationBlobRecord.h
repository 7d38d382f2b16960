#pragma once

// The stored form the animation blob target reads: a controller's size and
// blob, as an AnimatorController stores them.

#include <type_traits>

#include "Runtime/Animation/Data/ControllerBlob.h"
#include "Runtime/Animation/Evaluation/AvatarConstant.h"

struct FuzzControllerRecord
{
    ControllerBlob blob;
    static const char* GetTypeString() { return "AnimatorController"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { blob.Transfer(transfer, "fuzz"); }
};

// A small valid controller: one layer, one state machine with two states and
// a transition, a 1D blend tree and one float parameter.
inline void BuildFuzzController(ControllerBlob& blob)
{
    blob.SetControllerSize(1024);
    ControllerConstant* c = blob.GetOrCreateController();
    BlobAllocator& a = blob.GetAllocator();
    auto record = [&](auto* type)
    {
        using T = std::remove_pointer_t<decltype(type)>;
        return new (a.Allocate(sizeof(T), alignof(T))) T();
    };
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
    ValueArray* defaults = record((ValueArray*)nullptr);
    c->m_DefaultValues.Set(defaults);
    OffsetPtrArray<float>(defaults->m_FloatCount, defaults->m_FloatValues).Allocate(1, a);
}

struct FuzzAvatarRecord
{
    AvatarBlob blob;
    static const char* GetTypeString() { return "Avatar"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { blob.Transfer(transfer, "fuzz"); }
};

// A small valid human avatar: two avatar nodes, both in the human skeleton
// as Hips and Spine, the spine with muscle axes.
inline void BuildFuzzAvatar(AvatarBlob& blob)
{
    blob.SetAvatarSize(2048);
    AvatarConstant* avatar = blob.GetOrCreateAvatar();
    BlobAllocator& a = blob.GetAllocator();
    Skeleton* skeleton = CreateSkeleton(2, 0, a);
    skeleton->m_Node.Get()[1].m_ParentId = 0;
    avatar->m_AvatarSkeleton.Set(skeleton);
    avatar->m_AvatarSkeletonPose.Set(CreateSkeletonPose(*skeleton, a));
    avatar->m_DefaultPose.Set(CreateSkeletonPose(*skeleton, a));
    Human* human = new (a.Allocate(sizeof(Human), alignof(Human))) Human();
    avatar->m_Human.Set(human);
    Skeleton* humanSkeleton = CreateSkeleton(2, 1, a);
    humanSkeleton->m_Node.Get()[1] = Node{0, 0};
    human->m_Skeleton.Set(humanSkeleton);
    human->m_SkeletonPose.Set(CreateSkeletonPose(*humanSkeleton, a));
    human->m_HumanBoneIndex[kHips] = 0;
    human->m_HumanBoneIndex[kSpine] = 1;
    OffsetPtrArray<int32_t> forward(avatar->m_HumanSkeletonIndexCount, avatar->m_HumanSkeletonIndexArray);
    forward.Allocate(2, a);
    OffsetPtrArray<int32_t> reverse(avatar->m_HumanSkeletonReverseIndexCount, avatar->m_HumanSkeletonReverseIndexArray);
    reverse.Allocate(2, a);
    for (int32_t i = 0; i < 2; ++i)
        forward[i] = reverse[i] = i;
}

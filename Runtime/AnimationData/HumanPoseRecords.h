/*
 * Holds the humanoid pose as nested fixed-size records, each transferring its fields in stored
 * order. A HumanPose contains its goals and both hands by value, so one Transfer call on it
 * reaches the whole pose, and there are no counts or pointers to keep in step.
 */
#pragma once

#include "Runtime/AnimationData/AnimationMath.h"
#include "Runtime/AnimationData/BlobTransfer.h"

// The skeleton-independent humanoid pose and its parts. Sizes of the fixed
// human model: 4 limb goals, 55 body muscles, 20 finger muscles per hand,
// 8 bone translations.
constexpr size_t kHumanGoalCount = 4;
// With 20 more in each hand, a full pose has 55 + 2 * 20 = 95 muscle values.
constexpr size_t kHumanMuscleCount = 55;
constexpr size_t kHandMuscleCount = 20;
constexpr size_t kHumanTranslationCount = 8;

// The alignment also rounds the size up to a multiple of 16, so neighbouring goals in an array all
// start on a 16-byte boundary.
struct alignas(16) HumanGoal
{
    xform m_X;
    float m_WeightT = 0.0f;
    float m_WeightR = 0.0f;
    float3 m_HintT;
    float m_HintWeightT = 0.0f;

    static const char* GetTypeString() { return "HumanGoal"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_X, "m_X");
        transfer.Transfer(m_WeightT, "m_WeightT");
        transfer.Transfer(m_WeightR, "m_WeightR");
        transfer.Transfer(m_HintT, "m_HintT");
        transfer.Transfer(m_HintWeightT, "m_HintWeightT");
    }
};

struct alignas(16) HandPose
{
    xform m_GrabX;
    // Sized by the constant, so changing kHandMuscleCount changes the stored layout of both hands.
    StaticVector<float, kHandMuscleCount> m_DoFArray;
    float m_Override = 0.0f;
    float m_CloseOpen = 0.0f;
    float m_InOut = 0.0f;
    float m_Grab = 0.0f;

    static const char* GetTypeString() { return "HandPose"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_GrabX, "m_GrabX");
        TransferStaticVector(transfer, m_DoFArray, "m_DoFArray");
        transfer.Transfer(m_Override, "m_Override");
        transfer.Transfer(m_CloseOpen, "m_CloseOpen");
        transfer.Transfer(m_InOut, "m_InOut");
        transfer.Transfer(m_Grab, "m_Grab");
    }
};

// A new pose is the initialised pose: identity transforms, everything else 0.
struct alignas(16) HumanPose
{
    xform m_RootX;
    float3 m_LookAtPosition;
    float4 m_LookAtWeight;
    // Goals are whole records, so each element is transferred through HumanGoal's own Transfer.
    StaticVector<HumanGoal, kHumanGoalCount> m_GoalArray;
    HandPose m_LeftHandPose;
    HandPose m_RightHandPose;
    StaticVector<float, kHumanMuscleCount> m_DoFArray;
    StaticVector<float3, kHumanTranslationCount> m_TDoFArray;

    static const char* GetTypeString() { return "HumanPose"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_RootX, "m_RootX");
        transfer.Transfer(m_LookAtPosition, "m_LookAtPosition");
        transfer.Transfer(m_LookAtWeight, "m_LookAtWeight");
        TransferStaticVector(transfer, m_GoalArray, "m_GoalArray");
        transfer.Transfer(m_LeftHandPose, "m_LeftHandPose");
        transfer.Transfer(m_RightHandPose, "m_RightHandPose");
        TransferStaticVector(transfer, m_DoFArray, "m_DoFArray");
        TransferStaticVector(transfer, m_TDoFArray, "m_TDoFArray");
    }
};

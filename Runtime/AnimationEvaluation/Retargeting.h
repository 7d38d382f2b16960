#pragma once

#include "Runtime/AnimationData/HumanPoseRecords.h"
#include "Runtime/AnimationEvaluation/HumanDescription.h"

// Retargeting between poses of a human skeleton and the skeleton-free human
// pose. Every pose passed is a pose of the human's skeleton, owned by the
// caller; nothing is allocated. A human that fails HasRequiredHumanBones
// (a malformed avatar) is left alone: the calls return without touching
// their outputs.

// The human has a skeleton, every required body bone, and each bone below
// the nearest present bone above it in the body model (the chains the
// kernels walk).
bool HasRequiredHumanBones(const Human& human);

float3 HumanBoneMassPoint(const Human& human, const SkeletonPose& globalPose, int32_t bone);
float3 HumanCenterOfMass(const Human& human, const SkeletonPose& globalPose);
float4 HumanBodyRotation(const Human& human, const SkeletonPose& globalPose);
float4 QuaternionFromAxes(const float3& x, const float3& y, const float3& z);
// The foot's axes length: its height above the ground of the reference pose.
float GetFootBottomHeight(const Human& human, bool left);

// The eight bone translations against their reference offsets, from a
// global pose; and the way back into a local pose.
void GetHumanTranslations(const Human& human, const SkeletonPose& globalPose, const float3* referenceTranslations,
                          float3* translations);
void SetHumanTranslations(const Human& human, const float3* translations, SkeletonPose& localPose,
                          SkeletonPose& globalScratch);

void RetargetSkeletonToHumanPose(const Human& human, const SkeletonPose& localIn, HumanPose& pose,
                                 SkeletonPose& globalIn, SkeletonPose& globalWork, SkeletonPose& localWork,
                                 SkeletonPose& scratch, const float3* referenceTranslations);
void RetargetHumanPoseToSkeleton(const Human& human, const HumanPose& humanPose, const HumanPose* musclePose,
                                 const xform& rootX, HumanPose& workPose, SkeletonPose& localOut,
                                 SkeletonPose& globalOut);
void DistributeLimbTwists(const Human& human, SkeletonPose& localPose, SkeletonPose& globalScratch);

// The iterations of the retargeting, also used by the IK pass. Angles in degrees.
void TransferMidJointBend(const Human& human, int32_t topBone, int32_t middleBone, float threshold, int32_t iterations,
                          SkeletonPose& localPose, SkeletonPose& globalScratch);
void TransferEndTwist(const Human& human, int32_t middleBone, int32_t endBone, float threshold, int32_t iterations,
                      SkeletonPose& localPose, SkeletonPose& globalScratch);
void ScaleBoneTwist(const Human& human, int32_t bone, int32_t child, float factor, SkeletonPose& localPose,
                    SkeletonPose& globalScratch);

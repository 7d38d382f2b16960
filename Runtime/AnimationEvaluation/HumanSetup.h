#pragma once

#include "Runtime/AnimationData/BlobAllocator.h"
#include "Runtime/AnimationEvaluation/HumanDescription.h"

// Finishing a Human record for a mapped human skeleton: the defaults, the
// body measure and the axes of every bone, the masses of missing bones and
// one collider per present bone.
void InitHuman(Human& human);
// Null when the allocator refuses.
Human* CreateHuman(Skeleton* skeleton, SkeletonPose* referencePose, uint32_t handleCount, uint32_t colliderCount,
                   BlobAllocator& allocator);
void InitHand(Hand& hand);
Hand* CreateHand(BlobAllocator& allocator);

// globalPose: the global reference pose of the human skeleton.
void SetupHumanAxes(Human& human, const SkeletonPose& globalPose);
void SetupHandAxes(const Hand& hand, const SkeletonPose& globalPose, Skeleton& skeleton, bool isLeft);
void RedistributeMissingBoneMasses(Human& human);
void SetupHumanColliders(Human& human, const SkeletonPose& globalPose);

#pragma once

#include "Runtime/Animation/Animator/AnimationModuleInterface.h"

class Animator;
struct AnimatorSkeletonPose;

// A skinning job's view of an Animator's pose: the matrices of its last
// evaluation (its avatar's default pose before the first); nothing without
// an optimised pose. The root is the given skeleton node.
class AnimatorPoseSource final : public SkeletonPoseSource
{
public:
    AnimatorPoseSource(const Animator& animator, int32_t rootNode) : m_Animator(animator), m_RootNode(rootNode) {}
    bool AcquirePose(SkeletonPoseMatrices& pose) override;
    void ReleasePose() override;
    // Whether a pose was handed out.
    bool WasPosed() const { return m_Posed; }

private:
    const Animator& m_Animator;
    int32_t m_RootNode;
    bool m_Posed = false;
};

// Makes the Animator the skinned renderers' source of bone matrices (the
// area's start-up installs it).
void InstallAnimatorSkinning();

/*
 * Keeps the playables bound to an Animator and routes the calls of animation outputs to it.
 * Outputs know an Animator by instance id, so s_OutputTarget looks the id up on each call and
 * drops the binding calls when no Animator is found. Binding changes do no rebuilding here: they
 * set m_RebindPending, which stays set until ClearRebindPending.
 */
#include "Runtime/Animation/Animator.h"

#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Playables/AnimationPlayableOutput.h"

Animator::Animator(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

void Animator::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<Animator>(registry, {95, "Animator"});
}

void Animator::AddBoundPlayable(Playable* playable, int32_t port)
{
    if (playable == nullptr)
        return;
    // Pairs are not checked for duplicates: one added twice has two entries and needs two
    // removals.
    m_BoundPlayables.PushBack(BoundPlayable{playable, port});
    m_RebindPending = true;
}

void Animator::RemoveBoundPlayable(Playable* playable, int32_t port)
{
    for (size_t i = 0; i < m_BoundPlayables.Size(); ++i)
        if (m_BoundPlayables[i].playable == playable && m_BoundPlayables[i].port == port)
        {
            // Closes the gap by moving later entries down, which keeps their order: removing b
            // from a, b, c moves c to index 1, then the size drops to 2.
            for (size_t j = i + 1; j < m_BoundPlayables.Size(); ++j)
                m_BoundPlayables[j - 1] = m_BoundPlayables[j];
            m_BoundPlayables.Resize(m_BoundPlayables.Size() - 1);
            m_RebindPending = true;
            return;
        }
}

void Animator::OnSourcePlayableChanged(Playable*, int32_t)
{
    // The arguments are not needed, since one flag covers all the bound playables.
    m_RebindPending = true;
}

namespace
{
Animator* FindAnimator(int32_t instanceID)
{
    // Id 0 stands for no object and skips the lookup.
    return instanceID != 0 ? ObjectCast<Animator>(Object::FindByInstanceID(instanceID)) : nullptr;
}

// Animation outputs reach their Animator by instance id. The Animator's two
// passes over the playable tree are not part of this component yet: they do
// nothing.
class AnimatorOutputTarget final : public AnimationOutputTargetInterface
{
public:
    bool TargetExists(int32_t animator) override { return FindAnimator(animator) != nullptr; }
    int32_t GetUpdateMode(int32_t animator) override
    {
        Animator* target = FindAnimator(animator);
        // An id without an Animator reads as the normal mode, so the caller still gets a valid
        // value.
        return target != nullptr ? target->GetUpdateMode() : Animator::kUpdateNormal;
    }
    void AddBoundPlayable(int32_t animator, Playable* playable, int32_t port) override
    {
        if (Animator* target = FindAnimator(animator))
            target->AddBoundPlayable(playable, port);
    }
    void RemoveBoundPlayable(int32_t animator, Playable* playable, int32_t port) override
    {
        if (Animator* target = FindAnimator(animator))
            target->RemoveBoundPlayable(playable, port);
    }
    void OnSourcePlayableChanged(int32_t animator, Playable* playable, int32_t port) override
    {
        if (Animator* target = FindAnimator(animator))
            target->OnSourcePlayableChanged(playable, port);
    }
    void StatePass(const DynamicArray<PlayableOutput*>&) override {}
    void EvaluationPass(const DynamicArray<PlayableOutput*>&) override {}
};

// The seam is given this object's address, so it needs static storage. It holds no state of its
// own.
AnimatorOutputTarget s_OutputTarget;
} // namespace

void InstallAnimatorOutputTarget()
{
    AnimationOutputTargetSeam().Install(&s_OutputTarget);
}

// Culling of the legacy Animation by the visibility of the renderers under
// it: with culling type BasedOnRenderers the component stays out of the
// update lists while none of them is visible.
#include "Runtime/Animation/Legacy/Animation.h"
#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Renderers/Renderer.h"

// Walks the subtree depth first and takes at most one renderer per GameObject, the one
// FindComponent returns. It appends without looking for duplicates, so m_Renderers has to be
// emptied first, as RegisterRenderersOfOwnTransform does.
void Animation::RegisterVisibilityCallbacks(Transform& transform)
{
    if (GameObject* go = transform.GetGameObject())
        if (Renderer* renderer = go->FindComponent<Renderer>())
        {
            m_Renderers.PushBack(renderer);
            renderer->AddObserver(&Animation::OnRendererVisibilityEvent, this);
        }
    for (Transform* child : transform.GetChildren())
        RegisterVisibilityCallbacks(*child);
}

void Animation::UnregisterVisibilityCallbacks()
{
    for (Renderer* renderer : m_Renderers)
        renderer->RemoveObserver(&Animation::OnRendererVisibilityEvent, this);
    m_Renderers.Clear();
}

void Animation::JoinAndCatchUp()
{
    if (!IsPlayModeActive())
        return;
    // A null next pointer means the node is in no list. Comparing it before and after the join
    // singles out a fresh join, which is then updated at the current time straight away instead of
    // showing the pose it had when culled.
    const bool wasListed = m_UpdateNode.next != nullptr;
    JoinUpdateList();
    if (!wasListed && m_UpdateNode.next != nullptr)
        if (const TimeManager* timeManager = GetTimeManager())
            UpdateAnimation(timeManager->GetCurTime());
}

bool Animation::AnyRegisteredRendererVisible() const
{
    for (const Renderer* renderer : m_Renderers)
        if (renderer->IsVisibleInScene())
            return true;
    return false;
}

void Animation::RegisterRenderersOfOwnTransform()
{
    UnregisterVisibilityCallbacks();
    if (Transform* transform = GetTransform())
        RegisterVisibilityCallbacks(*transform);
    m_Visible = AnyRegisteredRendererVisible();
}

void Animation::CheckRendererVisibleState()
{
    m_Visible = AnyRegisteredRendererVisible();
    JoinAndCatchUp();
}

void Animation::OnRendererVisibilityEvent(void* userData, Object* object, int eventType)
{
    Animation& animation = *static_cast<Animation*>(userData);
    switch (eventType)
    {
    case kObjectEventBecameVisible:
        // One visible renderer is enough, so this case needs no scan; losing one does, since
        // others may still be visible.
        animation.m_Visible = true;
        animation.JoinAndCatchUp();
        break;
    case kObjectEventBecameInvisible:
        animation.CheckRendererVisibleState();
        break;
    case kObjectEventWillBeDestroyed:
    {
        DynamicArray<Renderer*>& renderers = animation.m_Renderers;
        for (size_t i = 0; i < renderers.Size(); ++i)
            if (renderers[i] == object)
            {
                // The order of the list carries no meaning, so the last entry fills the gap. The
                // entry must go before the recheck below, or the dying renderer would be asked for
                // its visibility.
                renderers[i] = renderers[renderers.Size() - 1];
                renderers.PopBack();
                break;
            }
        animation.CheckRendererVisibleState();
        break;
    }
    default:
        break;
    }
}

void Animation::RegisterFromOwnTransform()
{
    RegisterRenderersOfOwnTransform();
    CheckRendererVisibleState();
}

void Animation::SetCullingType(int32_t type)
{
    if (type == 2 || type == 3)
        type = kCullingBasedOnRenderers;
    // The old type's hooks are undone before the new type is stored. Setting BasedOnRenderers
    // again therefore rebuilds the renderer list from the current hierarchy.
    if (m_CullingType == kCullingBasedOnRenderers)
        UnregisterVisibilityCallbacks();
    else if (m_CullingType == kCullingAlwaysAnimate)
        LeaveUpdateList();
    m_CullingType = type;
    if (type == kCullingBasedOnRenderers)
    {
        // With no states yet, registration is left to BuildAnimationStates.
        if (!m_States.Empty())
            RegisterFromOwnTransform();
    }
    else if (type == kCullingAlwaysAnimate && m_UpdateNode.next == nullptr)
        JoinUpdateList();
}

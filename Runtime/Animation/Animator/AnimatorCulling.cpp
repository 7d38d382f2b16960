// Visibility culling of the Animator by the renderers below it: with culling
// modes 1 and 2 it watches every renderer of its hierarchy and is visible
// while one of them is.
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Renderers/Renderer.h"

namespace
{
// The watch list holds instance IDs instead of pointers, so callers must expect null here and skip
// an entry that no longer resolves.
Renderer* ResolveRenderer(int32_t id)
{
    return PPtr<Renderer>::FromInstanceID(id).Resolve();
}
} // namespace

// Walks the hierarchy depth first and appends without looking for duplicates, so the list must be
// empty when the walk starts from the root.
void Animator::WatchRenderers(Transform& transform)
{
    if (GameObject* gameObject = transform.GetGameObject())
        if (Renderer* renderer = gameObject->FindComponent<Renderer>())
        {
            m_CullingRenderers.PushBack(renderer->GetInstanceID());
            renderer->AddObserver(&Animator::OnCullingRendererEvent, this);
        }
    for (Transform* child : transform.GetChildren())
        WatchRenderers(*child);
}

void Animator::UnwatchRenderers()
{
    for (int32_t id : m_CullingRenderers)
        if (Renderer* renderer = ResolveRenderer(id))
            renderer->RemoveObserver(&Animator::OnCullingRendererEvent, this);
    m_CullingRenderers.Clear();
}

void Animator::RewatchRenderers()
{
    // Runs for every culling mode: without it, old observers would stay registered and the new
    // walk would list the same renderers twice.
    UnwatchRenderers();
    if (m_CullingMode == kCullAlwaysAnimate)
    {
        m_Visible = true;
        return;
    }
    if (Transform* transform = GetGameObject() != nullptr ? GetTransform() : nullptr)
        WatchRenderers(*transform);
    // An empty list gives false, so an Animator that culls and has no renderer below it counts as
    // not visible.
    m_Visible = IsAnyCullingRendererVisible();
}

void Animator::RemoveCullingRenderer(Renderer* renderer)
{
    const int32_t id = renderer != nullptr ? renderer->GetInstanceID() : 0;
    for (size_t i = 0; i < m_CullingRenderers.Size(); ++i)
        if (m_CullingRenderers[i] == id)
        {
            // Off its observers too: a renderer out of the list is never
            // unwatched later.
            renderer->RemoveObserver(&Animator::OnCullingRendererEvent, this);
            // The last entry fills the gap: removing 5 from {5, 8, 9} leaves {9, 8}. Order is free
            // to change because the list is only scanned as a whole.
            m_CullingRenderers[i] = m_CullingRenderers[m_CullingRenderers.Size() - 1];
            m_CullingRenderers.PopBack();
            return;
        }
}

bool Animator::IsAnyCullingRendererVisible() const
{
    for (int32_t id : m_CullingRenderers)
        if (const Renderer* renderer = ResolveRenderer(id))
            if (renderer->IsInScene() && renderer->IsVisibleInScene())
                return true;
    return false;
}

void Animator::OnCullingRendererEvent(void* userData, Object* object, int eventType)
{
    Animator& animator = *static_cast<Animator*>(userData);
    switch (eventType)
    {
    case kObjectEventBecameVisible:
        // One visible renderer is enough, so no scan is needed, and an Animator already visible is
        // left alone.
        if (!animator.m_Visible)
            animator.SetVisible(true);
        break;
    case kObjectEventBecameInvisible:
        // Other renderers may still be in view: when one of two visible ones disappears, the scan
        // still finds the other and the Animator stays visible.
        animator.SetVisible(animator.IsAnyCullingRendererVisible());
        break;
    case kObjectEventWillBeDestroyed:
        // The renderer leaves the list before the scan, so one about to be destroyed cannot keep
        // the Animator visible.
        animator.RemoveCullingRenderer(static_cast<Renderer*>(object));
        animator.SetVisible(animator.IsAnyCullingRendererVisible());
        break;
    default:
        break;
    }
}

void Animator::OnComponentAdded(Component* component)
{
    // Rebuilds the whole list instead of appending one renderer, which also refreshes the
    // visibility.
    if (component != nullptr && component->IsKindOf(TypeOf<Renderer>()) && IsGameObjectActive())
        RewatchRenderers();
}

void Animator::ClearAnimatedPropertyBlocks()
{
    for (int32_t id : m_PropertyBlockRenderers)
        if (Renderer* renderer = ResolveRenderer(id))
            renderer->ClearPropertyBlock();
    m_PropertyBlockRenderers.Clear();
}

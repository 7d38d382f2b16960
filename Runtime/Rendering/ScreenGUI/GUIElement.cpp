/*
 * Keeps the process-wide set of GUI element ids and tests points against an element's rectangle.
 * Elements queue an add or a removal as they enter or leave the manager, and the set itself
 * changes only when ApplyPending runs, which GUILayer::Render does before drawing. HitTest first
 * moves the screen point into the layout rectangle's space, then compares it with what
 * GetScreenRect returns.
 */
#include "Runtime/Rendering/ScreenGUI/GUIElement.h"

#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Shell/Window/ScreenManager.h"

namespace
{
GUIElementSet* s_ElementSet = nullptr;
} // namespace

GUIElementSet* GUIElementSet::Get()
{
    return s_ElementSet;
}

void GUIElementSet::Create()
{
    if (s_ElementSet == nullptr)
        s_ElementSet = new GUIElementSet();
}

void GUIElementSet::Destroy()
{
    delete s_ElementSet;
    s_ElementSet = nullptr;
}

void GUIElementSet::QueueChange(bool add, int32_t instanceID)
{
    m_Pending.push_back({add, instanceID});
}

void GUIElementSet::ApplyPending()
{
    // Changes are replayed in queue order, so the last one for an id wins: an add followed by a
    // removal leaves it out. Repeating either for the same id does no harm.
    for (const Change& change : m_Pending)
    {
        if (change.add)
            m_Elements.insert(change.instanceID);
        else
            m_Elements.erase(change.instanceID);
    }
    m_Pending.clear();
}

Rectf GetGUIScreenRect(const Camera* camera)
{
    if (camera != nullptr)
        return camera->GetPixelRect();
    WindowsScreenManager* screen = GetScreenManager();
    return screen != nullptr ? Rectf(0, 0, float(screen->GetWidth()), float(screen->GetHeight())) : Rectf(0, 0, 0, 0);
}

bool GUIElement::ContainsLocalPoint(const Vector2f& p, const Rectf& layoutRect)
{
    const Rectf r = GetScreenRect(layoutRect);
    // With x = 10 and width = 5, a point at 10 hits and one at 15 misses, so two adjoining
    // elements do not both claim the shared edge.
    return r.x <= p.x && p.x < r.x + r.width && r.y <= p.y && p.y < r.y + r.height;
}

bool GUIElement::HitTest(const Vector2f& screenPoint, const Camera* camera)
{
    // Elements are laid out relative to the rectangle's origin, as drawn.
    const Rectf rect = GetGUIScreenRect(camera);
    return ContainsLocalPoint(Vector2f(screenPoint.x - rect.x, screenPoint.y - rect.y), rect);
}

void GUIElement::AddToManager()
{
    // Without a set the change is dropped, not kept for later.
    if (GUIElementSet* set = GUIElementSet::Get())
        set->QueueChange(true, GetInstanceID());
}

void GUIElement::RemoveFromManager()
{
    if (GUIElementSet* set = GUIElementSet::Get())
        set->QueueChange(false, GetInstanceID());
}

void GUIElement::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{133, "GUIElement", "", true};
    info.facts.requiredComponents[0] = TypeOf<Transform>();
    RegisterObjectClass<GUIElement>(registry, info);
}

/*
 * Computes a node's rectangle from its anchors, pivot, size delta and parent rectangle, and keeps
 * the local position in step with it. Setters store a layout value and call UpdateRect, which
 * recomputes the node and goes down through rect children while rectangles keep changing. In the
 * other direction, a position written from outside arrives as a transform message and is converted
 * back into an anchored position. A dirty flag lets rectangles go stale until GetRect or a child's
 * layout needs them; that refresh sends no messages. Class registration and an animation binding
 * for the local z position complete the code.
 */
#include "Runtime/Objects/Transform/RectTransform.h"

#include <cstring>
#include <new>

#include "Runtime/Foundation/Threads/CompareFloatsULP.h"
#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Foundation/Serialize/OldFieldNames.h"

// The name alone is enough for TypeOf; the renderer itself is handled as a Component.
class SpriteRenderer;

namespace
{
// Owned by the class callbacks: InitializeClass creates it and CleanupClass destroys it. It stays
// null when there is no animation interface or the allocation fails.
RectTransformPositionZBinding* s_PositionZBinding = nullptr;

void OnTransformChangedHandler(Object* receiver, int, MessagePayload& data)
{
    // The unchecked cast relies on the handler being registered for RectTransform, and GetInt on
    // the payload type int given there.
    static_cast<RectTransform*>(receiver)->OnTransformChanged(static_cast<uint32_t>(data.GetInt()));
}

bool IsLiveRectTransform(Object* target)
{
    return target != nullptr && target->GetInstanceID() != 0 && ObjectCast<RectTransform>(target) != nullptr;
}
} // namespace

// The managed RectTransform's driven-property event, installed by the
// scripting runtime.
SORVI_DEFINE_SEAM(RectTransformScriptSeam, RectTransformScriptInterface, NullRectTransformScriptInterface, Objects,
                  OptionalUntil(Mono))
// The sprite renderer's sprite, installed by the rendering area.
SORVI_DEFINE_SEAM(RectTransformSpriteSeam, RectTransformSpriteInterface, NullRectTransformSpriteInterface, Objects,
                  OptionalUntil(Rendering))

// ---------------------------------------------------------------------------
// Lifetime

RectTransform::RectTransform(MemoryLabel label, ObjectCreationMode mode) : Transform(label, mode) {}

RectTransform::~RectTransform() = default;

// Restores a 100 by 100 rectangle centred on the parent's middle. The rectangle is not recomputed
// here, so it is marked dirty for the next reader.
void RectTransform::Reset()
{
    Super::Reset();
    m_AnchorMin = Vector2f(0.5f, 0.5f);
    m_AnchorMax = Vector2f(0.5f, 0.5f);
    m_AnchoredPosition = Vector2f(0.0f, 0.0f);
    m_SizeDelta = Vector2f(100.0f, 100.0f);
    m_Pivot = Vector2f(0.5f, 0.5f);
    m_RectDirty = true;
}

void RectTransform::PostReset()
{
    Super::PostReset();
    FitToSpriteRenderer();
}

void RectTransform::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    // Any of the bits 1, 4 or 8 skips the layout pass. Modes 0 and 16, for example, run it; the z
    // binding below passes 16 for that effect. The driven-property event is requested in either
    // case.
    if ((awakeMode & (1 | 4 | 8)) == 0)
        UpdateRect(true);
    SendReapplyDrivenProperties();
}

void RectTransform::Deactivate(DeactivateMode mode)
{
    Super::Deactivate(mode);
    if (mode == 1)
        SendMessageToHierarchy(kOnRectTransformRemoved);
    SendReapplyDrivenProperties();
}

void RectTransform::SendReapplyDrivenProperties()
{
    if (GetScriptingBackend().IsRuntimeLoaded())
        RectTransformScriptSeam()->SendReapplyDrivenProperties(*this);
}

// ---------------------------------------------------------------------------
// Layout

Rectf RectTransform::GetRectInParentSpace()
{
    // Without a rect parent this keeps its default value, and the anchors are applied to that.
    Rectf parentRect;
    if (RectTransform* parent = ObjectCast<RectTransform>(GetParent()))
    {
        // A dirty parent's stored rectangle may be stale, so it is refreshed before being read.
        if (parent->m_RectDirty)
            UpdateDirtyAncestors(*parent);
        parentRect = parent->m_Rect;
    }
    // Works in double and rounds to float once at the end. Example on x: parent x -50 and width
    // 100, anchors 0 and 1, size delta -20, pivot 0.5, anchored position 0. The anchors land at
    // -50 and 50, x is -50 + 0 + 10 = -40, and the width is 100 - 20 = 80.
    const double minX = double(parentRect.x) + double(m_AnchorMin.x) * double(parentRect.width);
    const double minY = double(parentRect.y) + double(m_AnchorMin.y) * double(parentRect.height);
    const double maxX = double(parentRect.x) + double(m_AnchorMax.x) * double(parentRect.width);
    const double maxY = double(parentRect.y) + double(m_AnchorMax.y) * double(parentRect.height);
    const double x = minX + double(m_AnchoredPosition.x) - double(m_SizeDelta.x) * double(m_Pivot.x);
    const double y = minY + double(m_AnchoredPosition.y) - double(m_SizeDelta.y) * double(m_Pivot.y);
    return Rectf(float(x), float(y), float(maxX - minX + double(m_SizeDelta.x)),
                 float(maxY - minY + double(m_SizeDelta.y)));
}

uint32_t RectTransform::UpdateRectAndPosition()
{
    uint32_t result = 0;
    Rectf r = GetRectInParentSpace();
    const Vector3f local = GetLocalPosition();
    // The local position is the pivot point in parent space: with x -40, width 80 and pivot 0.5 it
    // is 0. The layout does not control z, so it is carried over.
    const Vector3f target(r.x + m_Pivot.x * r.width, r.y + m_Pivot.y * r.height, local.z);
    if (target.x != local.x || target.y != local.y)
    {
        // Stores through the tree, marks the position systems and leaves 0x01
        // pending when the node's value differs.
        SetLocalPositionNoNotify(target);
        result |= kLocalPositionChanged;
    }
    r = GetRectInParentSpace();
    // The stored rectangle is relative to the pivot: width 80 and pivot 0.25 give x = -20. A pure
    // move therefore leaves it unchanged and does not spread to the children.
    const Rectf rect(-r.width * m_Pivot.x, -r.height * m_Pivot.y, r.width, r.height);
    if (rect != m_Rect)
    {
        m_Rect = rect;
        result |= kRectChanged;
    }
    m_RectDirty = false;
    return result;
}

void RectTransform::UpdateChildRects(bool notify)
{
    for (size_t i = 0; i < GetChildrenCount(); ++i)
    {
        // Children that are not rect transforms are skipped, along with whatever lies below them.
        if (RectTransform* child = ObjectCast<RectTransform>(GetChild(i)))
            child->UpdateRect(notify);
    }
}

void RectTransform::UpdateDirtyAncestors(RectTransform& parent)
{
    // The dirty ancestors are brought up to date from the outermost in, each
    // from a parent already done: a loop, not a walk up per level.
    RectTransform* grandparent = ObjectCast<RectTransform>(parent.GetParent());
    // When the parent alone is dirty, it can be updated directly without building a list.
    if (grandparent == nullptr || !grandparent->m_RectDirty)
    {
        parent.UpdateRect(false);
        return;
    }
    DynamicArray<RectTransform*> chain(kMemTempAlloc);
    // Collects from the parent upwards and stops at the first clean rect or the first ancestor
    // that is not a rect transform.
    for (RectTransform* r = &parent; r != nullptr && r->m_RectDirty; r = ObjectCast<RectTransform>(r->GetParent()))
        chain.PushBack(r);
    // The outermost ancestor was added last, so the loop runs backwards. The flag is tested again
    // because updating an outer rect may already have refreshed the ones inside it.
    for (size_t i = chain.Size(); i-- > 0;)
        if (chain[i]->m_RectDirty)
            chain[i]->UpdateRect(false);
}

// Reports a move by message but returns whether the rectangle changed, since that alone decides if
// children must be updated.
bool RectTransform::UpdateOwnRect(bool notify)
{
    const uint32_t result = UpdateRectAndPosition();
    if ((result & kLocalPositionChanged) && notify)
        SendTransformChanged(kTransformPositionChanged | kTransformChangedByLoadOrLayout);
    return (result & kRectChanged) != 0;
}

void RectTransform::UpdateRect(bool notify)
{
    // A rect that changed updates its rect children, then tells its game
    // object; on an explicit stack, for any depth.
    struct Frame
    {
        RectTransform* rect;
        size_t nextChild;
    };
    // Child layout reads the parent's rectangle, so if that is unchanged the descent can stop
    // here, even when the node has moved.
    if (!UpdateOwnRect(notify))
        return;
    DynamicArray<Frame> stack(kMemTempAlloc);
    stack.PushBack(Frame{this, 0});
    while (!stack.Empty())
    {
        Frame& top = stack.Back();
        // Copied out of the frame because the reference ends with the pop, and the pointer is
        // still needed for the message.
        RectTransform* const rect = top.rect;
        if (top.nextChild < rect->GetChildrenCount())
        {
            // The child index advances before the child is updated, so the frame is already
            // correct when a push may move the stack's storage.
            RectTransform* child = ObjectCast<RectTransform>(rect->GetChild(top.nextChild++));
            if (child != nullptr && child->UpdateOwnRect(notify))
                stack.PushBack(Frame{child, 0});
            continue;
        }
        // A node is popped after its last child, so game objects are told bottom-up: a parent
        // hears of the change when the rectangles below it are done, and the starting node comes
        // last.
        stack.PopBack();
        if (notify)
            if (GameObject* gameObject = rect->GetGameObject())
                gameObject->SendMessage(kOnRectTransformDimensionsChange);
    }
}

const Rectf& RectTransform::GetRect()
{
    // A clean rect returns at once. Otherwise the children are refreshed only if this rectangle
    // really changed, and without messages.
    if (m_RectDirty && (UpdateRectAndPosition() & kRectChanged))
        UpdateChildRects(false);
    return m_Rect;
}

void RectTransform::GetRectSizeAndWorldPosition(Vector2f& size, Vector3f& worldPosition)
{
    // Comes before reading the world position, because refreshing a dirty rect can move the node.
    const Rectf& rect = GetRect();
    size = Vector2f(rect.width, rect.height);
    worldPosition = GetPosition();
}

void RectTransform::RestorePlacement(const Vector2f& savedSize, const Vector3f& savedWorldPosition, bool notify)
{
    const Rectf r = GetRectInParentSpace();
    // The size is the anchor span plus the size delta, so adding the shortfall restores it. With a
    // span of 120, a size delta of -20 and a saved width of 80, the current width is 100; the
    // delta becomes -40 and 120 - 40 = 80.
    m_SizeDelta = m_SizeDelta + (savedSize - Vector2f(r.width, r.height));
    // Applied before measuring the offset, since the new size delta can shift the pivot point.
    UpdateRectAndPosition();

    const Vector3f d = savedWorldPosition - GetPosition();
    const Transform* frame = GetParent() != nullptr ? GetParent() : this;
    const Matrix4x4f m = frame->GetWorldToLocalMatrix();
    // The offset is a direction, so only the matrix's rotation and scale part is used, without
    // translation. Its local z is dropped, as the anchored position has two components.
    m_AnchoredPosition.x += m.Get(0, 0) * d.x + m.Get(0, 1) * d.y + m.Get(0, 2) * d.z;
    m_AnchoredPosition.y += m.Get(1, 0) * d.x + m.Get(1, 1) * d.y + m.Get(1, 2) * d.z;
    UpdateRect(notify);
}

void RectTransform::OnTransformChanged(uint32_t flags)
{
    // A new parent keeps the layout values and recomputes the rectangle from them.
    if (flags & kTransformParentChanged)
    {
        UpdateRect(true);
        return;
    }
    // The rect transform's own layout writes carry 0x80 and do not feed back.
    if (!(flags & kTransformPositionChanged) ||
        (flags & (kTransformChangedByLoadOrLayout | kTransformChildrenOrderChanged)))
        return;
    const Vector3f p = GetLocalPosition();
    const Rectf r = GetRectInParentSpace();
    // Inverts the layout: the distance between the actual position and the pivot point the layout
    // would give is added to the anchored position. If the layout puts the pivot at x 0 with an
    // anchored x of 10 and the node now sits at 15, the result is 25.
    const Vector2f anchored(p.x + m_AnchoredPosition.x - (m_Pivot.x * r.width + r.x),
                            p.y + m_AnchoredPosition.y - (m_Pivot.y * r.height + r.y));
    // Differences within rounding tolerance are ignored, so a position that merely went through
    // float arithmetic does not trigger a new layout.
    if (CompareFloatsULP(anchored, m_AnchoredPosition, kSetterULPTolerance))
        return;
    m_AnchoredPosition = anchored;
    UpdateRect(true);
}

void RectTransform::FitToSpriteRenderer()
{
    GameObject* gameObject = GetGameObject();
    Component* renderer = gameObject ? gameObject->FindComponentOfType(TypeOf<SpriteRenderer>()) : nullptr;
    if (renderer == nullptr)
        return;
    RectTransformSpriteInfo sprite;
    const bool hasSprite = RectTransformSpriteSeam()->GetSpriteOfRenderer(*renderer, sprite);
    if (!hasSprite)
    {
        SetSizeDelta(Vector2f(1.0f, 1.0f));
        return;
    }
    // Converts the sprite's size to local units: 200 by 100 at 100 pixels per unit gives 2 by 1.
    const Vector2f size(sprite.rectSize.x / sprite.pixelsPerUnit, sprite.rectSize.y / sprite.pixelsPerUnit);
    SetSizeDelta(size);
    // Guards the divisions below; with a zero side the pivot keeps its value. For a 2 by 1 sprite
    // whose bounds start at (-1, -0.5), the pivot becomes (0.5, 0.5).
    if (size.x != 0.0f && size.y != 0.0f)
    {
        const Vector3f min = sprite.localBounds.GetMin();
        SetPivot(Vector2f(-min.x / size.x, -min.y / size.y));
    }
}

// ---------------------------------------------------------------------------
// Setters

void RectTransform::SetLayoutValue(Vector2f& stored, const Vector2f& value)
{
    // A value within tolerance is dropped entirely: it is not stored, and no layout or message
    // follows.
    if (CompareFloatsULP(stored, value, kSetterULPTolerance))
        return;
    stored = value;
    UpdateRect(true);
}

void RectTransform::SetAnchorMin(const Vector2f& value)
{
    SetLayoutValue(m_AnchorMin, value);
}

void RectTransform::SetAnchorMax(const Vector2f& value)
{
    SetLayoutValue(m_AnchorMax, value);
}

void RectTransform::SetAnchoredPosition(const Vector2f& value)
{
    SetLayoutValue(m_AnchoredPosition, value);
}

void RectTransform::SetSizeDelta(const Vector2f& value)
{
    SetLayoutValue(m_SizeDelta, value);
}

void RectTransform::SetPivot(const Vector2f& value)
{
    SetLayoutValue(m_Pivot, value);
}

// ---------------------------------------------------------------------------
// Class lifetime

void RectTransform::InitializeClass()
{
    RegisterRenamedField("RectTransform", "m_Position", "m_AnchoredPosition");
    GetMessageDispatchTable().SetMessageHandler(TypeOf<RectTransform>(), kOnTransformChanged,
                                                &OnTransformChangedHandler, TypeOf<int>());
    // The null test on the binding makes a repeated call keep the existing object instead of
    // leaking it.
    if (GetAnimationInterface() != nullptr && s_PositionZBinding == nullptr)
    {
        void* memory = LabelAlloc(sizeof(RectTransformPositionZBinding), alignof(RectTransformPositionZBinding),
                                  kMemAnimation, 0, __FILE__, __LINE__);
        if (memory != nullptr)
            s_PositionZBinding = new (memory) RectTransformPositionZBinding();
    }
}

void RectTransform::CleanupClass()
{
    if (s_PositionZBinding == nullptr)
        return;
    // Built by placement new in labelled memory, so it is destroyed explicitly and freed under the
    // same label. Clearing the pointer afterwards lets InitializeClass create it again.
    s_PositionZBinding->~RectTransformPositionZBinding();
    LabelFree(s_PositionZBinding, kMemAnimation);
    s_PositionZBinding = nullptr;
}

void RectTransform::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{224, "RectTransform"};
    info.namespaceName = "UI";
    // Registration only records the callbacks; the message handler and the binding are set up when
    // the registry runs its init callbacks.
    info.initCallback = &RectTransform::InitializeClass;
    info.cleanupCallback = &RectTransform::CleanupClass;
    RegisterObjectClass<RectTransform>(registry, info);
}

// ---------------------------------------------------------------------------
// Animation binding of the local position z

RectTransformPositionZBinding* RectTransformPositionZBinding::Get()
{
    return s_PositionZBinding;
}

float RectTransformPositionZBinding::GetFloatValue(Object* target) const
{
    if (!IsLiveRectTransform(target))
        return 0.0f;
    return static_cast<RectTransform*>(target)->GetLocalPosition().z;
}

void RectTransformPositionZBinding::SetFloatValue(Object* target, float value) const
{
    if (!IsLiveRectTransform(target))
        return;
    RectTransform* rectTransform = static_cast<RectTransform*>(target);
    const Vector3f p = rectTransform->GetLocalPosition();
    // Writing the same z does nothing, which spares an unchanged animation curve the layout pass.
    if (p.z == value)
        return;
    rectTransform->SetLocalPositionNoNotify(Vector3f(p.x, p.y, value));
    // The write above sends no notification, so this runs the layout pass with notification.
    rectTransform->OnCreatedOrLoaded(16);
}

bool RectTransformPositionZBinding::Bind(const char* attributeName, uint32_t& outAttributeID) const
{
    // Matches a single attribute name; on failure the output id is left untouched.
    if (attributeName == nullptr || std::strcmp(attributeName, kAttributeName) != 0)
        return false;
    outAttributeID = ComputeCRC32OfString(kAttributeName);
    return true;
}

const TypeDescriptor* RectTransformPositionZBinding::GetValueType(uint32_t attributeID) const
{
    // Recognises the id that Bind hands out, the CRC32 of the attribute name; any other id gives
    // null.
    return attributeID == ComputeCRC32OfString(kAttributeName) ? TypeOf<float>() : nullptr;
}

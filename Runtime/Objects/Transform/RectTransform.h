#pragma once

#include <cstdint>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Objects/Transform/Transform.h"

class RectTransform;
class TypeRegistry;

// What a sprite renderer shows, as far as a rect transform fits itself to it.
struct RectTransformSpriteInfo
{
    // The sprite rectangle's width and height in pixels.
    Vector2f rectSize;
    float pixelsPerUnit = 100.0f;
    // The sprite's local bounding box.
    AABB localBounds;
};

// What rect transforms ask of the modules above the object model, one seam
// per module that installs it; without it (the null implementation's answers) the call
// is skipped (no scripting runtime, no sprite module).

// Calls the managed static "SendReapplyDrivenProperties" of the engine's
// managed class "RectTransform" with the rect transform's wrapper.
class RectTransformScriptInterface
{
public:
    virtual void SendReapplyDrivenProperties(RectTransform&) = 0;

protected:
    ~RectTransformScriptInterface() = default;
};

class NullRectTransformScriptInterface final : public RectTransformScriptInterface
{
public:
    void SendReapplyDrivenProperties(RectTransform&) override {}
};

Seam<RectTransformScriptInterface>& RectTransformScriptSeam();

// The sprite a sprite renderer component shows; false when it shows none.
class RectTransformSpriteInterface
{
public:
    virtual bool GetSpriteOfRenderer(Component&, RectTransformSpriteInfo&) = 0;

protected:
    ~RectTransformSpriteInterface() = default;
};

class NullRectTransformSpriteInterface final : public RectTransformSpriteInterface
{
public:
    bool GetSpriteOfRenderer(Component&, RectTransformSpriteInfo&) override { return false; }
};

Seam<RectTransformSpriteInterface>& RectTransformSpriteSeam();

// The transform of user-interface objects: besides position, rotation and
// scale it has a rectangle laid out inside its parent's rectangle by anchors
// (fractions of the parent rectangle), a pivot (a fraction of its own
// rectangle), an anchored position (the pivot's offset from the anchors) and
// a size delta (size beyond the anchored span). It keeps the x and y of its
// local position equal to what the layout implies, caches its rectangle and
// lays out its child rect transforms again when the rectangle changes.
class RectTransform : public Transform
{
    SORVI_DECLARE_OBJECT_CLASS(RectTransform, Transform)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    // Bits returned by UpdateRectAndPosition.
    enum UpdateResult : uint32_t
    {
        kLocalPositionChanged = 1,
        kRectChanged = 2,
    };
    // Components within this many units in the last place count as equal.
    static constexpr int kSetterULPTolerance = 10;

    RectTransform(MemoryLabel label, ObjectCreationMode mode);
    ~RectTransform() override;

    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void Reset() override;
    // Fits the rectangle to the game object's sprite renderer.
    void PostReset() override;
    void Deactivate(DeactivateMode mode) override;

    // ---- layout ----
    // The rectangle in the parent's rectangle space (computed in double
    // precision); a parent that is no rect transform counts as the zero rectangle.
    Rectf GetRectInParentSpace();
    uint32_t UpdateRectAndPosition();
    void UpdateRect(bool notify);
    // The cached rectangle (relative to the pivot), brought up to date first.
    const Rectf& GetRect();
    bool IsRectDirty() const { return m_RectDirty; }
    void GetRectSizeAndWorldPosition(Vector2f& size, Vector3f& worldPosition);
    // After a reparenting that keeps the world pose: restores the saved size
    // and world position by adjusting the size delta and anchored position.
    void RestorePlacement(const Vector2f& savedSize, const Vector3f& savedWorldPosition, bool notify);
    void FitToSpriteRenderer();
    // The handler of "OnTransformChanged".
    void OnTransformChanged(uint32_t flags);

    // ---- layout values ----
    const Vector2f& GetAnchorMin() const { return m_AnchorMin; }
    const Vector2f& GetAnchorMax() const { return m_AnchorMax; }
    const Vector2f& GetAnchoredPosition() const { return m_AnchoredPosition; }
    const Vector2f& GetSizeDelta() const { return m_SizeDelta; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    void SetAnchorMin(const Vector2f& value);
    void SetAnchorMax(const Vector2f& value);
    void SetAnchoredPosition(const Vector2f& value);
    void SetSizeDelta(const Vector2f& value);
    void SetPivot(const Vector2f& value);
    // Stores without any update (a Transform replaced by this rect transform
    // keeps its former local x and y as the anchored position).
    void SetAnchoredPositionRaw(float x, float y) { m_AnchoredPosition = Vector2f(x, y); }

    void SendReapplyDrivenProperties();

    static void InitializeClass();
    static void CleanupClass();
    static void RegisterClass(TypeRegistry& registry);

private:
    void SetLayoutValue(Vector2f& stored, const Vector2f& value);
    void UpdateChildRects(bool notify);
    // UpdateRectAndPosition with its position message; whether the rect changed.
    bool UpdateOwnRect(bool notify);
    static void UpdateDirtyAncestors(RectTransform& parent);

    Rectf m_Rect;
    Vector2f m_AnchorMin{0.5f, 0.5f};
    Vector2f m_AnchorMax{0.5f, 0.5f};
    Vector2f m_AnchoredPosition{0.0f, 0.0f};
    Vector2f m_SizeDelta{100.0f, 100.0f};
    Vector2f m_Pivot{0.5f, 0.5f};
    bool m_RectDirty = true;
};

// The animation binding of a rect transform's local position z, the one
// float property the animation system drives on rect transforms (binding
// kind 28). RectTransform's class initialisation creates one when the
// animation module is present.
class RectTransformPositionZBinding
{
public:
    static constexpr int kBindingKind = 28;
    static constexpr const char* kAttributeName = "m_LocalPosition.z";

    // The target's local z when it is a live rect transform, else 0.
    float GetFloatValue(Object* target) const;
    // Sets a live rect transform's local z without notification, then lays
    // it out again with notification and re-applies driven properties.
    void SetFloatValue(Object* target, float value) const;
    // True for exactly "m_LocalPosition.z"; the attribute id is its CRC-32.
    bool Bind(const char* attributeName, uint32_t& outAttributeID) const;
    // float for the bound attribute id, else null.
    const TypeDescriptor* GetValueType(uint32_t attributeID) const;

    // The binding made by the class initialisation, or null.
    static RectTransformPositionZBinding* Get();
};

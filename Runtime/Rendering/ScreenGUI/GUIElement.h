#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Objects/Behaviour.h"

class Camera;
class TypeRegistry;
struct ShaderGlobalState;

// The base of the legacy screen-space GUI elements, laid out in a camera's
// pixel rectangle by their transform. Registered as "GUIElement", 133,
// abstract. While active and enabled an element is a member of the
// GUIElementSet.
class GUIElement : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(GUIElement, Behaviour)

public:
    GUIElement(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    // Draws into the camera rectangle (the device's viewport is that rectangle).
    virtual void Render(const Rectf& cameraRect, ShaderGlobalState& context) = 0;
    // The element's rectangle relative to the camera rectangle's origin, y up.
    virtual Rectf GetScreenRect(const Rectf& cameraRect) = 0;

    // Whether the screen point (pixels) lies in the element as the camera
    // (null: the whole screen) lays it out; half-open on the right and top.
    bool HitTest(const Vector2f& screenPoint, const Camera* camera);
    // Whether the point, relative to the layout rectangle's origin, lies in
    // the element laid out in that rectangle.
    bool ContainsLocalPoint(const Vector2f& localPoint, const Rectf& layoutRect);

    void AddToManager() override;
    void RemoveFromManager() override;

    static void RegisterClass(TypeRegistry& registry);
};

// Every GUI element of the process by instance id, with the changes queued
// since the last frame. Created and destroyed with the GUILayer class.
class GUIElementSet
{
public:
    // Null while the GUILayer class is not initialised.
    static GUIElementSet* Get();
    static void Create();
    static void Destroy();

    void QueueChange(bool add, int32_t instanceID);
    void ApplyPending();
    const std::set<int32_t>& GetElements() const { return m_Elements; }

private:
    struct Change
    {
        bool add;
        int32_t instanceID;
    };
    std::set<int32_t> m_Elements;
    std::vector<Change> m_Pending;
};

// The camera's pixel rectangle, or the whole screen without a camera.
Rectf GetGUIScreenRect(const Camera* camera);

// Root screen-space canvases own their RectTransform: each frame they size it
// to the screen area they cover and place it so that canvas units map onto pixels.
#include <cmath>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/UserInterface/Canvas.h"
#include "Runtime/UserInterface/CanvasUtility.h"

namespace
{
// Bits gathered in a mask and handed to SendTransformChanged, so that several silent writes end in
// one notification.
constexpr uint32_t kFitPosition = 1, kFitRotation = 2, kFitScale = 8;

RectTransform* RectTransformOf(const Canvas& canvas)
{
    GameObject* go = canvas.GetGameObject();
    return go != nullptr ? go->FindComponent<RectTransform>() : nullptr;
}

// Compares exactly: a scale already written with the same s matches and raises no change.
bool IsUniformScale(const Vector3f& scale, float s)
{
    return scale.x == s && scale.y == s && scale.z == s;
}
} // namespace

// Reads the camera reference of the root canvas, not this one's, so a nested canvas resolves to
// the same camera as its root.
Camera* Canvas::ResolveWorldCamera() const
{
    return ObjectCast<Camera>(ResolvePPtr(GetRootCanvas().m_Camera.GetInstanceID()));
}

// In camera mode a nested canvas climbs to its parent first. Without a camera, or in another mode,
// the result is the whole target display with its origin at 0, 0.
Rectf Canvas::GetPixelRect() const
{
    if (GetEffectiveRenderMode() == kRenderModeCamera)
    {
        if (m_ParentCanvas != nullptr)
            return m_ParentCanvas->GetPixelRect();
        if (Camera* camera = ResolveWorldCamera())
            return camera->GetPixelRect();
    }
    const Vector2f size = GetTargetDisplaySize(m_TargetDisplay);
    return Rectf(0, 0, size.x, size.y);
}

// Only a root in overlay or camera mode is fitted. Position, rotation and scale are written
// silently, with the kinds of change collected in flags and sent once at the end. Without force a
// camera canvas gets its size and scale but is not moved; UpdateCameraPlacement can do that
// separately.
void Canvas::UpdateCanvasRectTransform(bool force)
{
    RectTransform* rect = RectTransformOf(*this);
    if (rect != nullptr && m_ParentCanvas == nullptr &&
        (m_RenderMode == kRenderModeOverlay || m_RenderMode == kRenderModeCamera))
    {
        uint32_t flags = 0;
        if (m_RenderMode == kRenderModeOverlay)
        {
            Vector3f local = rect->GetLocalPosition();
            if (std::fabs(local.z) > 9.999999974752427e-07f)
            {
                local.z = 0.0f;
                rect->SetLocalPositionNoNotify(local);
                flags = kFitPosition;
            }
        }
        // With both anchors on one point the size delta is the whole size, and the centred pivot
        // makes the position below the middle of the canvas.
        rect->SetAnchorMin(Vector2f(0, 0));
        rect->SetAnchorMax(Vector2f(0, 0));
        rect->SetPivot(Vector2f(0.5f, 0.5f));

        const int mode = GetEffectiveRenderMode();
        Vector2f size;
        float s = m_ScaleFactor;
        if (mode == kRenderModeOverlay)
        {
            size = GetTargetDisplaySize(m_TargetDisplay);
        }
        else
        {
            const Camera* camera = ResolveWorldCamera();
            const Rectf pixels = camera->GetPixelRect();
            size = Vector2f(pixels.width, pixels.height);
            float ratio = 1.0f;
            // A camera area without height keeps the ratio at 1 instead of dividing by zero.
            if (std::fabs(size.y) > 0.0f)
            {
                // The world height visible at the plane distance, with the field of view turned
                // from degrees into radians. At 90 degrees, distance 100 and 1000 pixels of height
                // it is 200 units, so a pixel measures 0.2 units.
                const float worldHeight =
                    camera->GetOrthographic()
                        ? camera->GetOrthographicSize() * 2.0f
                        : 2.0f * m_PlaneDistance * std::tan(camera->GetFov() * 0.5f / 360.0f * 2.0f * 3.1415927f);
                ratio = worldHeight / size.y;
            }
            s = m_ScaleFactor * ratio;
        }
        // The size in canvas units: 1920 by 1080 pixels at scale factor 2 give 960 by 540, which
        // the scale s enlarges again.
        const Vector2f sizeDelta(size.x / m_ScaleFactor, size.y / m_ScaleFactor);
        if (!(rect->GetSizeDelta().x == sizeDelta.x && rect->GetSizeDelta().y == sizeDelta.y))
            rect->SetSizeDelta(sizeDelta);

        if (mode == kRenderModeOverlay)
        {
            // Overlays use pixels as world units, so a 1920 by 1080 display has its centre at
            // (960, 540, 0).
            const Vector3f centre(size.x * 0.5f, size.y * 0.5f, 0.0f);
            rect->SetAnchoredPosition(Vector2f(centre.x, centre.y));
            // These tests only choose the flags and must read the transform before the writes
            // below, which happen either way.
            if (!IsUniformScale(rect->GetLocalScale(), s))
                flags |= kFitScale;
            if (!(rect->GetRotation() == Quaternionf::Identity()))
                flags |= kFitRotation;
            const Vector3f position = rect->GetPosition();
            if (!(position.x == centre.x && position.y == centre.y && position.z == centre.z))
                flags |= kFitPosition;
            // World rotation first, so that the position lands where it is asked for.
            rect->SetRotationNoNotify(Quaternionf::Identity());
            rect->SetLocalScaleNoNotify(Vector3f(s, s, s));
            rect->SetPositionNoNotify(centre);
        }
        else
        {
            if (!IsUniformScale(rect->GetLocalScale(), s))
            {
                rect->SetLocalScaleNoNotify(Vector3f(s, s, s));
                flags |= kFitScale;
            }
            if (force)
                PlaceInFrontOfCamera(flags);
        }
        if (flags != 0)
            rect->SendTransformChanged(flags);
    }
    // Runs even when this canvas was not fitted itself, so the walk reaches the whole canvas
    // subtree.
    for (Canvas* child : m_ChildCanvases)
        child->UpdateCanvasRectTransform(true);
}

// Adds the bits of what it changed to mask but sends nothing; the caller has to notify.
void Canvas::PlaceInFrontOfCamera(uint32_t& mask)
{
    if (m_ParentCanvas != nullptr || GetEffectiveRenderMode() != kRenderModeCamera)
        return;
    RectTransform* rect = RectTransformOf(*this);
    Camera* camera = ResolveWorldCamera();
    Transform* eye = camera != nullptr ? camera->GetTransform() : nullptr;
    // A camera below the canvas would move along with it, and the canvas would chase its own
    // camera from call to call.
    if (rect == nullptr || eye == nullptr || eye->IsChildOf(*rect))
        return;
    const Quaternionf rotation = eye->GetRotation();
    // The point m_PlaneDistance along the camera's forward axis: (0, 0, 100) for an unturned
    // camera at the origin and distance 100.
    const Vector3f target = eye->GetPosition() + RotateVectorByQuat(rotation, Vector3f(0, 0, m_PlaneDistance));
    const Vector3f position = rect->GetPosition();
    if (!(position.x == target.x && position.y == target.y && position.z == target.z))
    {
        rect->SetPositionNoNotify(target);
        mask |= kFitPosition;
    }
    if (!(rect->GetRotation() == rotation))
    {
        rect->SetRotationNoNotify(rotation);
        mask |= kFitRotation;
    }
}

// Follows the camera without resizing or rescaling; when the camera has not moved, the mask stays
// 0 and no notification goes out.
void Canvas::UpdateCameraPlacement()
{
    uint32_t mask = 0;
    PlaceInFrontOfCamera(mask);
    if (mask != 0)
        if (RectTransform* rect = RectTransformOf(*this))
            rect->SendTransformChanged(mask);
}

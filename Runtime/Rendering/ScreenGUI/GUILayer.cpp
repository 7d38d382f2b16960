/*
 * Draws the registered GUI elements for a camera and finds the one in front at a screen point.
 * Both paths walk the ids in the GUIElementSet, resolve them to objects and filter them by layer,
 * with local z deciding the order. Render also applies the queued membership changes, so it has to
 * run before HitTest can see a newly enabled element. The set lives from this class's init
 * callback to its cleanup callback.
 */
#include "Runtime/Rendering/ScreenGUI/GUILayer.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/ScreenGUI/GUIElement.h"

namespace
{
constexpr uint32_t kIgnoreRaycastLayerBit = 1u << 2;

float LocalZ(const GUIElement& element)
{
    const Transform* transform = element.GetTransform();
    return transform != nullptr ? transform->GetLocalPosition().z : 0.0f;
}

bool IsOnLayers(const GUIElement& element, uint32_t mask)
{
    // The & 31 keeps the shift inside the 32-bit mask. An element without a game object is on no
    // layer.
    const GameObject* gameObject = element.GetGameObject();
    return gameObject != nullptr && (mask & (1u << (gameObject->GetLayer() & 31))) != 0;
}

void CreateElementSet()
{
    GUIElementSet::Create();
}

void DestroyElementSet()
{
    GUIElementSet::Destroy();
}
} // namespace

void GUILayer::Render(const Rectf& cameraRect, uint32_t cullingMask, ShaderGlobalState& context)
{
    GUIElementSet* set = GUIElementSet::Get();
    if (set == nullptr)
        return;
    // Done ahead of the device check, so the queue is emptied even when nothing can be drawn.
    set->ApplyPending();
    if (set->GetElements().empty())
        return;
    std::vector<GUIElement*> elements;
    // The set holds ids, not pointers, so an id that no longer resolves to a GUI element is simply
    // skipped.
    for (int32_t id : set->GetElements())
        if (GUIElement* element = ObjectCast<GUIElement>(ResolvePPtr(id)))
            elements.push_back(element);
    // Larger z is drawn later and so lands on top. std::sort is not stable, so the order among
    // equal z values is not fixed.
    std::sort(elements.begin(), elements.end(),
              [](const GUIElement* a, const GUIElement* b) { return LocalZ(*a) < LocalZ(*b); });
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // The elements draw with sRGB writes off; the caller's state is put back after the loop.
    const bool srgb = device->GetSRGBWrite();
    device->SetSRGBWrite(false);
    for (GUIElement* element : elements)
        if (IsOnLayers(*element, cullingMask))
            element->Render(cameraRect, context);
    device->SetSRGBWrite(srgb);
}

GUIElement* GUILayer::HitTest(const Vector2f& screenPoint)
{
    GameObject* gameObject = GetGameObject();
    const Camera* camera = gameObject != nullptr ? gameObject->FindComponent<Camera>() : nullptr;
    GUIElementSet* set = GUIElementSet::Get();
    if (camera == nullptr || set == nullptr)
        return nullptr;
    // The point relative to the camera's pixel rectangle, where the elements
    // are laid out and drawn.
    const Rectf rect = camera->GetPixelRect();
    const Vector2f local(screenPoint.x - rect.x, screenPoint.y - rect.y);
    // Written as a negated range test so that NaN coordinates are rejected as well.
    if (!(local.x >= 0 && local.x < rect.width && local.y >= 0 && local.y < rect.height))
        return nullptr;
    const uint32_t mask = camera->GetCullingMask() & ~kIgnoreRaycastLayerBit;
    GUIElement* best = nullptr;
    float bestZ = -std::numeric_limits<float>::infinity();
    for (int32_t id : set->GetElements())
    {
        GUIElement* element = ObjectCast<GUIElement>(ResolvePPtr(id));
        if (element == nullptr || !IsOnLayers(*element, mask) || !element->ContainsLocalPoint(local, rect))
            continue;
        // Strictly greater, and ids come in ascending order, so on equal z the lowest id is
        // returned.
        if (LocalZ(*element) > bestZ)
        {
            bestZ = LocalZ(*element);
            best = element;
        }
    }
    return best;
}

void GUILayer::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{92, "GUILayer"};
    info.facts.requiredComponents[0] = TypeOf<Camera>();
    // The set must exist before elements queue themselves, since their changes are lost while it
    // is null.
    info.initCallback = &CreateElementSet;
    info.cleanupCallback = &DestroyElementSet;
    RegisterObjectClass<GUILayer>(registry, info);
}

/*
 * Mirrors a lens-flare component into its slot of the flare manager's table. The slot is taken in
 * AddToManager and given up in RemoveFromManager; in between, the setters, transform messages and
 * loads rewrite the whole entry through UpdateEntry. Outside that span a change touches only the
 * fields and reaches the table at the next AddToManager.
 */
#include "Runtime/Rendering/Camera/Effects/LensFlare.h"

#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Camera/Effects/Flare.h"
#include "Runtime/Rendering/Camera/Effects/FlareManager.h"

namespace
{
void OnLensFlareTransformChanged(Object* receiver, int, MessagePayload&)
{
    static_cast<LensFlare*>(receiver)->OnTransformChanged();
}

// Ties the transform-changed message to the LensFlare type, which is what lets the handler above
// cast its receiver without a check.
void InitializeLensFlareClass()
{
    GetMessageDispatchTable().SetMessageHandler(TypeOf<LensFlare>(), kOnTransformChanged, &OnLensFlareTransformChanged,
                                                TypeOf<int>());
}
} // namespace

// The slot is not transferred, since it means something only while the component is registered.
template <class TransferFunction> void LensFlare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Flare, "m_Flare");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_Brightness, "m_Brightness");
    transfer.Transfer(m_FadeSpeed, "m_FadeSpeed");
    transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
    transfer.Transfer(m_Directional, "m_Directional");
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(LensFlare)

void LensFlare::Reset()
{
    Super::Reset();
    m_Color = ColorRGBA(1, 1, 1, 0);
    m_Brightness = 1.0f;
    m_FadeSpeed = 3.0f;
    // 6 is binary 110, so layers 1 and 2 are ignored.
    m_IgnoreLayers.m_Bits = 6;
    m_Directional = false;
}

void LensFlare::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    if ((awakeMode & 1) == 0)
        UpdateEntryIfRegistered();
}

void LensFlare::AddToManager()
{
    // The slot must be taken first, because UpdateEntry passes m_Slot on without checking it.
    m_Slot = FlareManager::Get().AddFlare();
    UpdateEntry();
}

void LensFlare::RemoveFromManager()
{
    FlareManager::Get().RemoveFlare(m_Slot);
    // With -1 here, later setters and transform messages leave the table alone.
    m_Slot = -1;
}

void LensFlare::UpdateEntry()
{
    const Transform* transform = GetTransform();
    const GameObject* gameObject = GetGameObject();
    // For a directional flare this holds the world-space forward axis instead of a point. Without
    // a transform it stays zero.
    Vector3f position(0, 0, 0);
    if (transform != nullptr)
        position = m_Directional ? transform->TransformDirection(Vector3f(0, 0, 1)) : transform->GetPosition();
    // The mask keeps the shift below 32. Layer 8 gives 256, and a missing game object counts as
    // layer 0.
    const uint32_t layerMask = 1u << ((gameObject != nullptr ? gameObject->GetLayer() : 0) & 31);
    FlareManager::Get().UpdateFlare(m_Slot, m_Flare.Resolve(), position, m_Directional, m_Brightness, m_Color,
                                    m_FadeSpeed, layerMask, m_IgnoreLayers.m_Bits);
}

void LensFlare::UpdateEntryIfRegistered()
{
    if (m_Slot != -1)
        UpdateEntry();
}

void LensFlare::OnTransformChanged()
{
    UpdateEntryIfRegistered();
}

Flare* LensFlare::GetFlare() const
{
    return m_Flare.Resolve();
}

void LensFlare::SetFlare(Flare* flare)
{
    m_Flare = PPtr<Flare>(flare);
    UpdateEntryIfRegistered();
}

void LensFlare::SetColor(const ColorRGBA& color)
{
    m_Color = color;
    UpdateEntryIfRegistered();
}

void LensFlare::SetBrightness(float brightness)
{
    m_Brightness = brightness;
    UpdateEntryIfRegistered();
}

void LensFlare::SetFadeSpeed(float speed)
{
    m_FadeSpeed = speed;
    UpdateEntryIfRegistered();
}

void LensFlare::SetDirectional(bool directional)
{
    m_Directional = directional;
    UpdateEntryIfRegistered();
}

void LensFlare::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{123, "LensFlare"};
    info.initCallback = &InitializeLensFlareClass;
    RegisterObjectClass<LensFlare>(registry, info);
}

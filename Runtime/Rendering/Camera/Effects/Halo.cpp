/*
 * Mirrors a halo component into the halo manager. AddToManager obtains a handle and UpdateEntry
 * pushes position, colour, size and layer through it, again after a load or a transform change. A
 * handle of 0 means the halo is not in the manager, and those later updates are then skipped.
 */
#include "Runtime/Rendering/Camera/Effects/Halo.h"

#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Camera/Effects/HaloManager.h"

namespace
{
void OnHaloTransformChanged(Object* receiver, int, MessagePayload&)
{
    static_cast<Halo*>(receiver)->OnTransformChanged();
}

void InitializeHaloClass()
{
    // Routes transform changes to the component, so a moved halo updates its entry without
    // polling.
    GetMessageDispatchTable().SetMessageHandler(TypeOf<Halo>(), kOnTransformChanged, &OnHaloTransformChanged,
                                                TypeOf<int>());
}
// The colour as stored: a "ColorRGBA" node (version 2) of one packed "rgba".
struct StoredColor32
{
    ColorRGBA32 color;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        color.Transfer(transfer);
    }
};
} // namespace

template <class TransferFunction> void Halo::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The same code reads and writes: the copy starts with the current colour and is stored back
    // afterwards, which changes nothing when writing.
    StoredColor32 stored{m_Color};
    transfer.Transfer(stored, "m_Color");
    m_Color = stored.color;
    transfer.Transfer(m_Size, "m_Size");
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(Halo)

void Halo::Reset()
{
    Super::Reset();
    m_Color = ColorRGBA32(128, 128, 128, 255);
    m_Size = 5.0f;
}

void Halo::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    if ((awakeMode & 1) == 0 && m_Handle != 0)
        UpdateEntry();
}

void Halo::AddToManager()
{
    m_Handle = GetHaloManager().AddHalo();
    UpdateEntry();
}

void Halo::RemoveFromManager()
{
    GetHaloManager().RemoveHalo(m_Handle);
    // Clearing the handle keeps later transform messages from updating an entry that was given up.
    m_Handle = 0;
}

void Halo::UpdateEntry()
{
    const Transform* transform = GetTransform();
    const GameObject* gameObject = GetGameObject();
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    // Turns the layer number into a single bit: layer 8 gives 256. The & 31 keeps the shift within
    // 32 bits, and without a game object layer 0 is used.
    const uint32_t layerMask = 1u << ((gameObject != nullptr ? gameObject->GetLayer() : 0) & 31);
    GetHaloManager().UpdateHalo(m_Handle, position, m_Color, m_Size, layerMask);
}

void Halo::OnTransformChanged()
{
    if (m_Handle != 0)
        UpdateEntry();
}

void Halo::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{122, "Halo"};
    info.facts.requiredComponents[0] = TypeOf<Transform>();
    info.initCallback = &InitializeHaloClass;
    RegisterObjectClass<Halo>(registry, info);
}

/*
 * Serializes the flare asset, gives a reset one its starting values and registers the class. The
 * texture is held as a PPtr, so GetTexture resolves it on each call rather than returning a stored
 * pointer.
 */
#include "Runtime/Rendering/Camera/Effects/Flare.h"

#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Textures/Texture.h"

template <class TransferFunction> void Flare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FlareTexture, "m_FlareTexture");
    transfer.Transfer(m_TextureLayout, "m_TextureLayout");
    transfer.Transfer(m_Elements, "m_Elements");
    transfer.Transfer(m_UseFog, "m_UseFog");
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(Flare)

void Flare::Reset()
{
    Super::Reset();
    m_TextureLayout = 0;
    FlareElement element;
    element.m_Size = 0.5f;
    element.m_Color = ColorRGBA(1, 1, 1, 0);
    element.m_UseLightColor = true;
    element.m_Zoom = true;
    element.m_Fade = true;
    // Replaces the whole list: a reset flare has one sprite, image 0, at the flare's own position.
    m_Elements.assign(1, element);
    m_UseFog = true;
}

Texture* Flare::GetTexture() const
{
    return m_FlareTexture.Resolve();
}

void Flare::SetTexture(Texture* texture)
{
    m_FlareTexture = PPtr<Texture>(texture);
}

void Flare::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<Flare>(registry, {121, "Flare"});
}

#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Serialize/TransferVector.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

class Texture;
class TypeRegistry;

// One sprite of a flare (32 bytes when written).
struct FlareElement
{
    uint32_t m_ImageIndex = 0;
    // Along the line from the flare (0) through the view centre (1).
    float m_Position = 0.0f;
    // In hundredths of the view depth.
    float m_Size = 0.0f;
    ColorRGBA m_Color{0, 0, 0, 0};
    bool m_UseLightColor = false;
    bool m_Rotate = false;
    bool m_Zoom = false;
    bool m_Fade = true;

    static const char* GetTypeString() { return "FlareElement"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ImageIndex, "m_ImageIndex");
        transfer.Transfer(m_Position, "m_Position");
        transfer.Transfer(m_Size, "m_Size");
        transfer.Transfer(m_Color, "m_Color");
        transfer.Transfer(m_UseLightColor, "m_UseLightColor");
        transfer.Transfer(m_Rotate, "m_Rotate");
        transfer.Transfer(m_Zoom, "m_Zoom");
        transfer.Transfer(m_Fade, "m_Fade");
    }
};

// A lens-flare asset: the texture of its images, how the texture is cut into
// images and the sprites drawn. Registered as "Flare", 121.
class Flare : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(Flare, NamedObject)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    Flare(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    void Reset() override;

    Texture* GetTexture() const;
    void SetTexture(Texture* texture);
    int32_t GetTextureLayout() const { return m_TextureLayout; }
    void SetTextureLayout(int32_t layout) { m_TextureLayout = layout; }
    TransferVector<FlareElement>& GetElements() { return m_Elements; }
    const TransferVector<FlareElement>& GetElements() const { return m_Elements; }
    bool GetUseFog() const { return m_UseFog; }

    static void RegisterClass(TypeRegistry& registry);

private:
    PPtr<Texture> m_FlareTexture;
    int32_t m_TextureLayout = 0;
    TransferVector<FlareElement> m_Elements;
    bool m_UseFog = true;
};

#pragma once

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Rendering/Image/Image.h"

// The abstract base of every texture kind (registered as "Texture", 27).
// Holds the mip count and the operations through which any texture is read.
class Texture : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(Texture, NamedObject)

    static void RegisterClass(TypeRegistry& registry);

    Texture(MemoryLabel label, ObjectCreationMode mode);

    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual bool HasMipMap() const { return m_MipCount > 1; }
    virtual int GetMipmapCount() const { return m_MipCount; }
    virtual bool IsReadable() const { return true; }
    // Reads the pixels into the destination with the blit mode.
    virtual bool ExtractImage(ImageView& destination, int blitMode, bool matchMip, int imageIndex) const = 0;

protected:
    int m_MipCount = 1;
};

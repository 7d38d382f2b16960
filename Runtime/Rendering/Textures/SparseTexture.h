#pragma once

#include "Runtime/Rendering/Textures/Texture.h"

class TypeRegistry;

// A 2D texture whose device storage is filled and released tile by tile; it
// keeps no CPU pixels. Registered as "SparseTexture", 171.
class SparseTexture : public Texture
{
    SORVI_DECLARE_OBJECT_CLASS(SparseTexture, Texture)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    SparseTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}
    ~SparseTexture() override;

    void BeforeDestroy() override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    bool ExtractImage(ImageView&, int, bool, int) const override { return false; }

    // mipCount -1 takes the full chain; the count is kept inside 1..full chain.
    bool Create(int width, int height, TextureFormat format, int mipCount, bool linear);
    bool IsCreated() const { return m_Created; }
    int GetTileWidth() const { return m_TileWidth; }
    int GetTileHeight() const { return m_TileHeight; }
    TextureFormat GetFormat() const { return m_Format; }
    // The tile size used at the level: the tile, no larger than the level.
    void GetTileSizeForMip(int mip, int& width, int& height) const;
    // Null bytes release the tile.
    bool UpdateTileRaw(int tileX, int tileY, int mip, const uint8_t* bytes, int byteCount);
    bool UpdateTile(int tileX, int tileY, int mip, const ColorRGBA32* colours, int colourCount);

    static void RegisterClass(TypeRegistry& registry);

private:
    bool CheckTile(int tileX, int tileY, int mip) const;
    void DeleteDeviceTexture();

    int m_Width = 0;
    int m_Height = 0;
    int m_TileWidth = 1;
    int m_TileHeight = 1;
    TextureFormat m_Format = kTexFormatARGB32;
    bool m_Created = false;
};

template <class TransferFunction> void SparseTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_MipCount, "m_MipCount");
    transfer.Transfer(m_Format, "m_Format");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
}

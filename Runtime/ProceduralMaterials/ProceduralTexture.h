/*
 * Declares the texture that stands for one output of a procedural material. Its pixels can come
 * from baked data, a placeholder or a generated image, and each source has its own upload method.
 * The size and mip queries answer from m_TextureParameters, while m_BakedParameters is kept apart
 * beside the baked bytes. m_Description holds the output as a SubstanceOutputRecord, the form in
 * which PackSubstances works on outputs, and carries the upload state.
 */
#pragma once

#include "Runtime/Foundation/Serialize/TransferVector.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/ProceduralMaterials/SubstanceTypes.h"
#include "Runtime/Rendering/Textures/Texture.h"

class TypeRegistry;
class ProceduralMaterial;
struct ColorRGBA32;

// Width, height, mip levels and format of a procedural texture's pixels.
struct TextureParameters
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t mipLevels = 0;
    int32_t textureFormat = 0;

    static const char* GetTypeString() { return "TextureParameters"; }
    // The order of the fields is the stored layout, so it must stay the same for reading and
    // writing.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
        transfer.Transfer(mipLevels, "mipLevels");
        transfer.Transfer(textureFormat, "textureFormat");
    }
};

// The texture that shows one output of a procedural material (registered as
// "ProceduralTexture", 186): baked pixels, a 1x1 placeholder, or the last
// generated output.
class ProceduralTexture : public Texture
{
    SORVI_DECLARE_OBJECT_CLASS(ProceduralTexture, Texture)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    ProceduralTexture(MemoryLabel label, ObjectCreationMode mode);
    ~ProceduralTexture() override;
    static void RegisterClass(TypeRegistry& registry);

    void OnCreatedOrLoaded(AwakeMode mode) override;
    void BeforeDestroy() override;

    // Comes from m_TextureParameters rather than m_BakedParameters, so the two can differ without
    // affecting this result.
    int GetDataWidth() const override { return m_TextureParameters.width; }
    int GetDataHeight() const override { return m_TextureParameters.height; }
    bool HasMipMap() const override { return m_TextureParameters.mipLevels != 1; }
    int GetMipmapCount() const override { return m_TextureParameters.mipLevels; }
    bool ExtractImage(ImageView& destination, int blitMode, bool matchMip, int imageIndex) const override;
    // The argument is ignored: both values lead to the same full unload.
    void UnloadFromGfxDevice(bool) override { UnloadFromDevice(); }
    void UploadToGfxDevice() override { UploadIfAvailable(); }

    void UploadSubstanceOutput(const SubstanceOutputImage& image);
    void UploadPlaceholder();
    void UploadBakedData();
    void UnloadFromDevice();
    void UploadIfAvailable();
    void UpdateFormat();
    void RebindInMaterial();
    ProceduralTexture* Clone(ProceduralMaterial& material);
    bool GetPixels32(ColorRGBA32* out) const;

    // The output description as a material's record holds it.
    const SubstanceOutputRecord& GetOutputDescription() const { return m_Description; }
    void ApplyOutputRecord(const SubstanceOutputRecord& record);
    // Changes the record's mark only. HasBeenGenerated looks at uploadState instead, so its answer
    // is not affected by this call.
    void SetGenerated(bool generated) { m_Description.generated = generated; }
    int32_t GetUploadState() const { return m_Description.uploadState; }
    bool HasBeenGenerated() const { return m_Description.uploadState == kProceduralUploadGenerated; }
    int32_t GetOutputType() const { return m_Type; }
    // Decided by m_Format, which is a separate value from textureFormat in m_TextureParameters;
    // only 0 and 1 count as having alpha.
    bool HasAlpha() const { return m_Format == 0 || m_Format == 1; }
    ProceduralMaterial* GetSubstanceMaterial() const;
    void SetSubstanceMaterial(ProceduralMaterial* material);
    const TextureParameters& GetTextureParameters() const { return m_TextureParameters; }
    const TextureParameters& GetBakedParameters() const { return m_BakedParameters; }
    const TransferVector<uint8_t>& GetBakedData() const { return m_BakedData; }

    // Set-up of composed and test data.
    void SetOutput(uint32_t graphUID, int32_t type, int32_t formatKind, int32_t mipmaps);

private:
    void DeleteDeviceTexture();
    void Upload(const uint8_t* data, size_t size, int width, int height, int mipCount, int format);

    PPtr<ProceduralMaterial> m_SubstanceMaterial;
    uint64_t m_SubstanceTextureUID = 0;
    int32_t m_Type = 0;
    int32_t m_AlphaSource = 0;
    uint64_t m_AlphaSourceUID = 0;
    bool m_AlphaSourceIsGrayscale = false;
    bool m_AlphaSourceIsInverted = false;
    int32_t m_Mipmaps = 0;
    int32_t m_Format = 0;
    TransferVector<uint8_t> m_BakedData;
    TextureParameters m_BakedParameters;
    TextureParameters m_TextureParameters;
    int32_t m_LightmapFormat = 0;
    bool m_Uploaded = false;
    bool m_Rebind = false;
    DeviceTextureId m_ClonedFromID;
    SubstanceOutputRecord m_Description;
    template <class TransferFunction> void TransferOutput(TransferFunction& transfer);
};

#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Serialize/TransferProtocol.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Persistence/Serialize/StreamingInfo.h"
#include "Runtime/Rendering/Image/Image.h"

class GfxDevice;
struct AsyncUploadCommand;

// The procedural materials' regeneration after a change that invalidates
// every texture (the master texture limit, a global reload): their outputs
// are unloaded and generated again. The procedural-materials area installs it.
class ProceduralTextureReloadInterface
{
public:
    virtual void ReloadAllProceduralMaterials(bool unload, bool rebuild) = 0;

protected:
    ~ProceduralTextureReloadInterface() = default;
};

class NullProceduralTextureReloadInterface final : public ProceduralTextureReloadInterface
{
public:
    void ReloadAllProceduralMaterials(bool, bool) override {}
};

Seam<ProceduralTextureReloadInterface>& ProceduralTextureReloadSeam();

// Told after every texture was reloaded (the master texture limit, a global
// reload), for what was built from the textures' old data: the sprites
// regenerate their texture coordinates and upload again. The sprites install it.
class TextureReloadListenerInterface
{
public:
    virtual void OnAllTexturesReloaded() = 0;

protected:
    ~TextureReloadListenerInterface() = default;
};

class NullTextureReloadListenerInterface final : public TextureReloadListenerInterface
{
public:
    void OnAllTexturesReloaded() override {}
};

Seam<TextureReloadListenerInterface>& TextureReloadListenerSeam();

// A texture's sampling settings, copied by value.
struct GLTextureSettings
{
    int m_FilterMode = 1; // 0 point, 1 bilinear, 2 trilinear
    int m_Aniso = 1;      // 0 means none
    float m_MipBias = 0.0f;
    int m_WrapMode = 0; // 0 repeat, 1 clamp

    static const char* GetTypeString() { return "GLTextureSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FilterMode, "m_FilterMode");
        transfer.Transfer(m_Aniso, "m_Aniso");
        transfer.Transfer(m_MipBias, "m_MipBias");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
    }

    // 1 for point filtering or no anisotropy, else m_Aniso inside the user
    // limits and at most the device's maximum.
    int GetEffectiveAniso() const;
    // Point filtering for float and half formats the device cannot filter.
    void AdjustForTextureFormat(TextureFormat format);
    // Sends the settings to the calling thread's device; restrictedNPOT makes a
    // 2D texture clamp on devices without full non-power-of-two support.
    void Apply(DeviceTextureId texture, int dimension, bool hasMipMap, int colorSpace, int samplingKind,
               bool restrictedNPOT) const;
};

// The pending asynchronous upload of a texture: the command and the version it had when queued.
struct AsyncUploadHandle
{
    AsyncUploadCommand* command = nullptr;
    uint32_t version = 0;
};

// The abstract base of every texture kind (registered as "Texture", 27): the
// sampling settings, the device texture id, texel size, mip count, colour
// space and usage words and the streamed-data reference, plus the
// process-wide texture policies (master texture limit, anisotropic
// filtering, the map from texture id to texture).
class Texture : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(Texture, NamedObject)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    static void RegisterClass(TypeRegistry& registry);

    Texture(MemoryLabel label, ObjectCreationMode mode);
    ~Texture() override;

    void BeforeDestroy() override;
    void CheckConsistency() override;
    void Reset() override;
    void SetName(const char* name) override;

    virtual void ApplySettings();
    virtual DeviceTextureId GetTextureID() const { return m_TexID; }
    virtual int GetGLWidth() const { return GetDataWidth(); }
    virtual int GetGLHeight() const { return GetDataHeight(); }
    virtual Vector2f GetTexelSize() const { return m_TexelSize; }
    virtual bool HasMipMap() const { return m_MipCount > 1; }
    virtual int GetMipmapCount() const { return m_MipCount; }
    virtual int GetDeviceSamplingKind() const { return 2; }
    virtual bool IsDepthTexture() const { return false; }
    virtual bool IsNonPowerOfTwoUsable() const { return false; }
    virtual bool HasAvailableData() const { return true; }
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual int GetDataDepth() const { return 1; }
    virtual int GetDimension() const { return kTexDim2D; }
    virtual int GetVRUsage() const { return 0; }
    virtual void FillAsyncUploadDesc(AsyncUploadCommand& command) { (void)command; }
    virtual bool UploadFromStreamedData();
    virtual bool IsReadable() const { return true; }
    virtual void UnloadFromGfxDevice(bool forceUnloadAll) { (void)forceUnloadAll; }
    virtual void UploadToGfxDevice() {}
    // Reads the pixels into the destination with the blit mode.
    virtual bool ExtractImage(ImageView& destination, int blitMode, bool matchMip, int imageIndex) const = 0;

    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }
    GLTextureSettings& GetSettings() { return m_TextureSettings; }
    void SetFilterMode(int mode);
    void SetAnisoLevel(int level);
    void SetMipMapBias(float bias);
    void SetWrapMode(int mode);
    void SetUsageMode(int mode);
    void SetStoredColorSpace(int colorSpace);
    int GetUsageMode() const { return m_UsageMode; }
    int GetStoredColorSpace() const { return m_ColorSpace; }
    // The stored colour space when the project works in linear space, else 0.
    int GetActiveTextureColorSpace() const;
    void* GetNativeTexturePtr() const;

    const StreamingInfo& GetStreamData() const { return m_StreamData; }
    StreamingInfo& GetStreamData() { return m_StreamData; }
    AsyncUploadHandle& GetAsyncUploadHandle() { return m_AsyncUpload; }

    // False when the texture has CPU data or is readable; otherwise reads the
    // object again from its file (keeping the current settings) and answers true.
    bool ReloadFromFileIfNoData(const void* imageData, bool readable);
    // True when the pixel bytes are to stay in the resource file.
    template <class TransferFunction> bool ShouldStreamImageData(TransferFunction& transfer) const
    {
        return !IsReadable() && !transfer.HasOption(0x1000000);
    }

    // The process-wide texture policies.
    static int GetMasterTextureLimit();
    static void SetMasterTextureLimit(int limit, bool reload);
    static int GetAnisotropicFilteringMode();
    static void SetAnisotropicFilteringMode(int mode, bool force);
    static void SetGlobalAnisotropicFilteringLimits(int forcedMinimum, int globalMaximum);
    static void SetUserAnisoLimits(int minimum, int maximum);
    static void GetUserAnisoLimits(int& minimum, int& maximum);
    static Texture* FindTextureByID(DeviceTextureId id);
    static void ReloadAllTextures(bool unload, bool upload, bool forceUnloadAll);

protected:
    // Registers the id in the texture id map, or removes it.
    static void RegisterTextureID(DeviceTextureId id, Texture* texture);
    static void UnregisterTextureID(DeviceTextureId id);
    // Whole-walk helper of the reloads and the anisotropy changes.
    static void ForEachLoadedTexture(void (*visit)(Texture& texture, void* userData), void* userData);

    GLTextureSettings m_TextureSettings;
    DeviceTextureId m_TexID;
    void* m_TexData = nullptr; // reserved for kinds whose data is not a TextureImageData
    int m_UsageMode = 0;
    int m_ColorSpace = 0;
    int m_Reserved = 0;
    Vector2f m_TexelSize{1.0f, 1.0f};
    int m_MipCount = 1;
    StreamingInfo m_StreamData;
    AsyncUploadHandle m_AsyncUpload;
};

template <class TransferFunction> void Texture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

// Is the device's non-power-of-two support enough for the mip flag: full
// support with mips, restricted support without.
bool IsNonPowerOfTwoSupported(bool mipMaps);

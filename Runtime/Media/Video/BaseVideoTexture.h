#pragma once

#include <cstdint>

#include "Runtime/Rendering/Textures/Texture.h"

// A texture whose picture changes while the game runs: it keeps a CPU image
// of the current picture (ARGB32) and uploads it. Every live video texture
// is in one process-wide list, which the frame's broadcasts walk.
class BaseVideoTexture : public Texture
{
    SORVI_DECLARE_OBJECT_CLASS(BaseVideoTexture, Texture)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    static void RegisterClass(TypeRegistry& registry);

    BaseVideoTexture(MemoryLabel label, ObjectCreationMode mode);
    ~BaseVideoTexture() override;

    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void BeforeDestroy() override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    size_t GetRuntimeMemorySize() const override { return size_t(m_Width) * size_t(m_Height) * 4; }
    bool ExtractImage(ImageView& destination, int blitMode, bool matchMip, int imageIndex) const override;

    virtual void ReleaseGPUTexture() {}
    virtual void RecreateForVideoSize() {}
    // Sets the size and makes the image (opaque black) and the device texture.
    virtual void InitVideoMemory(int width, int height);
    virtual void ReleaseVideoMemory();
    virtual uint32_t* GetImageData() const { return m_Image; }
    // The image into the device texture; true when the texture was updated.
    virtual bool UploadTextureData();
    virtual void Update() = 0;
    virtual void Play() { m_Playing = true; }
    virtual void Pause() { m_Playing = false; }
    virtual void Stop() { m_Playing = false; }
    virtual bool IsPlaying() const { return m_Playing; }
    virtual void OnFirstBroadcast() {}
    virtual void OnSecondBroadcast() {}
    virtual int GetVideoRotationAngle() const { return 0; }
    virtual bool IsVideoVerticallyMirrored() const { return false; }
    virtual int GetUploadFormat(bool linearColorSpace) const
    {
        (void)linearColorSpace;
        return kTexFormatARGB32;
    }

    bool IsUpdatedThisFrame() const { return m_UpdatedThisFrame; }

    // The process-wide broadcasts.
    static void UpdateVideoTextures();
    static void PauseVideoTextures();
    static void ResetVideoTextures();
    static void BroadcastFirstHook();
    static void BroadcastSecondHook();
    static size_t GetLiveVideoTextureCount();

protected:
    void CreateGPUTexture();

    int m_Width = 16;
    int m_Height = 16;
    uint32_t* m_Image = nullptr;
    bool m_Playing = false;
    bool m_UpdatedThisFrame = false;
    bool m_KeepsCPUImage = true;
};

template <class TransferFunction> void BaseVideoTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

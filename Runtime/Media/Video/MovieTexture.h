#pragma once

#include <memory>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Media/Video/BaseVideoTexture.h"
#include "Runtime/Media/Video/MoviePlayback.h"
#include "Runtime/Objects/PPtr.h"

class AudioClip;
class WWW;

// An Ogg movie (Theora video, Vorbis audio) stored in the asset, or streamed
// from a legacy download, played into the texture.
class MovieTexture final : public BaseVideoTexture
{
    SORVI_DECLARE_OBJECT_CLASS(MovieTexture, BaseVideoTexture)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    // The bytes a streamed movie needs before its headers are read.
    static constexpr size_t kStreamingHeaderBytes = 16384;

    static void RegisterClass(TypeRegistry& registry);

    MovieTexture(MemoryLabel label, ObjectCreationMode mode);
    ~MovieTexture() override;

    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void BeforeDestroy() override;
    void ReleaseGPUTexture() override;
    void RecreateForVideoSize() override;
    void Update() override;
    void Play() override;
    void Pause() override;
    void Stop() override;
    bool IsPlaying() const override;

    bool IsReadyToPlay();
    float GetDuration() const { return m_Playback.GetDuration(); }
    AudioClip* GetAudioClip() const;
    // The clip that plays the movie's sound (taken as the movie loads).
    void SetAudioClip(AudioClip* clip);
    void SetLoop(bool loop);
    bool GetLoop() const { return m_Loop; }
    void SetMovieData(const uint8_t* data, size_t size);
    void SetStreamingSource(WWW* source);
    MoviePlayback& GetPlayback() { return m_Playback; }

private:
    // The texture's image as the playback's picture target.
    class Picture final : public MoviePictureTarget
    {
    public:
        explicit Picture(MovieTexture& texture) : m_Texture(texture) {}
        uint8_t* GetPictureImage() override { return reinterpret_cast<uint8_t*>(m_Texture.GetImageData()); }
        int GetPictureWidth() const override { return m_Texture.GetDataWidth(); }
        int GetPictureHeight() const override { return m_Texture.GetDataHeight(); }

    private:
        MovieTexture& m_Texture;
    };
    // A download's received bytes as the playback's byte feed (holds a reference).
    class DownloadFeed final : public MovieByteFeed
    {
    public:
        explicit DownloadFeed(WWW& download);
        ~DownloadFeed() override;
        void Lock() override;
        void Unlock() override;
        const uint8_t* GetBytes() const override;
        size_t GetByteCount() const override;
        bool IsComplete() const override;
        WWW& GetDownload() const { return m_Download; }

    private:
        WWW& m_Download;
    };

    void LoadMovie();
    void AttachAudioClip();
    void DestroyStreamClip();
    bool HasVideoOrAudio() const { return m_Playback.HasVideo() || m_Playback.HasAudio(); }

    bool m_Loop = false;
    PPtr<AudioClip> m_AudioClip;
    DynamicArray<uint8_t> m_MovieData;
    int32_t m_MovieColorSpace = 0;
    Picture m_Picture{*this};
    std::unique_ptr<DownloadFeed> m_Feed;
    // The clip made for a downloaded movie's sound (owned).
    PPtr<AudioClip> m_StreamClip;
    MoviePlayback m_Playback;
    bool m_DurationEstimated = false;
    double m_EstimatedDuration = 0.0;
};

template <class TransferFunction> void MovieTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Loop, "m_Loop");
    transfer.Align();
    transfer.Transfer(m_AudioClip, "m_AudioClip");
    transfer.Transfer(m_MovieData, "m_MovieData");
    transfer.Align();
    transfer.Transfer(m_MovieColorSpace, "m_ColorSpace");
}

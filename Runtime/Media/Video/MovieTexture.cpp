/*
 * A video texture that joins a MoviePlayback to the engine: it supplies the movie's bytes, from
 * its own data or from a running download, the image to draw into and the clip for the sound.
 * LoadMovie parses the headers and sizes the image, and Update steps the playback and uploads the
 * image when a new picture was drawn. For a download, DownloadFeed wraps the WWW object and the
 * texture makes an audio clip of its own, which it also destroys.
 */
#include "Runtime/Media/Video/MovieTexture.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/WebRequest/WWW.h"

SORVI_IMPLEMENT_OBJECT_SERIALIZE(MovieTexture)

MovieTexture::MovieTexture(MemoryLabel label, ObjectCreationMode mode)
    : BaseVideoTexture(label, mode), m_MovieData(label)
{
    m_Playback.SetTexture(&m_Picture);
}

MovieTexture::DownloadFeed::DownloadFeed(WWW& download) : m_Download(download)
{
    // The feed holds a reference for its whole life, so the download outlives every pointer the
    // playback gets through it.
    m_Download.Retain();
}

MovieTexture::DownloadFeed::~DownloadFeed()
{
    m_Download.Release();
}

void MovieTexture::DownloadFeed::Lock()
{
    m_Download.LockPartialData();
}

void MovieTexture::DownloadFeed::Unlock()
{
    m_Download.UnlockPartialData();
}

const uint8_t* MovieTexture::DownloadFeed::GetBytes() const
{
    return m_Download.GetPartialData();
}

size_t MovieTexture::DownloadFeed::GetByteCount() const
{
    return m_Download.GetPartialSize();
}

bool MovieTexture::DownloadFeed::IsComplete() const
{
    return m_Download.IsDone();
}

MovieTexture::~MovieTexture()
{
    // The clip keeps a pointer to the playback, which is a member here, so it is detached before
    // the members go away.
    m_Playback.SetAudioClip(nullptr);
    m_Playback.SetStreamingSource(nullptr);
    DestroyStreamClip();
}

// Destroys only the clip made in SetStreamingSource; one set from outside is never held in
// m_StreamClip. The playback and m_AudioClip let go of it first, so neither is left with a
// destroyed clip.
void MovieTexture::DestroyStreamClip()
{
    AudioClip* clip = m_StreamClip.Resolve();
    m_StreamClip = nullptr;
    if (clip == nullptr)
        return;
    if (m_Playback.GetAudioClip() == clip)
        m_Playback.SetAudioClip(nullptr);
    if (m_AudioClip.Resolve() == clip)
        m_AudioClip = nullptr;
    DestroyObjectInstance(clip);
}

void MovieTexture::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<MovieTexture>(registry, {152, "MovieTexture"});
}

void MovieTexture::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    SetStoredColorSpace(m_MovieColorSpace);
    m_Playback.SetLoop(m_Loop);
    // Has to come before LoadMovie, as loading creates the sound in the clip that is attached at
    // that moment.
    AttachAudioClip();
    LoadMovie();
}

void MovieTexture::AttachAudioClip()
{
    // The movie's sound plays through its clip. The clip may not be found
    // while the file still loads: the movie looks again as it plays.
    AudioClip* clip = m_AudioClip.Resolve();
    // The comparison matters because this runs on every Update and setting a clip stops the sound.
    if (clip != m_Playback.GetAudioClip())
        m_Playback.SetAudioClip(clip);
}

void MovieTexture::BeforeDestroy()
{
    m_Playback.SetTexture(nullptr);
    Super::BeforeDestroy();
}

void MovieTexture::LoadMovie()
{
    if (MovieByteFeed* source = m_Playback.GetStreamingSource())
    {
        source->Lock();
        // A finished download is read whatever its size: a movie smaller than
        // the header bytes would otherwise never load.
        if (source->GetByteCount() < kStreamingHeaderBytes && !source->IsComplete())
        {
            source->Unlock();
            // The headers still count as not loaded, so Play and IsReadyToPlay try again when more
            // bytes have arrived.
            return;
        }
        m_Playback.LoadMovieData(source->GetBytes(), source->GetByteCount());
        source->Unlock();
    }
    else
        m_Playback.LoadMovieData(m_MovieData.Data() != nullptr ? m_MovieData.Data()
                                                               : reinterpret_cast<const uint8_t*>(""),
                                 m_MovieData.Size());
    // The image takes the size of the whole Theora frame, not that of the picture area inside it.
    if (m_Playback.HasVideo())
        InitVideoMemory(m_Playback.GetMovieWidth(), m_Playback.GetMovieHeight());
    else
        InitVideoMemory(0, 0);
}

void MovieTexture::SetMovieData(const uint8_t* data, size_t size)
{
    m_MovieData.Assign(data, size);
}

void MovieTexture::SetStreamingSource(WWW* source)
{
    // The playback holds a bare pointer to the feed, so it is cleared before the feed is replaced.
    m_Playback.SetStreamingSource(nullptr);
    DestroyStreamClip();
    // The new feed is built before the old one is deleted, so passing the same download again does
    // not drop its last reference in between.
    m_Feed.reset(source != nullptr ? new DownloadFeed(*source) : nullptr);
    m_Playback.SetStreamingSource(m_Feed.get());
    if (source == nullptr)
        return;
    // A downloaded movie plays its sound through a clip of its own, fed by
    // the movie as it decodes.
    AudioClip* clip = Object::Produce<AudioClip>();
    if (clip == nullptr)
        return;
    clip->SetName(GetName());
    m_StreamClip = clip;
    m_AudioClip = clip;
    AttachAudioClip();
}

void MovieTexture::ReleaseGPUTexture()
{
    if (!HasVideoOrAudio())
        return;
    if (GfxDevice* device = GetGfxDevice())
        device->DeleteTexture(m_TexID);
}

void MovieTexture::RecreateForVideoSize()
{
    if (!HasVideoOrAudio())
        return;
    const int width = m_Playback.HasVideo() ? m_Playback.GetMovieWidth() : 0;
    const int height = m_Playback.HasVideo() ? m_Playback.GetMovieHeight() : 0;
    // With an image of the right size in memory only the GPU texture is made again, and the
    // current picture survives; otherwise both are rebuilt.
    if (m_Image != nullptr && width == m_Width && height == m_Height)
        CreateGPUTexture();
    else
    {
        ReleaseVideoMemory();
        InitVideoMemory(width, height);
    }
    UploadTextureData();
}

void MovieTexture::Update()
{
    AttachAudioClip();
    if (HasVideoOrAudio() && m_Playback.Update())
        UploadTextureData();
}

void MovieTexture::Play()
{
    AttachAudioClip();
    // A download may have been too short when the texture was loaded, so the headers get another
    // chance here.
    if (!m_Playback.AreHeadersLoaded())
        LoadMovie();
    if (!HasVideoOrAudio())
        return;
    m_Playback.Play();
    m_Playing = true;
}

void MovieTexture::Pause()
{
    if (!HasVideoOrAudio())
        return;
    m_Playback.Pause();
    m_Playing = false;
}

void MovieTexture::Stop()
{
    if (!HasVideoOrAudio())
        return;
    m_Playback.Stop();
    m_Playing = false;
}

bool MovieTexture::IsPlaying() const
{
    return HasVideoOrAudio() && m_Playback.IsPlaying();
}

bool MovieTexture::IsReadyToPlay()
{
    if (!m_Playback.AreHeadersLoaded())
        LoadMovie();
    if (!HasVideoOrAudio())
        return false;
    // Without a download all the bytes are already there.
    if (!m_Feed)
        return true;
    WWW& source = m_Feed->GetDownload();
    if (!m_DurationEstimated)
    {
        // The movie's length from its bit rate and the download's size.
        const float progress = source.GetProgress();
        const double bytesPerSecond = double(m_Playback.GetBitRate()) / 8.0;
        // Partial size over progress gives the full size: 1000000 bytes at 0.25 make 4000000,
        // which at 800000 bits (100000 bytes) a second last 40 s. The movie is then ready once
        // less than 44 s of download remain.
        const double duration =
            progress > 0.0f && bytesPerSecond > 0.0 ? double(source.GetPartialSize()) / progress / bytesPerSecond : 0.0;
        m_DurationEstimated = true;
        m_EstimatedDuration = duration;
    }
    return source.GetEstimatedTimeRemaining() < 1.1 * m_EstimatedDuration;
}

void MovieTexture::SetAudioClip(AudioClip* clip)
{
    // Only recorded here; the playback picks the clip up in AttachAudioClip on the next Update or
    // Play.
    m_AudioClip = clip;
}

AudioClip* MovieTexture::GetAudioClip() const
{
    return m_AudioClip.Resolve();
}

void MovieTexture::SetLoop(bool loop)
{
    m_Loop = loop;
    m_Playback.SetLoop(loop);
}

/*
 * Plays a clip or a URL for one component by driving a VideoPlayback that VideoPlaybackManager
 * creates, and presents its frames into m_OutputTexture. Settings live in the player's own
 * members, so they can be changed without a playback and outlast each one. Prepare creates the
 * playback, Update polls it until it is prepared and then presents frames, and the first presented
 * frame applies the settings and reports the preparation complete. A seek asked for before a
 * playback exists is parked in m_PendingSeek and handed over by Prepare. Events leave through one
 * sink shared by all players; it may reach scripts that stop or destroy the player that raised the
 * event.
 */
#include "Runtime/Media/Video/VideoPlayer.h"

#include <algorithm>
#include <cstdio>

#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Media/Video/VideoClip.h"
#include "Runtime/Media/Video/VideoDecodeMaterial.h"
#include "Runtime/Media/Video/VideoMediaKind.h"
#include "Runtime/Media/Video/VideoPlaybackManager.h"
#include "Runtime/Media/Video/VideoPlayerManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexturePool.h"
#include "Runtime/Rendering/Renderers/Renderer.h"

SORVI_IMPLEMENT_OBJECT_SERIALIZE(VideoPlayer)

namespace
{
// A clip's resource names a file of the data folder (as the composer stores
// it); an absolute path, as a clip filled in code has, is taken as it is, and
// so is any name where there is no data folder. A name that would leave the
// data folder opens nothing.
String ClipResourcePath(const String& source)
{
    // The empty test comes first: an empty name is returned unchanged and is not resolved against
    // the data folder.
    if (source.Empty() || source.CStr()[0] == '/' || GetDataPath().Empty())
        return source;
    String resolved;
    return ResolveDataFolderPath(source.CStr(), &resolved) ? resolved : String();
}

// One sink serves every player in the process; while it is null, events are dropped silently.
VideoPlayerEventSink s_EventSink = nullptr;
// Floor for the playback speed, so that it can't be set to zero or run backwards.
constexpr float kMinimumPlaybackSpeed = 0.001f;
} // namespace

void SetVideoPlayerEventSink(VideoPlayerEventSink sink)
{
    s_EventSink = sink;
}

VideoPlayerEventSink GetVideoPlayerEventSink()
{
    return s_EventSink;
}

VideoPlayer::VideoPlayer(MemoryLabel label, ObjectCreationMode mode)
    : Super(label, mode), m_TargetAudioSources(kMemVideo), m_DirectAudioVolumes(kMemVideo),
      m_EnabledAudioTracks(kMemVideo), m_DirectAudioMutes(kMemVideo)
{
}

// Nothing is released here: the playback and the pooled output texture are given back in
// BeforeDestroy.
VideoPlayer::~VideoPlayer() = default;

void VideoPlayer::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{328, "VideoPlayer"};
    info.facts.allowMultiple = true;
    info.facts.requiredComponents[0] = TypeOf<Transform>();
    RegisterObjectClass<VideoPlayer>(registry, info);
}

// Calls the sink directly on the caller's stack. The message is borrowed for the length of the
// call, since Prepare and SetUrl pass a local buffer; a sink that keeps the text has to copy it.
void VideoPlayer::Raise(VideoPlayerEvent event, const char* message, int64_t frame)
{
    if (s_EventSink != nullptr)
        s_EventSink(*this, event, message, frame);
}

namespace
{
// Why a URL is refused: its extension gives it no back end a URL may use.
void WarnRefusedUrl(const String& url)
{
    const String extension = GetVideoPathExtension(url.CStr());
    const String reason = extension.Empty() ? String("the URL has no extension")
                                            : FormatString("no video back end plays \".%s\" URLs", extension.CStr());
    const bool theora = GetVideoMediaKind(url.CStr()) == kVideoMediaKindOgv;
    // The extension list is a temporary whose text stays valid until the end of this full
    // expression, so it has to be formatted within it and its pointer not kept.
    WarningString(FormatString("VideoPlayer can't play [%s]: %s; a URL plays as %s%s", url.CStr(), reason.CStr(),
                               GetSupportedVideoUrlExtensions().CStr(),
                               theora ? "; Ogg Theora movies play through MovieTexture and WWW.movie" : ""));
}
} // namespace

// A player without a game object counts as inactive.
bool VideoPlayer::IsActiveAndEnabled()
{
    GameObject* gameObject = GetGameObject();
    return GetEnabled() && gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

// Source 0 is the clip and source 1 the URL. The one not selected doesn't count: a player set to
// URL with an empty URL has no usable source even if it still holds a clip.
bool VideoPlayer::HasUsableSource() const
{
    return (m_DataSource == 0 && m_VideoClip.Resolve() != nullptr) || (m_DataSource == 1 && !m_Url.Empty());
}

// ---- lifecycle ----

void VideoPlayer::AddToManager()
{
    // Registration comes before the load step, because that step may start playing at once.
    if (VideoPlayerManager* manager = VideoPlayerManager::Get())
        manager->AddPlayer(*this);
    OnCreatedOrLoaded(kAwakeModeLoaded);
}

void VideoPlayer::RemoveFromManager()
{
    DestroyPlayback();
    m_PendingSeek = -1.0;
    if (VideoPlayerManager* manager = VideoPlayerManager::Get())
        manager->RemovePlayer(*this);
    // The callback is removed from the camera and event it was registered with, not from
    // m_TargetCamera, which may have changed since. The camera holds a raw pointer to this player,
    // so the callback must not stay behind.
    if (Camera* camera = m_BoundCamera.Resolve())
        camera->RemoveRenderCallback(&OnCameraDraw, this, m_BoundCameraEvent);
    m_BoundCamera = nullptr;
    m_BoundCameraEvent = kNoCameraEvent;
    BindMaterialOverride(-1);
}

void VideoPlayer::OnCreatedOrLoaded(AwakeMode mode)
{
    // A load can start playback; other awake modes just apply the settings again. An inactive or
    // disabled player does neither.
    if (IsActiveAndEnabled())
    {
        if (mode == kAwakeModeLoaded)
        {
            // A player with nothing to play needs no decode material (a
            // tool composing the scene makes the player before its clip, and
            // has no decode shader to find).
            if (m_VideoClip.Resolve() != nullptr || !m_Url.Empty())
                GetVideoDecodeMaterial();
            EnsureOutputTexture();
            BindMaterialOverride(m_RenderMode);
            // With m_WaitForFirstFrame set the movie is only prepared here, and OnPrepareCompleted
            // calls Play once the first frame has been presented.
            if (IsPlayModeActive() && m_PlayOnAwake)
                m_WaitForFirstFrame ? Prepare() : Play();
        }
        ApplySettings();
    }
    Super::OnCreatedOrLoaded(mode);
}

void VideoPlayer::BeforeDestroy()
{
    // After RemoveFromManager this is already null; the test covers a player destroyed with its
    // playback still open.
    if (m_Playback != nullptr)
    {
        VideoPlaybackManager::DestroyPlayback(m_Playback);
        m_Playback = nullptr;
    }
    if (m_OutputTexture != nullptr)
    {
        // The texture was borrowed from the temporary pool, so it is returned rather than deleted.
        // The pool itself may already be gone.
        if (RenderTexturePool* pool = GetTemporaryRenderTexturePool())
            pool->ReleaseTemporary(m_OutputTexture);
        m_OutputTexture = nullptr;
    }
    Super::BeforeDestroy();
}

void VideoPlayer::CheckConsistency()
{
    // The component's own repair first: a player its game object does not
    // list is attached to it, so that game object's deletion detaches it.
    Super::CheckConsistency();
    // A URL keeps the requested count up to the cap, a clip dictates its own, and a player with
    // neither ends up with 0 tracks.
    uint16_t count = 0;
    if (m_DataSource == 1)
        count = std::min(m_ControlledAudioTrackCount, kMaxControlledAudioTracks);
    else if (VideoClip* clip = m_VideoClip.Resolve())
        count = clip->GetAudioTrackCount();
    m_ControlledAudioTrackCount = count;
    ResizeTrackArrays(count);
    const char* text = m_Url.CStr();
    size_t begin = 0, end = m_Url.Length();
    // Strips spaces and tabs from both ends and leaves inner ones alone. For a space, "a.mp4" and
    // a tab (length 7), begin becomes 1 and end 6, so Substr(1, 5) gives "a.mp4". A blank URL
    // makes begin meet end and becomes empty.
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    // The string is replaced after both loops are done, because text points into its old buffer.
    if (begin != 0 || end != m_Url.Length())
        m_Url = m_Url.Substr(begin, end - begin);
}

void VideoPlayer::Reset()
{
    DestroyPlayback();
    m_PendingSeek = -1.0;
    m_PlaybackSpeed = 1.0f;
    m_TargetCameraAlpha = 1.0f;
    m_AspectRatio = 2;
    m_VideoClip = nullptr;
    m_Url = String();
    m_DataSource = 0;
    m_TargetCamera = nullptr;
    m_TargetTexture = nullptr;
    m_TargetMaterialRenderer = nullptr;
    BindMaterialOverride(-1);
    m_TargetMaterialName = String();
    m_TargetMaterialProperty = String();
    m_Looping = false;
    m_FrameReadyEventEnabled = false;
    m_PlayOnAwake = true;
    m_WaitForFirstFrame = false;
    m_SkipOnDrop = true;
    m_ControlledAudioTrackCount = 1;
    // Emptied before the resize below, so that the one remaining track starts from the defaults
    // instead of keeping its old values.
    m_TargetAudioSources.Clear();
    m_DirectAudioVolumes.Clear();
    m_EnabledAudioTracks.Clear();
    m_DirectAudioMutes.Clear();
    // Must come before the audio source is looked up: the assignment to m_TargetAudioSources[0]
    // below needs this entry to exist.
    ResizeTrackArrays(1);
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr)
        return;
    // Picks the target from the components present: a renderer wins over a camera, and with
    // neither the mode is 2. Without a game object both output modes stay as they were.
    if (Renderer* renderer = gameObject->FindComponent<Renderer>())
    {
        m_RenderMode = 3;
        m_TargetMaterialRenderer = renderer;
    }
    else if (Camera* camera = gameObject->FindComponent<Camera>())
    {
        m_RenderMode = 0;
        m_TargetCamera = camera;
    }
    else
        m_RenderMode = 2;
    if (AudioSource* source = gameObject->FindComponent<AudioSource>())
    {
        m_AudioOutputMode = 1;
        m_TargetAudioSources[0] = source;
    }
    else
        m_AudioOutputMode = 2;
}

// ---- preparing and playing ----

void VideoPlayer::Prepare()
{
    if (m_Playback != nullptr && m_Playback->IsPlaying())
        return;
    VideoClip* clip = m_VideoClip.Resolve();
    // An existing playback makes this a no-op, so Prepare can be called repeatedly, and Play does
    // so every time it has something to start.
    if ((clip == nullptr && m_Url.Empty()) || m_Playback != nullptr)
        return;
    if (m_DataSource == 0 && clip != nullptr)
    {
        const StreamedResource& resource = clip->GetExternalResources();
        const String path = ClipResourcePath(resource.m_Source);
        // The playback keeps this player as the user pointer of its loop callback, so it must be
        // destroyed before the player is. There is no error callback; failure to create shows as a
        // null result below.
        m_Playback = VideoPlaybackManager::CreateClipPlayback(path.CStr(), resource.m_Offset, resource.m_Size,
                                                              clip->GetFormat(), true, clip->HasSplitAlpha(), nullptr,
                                                              nullptr, &OnLoopPointReached, this);
    }
    else if (m_DataSource == 1 && !m_Url.Empty())
        m_Playback =
            VideoPlaybackManager::CreateUrlPlayback(m_Url.CStr(), true, nullptr, nullptr, &OnLoopPointReached, this);
    // Also reached when the selected source is the missing one: with source 1, an empty URL and a
    // clip set, the first test passes, neither branch creates anything and the error event is
    // raised.
    if (m_Playback == nullptr)
    {
        char message[1024];
        // A long URL is cut to fit the buffer; snprintf still terminates it.
        std::snprintf(message, sizeof(message), "Can't play movie [%s]", m_Url.CStr());
        Raise(VideoPlayerEvent::kErrorReceived, message);
        return;
    }
    if (m_AudioOutputMode != 0)
        for (uint16_t i = 0; i < m_ControlledAudioTrackCount && i < m_EnabledAudioTracks.Size(); ++i)
        {
            bool enabled = m_EnabledAudioTracks[i];
            AudioSource* source =
                m_AudioOutputMode == 1 && i < m_TargetAudioSources.Size() ? m_TargetAudioSources[i].Resolve() : nullptr;
            // An enabled track stays on only if its sound has somewhere to go: in mode 1 an audio
            // source, otherwise a playback with direct volume. With two enabled tracks and a
            // source for the first alone, mode 1 turns track 0 on and track 1 off. The stored flag
            // isn't changed, so the next Prepare decides afresh.
            if (enabled)
                enabled = m_AudioOutputMode == 1 ? source != nullptr : m_Playback->CanSetDirectAudioVolume();
            m_Playback->SetAudioTrack(i, enabled, source);
        }
    // -1 means that no seek is parked. A parked seek is passed without a callback, so it raises no
    // seek-completed event, unlike a seek made on an existing playback.
    if (m_PendingSeek != -1.0)
    {
        if (m_PendingSeekIsTime)
            m_Playback->SetTime(m_PendingSeek, nullptr, nullptr);
        else
            m_Playback->SetFrame(int32_t(int64_t(m_PendingSeek)), nullptr, nullptr);
        m_PendingSeek = -1.0;
    }
    // Both flags belong to one playback. Clearing them makes Update go through preparation and the
    // first frame again for the new one.
    m_Prepared = false;
    m_FirstFrameShown = false;
    BindCamera(m_RenderMode);
}

void VideoPlayer::Play()
{
    if (m_Playback != nullptr && m_Playback->IsPlaying())
        return;
    // Creates the playback if there is none yet and hands over a parked seek; otherwise it returns
    // at once and the existing playback is resumed.
    Prepare();
    if (m_Playback != nullptr)
    {
        if (IsPrepared() || !m_WaitForFirstFrame)
            m_Playback->Play();
        m_PendingSeek = -1.0;
        // Handlers may destroy this player, so no member is touched after this; ResumeClock is
        // static.
        Raise(VideoPlayerEvent::kStarted);
    }
    VideoPlaybackManager::ResumeClock();
}

void VideoPlayer::Pause()
{
    if (m_Playback != nullptr)
        m_Playback->Pause();
    m_PendingSeek = -1.0;
}

void VideoPlayer::DestroyPlayback()
{
    // The member is cleared before the playback is stopped, so a callback that re-enters the
    // player during Stop finds no playback and can't destroy it twice.
    VideoPlayback* playback = m_Playback;
    m_Playback = nullptr;
    m_Prepared = false;
    m_FirstFrameShown = false;
    if (playback != nullptr)
    {
        playback->Stop();
        VideoPlaybackManager::DestroyPlayback(playback);
    }
}

void VideoPlayer::Stop()
{
    // The source and settings are kept, so a later Play creates a new playback; the dropped seek
    // keeps an old request from applying to it.
    DestroyPlayback();
    m_PendingSeek = -1.0;
}

bool VideoPlayer::IsPlaying() const
{
    return m_Playback != nullptr && m_Playback->IsPlaying();
}

Texture* VideoPlayer::GetTexture() const
{
    // Null until the playback is prepared, even if the output texture already exists.
    return m_Playback != nullptr && IsPrepared() ? m_OutputTexture : nullptr;
}

// ---- time and frames ----

double VideoPlayer::GetTime() const
{
    return m_Playback != nullptr ? m_Playback->GetTime() : 0.0;
}

void VideoPlayer::SetTime(double time)
{
    // With a playback the seek goes straight to it and reports completion through OnSeekCompleted;
    // without one it waits for Prepare, and a later request replaces an earlier one.
    if (m_Playback != nullptr)
    {
        m_Playback->SetTime(time, &OnSeekCompleted, this);
        m_PendingSeek = -1.0;
        return;
    }
    m_PendingSeek = time;
    m_PendingSeekIsTime = true;
}

int64_t VideoPlayer::GetFrame() const
{
    if (m_Playback == nullptr)
        return 0;
    const double rate = m_Playback->GetFrameRate();
    // The small addition makes up for rounding just below a whole frame before the cast truncates:
    // at 25 frames a second a product of 2.999 becomes 3.019 and counts as frame 3. A rate of zero
    // is kept away from the division and gives frame 0.
    return rate > 0.0 ? int64_t(GetTime() * rate + 0.5 / rate) : 0;
}

void VideoPlayer::SetFrame(int64_t frame)
{
    if (m_Playback != nullptr)
    {
        m_Playback->SetFrame(frame, &OnSeekCompleted, this);
        m_PendingSeek = -1.0;
        return;
    }
    // Shares the slot with parked times; the flag below tells Prepare which of the two it holds.
    m_PendingSeek = double(frame);
    m_PendingSeekIsTime = false;
}

// This and the queries below describe the open playback. False, or zero for the counts and the
// rate, may simply mean that there is none yet.
bool VideoPlayer::CanSetTime() const
{
    return m_Playback != nullptr && m_Playback->CanSetTime();
}

bool VideoPlayer::CanStep() const
{
    return m_Playback != nullptr && m_Playback->CanStep();
}

bool VideoPlayer::CanSetSkipOnDrop() const
{
    return m_Playback != nullptr && m_Playback->CanSetSkipOnDrop();
}

bool VideoPlayer::CanSetDirectAudioVolume() const
{
    return m_Playback != nullptr && m_Playback->CanSetDirectAudioVolume();
}

void VideoPlayer::StepForward()
{
    if (m_Playback != nullptr)
        m_Playback->StepForward();
}

int64_t VideoPlayer::GetFrameCount() const
{
    return m_Playback != nullptr ? m_Playback->GetFrameCount() : 0;
}

double VideoPlayer::GetFrameRate() const
{
    return m_Playback != nullptr ? m_Playback->GetFrameRate() : 0.0;
}

uint16_t VideoPlayer::GetAudioTrackCount() const
{
    return m_Playback != nullptr ? m_Playback->GetAudioTrackCount() : 0;
}

// ---- sources and targets ----

void VideoPlayer::StartAfterSourceChange()
{
    // Applies the same play-on-awake rule as the load path. Callers store the new source first,
    // because Prepare reads it from the members.
    EnsureOutputTexture();
    BindMaterialOverride(m_RenderMode);
    if (IsPlayModeActive() && m_PlayOnAwake)
        m_WaitForFirstFrame ? Prepare() : Play();
}

void VideoPlayer::SetSource(int32_t source)
{
    if (source == m_DataSource)
        return;
    m_DataSource = source;
    StartAfterSourceChange();
}

VideoClip* VideoPlayer::GetClip() const
{
    return m_VideoClip.Resolve();
}

void VideoPlayer::SetClip(VideoClip* clip)
{
    if (clip == m_VideoClip.Resolve())
        return;
    m_VideoClip = clip;
    // Clearing the clip doesn't switch the source, so a player set to a URL stays on it.
    if (clip != nullptr)
        m_DataSource = 0;
    StartAfterSourceChange();
    CheckConsistency();
}

String VideoPlayer::GetUrl() const
{
    // m_Url is kept while a clip is selected, but is not reported then.
    return m_DataSource == 1 ? m_Url : String();
}

void VideoPlayer::SetUrl(const String& url)
{
    // A refused URL leaves the current source and playback untouched; it is reported both as a
    // warning in the log and as an error event.
    if (!IsSupportedVideoUrl(url.CStr()))
    {
        WarnRefusedUrl(url);
        char message[1024];
        std::snprintf(message, sizeof(message), "Can't play movie [%s]", url.CStr());
        Raise(VideoPlayerEvent::kErrorReceived, message);
        return;
    }
    m_DataSource = 1;
    m_Url = url;
    StartAfterSourceChange();
    CheckConsistency();
}

void VideoPlayer::SetRenderMode(int32_t mode)
{
    if (mode == m_RenderMode)
        return;
    // Stored first: EnsureOutputTexture takes no mode argument, so it can learn the new one only
    // from the member.
    m_RenderMode = mode;
    EnsureOutputTexture();
    BindMaterialOverride(mode);
    BindCamera(mode);
}

Camera* VideoPlayer::GetTargetCamera() const
{
    return m_TargetCamera.Resolve();
}

void VideoPlayer::SetTargetCamera(Camera* camera)
{
    if (camera == m_TargetCamera.Resolve())
        return;
    m_TargetCamera = camera;
    BindCamera(m_RenderMode);
}

RenderTexture* VideoPlayer::GetTargetTexture() const
{
    return m_TargetTexture.Resolve();
}

void VideoPlayer::SetTargetTexture(RenderTexture* texture)
{
    m_TargetTexture = texture;
}

Renderer* VideoPlayer::GetTargetMaterialRenderer() const
{
    return m_TargetMaterialRenderer.Resolve();
}

void VideoPlayer::SetTargetMaterialRenderer(Renderer* renderer)
{
    if (renderer == m_TargetMaterialRenderer.Resolve())
        return;
    m_TargetMaterialRenderer = renderer;
    BindMaterialOverride(m_RenderMode);
}

void VideoPlayer::SetTargetMaterialName(const String& name)
{
    if (name == m_TargetMaterialName)
        return;
    m_TargetMaterialName = name;
    BindMaterialOverride(m_RenderMode);
}

void VideoPlayer::SetTargetMaterialProperty(const String& name)
{
    if (name == m_TargetMaterialProperty)
        return;
    m_TargetMaterialProperty = name;
    BindMaterialOverride(m_RenderMode);
}

void VideoPlayer::SetPlaybackSpeed(float speed)
{
    // Zero and negative speeds become 0.001, and so does NaN, because its comparison is false; 1.5
    // passes unchanged. Swapping the operands or the test would let NaN through.
    m_PlaybackSpeed = speed > kMinimumPlaybackSpeed ? speed : kMinimumPlaybackSpeed;
    if (m_Playback != nullptr)
        m_Playback->SetPlaybackSpeed(m_PlaybackSpeed);
}

// ---- audio tracks ----

void VideoPlayer::ResizeTrackArrays(uint16_t count)
{
    // The four arrays run in parallel, indexed by track. Added tracks start enabled, without a
    // source, at full volume and unmuted.
    m_EnabledAudioTracks.Resize(count, true);
    m_TargetAudioSources.Resize(count, PPtr<AudioSource>());
    m_DirectAudioVolumes.Resize(count, 1.0f);
    m_DirectAudioMutes.Resize(count, false);
}

void VideoPlayer::SetControlledAudioTrackCount(uint16_t count)
{
    // A clip fixes its own track count, which CheckConsistency takes over, so a request counts for
    // URLs alone. Values above the cap are lowered without an error.
    if (m_DataSource != 1)
        return;
    count = std::min(count, kMaxControlledAudioTracks);
    if (count == m_ControlledAudioTrackCount)
        return;
    m_ControlledAudioTrackCount = count;
    ResizeTrackArrays(count);
}

void VideoPlayer::EnableAudioTrack(uint16_t track, bool enabled)
{
    // Stored for Prepare, which passes it to the playback it creates; a playback that is already
    // open isn't told here.
    if (track < m_EnabledAudioTracks.Size())
        m_EnabledAudioTracks[track] = enabled;
}

bool VideoPlayer::IsAudioTrackEnabled(uint16_t track) const
{
    return track < m_EnabledAudioTracks.Size() && m_EnabledAudioTracks[track];
}

float VideoPlayer::GetDirectAudioVolume(uint16_t track) const
{
    // A track out of range reads as 0, unlike the default of 1 for a track that exists.
    return track < m_DirectAudioVolumes.Size() ? m_DirectAudioVolumes[track] : 0.0f;
}

void VideoPlayer::SetDirectAudioVolume(uint16_t track, float volume)
{
    if (track >= m_DirectAudioVolumes.Size())
        return;
    // Kept here as well as sent on, so that ApplySettings can give it to the next playback.
    m_DirectAudioVolumes[track] = volume;
    if (m_Playback != nullptr)
        m_Playback->SetDirectAudioVolume(track, volume);
}

bool VideoPlayer::GetDirectAudioMute(uint16_t track) const
{
    return m_Playback != nullptr && m_Playback->GetDirectAudioMute(track);
}

void VideoPlayer::SetDirectAudioMute(uint16_t track, bool mute)
{
    if (track >= m_DirectAudioMutes.Size())
        return;
    m_DirectAudioMutes[track] = mute;
    if (m_Playback != nullptr)
        m_Playback->SetDirectAudioMute(track, mute);
}

AudioSource* VideoPlayer::GetTargetAudioSource(uint16_t track) const
{
    return track < m_TargetAudioSources.Size() ? m_TargetAudioSources[track].Resolve() : nullptr;
}

void VideoPlayer::SetTargetAudioSource(uint16_t track, AudioSource* source)
{
    const PPtr<AudioSource> reference(source);
    if (track < m_TargetAudioSources.Size() && m_TargetAudioSources[track] == reference)
        return;
    // Just this array grows, so it can become longer than the other three; code that indexes by
    // track has to check the size of the array it reads.
    if (track >= m_TargetAudioSources.Size())
        m_TargetAudioSources.Resize(size_t(track) + 1, PPtr<AudioSource>());
    // A source serves one track at a time, so assigning it takes it from the track that had it.
    // Moving a source from track 0 to track 2 of a one-track player grows the array to 3, clears
    // entry 0 and fills entry 2. Null is exempt, as many tracks may have no source.
    for (size_t i = 0; i < m_TargetAudioSources.Size(); ++i)
        if (i != track && source != nullptr && m_TargetAudioSources[i] == reference)
        {
            m_TargetAudioSources[i] = nullptr;
            break;
        }
    m_TargetAudioSources[track] = reference;
}

String VideoPlayer::GetAudioLanguageCode(uint16_t track) const
{
    // The open playback answers first, then the clip's stored data. A URL that isn't open yet
    // gives an empty string.
    if (m_Playback != nullptr)
        return m_Playback->GetAudioLanguageCode(track);
    VideoClip* clip = m_VideoClip.Resolve();
    return m_DataSource == 1 || clip == nullptr ? String() : clip->GetAudioLanguage(track);
}

uint16_t VideoPlayer::GetAudioChannelCount(uint16_t track) const
{
    if (m_Playback != nullptr)
        return m_Playback->GetAudioChannelCount(track);
    VideoClip* clip = m_VideoClip.Resolve();
    return m_DataSource == 1 || clip == nullptr ? 0 : clip->GetAudioChannelCount(track);
}

// ---- per frame ----

void VideoPlayer::Update()
{
    if (m_Playback == nullptr)
        return;
    if (!m_Prepared)
    {
        // The clocks advance on this path too, although nothing can be presented yet.
        if (!m_Playback->IsPrepared())
        {
            VideoPlaybackManager::UpdateClocks();
            return;
        }
        m_Prepared = true;
        EnsureOutputTexture();
    }
    VideoPlaybackManager::UpdateClocks();
    bool presented = false;
    int64_t frame = 0;
    // Read before presenting, since this object may be gone afterwards. The check below compares
    // by ID first and reads m_Playback only if the player still exists.
    const int32_t instanceID = GetInstanceID();
    // Outside play mode, or while inactive, nothing is presented, so presented stays false and the
    // first frame and its prepare-completed event wait too.
    if (IsActiveAndEnabled() && IsPlayModeActive())
    {
        m_Playback->ReleaseFinishedAudio();
        Texture* target = m_OutputTexture;
        presented = m_SkipOnDrop ? m_Playback->PresentLatest(target, frame) : m_Playback->PresentNext(target, frame);
    }
    // The playback's callbacks reach scripts, which may have stopped or
    // destroyed this player.
    if (ResolvePPtr(instanceID) != this || m_Playback == nullptr)
        return;
    if (!m_FirstFrameShown)
    {
        // Being prepared isn't enough: completion is reported on the update that presents the
        // first frame. If frame events are on, that same update raises frame ready after prepare
        // completed.
        if (!presented)
            return;
        BindMaterialOverride(m_RenderMode);
        m_FirstFrameShown = true;
        OnPrepareCompleted();
    }
    if (presented && m_FrameReadyEventEnabled)
        Raise(VideoPlayerEvent::kFrameReady, nullptr, frame);
}

void VideoPlayer::OnPrepareCompleted()
{
    // Comes before Play, so that speed, looping and volumes are in force when the movie starts.
    // When Play is called here, the started event precedes prepare completed.
    ApplySettings();
    if (m_PlayOnAwake && m_WaitForFirstFrame)
        Play();
    Raise(VideoPlayerEvent::kPrepareCompleted);
}

// Also works without a playback: camera and material are bound, and the rest waits until
// OnPrepareCompleted calls this again.
void VideoPlayer::ApplySettings()
{
    BindCamera(m_RenderMode);
    BindMaterialOverride(m_RenderMode);
    if (m_Playback == nullptr)
        return;
    m_Playback->SetPlaybackSpeed(m_PlaybackSpeed);
    m_Playback->SetLooping(m_Looping);
    for (uint16_t i = 0; i < m_DirectAudioVolumes.Size(); ++i)
    {
        m_Playback->SetDirectAudioVolume(i, m_DirectAudioVolumes[i]);
        // The loop follows the volume array, so the mute array is checked separately; a track
        // without an entry there is unmuted.
        m_Playback->SetDirectAudioMute(i, i < m_DirectAudioMutes.Size() && m_DirectAudioMutes[i]);
    }
}

void VideoPlayer::OnLoopPointReached(void* user)
{
    // The cast relies on Prepare having passed exactly a VideoPlayer pointer; a pointer converted
    // to a base class first might not come back correctly.
    static_cast<VideoPlayer*>(user)->Raise(VideoPlayerEvent::kLoopPointReached);
}

void VideoPlayer::OnSeekCompleted(void* user)
{
    static_cast<VideoPlayer*>(user)->Raise(VideoPlayerEvent::kSeekCompleted);
}

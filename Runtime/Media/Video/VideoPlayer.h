/*
 * Holds the settings, playback state and output bindings of a video player, and moves the settings
 * to and from serialized data. VideoPlayerManager calls Update once per frame for the players on
 * its list. EnsureOutputTexture takes a texture of the video's size; from there the picture
 * reaches its target either through BindMaterialOverride, which hands the texture to a material,
 * or through RenderToTarget, which draws it as a quad for a camera or a render texture. Drawing
 * waits until IsPrepared is true. The m_Bound members record what was last connected, apart from
 * the target settings, so that a connection can be undone after its target has changed.
 */
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

class AudioSource;
class Camera;
class Material;
class Renderer;
class RenderTexture;
class Texture;
class VideoClip;
class VideoPlayback;

// The script events of a video player, in the order of their managed methods.
enum class VideoPlayerEvent
{
    kErrorReceived = 0,
    kFrameDropped,
    kFrameReady,
    kLoopPointReached,
    kPrepareCompleted,
    kSeekCompleted,
    kStarted,
    // Equals the number of events only while it stays last and the values before it run on from 0
    // without gaps.
    kCount
};

// Where the events go: the video module installs the managed side; without
// it they go nowhere. message is set for the error event, frame for the
// frame-ready event.
using VideoPlayerEventSink = void (*)(class VideoPlayer& player, VideoPlayerEvent event, const char* message,
                                      int64_t frame);
void SetVideoPlayerEventSink(VideoPlayerEventSink sink);
VideoPlayerEventSink GetVideoPlayerEventSink();

// Plays a video clip or a URL on a camera, into a render texture or into a
// renderer's material, with its sound on audio sources. The decoding is the
// playback manager's; the player drives its playback once per frame.
class VideoPlayer final : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(VideoPlayer, Behaviour)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr uint16_t kMaxControlledAudioTracks = 64;
    // Lies just outside the events 0 to 2 that BindCamera registers for, so it can mark a player
    // with no camera callback.
    static constexpr int kNoCameraEvent = 3;

    static void RegisterClass(TypeRegistry& registry);

    VideoPlayer(MemoryLabel label, ObjectCreationMode mode);
    ~VideoPlayer() override;

    void BeforeDestroy() override;
    void OnCreatedOrLoaded(AwakeMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    void Prepare();
    void Play();
    void Pause();
    void Stop();
    bool IsPlaying() const;
    // Both flags are needed: a playback that is prepared but has not yet shown a frame still
    // counts as unprepared, and RenderToTarget then neither clears nor draws.
    bool IsPrepared() const { return m_Prepared && m_FirstFrameShown; }
    Texture* GetTexture() const;
    double GetTime() const;
    void SetTime(double time);
    int64_t GetFrame() const;
    void SetFrame(int64_t frame);
    bool CanSetTime() const;
    bool CanStep() const;
    bool CanSetSkipOnDrop() const;
    bool CanSetDirectAudioVolume() const;
    void StepForward();
    int64_t GetFrameCount() const;
    double GetFrameRate() const;
    uint16_t GetAudioTrackCount() const;

    int32_t GetSource() const { return m_DataSource; }
    void SetSource(int32_t source);
    VideoClip* GetClip() const;
    void SetClip(VideoClip* clip);
    String GetUrl() const;
    void SetUrl(const String& url);
    int32_t GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int32_t mode);
    Camera* GetTargetCamera() const;
    void SetTargetCamera(Camera* camera);
    RenderTexture* GetTargetTexture() const;
    void SetTargetTexture(RenderTexture* texture);
    Renderer* GetTargetMaterialRenderer() const;
    void SetTargetMaterialRenderer(Renderer* renderer);
    // When empty, the material override takes the first material the renderer has.
    const String& GetTargetMaterialName() const { return m_TargetMaterialName; }
    void SetTargetMaterialName(const String& name);
    // When empty, the material override takes the first texture entry of the chosen material;
    // otherwise the material must already hold an entry of this name.
    const String& GetTargetMaterialProperty() const { return m_TargetMaterialProperty; }
    void SetTargetMaterialProperty(const String& name);
    float GetTargetCameraAlpha() const { return m_TargetCameraAlpha; }
    // Only stores the value. RenderToTarget reads it at each draw, while BindCamera reads it when
    // it picks the camera event for mode 1.
    void SetTargetCameraAlpha(float alpha) { m_TargetCameraAlpha = alpha; }
    int32_t GetAspectRatio() const { return m_AspectRatio; }
    void SetAspectRatio(int32_t ratio) { m_AspectRatio = ratio; }
    bool GetLooping() const { return m_Looping; }
    void SetLooping(bool looping) { m_Looping = looping; }
    bool GetSkipOnDrop() const { return m_SkipOnDrop; }
    void SetSkipOnDrop(bool skip) { m_SkipOnDrop = skip; }
    bool GetWaitForFirstFrame() const { return m_WaitForFirstFrame; }
    void SetWaitForFirstFrame(bool wait) { m_WaitForFirstFrame = wait; }
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    void SetPlayOnAwake(bool play) { m_PlayOnAwake = play; }
    int32_t GetAudioOutputMode() const { return m_AudioOutputMode; }
    void SetAudioOutputMode(int32_t mode) { m_AudioOutputMode = mode; }
    bool GetFrameReadyEventEnabled() const { return m_FrameReadyEventEnabled; }
    void SetFrameReadyEventEnabled(bool enabled) { m_FrameReadyEventEnabled = enabled; }
    float GetPlaybackSpeed() const { return m_PlaybackSpeed; }
    void SetPlaybackSpeed(float speed);

    uint16_t GetControlledAudioTrackCount() const { return m_ControlledAudioTrackCount; }
    void SetControlledAudioTrackCount(uint16_t count);
    void EnableAudioTrack(uint16_t track, bool enabled);
    bool IsAudioTrackEnabled(uint16_t track) const;
    float GetDirectAudioVolume(uint16_t track) const;
    void SetDirectAudioVolume(uint16_t track, float volume);
    bool GetDirectAudioMute(uint16_t track) const;
    void SetDirectAudioMute(uint16_t track, bool mute);
    AudioSource* GetTargetAudioSource(uint16_t track) const;
    void SetTargetAudioSource(uint16_t track, AudioSource* source);
    String GetAudioLanguageCode(uint16_t track) const;
    uint16_t GetAudioChannelCount(uint16_t track) const;

    // The per-frame step of the video update phase.
    void Update();
    // Output and drawing (VideoPlayerOutput.cpp).
    void EnsureOutputTexture();
    // Serves to unbind as well: a mode other than 0 and 1 just removes the present callback.
    void BindCamera(int32_t mode);
    // Needs the output texture, so it belongs after EnsureOutputTexture. When that call changes
    // m_OutputTexture, the material learns of the new one only through another bind.
    void BindMaterialOverride(int32_t mode);
    // In render mode 2 with a target texture set, that texture's own size replaces the width and
    // height given here.
    void RenderToTarget(float x, float y, float width, float height);
    // The picture's size in pixels for a target, by the aspect-ratio rule.
    static void ComputePictureSize(int32_t aspectRatio, uint32_t videoWidth, uint32_t videoHeight, float targetWidth,
                                   float targetHeight, float& width, float& height);

    // Null while there is no playback, so callers have to check it, as the output code does before
    // it asks for the video's size.
    VideoPlayback* GetPlayback() const { return m_Playback; }
    RenderTexture* GetOutputTexture() const { return m_OutputTexture; }
    int GetBoundCameraEvent() const { return m_BoundCameraEvent; }
    const DynamicArray<PPtr<AudioSource>>& GetTargetAudioSources() const { return m_TargetAudioSources; }
    double GetPendingSeek() const { return m_PendingSeek; }

private:
    static void OnLoopPointReached(void* user);
    static void OnSeekCompleted(void* user);
    // Static because the camera keeps a plain function pointer; user carries the player. The
    // camera finds the callback again by function, user and event together, so all three must be
    // the same when it is removed.
    static void OnCameraDraw(Camera& camera, void* user);
    void OnPrepareCompleted();
    void ApplySettings();
    void DestroyPlayback();
    void ResizeTrackArrays(uint16_t count);
    void Raise(VideoPlayerEvent event, const char* message = nullptr, int64_t frame = 0);
    bool IsActiveAndEnabled();
    bool HasUsableSource() const;
    void StartAfterSourceChange();

    // Targets are held as PPtr and resolved at each use, with a null check each time, so no raw
    // pointer to a camera, texture or renderer is kept between frames.
    PPtr<VideoClip> m_VideoClip;
    float m_TargetCameraAlpha = 1.0f;
    PPtr<Camera> m_TargetCamera;
    PPtr<RenderTexture> m_TargetTexture;
    PPtr<Renderer> m_TargetMaterialRenderer;
    // The output code acts on these values: 0 and 1 draw through a camera callback, 2 draws into
    // m_TargetTexture, 3 sets a material's texture, and 4 makes RenderToTarget return at once. The
    // starting value 5 is none of them, so it binds neither a camera nor a material.
    int32_t m_RenderMode = 5;
    // The starting value 2 gives the picture the target's full width and scales the height to
    // match; ComputePictureSize holds the rule.
    int32_t m_AspectRatio = 2;
    int32_t m_DataSource = 0;
    float m_PlaybackSpeed = 1.0f;
    int32_t m_AudioOutputMode = 0;
    DynamicArray<PPtr<AudioSource>> m_TargetAudioSources;
    DynamicArray<float> m_DirectAudioVolumes;
    String m_Url;
    String m_TargetMaterialName;
    String m_TargetMaterialProperty;
    DynamicArray<bool> m_EnabledAudioTracks;
    DynamicArray<bool> m_DirectAudioMutes;
    uint16_t m_ControlledAudioTrackCount = 0;
    bool m_PlayOnAwake = true;
    bool m_SkipOnDrop = true;
    bool m_Looping = false;
    bool m_WaitForFirstFrame = false;
    bool m_FrameReadyEventEnabled = false;

    // From here on the members are run-time state. Transfer leaves them out, so a loaded player
    // starts with these initial values.
    VideoPlayback* m_Playback = nullptr;
    // Borrowed from the temporary render texture pool, so it goes back through the pool's
    // ReleaseTemporary and is not deleted.
    RenderTexture* m_OutputTexture = nullptr;
    double m_PendingSeek = -1.0;
    bool m_PendingSeekIsTime = false;
    bool m_Prepared = false;
    bool m_FirstFrameShown = false;
    // Kept apart from m_TargetCamera: after the target changes, the callback still sits on the old
    // camera and has to be removed there.
    PPtr<Camera> m_BoundCamera;
    // The event the callback was added under. It is stored, not worked out again, because the
    // alpha that chose it may have changed since.
    int m_BoundCameraEvent = kNoCameraEvent;
    // The material whose texture property now holds the output texture; together with
    // m_BoundProperty it lets the next bind clear exactly that property.
    PPtr<Material> m_BoundMaterial;
    // The index of the bound texture property; -1 means none is bound.
    int32_t m_BoundProperty = -1;
};

// The order of the calls, the name strings and the aligns together form the serialized layout.
// Moving, renaming or dropping one changes how existing data is read, so a new field needs the
// same care on both the reading and the writing side.
template <class TransferFunction> void VideoPlayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_VideoClip, "m_VideoClip");
    transfer.Transfer(m_TargetCameraAlpha, "m_TargetCameraAlpha");
    transfer.Transfer(m_TargetCamera, "m_TargetCamera");
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
    transfer.Transfer(m_TargetMaterialRenderer, "m_TargetMaterialRenderer");
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_AspectRatio, "m_AspectRatio");
    transfer.Transfer(m_DataSource, "m_DataSource");
    transfer.Transfer(m_PlaybackSpeed, "m_PlaybackSpeed");
    transfer.Transfer(m_AudioOutputMode, "m_AudioOutputMode");
    transfer.Transfer(m_TargetAudioSources, "m_TargetAudioSources");
    transfer.Transfer(m_DirectAudioVolumes, "m_DirectAudioVolumes");
    transfer.Transfer(m_Url, "m_Url");
    transfer.Transfer(m_TargetMaterialName, "m_TargetMaterialName");
    transfer.Transfer(m_TargetMaterialProperty, "m_TargetMaterialProperty");
    // Elements of one byte can end the array at any offset: with 3 tracks it stops 3 bytes past
    // its start. The align brings the stream back to a boundary before the next array.
    transfer.Transfer(m_EnabledAudioTracks, "m_EnabledAudioTracks", kTransferMetaAlignBytes);
    transfer.Align();
    transfer.Transfer(m_DirectAudioMutes, "m_DirectAudioMutes", kTransferMetaAlignBytes);
    transfer.Align();
    // The two-byte count and the five flags after it follow one another without an align.
    transfer.Transfer(m_ControlledAudioTrackCount, "m_ControlledAudioTrackCount");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
    transfer.Transfer(m_SkipOnDrop, "m_SkipOnDrop");
    transfer.Transfer(m_Looping, "m_Looping");
    transfer.Transfer(m_WaitForFirstFrame, "m_WaitForFirstFrame");
    transfer.Transfer(m_FrameReadyEventEnabled, "m_FrameReadyEventEnabled");
}

// The script calls of the video player ("SorviEngine.Video.VideoPlayer::...")
// and the video clip ("SorviEngine.Video.VideoClip::..."), and the player's
// events sent back to its managed wrapper.
#include "modules/Video/VideoBindings.h"

#include <iterator>

#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Media/Video/VideoClip.h"
#include "Runtime/Media/Video/VideoPlayer.h"
#include "Runtime/Mono/Bindings/NativeObjectOrRaise.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Renderers/Renderer.h"

namespace
{
// Exposes native video players and clips to script as free functions and registers them under
// their script names. A call turns the managed wrapper into its native object, then reads or
// drives that object; if the lookup gives null, the call answers zero, false or null, or does
// nothing. Macros produce the calls that share one shape, and the rest are written out because
// they take a track, check a value or give a fixed answer. Two lists at the end are expanded into
// parallel name and function arrays, so a call must appear there to be reachable from script.
VideoPlayer* PlayerOf(ScriptingObjectPtr self)
{
    return NativeObjectOrRaise<VideoPlayer>(self);
}

// The clip counterpart of PlayerOf: a failed lookup raises in the script and also returns null
// here, so callers must still test the pointer before using it.
VideoClip* ClipOf(ScriptingObjectPtr self)
{
    return NativeObjectOrRaise<VideoClip>(self);
}

// For objects passed as arguments, not for self. It resolves through the instance ID instead of
// NativeObjectOrRaise, and the result goes to the setter as it is, null included, so a property
// can be handed an empty reference.
template <class T> T* NativeOf(ScriptingObjectPtr wrapper)
{
    return PPtr<T>::FromInstanceID(ScriptingObjectToInstanceID(wrapper)).Resolve();
}

// The null test comes first, so an unset reference reaches script as null and no wrapper is
// requested for it.
ScriptingObjectPtr WrapperOf(Object* object)
{
    return object != nullptr ? GetScriptingWrapper(object) : nullptr;
}

// Passes a C string, so the text ends at its first zero byte.
ScriptingStringPtr NewString(const String& text)
{
    return ScriptingStringNewUTF8(text.CStr());
}
} // namespace

// Values read and written through the player's own getter and setter.
#define SORVI_VIDEO_ACCESSOR(type, property, getter, setter)                                                           \
    type VideoPlayer_get_##property(ScriptingObjectPtr self)                                                           \
    {                                                                                                                  \
        const VideoPlayer* player = PlayerOf(self);                                                                    \
        return player != nullptr ? type(player->getter()) : type();                                                    \
    }                                                                                                                  \
    void VideoPlayer_set_##property(ScriptingObjectPtr self, type value)                                               \
    {                                                                                                                  \
        if (VideoPlayer* player = PlayerOf(self))                                                                      \
            player->setter(value);                                                                                     \
    }
// Each line defines a getter and a setter; the first gives VideoPlayer_get_source and
// VideoPlayer_set_source. Properties with int32_t may have another type in the player, and the
// getter converts them explicitly. Values from script go to the player's setter without a range
// check here, so any limit has to be kept there. After a failed lookup the getter returns type(),
// which is 0, 0.0 or false.
SORVI_VIDEO_ACCESSOR(int32_t, source, GetSource, SetSource)
SORVI_VIDEO_ACCESSOR(int32_t, renderMode, GetRenderMode, SetRenderMode)
SORVI_VIDEO_ACCESSOR(int32_t, aspectRatio, GetAspectRatio, SetAspectRatio)
SORVI_VIDEO_ACCESSOR(float, targetCameraAlpha, GetTargetCameraAlpha, SetTargetCameraAlpha)
SORVI_VIDEO_ACCESSOR(bool, waitForFirstFrame, GetWaitForFirstFrame, SetWaitForFirstFrame)
SORVI_VIDEO_ACCESSOR(bool, playOnAwake, GetPlayOnAwake, SetPlayOnAwake)
SORVI_VIDEO_ACCESSOR(double, time, GetTime, SetTime)
SORVI_VIDEO_ACCESSOR(int64_t, frame, GetFrame, SetFrame)
SORVI_VIDEO_ACCESSOR(float, playbackSpeed, GetPlaybackSpeed, SetPlaybackSpeed)
SORVI_VIDEO_ACCESSOR(bool, isLooping, GetLooping, SetLooping)
SORVI_VIDEO_ACCESSOR(bool, skipOnDrop, GetSkipOnDrop, SetSkipOnDrop)
SORVI_VIDEO_ACCESSOR(int32_t, audioOutputMode, GetAudioOutputMode, SetAudioOutputMode)
SORVI_VIDEO_ACCESSOR(bool, sendFrameReadyEvents, GetFrameReadyEventEnabled, SetFrameReadyEventEnabled)
#undef SORVI_VIDEO_ACCESSOR

// Engine objects the player refers to.
#define SORVI_VIDEO_REFERENCE(Type, property, getter, setter)                                                          \
    ScriptingObjectPtr VideoPlayer_get_##property(ScriptingObjectPtr self)                                             \
    {                                                                                                                  \
        const VideoPlayer* player = PlayerOf(self);                                                                    \
        return player != nullptr ? WrapperOf(player->getter()) : nullptr;                                              \
    }                                                                                                                  \
    void VideoPlayer_set_##property(ScriptingObjectPtr self, ScriptingObjectPtr value)                                 \
    {                                                                                                                  \
        if (VideoPlayer* player = PlayerOf(self))                                                                      \
            player->setter(NativeOf<Type>(value));                                                                     \
    }
SORVI_VIDEO_REFERENCE(VideoClip, clip, GetClip, SetClip)
SORVI_VIDEO_REFERENCE(Camera, targetCamera, GetTargetCamera, SetTargetCamera)
SORVI_VIDEO_REFERENCE(RenderTexture, targetTexture, GetTargetTexture, SetTargetTexture)
SORVI_VIDEO_REFERENCE(Renderer, targetMaterialRenderer, GetTargetMaterialRenderer, SetTargetMaterialRenderer)
#undef SORVI_VIDEO_REFERENCE

// Texts.
#define SORVI_VIDEO_TEXT(property, getter, setter)                                                                     \
    ScriptingStringPtr VideoPlayer_get_##property(ScriptingObjectPtr self)                                             \
    {                                                                                                                  \
        const VideoPlayer* player = PlayerOf(self);                                                                    \
        return player != nullptr ? NewString(player->getter()) : nullptr;                                              \
    }                                                                                                                  \
    void VideoPlayer_set_##property(ScriptingObjectPtr self, ScriptingStringPtr value)                                 \
    {                                                                                                                  \
        if (VideoPlayer* player = PlayerOf(self))                                                                      \
            player->setter(ScriptingStringToEngineString(value));                                                      \
    }
SORVI_VIDEO_TEXT(url, GetUrl, SetUrl)
SORVI_VIDEO_TEXT(targetMaterialName, GetTargetMaterialName, SetTargetMaterialName)
SORVI_VIDEO_TEXT(targetMaterialProperty, GetTargetMaterialProperty, SetTargetMaterialProperty)
#undef SORVI_VIDEO_TEXT

// Queries and actions without arguments.
#define SORVI_VIDEO_QUERY(type, name, call)                                                                            \
    type VideoPlayer_##name(ScriptingObjectPtr self)                                                                   \
    {                                                                                                                  \
        VideoPlayer* player = PlayerOf(self);                                                                          \
        return player != nullptr ? type(player->call()) : type();                                                      \
    }
SORVI_VIDEO_QUERY(bool, get_isPrepared, IsPrepared)
SORVI_VIDEO_QUERY(bool, get_isPlaying, IsPlaying)
SORVI_VIDEO_QUERY(bool, get_canSetTime, CanSetTime)
SORVI_VIDEO_QUERY(bool, get_canStep, CanStep)
SORVI_VIDEO_QUERY(bool, get_canSetSkipOnDrop, CanSetSkipOnDrop)
SORVI_VIDEO_QUERY(uint64_t, get_frameCount, GetFrameCount)
SORVI_VIDEO_QUERY(float, get_frameRate, GetFrameRate)
SORVI_VIDEO_QUERY(uint16_t, get_audioTrackCount, GetAudioTrackCount)
SORVI_VIDEO_QUERY(uint16_t, get_controlledAudioTrackCount, GetControlledAudioTrackCount)
SORVI_VIDEO_QUERY(bool, get_canSetDirectAudioVolume, CanSetDirectAudioVolume)
#undef SORVI_VIDEO_QUERY

#define SORVI_VIDEO_ACTION(name, call)                                                                                 \
    void VideoPlayer_##name(ScriptingObjectPtr self)                                                                   \
    {                                                                                                                  \
        if (VideoPlayer* player = PlayerOf(self))                                                                      \
            player->call();                                                                                            \
    }
SORVI_VIDEO_ACTION(INTERNAL_CALL_Prepare, Prepare)
SORVI_VIDEO_ACTION(INTERNAL_CALL_Play, Play)
SORVI_VIDEO_ACTION(INTERNAL_CALL_Pause, Pause)
SORVI_VIDEO_ACTION(INTERNAL_CALL_Stop, Stop)
SORVI_VIDEO_ACTION(StepForward, StepForward)
#undef SORVI_VIDEO_ACTION

ScriptingObjectPtr VideoPlayer_get_texture(ScriptingObjectPtr self)
{
    // Written by hand because the texture can only be read: the reference macro would also define
    // a setter.
    const VideoPlayer* player = PlayerOf(self);
    return player != nullptr ? WrapperOf(player->GetTexture()) : nullptr;
}

// Constant answers: every live player can set its speed; the time source is fixed.
bool VideoPlayer_get_canSetPlaybackSpeed(ScriptingObjectPtr self)
{
    // The lookup is the whole test. A live player gives true without being asked anything, and a
    // failed lookup raises and gives false.
    return PlayerOf(self) != nullptr;
}

bool VideoPlayer_get_canSetTimeSource(ScriptingObjectPtr self)
{
    // The result is dropped on purpose: the lookup runs because it raises for a dead player.
    // Without this line such a player would quietly answer false, just like a live one.
    PlayerOf(self);
    return false;
}

int32_t VideoPlayer_get_timeSource(ScriptingObjectPtr self)
{
    // The answer is 1 for any live player; 0 appears only together with a failed lookup.
    return PlayerOf(self) != nullptr ? 1 : 0;
}

void VideoPlayer_set_timeSource(ScriptingObjectPtr self, int32_t)
{
    // The new value is ignored, so timeSource still reads 1 afterwards. Only the lookup runs, to
    // raise for a dead player as the other calls do.
    PlayerOf(self);
}

// Takes no player, because the limit is the same for all of them. It is the constant that the
// setter below checks against, so script and native code agree on it.
uint16_t VideoPlayer_get_controlledAudioTrackMaxCount()
{
    return VideoPlayer::kMaxControlledAudioTracks;
}

void VideoPlayer_set_controlledAudioTrackCount(ScriptingObjectPtr self, uint16_t count)
{
    VideoPlayer* player = PlayerOf(self);
    // Tested before the limit, so a dead player raises its own error and not the argument error as
    // well.
    if (player == nullptr)
        return;
    // The limit itself is allowed. With a limit of 64, as the binding test names it, 64 is passed
    // on and 65 raises. The player's earlier count stays as it was when the check fails.
    if (count > VideoPlayer::kMaxControlledAudioTracks)
    {
        // The cast to int matches the %d in the format text.
        RaiseArgumentException("Cannot control more than %d tracks.", int(VideoPlayer::kMaxControlledAudioTracks));
        // Keeps the rejected count away from the player if the raising call returns here.
        return;
    }
    player->SetControlledAudioTrackCount(count);
}

// Per-track calls.
ScriptingStringPtr VideoPlayer_GetAudioLanguageCode(ScriptingObjectPtr self, uint16_t track)
{
    const VideoPlayer* player = PlayerOf(self);
    // The track index goes to the player as given, as in the other per-track calls here, so an
    // index past the last track is for the player's own method to deal with.
    return player != nullptr ? NewString(player->GetAudioLanguageCode(track)) : nullptr;
}

uint16_t VideoPlayer_INTERNAL_CALL_GetAudioChannelCount(ScriptingObjectPtr self, uint16_t track)
{
    const VideoPlayer* player = PlayerOf(self);
    // A result of 0 alone does not tell a failed lookup from a player that reports no channels;
    // the raised exception does.
    return player != nullptr ? player->GetAudioChannelCount(track) : 0;
}

void VideoPlayer_INTERNAL_CALL_EnableAudioTrack(ScriptingObjectPtr self, uint16_t track, bool enabled)
{
    // Needs no else branch: a failed lookup has already raised, and there is no value to return.
    if (VideoPlayer* player = PlayerOf(self))
        player->EnableAudioTrack(track, enabled);
}

bool VideoPlayer_INTERNAL_CALL_IsAudioTrackEnabled(ScriptingObjectPtr self, uint16_t track)
{
    const VideoPlayer* player = PlayerOf(self);
    // The null test must stay on the left, since it stops the call from running on a missing
    // player.
    return player != nullptr && player->IsAudioTrackEnabled(track);
}

float VideoPlayer_INTERNAL_CALL_GetDirectAudioVolume(ScriptingObjectPtr self, uint16_t track)
{
    const VideoPlayer* player = PlayerOf(self);
    // The fallback equals silence, so script code that catches the exception should not take it
    // for the real volume.
    return player != nullptr ? player->GetDirectAudioVolume(track) : 0.0f;
}

void VideoPlayer_INTERNAL_CALL_SetDirectAudioVolume(ScriptingObjectPtr self, uint16_t track, float volume)
{
    // The volume is not clamped here; the player receives exactly what the script sent.
    if (VideoPlayer* player = PlayerOf(self))
        player->SetDirectAudioVolume(track, volume);
}

bool VideoPlayer_INTERNAL_CALL_GetDirectAudioMute(ScriptingObjectPtr self, uint16_t track)
{
    const VideoPlayer* player = PlayerOf(self);
    // A failed lookup reads as not muted, although its volume reads as 0.
    return player != nullptr && player->GetDirectAudioMute(track);
}

void VideoPlayer_INTERNAL_CALL_SetDirectAudioMute(ScriptingObjectPtr self, uint16_t track, bool mute)
{
    if (VideoPlayer* player = PlayerOf(self))
        player->SetDirectAudioMute(track, mute);
}

ScriptingObjectPtr VideoPlayer_GetTargetAudioSource(ScriptingObjectPtr self, uint16_t track)
{
    const VideoPlayer* player = PlayerOf(self);
    // A track without an audio source gives null through WrapperOf, with no exception, unlike a
    // dead player.
    return player != nullptr ? WrapperOf(player->GetTargetAudioSource(track)) : nullptr;
}

// The two objects are treated differently: self must be a live player or the call raises, while
// the source goes through NativeOf and may reach the player as null.
void VideoPlayer_INTERNAL_CALL_SetTargetAudioSource(ScriptingObjectPtr self, uint16_t track, ScriptingObjectPtr source)
{
    if (VideoPlayer* player = PlayerOf(self))
        player->SetTargetAudioSource(track, NativeOf<AudioSource>(source));
}

// The clip.
ScriptingStringPtr VideoClip_get_originalPath(ScriptingObjectPtr self)
{
    // Written by hand because the query macro below only casts its result, and this text has to be
    // built into a script string.
    const VideoClip* clip = ClipOf(self);
    return clip != nullptr ? NewString(clip->GetOriginalPath()) : nullptr;
}

// The clip version of the player's query macro, working on a const clip. The clip's calls are all
// reads, so there are no setter or action macros for it.
#define SORVI_CLIP_QUERY(type, name, call)                                                                             \
    type VideoClip_##name(ScriptingObjectPtr self)                                                                     \
    {                                                                                                                  \
        const VideoClip* clip = ClipOf(self);                                                                          \
        return clip != nullptr ? type(clip->call()) : type();                                                          \
    }
// The declared type is also the return type script receives. The frame rate is a double here but a
// float on the player, so the two may differ in the last digits for rates such as 29.97.
SORVI_CLIP_QUERY(uint64_t, get_frameCount, GetFrameCount)
SORVI_CLIP_QUERY(double, get_frameRate, GetFrameRate)
SORVI_CLIP_QUERY(double, get_length, GetLength)
SORVI_CLIP_QUERY(uint32_t, get_width, GetWidth)
SORVI_CLIP_QUERY(uint32_t, get_height, GetHeight)
SORVI_CLIP_QUERY(uint16_t, get_audioTrackCount, GetAudioTrackCount)
#undef SORVI_CLIP_QUERY

uint16_t VideoClip_INTERNAL_CALL_GetAudioChannelCount(ScriptingObjectPtr self, uint16_t track)
{
    // Reads from the clip asset, so no player is involved; the player has its own call for the
    // same question.
    const VideoClip* clip = ClipOf(self);
    return clip != nullptr ? clip->GetAudioChannelCount(track) : 0;
}

uint32_t VideoClip_INTERNAL_CALL_GetAudioSampleRate(ScriptingObjectPtr self, uint16_t track)
{
    const VideoClip* clip = ClipOf(self);
    // A rate of 0 can come from a failed lookup, so script code should check for it before
    // dividing by it.
    return clip != nullptr ? clip->GetAudioSampleRate(track) : 0;
}

ScriptingStringPtr VideoClip_GetAudioLanguage(ScriptingObjectPtr self, uint16_t track)
{
    const VideoClip* clip = ClipOf(self);
    // A failed lookup gives null, while a clip that returns empty text still gets a string object
    // built for it.
    return clip != nullptr ? NewString(clip->GetAudioLanguage(track)) : nullptr;
}

namespace
{
// The player's table, in its script order: X(binding name).
// clang-format off
#define SORVI_VIDEO_PLAYER_BINDINGS(X) \
    X(get_source) \
    X(set_source) \
    X(get_url) \
    X(set_url) \
    X(get_clip) \
    X(set_clip) \
    X(get_renderMode) \
    X(set_renderMode) \
    X(get_targetCamera) \
    X(set_targetCamera) \
    X(get_targetTexture) \
    X(set_targetTexture) \
    X(get_targetMaterialRenderer) \
    X(set_targetMaterialRenderer) \
    X(get_targetMaterialName) \
    X(set_targetMaterialName) \
    X(get_targetMaterialProperty) \
    X(set_targetMaterialProperty) \
    X(get_aspectRatio) \
    X(set_aspectRatio) \
    X(get_targetCameraAlpha) \
    X(set_targetCameraAlpha) \
    X(get_texture) \
    X(INTERNAL_CALL_Prepare) \
    X(get_isPrepared) \
    X(get_waitForFirstFrame) \
    X(set_waitForFirstFrame) \
    X(get_playOnAwake) \
    X(set_playOnAwake) \
    X(INTERNAL_CALL_Play) \
    X(INTERNAL_CALL_Pause) \
    X(INTERNAL_CALL_Stop) \
    X(get_isPlaying) \
    X(get_canSetTime) \
    X(get_time) \
    X(set_time) \
    X(get_frame) \
    X(set_frame) \
    X(get_canStep) \
    X(StepForward) \
    X(get_canSetPlaybackSpeed) \
    X(get_playbackSpeed) \
    X(set_playbackSpeed) \
    X(get_isLooping) \
    X(set_isLooping) \
    X(get_canSetTimeSource) \
    X(get_timeSource) \
    X(set_timeSource) \
    X(get_canSetSkipOnDrop) \
    X(get_skipOnDrop) \
    X(set_skipOnDrop) \
    X(get_frameCount) \
    X(get_frameRate) \
    X(get_audioTrackCount) \
    X(GetAudioLanguageCode) \
    X(INTERNAL_CALL_GetAudioChannelCount) \
    X(get_controlledAudioTrackMaxCount) \
    X(get_controlledAudioTrackCount) \
    X(set_controlledAudioTrackCount) \
    X(INTERNAL_CALL_EnableAudioTrack) \
    X(INTERNAL_CALL_IsAudioTrackEnabled) \
    X(get_audioOutputMode) \
    X(set_audioOutputMode) \
    X(get_canSetDirectAudioVolume) \
    X(INTERNAL_CALL_GetDirectAudioVolume) \
    X(INTERNAL_CALL_SetDirectAudioVolume) \
    X(INTERNAL_CALL_GetDirectAudioMute) \
    X(INTERNAL_CALL_SetDirectAudioMute) \
    X(GetTargetAudioSource) \
    X(INTERNAL_CALL_SetTargetAudioSource) \
    X(get_sendFrameReadyEvents) \
    X(set_sendFrameReadyEvents)
// The order here fixes the index of each name: get_originalPath is entry 0 and GetAudioLanguage
// entry 9, which the binding test checks.
#define SORVI_VIDEO_CLIP_BINDINGS(X) \
    X(get_originalPath) \
    X(get_frameCount) \
    X(get_frameRate) \
    X(get_length) \
    X(get_width) \
    X(get_height) \
    X(get_audioTrackCount) \
    X(INTERNAL_CALL_GetAudioChannelCount) \
    X(INTERNAL_CALL_GetAudioSampleRate) \
    X(GetAudioLanguage)
// clang-format on

#define SORVI_PLAYER_NAME(name) "SorviEngine.Video.VideoPlayer::" #name,
// Adds the class prefix to the list entry: get_url becomes the address of VideoPlayer_get_url. An
// entry without a matching function fails to compile. The cast drops the signature, so parameter
// and return types must be kept in step with the script declarations by hand.
#define SORVI_PLAYER_FUNCTION(name) reinterpret_cast<const void*>(&VideoPlayer_##name),
// The same entry name can appear in both lists, as get_frameCount does; the class part of the text
// keeps the two apart.
#define SORVI_CLIP_NAME(name) "SorviEngine.Video.VideoClip::" #name,
// The clip prefix makes get_frameCount resolve to VideoClip_get_frameCount and not to the player's
// function.
#define SORVI_CLIP_FUNCTION(name) reinterpret_cast<const void*>(&VideoClip_##name),
// Names and functions are expanded from one list, so equal indexes belong together: entry 0 is
// get_source in both. The closing null marks the end for readers that walk the table.
const char* const kPlayerNames[] = {SORVI_VIDEO_PLAYER_BINDINGS(SORVI_PLAYER_NAME) nullptr};
const void* const kPlayerFunctions[] = {SORVI_VIDEO_PLAYER_BINDINGS(SORVI_PLAYER_FUNCTION) nullptr};
// Kept apart from the player's arrays, with a terminator of its own, so either list can grow
// without moving the other's entries.
const char* const kClipNames[] = {SORVI_VIDEO_CLIP_BINDINGS(SORVI_CLIP_NAME) nullptr};
const void* const kClipFunctions[] = {SORVI_VIDEO_CLIP_BINDINGS(SORVI_CLIP_FUNCTION) nullptr};
#undef SORVI_PLAYER_NAME
#undef SORVI_PLAYER_FUNCTION
#undef SORVI_CLIP_NAME
#undef SORVI_CLIP_FUNCTION
// The extra 1 is the terminator. Adding or removing a call means changing this number too, which
// makes a dropped list line a compile error. The function arrays need no check, as they come from
// the same lists.
static_assert(std::size(kPlayerNames) == 72 + 1, "72 VideoPlayer calls");
static_assert(std::size(kClipNames) == 10 + 1, "10 VideoClip calls");
} // namespace

// Must pair each name array with its own function array: both function arrays have the same
// element type, so the compiler would not notice a swap.
void RegisterVideoBindings()
{
    RegisterBindingTable(kPlayerNames, kPlayerFunctions);
    RegisterBindingTable(kClipNames, kClipFunctions);
}

// Points at the static table, which lasts as long as the program. Entry 72 is the null terminator,
// so valid names are at 0 to 71.
const char* const* GetVideoPlayerBindingNames()
{
    return kPlayerNames;
}

// Same contract as the player's table, with names at 0 to 9 and null at 10.
const char* const* GetVideoClipBindingNames()
{
    return kClipNames;
}

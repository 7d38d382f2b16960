// The script calls of the movie texture; its play state goes through the
// video texture's own operations, which the webcam texture shares.
#include "modules/Audio/AudioBindings.h"

#include <iterator>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Media/Video/BaseVideoTexture.h"
#include "Runtime/Media/Video/MovieTexture.h"
#include "Runtime/Mono/Bindings/NativeObjectOrRaise.h"
#include "Runtime/Mono/Bindings/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/ModuleRegistration.h"

namespace
{
void VideoTexture_Play(ScriptingObjectPtr self)
{
    if (BaseVideoTexture* texture = NativeObjectOrRaise<BaseVideoTexture>(self))
        texture->Play();
}

void VideoTexture_Pause(ScriptingObjectPtr self)
{
    if (BaseVideoTexture* texture = NativeObjectOrRaise<BaseVideoTexture>(self))
        texture->Pause();
}

void VideoTexture_Stop(ScriptingObjectPtr self)
{
    if (BaseVideoTexture* texture = NativeObjectOrRaise<BaseVideoTexture>(self))
        texture->Stop();
}

bool VideoTexture_IsPlaying(ScriptingObjectPtr self)
{
    BaseVideoTexture* texture = NativeObjectOrRaise<BaseVideoTexture>(self);
    return texture != nullptr && texture->IsPlaying();
}

bool MovieTexture_get_loop(ScriptingObjectPtr self)
{
    MovieTexture* movie = NativeObjectOrRaise<MovieTexture>(self);
    return movie != nullptr && movie->GetLoop();
}

void MovieTexture_set_loop(ScriptingObjectPtr self, bool loop)
{
    if (MovieTexture* movie = NativeObjectOrRaise<MovieTexture>(self))
        movie->SetLoop(loop);
}

bool MovieTexture_get_isReadyToPlay(ScriptingObjectPtr self)
{
    MovieTexture* movie = NativeObjectOrRaise<MovieTexture>(self);
    return movie != nullptr && movie->IsReadyToPlay();
}

float MovieTexture_get_duration(ScriptingObjectPtr self)
{
    MovieTexture* movie = NativeObjectOrRaise<MovieTexture>(self);
    return movie != nullptr ? movie->GetDuration() : 0.0f;
}

ScriptingObjectPtr MovieTexture_get_audioClip(ScriptingObjectPtr self)
{
    MovieTexture* movie = NativeObjectOrRaise<MovieTexture>(self);
    AudioClip* clip = movie != nullptr ? movie->GetAudioClip() : nullptr;
    return clip != nullptr ? GetScriptingWrapper(clip) : nullptr;
}

// Each binding's name and its native function.
#define SORVI_VIDEO_TEXTURE_BINDINGS(X)                                                                                \
    X("INTERNAL_CALL_Play", VideoTexture_Play)                                                                         \
    X("INTERNAL_CALL_Pause", VideoTexture_Pause)                                                                       \
    X("INTERNAL_CALL_Stop", VideoTexture_Stop)                                                                         \
    X("get_isPlaying", VideoTexture_IsPlaying)                                                                         \
    X("get_loop", MovieTexture_get_loop)                                                                               \
    X("set_loop", MovieTexture_set_loop)                                                                               \
    X("get_isReadyToPlay", MovieTexture_get_isReadyToPlay)                                                             \
    X("get_duration", MovieTexture_get_duration)                                                                       \
    X("get_audioClip", MovieTexture_get_audioClip)

#define SORVI_VIDEO_NAME(member, function) "SorviEngine.MovieTexture::" member,
#define SORVI_VIDEO_FUNCTION(member, function) reinterpret_cast<const void*>(&function),
const char* const kNames[] = {SORVI_VIDEO_TEXTURE_BINDINGS(SORVI_VIDEO_NAME) nullptr};
const void* const kFunctions[] = {SORVI_VIDEO_TEXTURE_BINDINGS(SORVI_VIDEO_FUNCTION) nullptr};
#undef SORVI_VIDEO_NAME
#undef SORVI_VIDEO_FUNCTION
static_assert(std::size(kNames) == std::size(kFunctions));
} // namespace

void RegisterVideoTextureBindings()
{
    RegisterBindingTable(kNames, kFunctions);
}

const char* const* GetVideoTextureBindingNames()
{
    return kNames;
}

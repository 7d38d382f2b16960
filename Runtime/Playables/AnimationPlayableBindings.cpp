// The script bindings of the animation playables and the animation output
// (SorviEngine.Experimental.Director.AnimationPlayableGraphExtensions,
// AnimationClipPlayable, AnimationOffsetPlayable, AnimationPlayableOutput),
// registered with the animation module's bindings.
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Playables/AnimationPlayableOutput.h"
#include "Runtime/Playables/AnimationPlayables.h"
#include "Runtime/Playables/PlayableBindings.h"
#include "Runtime/Playables/PlayableGraph.h"

namespace
{
// Turns a script's graph handle into a pointer, or null when validation fails. The handle is
// validated before HandleTarget reads it, and the functions here that use the graph go through
// this check.
PlayableGraph* CheckedGraph(const PlayableGraphHandle* handle)
{
    return ValidatePlayableGraphHandle(*handle) ? HandleTarget<PlayableGraph>(*handle) : nullptr;
}

// The playable of a checked handle when it is of class T (by its kind of
// managed class); null otherwise.
template <class T> T* Checked(const PlayableHandle* handle)
{
    // A handle that fails validation and a live playable of another class both end as null, so
    // callers need a single test. The cast runs on the resolved object, hence the validation
    // first.
    if (!ValidatePlayableHandle(*handle, false))
        return nullptr;
    return dynamic_cast<T*>(HandleTarget<Playable>(*handle));
}

// Hands a new playable to the graph and then writes its handle to out. It returns true in every
// case, which lets the creators chain it behind their graph test with a logical and.
bool Adopt(PlayableGraph* graph, Playable* playable, PlayableHandle* out)
{
    graph->AdoptPlayable(playable);
    *out = playable->GetHandle();
    return true;
}

bool CreateClip(const PlayableGraphHandle* handle, ScriptingObjectPtr clip, PlayableHandle* out)
{
    PlayableGraph* graph = CheckedGraph(handle);
    // The graph is tested before anything is allocated, so a bad handle creates no playable that
    // nobody would own. In that case out keeps its old content.
    if (graph == nullptr)
        return false;
    AnimationClipPlayable* playable = new AnimationClipPlayable;
    // The clip is stored as an instance id rather than a pointer. SetClip also marks the playable
    // as needing a bind when the id differs from the one it holds.
    playable->SetClip(ScriptingObjectToInstanceID(clip));
    return Adopt(graph, playable, out);
}

bool CreateMixer(const PlayableGraphHandle* handle, int32_t inputCount, bool normalize, PlayableHandle* out)
{
    PlayableGraph* graph = CheckedGraph(handle);
    // The short circuit matters: with a null graph the new expression is never evaluated. The
    // input count goes to the constructor as the script gave it.
    return graph != nullptr && Adopt(graph, new AnimationMixerPlayable(inputCount, normalize), out);
}

bool CreateLayerMixer(const PlayableGraphHandle* handle, PlayableHandle* out)
{
    PlayableGraph* graph = CheckedGraph(handle);
    return graph != nullptr && Adopt(graph, new AnimationLayerMixerPlayable, out);
}

bool CreateOffset(const PlayableGraphHandle* handle, const Vector3f* position, const Quaternionf* rotation,
                  PlayableHandle* out)
{
    PlayableGraph* graph = CheckedGraph(handle);
    if (graph == nullptr)
        return false;
    // Script vectors have three components and the engine's float3 is filled with four, so the
    // last lane is set to 0. The quaternion is copied component by component and is not normalized
    // here.
    const float3 p{position->x, position->y, position->z, 0.0f};
    const float4 q{rotation->x, rotation->y, rotation->z, rotation->w};
    return Adopt(graph, new AnimationOffsetPlayable(p, q), out);
}

bool CreateMotionXToDelta(const PlayableGraphHandle* handle, PlayableHandle* out)
{
    PlayableGraph* graph = CheckedGraph(handle);
    return graph != nullptr && Adopt(graph, new AnimationMotionXToDeltaPlayable, out);
}

bool CreateAnimationOutput(const PlayableGraphHandle* handle, ScriptingStringPtr name, ScriptingObjectPtr animator,
                           PlayableOutputHandle* out)
{
    PlayableGraph* graph = CheckedGraph(handle);
    if (graph == nullptr)
        return false;
    // The converted string has to outlive the Create call, which reduces it to a CRC-32. Nothing
    // keeps the characters afterwards, so a local is enough.
    const String text = ScriptingStringToEngineString(name);
    AnimationPlayableOutput::Create(graph, text.CStr(), ScriptingObjectToInstanceID(animator), out);
    return true;
}

int32_t AnimationOutputCount(const PlayableGraphHandle* handle)
{
    PlayableGraph* graph = CheckedGraph(handle);
    // A bad graph handle counts as a graph with no animation outputs, so a script loop over the
    // count does nothing.
    return graph != nullptr ? graph->GetOutputCountOfKind(kAnimationOutputKind) : 0;
}

bool GetAnimationOutput(const PlayableGraphHandle* handle, int32_t index, PlayableOutputHandle* out)
{
    PlayableGraph* graph = CheckedGraph(handle);
    // The index goes together with the animation kind, matching the count from
    // AnimationOutputCount. It is not an index into the graph's outputs of all kinds. When no
    // output is found, out is left unwritten.
    PlayableOutput* output = graph != nullptr ? graph->GetOutputOfKind(kAnimationOutputKind, index) : nullptr;
    if (output == nullptr)
        return false;
    *out = output->GetHandle();
    return true;
}

// The graph handle is ignored, because the output knows its own graph. A handle that no longer
// validates is skipped, so destroying the same output twice from script has no effect the second
// time.
void DestroyOutput(const PlayableGraphHandle*, const PlayableOutputHandle* output)
{
    if (!ValidatePlayableOutputHandle(*output))
        return;
    PlayableOutput* target = HandleTarget<PlayableOutput>(*output);
    target->GetGraph()->DestroyOutput(target);
}

void SyncUpdateAndTimeMode(const PlayableGraphHandle* handle, ScriptingObjectPtr animator)
{
    PlayableGraph* graph = CheckedGraph(handle);
    if (graph == nullptr)
        return;
    const int32_t id = ScriptingObjectToInstanceID(animator);
    AnimationOutputTargetInterface& target = AnimationOutputTargetSeam().Get();
    // A missing animator counts as update mode 0. The existence test comes first, so GetUpdateMode
    // is asked only about a target that exists.
    const int32_t mode = target.TargetExists(id) ? target.GetUpdateMode(id) : 0;
    // Mode 0 gives game time and group 3, mode 1 (animate physics) game time and group 0, and mode
    // 2 unscaled time and group 3. Groups 0 and 3 are the ones AnimationPlayableOutput requests
    // for its state pass in play mode, so the two places must stay in step.
    graph->SetTimeUpdateMode(mode == 2 ? kTimeUpdateUnscaledGameTime : kTimeUpdateGameTime);
    graph->SetUpdateGroup(mode == 1 ? 0 : 3);
}

ScriptingObjectPtr Clip_GetAnimationClip(const PlayableHandle* handle)
{
    AnimationClipPlayable* clip = Checked<AnimationClipPlayable>(handle);
    // Id 0 stands for no clip and becomes a null script object without a lookup. A handle to
    // another kind of playable gives null as well.
    return clip != nullptr && clip->GetClip() != 0 ? PPtrToScriptingWrapper(clip->GetClip()) : nullptr;
}

float Clip_GetSpeed(const PlayableHandle* handle)
{
    AnimationClipPlayable* clip = Checked<AnimationClipPlayable>(handle);
    // The value -1 answers for a handle that is not a live clip playable.
    return clip != nullptr ? float(clip->GetSpeed()) : -1.0f;
}

void Clip_SetSpeed(const PlayableHandle* handle, float speed)
{
    // The setters of this group silently do nothing when the handle is stale or names another
    // class; scripts get no error from here.
    if (AnimationClipPlayable* clip = Checked<AnimationClipPlayable>(handle))
        clip->SetSpeed(speed);
}

bool Clip_GetApplyFootIK(const PlayableHandle* handle)
{
    AnimationClipPlayable* clip = Checked<AnimationClipPlayable>(handle);
    return clip != nullptr && clip->applyFootIK;
}

void Clip_SetApplyFootIK(const PlayableHandle* handle, bool value)
{
    if (AnimationClipPlayable* clip = Checked<AnimationClipPlayable>(handle))
        clip->applyFootIK = value;
}

bool Clip_GetRemoveStartOffset(const PlayableHandle* handle)
{
    AnimationClipPlayable* clip = Checked<AnimationClipPlayable>(handle);
    return clip != nullptr && clip->removeStartOffset;
}

void Clip_SetRemoveStartOffset(const PlayableHandle* handle, bool value)
{
    if (AnimationClipPlayable* clip = Checked<AnimationClipPlayable>(handle))
        clip->removeStartOffset = value;
}

void Offset_GetPosition(const PlayableHandle* handle, Vector3f* position)
{
    // A handle that fails the check reads as a zero offset, so position is written on both paths
    // and the script never sees an uninitialized vector.
    AnimationOffsetPlayable* offset = Checked<AnimationOffsetPlayable>(handle);
    *position = offset != nullptr ? Vector3f(offset->position.x, offset->position.y, offset->position.z)
                                  : Vector3f(0.0f, 0.0f, 0.0f);
}

void Offset_SetPosition(const PlayableHandle* handle, const Vector3f* position)
{
    if (AnimationOffsetPlayable* offset = Checked<AnimationOffsetPlayable>(handle))
        offset->position = float3{position->x, position->y, position->z, 0.0f};
}

void Offset_GetRotation(const PlayableHandle* handle, Quaternionf* rotation)
{
    // The fallback is the identity rotation (0, 0, 0, 1). All zeros would not be a rotation at
    // all.
    AnimationOffsetPlayable* offset = Checked<AnimationOffsetPlayable>(handle);
    *rotation = offset != nullptr
                    ? Quaternionf(offset->rotation.x, offset->rotation.y, offset->rotation.z, offset->rotation.w)
                    : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}

void Offset_SetRotation(const PlayableHandle* handle, const Quaternionf* rotation)
{
    if (AnimationOffsetPlayable* offset = Checked<AnimationOffsetPlayable>(handle))
        offset->rotation = float4{rotation->x, rotation->y, rotation->z, rotation->w};
}

ScriptingObjectPtr Output_GetTarget(const PlayableOutputHandle* handle)
{
    if (!ValidatePlayableOutputHandle(*handle))
        return nullptr;
    // A valid output handle may belong to an output of another kind, which has no animator. The
    // cast turns that case into null.
    auto* output = dynamic_cast<AnimationPlayableOutput*>(HandleTarget<PlayableOutput>(*handle));
    return output != nullptr && output->GetTarget() != 0 ? PPtrToScriptingWrapper(output->GetTarget()) : nullptr;
}

void Output_SetTarget(const PlayableOutputHandle* handle, ScriptingObjectPtr animator)
{
    if (!ValidatePlayableOutputHandle(*handle))
        return;
    if (auto* output = dynamic_cast<AnimationPlayableOutput*>(HandleTarget<PlayableOutput>(*handle)))
        output->SetTarget(ScriptingObjectToInstanceID(animator));
}

// Each row holds the managed class, the managed method and the native function. The list is
// expanded twice, once for names and once for addresses, so entry n of one table always belongs to
// entry n of the other. A new binding needs one row here and nothing else in the tables.
#define SORVI_ANIMATION_PLAYABLE_BINDINGS(X)                                                                           \
    X(AnimationPlayableGraphExtensions, INTERNAL_CALL_InternalCreateAnimationClipPlayable, CreateClip)                 \
    X(AnimationPlayableGraphExtensions, INTERNAL_CALL_InternalCreateAnimationMixerPlayable, CreateMixer)               \
    X(AnimationPlayableGraphExtensions, INTERNAL_CALL_InternalCreateAnimationLayerMixerPlayable, CreateLayerMixer)     \
    X(AnimationPlayableGraphExtensions, INTERNAL_CALL_InternalCreateAnimationOffsetPlayable, CreateOffset)             \
    X(AnimationPlayableGraphExtensions, INTERNAL_CALL_InternalCreateAnimationMotionXToDeltaPlayable,                   \
      CreateMotionXToDelta)                                                                                            \
    X(AnimationPlayableGraphExtensions, InternalCreateAnimationOutput, CreateAnimationOutput)                          \
    X(AnimationPlayableGraphExtensions, InternalAnimationOutputCount, AnimationOutputCount)                            \
    X(AnimationPlayableGraphExtensions, InternalGetAnimationOutput, GetAnimationOutput)                                \
    X(AnimationPlayableGraphExtensions, InternalDestroyOutput, DestroyOutput)                                          \
    X(AnimationPlayableGraphExtensions, InternalSyncUpdateAndTimeMode, SyncUpdateAndTimeMode)                          \
    X(AnimationClipPlayable, INTERNAL_CALL_GetAnimationClip, Clip_GetAnimationClip)                                    \
    X(AnimationClipPlayable, INTERNAL_CALL_GetSpeed, Clip_GetSpeed)                                                    \
    X(AnimationClipPlayable, INTERNAL_CALL_SetSpeed, Clip_SetSpeed)                                                    \
    X(AnimationClipPlayable, INTERNAL_CALL_GetApplyFootIK, Clip_GetApplyFootIK)                                        \
    X(AnimationClipPlayable, INTERNAL_CALL_SetApplyFootIK, Clip_SetApplyFootIK)                                        \
    X(AnimationClipPlayable, INTERNAL_CALL_GetRemoveStartOffset, Clip_GetRemoveStartOffset)                            \
    X(AnimationClipPlayable, INTERNAL_CALL_SetRemoveStartOffset, Clip_SetRemoveStartOffset)                            \
    X(AnimationOffsetPlayable, INTERNAL_CALL_GetPosition, Offset_GetPosition)                                          \
    X(AnimationOffsetPlayable, INTERNAL_CALL_SetPosition, Offset_SetPosition)                                          \
    X(AnimationOffsetPlayable, INTERNAL_CALL_GetRotation, Offset_GetRotation)                                          \
    X(AnimationOffsetPlayable, INTERNAL_CALL_SetRotation, Offset_SetRotation)                                          \
    X(AnimationPlayableOutput, InternalGetTarget, Output_GetTarget)                                                    \
    X(AnimationPlayableOutput, InternalSetTarget, Output_SetTarget)

// The row for Clip_GetSpeed becomes
// "SorviEngine.Experimental.Director.AnimationClipPlayable::INTERNAL_CALL_GetSpeed" through the
// joining of adjacent string literals. The trailing comma separates the array entries.
#define SORVI_ANIMATION_BINDING_NAME(klass, method, function) "SorviEngine.Experimental.Director." #klass "::" #method,
// The cast erases the function's type, so the compiler cannot check a signature against its
// managed declaration. Parameters and return type have to be kept equal by hand.
#define SORVI_ANIMATION_BINDING_FUNCTION(klass, method, function) reinterpret_cast<const void*>(&function),
// The closing nullptr ends the list, and both tables carry one so that their lengths stay equal.
const char* const kBindingNames[] = {SORVI_ANIMATION_PLAYABLE_BINDINGS(SORVI_ANIMATION_BINDING_NAME) nullptr};
const void* const kBindingFunctions[] = {SORVI_ANIMATION_PLAYABLE_BINDINGS(SORVI_ANIMATION_BINDING_FUNCTION) nullptr};
#undef SORVI_ANIMATION_BINDING_FUNCTION
#undef SORVI_ANIMATION_BINDING_NAME

void RegisterAnimationPlayableBindings()
{
    RegisterBindingTable(kBindingNames, kBindingFunctions);
}
} // namespace

void AddAnimationPlayableBindings()
{
    // Nothing is registered at this point. The function is handed over as a step, and the tables
    // are registered when that step runs.
    AddModuleScriptBindingsStep(&RegisterAnimationPlayableBindings);
}

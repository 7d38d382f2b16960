// The script bindings of SorviEngine.Experimental.Director.PlayableHandle,
// PlayableGraph and PlayableOutput. Scripts hold handles by value; every
// binding checks the handle it is given before it touches the item.
#include "Runtime/Playables/PlayableBindings.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Playables/PlayableGraph.h"
#include "Runtime/Playables/PlayableGraphRegistry.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"

namespace
{
// These two texts go to ErrorString, while the two below go to the Raise functions. A refused
// input or weight change is thus reported without a managed exception, and the binding returns
// without making the change.
constexpr const char* kCannotChangeInputs = "Cannot change inputs on playables where canChangeInputs is false.";
constexpr const char* kCannotSetWeights = "Cannot change weights on playables where canSetWeights is false.";
// Shared by ValidatePlayableGraphHandle and ValidatePlayableInGraph, so a stale graph gives the
// same message whichever check meets it first.
constexpr const char* kGraphDeleted = "This PlayableGraph is invalid. It may have been deleted.";
constexpr const char* kPlayableDeleted = "The playable passed as an argument is invalid. It may have been deleted.";

// The valid handle's item, after its check; null (with the exception raised) otherwise.
Playable* CheckedPlayable(const PlayableHandle* handle)
{
    // allowNull must stay false here: with true, a handle without a node would pass the check and
    // its target would be used as if it were an item. The Raise functions return to native code,
    // so each caller has to stop by itself when it gets null.
    return ValidatePlayableHandle(*handle, false) ? HandleTarget<Playable>(*handle) : nullptr;
}

PlayableGraph* CheckedGraph(const PlayableGraphHandle* handle)
{
    // Null means that the exception is already raised. Callers answer with a neutral value (0,
    // false or null) and must not raise a second one.
    return ValidatePlayableGraphHandle(*handle) ? HandleTarget<PlayableGraph>(*handle) : nullptr;
}

PlayableOutput* CheckedOutput(const PlayableOutputHandle* handle)
{
    return ValidatePlayableOutputHandle(*handle) ? HandleTarget<PlayableOutput>(*handle) : nullptr;
}

// --- PlayableHandle -------------------------------------------------------------

bool PlayableHandle_IsValid(const PlayableHandle* handle)
{
    // Raises nothing, so a script can test any handle with it. The table below registers this one
    // function for the IsValidInternal entries of graphs and outputs too, so it may rely only on
    // what all three handle types have in common.
    return IsHandleValid(*handle);
}

// Goes to the target directly instead of through CheckedPlayable, so a handle without a target
// answers null and no exception is raised here. The setter below does check and raise.
ScriptingObjectPtr PlayableHandle_GetScriptInstance(const PlayableHandle* handle)
{
    Playable* playable = HandleTarget<Playable>(*handle);
    return playable != nullptr ? playable->GetScriptInstance() : nullptr;
}

void PlayableHandle_SetScriptInstance(const PlayableHandle* handle, ScriptingObjectPtr instance)
{
    if (Playable* playable = CheckedPlayable(handle))
        playable->SetScriptInstance(instance);
}

// Null has two meanings: a bad handle, with the exception raised, or a valid playable that has no
// script class, with no exception. The class is looked up only after the handle has passed.
ScriptingObjectPtr PlayableHandle_GetPlayableTypeOf(const PlayableHandle* handle)
{
    Playable* playable = CheckedPlayable(handle);
    ScriptingClassPtr klass = playable != nullptr ? playable->GetScriptClass() : nullptr;
    return klass != nullptr ? ScriptingClassGetSystemType(klass) : nullptr;
}

// False covers both a playable that refuses input changes and a bad handle; only the second leaves
// an exception raised. Connect and Disconnect ask the same question of the item before they rewire
// it.
bool PlayableHandle_CanChangeInputs(const PlayableHandle* handle)
{
    Playable* playable = CheckedPlayable(handle);
    return playable != nullptr && playable->CanChangeInputs();
}

bool PlayableHandle_CanSetWeights(const PlayableHandle* handle)
{
    Playable* playable = CheckedPlayable(handle);
    return playable != nullptr && playable->CanSetWeights();
}

bool PlayableHandle_CanDestroy(const PlayableHandle* handle)
{
    Playable* playable = CheckedPlayable(handle);
    return playable != nullptr && playable->CanDestroy();
}

// A bad handle answers 0, the value that the graph walk also uses for an effective state that is
// not playing.
int32_t PlayableHandle_GetPlayState(const PlayableHandle* handle)
{
    Playable* playable = CheckedPlayable(handle);
    return playable != nullptr ? playable->GetPlayState() : 0;
}

void PlayableHandle_SetPlayState(const PlayableHandle* handle, int32_t state)
{
    if (Playable* playable = CheckedPlayable(handle))
        playable->SetPlayState(state);
}

// The 0.0 for a bad handle is only a filler beside the raised exception. A valid playable may have
// speed 0 as well, so native callers cannot tell the two apart by the value.
double PlayableHandle_GetSpeed(const PlayableHandle* handle)
{
    Playable* playable = CheckedPlayable(handle);
    return playable != nullptr ? playable->GetSpeed() : 0.0;
}

void PlayableHandle_SetSpeed(const PlayableHandle* handle, double speed)
{
    if (Playable* playable = CheckedPlayable(handle))
        playable->SetSpeed(speed);
}

double PlayableHandle_GetTime(const PlayableHandle* handle)
{
    Playable* playable = CheckedPlayable(handle);
    return playable != nullptr ? playable->GetTime() : 0.0;
}

void PlayableHandle_SetTime(const PlayableHandle* handle, double time)
{
    if (Playable* playable = CheckedPlayable(handle))
        playable->SetTime(time);
}

double PlayableHandle_GetDuration(const PlayableHandle* handle)
{
    Playable* playable = CheckedPlayable(handle);
    return playable != nullptr ? playable->GetDuration() : 0.0;
}

void PlayableHandle_SetDuration(const PlayableHandle* handle, double duration)
{
    if (Playable* playable = CheckedPlayable(handle))
        playable->SetDuration(duration);
}

// Reads the flag that PlayableGraph::IsDone looks at on the source playables of the outputs.
// Setting it on a playable that is not the source of an output does not change the graph's answer.
bool PlayableHandle_GetDone(const PlayableHandle* handle)
{
    Playable* playable = CheckedPlayable(handle);
    return playable != nullptr && playable->HasFlag(kPlayableDone);
}

void PlayableHandle_SetDone(const PlayableHandle* handle, bool done)
{
    if (Playable* playable = CheckedPlayable(handle))
        playable->SetFlag(kPlayableDone, done);
}

// Clears the result before the check, so that a bad handle or a playable without a graph leaves a
// default handle and not what the struct held before.
void PlayableHandle_GetGraph(const PlayableHandle* handle, PlayableGraphHandle* graph)
{
    *graph = PlayableGraphHandle();
    Playable* playable = CheckedPlayable(handle);
    if (playable != nullptr && playable->GetGraph() != nullptr)
        *graph = playable->GetGraph()->GetHandle();
}

// The 0 for a bad handle lets a loop over the inputs end at once.
int32_t PlayableHandle_GetInputCount(const PlayableHandle* handle)
{
    Playable* playable = CheckedPlayable(handle);
    return playable != nullptr ? playable->GetInputCount() : 0;
}

int32_t PlayableHandle_GetOutputCount(const PlayableHandle* handle)
{
    Playable* playable = CheckedPlayable(handle);
    return playable != nullptr ? playable->GetOutputCount() : 0;
}

void PlayableHandle_SetInputCount(const PlayableHandle* handle, int32_t count)
{
    if (Playable* playable = CheckedPlayable(handle))
        playable->SetInputCount(count);
}

void PlayableHandle_SetOutputCount(const PlayableHandle* handle, int32_t count)
{
    if (Playable* playable = CheckedPlayable(handle))
        playable->SetOutputCount(count);
}

// The result is a default handle unless a playable is found: a bad handle raises, while an input
// for which GetInput answers null gives the default handle without an exception from this binding.
// Callers therefore have to test the result before they use it.
void PlayableHandle_GetInput(const PlayableHandle* handle, int32_t index, PlayableHandle* input)
{
    *input = PlayableHandle();
    Playable* playable = CheckedPlayable(handle);
    if (Playable* found = playable != nullptr ? playable->GetInput(index) : nullptr)
        *input = found->GetHandle();
}

void PlayableHandle_GetOutput(const PlayableHandle* handle, int32_t index, PlayableHandle* output)
{
    *output = PlayableHandle();
    Playable* playable = CheckedPlayable(handle);
    if (Playable* found = playable != nullptr ? playable->GetOutput(index) : nullptr)
        *output = found->GetHandle();
}

void PlayableHandle_SetInputWeight(const PlayableHandle* handle, int32_t index, float weight)
{
    // The handle is checked before the capability, because CanSetWeights is a call on the item
    // itself. The index is passed on as it came; this binding does no range check of its own.
    Playable* playable = CheckedPlayable(handle);
    if (playable == nullptr)
        return;
    if (!playable->CanSetWeights())
    {
        ErrorString(kCannotSetWeights);
        return;
    }
    playable->SetInputWeight(index, weight);
}

// A bad handle answers -1 and not 0, so the failure does not look like a connected input that is
// faded out to weight 0.
float PlayableHandle_GetInputWeight(const PlayableHandle* handle, int32_t index)
{
    Playable* playable = CheckedPlayable(handle);
    return playable != nullptr ? playable->GetInputWeight(index) : -1.0f;
}

// --- PlayableGraph --------------------------------------------------------------

void PlayableGraph_InternalCreate(PlayableGraphHandle* graph)
{
    *graph = GetPlayableGraphRegistry()->CreateGraphHandle();
}

// False for a bad handle too, so a script that waits for the end has to look at the exception and
// not only at the answer.
bool PlayableGraph_IsDone(const PlayableGraphHandle* handle)
{
    PlayableGraph* graph = CheckedGraph(handle);
    return graph != nullptr && graph->IsDone();
}

void PlayableGraph_Play(const PlayableGraphHandle* handle)
{
    if (PlayableGraph* graph = CheckedGraph(handle))
        graph->Play();
}

void PlayableGraph_Stop(const PlayableGraphHandle* handle)
{
    if (PlayableGraph* graph = CheckedGraph(handle))
        graph->Stop();
}

// Nothing is deleted here. The registry gets the request together with the handle, not a raw
// pointer, and the handle is checked first, so a second call on a stale handle raises instead of
// posting again.
void PlayableGraph_Destroy(const PlayableGraphHandle* handle)
{
    if (CheckedGraph(handle) != nullptr)
        GetPlayableGraphRegistry()->PostGraphDestroy(*handle);
}

int32_t PlayableGraph_PlayableCount(const PlayableGraphHandle* handle)
{
    PlayableGraph* graph = CheckedGraph(handle);
    return graph != nullptr ? graph->GetPlayableCount() : 0;
}

// Counts only outputs of the script kind. GetScriptOutput numbers the same filtered sequence: with
// outputs script, other, script the count is 2, and index 1 gives the third output of the list.
int32_t PlayableGraph_ScriptOutputCount(const PlayableGraphHandle* handle)
{
    PlayableGraph* graph = CheckedGraph(handle);
    return graph != nullptr ? graph->GetOutputCountOfKind(kScriptOutputKind) : 0;
}

// Writes the result only on success. On false, for a bad graph handle or an index without an
// output, the caller's struct keeps its old content, unlike the getters that clear theirs first.
bool PlayableGraph_GetScriptOutput(const PlayableGraphHandle* handle, int32_t index, PlayableOutputHandle* output)
{
    PlayableGraph* graph = CheckedGraph(handle);
    PlayableOutput* found = graph != nullptr ? graph->GetOutputOfKind(kScriptOutputKind, index) : nullptr;
    if (found == nullptr)
        return false;
    *output = found->GetHandle();
    return true;
}

// A new kind-3 playable of the graph, without a script instance.
Playable* NewScriptKindPlayable(PlayableGraph* graph)
{
    // Once adopted, the playable belongs to the graph, which deletes it when it is marked for
    // destruction or when the graph goes. Callers keep the pointer only for the current call and
    // give scripts the handle.
    Playable* playable = new Playable(kScriptPlayableKind);
    playable->Init(nullptr, nullptr);
    graph->AdoptPlayable(playable);
    return playable;
}

// The graph is checked before anything is allocated, so a failed call leaves no playable behind
// and does not write to the result.
bool PlayableGraph_CreatePlayable(const PlayableGraphHandle* handle, PlayableHandle* playable)
{
    PlayableGraph* graph = CheckedGraph(handle);
    if (graph == nullptr)
        return false;
    *playable = NewScriptKindPlayable(graph)->GetHandle();
    return true;
}

ScriptingObjectPtr PlayableGraph_CreateScriptPlayable(const PlayableGraphHandle* handle, PlayableHandle* out,
                                                      ScriptingObjectPtr type)
{
    // The type is tested before the graph, so a null type is what gets reported even if the graph
    // handle is bad too, and no playable is created in either case.
    if (RaiseNullReferenceIfNull(type))
        return nullptr;
    PlayableGraph* graph = CheckedGraph(handle);
    if (graph == nullptr)
        return nullptr;
    Playable* playable = NewScriptKindPlayable(graph);
    *out = playable->GetHandle();
    // The managed class comes from the type object given by the script. If it cannot be resolved
    // there is nothing to construct, and the steps below, which all assume an instance, are left
    // out.
    ScriptingClassPtr klass = ScriptingClassFromSystemType(type);
    ScriptingObjectPtr instance = klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
    if (instance == nullptr)
        return nullptr;
    // Removes this one bit and keeps the other capabilities as they were, which is why the old
    // mask is read first and not replaced.
    playable->SetCapabilities(playable->GetCapabilities() & ~kPlayableNotDestroyable);
    // With the job-safe mark gone, Play no longer has to search the playables for one that cannot
    // run in a job.
    graph->ClearJobSafe();
    // The constructor is managed code and may do anything to the graph, including destroying this
    // playable. After this line the raw pointer may be dangling.
    ScriptingRunConstructor(instance);
    // The handle is asked again for that reason: it goes stale when the playable is destroyed,
    // while the pointer would still look usable. If it is stale, the instance is returned but
    // attached to nothing.
    if (IsHandleValid(*out))
        playable->SetScriptInstance(instance);
    return instance;
}

bool PlayableGraph_CreateScriptOutput(const PlayableGraphHandle* handle, ScriptingStringPtr name,
                                      PlayableOutputHandle* output)
{
    PlayableGraph* graph = CheckedGraph(handle);
    if (graph == nullptr)
        return false;
    // The text needs a named variable, because CStr points into it while the hash is computed. The
    // output is given only the CRC32 of the name, so equal names give equal hashes. No search for
    // an existing name is made: each call adds another output.
    const String text = ScriptingStringToEngineString(name);
    PlayableOutput* created = new ScriptPlayableOutput(graph, ComputeCRC32OfString(text.CStr()));
    // The graph owns the output from here on and deletes it in DestroyOutput or DestroyAll. If the
    // graph is playing, adding the output also rebuilds the registry's update groups.
    graph->AddOutput(created);
    *output = created->GetHandle();
    return true;
}

bool PlayableGraph_Connect(const PlayableGraphHandle* handle, const PlayableHandle* source, int32_t sourcePort,
                           const PlayableHandle* destination, int32_t destinationPort)
{
    PlayableGraph* graph = CheckedGraph(handle);
    if (graph == nullptr)
        return false;
    // The source may be missing. A handle that is not valid raises nothing and leaves this null;
    // the graph then skips the output side of the connection and passes null to the input of the
    // destination.
    Playable* from = nullptr;
    if (IsHandleValid(*source))
    {
        // A valid source of another graph ends the call with false and no exception. Without this
        // test two graphs could hold pointers into each other, and destroying one would have to
        // reach into the other.
        if (!ValidatePlayableInGraph(*handle, *source))
            return false;
        from = HandleTarget<Playable>(*source);
    }
    // The destination, unlike the source, has to be valid: a stale one raises, and one of another
    // graph answers false in silence.
    if (!ValidatePlayableInGraph(*handle, *destination))
        return false;
    // The test above has already reported a stale handle, so this call is there chiefly to fetch
    // the pointer.
    Playable* to = CheckedPlayable(destination);
    if (to == nullptr)
        return false;
    // Only the destination is asked, since the connection changes its inputs. The source gains an
    // output, for which no capability is tested here.
    if (!to->CanChangeInputs())
    {
        ErrorString(kCannotChangeInputs);
        return false;
    }
    // Mind the order of the arguments: the script side pairs each playable with its port, while
    // the graph takes both playables first and then both ports. Swapped ports would still compile,
    // as both are integers.
    return graph->Connect(from, to, sourcePort, destinationPort);
}

void PlayableGraph_Disconnect(const PlayableGraphHandle* handle, const PlayableHandle* playable, int32_t port)
{
    PlayableGraph* graph = CheckedGraph(handle);
    // The graph test comes first, so a bad graph raises just one exception. A playable of another
    // graph is ignored without a message.
    if (graph == nullptr || !ValidatePlayableInGraph(*handle, *playable))
        return;
    Playable* target = CheckedPlayable(playable);
    if (target == nullptr)
        return;
    if (!target->CanChangeInputs())
    {
        ErrorString(kCannotChangeInputs);
        return;
    }
    // The port is not tested here; the graph reports a port outside 0 to the input count minus one
    // and leaves the wiring alone.
    graph->Disconnect(target, port);
}

void PlayableGraph_DestroyPlayable(const PlayableGraphHandle* handle, const PlayableHandle* playable)
{
    PlayableGraph* graph = CheckedGraph(handle);
    // All three tests have to pass before the first change. Their order decides which exception a
    // script sees: the graph's own, then the stale messages, then the playable's.
    if (graph == nullptr || !ValidatePlayableInGraph(*handle, *playable) || CheckedPlayable(playable) == nullptr)
        return;
    // This call only unwires and marks the playable. The next one frees it, along with all others
    // in the graph that are marked at that moment, so pointers to playables should not be kept
    // across the pair.
    graph->DestroyPlayable(*playable);
    graph->DestroyPendingPlayables();
}

void PlayableGraph_DestroySubgraph(const PlayableGraphHandle* handle, const PlayableHandle* playable)
{
    PlayableGraph* graph = CheckedGraph(handle);
    if (graph == nullptr || !ValidatePlayableInGraph(*handle, *playable) || CheckedPlayable(playable) == nullptr)
        return;
    // Marks the playable and all that feeds it, directly or through others: for a mixer with two
    // clips as inputs, all three go. An input that also feeds a playable outside the subgraph is
    // marked too.
    graph->DestroySubgraph(*playable);
    graph->DestroyPendingPlayables();
}

// The graph handle is not used. The output knows its graph, so the deletion goes to the list that
// really holds it, and only the output handle is checked.
void PlayableGraph_DestroyOutput(const PlayableGraphHandle*, const PlayableOutputHandle* output)
{
    if (PlayableOutput* target = CheckedOutput(output))
        target->GetGraph()->DestroyOutput(target);
}

void PlayableGraph_Evaluate(const PlayableGraphHandle* handle, float delta)
{
    // Runs a manual evaluation at once, whether or not the graph is playing. The script's float is
    // widened because the graph keeps time in double.
    if (PlayableGraph* graph = CheckedGraph(handle))
        graph->Evaluate(double(delta));
}

int32_t PlayableGraph_RootPlayableCount(const PlayableGraphHandle* handle)
{
    PlayableGraph* graph = CheckedGraph(handle);
    // The count may first cause the list of roots to be built again, if the wiring has changed
    // since the last question. An index obtained before such a change can therefore mean another
    // playable afterwards.
    return graph != nullptr ? graph->GetRootPlayableCount() : 0;
}

// An index outside the list gives a default handle and no exception; only a bad graph handle
// raises.
void PlayableGraph_GetRootPlayable(const PlayableGraphHandle* handle, int32_t index, PlayableHandle* root)
{
    *root = PlayableHandle();
    if (PlayableGraph* graph = CheckedGraph(handle))
        *root = graph->GetRootPlayable(index);
}

// --- PlayableOutput -------------------------------------------------------------

ScriptingObjectPtr PlayableOutput_GetUserData(const PlayableOutputHandle* handle)
{
    // The user data is stored on the output as the managed object itself, unlike the reference
    // object below, which goes through an instance ID.
    PlayableOutput* output = CheckedOutput(handle);
    return output != nullptr ? output->GetUserData() : nullptr;
}

void PlayableOutput_SetUserData(const PlayableOutputHandle* handle, ScriptingObjectPtr data)
{
    if (PlayableOutput* output = CheckedOutput(handle))
        output->SetUserData(data);
}

ScriptingObjectPtr PlayableOutput_GetReferenceObject(const PlayableOutputHandle* handle)
{
    // The output stores an instance ID, where 0 stands for no object. The ID is turned into a
    // managed wrapper on each call, and 0 is answered with null before that lookup is tried.
    PlayableOutput* output = CheckedOutput(handle);
    return output != nullptr && output->GetReferenceObject() != 0 ? PPtrToScriptingWrapper(output->GetReferenceObject())
                                                                  : nullptr;
}

void PlayableOutput_SetReferenceObject(const PlayableOutputHandle* handle, ScriptingObjectPtr object)
{
    if (PlayableOutput* output = CheckedOutput(handle))
        output->SetReferenceObject(ScriptingObjectToInstanceID(object));
}

void PlayableOutput_GetSourcePlayable(const PlayableOutputHandle* handle, PlayableHandle* source)
{
    *source = PlayableHandle();
    // Asks for the live source, so a playable that no longer counts as live is not handed back to
    // the script; the result then stays a default handle.
    PlayableOutput* output = CheckedOutput(handle);
    if (Playable* found = output != nullptr ? output->GetLiveSourcePlayable() : nullptr)
        *source = found->GetHandle();
}

void PlayableOutput_SetSourcePlayable(const PlayableOutputHandle* handle, const PlayableHandle* source)
{
    PlayableOutput* output = CheckedOutput(handle);
    // The one binding here that passes allowNull as true: a handle with a version but no node gets
    // through, so that a source may be absent. Version 0 still raises, and so does a stale handle.
    if (output == nullptr || !ValidatePlayableHandle(*source, true))
        return;
    output->SetSourcePlayable(HandleTarget<Playable>(*source));
}

int32_t PlayableOutput_GetSourceInputPort(const PlayableOutputHandle* handle)
{
    PlayableOutput* output = CheckedOutput(handle);
    // -1 marks a bad handle, since 0 is an ordinary port number.
    return output != nullptr ? output->GetSourceInputPort() : -1;
}

void PlayableOutput_SetSourceInputPort(const PlayableOutputHandle* handle, int32_t port)
{
    if (PlayableOutput* output = CheckedOutput(handle))
        output->SetSourceInputPort(port);
}

float PlayableOutput_GetWeight(const PlayableOutputHandle* handle)
{
    PlayableOutput* output = CheckedOutput(handle);
    return output != nullptr ? output->GetWeight() : 0.0f;
}

void PlayableOutput_SetWeight(const PlayableOutputHandle* handle, float weight)
{
    if (PlayableOutput* output = CheckedOutput(handle))
        output->SetWeight(weight);
}

// One row for each binding: managed class, managed method, native function. The list is expanded
// twice below, once for names and once for functions, so the two arrays cannot differ in length or
// order. To add a binding, add a row here only, and keep the backslash on all rows but the last.
#define SORVI_PLAYABLE_BINDINGS(X)                                                                                     \
    X(PlayableHandle, INTERNAL_CALL_IsValidInternal, PlayableHandle_IsValid)                                           \
    X(PlayableHandle, INTERNAL_CALL_GetScriptInstance, PlayableHandle_GetScriptInstance)                               \
    X(PlayableHandle, INTERNAL_CALL_SetScriptInstance, PlayableHandle_SetScriptInstance)                               \
    X(PlayableHandle, INTERNAL_CALL_GetPlayableTypeOf, PlayableHandle_GetPlayableTypeOf)                               \
    X(PlayableHandle, INTERNAL_CALL_CanChangeInputsInternal, PlayableHandle_CanChangeInputs)                           \
    X(PlayableHandle, INTERNAL_CALL_CanSetWeightsInternal, PlayableHandle_CanSetWeights)                               \
    X(PlayableHandle, INTERNAL_CALL_CanDestroyInternal, PlayableHandle_CanDestroy)                                     \
    X(PlayableHandle, INTERNAL_CALL_GetPlayStateInternal, PlayableHandle_GetPlayState)                                 \
    X(PlayableHandle, INTERNAL_CALL_SetPlayStateInternal, PlayableHandle_SetPlayState)                                 \
    X(PlayableHandle, INTERNAL_CALL_GetSpeedInternal, PlayableHandle_GetSpeed)                                         \
    X(PlayableHandle, INTERNAL_CALL_SetSpeedInternal, PlayableHandle_SetSpeed)                                         \
    X(PlayableHandle, INTERNAL_CALL_GetTimeInternal, PlayableHandle_GetTime)                                           \
    X(PlayableHandle, INTERNAL_CALL_SetTimeInternal, PlayableHandle_SetTime)                                           \
    X(PlayableHandle, INTERNAL_CALL_GetDurationInternal, PlayableHandle_GetDuration)                                   \
    X(PlayableHandle, INTERNAL_CALL_SetDurationInternal, PlayableHandle_SetDuration)                                   \
    X(PlayableHandle, INTERNAL_CALL_InternalGetDone, PlayableHandle_GetDone)                                           \
    X(PlayableHandle, INTERNAL_CALL_InternalSetDone, PlayableHandle_SetDone)                                           \
    X(PlayableHandle, INTERNAL_CALL_GetGraphInternal, PlayableHandle_GetGraph)                                         \
    X(PlayableHandle, INTERNAL_CALL_GetInputCountInternal, PlayableHandle_GetInputCount)                               \
    X(PlayableHandle, INTERNAL_CALL_GetOutputCountInternal, PlayableHandle_GetOutputCount)                             \
    X(PlayableHandle, INTERNAL_CALL_SetInputCountInternal, PlayableHandle_SetInputCount)                               \
    X(PlayableHandle, INTERNAL_CALL_SetOutputCountInternal, PlayableHandle_SetOutputCount)                             \
    X(PlayableHandle, INTERNAL_CALL_GetInputInternal, PlayableHandle_GetInput)                                         \
    X(PlayableHandle, INTERNAL_CALL_GetOutputInternal, PlayableHandle_GetOutput)                                       \
    X(PlayableHandle, INTERNAL_CALL_SetInputWeightFromIndexInternal, PlayableHandle_SetInputWeight)                    \
    X(PlayableHandle, INTERNAL_CALL_GetInputWeightFromIndexInternal, PlayableHandle_GetInputWeight)                    \
    X(PlayableGraph, InternalCreate, PlayableGraph_InternalCreate)                                                     \
    X(PlayableGraph, IsValidInternal, PlayableHandle_IsValid)                                                          \
    X(PlayableGraph, InternalIsDone, PlayableGraph_IsDone)                                                             \
    X(PlayableGraph, InternalPlay, PlayableGraph_Play)                                                                 \
    X(PlayableGraph, InternalStop, PlayableGraph_Stop)                                                                 \
    X(PlayableGraph, DestroyInternal, PlayableGraph_Destroy)                                                           \
    X(PlayableGraph, InternalPlayableCount, PlayableGraph_PlayableCount)                                               \
    X(PlayableGraph, internalScriptOutputCount, PlayableGraph_ScriptOutputCount)                                       \
    X(PlayableGraph, InternalGetScriptOutput, PlayableGraph_GetScriptOutput)                                           \
    X(PlayableGraph, INTERNAL_CALL_InternalCreatePlayable, PlayableGraph_CreatePlayable)                               \
    X(PlayableGraph, INTERNAL_CALL_InternalCreateScriptPlayable, PlayableGraph_CreateScriptPlayable)                   \
    X(PlayableGraph, InternalCreateScriptOutput, PlayableGraph_CreateScriptOutput)                                     \
    X(PlayableGraph, INTERNAL_CALL_ConnectInternal, PlayableGraph_Connect)                                             \
    X(PlayableGraph, INTERNAL_CALL_DisconnectInternal, PlayableGraph_Disconnect)                                       \
    X(PlayableGraph, INTERNAL_CALL_InternalDestroyPlayable, PlayableGraph_DestroyPlayable)                             \
    X(PlayableGraph, INTERNAL_CALL_InternalDestroySubgraph, PlayableGraph_DestroySubgraph)                             \
    X(PlayableGraph, InternalDestroyOutput, PlayableGraph_DestroyOutput)                                               \
    X(PlayableGraph, InternalEvaluate, PlayableGraph_Evaluate)                                                         \
    X(PlayableGraph, InternalRootPlayableCount, PlayableGraph_RootPlayableCount)                                       \
    X(PlayableGraph, INTERNAL_CALL_InternalGetRootPlayable, PlayableGraph_GetRootPlayable)                             \
    X(PlayableOutput, IsValidInternal, PlayableHandle_IsValid)                                                         \
    X(PlayableOutput, GetInternalUserData, PlayableOutput_GetUserData)                                                 \
    X(PlayableOutput, SetInternalUserData, PlayableOutput_SetUserData)                                                 \
    X(PlayableOutput, GetInternalReferenceObject, PlayableOutput_GetReferenceObject)                                   \
    X(PlayableOutput, SetInternalReferenceObject, PlayableOutput_SetReferenceObject)                                   \
    X(PlayableOutput, INTERNAL_CALL_InternalGetSourcePlayable, PlayableOutput_GetSourcePlayable)                       \
    X(PlayableOutput, INTERNAL_CALL_InternalSetSourcePlayable, PlayableOutput_SetSourcePlayable)                       \
    X(PlayableOutput, InternalGetSourceInputPort, PlayableOutput_GetSourceInputPort)                                   \
    X(PlayableOutput, InternalSetSourceInputPort, PlayableOutput_SetSourceInputPort)                                   \
    X(PlayableOutput, InternalGetWeight, PlayableOutput_GetWeight)                                                     \
    X(PlayableOutput, InternalSetWeight, PlayableOutput_SetWeight)

// Joins neighbouring literals into one name, so the first row becomes
// "SorviEngine.Experimental.Director.PlayableHandle::INTERNAL_CALL_IsValidInternal". The comma
// belongs to the macro, which lets the closing nullptr follow the last row.
#define SORVI_PLAYABLE_BINDING_NAME(klass, method, function) "SorviEngine.Experimental.Director." #klass "::" #method,
// The cast drops the signature, so the compiler cannot compare a function with its managed
// declaration. Parameter types and their order have to be kept in step by hand.
#define SORVI_PLAYABLE_BINDING_FUNCTION(klass, method, function) reinterpret_cast<const void*>(&function),
// Entry i here names function i of the next array: entry 0 goes with PlayableHandle_IsValid. Both
// arrays end in nullptr.
const char* const kBindingNames[] = {SORVI_PLAYABLE_BINDINGS(SORVI_PLAYABLE_BINDING_NAME) nullptr};
const void* const kBindingFunctions[] = {SORVI_PLAYABLE_BINDINGS(SORVI_PLAYABLE_BINDING_FUNCTION) nullptr};
#undef SORVI_PLAYABLE_BINDING_FUNCTION
#undef SORVI_PLAYABLE_BINDING_NAME
} // namespace

bool ValidatePlayableHandle(const PlayableHandle& handle, bool allowNull)
{
    // allowNull does not excuse version 0: it is read as a handle that was never created, even if
    // its node is null as well.
    if (handle.version == 0)
    {
        RaiseArgumentException("%s", "The playable passed as an argument is invalid. To create a valid playable, "
                                     "please use the appropriate Create method");
        return false;
    }
    // With allowNull the answer true means null or live, so such a caller must be ready for a
    // handle without an item.
    if (handle.node == nullptr)
    {
        if (allowNull)
            return true;
        RaiseArgumentNullException("The playable passed as an argument is null. Call IsValid() on playables to "
                                   "verify that they are valid before you use them.");
        return false;
    }
    // Staleness shows in the version: if a handle was made at version 3 and its node has since
    // moved on to 4, the item it meant is gone, even though the node can still be read.
    if (!IsHandleValid(handle))
    {
        RaiseInvalidOperationException("%s", kPlayableDeleted);
        return false;
    }
    return true;
}

// Raises other exception types than the playable check for the first two cases: the graph is the
// object a script calls on, not an argument, so a null one is a null reference and not a null
// argument.
bool ValidatePlayableGraphHandle(const PlayableGraphHandle& handle)
{
    if (handle.version == 0)
    {
        RaiseInvalidOperationException(
            "%s", "This PlayableGraph is invalid. To create a valid PlayableGraph, please use the CreateGraph method.");
        return false;
    }
    if (handle.node == nullptr)
    {
        RaiseNullReferenceExceptionFormat("%s", "This PlayableGraph is null. Call IsValid() on PlayableGraphs to "
                                                "verify that they are valid before calling methods on them.");
        return false;
    }
    if (!IsHandleValid(handle))
    {
        RaiseInvalidOperationException("%s", kGraphDeleted);
        return false;
    }
    return true;
}

// Follows the graph check case by case, with messages of its own.
bool ValidatePlayableOutputHandle(const PlayableOutputHandle& handle)
{
    if (handle.version == 0)
    {
        RaiseInvalidOperationException("%s", "This PlayableOutput is invalid. To create a valid PlayableOutput, "
                                             "please use the PlayableGraph.CreateOutput method.");
        return false;
    }
    if (handle.node == nullptr)
    {
        RaiseNullReferenceExceptionFormat("%s", "This PlayableOutput is null. Call IsValid() on PlayableOutputs to "
                                                "verify that they are valid before calling methods on them.");
        return false;
    }
    if (!IsHandleValid(handle))
    {
        RaiseInvalidOperationException("%s", "This PlayableOutput is invalid. It may have been deleted.");
        return false;
    }
    return true;
}

bool ValidatePlayableInGraph(const PlayableGraphHandle& graph, const PlayableHandle& playable)
{
    // Both handles have to be valid before the comparison below, which reads through their
    // targets. The tests do not tell version 0 or a null node apart, so these get the deleted
    // message here.
    if (!IsHandleValid(graph))
    {
        RaiseInvalidOperationException("%s", kGraphDeleted);
        return false;
    }
    if (!IsHandleValid(playable))
    {
        RaiseInvalidOperationException("%s", kPlayableDeleted);
        return false;
    }
    // Compares addresses and raises nothing on a mismatch, so a caller that wants a message has to
    // give one itself.
    return HandleTarget<Playable>(playable)->GetGraph() == HandleTarget<PlayableGraph>(graph);
}

void ProvidePlayableBindings()
{
    // Passes the two parallel arrays together; their shared order is all that ties a name to its
    // function.
    ProvideCoreBindingFunctions(kBindingNames, kBindingFunctions);
}

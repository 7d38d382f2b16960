// A video player's events reach scripts through seven static methods of the
// managed class, each called with the player's wrapper first; looked up on
// first use and again after every assembly reload.
#include "Runtime/Media/Video/VideoPlayer.h"
#include <iterator>

#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "modules/Video/VideoBindings.h"

namespace
{
// In the order of VideoPlayerEvent.
constexpr const char* kMethodNames[] = {
    "InvokeErrorReceivedCallback_Internal",    "InvokeFrameDroppedCallback_Internal",
    "InvokeFrameReadyCallback_Internal",       "InvokeLoopPointReachedCallback_Internal",
    "InvokePrepareCompletedCallback_Internal", "InvokeSeekCompletedCallback_Internal",
    "InvokeStartedCallback_Internal"};
// A new event without a name here stops the build. The order is not checked, so a name in the
// wrong place would send one event to another event's method.
static_assert(std::size(kMethodNames) == size_t(VideoPlayerEvent::kCount));

struct VideoPlayerEventMethods
{
    bool filled = false;
    ScriptingMethod methods[size_t(VideoPlayerEvent::kCount)];
};
// Starts unfilled, so nothing is looked up until the first event arrives.
VideoPlayerEventMethods s_Methods;
// Kept outside s_Methods because ClearMethods resets that whole structure, and the callbacks must
// not be registered a second time after a reload.
bool s_CacheCallbacksRegistered = false;

void FillMethods()
{
    for (size_t i = 0; i < std::size(kMethodNames); ++i)
        s_Methods.methods[i] =
            GetScriptingMethod("SorviEngine.dll", "SorviEngine.Video", "VideoPlayer", kMethodNames[i]);
    s_Methods.filled = true;
}

void ClearMethods()
{
    // Assigning a fresh value empties the methods and the filled flag together, so an event after
    // this looks the methods up again instead of calling stale ones.
    s_Methods = VideoPlayerEventMethods();
}

void SendToScripts(VideoPlayer& player, VideoPlayerEvent event, const char* message, int64_t frame)
{
    if (!s_Methods.filled)
    {
        FillMethods();
        if (!s_CacheCallbacksRegistered)
        {
            s_CacheCallbacksRegistered = true;
            RegisterScriptingClassCacheCallbacks(&FillMethods, &ClearMethods);
        }
    }
    // The event's value is the index, which is why kMethodNames must follow the order of
    // VideoPlayerEvent.
    const ScriptingMethod& method = s_Methods.methods[size_t(event)];
    ScriptingObjectPtr wrapper = GetScriptingWrapper(&player);
    if (method.IsNull() || wrapper == nullptr)
        return;
    // The methods are static, so the wrapper travels as the first argument and the invoke gets no
    // target. The second slot stays null for the five events that carry nothing more.
    void* arguments[2] = {wrapper, nullptr};
    // A string is passed as the object itself, but a number by its address, so frame must stay in
    // scope until the invoke returns.
    if (event == VideoPlayerEvent::kErrorReceived)
        arguments[1] = ScriptingStringNewUTF8(message != nullptr ? message : "");
    else if (event == VideoPlayerEvent::kFrameReady)
        arguments[1] = &frame;
    // A script's exception is caught and logged against the player here, so it does not travel on
    // into the code that raised the event.
    ScriptingExceptionPtr exception = nullptr;
    ScriptingMethodInvoke(method.method, nullptr, arguments, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, player.GetInstanceID(), nullptr);
}
} // namespace

void InstallVideoPlayerScriptEvents()
{
    SetVideoPlayerEventSink(&SendToScripts);
}

void RemoveVideoPlayerScriptEvents()
{
    // Clears the sink if it is still this one; a sink installed later by someone else is left
    // alone.
    if (GetVideoPlayerEventSink() == &SendToScripts)
        SetVideoPlayerEventSink(nullptr);
}

/*
 * Ties the web requests to the engine's start, frame and clean-up. Install registers Initialize
 * and Shutdown as callbacks, and Initialize puts PumpScriptHandlers into the player loop. Requests
 * are listed under the web request lock, so they may come and go on different threads, while the
 * script handlers are listed without a lock. Shutdown goes in a fixed order: abort, wait for the
 * running step chains, release the handlers, then drop libcurl.
 */
#include "Runtime/WebRequest/WebRequestModule.h"

#include <algorithm>
#include <vector>

#include "Runtime/Foundation/StaticInit/StartupGlobals.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"
#include "Runtime/WebRequest/CurlTransfer.h"
#include "Runtime/WebRequest/DownloadHandlerScript.h"
#include "Runtime/WebRequest/SorviWebRequest.h"
#include "Runtime/WebRequest/WebRequestLists.h"

namespace
{
std::atomic<bool> s_Initialized{false};
std::vector<DownloadHandlerScript*> s_ScriptHandlers;

WebRequestList& LiveList()
{
    return *GetWebRequestList(kWebRequestLiveList);
}

CriticalSection& ListLock()
{
    return GetGlobalLock(StartupGlobals::kLockWebRequest);
}
} // namespace

void WebRequestModule::Initialize()
{
    if (s_Initialized.load())
        return;
    AcquireCurlGlobal();
    s_Initialized.store(true);
    SetPlayerLoopPhase(PlayerLoopPhase::kWebRequestUpdate, &PumpScriptHandlers);
}

void WebRequestModule::Shutdown()
{
    if (!s_Initialized.load())
        return;
    {
        // The lock keeps the list from changing during the walk; it is let go before the wait
        // below, so it isn't held while the runs end.
        CriticalSection::AutoLock lock(ListLock());
        for (SorviWebRequest* request : LiveList())
            if (request->GetState() == kWebRequestStateInProgress)
                request->Abort();
    }
    // The aborted transfers end their runs on the background queue, which
    // goes after this module: none may still be running then.
    while (SorviWebRequest::GetRunningStepChainCount() != 0)
        ThreadSleep(0.001);
    // Nothing pumps the script handlers any more: the list lets go of them.
    std::vector<DownloadHandlerScript*> handlers;
    // The swap empties the shared list before the first Release, so code reached from a release
    // finds no handler listed.
    handlers.swap(s_ScriptHandlers);
    for (DownloadHandlerScript* handler : handlers)
        handler->Release();
    ReleaseCurlGlobal();
    s_Initialized.store(false);
}

bool WebRequestModule::IsInitialized()
{
    return s_Initialized.load();
}

void WebRequestModule::Install()
{
    AddModuleInitializeStep(&Initialize);
    GetModuleCallbacks().cleanup.Register(&Shutdown);
}

void WebRequestModule::RegisterLiveRequest(SorviWebRequest* request)
{
    CriticalSection::AutoLock lock(ListLock());
    LiveList().push_back(request);
}

void WebRequestModule::UnregisterLiveRequest(SorviWebRequest* request)
{
    CriticalSection::AutoLock lock(ListLock());
    // Takes out every entry equal to the request, and does nothing when it isn't listed.
    LiveList().remove(request);
}

size_t WebRequestModule::GetLiveRequestCount()
{
    CriticalSection::AutoLock lock(ListLock());
    return LiveList().size();
}

// The list holds a reference on each handler, so none goes while listed.
void WebRequestModule::AddScriptHandler(DownloadHandlerScript* handler)
{
    // A second add takes no second reference, so one removal undoes repeated adds.
    if (std::find(s_ScriptHandlers.begin(), s_ScriptHandlers.end(), handler) != s_ScriptHandlers.end())
        return;
    handler->Retain();
    s_ScriptHandlers.push_back(handler);
}

void WebRequestModule::RemoveScriptHandler(DownloadHandlerScript* handler)
{
    auto it = std::find(s_ScriptHandlers.begin(), s_ScriptHandlers.end(), handler);
    if (it == s_ScriptHandlers.end())
        return;
    // Erased before the Release, which may be the last one, so the list doesn't hold a pointer to
    // a destroyed handler.
    s_ScriptHandlers.erase(it);
    handler->Release();
}

size_t WebRequestModule::GetScriptHandlerCount()
{
    return s_ScriptHandlers.size();
}

void WebRequestModule::PumpScriptHandlers()
{
    // A copy: a script called by the pump may bind handlers.
    const std::vector<DownloadHandlerScript*> handlers = s_ScriptHandlers;
    // A handler added during this walk gets its first pump in the next frame. A true result from
    // Pump ends the handler's listing.
    for (DownloadHandlerScript* handler : handlers)
        if (handler->Pump())
            RemoveScriptHandler(handler);
}

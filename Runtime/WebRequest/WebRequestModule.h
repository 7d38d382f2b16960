#pragma once

#include <cstddef>

class DownloadHandlerScript;
class SorviWebRequest;

// The web request module: the libcurl reference it holds while initialised,
// the live list of created requests (guarded by the web request lock) and
// the script handlers pumped once per frame, before the main-thread
// callbacks of the background queue run.
class WebRequestModule
{
public:
    // Once: takes the libcurl reference and fills the player-loop phase.
    static void Initialize();
    // Aborts every request in progress, lets go of the script handlers and
    // drops the libcurl reference.
    static void Shutdown();
    static bool IsInitialized();
    // The module's callbacks: initialise and clean-up at the engine's.
    static void Install();

    static void RegisterLiveRequest(SorviWebRequest* request);
    static void UnregisterLiveRequest(SorviWebRequest* request);
    static size_t GetLiveRequestCount();

    // Main thread only.
    static void AddScriptHandler(DownloadHandlerScript* handler);
    static void RemoveScriptHandler(DownloadHandlerScript* handler);
    static size_t GetScriptHandlerCount();
    // The player-loop phase WebRequestUpdate: one pump of every script handler.
    static void PumpScriptHandlers();
};

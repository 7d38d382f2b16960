#pragma once

#include <cstdint>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"

class WWW;

// The session-state list: (new state, session id low and high words, elapsed
// play time in milliseconds low and high words).
using PlayerSessionStateCallbackList = GlobalCallbackList<int32_t, uint32_t, uint32_t, uint32_t, uint32_t>;
PlayerSessionStateCallbackList& GetPlayerSessionStateCallbacks();

// A random 64-bit identifier whose top bit is clear (sessions, transactions).
uint64_t NewRandomId64();

// Follows the player's own session: a start with the first scene, pauses,
// resumes and the stop at quit. Keeps the session identifier and the
// foreground time of the session in the preferences, starts a new session
// after 30 minutes in the background, and announces every change on the
// session-state list of the global callbacks.
class PlayerSessionTracker
{
public:
    enum State : int32_t
    {
        kStopped = 0,
        kStarted = 1,
        kPaused = 2,
        kResumed = 3,
    };
    static constexpr int64_t kSessionExpiryMs = 1800000;

    PlayerSessionTracker();
    ~PlayerSessionTracker();
    PlayerSessionTracker(const PlayerSessionTracker&) = delete;
    PlayerSessionTracker& operator=(const PlayerSessionTracker&) = delete;

    void SetSessionState(int32_t newState);
    void StopSession();

    int32_t GetState() const { return m_State; }
    uint64_t GetSessionId() const { return m_SessionId; }
    uint64_t GetElapsedTime() const { return m_ElapsedTime; }
    void SetAdvertisingIdentifier(const String& identifier) { m_AdvertisingIdentifier = identifier; }

    // The form body of the device report.
    String BuildDeviceReportBody() const;
    // Posts the body to the hardware statistics endpoint (nothing without one).
    void SendDeviceReport();

private:
    void RegisterCallbacks();
    void UnregisterCallbacks();
    // The foreground time so far is added and stored (pause and stop).
    void GoToBackground(int64_t now);
    void Announce();

    bool m_Registered = false;
    int32_t m_State = kStopped;
    uint64_t m_SessionId = 0;
    uint64_t m_ElapsedTime = 0;
    int64_t m_LastChangeTime = 0;
    int64_t m_BackgroundSince = 0;
    String m_AdvertisingIdentifier;
    uint32_t m_LastHardwareReportTime = 0;
    WWW* m_DeviceReport = nullptr;
};

// The process's tracker (its start-up row builds it; made on first use before that).
PlayerSessionTracker& GetPlayerSessionTracker();

// Preference keys of the tracker.
constexpr const char* kSessionIdKey = "sorvi.player_sessionid";
constexpr const char* kSessionElapsedKey = "sorvi.player_session_elapsed_time";
constexpr const char* kSessionBackgroundKey = "sorvi.player_session_background_time";

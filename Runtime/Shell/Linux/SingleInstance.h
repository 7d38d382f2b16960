#pragma once

#include <cstdint>

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Strings/String.h"

// How the running copy raises its window: restore when minimised, bring to
// the front; answers whether the window system accepted it. The window layer
// does not install it yet; without it an activation request is refused.
class WindowActivationInterface
{
public:
    virtual bool ActivateWindow() = 0;

protected:
    ~WindowActivationInterface() = default;
};

class NullWindowActivationInterface final : public WindowActivationInterface
{
public:
    bool ActivateWindow() override { return false; }
};

Seam<WindowActivationInterface>& WindowActivationSeam();

// Finds another running copy of the same executable (same path) of the same
// user on the same desktop, and brings it to the front.
//
// The copies meet in the user's runtime folder ($XDG_RUNTIME_DIR, else a
// folder of the user's own below the temporary folder): the first copy holds
// an exclusive lock on the file named after the mutex name for its whole
// life and listens on a local socket beside it. A later copy that finds the
// lock taken sends the identity message there; the running copy answers from
// its main loop (AnswerMessages), so a copy that has not reached its loop
// yet, or hangs, is not found.
class SingleInstance
{
public:
    // The identity of an executable path: its last 30 characters, each
    // character other than an ASCII letter or digit made '-'.
    static String MakeIdentity(const String& applicationPath);

    explicit SingleInstance(const String& identity);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // identity + "-SingleInstanceMutex-" + the desktop name; empty before the
    // first IsAnotherInstanceRunning.
    const String& GetMutexName() const { return m_MutexName; }
    // The registered message id of identity + "IdentityMessage"; the same in
    // every process for the same name. 0 when registration failed.
    uint32_t GetIdentityMessage() const { return m_IdentityMessage; }

    // Takes the lock, or, when another copy holds it, asks that copy for its
    // identity (200 ms at most) and answers true when it answered.
    bool IsAnotherInstanceRunning();
    // The identity message id for the identity message, else 0.
    uint32_t AnswerIdentityMessage(uint32_t message) const;
    // False when no other copy answered; otherwise asks it to restore and
    // raise its window and answers whether it did.
    bool ActivateOtherInstance();

    // The running copy's side: answers the messages that wait (identity
    // queries, activation requests), waiting up to timeoutMilliseconds for
    // the first. Called from the main loop.
    void AnswerMessages(int timeoutMilliseconds);
    // The descriptor a main loop can wait on; -1 when this copy listens not.
    int GetListenDescriptor() const { return m_Listener; }

private:
    void Listen(const String& socketPath);
    void AcceptConnections();
    bool AnswerConnection(int connection);

    static constexpr int kMaxConnections = 8;

    String m_Identity;
    String m_MutexName;
    uint32_t m_IdentityMessage = 0;
    int m_Mutex = -1;
    int m_Listener = -1;
    int m_Connections[kMaxConnections];
    int m_OtherWindow = -1;
};

// The process's object, built on first request from the application path.
SingleInstance& GetSingleInstance();

// The name of the calling thread's desktop: the Wayland or X display the
// process draws on, with '/' made '-'; empty without one.
String GetDesktopName();
// The registered id of a window message name, 0xC000 to 0xFFFF, the same in
// every process.
uint32_t RegisterWindowMessageName(const char* name);

/*
 * Adds and removes entries in the fixed callback arrays and holds the one process-wide set of
 * lists. Both callback signatures are stored as one untyped function pointer, and takesUserData
 * records which type it must be cast back to before the call.
 */
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Registry/RegistrationJournal.h"

bool GlobalCallbackListBase::RegisterAny(AnyFunction function, AnyFunction functionWithUserData, const void* userData)
{
    if (m_Count >= kMaxCallback)
    {
        LogMessage("Callback registration failed. Increase kMaxCallback.", 0, __FILE__, __LINE__,
                   kLogModeFatalErrorEntry);
        return false;
    }
    Entry& e = m_Entries[m_Count];
    // When both functions are given, functionWithUserData is dropped.
    e.function = function ? function : functionWithUserData;
    e.takesUserData = function ? 0 : 1;
    e.userData = userData;
    ++m_Count;
    // An entry registered while the areas register leaves when they unregister.
    if (IsRecordingRegistration())
        RecordRegistrationUndo([this, stored = e.function, userData] { UnregisterAny(stored, userData); });
    return true;
}

void GlobalCallbackListBase::UnregisterAny(AnyFunction function, const void* userData)
{
    for (int i = 0; i < m_Count; ++i)
    {
        if (m_Entries[i].function != function || m_Entries[i].userData != userData)
            continue;
        // Shifting the later entries down keeps the call order: removing B from A, B, C leaves A,
        // C and clears slot 2.
        for (int j = i + 1; j < m_Count; ++j)
            m_Entries[j - 1] = m_Entries[j];
        --m_Count;
        m_Entries[m_Count] = Entry{};
        return;
    }
}

GlobalCallbacks& GetGlobalCallbacks()
{
    // Constant-initialised: usable from any static initialiser.
    static constinit GlobalCallbacks s_Callbacks;
    return s_Callbacks;
}

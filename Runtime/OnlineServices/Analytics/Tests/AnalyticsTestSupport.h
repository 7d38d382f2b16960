/*
 * Test helpers that replace something the whole process shares and put it back when the scope
 * ends: the preference store, the clock, a global manager slot and the XDG_CONFIG_HOME variable.
 * The preference and clock fakes install themselves through a seam member and keep their data in
 * function-local statics, so two live objects of one kind share the same content. The slot and
 * environment helpers save the old value at construction, so nested ones for the same slot or
 * variable must end in reverse order.
 */
#pragma once

#include <atomic>
#include <cstdlib>
#include <map>
#include <string>

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/OnlineServices/Analytics/AnalyticsPlatform.h"
#include "Tools/Testing/TemporaryFolder.h"

// Preferences kept in memory for the test; the player preferences come back afterwards.
class ScopedAnalyticsPreferences final : public AnalyticsPreferencesInterface
{
public:
    ScopedAnalyticsPreferences() : m_Install(AnalyticsPreferencesSeam(), this) { Values().clear(); }
    ~ScopedAnalyticsPreferences() { Values().clear(); }
    static std::map<std::string, std::string>& Values()
    {
        static std::map<std::string, std::string> values;
        return values;
    }
    // Indexing adds an empty entry for a name that was not stored, so a missing value and an empty
    // one look alike here. GetString uses find and leaves the map as it was.
    std::string Get(const char* name) const { return Values()[name]; }
    void Set(const char* name, const std::string& value) const { Values()[name] = value; }

    String GetString(const char* name) override
    {
        auto it = Values().find(name);
        return it == Values().end() ? String() : String(it->second.c_str());
    }
    void SetString(const char* name, const String& value) override { Values()[name] = value.CStr(); }

private:
    ScopedSeamInstall<AnalyticsPreferencesInterface> m_Install;
};

// A millisecond clock the test moves by hand.
class ScopedAnalyticsClock final : public AnalyticsClockInterface
{
public:
    explicit ScopedAnalyticsClock(int64_t start) : m_Install(AnalyticsClockSeam(), this) { Now().store(start); }
    void Advance(int64_t milliseconds) { Now().fetch_add(milliseconds); }
    void Set(int64_t milliseconds) { Now().store(milliseconds); }
    static std::atomic<int64_t>& Now()
    {
        static std::atomic<int64_t> now{0};
        return now;
    }
    int64_t NowMs() override { return Now().load(); }

private:
    ScopedSeamInstall<AnalyticsClockInterface> m_Install;
};

// An object of type T in a global manager slot for the test, destroyed afterwards.
template <class T> class ScopedSlotManager
{
public:
    explicit ScopedSlotManager(int slot)
        : m_Slot(slot), m_Previous(GlobalManagerSlots::GetManager(slot)), m_Object(Object::Produce<T>())
    {
        GlobalManagerSlots::SetManager(slot, m_Object);
    }
    ~ScopedSlotManager()
    {
        // The old manager goes back first, so the slot never points at a destroyed object.
        GlobalManagerSlots::SetManager(m_Slot, m_Previous);
        DestroyObjectInstance(m_Object);
    }
    T* operator->() const { return m_Object; }
    T& operator*() const { return *m_Object; }
    T* Get() const { return m_Object; }

private:
    int m_Slot;
    Object* m_Previous;
    T* m_Object;
};

// XDG_CONFIG_HOME (the preference store, also of a player the test runs)
// pointed at a folder of the test, put back afterwards.
class ScopedConfigHome
{
public:
    ScopedConfigHome() : m_Folder("sorvi-prefs")
    {
        // The text is copied into m_Old before setenv, which may invalidate the pointer getenv
        // returned. m_Had keeps an unset variable apart from an empty one.
        const char* old = std::getenv("XDG_CONFIG_HOME");
        m_Had = old != nullptr;
        if (m_Had)
            m_Old = old;
        setenv("XDG_CONFIG_HOME", m_Folder.Path().c_str(), 1);
    }
    ~ScopedConfigHome()
    {
        if (m_Had)
            setenv("XDG_CONFIG_HOME", m_Old.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }

private:
    // Built before the constructor body needs its path and destroyed after the destructor body has
    // put the variable back.
    TemporaryFolder m_Folder;
    bool m_Had = false;
    std::string m_Old;
};

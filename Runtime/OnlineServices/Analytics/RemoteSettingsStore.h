#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "Runtime/Foundation/Strings/String.h"

class ConfigSectionRegistry;
class JsonReadTransfer;

// The key/value pairs of the "prefs" section of the remote configuration.
// Every document with a "prefs" object replaces the content, then the
// scripts hear of it through RemoteSettings.CallOnUpdate on the main thread.
class RemoteSettingsStore
{
public:
    enum Kind : int32_t
    {
        kInt = 0,
        kFloat = 1,
        kBool = 2,
        kString = 3,
    };
    struct Value
    {
        Kind kind = kInt;
        int32_t integer = 0;
        float number = 0;
        bool flag = false;
        String text;
    };

    void Register(ConfigSectionRegistry& registry);
    void Unregister(ConfigSectionRegistry& registry);
    void OnPrefsSection(const String& sectionName, JsonReadTransfer& reader);

    int32_t GetInt(const String& key, int32_t defaultValue) const;
    float GetFloat(const String& key, float defaultValue) const;
    String GetString(const String& key, const String& defaultValue) const;
    bool GetBool(const String& key, bool defaultValue) const;
    bool HasKey(const String& key) const;
    size_t GetCount() const;
    // The kind of the key's value, or -1 without it.
    int32_t GetKind(const String& key) const;

private:
    const Value* Find(const String& key, Kind kind) const;
    // The member of the key's value when it is of the kind, else the default (under the lock).
    template <class T> T Read(const String& key, Kind kind, T Value::*member, const T& defaultValue) const;

    mutable std::recursive_mutex m_Lock;
    std::map<String, Value> m_Values;
    bool m_Registered = false;
};

// Runs the managed RemoteSettings.CallOnUpdate (main thread).
void CallRemoteSettingsOnUpdate();
// How many times CallOnUpdate was invoked on the main thread (for the checks of the tests).
uint32_t GetRemoteSettingsUpdateCount();

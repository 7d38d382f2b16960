#pragma once

#include <cstdint>

#include "Runtime/Foundation/Strings/String.h"

// The player's per-user preferences (screen settings, quality, monitor,
// input bindings and every script preference), kept in the preference store
// under "Software\<company name>\<product name>" of the player settings, or
// "Software\AppDataLow\Software\<company>\<product>" at low integrity. The
// names and low-integrity state come from the application folder services
// (ApplicationFolders.h) that the player shell fills at start-up; without
// player settings every write is refused and every read gives its default.
//
// Value forms: an integer is a 4-byte DWORD; a float a DWORD-typed value of
// 8 bytes holding the double; a string binary UTF-8 bytes and one zero byte.
// A string reads back as every byte before that last zero, zero bytes inside
// it too.
//
// Names are taken whole: every byte of the name, zero bytes too, is part of
// it, so "a\0b" is a name of its own and never "a".

// The hash in value names: h = 5381, then h = (h * 33) ^ c for every byte c
// taken as a signed 8-bit value, with 32-bit wrap-around.
uint32_t PlayerPrefsHash(const String& name);
// name + "_h" + the decimal hash: the name every write uses. Reads, existence
// tests and deletes also try the plain name.
String PlayerPrefsValueName(const String& name);

// The key of one operation: its store path, or failed when there are no
// player settings or the path is not valid text.
class PlayerPrefsKey
{
public:
    explicit PlayerPrefsKey(bool forWriting);
    bool Failed() const { return m_Failed; }
    const char* GetPath() const { return m_Path.CStr(); }

private:
    String m_Path;
    bool m_Failed = true;
};

bool PlayerPrefsSetInt(const String& name, int value);
bool PlayerPrefsSetFloat(const String& name, float value);
bool PlayerPrefsSetString(const String& name, const String& value);
// True when a usable value was found; out gets it, or the default.
bool PlayerPrefsGetInt(const String& name, int defaultValue, int& out);
bool PlayerPrefsGetFloat(float& out, const String& name, float defaultValue);
String PlayerPrefsGetString(const String& name, const String& defaultValue);
bool PlayerPrefsHasKey(const String& name);
void PlayerPrefsDeleteKey(const String& name);
// Deletes the product's own key with everything in it. Refused (logged, false)
// when the company or the product name is empty, so that no other product's
// preferences can go with it.
bool DeleteAllPlayerPrefs();

// The number forms the engine calls.
class PlayerPrefs
{
public:
    static bool SetInt(const String& name, int value) { return PlayerPrefsSetInt(name, value); }
    static bool SetFloat(const String& name, float value) { return PlayerPrefsSetFloat(name, value); }
    static int GetInt(const String& name, int defaultValue);
    static float GetFloat(const String& name, float defaultValue);
};

#pragma once

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Strings/WString.h"

// Generic access to registry values, served by the per-user preference store.
// A path may begin with "HKEY_CURRENT_USER\", "HKEY_LOCAL_MACHINE\" or
// "HKEY_CLASSES_ROOT\" (any case). Only the per-user root exists here: a
// path under another root finds nothing, and a path without a root is looked
// up under the per-user one. The view (0 default, 1 32-bit, 2 64-bit) has no
// effect: the store has one view.

enum RegistryView
{
    kRegistryViewDefault = 0,
    kRegistryView32 = 1,
    kRegistryView64 = 2,
};

// A number stored as a 4-byte DWORD or binary value; else the default.
int GetRegistryDwordUtf8(const char* path, const char* valueName, int defaultValue, int view = kRegistryViewDefault);
// A text value (string and multi-string values as stored; expandable ones
// with their %NAME% references replaced from the environment, the raw text
// when the result would pass 2047 characters), read up to 4096 bytes; else
// the default. Fills result and answers a copy of it.
String GetRegistryString(String& result, const char* path, const char* valueName, const char* defaultValue,
                         int view = kRegistryViewDefault);
// Stores a text value under the per-user root; false for another root or when
// the store refuses.
bool SetRegistryString(const char* path, const char* valueName, const char* text, int view = kRegistryViewDefault);

// The same with UTF-16 names and texts.
int GetRegistryDword(const char16_t* path, const char16_t* valueName, int defaultValue,
                     int view = kRegistryViewDefault);
void GetRegistryStringW(WString& result, const char16_t* path, const char16_t* valueName, const char16_t* defaultValue,
                        int view = kRegistryViewDefault);
bool WriteRegistryString(const char16_t* path, const char16_t* valueName, const char16_t* text,
                         int view = kRegistryViewDefault);

// Expands %NAME% references from the environment; false when the result
// would be longer than maxCharacters.
bool ExpandEnvironmentReferences(const char* text, size_t maxCharacters, String& result);

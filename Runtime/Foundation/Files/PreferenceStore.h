#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Strings/String.h"

// The per-user store that stands where the Windows registry's per-user keys
// would be. A key path such as "Software\Sorvi\SorviStandalone" is a folder
// $XDG_CONFIG_HOME/sorvi/Software/Sorvi/SorviStandalone/ (components
// separated by '\'); its typed values live in one file of that folder,
// "%values", which is only ever replaced whole (written aside, synced, then
// renamed over the old one). A change is appended to the folder's journal,
// "%journal" (PreferenceJournal.h), and reaches the file system before the
// call returns, so it outlives the process however that ends (it is synced to
// the disk with the next fold); the journal is folded into the values file
// (and removed) at the first change a process makes in the folder, whenever
// it holds more bytes than the values file, and at FoldJournals, which the
// player calls as it ends. A change thus costs about its own bytes, never a
// rewrite of every value. Value names and key components are kept exactly as
// given: within a component '%' and '/' are written as %25 and %2F, and the
// components "." and ".." as %2E and %2E%2E, so no key path can leave the
// store. Changes from several threads or processes are serialised by a lock
// file ("%lock") in the key's folder.
//
// The values file, little-endian: "SRVPREF1", a 32-bit count, then per
// value its 32-bit type, 32-bit name length, 32-bit data length, the name
// bytes and the data bytes. The store reads files of at most 256 MiB and
// refuses a change that would write a larger one. A file it does not read
// (larger, damaged, not a regular file) is kept as it is: its values read as
// missing and no change replaces it, with one message. Aside files left by a
// save that never finished are removed by the next change; the lock file is
// never opened through a link.
class PreferenceStore
{
public:
    // Value types, numbered as the registry numbers them.
    enum ValueType : uint32_t
    {
        kTypeString = 1, // UTF-8 text without a terminating zero
        kTypeBinary = 3,
        kTypeDword = 4,  // 4 bytes
        kTypeQword = 11, // 8 bytes
    };

    // $XDG_CONFIG_HOME/sorvi (or ~/.config/sorvi); empty when unknown.
    static String GetRootFolder();
    // The folder of a key path; empty when the root is unknown.
    static String GetKeyFolder(const char* keyPath);

    // Creates the key when needed and stores the value, replacing one of
    // the same name.
    static bool SetValue(const char* keyPath, const char* valueName, ValueType type, const void* data, size_t size);
    // The stored type and bytes; false when the key or value is missing.
    static bool GetValue(const char* keyPath, const char* valueName, ValueType& type, DynamicArray<uint8_t>& data);
    static bool HasValue(const char* keyPath, const char* valueName);
    // True when the value existed and is gone.
    static bool DeleteValue(const char* keyPath, const char* valueName);
    // Removes the key with its values and every key below it.
    static bool DeleteKey(const char* keyPath);
    static bool KeyExists(const char* keyPath);
    // Folds the journal of every key this process has changed into its
    // values file.
    static void FoldJournals();
    // The same for a value name of any bytes, zero bytes too.
    static bool SetValue(const char* keyPath, const String& valueName, ValueType type, const void* data, size_t size);
    static bool GetValue(const char* keyPath, const String& valueName, ValueType& type, DynamicArray<uint8_t>& data);
    static bool HasValue(const char* keyPath, const String& valueName);
    static bool DeleteValue(const char* keyPath, const String& valueName);

    static bool SetString(const char* keyPath, const char* valueName, const String& value);
    // The value when it is stored as a string, else the default.
    static String GetString(const char* keyPath, const char* valueName, const String& defaultValue = String());
    static bool SetDword(const char* keyPath, const char* valueName, uint32_t value);
    static bool GetDword(const char* keyPath, const char* valueName, uint32_t& value);
    static bool SetQword(const char* keyPath, const char* valueName, uint64_t value);
    static bool GetQword(const char* keyPath, const char* valueName, uint64_t& value);
};

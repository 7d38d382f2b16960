#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Strings/String.h"

class Object;
struct TypeDescriptor;

// The index of the engine's built-in resource file: a fixed table naming each
// asset by (file name, class) and tying it to a local file id in that file.
// Objects load from the file on first use through the serialized-file
// registry.
class BuiltinResourceManager
{
public:
    // The name the registry knows the built-in resource file under.
    static constexpr const char* kResourcePath = "Library/sorvi default resources";

    struct Entry
    {
        const char* name;
        // Persistent id of the class (the table's sort key) and its
        // registered descriptor (null when the class is not registered).
        int32_t classID;
        const TypeDescriptor* type;
        int64_t localID;
        int32_t instanceID;
    };

    BuiltinResourceManager();

    // Sets the path and the filled flag, adds the table's entries (asking the
    // registry for each instance id) and sorts them by name, then class id.
    void InitializeBuiltinResources();
    // The instance id of (class, name), or 0; loads nothing.
    int32_t Find(const TypeDescriptor* type, const char* name) const;
    // The resource, loaded when needed, or null with "The resource <name>
    // could not be loaded from the resource file!" (before the table is
    // filled every name but "Soft.psd" gives null without a message).
    Object* GetResource(const TypeDescriptor* type, const char* name) const;
    // Destroys the table's objects that are in memory and empties the table;
    // the filled flag stays set.
    void DestroyBuiltinResources();

    bool IsFilled() const { return m_Filled; }
    const String& GetResourcePath() const { return m_Path; }
    const DynamicArray<Entry>& GetEntries() const { return m_Entries; }

private:
    const Entry* FindEntry(int32_t classID, const char* name) const;

    DynamicArray<Entry> m_Entries;
    String m_Path;
    bool m_Filled = false;
};

// The process's built-in resource manager (made by its deferred-static
// record, or on first use).
BuiltinResourceManager& GetBuiltinResourceManager();
void InitializeBuiltinResources();
void DestroyBuiltinResources();

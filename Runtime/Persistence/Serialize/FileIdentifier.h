#pragma once

#include <cstdint>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Utilities/GUID.h"

// A reference from one serialized file to another: the path (all the
// player's registry uses), the reference type and the GUID stored with it.
struct FileIdentifier
{
    String pathName{kMemSerialization};
    int32_t type = 0;
    GUID guid;
};

// One object of one serialized file: {file index, local identifier in file},
// ordered by file index, then by local identifier. The empty identifier is
// {-1, 0}.
struct SerializedObjectIdentifier
{
    int32_t serializedFileIndex = -1;
    int64_t localIdentifierInFile = 0;

    bool operator==(const SerializedObjectIdentifier& other) const
    {
        return serializedFileIndex == other.serializedFileIndex && localIdentifierInFile == other.localIdentifierInFile;
    }
    bool operator<(const SerializedObjectIdentifier& other) const
    {
        if (serializedFileIndex != other.serializedFileIndex)
            return serializedFileIndex < other.serializedFileIndex;
        return localIdentifierInFile < other.localIdentifierInFile;
    }
};

// A reference as a file stores it: {file id, path id}; file id 0 is the file
// itself, i + 1 its external reference i.
struct LocalSerializedObjectIdentifier
{
    int32_t localSerializedFileIndex = 0;
    int64_t localIdentifierInFile = 0;
};

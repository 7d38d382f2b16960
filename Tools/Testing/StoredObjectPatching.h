#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Persistence/Serialize/SerializedFile.h"

// For player tests that play a composed data folder whose stored bytes were
// spoilt on purpose: where the objects of a class lie in the folder's
// serialized files, and writing over their bytes.

struct StoredObjectPlace
{
    std::string file;
    int64_t localID = 0;
    uint64_t offset = 0; // of the object's first byte within the file
    uint32_t size = 0;
};

// Every object of the class in the serialized files directly inside the
// folder, as the player's reader sees their tables (little-endian files).
inline std::vector<StoredObjectPlace> FindStoredObjects(const std::string& folder, int32_t classID)
{
    std::vector<StoredObjectPlace> places;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder))
    {
        if (!entry.is_regular_file())
            continue;
        SerializedFile file(kMemSerialization);
        if (file.Open(String(entry.path().string().c_str()), nullptr, 7168, 0, 0, -1) != SerializedFile::kOpenSuccess)
            continue;
        for (const SerializedObjectInfo& object : file.GetObjects())
        {
            if (object.typeIndex < 0 || size_t(object.typeIndex) >= file.GetTypes().Size() ||
                file.GetTypes()[size_t(object.typeIndex)].classID != classID)
                continue;
            places.push_back({entry.path().string(), object.localID, object.byteStart, object.byteSize});
        }
    }
    return places;
}

inline std::vector<uint8_t> ReadStoredObjectBytes(const StoredObjectPlace& place)
{
    std::ifstream in(place.file, std::ios::binary);
    std::vector<uint8_t> bytes(place.size);
    in.seekg(std::streamoff(place.offset));
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    return in ? bytes : std::vector<uint8_t>();
}

// Writes the value's bytes at the offset within the object.
template <class T> bool PatchStoredObject(const StoredObjectPlace& place, uint32_t offset, T value)
{
    if (offset + sizeof(T) > place.size)
        return false;
    std::fstream out(place.file, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(std::streamoff(place.offset + offset));
    out.write(reinterpret_cast<const char*>(&value), sizeof(T));
    return bool(out);
}

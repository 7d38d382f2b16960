#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Runtime/Foundation/Serialize/TypeTree.h"

class Object;

// Our writer of serialized files, for test data and the sample game; the
// player only reads these files. It lays out the 20-byte big-endian header,
// the metadata of the chosen format version (17 by default, any older
// layout the reader accepts), the type list with optional type trees, the
// object table, the script types, the external references and the object
// data, each object starting at a multiple of 8 from the start of the file.
class SerializedFileWriter
{
public:
    static constexpr uint32_t kCurrentVersion = 17;
    static constexpr const char* kEngineVersion = "5.6.0b4";

    struct Options
    {
        uint32_t version = kCurrentVersion;
        bool bigEndian = false;
        // Stored from version 13; earlier files always carry trees.
        bool typeTreesPresent = true;
        std::string engineVersion = kEngineVersion;
        int32_t buildTarget = 5;
        std::string userInformation;
        // Extra bytes appended after the user information (the reader refuses
        // any); counted in the metadata size.
        std::vector<uint8_t> trailingMetadata;
    };

    struct TypeEntry
    {
        int32_t classID = 0;
        bool stripped = false;
        int16_t scriptTypeIndex = -1;
        uint32_t scriptID[4] = {0, 0, 0, 0};
        uint32_t typeHash[4] = {0, 0, 0, 0};
        // The key stored before version 16; by default the class id, or a
        // negative number for script types (class id -1).
        std::optional<int32_t> typeKey;
        std::unique_ptr<TypeTree> tree;
    };

    struct ObjectEntry
    {
        int64_t localID = 0;
        int32_t typeIndex = 0;
        std::vector<uint8_t> data;
        // Fields of the object entry of old layouts; by default the type's.
        std::optional<uint16_t> classID;
        std::optional<int16_t> scriptTypeIndex;
        std::optional<bool> stripped;
        // Stored instead of the data's length.
        std::optional<uint32_t> byteSizeOverride;
    };

    struct ScriptTypeEntry
    {
        int32_t fileIndex = 0;
        int64_t localID = 0;
    };

    struct ExternalEntry
    {
        std::string path;
        uint32_t guid[4] = {0, 0, 0, 0};
        int32_t type = 0;
        // The string stored (and dropped by the reader) from version 6.
        std::string unused;
    };

    // The bytes of a written file and where its count fields lie, for tests
    // and for the corrupt variants.
    struct Written
    {
        std::vector<uint8_t> bytes;
        bool bigEndian = false;
        uint32_t metadataStart = 0;
        uint32_t metadataSize = 0;
        uint32_t dataOffset = 0;
        std::map<std::string, size_t> fieldPositions;
    };

    SerializedFileWriter();
    explicit SerializedFileWriter(const Options& options);

    Options& GetOptions() { return m_Options; }
    const Options& GetOptions() const { return m_Options; }

    // Appends a type; the tree, when given, is copied. Returns its index.
    int32_t AddType(int32_t classID, const TypeTree* tree = nullptr);
    // The type of a script-backed object's layout (one per distinct tree and
    // script type, -1 none).
    int32_t FindOrAddScriptBackedType(int32_t classID, const TypeTree& tree, int16_t scriptTypeIndex = -1);
    TypeEntry& GetType(int32_t index) { return m_Types[static_cast<size_t>(index)]; }
    // The index of the first type with the class id (and no script), added
    // with the tree when missing.
    int32_t FindOrAddType(int32_t classID, const TypeTree* tree = nullptr);

    ObjectEntry& AddObject(int64_t localID, int32_t typeIndex, std::vector<uint8_t> data);
    ObjectEntry& GetObject(size_t index) { return m_Objects[index]; }
    size_t GetObjectCount() const { return m_Objects.size(); }

    // Writes an engine object: its type tree from its class, its data through
    // the binary writer, every persistent pointer turned into (file id, path
    // id) through the writer's identity map, and the data byte-swapped for a
    // big-endian file. Returns the object entry.
    ObjectEntry& AddEngineObject(Object& object, int64_t localID);
    // The same for data written by the caller with its tree (an object with
    // fields of its own after the engine's, such as a script object's).
    ObjectEntry& AddWrittenObject(int64_t localID, int32_t classID, bool scriptBacked, const TypeTree& tree,
                                  std::vector<uint8_t> data);

    // The writer's identity map for persistent pointers. An instance id is an
    // object of this file (file id 0) or of another file, which becomes an
    // external reference the first time a pointer to it is written (external
    // i is file id i + 1). Unknown ids are written as null pointers.
    void MapInstanceID(int32_t instanceID, int64_t localID);
    void MapInstanceID(int32_t instanceID, const std::string& externalPath, int64_t localID);
    // The (file id, path id) a pointer to the id is written as.
    std::pair<int32_t, int64_t> GetPointerIdentifier(int32_t instanceID);

    size_t AddScriptType(int32_t fileIndex, int64_t localID);
    // The index of an equal script type, added when missing.
    size_t FindOrAddScriptType(int32_t fileIndex, int64_t localID);
    // Adds an external reference (or returns the index of one with the path).
    size_t AddExternal(const std::string& path);
    ExternalEntry& GetExternal(size_t index) { return m_Externals[index]; }
    size_t GetExternalCount() const { return m_Externals.size(); }

    Written Write() const;
    // Writes the file through the virtual file system ("mem:/" paths too).
    bool WriteToFile(const std::string& path) const;

private:
    struct Identity
    {
        std::string externalPath; // empty: this file
        int64_t localID = 0;
    };

    std::vector<uint8_t> WriteMetadata(const std::vector<uint32_t>& byteStarts, Written& written,
                                       size_t metadataFileOffset) const;
    void WriteTypeEntry(class ByteWriter& out, const TypeEntry& type, size_t index, size_t& treeStart) const;
    void WriteObjectEntry(class ByteWriter& out, const ObjectEntry& object, uint32_t byteStart) const;
    int32_t TypeKey(size_t typeIndex) const;

    Options m_Options;
    std::vector<TypeEntry> m_Types;
    std::vector<ObjectEntry> m_Objects;
    std::vector<ScriptTypeEntry> m_ScriptTypes;
    std::vector<ExternalEntry> m_Externals;
    std::map<int32_t, Identity> m_Identities;
};

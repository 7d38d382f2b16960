#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Persistence/Serialize/FileIdentifier.h"

class CacheReaderBase;
class Object;
class ResourceImage;
class TypeTree;
struct TypeDescriptor;

// One entry of a file's type list.
struct SerializedType
{
    int32_t classID = -1;
    // Null for ids without a registered class.
    const TypeDescriptor* type = nullptr;
    uint32_t scriptID[4] = {0, 0, 0, 0};
    uint32_t typeHash[4] = {0, 0, 0, 0};
    uint8_t stripped = 0;
    // Set for new entries: compare the stored tree with the running code once.
    uint8_t compareOnce = 1;
    int16_t scriptTypeIndex = -1;
    // Owned; null when the file stores no trees.
    TypeTree* tree = nullptr;
    // -1 not yet compared, 0 the stored tree equals the running one, 1 it differs.
    int32_t layoutState = -1;

    // Reads one entry of the type list in the file's byte order; outKey gets
    // the type key of versions before 16.
    static bool Read(SerializedType& entry, uint32_t version, bool typeTreesPresent, const uint8_t*& position,
                     const uint8_t* end, int32_t& outKey);
    static bool ReadSwapped(SerializedType& entry, uint32_t version, bool typeTreesPresent, const uint8_t*& position,
                            const uint8_t* end, int32_t& outKey);
};

// One object of the object table.
struct SerializedObjectInfo
{
    int64_t localID;
    // Absolute within the file's stretch (the data offset already added).
    uint32_t byteStart;
    uint32_t byteSize;
    int32_t typeIndex;
};

// A script type: {file index, local id} of a script object.
struct SerializedScriptType
{
    int32_t fileIndex;
    int64_t localID;
};

// One open serialized file (a whole file or a stretch of an archive): the
// header and metadata are validated and read at open; objects are read one
// at a time into engine objects made by the serialized-file registry.
class SerializedFile
{
public:
    static constexpr uint32_t kCurrentVersion = 17;
    static constexpr uint32_t kHeaderSize = 20;
    static constexpr int kResourceImageCount = 3;
    // Open flags.
    static constexpr uint32_t kOpenFlagAlwaysSet = 0x100;
    static constexpr uint32_t kOpenFlagBuiltinResources = 0x1000000;
    // Results of Open.
    static constexpr int kOpenInvalid = -1;
    static constexpr int kOpenSuccess = 0;
    static constexpr int kOpenVersionTooNew = 1;

    explicit SerializedFile(MemoryLabel label);
    ~SerializedFile();
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    // Creates the file reader on the path and reads the header and metadata.
    // Returns 0 valid, -1 invalid, 1 a format version newer than 17. A length
    // of -1 takes the reader's length. The file owns the resource images.
    int Open(const String& path, ResourceImage* const resourceImages[kResourceImageCount], size_t readBlockSize,
             uint32_t openFlags, uint64_t start, int64_t length);
    // The same over a reader that already exists (the file takes it).
    int OpenWithReader(CacheReaderBase* reader, ResourceImage* const resourceImages[kResourceImageCount],
                       uint32_t openFlags, uint64_t start, int64_t length);

    // Reads one object's data into the object. Never fails: a size mismatch
    // is reported and the object keeps what was read.
    void ReadObject(int64_t localID, bool loadingThread, bool persistent, Object& object, bool& readThroughTypeTree,
                    const TypeTree*& storedTypeTree);

    bool IsAvailable(int64_t localID) const;
    const TypeDescriptor* GetTypeDescriptor(int64_t localID) const;
    // False when absent; the script reference is {file index, local id} of the
    // type's script type, or {-1, 0}.
    bool GetObjectInfo(int64_t localID, int32_t& classID, SerializedScriptType& script, MemoryLabel& label) const;
    // Local ids, in table order, of the objects whose class has a factory.
    void GetAllObjectIDs(DynamicArray<int64_t>& out) const;
    int64_t GetHighestLocalID() const;
    // After a refused open: the local id of the object entry whose bytes lie
    // outside the file's data, or 0 when no such entry refused it.
    int64_t GetRefusedObjectID() const { return m_RefusedObjectID; }

    void AddExternal(const FileIdentifier& identifier);
    size_t GetExternalCount() const { return m_ExternalCount; }
    const FileIdentifier& GetExternal(size_t index) const;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // At zero the file is destroyed and freed (it must have been made with
    // CreateSerializedFile).
    void Release();

    uint32_t GetVersion() const { return m_Version; }
    bool IsBigEndian() const { return m_BigEndian; }
    const String& GetPath() const { return m_Path; }
    const String& GetEngineVersion() const { return m_EngineVersion; }
    MemoryLabel GetMemoryLabel() const { return m_Label; }
    // The label objects of this file are made under.
    MemoryLabel GetObjectMemoryLabel() const { return m_ObjectLabel; }
    void SetSceneMemoryLabel(MemoryLabel label) { m_SceneLabel = label; }
    // Opened through LoadExternalStream.
    bool IsOpenedThroughExplicitPath() const { return m_ExplicitPath; }
    void SetOpenedThroughExplicitPath(bool value) { m_ExplicitPath = value; }
    // Kept by UnloadUnusedSerializedFiles.
    bool GetKeep() const { return m_Keep; }

    const DynamicArray<SerializedType>& GetTypes() const { return m_Types; }
    const DynamicArray<SerializedObjectInfo>& GetObjects() const { return m_Objects; }
    const DynamicArray<SerializedScriptType>& GetScriptTypes() const { return m_ScriptTypes; }

    int32_t FindOrCreateType(int32_t classID, uint8_t stripped, int16_t scriptTypeIndex, int32_t fromEntry);
    int32_t FindOrAddScriptType(int32_t fileIndex, int64_t localID);

private:
    int64_t m_RefusedObjectID = 0;
    static constexpr size_t kExternalBlockSize = 1024;

    // The metadata parser of either byte order (in the source file).
    struct MetadataParser;

    int ReadHeader();
    // The little-endian and the byte-swapping metadata readers.
    bool ReadMetadata(const uint8_t* buffer, size_t size, uint64_t endOfObjectData);
    bool ReadMetadataSwapped(const uint8_t* buffer, size_t size, uint64_t endOfObjectData);
    bool ParseMetadata(MetadataParser& in, uint64_t endOfObjectData);
    bool ReadObjectTable(MetadataParser& in, uint64_t endOfObjectData);
    bool ReconcileObjectType(SerializedObjectInfo& info, uint16_t classID, int16_t scriptTypeIndex, uint8_t stripped,
                             DynamicArray<uint8_t>& claimed);
    bool ExtractScriptReference(const TypeTree& tree, uint64_t objectPosition, uint32_t objectSize,
                                SerializedScriptType& out);
    bool CheckEngineVersion();
    void PatchClasses();
    const SerializedObjectInfo* FindObject(int64_t localID) const;
    // Compares a type's stored tree with the running code's once, when the
    // file has trees (inline: every object read asks).
    void EnsureLayoutCompared(SerializedType& type, Object& object)
    {
        if (m_TypeTreesPresent && type.layoutState == -1 && type.compareOnce != 0)
            CompareLayout(type, object);
    }
    void CompareLayout(SerializedType& type, Object& object);
    void ResizeExternals(size_t count);
    void ClearTypes();
    void ReportLayoutMismatch(int32_t classID, uint64_t bytesRead, uint64_t bytesExpected, Object& object);
    // A script behaviour read through its stored tree: warns once per script
    // class of the file when the class's fields differ from the stored ones.
    void CheckScriptLayout(const SerializedType& type, Object& object);
    // Whether the script class was already reported in this file (and marks it).
    bool ScriptLayoutReported(const String& className);
    // The binary read of one object; gives the bytes it consumed.
    uint64_t ReadObjectBinary(const SerializedObjectInfo& info, uint32_t flags, Object& object);

    MemoryLabel m_Label;
    MemoryLabel m_ObjectLabel;
    MemoryLabel m_SceneLabel;
    DynamicArray<SerializedType> m_Types;
    DynamicArray<SerializedObjectInfo> m_Objects;
    DynamicArray<SerializedScriptType> m_ScriptTypes;
    DynamicArray<FileIdentifier*> m_ExternalBlocks;
    size_t m_ExternalCount = 0;
    String m_Path;
    String m_EngineVersion;
    int32_t m_BuildTarget = -2;
    uint32_t m_Version = 0;
    bool m_TypeTreesPresent = true;
    bool m_BigEndian = false;
    bool m_ExplicitPath = false;
    bool m_Keep = false;
    uint32_t m_OpenFlags = kOpenFlagAlwaysSet;
    uint64_t m_Start = 0;
    uint64_t m_Length = 0;
    uint64_t m_DataOffset = 0;
    CacheReaderBase* m_Reader = nullptr;
    ResourceImage* m_ResourceImages[kResourceImageCount] = {};
    // The binary reads of the objects, one after another (a whole-file load
    // reads thousands), share the transfer of the file's byte order, started
    // on each object as a new one would be; a read that begins while another
    // is under way takes a transfer of its own.
    BinaryReadTransfer m_ObjectRead;
    SwappedBinaryReadTransfer m_SwappedObjectRead;
    bool m_ObjectReadInUse = false;
    // The script classes whose stored layout was reported or checked.
    std::vector<String> m_ScriptLayoutsSeen;
    std::atomic<int32_t> m_RefCount{1};
    // Where the last lookup found its object: loads walk the table in order,
    // so the next lookup usually wants it or the one after.
    mutable std::atomic<size_t> m_LastFound{0};
};

// A serialized file allocated under the label, with reference count 1.
SerializedFile* CreateSerializedFile(MemoryLabel label);

// The class a built-in script object stands for (218, Terrain, for the local
// id 12000 of the built-in resources), or -1.
int32_t GetClassIDForBuiltinScript(const FileIdentifier& external, int64_t localID);

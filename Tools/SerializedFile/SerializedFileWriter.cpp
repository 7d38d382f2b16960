/*
 * Collects types, objects, script types and externals in memory and lays them out as one
 * serialized file of the version and byte order in the options. Engine objects come in with
 * instance ids as pointers, which are turned into file index and local id while the object is
 * added, so MapInstanceID has to be called first. Write does not change the writer: it swaps
 * copies of the object data, places them, writes the metadata around those positions and fills in
 * the header last. Along the way it records where named fields landed, so that a caller can find
 * them in the bytes.
 */
#include "Tools/SerializedFile/SerializedFileWriter.h"

#include <cstring>

#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/SerializeUtility.h"
#include "Tools/SerializedFile/ByteWriter.h"
#include "Tools/SerializedFile/TypeTreeDataWalker.h"

namespace
{
// Four 32-bit words, then the endianness byte and three zero bytes. Before version 9 the last four
// bytes all stay zero.
constexpr uint32_t kHeaderSize = 20;
constexpr size_t kObjectAlignment = 8;
constexpr size_t kDataAlignment = 16;
constexpr int32_t kMonoBehaviourClassID = 114;

// Rounds up to a multiple of the alignment: 21 with 8 gives 28 / 8 * 8 = 24, and 24 stays 24.
size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

void WriteHash(ByteWriter& out, const uint32_t (&words)[4])
{
    for (uint32_t word : words)
        out.WriteU32(word);
}

// Before version 14 a local id has 32 bits, so larger ids lose their upper half. From 14 on it has
// 64 bits and starts at a multiple of 4, counted from the start of the metadata.
void WriteLocalID(ByteWriter& out, uint32_t version, int64_t localID)
{
    if (version < 14)
    {
        out.WriteI32(static_cast<int32_t>(localID));
        return;
    }
    out.Align();
    out.WriteI64(localID);
}
} // namespace

SerializedFileWriter::SerializedFileWriter() = default;

SerializedFileWriter::SerializedFileWriter(const Options& options) : m_Options(options) {}

// Always appends, even when the class is already present, and keeps its own copy of the tree.
// Objects refer to the returned index, so the order of the types must not change afterwards.
int32_t SerializedFileWriter::AddType(int32_t classID, const TypeTree* tree)
{
    TypeEntry entry;
    entry.classID = classID;
    if (tree != nullptr)
        entry.tree = std::make_unique<TypeTree>(*tree);
    m_Types.push_back(std::move(entry));
    return static_cast<int32_t>(m_Types.size() - 1);
}

// Matches by class alone among types without a script. When one is found the given tree is
// ignored, so the first tree added for a class serves all its later objects.
int32_t SerializedFileWriter::FindOrAddType(int32_t classID, const TypeTree* tree)
{
    for (size_t i = 0; i < m_Types.size(); ++i)
        if (m_Types[i].classID == classID && m_Types[i].scriptTypeIndex < 0)
            return static_cast<int32_t>(i);
    return AddType(classID, tree);
}

int32_t SerializedFileWriter::FindOrAddScriptBackedType(int32_t classID, const TypeTree& tree, int16_t scriptTypeIndex)
{
    // Each script class lays its fields out its own way: one type per layout
    // and script.
    for (size_t i = 0; i < m_Types.size(); ++i)
        if (m_Types[i].classID == classID && m_Types[i].scriptTypeIndex == scriptTypeIndex &&
            m_Types[i].tree != nullptr && TypeTree::Equal(m_Types[i].tree->Root(), tree.Root()))
            return static_cast<int32_t>(i);
    const int32_t index = AddType(classID, &tree);
    m_Types[static_cast<size_t>(index)].scriptTypeIndex = scriptTypeIndex;
    // Before version 16 objects name their type by key: later layouts take script keys.
    for (size_t i = 0; i < static_cast<size_t>(index); ++i)
        if (m_Types[i].classID == classID)
        {
            m_Types[static_cast<size_t>(index)].typeKey = -1 - index;
            break;
        }
    return index;
}

// The reference points into the object list and holds only until the next object is added.
SerializedFileWriter::ObjectEntry& SerializedFileWriter::AddObject(int64_t localID, int32_t typeIndex,
                                                                   std::vector<uint8_t> data)
{
    ObjectEntry entry;
    entry.localID = localID;
    entry.typeIndex = typeIndex;
    entry.data = std::move(data);
    m_Objects.push_back(std::move(entry));
    return m_Objects.back();
}

// Pointers are resolved during this call, so every object it refers to must have been mapped
// before. Those that were not are written as null.
SerializedFileWriter::ObjectEntry& SerializedFileWriter::AddEngineObject(Object& object, int64_t localID)
{
    TypeTree tree(kMemTypeTree);
    GenerateTypeTree(object, tree, 0);
    DynamicArray<uint8_t> buffer(kMemSerialization);
    WriteObjectToBuffer(buffer, object, 0);
    return AddWrittenObject(localID, object.GetType()->persistentId, object.IsScriptBacked(), tree,
                            std::vector<uint8_t>(buffer.begin(), buffer.end()));
}

// Rewrites the pointers inside the data, picks or adds the type, then stores the object. The data
// must match the tree, since the walk finds the pointers by it.
SerializedFileWriter::ObjectEntry& SerializedFileWriter::AddWrittenObject(int64_t localID, int32_t classID,
                                                                          bool scriptBacked, const TypeTree& tree,
                                                                          std::vector<uint8_t> data)
{
    // Without the serialized-file option a pointer is its instance id and 8
    // zero bytes, which the identity map then rewrites in place.
    std::optional<std::pair<int32_t, int64_t>> script;
    TypeTreeDataWalker walker(data, tree);
    walker.SetPointerVisitor(
        [&](const TypeTreeCursor& node, size_t position)
        {
            int32_t instanceID;
            std::memcpy(&instanceID, data.data() + position, 4);
            const std::pair<int32_t, int64_t> identifier = GetPointerIdentifier(instanceID);
            // File index and local id take 4 + 8 bytes, just what the pointer occupied, so nothing
            // after it moves.
            std::memcpy(data.data() + position, &identifier.first, 4);
            std::memcpy(data.data() + position + 4, &identifier.second, 8);
            // Only a direct child of the root counts. A field of the same name deeper in the data
            // is an ordinary pointer.
            if (node.Parent() == tree.Root() && std::strcmp(node.FieldName(), "m_Script") == 0)
                script = identifier;
        });
    walker.Walk();
    // A script behaviour's type names its script, so that a reader binds the
    // behaviour's class before it compares layouts.
    int16_t scriptTypeIndex = -1;
    // A local id of 0 means the script was null or not mapped, so there is nothing to name. The
    // type then keeps index -1, as it does before version 17.
    if (scriptBacked && classID == kMonoBehaviourClassID && m_Options.version >= 17 && script && script->second != 0)
        scriptTypeIndex = static_cast<int16_t>(FindOrAddScriptType(script->first, script->second));
    const int32_t typeIndex =
        scriptBacked ? FindOrAddScriptBackedType(classID, tree, scriptTypeIndex) : FindOrAddType(classID, &tree);
    return AddObject(localID, typeIndex, std::move(data));
}

// An empty path marks an object of this file. Mapping the same instance id again replaces the
// earlier entry, but objects already added keep what they were given.
void SerializedFileWriter::MapInstanceID(int32_t instanceID, int64_t localID)
{
    m_Identities[instanceID] = Identity{std::string(), localID};
}

void SerializedFileWriter::MapInstanceID(int32_t instanceID, const std::string& externalPath, int64_t localID)
{
    m_Identities[instanceID] = Identity{externalPath, localID};
}

// File index 0 is this file, so externals count from 1: the first external gives 1. The external
// is added when a pointer first needs it, so mapped paths that nothing points at do not enter the
// file.
std::pair<int32_t, int64_t> SerializedFileWriter::GetPointerIdentifier(int32_t instanceID)
{
    const auto found = m_Identities.find(instanceID);
    if (instanceID == 0 || found == m_Identities.end())
        return {0, 0};
    if (found->second.externalPath.empty())
        return {0, found->second.localID};
    const size_t external = AddExternal(found->second.externalPath);
    return {static_cast<int32_t>(external + 1), found->second.localID};
}

size_t SerializedFileWriter::FindOrAddScriptType(int32_t fileIndex, int64_t localID)
{
    for (size_t i = 0; i < m_ScriptTypes.size(); ++i)
        if (m_ScriptTypes[i].fileIndex == fileIndex && m_ScriptTypes[i].localID == localID)
            return i;
    return AddScriptType(fileIndex, localID);
}

size_t SerializedFileWriter::AddScriptType(int32_t fileIndex, int64_t localID)
{
    m_ScriptTypes.push_back(ScriptTypeEntry{fileIndex, localID});
    return m_ScriptTypes.size() - 1;
}

// Returns the position in the list from 0, not the file index stored in pointers, which is one
// higher. A known path gives its existing entry.
size_t SerializedFileWriter::AddExternal(const std::string& path)
{
    for (size_t i = 0; i < m_Externals.size(); ++i)
        if (m_Externals[i].path == path)
            return i;
    ExternalEntry entry;
    entry.path = path;
    m_Externals.push_back(entry);
    return m_Externals.size() - 1;
}

// The number by which objects name their type before version 16. An explicit key wins, a scripted
// type gets a negative key from its index (index 2 gives -3), and others use their class id.
int32_t SerializedFileWriter::TypeKey(size_t typeIndex) const
{
    const TypeEntry& type = m_Types[typeIndex];
    if (type.typeKey.has_value())
        return *type.typeKey;
    const bool scripted = type.classID < 0 || (type.classID == kMonoBehaviourClassID && type.scriptTypeIndex >= 0);
    return scripted ? -1 - static_cast<int32_t>(typeIndex) : type.classID;
}

void SerializedFileWriter::WriteTypeEntry(ByteWriter& out, const TypeEntry& type, size_t index, size_t& treeStart) const
{
    const uint32_t version = m_Options.version;
    int32_t classID = type.classID;
    if (version >= 16)
    {
        out.WriteI32(type.classID);
        out.WriteU8(type.stripped ? 1 : 0);
        if (version >= 17)
            out.WriteI16(type.scriptTypeIndex);
    }
    else
    {
        const int32_t key = TypeKey(index);
        out.WriteI32(key);
        // Any negative key counts as a script type, which decides below whether a script hash is
        // written.
        classID = key < 0 ? -1 : key;
    }
    if (version >= 13)
    {
        if (classID == kMonoBehaviourClassID || classID == -1)
            WriteHash(out, type.scriptID);
        WriteHash(out, type.typeHash);
    }
    // Taken even when no tree follows, and then it is the end of the entry.
    treeStart = out.Size();
    // Before version 13 the metadata has no flag for type trees, so one must be there for each
    // type. A type without a tree gets an empty one.
    if (version < 13 || m_Options.typeTreesPresent)
    {
        DynamicArray<uint8_t> stored(kMemTypeTree);
        const TypeTree empty(kMemTypeTree);
        (type.tree ? *type.tree : empty).Write(stored, static_cast<int>(version), m_Options.bigEndian);
        out.WriteBytes(stored.Data(), stored.Size());
    }
}

// The layout changes with the version. From 16 on the type is named by index, before that by key
// with a separate 16-bit class id. Script index and stripped flag are written here only in the
// versions listed, as 17 and later keep both in the type entry.
void SerializedFileWriter::WriteObjectEntry(ByteWriter& out, const ObjectEntry& object, uint32_t byteStart) const
{
    const uint32_t version = m_Options.version;
    const TypeEntry& type = m_Types[static_cast<size_t>(object.typeIndex)];
    WriteLocalID(out, version, object.localID);
    out.WriteU32(byteStart);
    out.WriteU32(object.byteSizeOverride.value_or(static_cast<uint32_t>(object.data.size())));
    out.WriteI32(version >= 16 ? object.typeIndex : TypeKey(static_cast<size_t>(object.typeIndex)));
    if (version < 16)
        out.WriteU16(
            object.classID.value_or(static_cast<uint16_t>(type.classID < 0 ? kMonoBehaviourClassID : type.classID)));
    if (version <= 10)
        out.WriteU16(0);
    if (version >= 11 && version <= 16)
        out.WriteI16(object.scriptTypeIndex.value_or(type.scriptTypeIndex));
    if (version == 15 || version == 16)
        out.WriteU8(object.stripped.value_or(type.stripped) ? 1 : 0);
}

// Writes the block in reading order and records field positions as offsets in the whole file,
// which is why it needs the block's own offset. It has to be the offset of the first byte written
// here, after any endianness byte.
std::vector<uint8_t> SerializedFileWriter::WriteMetadata(const std::vector<uint32_t>& byteStarts, Written& written,
                                                         size_t metadataFileOffset) const
{
    const uint32_t version = m_Options.version;
    ByteWriter out(m_Options.bigEndian);
    auto mark = [&](const char* name) { written.fieldPositions[name] = metadataFileOffset + out.Size(); };

    if (version >= 7)
        out.WriteCString(m_Options.engineVersion);
    if (version >= 8)
        out.WriteI32(m_Options.buildTarget);
    if (version >= 13)
        out.WriteU8(m_Options.typeTreesPresent ? 1 : 0);

    mark("typeCount");
    out.WriteI32(static_cast<int32_t>(m_Types.size()));
    for (size_t i = 0; i < m_Types.size(); ++i)
    {
        written.fieldPositions["type" + std::to_string(i)] = metadataFileOffset + out.Size();
        size_t treeStart = 0;
        WriteTypeEntry(out, m_Types[i], i, treeStart);
        written.fieldPositions["tree" + std::to_string(i)] = metadataFileOffset + treeStart;
    }
    if (version >= 7 && version <= 13)
        out.WriteI32(0);

    mark("objectCount");
    out.WriteI32(static_cast<int32_t>(m_Objects.size()));
    for (size_t i = 0; i < m_Objects.size(); ++i)
    {
        // Aligned before the position is recorded, so that it names the first byte of the entry
        // and not the padding.
        if (version >= 14)
            out.Align();
        written.fieldPositions["object" + std::to_string(i)] = metadataFileOffset + out.Size();
        WriteObjectEntry(out, m_Objects[i], byteStarts[i]);
    }

    if (version >= 11)
    {
        mark("scriptTypeCount");
        out.WriteI32(static_cast<int32_t>(m_ScriptTypes.size()));
        for (const ScriptTypeEntry& script : m_ScriptTypes)
        {
            out.WriteI32(script.fileIndex);
            WriteLocalID(out, version, script.localID);
        }
    }

    mark("externalCount");
    out.WriteI32(static_cast<int32_t>(m_Externals.size()));
    for (const ExternalEntry& external : m_Externals)
    {
        if (version >= 6)
            out.WriteCString(external.unused);
        if (version >= 5)
        {
            WriteHash(out, external.guid);
            out.WriteI32(external.type);
        }
        out.WriteCString(external.path);
    }
    if (version >= 5)
        out.WriteCString(m_Options.userInformation);
    mark("metadataEnd");
    // Comes after the marked end but is still part of the returned block, so the metadata size in
    // the header includes it.
    out.WriteBytes(m_Options.trailingMetadata);
    return out.TakeBytes();
}

SerializedFileWriter::Written SerializedFileWriter::Write() const
{
    const uint32_t version = m_Options.version;
    Written written;
    written.bigEndian = m_Options.bigEndian;

    // Object data, little-endian as given, swapped along the type tree for a
    // big-endian file.
    std::vector<std::vector<uint8_t>> data;
    for (const ObjectEntry& object : m_Objects)
    {
        // A copy, so the stored objects stay little-endian and Write can be called again. Data
        // whose type has no tree cannot be swapped and goes out as given.
        data.push_back(object.data);
        const TypeEntry& type = m_Types[static_cast<size_t>(object.typeIndex)];
        if (m_Options.bigEndian && type.tree)
            SwapObjectDataToBigEndian(data.back(), *type.tree);
    }

    // Version 9 and later: header, metadata, then the data from the data
    // offset, byte starts counted from there. Before: header, data (byte
    // starts from the start of the file), then the metadata block, whose
    // first byte is the endianness.
    const bool metadataFirst = version >= 9;
    std::vector<uint32_t> byteStarts;
    // Objects of 5 and 3 bytes start at 0 and 8 and end at 11. In the older layout the first start
    // is 20 rounded up to 24, so they start at 24 and 32 and end at 35.
    size_t position = metadataFirst ? 0 : AlignUp(kHeaderSize, kObjectAlignment);
    for (const std::vector<uint8_t>& bytes : data)
    {
        position = AlignUp(position, kObjectAlignment);
        byteStarts.push_back(static_cast<uint32_t>(position));
        position += bytes.size();
    }
    const size_t dataEnd = position;

    // The header is big-endian whatever the byte order of the rest. Its space is reserved now and
    // filled once the sizes are known.
    ByteWriter file(true);
    file.WriteZeros(kHeaderSize);
    std::vector<uint8_t> metadata;
    if (metadataFirst)
    {
        // Byte starts count from the data offset, so they can be written before that offset is
        // known, although it depends on the size of this very block.
        metadata = WriteMetadata(byteStarts, written, kHeaderSize);
        written.metadataStart = kHeaderSize;
        written.metadataSize = static_cast<uint32_t>(metadata.size());
        file.WriteBytes(metadata);
        // With 101 bytes of metadata the file has 121 so far, and the data begins at 128.
        written.dataOffset = static_cast<uint32_t>(AlignUp(file.Size(), kDataAlignment));
        for (size_t i = 0; i < data.size(); ++i)
        {
            file.WriteZeros(written.dataOffset + byteStarts[i] - file.Size());
            file.WriteBytes(data[i]);
        }
        // Adds bytes only when there are no objects, so that the file still reaches its data
        // offset.
        file.WriteZeros(written.dataOffset + dataEnd - file.Size());
    }
    else
    {
        for (size_t i = 0; i < data.size(); ++i)
        {
            file.WriteZeros(byteStarts[i] - file.Size());
            file.WriteBytes(data[i]);
        }
        written.metadataStart = static_cast<uint32_t>(file.Size());
        file.WriteU8(m_Options.bigEndian ? 1 : 0);
        // The size is read after the endianness byte, so the recorded positions skip it. The
        // metadata size below adds 1, because the byte belongs to the block.
        metadata = WriteMetadata(byteStarts, written, file.Size());
        file.WriteBytes(metadata);
        written.metadataSize = static_cast<uint32_t>(metadata.size() + 1);
        written.dataOffset = 0;
    }

    // Must come after all data is in place, as the second word is the size of the whole file.
    file.PatchU32(0, written.metadataSize);
    file.PatchU32(4, static_cast<uint32_t>(file.Size()));
    file.PatchU32(8, version);
    file.PatchU32(12, written.dataOffset);
    written.bytes = file.TakeBytes();
    if (metadataFirst)
        written.bytes[16] = m_Options.bigEndian ? 1 : 0;
    written.fieldPositions["metadataSize"] = 0;
    written.fieldPositions["fileSize"] = 4;
    written.fieldPositions["version"] = 8;
    written.fieldPositions["dataOffset"] = 12;
    // Before version 9 the endianness is the first byte of the metadata block, so its position
    // varies with the data.
    written.fieldPositions["endianness"] = metadataFirst ? 16 : written.metadataStart;
    return written;
}

// Lays the file out anew on each call and returns whether the write succeeded.
bool SerializedFileWriter::WriteToFile(const std::string& path) const
{
    const Written written = Write();
    return WriteWholeFile(written.bytes.data(), written.bytes.size(), String(path.c_str()));
}

/*
 * Opens a serialized file and reads objects from it. Opening takes over a reader, checks the
 * header, loads the metadata into memory and parses it into types, objects, script references and
 * external files, then moves objects of some classes to replacement types. Later an object is
 * found by local id, and its type entry decides between a direct binary read and one guided by the
 * stored type tree; the bytes consumed are checked against the recorded size. The object table is
 * kept sorted by local id, and its type indices stay valid because new type entries are appended
 * at the end.
 */
#include "Runtime/Persistence/Serialize/SerializedFile.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Persistence/Serialize/FileCacheReader.h"
#include "Runtime/Persistence/Serialize/LoadingScriptInterface.h"
#include "Runtime/Persistence/Serialize/ResourceImage.h"
#include "Runtime/Objects/SerializeUtility.h"
#include "Runtime/Foundation/Serialize/SwapEndianBytes.h"
#include "Runtime/Foundation/Serialize/TypeTree.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"

namespace
{
constexpr int32_t kMonoBehaviourClassID = 114;
constexpr uint32_t kGenerateTypeTreeForComparison = 0x2000;
// The build targets this player loads.
constexpr int32_t kAcceptedBuildTargets[] = {2, 3, 4, 5, 6, 7, 17, 19, 21, 24, 25, 27};

// Gives null for a negative id and while there is no registry, so a type entry can carry a class
// id without a descriptor; users of the descriptor must test it.
const TypeDescriptor* FindClassByID(int32_t classID)
{
    const TypeRegistry* registry = GetTypeRegistry();
    return classID >= 0 && registry != nullptr ? registry->FindByPersistentTypeID(classID) : nullptr;
}

TypeTree* NewTypeTree()
{
    // The memory is aligned to at least 16 bytes and comes from the label that DeleteTypeTree
    // frees with. Null means the allocation failed.
    void* memory = LabelAlloc(sizeof(TypeTree), alignof(TypeTree) < 16 ? 16 : alignof(TypeTree), kMemTypeTree,
                              kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    return memory != nullptr ? new (memory) TypeTree(kMemTypeTree) : nullptr;
}

void DeleteTypeTree(TypeTree* tree)
{
    if (tree == nullptr)
        return;
    tree->~TypeTree();
    LabelFree(tree, kMemTypeTree);
}

// Ends an object made by placement new: destructor first, then the memory. The reader and the
// resource images go through here, so they must have been allocated under kMemFile.
template <class T> void DeleteFileObject(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    LabelFree(object, kMemFile);
}

bool HashesEqual(const uint32_t (&a)[4], const uint32_t (&b)[4])
{
    return std::memcmp(a, b, sizeof(a)) == 0;
}
} // namespace

// Reads numbers of the file's byte order and NUL-terminated strings from a
// buffer, never past its end; alignment counts from the buffer's start.
struct SerializedFile::MetadataParser
{
    MetadataParser(const uint8_t* data, size_t size, bool swapBytes)
        : begin(data), position(data), end(data + size), swap(swapBytes)
    {
    }

    size_t Remaining() const { return static_cast<size_t>(end - position); }
    template <class T> bool Read(T& value)
    {
        // A short buffer fails before anything moves, so value and position are unchanged.
        if (Remaining() < sizeof(T))
            return false;
        value = LoadStoredValue<T>(position, swap);
        position += sizeof(T);
        return true;
    }
    bool ReadString(const char*& text)
    {
        if (Remaining() == 0) // also an empty buffer, whose position is null
            return false;
        const void* zero = std::memchr(position, 0, Remaining());
        if (zero == nullptr)
            return false;
        // The text is not copied: it points into the metadata buffer, which ends with ReadHeader,
        // so a caller that keeps it must copy it.
        text = reinterpret_cast<const char*>(position);
        position = static_cast<const uint8_t*>(zero) + 1;
        return true;
    }
    bool Align()
    {
        const size_t used = static_cast<size_t>(position - begin);
        // Padding to the next multiple of 4: 5 bytes used give 3 and 6 give 2. For 8 the inner
        // result is 4, which the outer mask turns into 0.
        const size_t padding = (4 - (used & 3)) & 3;
        if (Remaining() < padding)
            return false;
        position += padding;
        return true;
    }
    // Before version 14 an int32 (sign-extended), from 14 an aligned int64.
    bool ReadLocalID(uint32_t version, int64_t& localID)
    {
        if (version < 14)
        {
            int32_t narrow = 0;
            if (!Read(narrow))
                return false;
            // The assignment widens with the sign, so a stored -1 stays -1 instead of becoming
            // 4294967295.
            localID = narrow;
            return true;
        }
        // Padding comes before the id: with 21 bytes used, 3 are skipped and the id is read at 24.
        return Align() && Read(localID);
    }
    bool ReadHash(uint32_t (&words)[4])
    {
        for (uint32_t& word : words)
            if (!Read(word))
                return false;
        return true;
    }
    // A stored count, refused when negative or when count entries of at least
    // minimumSize bytes each cannot fit in what is left.
    bool ReadCount(size_t minimumSize, size_t& count)
    {
        int32_t stored = 0;
        if (!Read(stored) || stored < 0)
            return false;
        count = static_cast<size_t>(stored);
        // Dividing the rest avoids the overflow that multiplying a large count could cause. With
        // 100 bytes left and entries of at least 12, a count of 8 passes and 9 is refused.
        return minimumSize == 0 || count <= Remaining() / minimumSize;
    }

    const uint8_t* begin;
    const uint8_t* position;
    const uint8_t* end;
    bool swap;
    // Type keys of versions before 16 and the type entry each names.
    struct TypeKey
    {
        int32_t key;
        int32_t entry;
    };
    DynamicArray<TypeKey> keys{kMemTempAlloc};
};

// ---- Type entries -----------------------------------------------------------

namespace
{
bool ReadTypeEntry(SerializedType& entry, uint32_t version, bool typeTreesPresent, const uint8_t*& position,
                   const uint8_t* end, int32_t& outKey, bool swap)
{
    // Alignment does not occur inside a type entry, so a parser over the rest
    // of the buffer counts it the same way.
    const uint8_t* start = position;
    // Moves position on success only. When a later field fails, position goes back to start, so
    // the caller sees the entry either consumed whole or not at all.
    auto read = [&](auto& value)
    {
        if (static_cast<size_t>(end - position) < sizeof(value))
            return false;
        value = LoadStoredValue<std::remove_reference_t<decltype(value)>>(position, swap);
        position += sizeof(value);
        return true;
    };
    outKey = 0;
    if (version >= 16)
    {
        if (!read(entry.classID) || !read(entry.stripped))
            return position = start, false;
        if (version >= 17 && !read(entry.scriptTypeIndex))
            return position = start, false;
    }
    else
    {
        if (!read(outKey))
            return position = start, false;
        // A negative key names no class, so the class id waits as -1 until ReconcileObjectType
        // takes it from an object. The key itself is handed back: key -3 gives class id -1, and
        // objects can still find the entry by -3.
        entry.classID = outKey < 0 ? -1 : outKey;
    }
    entry.type = FindClassByID(entry.classID);
    if (version >= 13)
    {
        // The script id is present for script behaviours and for entries whose class is still
        // unknown. Reading it for another class would shift the hash and all that follows.
        if (entry.classID == kMonoBehaviourClassID || entry.classID == -1)
            for (uint32_t& word : entry.scriptID)
                if (!read(word))
                    return position = start, false;
        for (uint32_t& word : entry.typeHash)
            if (!read(word))
                return position = start, false;
    }
    if (typeTreesPresent)
    {
        TypeTree* tree = NewTypeTree();
        if (tree == nullptr || !tree->Read(position, end, static_cast<int>(version), swap))
        {
            // The entry does not hold the tree yet, so a tree that could not be read has to be
            // deleted here.
            DeleteTypeTree(tree);
            position = start;
            return false;
        }
        // From here on the entry owns the tree, and ClearTypes deletes it.
        entry.tree = tree;
    }
    return true;
}
} // namespace

bool SerializedType::Read(SerializedType& entry, uint32_t version, bool typeTreesPresent, const uint8_t*& position,
                          const uint8_t* end, int32_t& outKey)
{
    return ReadTypeEntry(entry, version, typeTreesPresent, position, end, outKey, false);
}

bool SerializedType::ReadSwapped(SerializedType& entry, uint32_t version, bool typeTreesPresent,
                                 const uint8_t*& position, const uint8_t* end, int32_t& outKey)
{
    return ReadTypeEntry(entry, version, typeTreesPresent, position, end, outKey, true);
}

// ---- Lifetime ---------------------------------------------------------------

namespace
{
// The cursor of an object read sees the file's resource images.
template <class Transfer> void AttachResourceImages(Transfer& transfer, ResourceImage* const images[])
{
    for (int i = 0; i < BlockCacheReader::kResourceImageCount; ++i)
        transfer.GetCachedReader().SetResourceImage(i, images[i]);
}
} // namespace

SerializedFile::SerializedFile(MemoryLabel label)
    : m_Label(label), m_ObjectLabel(label), m_SceneLabel(label), m_Types(label), m_Objects(label), m_ScriptTypes(label),
      m_ExternalBlocks(label), m_Path(label), m_EngineVersion(label)
{
}

SerializedFile::~SerializedFile()
{
    // The file owns its reader, images, external blocks and type trees through raw pointers, so
    // each kind is freed explicitly.
    DeleteFileObject(m_Reader);
    m_Reader = nullptr;
    for (ResourceImage*& image : m_ResourceImages)
    {
        DeleteFileObject(image);
        image = nullptr;
    }
    ResizeExternals(0);
    ClearTypes();
}

SerializedFile* CreateSerializedFile(MemoryLabel label)
{
    // The label is also handed to the file, because Release must free this memory under the label
    // it was allocated with.
    void* memory =
        LabelAlloc(sizeof(SerializedFile), 16, label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    return memory != nullptr ? new (memory) SerializedFile(label) : nullptr;
}

void SerializedFile::Release()
{
    // The thread that takes the count from 1 to 0 destroys the file. Acquire-release ordering
    // makes the other threads' earlier writes visible to it before the destructor runs.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Copied out because m_Label ends with the object, while the free that follows still needs it.
    const MemoryLabel label = m_Label;
    this->~SerializedFile();
    LabelFree(this, label);
}

void SerializedFile::ClearTypes()
{
    for (SerializedType& type : m_Types)
        DeleteTypeTree(type.tree);
    m_Types.Clear();
}

void SerializedFile::ResizeExternals(size_t count)
{
    // Rounds up to whole blocks: a count of 0 needs none, kExternalBlockSize needs one, and one
    // more needs two. Blocks never move, so a reference from GetExternal stays valid while the
    // list grows.
    const size_t blocksNeeded = (count + kExternalBlockSize - 1) / kExternalBlockSize;
    while (m_ExternalBlocks.Size() > blocksNeeded)
    {
        FileIdentifier* block = m_ExternalBlocks.Back();
        // All entries of a block were constructed together, used or not, so all are destroyed.
        for (size_t i = 0; i < kExternalBlockSize; ++i)
            block[i].~FileIdentifier();
        LabelFree(block, m_Label);
        m_ExternalBlocks.PopBack();
    }
    while (m_ExternalBlocks.Size() < blocksNeeded)
    {
        void* memory = LabelAlloc(sizeof(FileIdentifier) * kExternalBlockSize, 16, m_Label,
                                  kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
        // The place in the array is secured with a null before any entry is constructed, so a
        // failure has only raw memory to give back.
        if (memory == nullptr || m_ExternalBlocks.PushBack(nullptr) == nullptr)
        {
            LabelFree(memory, m_Label);
            break;
        }
        FileIdentifier* block = static_cast<FileIdentifier*>(memory);
        for (size_t i = 0; i < kExternalBlockSize; ++i)
            new (&block[i]) FileIdentifier();
        m_ExternalBlocks.Back() = block;
    }
    // Entries past the count go back to their initial state.
    const size_t capacity = m_ExternalBlocks.Size() * kExternalBlockSize;
    // A failed allocation shows here: the count ends below the one asked for, which is what
    // AddExternal and ParseMetadata test.
    m_ExternalCount = std::min(count, capacity);
    for (size_t i = m_ExternalCount; i < capacity; ++i)
    {
        FileIdentifier& entry = m_ExternalBlocks[i / kExternalBlockSize][i % kExternalBlockSize];
        entry.pathName.Clear();
        entry.type = 0;
        entry.guid = GUID();
    }
}

const FileIdentifier& SerializedFile::GetExternal(size_t index) const
{
    // The index must be below the external count; PatchClasses checks this before it calls.
    return m_ExternalBlocks[index / kExternalBlockSize][index % kExternalBlockSize];
}

void SerializedFile::AddExternal(const FileIdentifier& identifier)
{
    const size_t index = m_ExternalCount;
    ResizeExternals(index + 1);
    // The list could not grow; the earlier entries stay and the identifier is not added.
    if (m_ExternalCount != index + 1)
        return;
    FileIdentifier& entry = m_ExternalBlocks[index / kExternalBlockSize][index % kExternalBlockSize];
    entry.pathName = identifier.pathName;
    entry.type = identifier.type;
    entry.guid = identifier.guid;
}

// ---- Opening ------------------------------------------------------------------

int SerializedFile::Open(const String& path, ResourceImage* const resourceImages[kResourceImageCount],
                         size_t readBlockSize, uint32_t openFlags, uint64_t start, int64_t length)
{
    // Files whose bytes can be viewed in place are read without copying them
    // through blocks; the others through the block cache.
    CacheReaderBase* reader = nullptr;
    if (void* memory = LabelAlloc(sizeof(FileViewCacheReader), 16, kMemFile, kAllocateOptionReturnNullIfOutOfMemory,
                                  __FILE__, __LINE__))
    {
        FileViewCacheReader* view = new (memory) FileViewCacheReader();
        // A view that cannot open the path is destroyed, and reader stays null so that the block
        // cache is tried next.
        if (view->Open(path))
            reader = view;
        else
            DeleteFileObject(view);
    }
    if (reader == nullptr)
    {
        void* memory = LabelAlloc(sizeof(FileCacheReader), 16, kMemFile, kAllocateOptionReturnNullIfOutOfMemory,
                                  __FILE__, __LINE__);
        // If this allocation fails too, the null reader goes on to OpenWithReader, which answers
        // kOpenInvalid.
        reader = memory != nullptr ? new (memory) FileCacheReader(path, readBlockSize) : nullptr;
    }
    // Set before the shared part, which takes the path from the reader when none is known.
    m_Path = path;
    return OpenWithReader(reader, resourceImages, openFlags, start, length);
}

// Takes over the reader and the images, also when opening fails: the destructor deletes them, so
// the caller must not. A null array leaves all images null. start and length select the part of
// the reader's data that holds the file, and a negative length means up to the end.
int SerializedFile::OpenWithReader(CacheReaderBase* reader, ResourceImage* const resourceImages[kResourceImageCount],
                                   uint32_t openFlags, uint64_t start, int64_t length)
{
    // The two kept transfers may still refer to the old reader, so their cursors are reset before
    // it is deleted.
    m_ObjectRead.GetCachedReader().Reset();
    m_SwappedObjectRead.GetCachedReader().Reset();
    DeleteFileObject(m_Reader);
    m_Reader = reader;
    for (int i = 0; i < kResourceImageCount; ++i)
        m_ResourceImages[i] = resourceImages != nullptr ? resourceImages[i] : nullptr;
    AttachResourceImages(m_ObjectRead, m_ResourceImages);
    AttachResourceImages(m_SwappedObjectRead, m_ResourceImages);
    m_OpenFlags = openFlags | kOpenFlagAlwaysSet;
    if (m_Reader == nullptr)
        return kOpenInvalid;
    if (m_Path.Empty())
        m_Path = m_Reader->GetPathName();
    const uint64_t dataLength = m_Reader->GetDataLength();
    m_Start = start;
    m_Length = 0;
    // For 1000 bytes of data and a start of 200, a length of -1 or 900 gives 800 and a length of
    // 300 gives 300. A start beyond the end leaves the length 0, which ReadHeader refuses.
    if (start <= dataLength)
    {
        const uint64_t available = dataLength - start;
        m_Length = length < 0 ? available : std::min<uint64_t>(static_cast<uint64_t>(length), available);
    }
    return ReadHeader();
}

// Checks the header, locates the metadata for the file's version, loads it whole and parses it.
// Members such as m_Version are set before later checks can refuse the file, so its contents may
// be used only after kOpenSuccess.
int SerializedFile::ReadHeader()
{
    if (m_Length < kHeaderSize)
        return kOpenInvalid;
    uint8_t header[kHeaderSize];
    m_Reader->DirectRead(header, m_Start, kHeaderSize);
    // The header's numbers are read swapped whatever the order of the rest, which is known only
    // once the endianness byte has been read.
    const uint32_t metadataSize = LoadStoredValue<uint32_t>(header + 0, true);
    const uint32_t fileSize = LoadStoredValue<uint32_t>(header + 4, true);
    m_Version = LoadStoredValue<uint32_t>(header + 8, true);
    const uint32_t dataOffset = LoadStoredValue<uint32_t>(header + 12, true);

    // Version 0 names no layout either.
    if (metadataSize == 0xFFFFFFFFu || m_Version <= 1)
        return kOpenInvalid;
    // A newer version gets a result of its own, so the caller can tell it from damaged data.
    if (m_Version > kCurrentVersion)
        return kOpenVersionTooNew;

    uint64_t metadataStart = 0;
    uint64_t metadataLength = 0;
    uint64_t endOfObjectData = 0;
    uint8_t endianness = 0;
    if (m_Version >= 9)
    {
        // m_Length is the room available, so the recorded file size may be smaller than it but not
        // larger.
        if (fileSize > m_Length || dataOffset > fileSize || fileSize == 0 || fileSize == 0xFFFFFFFFu)
            return kOpenInvalid;
        // The metadata must lie inside the file.
        if (uint64_t(kHeaderSize) + metadataSize > fileSize)
            return kOpenInvalid;
        endianness = header[16];
        metadataStart = kHeaderSize;
        metadataLength = metadataSize;
        m_DataOffset = dataOffset;
        endOfObjectData = fileSize;
    }
    else
    {
        if (metadataSize == 0 || fileSize > m_Length || metadataSize > fileSize)
            return kOpenInvalid;
        // Before version 9 the metadata lies at the end, led by the endianness byte. With a file
        // size of 1000 and a metadata size of 200, that byte is at 800, the 199 bytes from 801 are
        // parsed, and object data must end by 800.
        const uint64_t blockStart = fileSize - metadataSize;
        m_Reader->DirectRead(&endianness, m_Start + blockStart, 1);
        metadataStart = blockStart + 1;
        metadataLength = metadataSize - 1;
        // Object offsets of these versions count from the start of the file, so there is nothing
        // to add.
        m_DataOffset = 0;
        endOfObjectData = blockStart;
    }
    // The byte must be 0 or 1; another value means this is not the expected layout.
    if (endianness > 1)
        return kOpenInvalid;
    m_BigEndian = endianness == 1;

    DynamicArray<uint8_t> metadata(kMemSerialization);
    metadata.ResizeUninitialized(static_cast<size_t>(metadataLength));
    // The size falls short when the memory could not be had, so it is compared before the buffer
    // is filled.
    if (metadata.Size() != metadataLength)
        return kOpenInvalid;
    if (metadataLength != 0)
        m_Reader->DirectRead(metadata.Data(), m_Start + metadataStart, metadata.Size());
    const bool read = m_BigEndian ? ReadMetadataSwapped(metadata.Data(), metadata.Size(), endOfObjectData)
                                  : ReadMetadata(metadata.Data(), metadata.Size(), endOfObjectData);
    if (!read)
        return kOpenInvalid;
    // Comes after the whole parse because it looks up script types and externals by index.
    PatchClasses();
    return kOpenSuccess;
}

bool SerializedFile::ReadMetadata(const uint8_t* buffer, size_t size, uint64_t endOfObjectData)
{
    MetadataParser in(buffer, size, false);
    return ParseMetadata(in, endOfObjectData);
}

bool SerializedFile::ReadMetadataSwapped(const uint8_t* buffer, size_t size, uint64_t endOfObjectData)
{
    MetadataParser in(buffer, size, true);
    return ParseMetadata(in, endOfObjectData);
}

// Walks the metadata once in stored order: engine version, build target, types, objects, script
// types, externals, user text. The sections have no recorded length, so a field read or left out
// for the wrong version shifts everything behind it. A false result at any step refuses the whole
// file.
bool SerializedFile::ParseMetadata(MetadataParser& in, uint64_t endOfObjectData)
{
    const uint32_t version = m_Version;
    if (version >= 7)
    {
        const char* engineVersion = nullptr;
        if (!in.ReadString(engineVersion))
            return false;
        m_EngineVersion = engineVersion;
    }
    if (version >= 8)
    {
        if (!in.Read(m_BuildTarget))
            return false;
        // A target outside the list ends the parse before any type or object is read.
        if (std::find(std::begin(kAcceptedBuildTargets), std::end(kAcceptedBuildTargets), m_BuildTarget) ==
            std::end(kAcceptedBuildTargets))
        {
            LogMessage(FormatString("The file can not be loaded because it was created for another build target "
                                    "that is not compatible with this platform.\nPlease make sure to build "
                                    "AssetBundles using the build target platform that it is used by.\nFile's "
                                    "Build target is: %d\n",
                                    m_BuildTarget)
                           .CStr(),
                       0, "", 0, kLogModeErrorEntry);
            return false;
        }
    }
    // Versions before 13 have no such byte, and their types are read as having trees.
    m_TypeTreesPresent = true;
    if (version >= 13)
    {
        uint8_t present = 0;
        if (!in.Read(present))
            return false;
        m_TypeTreesPresent = present != 0;
    }

    // Every type entry takes at least its class id or type key.
    size_t typeCount = 0;
    if (!in.ReadCount(4, typeCount) || !m_Types.Resize(typeCount, SerializedType()))
        return false;
    for (size_t i = 0; i < typeCount; ++i)
    {
        int32_t key = 0;
        const bool entryRead =
            in.swap ? SerializedType::ReadSwapped(m_Types[i], version, m_TypeTreesPresent, in.position, in.end, key)
                    : SerializedType::Read(m_Types[i], version, m_TypeTreesPresent, in.position, in.end, key);
        if (!entryRead)
            return false;
        // Objects of these versions name their type by key and not by position, so each key is
        // kept with the index of its entry for ReadObjectTable.
        if (version < 16)
            in.keys.PushBack(MetadataParser::TypeKey{key, static_cast<int32_t>(i)});
    }
    if (version >= 7 && version <= 13)
    {
        // These versions hold one more number here; it is read only to step over it.
        int32_t skipped = 0;
        if (!in.Read(skipped))
            return false;
    }

    // The object table needs the types and keys read above, and the engine check needs to know
    // whether there are objects, so this order is fixed.
    if (!ReadObjectTable(in, endOfObjectData) || !CheckEngineVersion())
        return false;

    // Up to version 10 no script list is stored; ReconcileObjectType builds it from the objects'
    // own data.
    if (version >= 11)
    {
        size_t scriptCount = 0;
        // The smallest entry is a 4-byte file index with a 4-byte id, or with an 8-byte id from
        // version 14. Padding is left out, as it may be zero.
        if (!in.ReadCount(version < 14 ? 8 : 12, scriptCount) || !m_ScriptTypes.Resize(scriptCount))
            return false;
        for (SerializedScriptType& script : m_ScriptTypes)
            if (!in.Read(script.fileIndex) || !in.ReadLocalID(version, script.localID))
                return false;
    }

    size_t externalCount = 0;
    // A path takes at least its terminator, 1 byte. Version 5 adds a 16-byte guid and a 4-byte
    // type, making 21, and version 6 another string, making 22.
    const size_t minimumExternal = version >= 6 ? 22 : (version >= 5 ? 21 : 1);
    if (!in.ReadCount(minimumExternal, externalCount))
        return false;
    ResizeExternals(externalCount);
    if (m_ExternalCount != externalCount)
        return false;
    for (size_t i = 0; i < externalCount; ++i)
    {
        FileIdentifier& external = m_ExternalBlocks[i / kExternalBlockSize][i % kExternalBlockSize];
        const char* text = nullptr;
        // This first string is only stepped over: text is overwritten by the path read below.
        if (version >= 6 && !in.ReadString(text))
            return false;
        if (version >= 5 && (!in.ReadHash(external.guid.data) || !in.Read(external.type)))
            return false;
        if (!in.ReadString(text))
            return false;
        // Copied into the entry, since text points into the metadata buffer.
        external.pathName = text;
    }
    if (version >= 5)
    {
        // The text must be present and terminated, but it is not kept.
        const char* userInformation = nullptr;
        if (!in.ReadString(userInformation))
            return false;
    }
    // Bytes left over mean the layout was not the one assumed, so the file is refused.
    return in.Remaining() == 0;
}

bool SerializedFile::ReadObjectTable(MetadataParser& in, uint64_t endOfObjectData)
{
    const uint32_t version = m_Version;
    // Adds up the smallest stored size of an object to bound the count before memory is reserved
    // for it. Version 15 takes 8 + 12 + 2 + 2 + 1 = 25 bytes and version 17 takes 8 + 12 = 20.
    size_t minimumObject = (version < 14 ? 4 : 8) + 12;
    minimumObject += version < 16 ? 2 : 0;
    minimumObject += version <= 10 ? 2 : 0;
    minimumObject += version >= 11 && version <= 16 ? 2 : 0;
    minimumObject += version == 15 || version == 16 ? 1 : 0;
    size_t objectCount = 0;
    if (!in.ReadCount(minimumObject, objectCount) || !m_Objects.Reserve(objectCount))
        return false;

    // Whether an object already claimed each type entry (versions before 17).
    DynamicArray<uint8_t> claimed(kMemTempAlloc);
    bool ascending = true;
    for (size_t i = 0; i < objectCount; ++i)
    {
        SerializedObjectInfo info{};
        int32_t storedType = 0;
        uint16_t classID = 0;
        int16_t scriptTypeIndex = -1;
        uint8_t stripped = 0;
        if (!in.ReadLocalID(version, info.localID) || !in.Read(info.byteStart) || !in.Read(info.byteSize) ||
            !in.Read(storedType))
            return false;
        if (version < 16 && !in.Read(classID))
            return false;
        uint16_t skipped = 0;
        if (version <= 10 && !in.Read(skipped))
            return false;
        if (version >= 11 && version <= 16 && !in.Read(scriptTypeIndex))
            return false;
        if ((version == 15 || version == 16) && !in.Read(stripped))
            return false;

        // Older versions find the type through its key, and the first entry with that key wins.
        // From version 16 the stored number is the index itself, so a range check is enough.
        if (version < 16)
        {
            const auto key = std::find_if(in.keys.begin(), in.keys.end(),
                                          [&](const MetadataParser::TypeKey& k) { return k.key == storedType; });
            if (key == in.keys.end())
                return false;
            info.typeIndex = key->entry;
        }
        else
        {
            if (storedType < 0 || static_cast<size_t>(storedType) >= m_Types.Size())
                return false;
            info.typeIndex = storedType;
        }
        // The object's bytes must lie in the data before anything reads them.
        const uint64_t absoluteStart = uint64_t(info.byteStart) + m_DataOffset;
        // The sums are made in 64 bits so they cannot wrap. The first test makes sure the absolute
        // start fits the 32-bit byteStart it is stored in below; the second keeps the end inside
        // the object data.
        if (absoluteStart > 0xFFFFFFFFu || absoluteStart + info.byteSize > endOfObjectData)
        {
            m_RefusedObjectID = info.localID;
            return false;
        }
        // Must run while byteStart is still relative, because the script lookup adds m_DataOffset
        // itself.
        if (version < 17 && !ReconcileObjectType(info, classID, scriptTypeIndex, stripped, claimed))
            return false;
        // From here byteStart counts from the start of the file: a data offset of 4096 and a
        // stored start of 100 give 4196.
        info.byteStart = static_cast<uint32_t>(absoluteStart);
        // Equal neighbours do not count as out of order. With the stable sort below, repeated ids
        // keep their stored order, so FindObject gives the one stored first.
        if (!m_Objects.Empty() && m_Objects.Back().localID > info.localID)
            ascending = false;
        m_Objects.PushBack(info);
    }
    // Lookups are binary searches: a table stored out of order is sorted.
    if (!ascending)
        std::stable_sort(m_Objects.begin(), m_Objects.end(),
                         [](const SerializedObjectInfo& a, const SerializedObjectInfo& b)
                         { return a.localID < b.localID; });
    return true;
}

// Brings the class, script and stripped flag recorded with the object together with its type
// entry, for versions before 17 that store them per object. It may fill in the entry or point
// info.typeIndex at another one. False refuses the file.
bool SerializedFile::ReconcileObjectType(SerializedObjectInfo& info, uint16_t classID, int16_t scriptTypeIndex,
                                         uint8_t stripped, DynamicArray<uint8_t>& claimed)
{
    const uint32_t version = m_Version;
    if (version < 16)
    {
        SerializedType& keyed = m_Types[static_cast<size_t>(info.typeIndex)];
        // An entry read from a negative key takes its class from the first object that names it;
        // later objects are compared with that class.
        if (keyed.classID == -1)
        {
            keyed.classID = classID;
            keyed.type = FindClassByID(classID);
        }
        else if (keyed.classID != classID)
        {
            info.typeIndex = FindOrCreateType(classID, stripped, scriptTypeIndex, info.typeIndex);
        }
        m_Types[static_cast<size_t>(info.typeIndex)].compareOnce = 0;
    }
    // These versions store no script index, so the reference is read out of the object's own bytes
    // by way of the stored tree. Without a tree the field cannot be found and the file is refused.
    if (version <= 10 && m_Types[static_cast<size_t>(info.typeIndex)].classID == kMonoBehaviourClassID)
    {
        const SerializedType& type = m_Types[static_cast<size_t>(info.typeIndex)];
        SerializedScriptType script{0, 0};
        if (type.tree == nullptr ||
            !ExtractScriptReference(*type.tree, m_Start + uint64_t(info.byteStart) + m_DataOffset, info.byteSize,
                                    script))
        {
            LogMessage("Script extraction failure", 0, "", 0, kLogModeErrorEntry);
            return false;
        }
        scriptTypeIndex = static_cast<int16_t>(FindOrAddScriptType(script.fileIndex, script.localID));
    }

    // An entry may have been appended above, so the flags are grown to match before they are
    // indexed.
    if (claimed.Size() < m_Types.Size() && !claimed.Resize(m_Types.Size(), 0))
        return false;
    SerializedType& type = m_Types[static_cast<size_t>(info.typeIndex)];
    // The first object to use an entry sets its stripped flag and script index; later ones have to
    // agree or are handled below.
    if (claimed[static_cast<size_t>(info.typeIndex)] == 0)
    {
        claimed[static_cast<size_t>(info.typeIndex)] = 1;
        type.stripped = stripped;
        type.scriptTypeIndex = scriptTypeIndex;
        return true;
    }
    // Objects that share an entry must agree on the flag; there is no split for this case, and the
    // file is refused.
    if (type.stripped != stripped)
    {
        LogMessage(FormatString("Invalid serialized file. File: \"%s\"", m_Path.CStr()).CStr(), 0, "", 0,
                   kLogModeErrorEntry);
        return false;
    }
    // A different script needs an entry of its own, so the object moves there and the shared entry
    // keeps the script of its first object.
    if (type.scriptTypeIndex != scriptTypeIndex)
    {
        info.typeIndex = FindOrCreateType(type.classID, stripped, scriptTypeIndex, info.typeIndex);
        // The call above can append to m_Types, so the flags may have to grow again, and type may
        // refer to storage that has moved.
        if (claimed.Size() < m_Types.Size() && !claimed.Resize(m_Types.Size(), 0))
            return false;
        // Marked as claimed so that a later object cannot overwrite the script index just given.
        claimed[static_cast<size_t>(info.typeIndex)] = 1;
    }
    return true;
}

// Finds m_Script by adding up the stored sizes of the root's fields before it, then reads two
// 32-bit numbers there, file index and local id. A field of 12 bytes followed by one of 1 byte
// flagged 0x4000 moves the offset from 0 to 12, 13 and, rounded up, 16; the object must then have
// at least 24 bytes.
bool SerializedFile::ExtractScriptReference(const TypeTree& tree, uint64_t objectPosition, uint32_t objectSize,
                                            SerializedScriptType& out)
{
    uint64_t offset = 0;
    const TypeTreeCursor root = tree.Root();
    for (TypeTreeCursor child = root.FirstChild(); !child.IsEmpty(); child = child.NextSibling())
    {
        const TypeTreeNode& node = child.GetNode();
        if (std::strcmp(child.FieldName(), "m_Script") == 0)
        {
            if (offset + 8 > objectSize)
                return false;
            uint8_t bytes[8];
            m_Reader->DirectRead(bytes, objectPosition + offset, 8);
            out.fileIndex = LoadStoredValue<int32_t>(bytes, m_BigEndian);
            out.localID = LoadStoredValue<int32_t>(bytes + 4, m_BigEndian);
            return true;
        }
        // Fields of variable size before m_Script leave its place unknown.
        if (node.byteSize < 0)
            return false;
        offset += static_cast<uint64_t>(node.byteSize);
        if ((node.metaFlags & 0x4000u) != 0)
            offset = (offset + 3) & ~uint64_t(3);
    }
    return false;
}

bool SerializedFile::CheckEngineVersion()
{
    // The engine version matters only when there are objects and no stored trees that could guide
    // their reading; built-in resource files are exempt.
    if (m_Objects.Empty() || m_TypeTreesPresent || (m_OpenFlags & kOpenFlagBuiltinResources) != 0)
        return true;
    const char* text = m_EngineVersion.CStr();
    const char* lineBreak = std::strchr(text, '\n');
    // With a line break, just the part after the first one counts and must be "2"; without one,
    // the whole text must match.
    const bool accepted =
        lineBreak != nullptr ? std::strcmp(lineBreak + 1, "2") == 0 : std::strcmp(text, "5.6.0b4") == 0;
    if (accepted)
        return true;
    LogMessage(FormatString("Invalid serialized file version. File: \"%s\". Expected version: 5.6.0b4. Actual "
                            "version: %s.",
                            m_Path.CStr(), text)
                   .CStr(),
               0, "", 0, kLogModeErrorEntry);
    return false;
}

int32_t SerializedFile::FindOrCreateType(int32_t classID, uint8_t stripped, int16_t scriptTypeIndex, int32_t fromEntry)
{
    for (size_t i = 0; i < m_Types.Size(); ++i)
    {
        const SerializedType& type = m_Types[i];
        if (type.classID == classID && type.stripped == stripped && type.scriptTypeIndex == scriptTypeIndex &&
            (fromEntry < 0 || type.classID == m_Types[static_cast<size_t>(fromEntry)].classID))
            return static_cast<int32_t>(i);
    }
    SerializedType entry;
    entry.classID = classID;
    entry.type = FindClassByID(classID);
    entry.stripped = stripped;
    entry.scriptTypeIndex = scriptTypeIndex;
    if (fromEntry >= 0)
    {
        const SerializedType& from = m_Types[static_cast<size_t>(fromEntry)];
        if (!HashesEqual(from.typeHash, entry.typeHash))
        {
            std::memcpy(entry.typeHash, from.typeHash, sizeof(entry.typeHash));
            if (from.tree != nullptr)
            {
                // The tree is copied and not shared, because ClearTypes deletes the tree of each
                // entry and a shared one would be deleted twice.
                entry.tree = NewTypeTree();
                if (entry.tree != nullptr)
                    *entry.tree = *from.tree;
            }
        }
    }
    // Without room for the entry its tree is deleted, and the caller gets back the entry it came
    // from, or index 0 if there was none.
    if (m_Types.PushBack(entry) == nullptr)
    {
        DeleteTypeTree(entry.tree);
        return fromEntry >= 0 ? fromEntry : 0;
    }
    return static_cast<int32_t>(m_Types.Size() - 1);
}

int32_t SerializedFile::FindOrAddScriptType(int32_t fileIndex, int64_t localID)
{
    // A pair already listed gives its existing index, so objects of the same script share one
    // number.
    for (size_t i = 0; i < m_ScriptTypes.Size(); ++i)
        if (m_ScriptTypes[i].fileIndex == fileIndex && m_ScriptTypes[i].localID == localID)
            return static_cast<int32_t>(i);
    m_ScriptTypes.PushBack(SerializedScriptType{fileIndex, localID});
    return static_cast<int32_t>(m_ScriptTypes.Size() - 1);
}

int32_t GetClassIDForBuiltinScript(const FileIdentifier& external, int64_t localID)
{
    // -1 means no replacement. The local id must match, and the external file must be recognised
    // by either its guid or its path.
    if (localID != 12000)
        return -1;
    const uint32_t builtinGUID[4] = {0, 0, 14, 0};
    const bool builtin = std::memcmp(external.guid.data, builtinGUID, sizeof(builtinGUID)) == 0 ||
                         external.pathName == "library/sorvi default resources";
    return builtin ? 218 : -1;
}

// Moves objects of certain class ids to an entry of the replacement class. Only the object's
// typeIndex changes; the entry it used stays as it is for others that refer to it.
void SerializedFile::PatchClasses()
{
    for (SerializedObjectInfo& object : m_Objects)
    {
        const SerializedType& type = m_Types[static_cast<size_t>(object.typeIndex)];
        int32_t patched = -1;
        switch (type.classID)
        {
        case kMonoBehaviourClassID:
            if (type.scriptTypeIndex >= 0 && static_cast<size_t>(type.scriptTypeIndex) < m_ScriptTypes.Size())
            {
                const SerializedScriptType& script = m_ScriptTypes[static_cast<size_t>(type.scriptTypeIndex)];
                // File indices are one-based here: 1 names external 0, and 0 names no external
                // file, so it is left alone.
                if (script.fileIndex > 0 && static_cast<size_t>(script.fileIndex) <= m_ExternalCount)
                    patched = GetClassIDForBuiltinScript(GetExternal(static_cast<size_t>(script.fileIndex - 1)),
                                                         script.localID);
            }
            break;
        case 241:
            patched = 240;
            break;
        case 243:
            patched = 273;
            break;
        case 245:
            patched = 272;
            break;
        case 1011:
        case 1012:
            patched = 319;
            break;
        case 1046:
        case 1052:
        case 1053:
        case 1054:
            patched = 1055;
            break;
        default:
            break;
        }
        // The stripped flag is carried over and the script index dropped. The call can append to
        // m_Types, so type must not be used after it.
        if (patched != -1)
            object.typeIndex = FindOrCreateType(patched, type.stripped, -1, object.typeIndex);
    }
}

// ---- Objects ------------------------------------------------------------------

const SerializedObjectInfo* SerializedFile::FindObject(int64_t localID) const
{
    const size_t count = m_Objects.Size();
    if (count == 0)
        return nullptr;
    // Most files number their objects without gaps: the index follows from
    // the id. An entry found there is the id's first, as the ids before it
    // leave no room for a repeat.
    const uint64_t first = static_cast<uint64_t>(m_Objects[0].localID);
    // Ids 5, 6, 7 and 8 pass, since 8 - 5 equals 4 - 1, and id 7 is then found at offset 2. A
    // table with gaps goes on to the searches below.
    if (static_cast<uint64_t>(m_Objects[count - 1].localID) - first == count - 1)
    {
        // An id below the first wraps to a huge offset, so one comparison rejects both sides.
        const uint64_t offset = static_cast<uint64_t>(localID) - first;
        if (offset < count && m_Objects[offset].localID == localID)
            return &m_Objects[offset];
    }
    // The index is only a hint: each use checks it against the table, so relaxed ordering is
    // enough and a stale value costs no more than a search. Trying the entry after it as well
    // serves lookups in table order.
    const size_t last = m_LastFound.load(std::memory_order_relaxed);
    // The first entry of the id, as the search below would find it.
    for (size_t i = last; i < count && i <= last + 1; ++i)
        if (m_Objects[i].localID == localID && (i == 0 || m_Objects[i - 1].localID != localID))
        {
            m_LastFound.store(i, std::memory_order_relaxed);
            return &m_Objects[i];
        }
    const SerializedObjectInfo* found =
        std::lower_bound(m_Objects.begin(), m_Objects.end(), localID,
                         [](const SerializedObjectInfo& info, int64_t id) { return info.localID < id; });
    // lower_bound gives the first entry not below the id, which can be the end or a larger id;
    // both mean the object is not in the file.
    if (found == m_Objects.end() || found->localID != localID)
        return nullptr;
    m_LastFound.store(static_cast<size_t>(found - m_Objects.begin()), std::memory_order_relaxed);
    return found;
}

bool SerializedFile::IsAvailable(int64_t localID) const
{
    return FindObject(localID) != nullptr;
}

const TypeDescriptor* SerializedFile::GetTypeDescriptor(int64_t localID) const
{
    const SerializedObjectInfo* info = FindObject(localID);
    // Null stands for an unknown local id as well as for a class without a descriptor.
    return info != nullptr ? m_Types[static_cast<size_t>(info->typeIndex)].type : nullptr;
}

bool SerializedFile::GetObjectInfo(int64_t localID, int32_t& classID, SerializedScriptType& script,
                                   MemoryLabel& label) const
{
    const SerializedObjectInfo* info = FindObject(localID);
    // The out parameters are not written when the object is unknown.
    if (info == nullptr)
        return false;
    const SerializedType& type = m_Types[static_cast<size_t>(info->typeIndex)];
    classID = type.classID;
    // Stays at file index -1 and local id 0 when the type has no script or its index is out of
    // range.
    script = SerializedScriptType{-1, 0};
    if (type.scriptTypeIndex >= 0 && static_cast<size_t>(type.scriptTypeIndex) < m_ScriptTypes.Size())
        script = m_ScriptTypes[static_cast<size_t>(type.scriptTypeIndex)];
    label = m_ObjectLabel;
    return true;
}

void SerializedFile::GetAllObjectIDs(DynamicArray<int64_t>& out) const
{
    for (const SerializedObjectInfo& info : m_Objects)
    {
        const TypeDescriptor* type = m_Types[static_cast<size_t>(info.typeIndex)].type;
        // Lists only objects that can be produced: those with a known class whose factory is set
        // and is not the one that produces nothing. The ids come out in ascending order, as the
        // table is sorted.
        if (type != nullptr && type->factory != nullptr && type->factory != &ProduceNothing)
            out.PushBack(info.localID);
    }
}

int64_t SerializedFile::GetHighestLocalID() const
{
    // The table is sorted, so the last entry has the highest id; an empty file gives 0.
    return m_Objects.Empty() ? 0 : m_Objects.Back().localID;
}

// Builds the type tree the running program has for this object and compares it with the stored
// one. State 0 means equal and 1 different; a missing or empty tree on either side counts as
// different.
void SerializedFile::CompareLayout(SerializedType& type, Object& object)
{
    TypeTree running(kMemTypeTree);
    GenerateTypeTree(object, running, m_OpenFlags | kGenerateTypeTreeForComparison);
    const bool equal = type.tree != nullptr && !type.tree->Root().IsEmpty() && !running.Root().IsEmpty() &&
                       TypeTree::Equal(type.tree->Root(), running.Root());
    type.layoutState = equal ? 0 : 1;
}

namespace
{
// Starts the transfer on an object's bytes in the state a new transfer of
// these flags and the object's label has, runs the object's binary read and
// gives the bytes it consumed.
template <class Transfer>
uint64_t ReadBinaryWith(Transfer& transfer, CacheReaderBase& reader, uint64_t start, uint32_t size, uint32_t flags,
                        Object& object)
{
    // The kept transfers carry over settings from the object read before, so flags, user data and
    // label are set for each read.
    transfer.SetFlags(flags);
    transfer.SetUserData(0);
    transfer.SetMemoryLabel(object.GetMemoryLabel());
    BlockCacheReader& cursor = transfer.GetCachedReader();
    // The file's transfers last read from its reader, which lives as long as
    // they do (a new reader starts them again).
    if (cursor.GetCache() == &reader)
        cursor.ContinueRead(start, size);
    else
        cursor.InitRead(reader, start, size);
    if constexpr (Transfer::IsSwapped())
        object.TransferBinaryReadSwapped(transfer);
    else
        object.TransferBinaryRead(transfer);
    // Script fields that the data ends before count as asked for.
    const uint64_t shortfall = cursor.GetShortfall();
    // The result is measured from the object's start: a start of 100, an end of 140 and a
    // shortfall of 8 give 48. The caller compares it with the recorded size.
    return cursor.End() - start + shortfall;
}
} // namespace

uint64_t SerializedFile::ReadObjectBinary(const SerializedObjectInfo& info, uint32_t flags, Object& object)
{
    const uint64_t start = m_Start + info.byteStart;
    // The kept transfers are busy when an object read starts during another one. Such a read gets
    // a transfer of its own, so the outer read's cursor is not moved.
    if (m_ObjectReadInUse)
    {
        if (m_BigEndian)
        {
            SwappedBinaryReadTransfer transfer;
            AttachResourceImages(transfer, m_ResourceImages);
            return ReadBinaryWith(transfer, *m_Reader, start, info.byteSize, flags, object);
        }
        BinaryReadTransfer transfer;
        AttachResourceImages(transfer, m_ResourceImages);
        return ReadBinaryWith(transfer, *m_Reader, start, info.byteSize, flags, object);
    }
    // Set only around the use of the kept transfers; the reads above leave it alone, so the outer
    // read clears it when it is done.
    m_ObjectReadInUse = true;
    const uint64_t consumed = m_BigEndian
                                  ? ReadBinaryWith(m_SwappedObjectRead, *m_Reader, start, info.byteSize, flags, object)
                                  : ReadBinaryWith(m_ObjectRead, *m_Reader, start, info.byteSize, flags, object);
    m_ObjectReadInUse = false;
    return consumed;
}

// Fills the object from its stored bytes. The type entry's layout comparison picks the way: the
// stored tree guides the read when the layouts differ, otherwise the bytes are read directly. An
// unknown local id or an absent reader leaves the object untouched, with false and null in the out
// parameters.
void SerializedFile::ReadObject(int64_t localID, bool loadingThread, bool persistent, Object& object,
                                bool& readThroughTypeTree, const TypeTree*& storedTypeTree)
{
    readThroughTypeTree = false;
    storedTypeTree = nullptr;
    const SerializedObjectInfo* info = FindObject(localID);
    if (info == nullptr || m_Reader == nullptr)
        return;
    SerializedType& type = m_Types[static_cast<size_t>(info->typeIndex)];
    // The choice below depends on layoutState, so the comparison has to come first.
    EnsureLayoutCompared(type, object);

    uint32_t flags = m_OpenFlags | kTransferOptionSerializedFile;
    if (m_BigEndian)
        flags |= kTransferOptionSwapEndian;
    if (loadingThread)
        flags |= kTransferOptionLoadingThread;
    object.SetBelongsToFile(persistent);

    // Both conditions are needed: an entry without a stored tree is also marked as different, but
    // there is then nothing to guide the read.
    if (type.tree != nullptr && type.layoutState != 0)
    {
        const uint64_t start = m_Start + info->byteStart;
        TypeTreeReadTransfer transfer;
        transfer.SetupReadTypeTree(type.tree->Root(), start, info->byteSize, flags, object.GetMemoryLabel());
        BlockCacheReader& cursor = transfer.GetCachedReader();
        cursor.InitRead(*m_Reader, start, info->byteSize);
        AttachResourceImages(transfer, m_ResourceImages);
        // Fields that the stored tree lacks are not filled by the read, so the object is reset
        // beforehand.
        object.Reset();
        object.TransferTypeTreeRead(transfer);
        const uint64_t consumed = cursor.End() - start;
        // Only reading too much is an error here; a tree-guided read may end before the recorded
        // size. The direct read below must match it exactly.
        if (consumed > info->byteSize)
            ReportLayoutMismatch(type.classID, consumed, info->byteSize, object);
        else if (type.classID == kMonoBehaviourClassID)
            CheckScriptLayout(type, object);
        readThroughTypeTree = true;
    }
    else
    {
        const uint64_t consumed = ReadObjectBinary(*info, flags, object);
        // Without a tree to guide it, a difference in either direction means that stored and
        // running layouts disagree: 48 bytes read of 52 is reported just like 56.
        if (consumed != info->byteSize)
            ReportLayoutMismatch(type.classID, consumed, info->byteSize, object);
    }
    // The caller gets the tree whichever way was taken. It still belongs to the type entry and
    // must not be deleted or kept beyond the file.
    storedTypeTree = type.tree;
    if ((m_OpenFlags & kOpenFlagBuiltinResources) != 0)
        object.SetHideFlags(0x3F);
}

// Asks and records in one step: the first call for a name gives false and later ones true. Both
// reporting methods share the list, so a class that has been through one is skipped by the other.
bool SerializedFile::ScriptLayoutReported(const String& className)
{
    for (const String& seen : m_ScriptLayoutsSeen)
        if (seen == className)
            return true;
    m_ScriptLayoutsSeen.push_back(className);
    return false;
}

void SerializedFile::CheckScriptLayout(const SerializedType& type, Object& object)
{
    String className;
    // The name is recorded by the last test, so it must stay last: an object without a tree or a
    // class name then records nothing. A class whose layouts match is recorded too, so its tree is
    // built once per file.
    if (type.tree == nullptr || !LoadingScriptSeam()->ScriptFullClassName(&object, className) ||
        ScriptLayoutReported(className))
        return;
    // The class is bound by now (it may not have been when the layouts were
    // compared): its running layout against the stored one.
    TypeTree running(kMemTypeTree);
    GenerateTypeTree(object, running, m_OpenFlags | kGenerateTypeTreeForComparison);
    if (!running.Root().IsEmpty() && TypeTree::Equal(type.tree->Root(), running.Root()))
        return;
    WarningStringObject(FormatString("The stored fields of the script behaviour '%s' differ from its class's: "
                                     "fields the data lacks keep their initial values (compose the data again)",
                                     className.CStr()),
                        &object);
}

void SerializedFile::ReportLayoutMismatch(int32_t classID, uint64_t bytesRead, uint64_t bytesExpected, Object& object)
{
    // Narrowed to int to suit the %d in the messages below.
    const int read = static_cast<int>(bytesRead);
    const int expected = static_cast<int>(bytesExpected);
    String message;
    if (classID == kMonoBehaviourClassID)
    {
        String script("script unknown or not yet loaded");
        String className;
        // A script whose class name is not available cannot be recorded, so it is reported for
        // each object under the general text.
        if (LoadingScriptSeam()->ScriptFullClassName(&object, className))
        {
            // One report a script class and file: its every behaviour shares the fault.
            if (ScriptLayoutReported(className))
                return;
            script = FormatString("probably %s?", className.CStr());
        }
        message = FormatString("A script behaviour (%s) has a different serialization layout when loading. (Read %d "
                               "bytes but expected %d bytes)\nDid you #ifdef SORVI_EDITOR a section of your "
                               "serialized properties in any of your scripts?",
                               script.CStr(), read, expected);
    }
    else if (const TypeDescriptor* type = FindClassByID(classID))
    {
        message = FormatString("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d "
                               "bytes)",
                               type->className, read, expected);
    }
    else
    {
        message = FormatString("Mismatched serialization in the unknown class with type id '%d'. (Read %d bytes but "
                               "expected %d bytes)",
                               classID, read, expected);
    }
    // The message goes out with the object, so the log entry can be tied to it. The object keeps
    // what was read.
    ErrorStringObject(message, &object);
}

/*
 * Finds a named section in an ELF file, checks the version block stored there and copies its
 * numbers and texts into a VersionResource. The constructor does the reading in a fixed order:
 * ReadBlock loads the block through GetFileVersionInfoSize and GetFileVersionInfo, ReadFixedInfo
 * and ReadText then look entries up in it with QueryValue, and m_Valid is set last. The getters
 * work from the copied members and do not open the file again. A lookup walks the block from its
 * start through ForEachEntry, so there is no index to keep in step.
 */
#include "Runtime/Shell/System/VersionResources.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Utilities/LoadLittleEndian.h"

namespace
{
constexpr size_t kFixedInfoSize = 13 * 4;
constexpr size_t kElf64HeaderSize = 64;
constexpr size_t kElf64SectionHeaderSize = 64;
// A section of this type takes up no bytes in the file, so its size field says nothing about data
// that could be read.
constexpr uint32_t kSectionTypeNoBits = 8;

// A file opened for reading, closed with the object.
class ReadOnlyFile
{
public:
    // Non-blocking: a FIFO has no size and is not read.
    explicit ReadOnlyFile(const char* path) : m_Descriptor(path ? open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1) {}
    ~ReadOnlyFile()
    {
        if (m_Descriptor >= 0)
            close(m_Descriptor);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool IsOpen() const { return m_Descriptor >= 0; }
    // Gives 0 for a failed fstat and for anything but a regular file, which the header size check
    // in FindVersionSection then refuses.
    uint64_t Size() const
    {
        struct stat info;
        return fstat(m_Descriptor, &info) == 0 && S_ISREG(info.st_mode) ? uint64_t(info.st_size) : 0;
    }
    bool ReadAt(uint64_t offset, void* buffer, size_t size) const
    {
        uint8_t* out = static_cast<uint8_t*>(buffer);
        // pread may deliver fewer bytes than asked, so the loop goes on from where it stopped. End
        // of file returns 0 and counts as failure: a read is complete or false, though the buffer
        // may then be partly written.
        while (size > 0)
        {
            const ssize_t got = pread(m_Descriptor, out, size, off_t(offset));
            if (got <= 0)
                return false;
            out += got;
            offset += uint64_t(got);
            size -= size_t(got);
        }
        return true;
    }

private:
    int m_Descriptor;
};

uint16_t Load16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

// Where the version section lies in a 64-bit little-endian ELF file. Every
// offset is checked against the file before it is used.
bool FindVersionSection(const ReadOnlyFile& file, uint64_t* offset, uint64_t* size)
{
    const uint64_t fileSize = file.Size();
    uint8_t header[kElf64HeaderSize];
    if (fileSize < kElf64HeaderSize || !file.ReadAt(0, header, sizeof(header)))
        return false;
    // The literal is split because a hex escape takes as many hex digits as follow: unsplit, the E
    // of ELF would become part of the escape. Byte 4 is 2 for 64-bit files, byte 5 is 1 for
    // little-endian ones.
    if (memcmp(header,
               "\x7f"
               "ELF",
               4) != 0 ||
        header[4] != 2 || header[5] != 1)
        return false;
    const uint64_t sectionTable = LoadLE64(header + 0x28);
    const uint16_t entrySize = Load16(header + 0x3A);
    const uint16_t sectionCount = Load16(header + 0x3C);
    const uint16_t namesIndex = Load16(header + 0x3E);
    // sectionTable is compared with fileSize first, so the subtraction cannot wrap. In a file of
    // 1000 bytes with the table at 900, two entries of 64 need 128 bytes, more than the 100 left,
    // and are refused. A section count of 0 fails too, as no namesIndex is below it.
    if (entrySize < kElf64SectionHeaderSize || namesIndex >= sectionCount || sectionTable > fileSize ||
        uint64_t(sectionCount) * entrySize > fileSize - sectionTable)
        return false;

    // The file's own entrySize is the stride, but 64 bytes are read, so entries longer than the
    // known header still work.
    auto readSection = [&](uint16_t index, uint8_t(&section)[kElf64SectionHeaderSize])
    { return file.ReadAt(sectionTable + uint64_t(index) * entrySize, section, sizeof(section)); };
    uint8_t names[kElf64SectionHeaderSize];
    if (!readSection(namesIndex, names))
        return false;
    const uint64_t namesOffset = LoadLE64(names + 24);
    const uint64_t namesSize = LoadLE64(names + 32);
    if (namesOffset > fileSize || namesSize > fileSize - namesOffset)
        return false;

    // 14 bytes here. Comparing the terminator as well keeps a longer name that merely starts with
    // the wanted one from matching.
    const size_t wantedLength = sizeof(kVersionSectionName); // with its terminator
    for (uint16_t i = 0; i < sectionCount; ++i)
    {
        uint8_t section[kElf64SectionHeaderSize];
        if (!readSection(i, section))
            return false;
        const uint32_t nameOffset = LoadLE32(section);
        // A name that begins too near the end of the name table cannot be the wanted one. That
        // rules out this section, not the file.
        if (nameOffset >= namesSize || namesSize - nameOffset < wantedLength)
            continue;
        char name[sizeof(kVersionSectionName)];
        if (!file.ReadAt(namesOffset + nameOffset, name, wantedLength) ||
            memcmp(name, kVersionSectionName, wantedLength) != 0)
            continue;
        const uint64_t dataOffset = LoadLE64(section + 24);
        const uint64_t dataSize = LoadLE64(section + 32);
        // The first section with the right name decides: if its data is not in the file, the
        // search ends instead of trying a later one of the same name.
        if (LoadLE32(section + 4) == kSectionTypeNoBits || dataOffset > fileSize || dataSize > fileSize - dataOffset)
            return false;
        *offset = dataOffset;
        *size = dataSize;
        return true;
    }
    return false;
}

// The length of text cut to at most limit bytes without splitting a UTF-8
// sequence.
size_t CutText(const char* text, size_t length, size_t limit)
{
    if (length <= limit)
        return length;
    size_t cut = limit;
    // Bytes of the form 10xxxxxx continue a character, so a cut in front of one moves back to the
    // character's lead byte. For the bytes 61 C3 A9 and limit 2, text[2] is A9, cut becomes 1,
    // text[1] is C3 and the result is 1. Reading text[limit] is within the text because length is
    // greater than limit here.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}
} // namespace

// An empty section also gives 0, so a caller cannot tell it from a file that has none or one over
// kMaxBlockSize.
size_t GetFileVersionInfoSize(const char* fileName)
{
    ReadOnlyFile file(fileName);
    uint64_t offset = 0, size = 0;
    if (!file.IsOpen() || !FindVersionSection(file, &offset, &size) || size > VersionResource::kMaxBlockSize)
        return 0;
    return size_t(size);
}

bool GetFileVersionInfo(const char* fileName, void* block, size_t size)
{
    ReadOnlyFile file(fileName);
    uint64_t offset = 0, sectionSize = 0;
    if (!block || !file.IsOpen() || !FindVersionSection(file, &offset, &sectionSize))
        return false;
    // Copies the smaller of the two sizes. Bytes of the block past the section's end keep what the
    // caller put there.
    return file.ReadAt(offset, block, size_t(size < sectionSize ? size : sectionSize));
}

// ---------------------------------------------------------------------------

VersionResource::VersionResource(const char* fileName)
{
    const size_t length = CutText(fileName ? fileName : "", fileName ? strlen(fileName) : 0, kMaxFileNameLength);
    memcpy(m_FileName, fileName ? fileName : "", length);
    m_FileName[length] = '\0';
    // These arrays have no initializers, so they are emptied before the early return below can
    // leave them unset.
    m_CompanyName[0] = m_ProductName[0] = m_FileDescription[0] = '\0';
    // The fixed information is mandatory, and without it the texts are not even looked for. A
    // missing text, by contrast, leaves its buffer empty and the reader valid.
    if (!ReadBlock() || !ReadFixedInfo())
        return;
    ReadText("CompanyName", m_CompanyName);
    ReadText("FileDescription", m_FileDescription);
    ReadText("ProductName", m_ProductName);
    m_Valid = true;
}

VersionResource::~VersionResource()
{
    if (m_Block)
        LabelFree(m_Block, kMemDefault);
}

namespace
{
// One entry as pointers into the block: it owns nothing, and name has no terminator, so it must be
// used together with nameLength.
struct BlockEntry
{
    const char* name;
    size_t nameLength;
    const uint8_t* value;
    size_t valueLength;
};

// Calls visit for each entry of a block whose every entry lies inside it;
// false (nothing visited) for a damaged block. visit returns true to stop.
template <typename Visit> bool ForEachEntry(const uint8_t* block, size_t size, Visit visit)
{
    if (size < 8 || memcmp(block, kVersionBlockMagic, 4) != 0)
        return false;
    const uint32_t count = LoadLE32(block + 4);
    size_t at = 8;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (size - at < 6)
            return false;
        const size_t nameLength = Load16(block + at);
        const size_t valueLength = LoadLE32(block + at + 2);
        at += 6;
        // The name is checked first so that the second subtraction cannot wrap. With 6 bytes left,
        // a name of 4 leaves 2, and a value of 3 is refused. A huge entry count ends in the same
        // way, when the bytes run out.
        if (nameLength > size - at || valueLength > size - at - nameLength)
            return false;
        if (visit(BlockEntry{reinterpret_cast<const char*>(block + at), nameLength, block + at + nameLength,
                             valueLength}))
            return true;
        at += nameLength + valueLength;
    }
    return true;
}
} // namespace

bool VersionResource::ReadBlock()
{
    const size_t size = GetFileVersionInfoSize(m_FileName);
    if (size == 0)
        return false;
    // Only size bytes are read into it, so the extra byte stays zero behind the block. If a later
    // check fails, the block is kept and the destructor frees it.
    m_Block = static_cast<uint8_t*>(LabelAlloc(size + 1, 16, kMemDefault, 0, __FILE__, __LINE__));
    if (!m_Block)
        return false;
    memset(m_Block, 0, size + 1);
    m_BlockSize = size;
    // A block is used only when every entry lies inside it.
    return GetFileVersionInfo(m_FileName, m_Block, size) &&
           ForEachEntry(m_Block, m_BlockSize, [](const BlockEntry&) { return false; });
}

bool VersionResource::QueryValue(const char* name, const uint8_t** value, size_t* length) const
{
    const size_t nameLength = strlen(name);
    // ForEachEntry returns true both when it was stopped and when it reached the end, so a match
    // needs a flag of its own.
    bool found = false;
    ForEachEntry(m_Block, m_BlockSize,
                 [&](const BlockEntry& entry)
                 {
                     // Lengths are compared first because the entry's name is not terminated. With
                     // duplicate names the first entry wins.
                     if (entry.nameLength != nameLength || StrNCaseCmp(entry.name, name, nameLength) != 0)
                         return false;
                     *value = entry.value;
                     *length = entry.valueLength;
                     found = true;
                     return true;
                 });
    return found;
}

bool VersionResource::ReadFixedInfo()
{
    const uint8_t* info = nullptr;
    size_t length = 0;
    if (!QueryValue("\\", &info, &length) || length < kFixedInfoSize || LoadLE32(info) != kFixedVersionSignature)
        return false;
    const uint32_t fileMost = LoadLE32(info + 8), fileLeast = LoadLE32(info + 12);
    const uint32_t productMost = LoadLE32(info + 16), productLeast = LoadLE32(info + 20);
    const uint32_t words[4][2] = {{fileMost, fileLeast}, {productMost, productLeast}};
    uint16_t* versions[2] = {m_FileVersion, m_ProductVersion};
    for (int v = 0; v < 2; ++v)
    {
        // The high half of each word comes first: 0x00020003 and 0x00040005 give 2, 3, 4, 5.
        versions[v][0] = uint16_t(words[v][0] >> 16);
        versions[v][1] = uint16_t(words[v][0]);
        versions[v][2] = uint16_t(words[v][1] >> 16);
        versions[v][3] = uint16_t(words[v][1]);
    }
    m_FileFlags = LoadLE32(info + 28);
    m_FileOS = LoadLE32(info + 32);
    m_FileType = LoadLE32(info + 36);
    m_FileSubtype = LoadLE32(info + 40);
    return true;
}

// The buffer must hold kTextBufferSize bytes. Just the first translation pair is used: the bytes
// 09 04 B0 04 lead to the path \StringFileInfo\040904b0\CompanyName.
void VersionResource::ReadText(const char* valueName, char* buffer)
{
    buffer[0] = '\0';
    const uint8_t* translation = nullptr;
    size_t length = 0;
    if (!QueryValue("\\VarFileInfo\\Translation", &translation, &length) || length < 4)
        return;
    char path[128];
    snprintf(path, sizeof(path), "\\StringFileInfo\\%04x%04x\\%s", unsigned(Load16(translation)),
             unsigned(Load16(translation + 2)), valueName);
    const uint8_t* text = nullptr;
    if (!QueryValue(path, &text, &length))
        return;
    const char* chars = reinterpret_cast<const char*>(text);
    // The stored value may or may not include a terminator. strnlen stops at one if present and at
    // the value's end otherwise.
    length = strnlen(chars, length);
    length = CutText(chars, length, kTextBufferSize - 1);
    memcpy(buffer, chars, length);
    buffer[length] = '\0';
}

void VersionResource::GetFileVersion(uint16_t version[4]) const
{
    memcpy(version, m_FileVersion, sizeof(m_FileVersion));
}

void VersionResource::GetProductVersion(uint16_t version[4]) const
{
    memcpy(version, m_ProductVersion, sizeof(m_ProductVersion));
}

int VersionResource::CopyText(const char* text, char* buffer, size_t size) const
{
    if (!buffer)
        return 0;
    // Cleared before the validity check, so a reader that is not valid still leaves an empty
    // string.
    memset(buffer, 0, size);
    if (!m_Valid)
        return 0;
    // Without this return, size - 2 would wrap for sizes 0 and 1.
    if (size < 2)
        return 1; // room for no character
    const size_t length = CutText(text, strlen(text), size - 2);
    memcpy(buffer, text, length);
    buffer[length] = '\0';
    return 1;
}

int VersionResource::GetCompanyName(char* buffer, size_t size) const
{
    return CopyText(m_CompanyName, buffer, size);
}

int VersionResource::GetProductName(char* buffer, size_t size) const
{
    return CopyText(m_ProductName, buffer, size);
}

int VersionResource::GetFileDescription(char* buffer, size_t size) const
{
    return CopyText(m_FileDescription, buffer, size);
}

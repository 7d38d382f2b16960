#pragma once

#include <cstddef>
#include <cstdint>

// The version resource of an executable or shared library.
//
// On this platform a binary carries it in an ELF section named
// "sorvi_version" (kVersionSectionName) that the build fills. The section
// holds one version block, little-endian:
//   "SVRS", u32 entry count, then per entry: u16 name length, u32 value
//   length, the name (UTF-8, no terminator), the value bytes.
// Entry names are the query paths of the block:
//   "\"                           the fixed version information: thirteen u32
//                                 words, the first 0xFEEF04BD, then structure
//                                 version, file version (most, least
//                                 significant), product version (most, least),
//                                 flags mask, flags, OS, type, subtype, date;
//   "\VarFileInfo\Translation"    u16 (language, code page) pairs;
//   "\StringFileInfo\llllcccc\Name" a UTF-8 text, for the language and code
//                                 page in lower-case hexadecimal.
// Names are compared ignoring ASCII case.
inline constexpr char kVersionSectionName[] = "sorvi_version";
inline constexpr char kVersionBlockMagic[4] = {'S', 'V', 'R', 'S'};
constexpr uint32_t kFixedVersionSignature = 0xFEEF04BD;

// Reads the version resource of a file. A file without one (or with a
// damaged one) gives a reader that is not valid: its versions are 0 and its
// texts empty.
class VersionResource
{
public:
    static constexpr size_t kMaxFileNameLength = 1040;
    static constexpr size_t kTextBufferSize = 1040;
    // The largest version block read; bigger sections are not version blocks.
    static constexpr size_t kMaxBlockSize = 1 << 20;

    explicit VersionResource(const char* fileName);
    ~VersionResource();
    VersionResource(const VersionResource&) = delete;
    VersionResource& operator=(const VersionResource&) = delete;

    bool IsValid() const { return m_Valid; }
    const char* GetFileName() const { return m_FileName; }

    // Major, minor, build, revision.
    void GetFileVersion(uint16_t version[4]) const;
    void GetProductVersion(uint16_t version[4]) const;
    uint32_t GetFileFlags() const { return m_FileFlags; }
    uint32_t GetFileOS() const { return m_FileOS; }
    uint32_t GetFileType() const { return m_FileType; }

    // Clear the whole buffer, then copy at most size - 2 bytes of the text
    // (whole characters) and a terminator. 1, or 0 when the reader is not
    // valid or the buffer is null.
    int GetCompanyName(char* buffer, size_t size) const;
    int GetProductName(char* buffer, size_t size) const;
    int GetFileDescription(char* buffer, size_t size) const;

private:
    bool ReadBlock();
    bool ReadFixedInfo();
    void ReadText(const char* valueName, char* buffer);
    // The value of the entry with this name; false when there is none.
    bool QueryValue(const char* name, const uint8_t** value, size_t* length) const;
    int CopyText(const char* text, char* buffer, size_t size) const;

    char m_FileName[kMaxFileNameLength + 1];
    uint8_t* m_Block = nullptr;
    size_t m_BlockSize = 0;
    uint16_t m_FileVersion[4] = {};
    uint16_t m_ProductVersion[4] = {};
    uint32_t m_FileFlags = 0;
    uint32_t m_FileOS = 0;
    uint32_t m_FileType = 0;
    uint32_t m_FileSubtype = 0;
    char m_CompanyName[kTextBufferSize];
    char m_ProductName[kTextBufferSize];
    char m_FileDescription[kTextBufferSize];
    bool m_Valid = false;
};

// The size of the version block a binary carries (0 when it has none), and
// the block itself: the layer over the binary that the reader asks.
size_t GetFileVersionInfoSize(const char* fileName);
bool GetFileVersionInfo(const char* fileName, void* block, size_t size);

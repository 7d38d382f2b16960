/*
 * Checks the structure of a managed assembly image and reports the first fault as a fixed text, or
 * null when it finds none. ImageChecker goes from the PE headers through the metadata streams and
 * table rows to signatures and IL. Earlier stages record the offsets, widths and row counts that
 * later ones index with, so the order of the stages is part of the design. The constant tables at
 * the top describe row layouts, coded indexes and opcodes, and the checker is driven by them.
 * Listing the type names runs the same checks first.
 */
#include "Runtime/Mono/Runtime/AssemblyImageValidator.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// The metadata tables by number.
enum Table : uint8_t
{
    kModule = 0x00,
    kTypeRef = 0x01,
    kTypeDef = 0x02,
    kFieldPtr = 0x03,
    kField = 0x04,
    kMethodPtr = 0x05,
    kMethodDef = 0x06,
    kParamPtr = 0x07,
    kParam = 0x08,
    kInterfaceImpl = 0x09,
    kMemberRef = 0x0A,
    kConstant = 0x0B,
    kCustomAttribute = 0x0C,
    kFieldMarshal = 0x0D,
    kDeclSecurity = 0x0E,
    kClassLayout = 0x0F,
    kFieldLayout = 0x10,
    kStandAloneSig = 0x11,
    kEventMap = 0x12,
    kEventPtr = 0x13,
    kEvent = 0x14,
    kPropertyMap = 0x15,
    kPropertyPtr = 0x16,
    kProperty = 0x17,
    kMethodSemantics = 0x18,
    kMethodImpl = 0x19,
    kModuleRef = 0x1A,
    kTypeSpec = 0x1B,
    kImplMap = 0x1C,
    kFieldRVA = 0x1D,
    kEncLog = 0x1E,
    kEncMap = 0x1F,
    kAssembly = 0x20,
    kAssemblyProcessor = 0x21,
    kAssemblyOS = 0x22,
    kAssemblyRef = 0x23,
    kAssemblyRefProcessor = 0x24,
    kAssemblyRefOS = 0x25,
    kFile = 0x26,
    kExportedType = 0x27,
    kManifestResource = 0x28,
    kNestedClass = 0x29,
    kGenericParam = 0x2A,
    kMethodSpec = 0x2B,
    kGenericParamConstraint = 0x2C,
    // One past the last table number. It sizes the per-table arrays, and a table stream that
    // announces a table at or above it is refused.
    kTableCount = 0x2D,
    // Lies outside m_Rows, which has kTableCount entries, so it must be tested for before a table
    // number is used as an index.
    kNoTable = 0xFF,
};

// The coded indexes: a tag of the low bits picks the table, the rest is the
// row. Unused tags are kNoTable.
struct Coding
{
    uint8_t tagBits;
    // Tags from this count up are refused. The rest of the tables array is zero-filled and would
    // read as kModule, so the count has to be tested before an entry is used.
    uint8_t tableCount;
    uint8_t tables[22];
};
// These values index kCodings, so both must keep the same order.
enum CodingId : uint8_t
{
    kTypeDefOrRef,
    kHasConstant,
    kHasCustomAttribute,
    kHasFieldMarshal,
    kHasDeclSecurity,
    kMemberRefParent,
    kHasSemantics,
    kMethodDefOrRef,
    kMemberForwarded,
    kImplementation,
    kCustomAttributeType,
    kResolutionScope,
    kTypeOrMethodDef,
    kCodingCount,
};
// A tag is a position in its list. With kTypeDefOrRef, for example, the value 0x0A has tag 2,
// which is kTypeSpec, and row 0x0A >> 2 = 2.
constexpr Coding kCodings[kCodingCount] = {
    {2, 3, {kTypeDef, kTypeRef, kTypeSpec}},
    {2, 3, {kField, kParam, kProperty}},
    {5, 22, {kMethodDef,        kField,        kTypeRef,
             kTypeDef,          kParam,        kInterfaceImpl,
             kMemberRef,        kModule,       kDeclSecurity,
             kProperty,         kEvent,        kStandAloneSig,
             kModuleRef,        kTypeSpec,     kAssembly,
             kAssemblyRef,      kFile,         kExportedType,
             kManifestResource, kGenericParam, kGenericParamConstraint,
             kMethodSpec}},
    {1, 2, {kField, kParam}},
    {2, 3, {kTypeDef, kMethodDef, kAssembly}},
    {3, 5, {kTypeDef, kTypeRef, kModuleRef, kMethodDef, kTypeSpec}},
    {1, 2, {kEvent, kProperty}},
    {1, 2, {kMethodDef, kMemberRef}},
    {1, 2, {kField, kMethodDef}},
    {2, 3, {kFile, kAssemblyRef, kExportedType}},
    {3, 5, {kNoTable, kNoTable, kMethodDef, kMemberRef, kNoTable}},
    {2, 4, {kModule, kModuleRef, kAssemblyRef, kTypeRef}},
    {1, 2, {kTypeDef, kMethodDef}},
};

// A column of a table row.
enum ColumnKind : uint8_t
{
    // Must stay the zero value: the schemas list fewer than kMaxColumns columns, and the
    // zero-filled remainder then reads as kEnd, which has a width of 0.
    kEnd,
    kU16,
    kU32,
    kString,
    kGuid,
    kBlob,
    kIndex,       // a row of the target table, never null
    kList,        // the first of a run of rows of the target table (up to one past its end)
    kCoded,       // a coded index of the target coding, never null
    kCodedOrNull, // a coded index that may be null (row 0)
};
struct Column
{
    ColumnKind kind;
    // A Table for kIndex and kList, a CodingId for the two coded kinds, and an unused 0 for the
    // others.
    uint8_t target;
};
// The widest rows, those of Assembly and AssemblyRef, have nine columns, so every schema closes
// with at least one kEnd.
constexpr int kMaxColumns = 10;
using Schema = Column[kMaxColumns];

// Shorthands for the schemas below. ImageChecker has byte readers of its own called U16 and U32,
// which hide these two inside the class.
constexpr Column U16{kU16, 0};
constexpr Column U32{kU32, 0};
constexpr Column Str{kString, 0};
constexpr Column Guid{kGuid, 0};
constexpr Column Blob{kBlob, 0};
constexpr Column Index(Table table)
{
    return {kIndex, table};
}
constexpr Column List(Table table)
{
    return {kList, table};
}
constexpr Column Coded(CodingId coding)
{
    return {kCoded, coding};
}
constexpr Column CodedOrNull(CodingId coding)
{
    return {kCodedOrNull, coding};
}

// Every table's row, in table number order.
constexpr Schema kSchemas[kTableCount] = {
    {U16, Str, Guid, Guid, Guid},                                                // Module
    {Coded(kResolutionScope), Str, Str},                                         // TypeRef
    {U32, Str, Str, CodedOrNull(kTypeDefOrRef), List(kField), List(kMethodDef)}, // TypeDef
    {Index(kField)},                                                             // FieldPtr
    {U16, Str, Blob},                                                            // Field
    {Index(kMethodDef)},                                                         // MethodPtr
    {U32, U16, U16, Str, Blob, List(kParam)},                                    // MethodDef
    {Index(kParam)},                                                             // ParamPtr
    {U16, U16, Str},                                                             // Param
    {Index(kTypeDef), Coded(kTypeDefOrRef)},                                     // InterfaceImpl
    {Coded(kMemberRefParent), Str, Blob},                                        // MemberRef
    {U16, Coded(kHasConstant), Blob},                                            // Constant
    {Coded(kHasCustomAttribute), Coded(kCustomAttributeType), Blob},             // CustomAttribute
    {Coded(kHasFieldMarshal), Blob},                                             // FieldMarshal
    {U16, Coded(kHasDeclSecurity), Blob},                                        // DeclSecurity
    {U16, U32, Index(kTypeDef)},                                                 // ClassLayout
    {U32, Index(kField)},                                                        // FieldLayout
    {Blob},                                                                      // StandAloneSig
    {Index(kTypeDef), List(kEvent)},                                             // EventMap
    {Index(kEvent)},                                                             // EventPtr
    {U16, Str, CodedOrNull(kTypeDefOrRef)},                                      // Event
    {Index(kTypeDef), List(kProperty)},                                          // PropertyMap
    {Index(kProperty)},                                                          // PropertyPtr
    {U16, Str, Blob},                                                            // Property
    {U16, Index(kMethodDef), Coded(kHasSemantics)},                              // MethodSemantics
    {Index(kTypeDef), Coded(kMethodDefOrRef), Coded(kMethodDefOrRef)},           // MethodImpl
    {Str},                                                                       // ModuleRef
    {Blob},                                                                      // TypeSpec
    {U16, Coded(kMemberForwarded), Str, Index(kModuleRef)},                      // ImplMap
    {U32, Index(kField)},                                                        // FieldRVA
    {U32, U32},                                                                  // ENCLog
    {U32},                                                                       // ENCMap
    {U32, U16, U16, U16, U16, U32, Blob, Str, Str},                              // Assembly
    {U32},                                                                       // AssemblyProcessor
    {U32, U32, U32},                                                             // AssemblyOS
    {U16, U16, U16, U16, U32, Blob, Str, Str, Blob},                             // AssemblyRef
    {U32, Index(kAssemblyRef)},                                                  // AssemblyRefProcessor
    {U32, U32, U32, Index(kAssemblyRef)},                                        // AssemblyRefOS
    {U32, Str, Blob},                                                            // File
    {U32, U32, Str, Str, Coded(kImplementation)},                                // ExportedType
    {U32, U32, Str, CodedOrNull(kImplementation)},                               // ManifestResource
    {Index(kTypeDef), Index(kTypeDef)},                                          // NestedClass
    {U16, U16, Coded(kTypeOrMethodDef), Str},                                    // GenericParam
    {Coded(kMethodDefOrRef), Blob},                                              // MethodSpec
    {Index(kGenericParam), Coded(kTypeDefOrRef)},                                // GenericParamConstraint
};

// The pointer table that, when it has rows, stands between a list column and
// its target table (the uncompressed table stream's indirection).
uint8_t PointerTableOf(uint8_t table)
{
    // These five are exactly the targets that the List columns of kSchemas name.
    switch (table)
    {
    case kField:
        return kFieldPtr;
    case kMethodDef:
        return kMethodPtr;
    case kParam:
        return kParamPtr;
    case kEvent:
        return kEventPtr;
    case kProperty:
        return kPropertyPtr;
    default:
        return kNoTable;
    }
}

// Operands of the IL instructions, by opcode.
enum Operand : uint8_t
{
    // Must stay zero: the opcode tables start zero-filled, so an opcode that the constructor
    // leaves out counts as unknown.
    kBad, // no such instruction
    kNone,
    kByte,
    kWord,
    kDword,
    kQword,
    // The order from here to kAnyToken matters, because CheckCode recognizes the operands that
    // hold a table token by this range.
    kMethodToken,    // a method: MethodDef, MemberRef, MethodSpec
    kSignatureToken, // a stand-alone method signature
    kFieldToken,     // a field: Field, MemberRef
    kTypeToken,      // a type: TypeDef, TypeRef, TypeSpec
    kAnyToken,       // a type, a field or a method
    kStringToken,
    kSwitch,
    kShortBranch, // a signed byte from the next instruction
    kBranch,      // a signed 32-bit offset from the next instruction
};

// The one-byte instructions (0x00-0xE0) and the 0xFE-prefixed ones (0x00-0x1E).
struct OpcodeTables
{
    Operand single[256] = {};
    Operand prefixed[256] = {};
    // Runs at compile time for the constexpr kOpcodes. The ranges include both ends, and gaps such
    // as 0x24 or 0x77 stay kBad. The prefix 0xFE stays kBad in single too, but CheckCode then
    // takes the entry of the second byte from prefixed instead.
    constexpr OpcodeTables()
    {
        auto range = [](Operand* table, int first, int last, Operand operand)
        {
            for (int op = first; op <= last; ++op)
                table[op] = operand;
        };
        range(single, 0x00, 0x0D, kNone);
        range(single, 0x0E, 0x13, kByte); // ldarg.s ... stloc.s
        range(single, 0x14, 0x1E, kNone);
        single[0x1F] = kByte;  // ldc.i4.s
        single[0x20] = kDword; // ldc.i4
        single[0x21] = kQword; // ldc.i8
        single[0x22] = kDword; // ldc.r4
        single[0x23] = kQword; // ldc.r8
        range(single, 0x25, 0x26, kNone);
        range(single, 0x27, 0x28, kMethodToken); // jmp, call
        single[0x29] = kSignatureToken;          // calli
        single[0x2A] = kNone;
        range(single, 0x2B, 0x37, kShortBranch);
        range(single, 0x38, 0x44, kBranch);
        // The one operand without a fixed size: a 32-bit count followed by that many 32-bit branch
        // offsets.
        single[0x45] = kSwitch;
        range(single, 0x46, 0x6E, kNone);
        single[0x6F] = kMethodToken;           // callvirt
        range(single, 0x70, 0x71, kTypeToken); // cpobj, ldobj
        single[0x72] = kStringToken;           // ldstr
        single[0x73] = kMethodToken;           // newobj
        range(single, 0x74, 0x75, kTypeToken); // castclass, isinst
        single[0x76] = kNone;
        single[0x79] = kTypeToken; // unbox
        single[0x7A] = kNone;
        range(single, 0x7B, 0x80, kFieldToken); // field access
        single[0x81] = kTypeToken;              // stobj
        range(single, 0x82, 0x8B, kNone);
        range(single, 0x8C, 0x8D, kTypeToken); // box, newarr
        single[0x8E] = kNone;
        single[0x8F] = kTypeToken; // ldelema
        range(single, 0x90, 0xA2, kNone);
        range(single, 0xA3, 0xA5, kTypeToken); // ldelem, stelem, unbox.any
        range(single, 0xB3, 0xBA, kNone);
        single[0xC2] = kTypeToken; // refanyval
        single[0xC3] = kNone;
        single[0xC6] = kTypeToken; // mkrefany
        single[0xD0] = kAnyToken;  // ldtoken
        range(single, 0xD1, 0xDC, kNone);
        single[0xDD] = kBranch;      // leave
        single[0xDE] = kShortBranch; // leave.s
        range(single, 0xDF, 0xE0, kNone);
        range(prefixed, 0x00, 0x05, kNone);
        range(prefixed, 0x06, 0x07, kMethodToken); // ldftn, ldvirtftn
        range(prefixed, 0x09, 0x0E, kWord);        // ldarg ... stloc
        prefixed[0x0F] = kNone;
        prefixed[0x11] = kNone;
        prefixed[0x12] = kByte; // unaligned.
        range(prefixed, 0x13, 0x14, kNone);
        range(prefixed, 0x15, 0x16, kTypeToken); // initobj, constrained.
        range(prefixed, 0x17, 0x18, kNone);
        prefixed[0x19] = kByte; // no.
        prefixed[0x1A] = kNone;
        prefixed[0x1C] = kTypeToken; // sizeof
        range(prefixed, 0x1D, 0x1E, kNone);
    }
};
constexpr OpcodeTables kOpcodes;

// Maps the RVAs from virtualAddress up to virtualAddress + rawSize onto the file bytes that start
// at rawPointer. CheckHeaders stores a section only after its raw data has proved to lie inside
// the image.
struct Section
{
    uint32_t virtualAddress;
    uint32_t rawSize;
    uint32_t rawPointer;
};

// One metadata stream. An absent one keeps size 0, so a test for an index below size fails for it
// without a look at present.
struct Heap
{
    size_t offset = 0; // in the image
    uint32_t size = 0;
    bool present = false;
};

// Reads a compressed unsigned integer (1, 2 or 4 bytes) at offset, which
// must lie before end; false for a malformed one.
bool ReadCompressed(const uint8_t* data, size_t offset, size_t end, uint32_t& value, uint32_t& length)
{
    if (offset >= end)
        return false;
    // The leading bits give the length: 0 means one byte, 10 two bytes and 110 four, with the high
    // byte first. For example 0x81 0x02 is (1 << 8) | 2 = 258, and 0xC0 0x00 0x40 0x00 is 16384. A
    // first byte of 0xE0 or above is refused. The largest possible value is 0x1FFFFFFF.
    const uint8_t first = data[offset];
    if ((first & 0x80) == 0)
    {
        value = first;
        length = 1;
    }
    else if ((first & 0xC0) == 0x80)
    {
        // Tested before the second byte is read. On success the length is at most end - offset, so
        // callers can subtract it from what is left without wrapping.
        if (end - offset < 2)
            return false;
        value = (uint32_t(first & 0x3F) << 8) | data[offset + 1];
        length = 2;
    }
    else if ((first & 0xE0) == 0xC0)
    {
        if (end - offset < 4)
            return false;
        value = (uint32_t(first & 0x1F) << 24) | (uint32_t(data[offset + 1]) << 16) |
                (uint32_t(data[offset + 2]) << 8) | data[offset + 3];
        length = 4;
    }
    else
        return false;
    return true;
}

// One checker serves one run: Run appends to m_Sections and marks streams as present, so a second
// call would report a stream as present twice. It keeps the caller's pointer, so the buffer must
// outlive the checker.
class ImageChecker
{
public:
    ImageChecker(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}

    // Stops at the first fault and returns its text, a string literal that nobody has to free.
    // CheckRows proves the indexes stored in the tables to be in range, and the stages after it
    // follow them without testing them again. CheckMethodBodies also counts on CheckSignatures,
    // since it judges a stand-alone signature by its first byte.
    const char* Run()
    {
        const char* fault = CheckHeaders();
        if (fault == nullptr)
            fault = CheckCliHeader();
        if (fault == nullptr)
            fault = CheckMetadataRoot();
        if (fault == nullptr)
            fault = CheckHeaps();
        if (fault == nullptr)
            fault = CheckTableStream();
        if (fault == nullptr)
            fault = CheckRows();
        if (fault == nullptr)
            fault = CheckTypeChains();
        if (fault == nullptr)
            fault = CheckSignatures();
        if (fault == nullptr)
            fault = CheckMethodBodies();
        if (fault == nullptr)
            fault = CheckOtherRvas();
        return fault;
    }

    // The types the image defines, "<namespace>.<name>" or just the name;
    // only after Run found no fault.
    void ListTypeNames(std::vector<std::string>& names) const
    {
        // Columns 1 and 2 of a TypeDef row are the name and the namespace, so "Foo" in "Bar" gives
        // "Bar.Foo". A nested type has an empty namespace in the metadata and is listed by its
        // bare name, without its enclosing type.
        for (uint32_t row = 0; row < m_Rows[kTypeDef]; ++row)
        {
            const std::string name = HeapString(Read(ColumnOffset(kTypeDef, row, 1), m_StringWidth));
            const std::string space = HeapString(Read(ColumnOffset(kTypeDef, row, 2), m_StringWidth));
            names.push_back(space.empty() ? name : space + "." + name);
        }
    }

private:
    // A string of the checked string heap, which ends in a zero byte.
    std::string HeapString(uint32_t index) const
    {
        // Past this test no length is needed: CheckHeaps made sure that the heap's last byte is
        // zero, so the copy stops there at the latest.
        if (index >= m_Strings.size)
            return std::string();
        return std::string(reinterpret_cast<const char*>(m_Data + m_Strings.offset + index));
    }

    // Compares the length with what is left instead of adding it to the offset, so no pair of
    // values can wrap around.
    bool Has(uint64_t offset, uint64_t length) const { return offset <= m_Size && length <= m_Size - offset; }
    // Little-endian reads put together from single bytes, so the offset may be unaligned. They
    // test no bounds: the caller must have established the range first, through Has, MapRange or
    // the extent of a stream.
    uint16_t U16(size_t offset) const { return uint16_t(m_Data[offset] | (m_Data[offset + 1] << 8)); }
    uint32_t U32(size_t offset) const
    {
        return uint32_t(m_Data[offset]) | (uint32_t(m_Data[offset + 1]) << 8) | (uint32_t(m_Data[offset + 2]) << 16) |
               (uint32_t(m_Data[offset + 3]) << 24);
    }

    // The file offset of an RVA range that lies inside the raw data of the
    // first section holding its start, as the runtime maps it; false when
    // it does not.
    bool MapRange(uint32_t rva, uint64_t length, size_t& offset, size_t* sectionEnd = nullptr) const
    {
        // With a section at address 0x2000, raw size 0x400 and raw pointer 0x200, the RVA 0x2050
        // is 0x50 inside and maps to file offset 0x250. Up to 0x3B0 bytes may follow it, and
        // sectionEnd becomes 0x600.
        for (const Section& section : m_Sections)
        {
            if (rva < section.virtualAddress || rva - section.virtualAddress >= section.rawSize)
                continue;
            const uint64_t inside = rva - section.virtualAddress;
            // The first section that holds the start decides. A range that runs past its raw data
            // fails, even if another section continues at that address.
            if (length > section.rawSize - inside)
                return false;
            offset = size_t(section.rawPointer + inside);
            if (sectionEnd != nullptr)
                *sectionEnd = size_t(section.rawPointer) + section.rawSize;
            return true;
        }
        return false;
    }

    // DOS header, PE signature, file header, optional header and sections.
    const char* CheckHeaders()
    {
        // The 0x40 bytes take in the four at 0x3C, which give the offset of the PE header.
        if (!Has(0, 0x40) || m_Data[0] != 'M' || m_Data[1] != 'Z')
            return "no DOS header";
        const uint32_t peOffset = U32(0x3C);
        // Four bytes of signature and 20 of file header, which covers the section count and the
        // optional header's size read below.
        if (!Has(peOffset, 24) || memcmp(m_Data + peOffset, "PE\0\0", 4) != 0)
            return "no PE signature";
        const size_t fileHeader = peOffset + 4;
        const uint16_t sectionCount = U16(fileHeader + 2);
        const uint16_t optionalSize = U16(fileHeader + 16);
        const size_t optional = fileHeader + 20;
        if (!Has(optional, 2))
            return "no optional header";
        // PE32 and PE32+ headers with their sixteen data directories.
        const uint16_t magic = U16(optional);
        // The fixed fields take 96 bytes in a PE32 header and 112 in a PE32+ one. Sixteen
        // directories of eight bytes follow, which makes 96 + 128 = 224 and 112 + 128 = 240. Other
        // sizes are refused, so the directory used below is known to exist.
        size_t directories = 0;
        if (magic == 0x10B && optionalSize == 224)
            directories = optional + 96;
        else if (magic == 0x20B && optionalSize == 240)
            directories = optional + 112;
        else
            return "unknown optional header";
        if (!Has(optional, optionalSize))
            return "optional header past the end";
        // Directory 14 locates the CLI header. It takes bytes 112 to 119 of the 128 directory
        // bytes, so the size test above already covers it.
        m_CliDirectory = directories + 14 * 8;
        if (sectionCount == 0 || sectionCount > 96)
            return "bad section count";
        const size_t table = optional + optionalSize;
        if (!Has(table, uint64_t(sectionCount) * 40))
            return "section table past the end";
        for (uint16_t i = 0; i < sectionCount; ++i)
        {
            const size_t header = table + size_t(i) * 40;
            // Offsets 12, 16 and 20 of the 40-byte section header hold the virtual address, the
            // raw size and the raw data's file offset.
            Section section{U32(header + 12), U32(header + 16), U32(header + 20)};
            if (!Has(section.rawPointer, section.rawSize))
                return "section data past the end";
            // Keeps the address of every raw byte of the section within 32 bits.
            if (uint64_t(section.virtualAddress) + section.rawSize > 0xFFFFFFFFull)
                return "section beyond the address space";
            m_Sections.push_back(section);
        }
        return nullptr;
    }

    const char* CheckCliHeader()
    {
        const uint32_t rva = U32(m_CliDirectory);
        const uint32_t size = U32(m_CliDirectory + 4);
        size_t cli = 0;
        // The CLI header is 72 bytes long, so the reads below, which end at offset 56, need no
        // further test.
        if (rva == 0 || size < 72 || !MapRange(rva, 72, cli))
            return "no CLI header";
        const uint32_t metadataRva = U32(cli + 8);
        m_MetadataSize = U32(cli + 12);
        // The smallest root is 16 fixed bytes, an empty version text and four bytes that end in
        // the stream count. MapRange leaves a file offset in m_Metadata, not an RVA.
        if (m_MetadataSize < 20 || !MapRange(metadataRva, m_MetadataSize, m_Metadata))
            return "metadata outside the sections";
        // Only stored here. The row counts needed to judge this token are read later, so CheckRows
        // tests it.
        m_EntryPoint = U32(cli + 20);
        m_ResourcesRva = U32(cli + 24);
        m_ResourcesSize = U32(cli + 28);
        if (m_ResourcesSize != 0 && !MapRange(m_ResourcesRva, m_ResourcesSize, m_Resources))
            return "resources outside the sections";
        // The strong-name signature and the v-table fixups: where present,
        // inside the sections.
        for (size_t directory : {size_t(32), size_t(48)})
        {
            size_t unused = 0;
            const uint32_t at = U32(cli + directory);
            const uint32_t length = U32(cli + directory + 4);
            if (at != 0 && !MapRange(at, length, unused))
                return "CLI directory outside the sections";
        }
        return nullptr;
    }

    // The metadata root and its stream headers.
    const char* CheckMetadataRoot()
    {
        const size_t root = m_Metadata;
        const size_t end = root + m_MetadataSize;
        if (U32(root) != 0x424A5342)
            return "no metadata signature";
        // The stream count sits behind the version text, so this length must be bounded before
        // anything after it is read. With a length of 12 the count is at root + 30 and the first
        // stream header at root + 32.
        const uint32_t versionLength = U32(root + 12);
        if (versionLength > 256 || versionLength % 4 != 0 || 16 + uint64_t(versionLength) + 4 > m_MetadataSize)
            return "bad metadata version length";
        size_t at = root + 16 + versionLength;
        const uint16_t streamCount = U16(at + 2);
        at += 4;
        for (uint16_t i = 0; i < streamCount; ++i)
        {
            // A header is an offset, a size and at least four bytes of name. The test at the end
            // of the loop keeps at from passing end, so the subtraction cannot wrap.
            if (end - at < 8 + 4)
                return "stream header past the metadata";
            const uint32_t offset = U32(at);
            const uint32_t size = U32(at + 4);
            const char* name = reinterpret_cast<const char*>(m_Data + at + 8);
            // strnlen stops after the room that is left and returns room itself when it meets no
            // terminator. The name is therefore known to end inside the metadata before strcmp
            // sees it.
            const size_t room = std::min<size_t>(end - at - 8, 32);
            const size_t nameLength = strnlen(name, room);
            if (nameLength == room)
                return "stream name unterminated";
            if (uint64_t(offset) + size > m_MetadataSize)
                return "stream past the metadata";
            if (size % 4 != 0)
                return "stream size not a multiple of four";
            // Stays null for a stream of another name, which has passed the tests above and is
            // otherwise ignored.
            Heap* heap = nullptr;
            if (strcmp(name, "#~") == 0 || strcmp(name, "#-") == 0)
                heap = &m_Tables;
            else if (strcmp(name, "#Strings") == 0)
                heap = &m_Strings;
            else if (strcmp(name, "#US") == 0)
                heap = &m_UserStrings;
            else if (strcmp(name, "#GUID") == 0)
                heap = &m_Guids;
            else if (strcmp(name, "#Blob") == 0)
                heap = &m_Blobs;
            if (heap != nullptr)
            {
                // "#~" and "#-" share m_Tables, so an image with both is refused as well.
                if (heap->present)
                    return "stream present twice";
                *heap = Heap{root + offset, size, true};
            }
            // The name takes its terminator and padding up to a multiple of four: "#~" occupies 4
            // bytes and "#Strings" 12.
            at += 8 + ((nameLength + 1 + 3) & ~size_t(3));
            if (at > end)
                return "stream header past the metadata";
        }
        // The heaps may be absent. CheckColumn then refuses any index into a missing string or
        // blob heap, and accepts only 0 as a guid index.
        if (!m_Tables.present)
            return "no table stream";
        return nullptr;
    }

    // The string heap starts and ends with a NUL (so that every index finds
    // its terminator); the blob heaps start with the empty blob, and every
    // user string's length prefix lies inside its heap.
    const char* CheckHeaps()
    {
        if (m_Strings.size != 0 &&
            (m_Data[m_Strings.offset] != 0 || m_Data[m_Strings.offset + m_Strings.size - 1] != 0))
            return "string heap not terminated";
        if (m_Blobs.size != 0 && m_Data[m_Blobs.offset] != 0)
            return "blob heap without its empty blob";
        if (m_UserStrings.size != 0 && m_Data[m_UserStrings.offset] != 0)
            return "user string heap without its empty string";
        // One flag for each byte of the heap, set where a string starts. CheckCode uses it to
        // refuse an ldstr token that points into the middle of a string.
        m_UserStringStarts.assign(m_UserStrings.size, false);
        const size_t end = m_UserStrings.offset + m_UserStrings.size;
        for (size_t at = m_UserStrings.offset; at < end;)
        {
            uint32_t length = 0;
            uint32_t prefix = 0;
            // The prefix is at most end - at, so the subtraction cannot wrap. Each round moves on
            // by at least the prefix byte, so the loop ends, and zero padding at the end of the
            // heap reads as empty strings. A string of two units has the length 2 * 2 + 1 = 5,
            // which is why a length other than zero must be odd.
            if (!ReadCompressed(m_Data, at, end, length, prefix) || length > end - at - prefix)
                return "user string past its heap";
            // A string of UTF-16 units and its final flag byte.
            if (length != 0 && length % 2 != 1)
                return "user string of a bad length";
            m_UserStringStarts[at - m_UserStrings.offset] = true;
            at += prefix + length;
        }
        return nullptr;
    }

    // The table stream's header, row counts and the size of its rows.
    const char* CheckTableStream()
    {
        if (m_Tables.size < 24)
            return "table stream too short";
        const size_t header = m_Tables.offset;
        // Bits 0, 1 and 2 select 4-byte indexes into the string, guid and blob heaps; a clear bit
        // means 2-byte ones.
        const uint8_t heapSizes = m_Data[header + 6];
        m_StringWidth = (heapSizes & 0x01) ? 4 : 2;
        m_GuidWidth = (heapSizes & 0x02) ? 4 : 2;
        m_BlobWidth = (heapSizes & 0x04) ? 4 : 2;
        // One bit for each table that is present. A table beyond kTableCount has no schema, so its
        // row size would be unknown and the tables behind it could not be located.
        const uint64_t valid = uint64_t(U32(header + 8)) | (uint64_t(U32(header + 12)) << 32);
        if (valid >> kTableCount != 0)
            return "unknown table";
        size_t at = header + 24;
        const size_t end = header + m_Tables.size;
        // The stream stores counts just for the tables that are present, in table order. The
        // others keep their initial 0.
        for (int table = 0; table < kTableCount; ++table)
        {
            if ((valid & (uint64_t(1) << table)) == 0)
                continue;
            if (end - at < 4)
                return "row counts past the table stream";
            m_Rows[table] = U32(at);
            // A token holds its row in the low 24 bits, so no token could name a higher row.
            if (m_Rows[table] > 0xFFFFFF)
                return "too many rows";
            at += 4;
        }
        if (m_Rows[kModule] != 1)
            return "not one module row";
        if (m_Rows[kAssembly] > 1)
            return "more than one assembly row";
        uint64_t total = 0;
        // This needs a second pass, because the width of an index column depends on the row counts
        // of other tables, including ones with higher numbers. The tables lie back to back in
        // table order, and an absent one adds 0 bytes.
        for (int table = 0; table < kTableCount; ++table)
        {
            m_RowSizes[table] = RowSize(table);
            // These offsets may be used only once the total has passed the test below.
            m_TableOffsets[table] = at + size_t(total);
            total += uint64_t(m_RowSizes[table]) * m_Rows[table];
        }
        if (total > end - at)
            return "tables past the table stream";
        return nullptr;
    }

    // With 65535 rows the highest row number still fits 16 bits; from 65536 rows on the index
    // takes 4 bytes.
    uint32_t IndexWidth(uint8_t table) const { return m_Rows[table] < 0x10000 ? 2 : 4; }
    uint32_t CodedWidth(uint8_t coding) const
    {
        const Coding& code = kCodings[coding];
        uint32_t most = 0;
        for (int i = 0; i < code.tableCount; ++i)
            if (code.tables[i] != kNoTable)
                most = std::max(most, m_Rows[code.tables[i]]);
        // The tag uses up part of the 16 bits. For kTypeDefOrRef its two bits leave 14, so 16383
        // rows still give 2 bytes and 16384 give 4. The largest table of the coding decides, since
        // one width has to serve every tag.
        return most < (1u << (16 - code.tagBits)) ? 2 : 4;
    }
    uint32_t ColumnWidth(const Column& column) const
    {
        switch (column.kind)
        {
        case kU16:
            return 2;
        case kU32:
            return 4;
        case kString:
            return m_StringWidth;
        case kGuid:
            return m_GuidWidth;
        case kBlob:
            return m_BlobWidth;
        case kIndex:
        case kList:
            return IndexWidth(column.target);
        case kCoded:
        case kCodedOrNull:
            return CodedWidth(column.target);
        case kEnd:
            break;
        }
        return 0;
    }
    uint32_t RowSize(int table) const
    {
        uint32_t size = 0;
        // Summing all ten columns works because those past the end of the schema have width 0. A
        // TypeDef row with narrow indexes takes 4 + 5 * 2 = 14 bytes.
        for (const Column& column : kSchemas[table])
            size += ColumnWidth(column);
        return size;
    }
    uint32_t Read(size_t offset, uint32_t width) const { return width == 2 ? U16(offset) : U32(offset); }

    bool BlobInHeap(uint32_t index) const
    {
        // Both the length prefix and the bytes it announces must lie in the heap. BlobCursor
        // builds on this result when it reads the same index later.
        if (index >= m_Blobs.size)
            return false;
        uint32_t length = 0;
        uint32_t prefix = 0;
        const size_t end = m_Blobs.offset + m_Blobs.size;
        const size_t at = m_Blobs.offset + index;
        return ReadCompressed(m_Data, at, end, length, prefix) && length <= end - at - prefix;
    }

    // Judges one value by the rule of its column and returns null when it fits. The row counts
    // from 0 and matters only to lists, which compare themselves with the row above.
    const char* CheckColumn(int table, int columnIndex, uint32_t value, uint32_t row) const
    {
        const Column& column = kSchemas[table][columnIndex];
        switch (column.kind)
        {
        case kString:
            return value < m_Strings.size ? nullptr : "string index out of range";
        case kGuid:
            // A guid index counts 16-byte entries from 1, and 0 means none, so a heap of 32 bytes
            // allows 0 to 2.
            return value <= m_Guids.size / 16 ? nullptr : "guid index out of range";
        case kBlob:
            return BlobInHeap(value) ? nullptr : "blob index out of range";
        case kIndex:
            return value >= 1 && value <= m_Rows[column.target] ? nullptr : "table index out of range";
        case kList:
        {
            const uint8_t pointer = PointerTableOf(column.target);
            // While the pointer table has rows, the list runs over those rows and not over the
            // target's own.
            const uint32_t rows = pointer != kNoTable && m_Rows[pointer] != 0 ? m_Rows[pointer] : m_Rows[column.target];
            // One past the last row is the start of an empty run: with 5 rows the values 1 to 6
            // are accepted. The sum is made in 64 bits.
            if (value < 1 || value > uint64_t(rows) + 1)
                return "list index out of range";
            // Runs follow one another: a list never starts before the one of
            // the row above.
            if (row > 0 && Read(ColumnOffset(table, row - 1, columnIndex), ColumnWidth(column)) > value)
                return "list runs out of order";
            return nullptr;
        }
        case kCoded:
        case kCodedOrNull:
        {
            const Coding& code = kCodings[column.target];
            const uint32_t tag = value & ((1u << code.tagBits) - 1);
            const uint32_t index = value >> code.tagBits;
            // Has to come before the table is used below, because kNoTable is no valid index into
            // m_Rows.
            if (tag >= code.tableCount || code.tables[tag] == kNoTable)
                return "coded index of no table";
            if (index == 0 && column.kind == kCoded)
                return "coded index null";
            return index <= m_Rows[code.tables[tag]] ? nullptr : "coded index out of range";
        }
        default:
            return nullptr;
        }
    }

    // Every column of every row.
    const char* CheckRows()
    {
        for (int table = 0; table < kTableCount; ++table)
        {
            for (uint32_t row = 0; row < m_Rows[table]; ++row)
            {
                size_t at = m_TableOffsets[table] + size_t(row) * m_RowSizes[table];
                for (int column = 0; column < kMaxColumns && kSchemas[table][column].kind != kEnd; ++column)
                {
                    const uint32_t width = ColumnWidth(kSchemas[table][column]);
                    if (const char* fault = CheckColumn(table, column, Read(at, width), row))
                        return fault;
                    at += width;
                }
            }
        }
        // A token has its table in the top byte and its row below, so 0x06000001 is the first
        // MethodDef row. Zero means that the image has no entry point.
        const uint32_t entryTable = m_EntryPoint >> 24;
        const uint32_t entryRow = m_EntryPoint & 0xFFFFFF;
        if (m_EntryPoint != 0 &&
            !((entryTable == kMethodDef || entryTable == kFile) && entryRow >= 1 && entryRow <= m_Rows[entryTable]))
            return "bad entry point";
        return nullptr;
    }

    // The offset of a column of a row.
    size_t ColumnOffset(int table, uint32_t row, int column) const
    {
        // The row counts from 0 here, while indexes and tokens stored in the image count from 1.
        // Callers that start from a token therefore subtract 1.
        size_t at = m_TableOffsets[table] + size_t(row) * m_RowSizes[table];
        for (int i = 0; i < column; ++i)
            at += ColumnWidth(kSchemas[table][i]);
        return at;
    }

    bool TokenInRange(uint32_t token) const
    {
        const uint32_t table = token >> 24;
        const uint32_t row = token & 0xFFFFFF;
        // The switch admits known tables only, which also keeps a top byte of up to 0xFF from
        // indexing past m_Rows. Row 0, the null token, fails.
        switch (table)
        {
        case kTypeRef:
        case kTypeDef:
        case kField:
        case kMethodDef:
        case kMemberRef:
        case kStandAloneSig:
        case kTypeSpec:
        case kMethodSpec:
            return row >= 1 && row <= m_Rows[table];
        default:
            return false;
        }
    }

    bool InstructionTokenFits(Operand operand, uint32_t token) const
    {
        const uint32_t table = token >> 24;
        const bool type = table == kTypeDef || table == kTypeRef || table == kTypeSpec;
        // A MemberRef row can stand for a field or a method, so it counts as both here.
        const bool field = table == kField || table == kMemberRef;
        const bool method = table == kMethodDef || table == kMemberRef || table == kMethodSpec;
        bool fits = false;
        switch (operand)
        {
        case kMethodToken:
            fits = method;
            break;
        case kSignatureToken:
            // TokenInRange must come before ColumnValue, which reads whatever row it is given. A
            // first byte below 0x06 is a method's calling convention, while 0x06 begins a field
            // signature and 0x07 the signature of local variables.
            fits = table == kStandAloneSig && TokenInRange(token) &&
                   FirstByte(ColumnValue(kStandAloneSig, (token & 0xFFFFFF) - 1, 0)) < 0x06;
            break;
        case kFieldToken:
            fits = field;
            break;
        case kTypeToken:
            fits = type;
            break;
        // Serves kAnyToken, the operand of ldtoken.
        default:
            fits = type || field || method;
            break;
        }
        return fits && TokenInRange(token);
    }

    // Signatures (a cursor over one blob's bytes). Modifiers, by-reference,
    // pinned and sentinel marks are taken before any type, as the runtime's
    // type reader takes them; nesting is bounded.
    struct Cursor
    {
        // Both are offsets in the image, with end one past the blob's last byte. The readers below
        // advance at, so a cursor can be used for one pass.
        size_t at;
        size_t end;
    };
    // Limits the recursion of Type and MethodSignature, so that a blob with very deep nesting
    // fails instead of using up the stack.
    static constexpr int kMaxSignatureDepth = 64;

    Cursor BlobCursor(uint32_t index) const
    {
        uint32_t length = 0;
        uint32_t prefix = 0;
        const size_t at = m_Blobs.offset + index;
        // The result can be ignored because CheckRows has already put the blob columns through
        // BlobInHeap. Pass only an index that comes from a checked column.
        ReadCompressed(m_Data, at, m_Blobs.offset + m_Blobs.size, length, prefix);
        return {at + prefix, at + prefix + length};
    }
    uint32_t ColumnValue(int table, uint32_t row, int column) const
    {
        return Read(ColumnOffset(table, row, column), ColumnWidth(kSchemas[table][column]));
    }
    bool Byte(Cursor& cursor, uint8_t& value) const
    {
        if (cursor.at >= cursor.end)
            return false;
        value = m_Data[cursor.at++];
        return true;
    }
    bool Number(Cursor& cursor, uint32_t& value) const
    {
        uint32_t length = 0;
        if (!ReadCompressed(m_Data, cursor.at, cursor.end, value, length))
            return false;
        cursor.at += length;
        return true;
    }
    bool TypeDefOrRefToken(Cursor& cursor) const
    {
        uint32_t value = 0;
        if (!Number(cursor, value))
            return false;
        // Same order as the tags of kTypeDefOrRef. The byte 0x49, for example, has tag 1 and row
        // 0x49 >> 2 = 18, a TypeRef. Tag 3 is refused before it can index this array.
        constexpr uint8_t kTables[3] = {kTypeDef, kTypeRef, kTypeSpec};
        const uint32_t tag = value & 3;
        const uint32_t row = value >> 2;
        return tag < 3 && row >= 1 && row <= m_Rows[kTables[tag]];
    }
    bool Types(Cursor& cursor, uint32_t count, int depth) const
    {
        // Each type takes at least one byte, so a count larger than the blob can hold fails as
        // soon as the bytes run out.
        for (uint32_t i = 0; i < count; ++i)
            if (!Type(cursor, depth))
                return false;
        return true;
    }
    // A type; void only where the caller allows it (a return type, a
    // pointer's target): the runtime's calling code has no place for a void
    // parameter.
    bool Type(Cursor& cursor, int depth, bool voidAllowed = false) const
    {
        uint8_t element = 0;
        if (depth > kMaxSignatureDepth || !Byte(cursor, element))
            return false;
        uint32_t number = 0;
        switch (element)
        {
        case 0x01: // void
            return voidAllowed;
        case 0x02: // the primitives and string
        case 0x03:
        case 0x04:
        case 0x05:
        case 0x06:
        case 0x07:
        case 0x08:
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x0E:
        case 0x16: // typed reference
        case 0x18: // native int
        case 0x19: // native unsigned int
        case 0x1C: // object
            return true;
        case 0x0F: // pointer
            return Type(cursor, depth + 1, true);
        case 0x10: // by reference
        case 0x1D: // single-dimensional array
        case 0x41: // sentinel
        case 0x45: // pinned
            // voidAllowed is not passed on, so void is refused as an array's element and behind
            // these marks. The modifiers below do pass it on, which keeps a modified void valid as
            // a return type.
            return Type(cursor, depth + 1);
        case 0x1F: // required and optional modifiers
        case 0x20:
            return TypeDefOrRefToken(cursor) && Type(cursor, depth + 1, voidAllowed);
        case 0x11: // value type, class
        case 0x12:
            return TypeDefOrRefToken(cursor);
        case 0x13: // generic parameters of the type and of the method
        case 0x1E:
            return Number(cursor, number);
        case 0x14: // array: element type, rank, sizes and lower bounds
        {
            // The bytes 14 08 02 00 00 (hex), for example, describe a 32-bit integer array of rank
            // 2 that states no sizes and no lower bounds.
            uint32_t rank = 0;
            if (!Type(cursor, depth + 1) || !Number(cursor, rank) || !Number(cursor, number))
                return false;
            // The sizes and bounds are read just to move the cursor over them; their values are
            // dropped.
            uint32_t bound = 0;
            for (uint32_t i = 0; i < number; ++i)
                if (!Number(cursor, bound))
                    return false;
            if (!Number(cursor, number))
                return false;
            for (uint32_t i = 0; i < number; ++i)
                if (!Number(cursor, bound))
                    return false;
            return true;
        }
        case 0x15: // generic instance
        {
            // The byte after 0x15 says whether the generic type is a class or a value type, then
            // come its token, the argument count and the arguments. So 15 12 08 01 0E (hex) is the
            // class in TypeDef row 2 with one string argument.
            uint8_t kind = 0;
            return Byte(cursor, kind) && (kind == 0x11 || kind == 0x12) && TypeDefOrRefToken(cursor) &&
                   Number(cursor, number) && number >= 1 && Types(cursor, number, depth + 1);
        }
        case 0x1B: // function pointer
            return MethodSignature(cursor, depth + 1);
        default:
            return false;
        }
    }
    // A method's signature: calling convention, generic parameter count,
    // parameter count, return type and parameters.
    bool MethodSignature(Cursor& cursor, int depth) const
    {
        uint8_t flags = 0;
        uint32_t count = 0;
        // The low four bits are the calling convention and 0x10 marks a generic method. The bytes
        // 00 01 01 0E (hex), for example, read as the default convention, one parameter, a void
        // return and a string parameter.
        if (!Byte(cursor, flags) || (flags & 0x0F) > 5)
            return false;
        // The generic parameter count is read to move past it, and the parameter count then
        // overwrites it.
        if ((flags & 0x10) && !Number(cursor, count))
            return false;
        return Number(cursor, count) && Type(cursor, depth, true) && Types(cursor, count, depth);
    }
    bool FieldSignature(Cursor& cursor) const
    {
        uint8_t kind = 0;
        return Byte(cursor, kind) && kind == 0x06 && Type(cursor, 0);
    }
    uint8_t FirstByte(uint32_t blob) const
    {
        const Cursor cursor = BlobCursor(blob);
        // An empty blob gives 0, which looks like a method's calling convention. CheckSignatures
        // has refused empty stand-alone signatures by the time a method body asks for this byte.
        return cursor.at < cursor.end ? m_Data[cursor.at] : 0;
    }

    // Whether following next (a type row to the type it names, 0 for none)
    // from every type reaches an end: the runtime walks base types and
    // enclosing types without guarding against a loop.
    static bool ChainsEnd(const std::vector<uint32_t>& next)
    {
        // 0 unvisited, 1 on the current path, 2 known to end.
        std::vector<uint8_t> state(next.size(), 0);
        std::vector<uint32_t> path;
        for (uint32_t start = 1; start < next.size(); ++start)
        {
            uint32_t at = start;
            // Each type is entered once, so the work grows linearly with the number of types. For
            // the links 1 to 2 and 2 to 1, the walk marks both and arrives at 1 again while it is
            // on the current path, which is a loop. A walk that meets a type in state 2 stops
            // there, since the rest is known to end.
            while (at != 0 && state[at] == 0)
            {
                state[at] = 1;
                path.push_back(at);
                at = next[at];
            }
            if (at != 0 && state[at] == 1)
                return false;
            for (uint32_t visited : path)
                state[visited] = 2;
            path.clear();
        }
        return true;
    }

    const char* CheckTypeChains() const
    {
        const uint32_t types = m_Rows[kTypeDef];
        // Entry 0 stands for no type, so the one-based rows stored in the tables can be used as
        // they are.
        std::vector<uint32_t> next(size_t(types) + 1, 0);
        const uint32_t tagBits = kCodings[kTypeDefOrRef].tagBits;
        for (uint32_t row = 0; row < types; ++row)
        {
            const uint32_t extends = ColumnValue(kTypeDef, row, 3);
            // Tag 0 is kTypeDef, a base in this same table: 0x0C gives row 3. A null base gives
            // row 0, and a base under another tag leaves the entry at 0, so both end the chain.
            if ((extends & ((1u << tagBits) - 1)) == 0)
                next[row + 1] = extends >> tagBits;
        }
        if (!ChainsEnd(next))
            return "type derives from itself";
        // The array is used again for the enclosing types, so the base links must go first or the
        // two relations would mix.
        std::fill(next.begin(), next.end(), 0);
        // Both columns are kIndex columns that target TypeDef. CheckRows has held them to 1 up to
        // the number of types, which keeps these accesses inside next.
        for (uint32_t row = 0; row < m_Rows[kNestedClass]; ++row)
            next[ColumnValue(kNestedClass, row, 0)] = ColumnValue(kNestedClass, row, 1);
        if (!ChainsEnd(next))
            return "type nested in itself";
        return nullptr;
    }

    // Every signature the tables hold.
    const char* CheckSignatures() const
    {
        for (uint32_t row = 0; row < m_Rows[kField]; ++row)
            if (Cursor c = BlobCursor(ColumnValue(kField, row, 2)); !FieldSignature(c))
                return "bad field signature";
        for (uint32_t row = 0; row < m_Rows[kMethodDef]; ++row)
            if (Cursor c = BlobCursor(ColumnValue(kMethodDef, row, 4)); !MethodSignature(c, 0))
                return "bad method signature";
        for (uint32_t row = 0; row < m_Rows[kMemberRef]; ++row)
        {
            const uint32_t blob = ColumnValue(kMemberRef, row, 2);
            Cursor c = BlobCursor(blob);
            // This table mixes fields and methods. A first byte of 0x06 selects the field form,
            // and everything else has to read as a method signature.
            if (!(FirstByte(blob) == 0x06 ? FieldSignature(c) : MethodSignature(c, 0)))
                return "bad member signature";
        }
        for (uint32_t row = 0; row < m_Rows[kStandAloneSig]; ++row)
        {
            const uint32_t blob = ColumnValue(kStandAloneSig, row, 0);
            Cursor c = BlobCursor(blob);
            uint32_t count = 0;
            const uint8_t kind = FirstByte(blob);
            // For local variables c.at++ steps over the kind byte, which FirstByte has only peeked
            // at. The other two readers take that byte themselves, so they must get the cursor
            // untouched.
            const bool sound = kind == 0x07   ? c.at++ < c.end && Number(c, count) && Types(c, count, 0)
                               : kind == 0x06 ? FieldSignature(c)
                                              : MethodSignature(c, 0);
            if (!sound)
                return "bad stand-alone signature";
        }
        for (uint32_t row = 0; row < m_Rows[kProperty]; ++row)
        {
            Cursor c = BlobCursor(ColumnValue(kProperty, row, 2));
            uint8_t flags = 0;
            uint32_t count = 0;
            // One more type than the count, because the property's own type comes before its index
            // parameters. A compressed number is at most 0x1FFFFFFF, so adding 1 cannot wrap.
            if (!Byte(c, flags) || (flags & 0x0F) != 0x08 || !Number(c, count) || !Types(c, count + 1, 0))
                return "bad property signature";
        }
        for (uint32_t row = 0; row < m_Rows[kTypeSpec]; ++row)
            if (Cursor c = BlobCursor(ColumnValue(kTypeSpec, row, 0)); !Type(c, 0))
                return "bad type specification";
        for (uint32_t row = 0; row < m_Rows[kMethodSpec]; ++row)
        {
            Cursor c = BlobCursor(ColumnValue(kMethodSpec, row, 1));
            uint8_t kind = 0;
            uint32_t count = 0;
            // The instantiation starts with 0x0A and must supply at least one type argument.
            if (!Byte(c, kind) || kind != 0x0A || !Number(c, count) || count == 0 || !Types(c, count, 0))
                return "bad method instantiation";
        }
        return nullptr;
    }

    // A method body: its tiny or fat header, its IL and the exception
    // clauses of its extra sections, all inside the section it lies in.
    const char* CheckMethodBody(uint32_t rva)
    {
        size_t at = 0;
        size_t end = 0;
        // One byte is enough to find the section. Everything read after it is measured against
        // end, where that section's raw data stops.
        if (!MapRange(rva, 1, at, &end))
            return "method body outside the sections";
        const uint8_t first = m_Data[at];
        size_t code = 0;
        uint32_t codeSize = 0;
        bool moreSections = false;
        // A tiny header is a single byte with the code size in its upper six bits: 0x1A has the
        // low bits 10 and a size of 0x1A >> 2 = 6. It has no local variables and no extra
        // sections.
        if ((first & 3) == 2)
        {
            code = at + 1;
            codeSize = first >> 2;
        }
        else if ((first & 3) == 3)
        {
            if (end - at < 12)
                return "method header past its section";
            const uint16_t flags = U16(at);
            // The top four bits give the header's size in units of four bytes, so 3 stands for the
            // 12 bytes tested above.
            if ((flags >> 12) != 3)
                return "bad method header size";
            moreSections = (flags & 0x08) != 0;
            codeSize = U32(at + 4);
            const uint32_t locals = U32(at + 8);
            // Zero means no local variables. Otherwise the token's table and row are tested before
            // its signature is read, and 0x07 is the mark of a local variable signature.
            if (locals != 0 && !((locals >> 24) == kStandAloneSig && TokenInRange(locals) &&
                                 FirstByte(ColumnValue(kStandAloneSig, (locals & 0xFFFFFF) - 1, 0)) == 0x07))
                return "bad local signature token";
            code = at + 12;
        }
        else
            return "bad method header";
        // Must come before CheckCode, which trusts codeSize and reads up to that point.
        if (codeSize > end - code)
            return "method code past its section";
        if (const char* fault = CheckCode(code, codeSize))
            return fault;
        size_t section = code + codeSize;
        while (moreSections)
        {
            // A section begins at the next multiple of four: after code that ends at 0x2065 it is
            // at 0x2068. The rounding can go past end, so that is tested before the subtraction.
            section = (section + 3) & ~size_t(3);
            if (section > end || end - section < 4)
                return "method data section past its section";
            const uint8_t kind = m_Data[section];
            const bool fat = (kind & 0x40) != 0;
            // The length takes 24 bits in a fat section and 8 in a small one, and it includes the
            // four header bytes.
            const uint32_t length =
                fat ? uint32_t(m_Data[section + 1]) | (m_Data[section + 2] << 8) | (m_Data[section + 3] << 16)
                    : m_Data[section + 1];
            if (length < 4 || length > end - section)
                return "bad method data section size";
            // Bit 0 marks a table of exception clauses. Sections of another kind are stepped over
            // by their length.
            if (kind & 0x01)
            {
                const uint32_t clauseSize = fat ? 24 : 12;
                // The division drops the four header bytes: two small clauses make 4 + 24 = 28 and
                // 28 / 12 = 2, and two fat ones make 4 + 48 = 52 and 52 / 24 = 2.
                const uint32_t count = length / clauseSize;
                if (uint64_t(count) * clauseSize > end - section - 4)
                    return "exception clauses past their section";
                for (uint32_t i = 0; i < count; ++i)
                    if (const char* fault = CheckClause(section + 4 + size_t(i) * clauseSize, fat, codeSize))
                        return fault;
            }
            // The length is at least 4, so after the step and the rounding each pass is at least
            // four bytes further on and the loop ends. A small section of 16 bytes moves on by 14,
            // and the rounding brings that back to 16.
            moreSections = (kind & 0x80) != 0;
            // The runtime steps from a small section's length byte, a fat
            // one's end of header: the next section starts there, aligned.
            section += fat ? length : length - 2;
        }
        return nullptr;
    }

    const char* CheckClause(size_t at, bool fat, uint32_t codeSize) const
    {
        // A small clause packs its fields into 2, 2, 1, 2, 1 and 4 bytes, 12 in all. A fat one
        // gives each of the six fields 4 bytes.
        const uint32_t flags = fat ? U32(at) : U16(at);
        const uint64_t tryOffset = fat ? U32(at + 4) : U16(at + 2);
        const uint64_t tryLength = fat ? U32(at + 8) : m_Data[at + 4];
        const uint64_t handlerOffset = fat ? U32(at + 12) : U16(at + 5);
        const uint64_t handlerLength = fat ? U32(at + 16) : m_Data[at + 7];
        const uint32_t classOrFilter = U32(at + (fat ? 20 : 8));
        // The fields are widened to 64 bits so that the sums cannot wrap. A range may end at
        // codeSize, which CheckCode also marks as a start. m_Starts must still belong to this
        // method, so CheckCode has to run before the clauses are checked.
        if (tryOffset + tryLength > codeSize || handlerOffset + handlerLength > codeSize ||
            !IsInstruction(int64_t(tryOffset)) || !IsInstruction(int64_t(tryOffset + tryLength)) ||
            !IsInstruction(int64_t(handlerOffset)) || !IsInstruction(int64_t(handlerOffset + handlerLength)))
            return "exception clause outside its code";
        // The last field is a type token in a typed clause (flags 0) and an IL offset in a filter
        // clause (flags 1). With other flags it is not looked at.
        if (flags == 0 && classOrFilter != 0)
        {
            const uint32_t table = classOrFilter >> 24;
            if ((table != kTypeDef && table != kTypeRef && table != kTypeSpec) || !TokenInRange(classOrFilter))
                return "bad exception class token";
        }
        else if (flags == 1 && (classOrFilter >= codeSize || !IsInstruction(classOrFilter)))
            return "exception filter outside its code";
        return nullptr;
    }

    // Walks the IL: every instruction is known and whole, every token it
    // names is a row of a table or a user string, and every branch lands on
    // an instruction of the same code (the runtime's compiler follows
    // branches unchecked). Leaves the instruction starts in m_Starts.
    const char* CheckCode(size_t code, uint32_t codeSize)
    {
        const size_t end = code + codeSize;
        // One entry more than there are code bytes, so that the offset just past the code has a
        // flag too.
        m_Starts.assign(size_t(codeSize) + 1, false);
        m_Targets.clear();
        for (size_t at = code; at < end;)
        {
            // Set before the 0xFE prefix is skipped, so a branch to the second byte of a prefixed
            // instruction finds no start there.
            m_Starts[at - code] = true;
            Operand operand = kOpcodes.single[m_Data[at]];
            if (m_Data[at] == 0xFE)
            {
                if (end - at < 2)
                    return "instruction past its code";
                operand = kOpcodes.prefixed[m_Data[at + 1]];
                ++at;
            }
            ++at;
            size_t operandSize = 0;
            switch (operand)
            {
            case kBad:
                return "unknown instruction";
            case kNone:
                break;
            case kByte:
            case kShortBranch:
                operandSize = 1;
                break;
            case kWord:
                operandSize = 2;
                break;
            case kDword:
            case kBranch:
            case kMethodToken:
            case kSignatureToken:
            case kFieldToken:
            case kTypeToken:
            case kAnyToken:
            case kStringToken:
                operandSize = 4;
                break;
            case kQword:
                operandSize = 8;
                break;
            case kSwitch:
                if (end - at < 4)
                    return "instruction past its code";
                // The count is widened before it is multiplied. A switch with 3 targets has an
                // operand of 4 + 3 * 4 = 16 bytes, and the test below then makes sure that the
                // whole table lies in the code.
                operandSize = 4 + uint64_t(U32(at)) * 4;
                break;
            }
            if (operandSize > end - at)
                return "instruction past its code";
            if (operand >= kMethodToken && operand <= kAnyToken && !InstructionTokenFits(operand, U32(at)))
                return "instruction token out of range";
            if (operand == kStringToken)
            {
                const uint32_t token = U32(at);
                const uint32_t offset = token & 0xFFFFFF;
                // The top byte 0x70 marks a user string token and the rest is an offset into that
                // heap. The range test has to come before the lookup of the flag.
                if ((token >> 24) != 0x70 || offset >= m_UserStrings.size || !m_UserStringStarts[offset])
                    return "user string token out of range";
            }
            // Branch offsets count from the following instruction. At offset 0 the bytes 2B FE
            // (hex) have next = 2 and a distance of -2, so they branch to themselves. For a
            // switch, next lies behind its whole table of offsets.
            const int64_t next = int64_t(at + operandSize - code);
            if (operand == kShortBranch)
                m_Targets.push_back(next + int8_t(m_Data[at]));
            else if (operand == kBranch)
                m_Targets.push_back(next + int32_t(U32(at)));
            else if (operand == kSwitch)
                for (uint32_t i = 0; i < U32(at); ++i)
                    m_Targets.push_back(next + int32_t(U32(at + 4 + size_t(i) * 4)));
            at += operandSize;
        }
        // The end counts as a start for the sake of exception ranges, but the loop below refuses
        // it as a branch target because no instruction is there. Targets are tested only after the
        // walk, since a forward branch names an instruction that has not been reached yet.
        m_Starts[codeSize] = true;
        for (int64_t target : m_Targets)
            if (!IsInstruction(target) || target == int64_t(codeSize))
                return "branch outside its code";
        return nullptr;
    }
    bool IsInstruction(int64_t offset) const
    {
        // The offset is signed, so a backward branch to before the code arrives here as a negative
        // number and is refused.
        return offset >= 0 && uint64_t(offset) < m_Starts.size() && m_Starts[size_t(offset)];
    }

    const char* CheckMethodBodies()
    {
        for (uint32_t row = 0; row < m_Rows[kMethodDef]; ++row)
        {
            // Column 0 of a MethodDef row is its RVA. It is zero for a method without a body in
            // the image, such as an abstract one.
            const uint32_t rva = U32(ColumnOffset(kMethodDef, row, 0));
            if (rva != 0)
                if (const char* fault = CheckMethodBody(rva))
                    return fault;
        }
        return nullptr;
    }

    // Field data and the manifest resources stored in this file.
    const char* CheckOtherRvas() const
    {
        for (uint32_t row = 0; row < m_Rows[kFieldRVA]; ++row)
        {
            size_t unused = 0;
            if (!MapRange(U32(ColumnOffset(kFieldRVA, row, 0)), 1, unused))
                return "field data outside the sections";
        }
        for (uint32_t row = 0; row < m_Rows[kManifestResource]; ++row)
        {
            const uint32_t offset = U32(ColumnOffset(kManifestResource, row, 0));
            const uint32_t implementation = Read(ColumnOffset(kManifestResource, row, 3), CodedWidth(kImplementation));
            // A row other than 0 says that the resource is kept elsewhere, so its offset does not
            // refer to this image.
            if (implementation >> kCodings[kImplementation].tagBits != 0)
                continue;
            // A resource is a four-byte length followed by its data. With 100 bytes of resources
            // and an offset of 40, the length may be at most 100 - 40 - 4 = 56. The first test
            // must pass before the length can be read and the subtraction made.
            if (uint64_t(offset) + 4 > m_ResourcesSize ||
                U32(m_Resources + offset) > m_ResourcesSize - uint64_t(offset) - 4)
                return "resource outside the resources";
        }
        return nullptr;
    }

    // Borrowed from the caller and not freed here.
    const uint8_t* m_Data;
    size_t m_Size;
    std::vector<Section> m_Sections;
    size_t m_CliDirectory = 0;
    size_t m_Metadata = 0;
    uint32_t m_MetadataSize = 0;
    uint32_t m_EntryPoint = 0;
    uint32_t m_ResourcesRva = 0;
    uint32_t m_ResourcesSize = 0;
    // File offset of the resources, set only when m_ResourcesSize is not zero.
    size_t m_Resources = 0;
    Heap m_Tables;
    Heap m_Strings;
    Heap m_UserStrings;
    Heap m_Guids;
    Heap m_Blobs;
    std::vector<bool> m_UserStringStarts;
    std::vector<bool> m_Starts; // of the method's code being checked, and its end
    // Branch targets of the same code as offsets from its start, which may be negative or too
    // large until they are tested.
    std::vector<int64_t> m_Targets;
    uint32_t m_StringWidth = 2;
    uint32_t m_GuidWidth = 2;
    uint32_t m_BlobWidth = 2;
    // Row counts by table number, with 0 for an absent table. The index widths and the range tests
    // are derived from them.
    uint32_t m_Rows[kTableCount] = {};
    uint32_t m_RowSizes[kTableCount] = {};
    // Offsets in the image, not in the table stream.
    size_t m_TableOffsets[kTableCount] = {};
};
} // namespace

const char* FindAssemblyImageFault(const uint8_t* data, size_t size)
{
    if (data == nullptr)
        return "no image";
    return ImageChecker(data, size).Run();
}

bool ListAssemblyTypeNames(const uint8_t* data, size_t size, std::vector<std::string>& names)
{
    if (data == nullptr)
        return false;
    ImageChecker checker(data, size);
    // The names are left untouched on failure. On success the types are appended to what the
    // vector already holds.
    if (checker.Run() != nullptr)
        return false;
    checker.ListTypeNames(names);
    return true;
}

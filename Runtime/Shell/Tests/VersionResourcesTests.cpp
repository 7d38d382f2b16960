/*
 * Checks the reader for version blocks kept in a section of an ELF file. Block collects named
 * entries and encodes them, ElfWith wraps the bytes in a small ELF file, and the fixture writes
 * that file to a temporary folder where VersionResource opens it by path. Well-formed files test
 * versions, language choice and text cutting; damaged ones test that the reader turns invalid and
 * its getters clear their outputs.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Shell/System/VersionResources.h"

using namespace std::string_literals;

namespace
{
using Bytes = std::vector<uint8_t>;

// Writes the low byte first, as the ELF header below declares. Bits above the lowest 16 are
// dropped; Put32 and Put64 build on this, low half first.
void Put16(Bytes& out, uint32_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}
void Put32(Bytes& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}
void Put64(Bytes& out, uint64_t value)
{
    Put32(out, uint32_t(value));
    Put32(out, uint32_t(value >> 32));
}
Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// A version block in the layout the reader expects.
struct Block
{
    std::vector<std::pair<std::string, Bytes>> entries;

    // Entries keep their order and duplicates stay. The returned reference allows chained calls.
    Block& Add(const std::string& name, const Bytes& value)
    {
        entries.emplace_back(name, value);
        return *this;
    }
    // The fixed part is 13 words, or 52 bytes, under the name "\". Each version word holds two
    // numbers, the upper half first: 0x00010002 and 0x00030004 read as 1.2.3.4. A caller can pass
    // another signature to get a block that the reader must refuse.
    Block& Fixed(uint32_t fileMost, uint32_t fileLeast, uint32_t productMost, uint32_t productLeast,
                 uint32_t signature = kFixedVersionSignature)
    {
        Bytes info;
        const uint32_t words[13] = {
            signature, 0x10000, fileMost, fileLeast, productMost, productLeast, 0x3F, 0x1, 0x40004, 0x2, 0x0, 0, 0};
        for (uint32_t word : words)
            Put32(info, word);
        return Add("\\", info);
    }
    // The pair selects the text folder by its hex digits: 0x0409 and 0x04b0 lead to "040904b0".
    Block& Translation(uint16_t language, uint16_t codePage)
    {
        Bytes pair;
        Put16(pair, language);
        Put16(pair, codePage);
        return Add("\\VarFileInfo\\Translation", pair);
    }
    // Four magic bytes and a 32-bit entry count, then for each entry a 16-bit name length, a
    // 32-bit value size, the name and the value, with no padding or terminators. A block with just
    // the fixed part takes 8 + 6 + 1 + 52 = 67 bytes.
    Bytes Encode() const
    {
        Bytes out = {'S', 'V', 'R', 'S'};
        Put32(out, uint32_t(entries.size()));
        for (const auto& [name, value] : entries)
        {
            Put16(out, uint32_t(name.size()));
            Put32(out, uint32_t(value.size()));
            out.insert(out.end(), name.begin(), name.end());
            out.insert(out.end(), value.begin(), value.end());
        }
        return out;
    }
};

// A minimal 64-bit ELF file: the header, the section bytes, the section
// names and the section table (null, the named section, the names).
Bytes ElfWith(const std::string& sectionName, const Bytes& section)
{
    // Explicit lengths keep the null bytes, at which a plain C string would end; 11 counts the
    // nine letters of ".shstrtab" with the null on each side.
    const std::string names = std::string("\0", 1) + sectionName + std::string("\0.shstrtab\0", 11);
    // The header fills exactly 64 bytes, so the section follows at once. The offsets are worked
    // out beforehand because the header already has to name the table's place.
    const uint64_t sectionOffset = 64;
    const uint64_t namesOffset = sectionOffset + section.size();
    const uint64_t tableOffset = namesOffset + names.size();
    // After the magic come 64-bit class, little-endian data and format version 1.
    Bytes out = {0x7F, 'E', 'L', 'F', 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put16(out, 3);  // shared object
    Put16(out, 62); // x86-64
    Put32(out, 1);
    Put64(out, 0);
    Put64(out, 0);
    Put64(out, tableOffset);
    Put32(out, 0);
    // Header size, program header size and count (none), section header size and count, and last
    // the index of the names section, 2. That index and the count have to match the three headers
    // written at the end.
    Put16(out, 64);
    Put16(out, 56);
    Put16(out, 0);
    Put16(out, 64);
    Put16(out, 3);
    Put16(out, 2);
    out.insert(out.end(), section.begin(), section.end());
    out.insert(out.end(), names.begin(), names.end());
    // Each call writes 64 bytes, the entry size given in the header; name is an offset into the
    // names, not an index.
    auto sectionHeader = [&](uint32_t name, uint32_t type, uint64_t offset, uint64_t size)
    {
        Put32(out, name);
        Put32(out, type);
        Put64(out, 0);
        Put64(out, 0);
        Put64(out, offset);
        Put64(out, size);
        Put32(out, 0);
        Put32(out, 0);
        Put64(out, 1);
        Put64(out, 0);
    };
    sectionHeader(0, 0, 0, 0);
    sectionHeader(1, 1, sectionOffset, section.size());
    // The names section's own name starts after the leading null, the section name and its null.
    // Type 3 marks a string table, type 1 above plain program data.
    sectionHeader(uint32_t(1 + sectionName.size() + 1), 3, namesOffset, names.size());
    return out;
}

class VersionResourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this has to be a writable array.
        char pattern[] = "/tmp/sorvi-version-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        m_Folder = made;
    }
    void TearDown() override
    {
        // rmdir removes only an empty folder, so the files recorded by Write go first.
        for (const std::string& path : m_Files)
            unlink(path.c_str());
        rmdir(m_Folder.c_str());
    }
    std::string Write(const std::string& name, const Bytes& bytes)
    {
        const std::string path = m_Folder + "/" + name;
        FILE* file = fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        if (file)
        {
            fwrite(bytes.data(), 1, bytes.size(), file);
            fclose(file);
        }
        m_Files.push_back(path);
        return path;
    }

    std::string m_Folder;
    std::vector<std::string> m_Files;
};

// The array starts uninitialized: the comparisons rely on GetFileVersion setting all four numbers,
// for an invalid reader too.
std::vector<uint16_t> FileVersion(const VersionResource& resource)
{
    uint16_t version[4];
    resource.GetFileVersion(version);
    return std::vector<uint16_t>(version, version + 4);
}

std::string CompanyName(const VersionResource& resource, size_t size = 1040)
{
    // Filled with 'x', so the check of the last byte shows that the call wrote the end of the
    // buffer. The size must be at least 1.
    std::vector<char> buffer(size, 'x');
    EXPECT_EQ(resource.GetCompanyName(buffer.data(), size), 1);
    EXPECT_EQ(buffer[size - 1], '\0');
    return std::string(buffer.data());
}

// The table names 0409/04b0, so "Velmarin" is found and the 0407 text is not. The description is a
// std::string literal that carries a null byte inside; the reader stops there and drops "junk".
TEST_F(VersionResourceTest, ReadsVersionsAndTextsOfTheFirstTranslation)
{
    Block block;
    block.Fixed(0x00010002, 0x00030004, 0x00050006, 0x00070008)
        .Translation(0x0409, 0x04b0)
        .Add("\\StringFileInfo\\040904b0\\CompanyName", Text("Velmarin"))
        .Add("\\StringFileInfo\\040904B0\\PRODUCTNAME", Text("Demo Game")) // names ignore case
        .Add("\\StringFileInfo\\040904b0\\FileDescription", Text("Demo player\0junk"s))
        .Add("\\StringFileInfo\\040704b0\\CompanyName", Text("Other language"));
    const VersionResource resource(Write("game.so", ElfWith(kVersionSectionName, block.Encode())).c_str());

    ASSERT_TRUE(resource.IsValid());
    EXPECT_EQ(FileVersion(resource), (std::vector<uint16_t>{1, 2, 3, 4}));
    uint16_t product[4];
    resource.GetProductVersion(product);
    EXPECT_EQ(std::vector<uint16_t>(product, product + 4), (std::vector<uint16_t>{5, 6, 7, 8}));
    EXPECT_EQ(resource.GetFileFlags(), 0x1u);
    EXPECT_EQ(resource.GetFileOS(), 0x40004u);
    EXPECT_EQ(resource.GetFileType(), 0x2u);
    EXPECT_EQ(CompanyName(resource), "Velmarin");
    char text[64];
    ASSERT_EQ(resource.GetProductName(text, sizeof(text)), 1);
    EXPECT_STREQ(text, "Demo Game");
    ASSERT_EQ(resource.GetFileDescription(text, sizeof(text)), 1);
    EXPECT_STREQ(text, "Demo player");
    EXPECT_EQ(resource.GetCompanyName(nullptr, 10), 0);
}

TEST_F(VersionResourceTest, TextsAreCutToTheirBuffersWithoutSplittingCharacters)
{
    // The two-byte character sits at bytes 1038 and 1039, across the end of the 1039 bytes that a
    // 1040-byte buffer has beside its terminator.
    const std::string longName = std::string(1038, 'a') + "\xc3\xa4" + std::string(500, 'b');
    Block block;
    block.Fixed(0, 0, 0, 0).Translation(0x0409, 0x04e4).Add("\\StringFileInfo\\040904e4\\CompanyName", Text(longName));
    const VersionResource resource(Write("long.so", ElfWith(kVersionSectionName, block.Encode())).c_str());
    ASSERT_TRUE(resource.IsValid());
    // 1039 bytes would split the two-byte character: it is left out whole.
    EXPECT_EQ(CompanyName(resource), std::string(1038, 'a'));
    EXPECT_EQ(CompanyName(resource, 200), std::string(198, 'a'));
    // One byte holds just the terminator, and the call still reports success.
    EXPECT_EQ(CompanyName(resource, 1), "");
}

// With no translation entry there is no language to build the text's name from, so the company
// entry is not found. The getter still returns 1, with an empty text.
TEST_F(VersionResourceTest, WithoutATranslationTableOnlyTheVersionsAreKnown)
{
    Block block;
    block.Fixed(0x00020000, 0x00000001, 0, 0).Add("\\StringFileInfo\\040904b0\\CompanyName", Text("unreachable"));
    const VersionResource resource(Write("plain.so", ElfWith(kVersionSectionName, block.Encode())).c_str());
    ASSERT_TRUE(resource.IsValid());
    EXPECT_EQ(FileVersion(resource), (std::vector<uint16_t>{2, 0, 0, 1}));
    EXPECT_EQ(CompanyName(resource), "");
}

TEST_F(VersionResourceTest, FilesWithoutAUsableBlockGiveAnInvalidReader)
{
    Block good;
    good.Fixed(0x00010000, 0, 0, 0);
    Bytes truncated = good.Encode();
    // The only entry still announces 52 bytes, but 42 are left.
    truncated.resize(truncated.size() - 10);
    Bytes badMagic = good.Encode();
    badMagic[0] = 'X';
    Block badSignature;
    badSignature.Fixed(0x00010000, 0, 0, 0, 0x12345678);
    Bytes lyingCount = good.Encode();
    // Byte 4 is the low byte of the entry count: 200 entries are announced and one is there.
    lyingCount[4] = 200;
    Bytes pastTheEnd = ElfWith(kVersionSectionName, good.Encode());
    // The 64-byte header survives and points to a table beyond the new end.
    pastTheEnd.resize(100); // the section table is gone

    const std::vector<std::string> paths = {
        Write("text.txt", Text("not a binary at all")),
        Write("other.so", ElfWith(".text", good.Encode())),
        Write("truncated.so", ElfWith(kVersionSectionName, truncated)),
        Write("magic.so", ElfWith(kVersionSectionName, badMagic)),
        Write("signature.so", ElfWith(kVersionSectionName, badSignature.Encode())),
        Write("count.so", ElfWith(kVersionSectionName, lyingCount)),
        Write("cut.so", pastTheEnd),
        m_Folder + "/missing.so",
        m_Folder,
        "/proc/self/exe",
    };
    for (const std::string& path : paths)
    {
        const VersionResource resource(path.c_str());
        EXPECT_FALSE(resource.IsValid()) << path;
        // An invalid reader still has to fill its outputs: zeros for the versions, and below null
        // bytes over the whole text buffer, not just a terminator at its start.
        EXPECT_EQ(FileVersion(resource), std::vector<uint16_t>(4, 0)) << path;
        char buffer[16];
        memset(buffer, 'x', sizeof(buffer));
        EXPECT_EQ(resource.GetProductName(buffer, sizeof(buffer)), 0) << path;
        EXPECT_EQ(std::string(buffer, sizeof(buffer)), std::string(sizeof(buffer), '\0')) << path;
    }
    // The size query looks for the section without judging its content: other.so lacks the section
    // and gives 0, while magic.so gives the full size of a block the reader refuses. The indices
    // depend on the order of the list above.
    EXPECT_EQ(GetFileVersionInfoSize(paths[1].c_str()), 0u);
    EXPECT_EQ(GetFileVersionInfoSize(paths[3].c_str()), badMagic.size());
}
} // namespace

// The assembly image check on compiled assemblies: every real one passes,
// and each crafted corruption of the probe assembly is refused by the check
// that covers it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "Runtime/Mono/Runtime/AssemblyImageValidator.h"

namespace fs = std::filesystem;

namespace
{
// A file that can't be opened gives an empty string instead of an error, so a caller that needs to
// tell a missing file from a damaged image has to test for emptiness itself.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Null means the image passed; otherwise the result is the text of the check that refused it.
const char* Fault(const std::string& image)
{
    return FindAssemblyImageFault(reinterpret_cast<const uint8_t*>(image.data()), image.size());
}

uint32_t Get32(const std::string& image, size_t at)
{
    // Copied byte by byte because metadata fields need not be aligned. There is no range check: at
    // + 4 must lie within the image.
    uint32_t value = 0;
    memcpy(&value, image.data() + at, 4);
    return value;
}
// Overwrites in place and never resizes, so offsets measured in a Layout before the write stay
// right after it.
void Put16(std::string& image, size_t at, uint16_t value)
{
    memcpy(&image[at], &value, 2);
}
void Put32(std::string& image, size_t at, uint32_t value)
{
    memcpy(&image[at], &value, 4);
}

// Where the probe's structures lie, found the plain way: the PE32 headers
// mcs writes, the metadata root by its signature, the streams by name.
struct Layout
{
    size_t optional = 0;
    size_t sections = 0;
    size_t cliDirectory = 0;
    size_t root = 0;
    struct Stream
    {
        // File offset of the stream's directory entry: data offset at +0, size at +4, name at +8.
        // The corruptions patch the entry through it.
        size_t header;
        // File offset of the contents. The directory stores it relative to the metadata root, so
        // the root is already added here.
        size_t data;
        uint32_t size;
    };
    std::map<std::string, Stream> streams;
    size_t tables = 0; // the first row of the first table

    // Trusts every offset it reads, so it must be given the undamaged probe; corruptions are
    // applied to copies afterwards.
    explicit Layout(const std::string& image)
    {
        const size_t pe = Get32(image, 0x3C);
        // Skips the 4-byte PE signature and the 20-byte file header. The section count that one
        // corruption clears therefore sits at optional - 20 + 2.
        optional = pe + 24;
        sections = optional + 224;
        // In a PE32 optional header the data directories start at byte 96 with 8 bytes each, and
        // the CLI header is entry 14, which gives optional + 208.
        cliDirectory = optional + 96 + 14 * 8;
        root = image.find("BSJB");
        // The root has 16 fixed bytes, the last four holding the version string's length, then the
        // string itself. Two bytes of flags and the stream count follow.
        size_t at = root + 16 + Get32(image, root + 12);
        // Only the low byte of the two-byte count is read, which is enough for the handful of
        // streams in the probe.
        const int count = image[at + 2];
        at += 4;
        for (int i = 0; i < count; ++i)
        {
            const std::string name(image.c_str() + at + 8);
            streams[name] = {at, root + Get32(image, at), Get32(image, at + 4)};
            // The name is stored with its terminator and padded to four bytes. "#~" takes (2 + 4)
            // & ~3 = 4, so its entry is 12 bytes; "#Strings" takes 12, so its entry is 20.
            at += 8 + ((name.size() + 4) & ~size_t(3));
        }
        // Throws if the stream has another name, so a Layout must be made before a test renames
        // "#~".
        const size_t header = streams.at("#~").data;
        uint64_t valid = 0;
        memcpy(&valid, image.data() + header + 8, 8);
        // A 24-byte header comes first, then one 4-byte row count for each bit set in the valid
        // mask; tables that are absent have no count. The rows start right after the counts.
        tables = header + 24 + 4 * size_t(__builtin_popcountll(valid));
    }
    // Counts stand in table order, so +0 is Module and +4 is TypeRef in the probe.
    size_t RowCounts() const { return streams.at("#~").data + 24; }
    // The probe's second type (ImageProbe), with the narrow indexes of a
    // small image: Module rows of 10 bytes, TypeRef rows of 6, TypeDef rows
    // of 14 with Extends at 8.
    size_t ProbeTypeExtends(const std::string& image) const
    {
        // Steps over the single Module row, all TypeRef rows and the first TypeDef row, then 8
        // bytes into the second. With 5 TypeRef rows that is tables + 10 + 30 + 14 + 8 = tables +
        // 62.
        return tables + 10 + 6 * size_t(Get32(image, RowCounts() + 4)) + 14 + 8;
    }
};

std::string ProbeImage()
{
    return ReadBytes(std::string(SORVI_TEST_FIXTURE_DIR) + "/ImageProbe.dll");
}

TEST(AssemblyImageValidatorTest, EveryCompiledAssemblyPasses)
{
    std::vector<std::string> paths = {SORVI_TEST_ENGINE_DLL};
    for (const auto& entry : fs::recursive_directory_iterator(SORVI_TEST_FIXTURE_DIR))
        if (entry.path().extension() == ".dll")
            paths.push_back(entry.path().string());
    // The class libraries of the system's runtime: compiled by another
    // compiler, with fat methods, exception clauses and generics throughout.
    for (const char* folder : {"/usr/lib/mono/4.5", "/usr/lib/mono/gac"})
        if (fs::exists(folder))
            for (const auto& entry : fs::recursive_directory_iterator(folder))
                if (entry.path().extension() == ".dll" && fs::is_regular_file(entry.path()))
                    paths.push_back(entry.path().string());
    // Keeps the test from passing on next to nothing when the fixture folder holds no assemblies.
    ASSERT_GE(paths.size(), 4u);
    for (const std::string& path : paths)
    {
        const std::string image = ReadBytes(path);
        ASSERT_FALSE(image.empty()) << path;
        // The message is evaluated only on failure, so the second call runs just for a refused
        // image and has a text to print.
        EXPECT_EQ(Fault(image), nullptr) << path << ": " << Fault(image);
    }
}

// The types a sound image defines, by namespace and name; none from a
// damaged one.
TEST(AssemblyImageValidatorTest, TypeNamesAreListedOnlyFromASoundImage)
{
    const auto list = [](const std::string& image, std::vector<std::string>& names)
    { return ListAssemblyTypeNames(reinterpret_cast<const uint8_t*>(image.data()), image.size(), names); };
    std::vector<std::string> names;
    ASSERT_TRUE(list(ProbeImage(), names));
    // A type without a namespace is listed by its bare name; the engine types below carry theirs
    // before a dot.
    EXPECT_NE(std::find(names.begin(), names.end(), "ImageProbe"), names.end());
    names.clear();
    ASSERT_TRUE(list(ReadBytes(SORVI_TEST_ENGINE_DLL), names));
    for (const char* name : {"SorviEngine.MonoBehaviour", "SorviEngine.Vector2", "SorviEngine.Debug"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    // Emptied first, so that the final check shows the refused image added no names.
    names.clear();
    const std::string image = ProbeImage();
    EXPECT_FALSE(list(image.substr(0, image.size() / 2), names));
    EXPECT_TRUE(names.empty());
}

// The uncompressed table stream's name: the same tables, which the runtime
// reads as it reads the compressed ones.
TEST(AssemblyImageValidatorTest, TheUncompressedTableStreamPasses)
{
    std::string image = ProbeImage();
    const Layout layout(image);
    // The entry's name starts at +8, so +9 is the character after '#'. "#-" has the same length,
    // and nothing else in the directory moves.
    image[layout.streams.at("#~").header + 9] = '-';
    EXPECT_EQ(Fault(image), nullptr);
}

TEST(AssemblyImageValidatorTest, EveryTruncationIsRefused)
{
    const std::string image = ProbeImage();
    // The odd step makes the cuts fall on every alignment: 0, 97, 194 and 291 leave 0, 1, 2 and 3
    // modulo four.
    for (size_t size = 0; size < image.size(); size += 97)
        EXPECT_NE(Fault(image.substr(0, size)), nullptr) << size;
    // An empty substring still has a valid data pointer, so the null pointer needs a case of its
    // own.
    EXPECT_NE(FindAssemblyImageFault(nullptr, 0), nullptr);
}

// One damage to a fresh copy of the probe. The layout passed to apply is that of the undamaged
// image, and fault is the exact text expected.
struct Corruption
{
    const char* name;
    std::function<void(std::string&, const Layout&)> apply;
    const char* fault;
};

// The probe's marked code: "ldc.i4 0x5EC0DE51; ldstr; call" in Update, and
// Guarded's fat body whose first instruction is "ldc.i4 0x5EC0DE52".
size_t Marker(const std::string& image, uint8_t low)
{
    // 0x20 is the ldc.i4 opcode and its operand follows in little-endian order. The closing zero
    // only ends the search string and is not matched.
    const char marker[] = {0x20, char(low), char(0xDE), char(0xC0), 0x5E, 0};
    return image.find(marker);
}
size_t GuardedClause(const std::string& image)
{
    const size_t code = Marker(image, 0x52);
    // The fat header is the 12 bytes before the code, with the code size at +4. The data section
    // starts at the next multiple of four: code at 0x25C of size 0x15 ends at 0x271, so the
    // section is at 0x274 and its first clause, after a 4-byte section header, at 0x278.
    const size_t section = (code + Get32(image, code - 12 + 4) + 3) & ~size_t(3);
    return section + 4;
}

// Each entry must leave everything checked before its target intact, or an earlier fault is
// reported instead. From the 0x51 marker, ldc.i4 takes 5 bytes and ldstr the next 5, so the ldstr
// token is at +6 to +9 and the call token at +11 to +14, with the table number in the last byte of
// each. The two large row counts differ by one and meet different checks.
const Corruption kCorruptions[] = {
    {"DOS signature", [](std::string& i, const Layout&) { i[0] = 'X'; }, "no DOS header"},
    {"PE header offset", [](std::string& i, const Layout&) { Put32(i, 0x3C, 0x7FFFFFF0); }, "no PE signature"},
    {"optional header magic", [](std::string& i, const Layout& l) { Put16(i, l.optional, 0x107); },
     "unknown optional header"},
    {"section count", [](std::string& i, const Layout& l) { Put16(i, l.optional - 20 + 2, 0); }, "bad section count"},
    {"section data size", [](std::string& i, const Layout& l) { Put32(i, l.sections + 16, 0x10000000); },
     "section data past the end"},
    {"CLI header address", [](std::string& i, const Layout& l) { Put32(i, l.cliDirectory, 0x7FFF0000); },
     "no CLI header"},
    {"metadata signature", [](std::string& i, const Layout& l) { i[l.root] = 'C'; }, "no metadata signature"},
    {"version length", [](std::string& i, const Layout& l) { Put32(i, l.root + 12, 13); },
     "bad metadata version length"},
    {"stream offset", [](std::string& i, const Layout& l) { Put32(i, l.streams.at("#Blob").header, 0x00FFFFF0); },
     "stream past the metadata"},
    {"stream size", [](std::string& i, const Layout& l) { Put32(i, l.streams.at("#GUID").header + 4, 15); },
     "stream size not a multiple of four"},
    {"stream name", [](std::string& i, const Layout& l) { memset(&i[l.streams.at("#Strings").header + 8], 'S', 32); },
     "stream name unterminated"},
    {"stream twice", [](std::string& i, const Layout& l) { memcpy(&i[l.streams.at("#US").header + 8], "#~\0", 3); },
     "stream present twice"},
    {"string heap end",
     [](std::string& i, const Layout& l)
     {
         const auto& s = l.streams.at("#Strings");
         // Overwrites the heap's last byte, the zero that stops a string read from running out of
         // the heap.
         i[s.data + s.size - 1] = 'x';
     },
     "string heap not terminated"},
    {"user string prefix", [](std::string& i, const Layout& l) { i[l.streams.at("#US").data + 1] = char(0xFF); },
     "user string past its heap"},
    {"unknown table", [](std::string& i, const Layout& l) { i[l.streams.at("#~").data + 8 + 6] |= 1; },
     "unknown table"},
    // Wide string indexes: every row grows by two bytes per string column.
    {"heap sizes", [](std::string& i, const Layout& l) { i[l.streams.at("#~").data + 6] |= 0x01; },
     "tables past the table stream"},
    {"module rows", [](std::string& i, const Layout& l) { Put32(i, l.RowCounts(), 2); }, "not one module row"},
    {"row count", [](std::string& i, const Layout& l) { Put32(i, l.RowCounts() + 4, 0x00FFFFFF); },
     "tables past the table stream"},
    {"too many rows", [](std::string& i, const Layout& l) { Put32(i, l.RowCounts() + 4, 0x01000000); },
     "too many rows"},
    {"module name", [](std::string& i, const Layout& l) { Put16(i, l.tables + 2, 0xFFFF); },
     "string index out of range"},
    {"module guid", [](std::string& i, const Layout& l) { Put16(i, l.tables + 4, 0x7FFF); }, "guid index out of range"},
    {"type reference scope", [](std::string& i, const Layout& l) { Put16(i, l.tables + 10, uint16_t(0xFFF0 | 2)); },
     "coded index out of range"},
    {"null type reference scope", [](std::string& i, const Layout& l) { Put16(i, l.tables + 10, 2); },
     "coded index null"},
    {"base type of itself", [](std::string& i, const Layout& l) { Put16(i, l.ProbeTypeExtends(i), 2 << 2); },
     "type derives from itself"},
    {"field signature",
     [](std::string& i, const Layout& l)
     { i[i.find(std::string("\x02\x06\x08", 3), l.streams.at("#Blob").data) + 1] = 0x07; },
     "bad field signature"},
    // Marked (int, string) -> string, with a void parameter instead.
    {"void parameter",
     [](std::string& i, const Layout& l)
     { i[i.find(std::string("\x05\x00\x02\x0E\x08\x0E", 6), l.streams.at("#Blob").data) + 4] = 0x01; },
     "bad method signature"},
    {"blob prefix",
     [](std::string& i, const Layout& l)
     { i[i.find(std::string("\x02\x06\x08", 3), l.streams.at("#Blob").data)] = char(0xFF); },
     "blob index out of range"},
    {"instruction", [](std::string& i, const Layout&) { i[Marker(i, 0x51)] = 0x24; }, "unknown instruction"},
    {"user string token", [](std::string& i, const Layout&) { i[Marker(i, 0x51) + 5 + 4] = 0x71; },
     "user string token out of range"},
    {"user string offset", [](std::string& i, const Layout&) { i[Marker(i, 0x51) + 5 + 1] += 1; },
     "user string token out of range"},
    {"call token", [](std::string& i, const Layout&) { Put32(i, Marker(i, 0x51) + 11, 0x0600FFFF); },
     "instruction token out of range"},
    {"call of a type", [](std::string& i, const Layout&) { i[Marker(i, 0x51) + 14] = 0x02; },
     "instruction token out of range"},
    // Marked's tiny body starts "ldarg.0; ldc.i4 0x5EC0DE51".
    {"tiny header", [](std::string& i, const Layout&) { i[i.find("\x02\x20\x51\xDE\xC0\x5E") - 1] &= ~3; },
     "bad method header"},
    // ... then "bne.un" over the next instruction.
    {"branch past the code",
     [](std::string& i, const Layout&) { Put32(i, i.find("\x02\x20\x51\xDE\xC0\x5E") + 7, 0x00800000); },
     "branch outside its code"},
    {"branch into an instruction",
     [](std::string& i, const Layout&) { Put32(i, i.find("\x02\x20\x51\xDE\xC0\x5E") + 7, 2); },
     "branch outside its code"},
    {"fat header size", [](std::string& i, const Layout&) { i[Marker(i, 0x52) - 12 + 1] = 0x40; },
     "bad method header size"},
    {"code size", [](std::string& i, const Layout&) { Put32(i, Marker(i, 0x52) - 12 + 4, 0x00FFFFFF); },
     "method code past its section"},
    {"locals token", [](std::string& i, const Layout&) { Put32(i, Marker(i, 0x52) - 12 + 8, 0x11000FFF); },
     "bad local signature token"},
    {"data section size", [](std::string& i, const Layout&) { i[GuardedClause(i) - 4 + 1] = 2; },
     "bad method data section size"},
    {"try length", [](std::string& i, const Layout&) { i[GuardedClause(i) + 4] = char(0xF0); },
     "exception clause outside its code"},
    {"catch class", [](std::string& i, const Layout&) { Put32(i, GuardedClause(i) + 8, 0x01FFFFFF); },
     "bad exception class token"},
};

TEST(AssemblyImageValidatorTest, EachCorruptionIsRefusedByItsCheck)
{
    const std::string good = ProbeImage();
    ASSERT_EQ(Fault(good), nullptr);
    const Layout layout(good);
    // A missing marker would give npos, and the offsets the corruptions add to it would land on
    // unrelated bytes, so both are confirmed before any patch.
    ASSERT_NE(Marker(good, 0x51), std::string::npos);
    ASSERT_NE(Marker(good, 0x52), std::string::npos);
    for (const Corruption& corruption : kCorruptions)
    {
        // A new copy each time keeps the corruptions from adding up, and the one layout serves
        // them all because none changes the image's size.
        std::string image = good;
        corruption.apply(image, layout);
        // A patch that happens to write the value already there would test nothing; this names the
        // entry that did.
        ASSERT_TRUE(image != good) << corruption.name;
        const char* fault = Fault(image);
        // Compares the text, not the pointers, and also fails cleanly on null, when the damaged
        // image was accepted. The loop then goes on to the next entry.
        EXPECT_STREQ(fault, corruption.fault) << corruption.name;
    }
}
} // namespace

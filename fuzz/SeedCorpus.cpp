// Writes the seed corpus of every fuzz target: fuzz_seeds OUTPUT_FOLDER
// makes OUTPUT_FOLDER/<target>/<n> files. Archives come from our archive
// builder and the archive tests' fixtures; compressed data from the LZ4 and
// LZMA SDK encoders; the rest are small hand-written inputs that reach
// every branch of their parser.

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Audio/Kit/Tests/KitTestSupport.h"
#include "Runtime/Devices/InputManager.h"
#include "Runtime/Foundation/Files/PreferenceJournal.h"
#include "Runtime/Foundation/Files/PreferenceStore.h"
#include "Runtime/Devices/TimeManager.h"
#include "Runtime/GfxDevice/vulkan/CompactSpirv.h"
#include "Runtime/GfxDevice/d3dbytecode/DXBCProgram.h"
#include "Runtime/GfxDevice/d3dbytecode/D3D9TokenWriter.h"
#include "Runtime/Persistence/Archive/Tests/ArchiveTestSupport.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Landscape/Terrain/TerrainData.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Landscape/Wind/SpeedTreeWindAsset.h"
#include "Runtime/Media/Video/VideoClip.h"
#include "Runtime/Persistence/Loading/PersistentStorage.h"
#include "Runtime/Persistence/Serialize/SerializedFile.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Foundation/Serialize/TypeTree.h"
#include "Runtime/Persistence/Serialize/EngineTypeConversions.h"
#include "Runtime/Rendering/Image/DXTCompression.h"
#include "Runtime/Rendering/Image/ImageCodecs.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Physics3D/Kit/KitCookedBytes.h"
#include "Runtime/Rendering/Shaders/SorviPropertySheet.h"
#include "Runtime/Rendering/Textures/CubemapArray.h"
#include "Runtime/Rendering/Textures/Texture2DArray.h"
#include "Runtime/Rendering/Textures/Texture3D.h"
#include "Tools/DataFolder/ScriptFieldLayouts.h"
#include "Tools/SerializedFile/ByteWriter.h"
#include "Tools/SerializedFile/DefectiveSerializedFiles.h"
#include "Tools/SerializedFile/SerializedFileWriter.h"
#include "Runtime/Rendering/Lighting/LightmapSettings.h"
#include "Tools/SerializedFile/TextureWriter.h"
#include "Tools/SerializedFile/TypeTreeBuilder.h"
#include "Tools/Shaders/ShaderWriter.h"
#include "Tools/ShaderWriter/VulkanProgramWriter.h"
#include "Runtime/Navigation/Data/NavMeshData.h"
#include "Tools/GI/GIDataWriter.h"
#include "Tools/Navigation/TileBlobWriter.h"
#include "Runtime/Net/Transport/SNetPacket.h"
#include "Tools/Occlusion/VisibilityDataWriter.h"
#include "Runtime/Audio/mixer/AudioMixerConstant.h"
#include "Runtime/Foundation/Hashing/CRC32.h"
#include "fuzz/AnimationBlobRecord.h"
#include "fuzz/BundleObjectClasses.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Tools/Bundles/BundleComposer.h"
#include "fuzz/GuidedRecord.h"
#include "fuzz/LegacyParticleRecords.h"
#include "fuzz/ParticleRendererRecord.h"
#include "fuzz/VideoPlayerRecord.h"
#include "fuzz/ParticleSystemRecord.h"
#include "Runtime/Particles/Values/MinMaxCurve.h"
#include "Runtime/Particles/Values/MinMaxGradient.h"
#include "Runtime/UserInterface/Text/Font.h"
#include "Tools/Media/Mp4TestWriter.h"
#include "Tools/Media/OggTheoraTestWriter.h"
#include "Tools/Media/WebMTestWriter.h"
#include "Runtime/ProceduralMaterials/Kit/SubstanceKitPackage.h"
#include "Runtime/ProceduralMaterials/SubstanceCache.h"

namespace
{
// main sets this once from its argument before the first writer runs. Folder builds the target
// paths from it, and WriteSerializedFileSeeds uses it to open again the files it has just written.
std::string s_Root;

std::string Folder(const char* target)
{
    // mkdir makes one level, so s_Root must already exist; main creates it first. The result is
    // ignored because the folder is usually there from an earlier seed. A real failure shows up
    // when WriteSeed cannot open its file.
    const std::string folder = s_Root + "/" + target;
    mkdir(folder.c_str(), 0755);
    return folder;
}

bool WriteSeed(const char* target, int index, const Bytes& bytes)
{
    // The index is the whole file name, so using one twice for a target silently replaces the
    // earlier seed. Writers therefore keep a running counter per target. Files from an earlier run
    // with higher numbers than this run reaches stay in the folder.
    const std::string path = Folder(target) + "/seed-" + std::to_string(index);
    FILE* out = fopen(path.c_str(), "wb");
    if (!out)
        return false;
    // An empty seed is valid and leaves an empty file. The check on empty() avoids calling fwrite
    // with the pointer of an empty vector, which may be null.
    const bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose stands on the left so that the file is closed even after a short write. It also
    // flushes the buffered bytes, so a full disk may be noticed only here, and that counts as a
    // failure too.
    return fclose(out) == 0 && ok;
}

// An object's binary stored form, written little-endian by the object itself.
template <class T> Bytes StoredForm(T& object)
{
    // The object writes itself through its own TransferBinaryWrite, so the object must be set up
    // completely before the call. BinaryForm is the counterpart for plain records, which have just
    // a Transfer template.
    DynamicArray<uint8_t> written(kMemTempAlloc);
    {
        // The inner block ends the writer before the buffer is copied, so anything its destructor
        // still does to the buffer is in the returned bytes.
        BinaryWriteTransfer writer(written, 0);
        object.TransferBinaryWrite(writer);
    }
    return Bytes(written.begin(), written.end());
}

// A stored form behind the selector byte its target reads first.
Bytes WithSelector(uint8_t selector, Bytes bytes)
{
    // The bytes arrive by value, so the caller's form stays as it was and can be put behind
    // several selectors in turn.
    bytes.insert(bytes.begin(), selector);
    return bytes;
}

// One stored form behind each of the selectors, as seeds numbered from next.
bool WriteSeedsBehind(const char* target, std::initializer_list<uint8_t> selectors, const Bytes& stored, int& next)
{
    // The counter is a reference and goes up once per selector, so the caller can number further
    // seeds after the call. With {0, 2, 3} and next at 0, seeds 0, 1 and 2 are written and next is
    // left at 3. The &= evaluates its right side even when ok is already false, so one failed seed
    // does not keep the later ones from being tried.
    bool ok = true;
    for (uint8_t selector : selectors)
        ok &= WriteSeed(target, next++, WithSelector(selector, stored));
    return ok;
}

Bytes TextBytes(const std::string& text)
{
    // Embedded NULs survive if the string itself has them. A std::string made from a bare literal
    // stops at the first NUL, which is why the tables below give explicit lengths wherever a
    // literal contains one.
    return Bytes(text.begin(), text.end());
}

// Texts separated by NULs, as the text targets cut their input.
Bytes Texts(std::initializer_list<std::string> texts)
{
    // Each text is ended, not just separated: {"a", "b"} becomes 61 00 62 00. An empty text still
    // leaves its own NUL, so the number of texts can be told from the bytes.
    Bytes bytes;
    for (const std::string& text : texts)
    {
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
    }
    return bytes;
}

bool WriteTextSeeds()
{
    // One block per text target follows. The counter goes back to 0 where the target changes,
    // since numbering is per folder; blocks that feed the same target let it run on.
    bool ok = true;
    int n = 0;
    for (const Bytes& seed : {
             // The first text of the first four lists stands where a program name goes; the last
             // list has a lone dash there and nothing after it.
             Texts({"player", "-batchmode", "-logFile", "-", "-stackTraceLogType", "Full"}),
             Texts({"player", "-runTests", "-testFilter", "a", "b", "-automated", "-"}),
             Texts({"player", "-STACKTRACELOGTYPE", "ScriptOnly", "-runEditorTests"}),
             Texts({"player", "-stackTraceLogType", "none", "-x"}),
             Texts({"-"}),
         })
    {
        // First byte 0: NUL-separated arguments.
        Bytes withMode = {0};
        // The mode byte is put in front here and not in the table, so the same Texts helper serves
        // targets without a mode.
        withMode.insert(withMode.end(), seed.begin(), seed.end());
        ok &= WriteSeed("command_line", n++, withMode);
    }
    // First byte 1: one text split by the desktop's rules.
    for (const std::string& line : {
             // The five argument lists took numbers 0 to 4, so these become seeds 5 to 7. A hex
             // escape swallows every hex digit that follows it: \x01 in front of "player" ends
             // correctly because p is not one, but a text starting with a digit or with a to f
             // would have to be split into two literals.
             std::string("\x01\"C:\\Program Files\\Game\\player.exe\" -batchmode -logFile \"log file.txt\""),
             std::string("\x01player -screen-width 640 \"-arg with \\\" quote\" tail"),
             std::string("\x01\"unterminated -x \t\n -y"),
         })
        ok &= WriteSeed("command_line", n++, TextBytes(line));

    n = 0;
    for (const std::string& seed : {
             // The first character is the mode, so the first seed is mode 0 followed by the lines
             // -1, 1700000000, 2 and two names. In the third seed the 2 is followed by a single
             // name, so the input ends before the count is met.
             std::string("0-1\n1700000000\n2\n__data\nother\n"),
             std::string("0-1\n4102444800\n1\none\n"),
             std::string("0-1\n5\n2\none\n"),
             std::string("11712960000\n1\n1699999900\n"), // mode 1, then the index
             std::string("1never\n1\n0\n"),
         })
        ok &= WriteSeed("cache_files", n++, TextBytes(seed));

    // Values files: empty, one number, a repeated name, a count past the bytes.
    n = 0;
    for (const std::string& seed : {
             // The literals contain NULs, so the byte counts must be kept in step with the text.
             // An entry here is three 4-byte words, of which the second is the name's length and
             // the third the value's, then the name and the value. The second seed is 8 + 4 + (12
             // + 1 + 4) = 29 bytes; the third adds an entry with an empty value, 12 + 1, and
             // reaches 42.
             std::string("SRVPREF1\0\0\0\0", 12),
             std::string("SRVPREF1\1\0\0\0\4\0\0\0\1\0\0\0\4\0\0\0a\7\0\0\0", 29),
             std::string("SRVPREF1\2\0\0\0\4\0\0\0\1\0\0\0\4\0\0\0a\7\0\0\0\3\0\0\0\1\0\0\0\0\0\0\0a", 42),
             std::string("SRVPREF1\x05\0\0\0garbage", 19),
         })
        ok &= WriteSeed("preference_values", n++, TextBytes(seed));

    // Journal records: a set, a set and its removal, a set cut short, a
    // record whose check does not match.
    n = 0;
    {
        // The four inputs derive from one valid record, so each differs from a good journal in a
        // single respect.
        std::string set, removed, cut, damaged;
        PreferenceJournal::AppendRecord(set, PreferenceStore::kTypeDword, "a", std::string("\7\0\0\0", 4));
        // The copy is taken before the removal is appended, so set itself stays a lone record for
        // the two damaged variants below.
        removed = set;
        PreferenceJournal::AppendRecord(removed, PreferenceJournal::kRemoved, "a", "");
        // A whole record followed by the first 9 bytes of the same record again: the reader gets
        // one good entry before it meets the cut. The record must be longer than 9 bytes for this
        // to be a cut.
        cut = set + set.substr(0, 9);
        damaged = set;
        // Flipping one bit of the last byte leaves the length as it was, so the record is complete
        // in size but differs in content.
        damaged[damaged.size() - 1] ^= 1;
        for (const std::string& seed : {set, removed, cut, damaged})
            ok &= WriteSeed("preference_journal", n++, TextBytes(seed));
    }

    n = 0;
    for (const Bytes& seed : {
             // A seed is three texts. The last one ends in an empty text, which still adds its
             // NUL, so it has as many separators as the others.
             Texts({"Assets/Textures/stone.png", "png", "Assets/New"}),
             Texts({"C:\\data\\level0.sorvi3d", "\\extra\\", "D:/"}),
             Texts({"/", "//server/share", "/"}),
             Texts({"archive:/CAB-1234/level0", "archive:/", "mem:/copy"}),
             Texts({"a/b/", "A/B", "c"}),
             Texts({"folder.with.dots/file", ".hidden", ""}),
         })
        ok &= WriteSeed("path_name", n++, seed);

    n = 0;
    for (const std::string& seed : {
             // ED A0 80 is the three-byte encoding of the surrogate U+D800, and E2 82 is the euro
             // sign without its last byte. The final seed needs its length of 8 because it holds
             // NULs. Its first pair, D83D DE00, gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
             // the same character as the F0 9F 98 80 above; DC00 at the end has no high half
             // before it.
             std::string("plain ASCII text"),
             std::string("\xC3\xA4\xC3\xB6 \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC"), // äö € 日本
             std::string("\xF0\x9F\x98\x80 outside the BMP"), std::string("\xED\xA0\x80 encoded surrogate"),
             std::string("\xC0\xAF overlong, \xFF invalid"), std::string("cut at the end \xE2\x82"),
             std::string("\x3D\xD8\x00\xDE\x41\x00\x00\xDC", 8), // UTF-16LE pair, lone low surrogate
         })
        ok &= WriteSeed("utf8", n++, TextBytes(seed));

    n = 0;
    for (const Bytes& seed : {
             // Two versions per seed. 4294967296 is 2 to the power of 32, one more than a 32-bit
             // unsigned number can hold, and its partner starts with a minus sign.
             Texts({"5.6.0b4", "5.6.0f1"}),
             Texts({"2017.4.12p3", "2017.4.12x"}),
             Texts({"1.0.0a1", "10.20.30f40"}),
             Texts({"5.x.x", "5.6"}),
             Texts({"4294967296.0.0f1", "-1.2.3b4"}),
         })
        ok &= WriteSeed("engine_version", n++, seed);

    n = 0;
    // After the # come 3, 4, 6 and 8 digits, then 5, a length between those. #ggg has an accepted
    // length but no hex digits, so length and content are covered apart from each other.
    for (const std::string& seed :
         {"red", "#fff", "#ffff", "#FF8000", "#ff800080", "LightGoldenRodYellow", "#12345", "#ggg", "magenta", "grey"})
        ok &= WriteSeed("html_color", n++, TextBytes(seed));

    n = 0;
    // Besides ordinary lines there is a name without a value, a line of blanks, two lines in one
    // input, a line without a colon and a colon without a name.
    for (const std::string& seed : {"HTTP/1.1 200 OK\r\n", "Content-Type: text/html\r\n", "X-Empty:\r\n", "   \r\n",
                                    "Set-Cookie:  a=1  \r\nSet-Cookie: b=2\r\n", "no colon here\n", ":\r\n"})
        ok &= WriteSeed("http_header_line", n++, TextBytes(seed));
    // Coding selector, piece size, then a body: gzip and zlib-wrapped deflate
    // of a short text, whole and cut, and a plain one.
    n = 0;
    // The second byte is the piece size: 16, 3, 8 and 64. With 3, the ten bytes of the gzip header
    // are split over several pieces. The first three literals contain NULs and need their lengths:
    // the whole gzip seed is 2 + 10 header + 7 data + 8 trailer = 27, and the cut one stops after
    // 3 of the data bytes, at 15.
    for (const std::string& seed : {
             std::string("\x00\x10\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff\xcb\x48\xcd\xc9\xc9\x07\x00\x86\xa6"
                         "\x10\x36\x05\x00\x00\x00",
                         27),
             std::string("\x00\x03\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff\xcb\x48\xcd", 15),
             std::string("\x01\x08\x78\x9c\xcb\x48\xcd\xc9\xc9\x07\x00\x06\x2c\x02\x15", 15),
             std::string("\x02\x40plain body"),
         })
        ok &= WriteSeed("content_decoder", n++, TextBytes(seed));
    n = 0;
    // Comment flag, name, NUL, value.
    const auto header = [](char flag, const std::string& name, const std::string& value)
    { return std::string(1, flag) + name + std::string(1, '\0') + value; };
    // The helper builds its separator as std::string(1, '\0') because a "\0" literal would turn
    // into an empty string and name and value would run together. The inputs include nested
    // parentheses with the flag set, an escaped quote inside a quoted value, a line break followed
    // by a blank, and a name containing a space.
    for (const std::string& seed :
         {header(0, "X-Name", "plain"), header(1, "X", "a (b (c))"), header(0, "Q", "\"esc \\\" q\""),
          header(0, "F", "a\r\n b"), header(0, "Bad Name", "v"), header(0, "User-Agent", "me")})
        ok &= WriteSeed("http_header_value", n++, TextBytes(seed));

    // The zero selector must be made with std::string(1, '\0'); written as a literal it would
    // vanish and the first letter of the text would be taken as the selector. The length
    // 4000000000 in the second seed fits 32 unsigned bits but not 32 signed ones.
    n = 0;
    // Selector 0: response header lines; 1: a system proxy string.
    for (const std::string& seed :
         {std::string(1, '\0') + "HTTP/1.1 301 Moved\r\nLocation: /b\r\n\r\nHTTP/1.1 404 Not Found\r\n",
          std::string(1, '\0') + "HTTP/1.1 200 OK\r\nContent-Length: 4000000000\r\nX: 1\r\n",
          std::string(1, '\0') + "HTTP/1.0 500\r\nContent-Length:12\r\n", std::string(1, '\1') + "ftp=f:21;http=h:80",
          std::string(1, '\1') + "http://u:p@proxy:3128"})
        ok &= WriteSeed("www_header_lines", n++, TextBytes(seed));

    // The first two seeds show a header ending in a blank line and a 100 response followed by the
    // real one. In the third the NUL is joined in from the outside, since inside the literal it
    // would cut the string.
    n = 0;
    // Selector 0: header text alone; 1: header text, NUL, error text.
    for (const std::string& seed :
         {std::string(1, '\0') + "HTTP/1.1 204 No Content\r\netag: abc\r\n\r\n",
          std::string(1, '\0') + "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nX: a: b\r\n",
          std::string("\1HTTP/1.1 200 OK\r\n") + std::string(1, '\0') + "404 Not Found"})
        ok &= WriteSeed("cloud_response_headers", n++, TextBytes(seed));

    // The third text has no length of its own: it is whatever remains after the first two, so
    // nothing may be appended behind it.
    n = 0;
    // Two 16-bit lengths ("e", then "s"), the three file texts.
    const auto session = [](const std::string& events, const std::string& header, const std::string& group)
    {
        // Lengths are stored low byte first. The third seed's events are 200 + 1 = 201 characters,
        // giving the bytes C9 00, and its header {} gives 02 00. A text of 65536 characters or
        // more would lose its upper bits here.
        std::string seed = {char(events.size() & 0xFF), char(events.size() >> 8), char(header.size() & 0xFF),
                            char(header.size() >> 8)};
        return seed + events + header + group;
    };
    for (const std::string& seed :
         {session("{\"a\":1}\n(1){\"b\":2}\n", "{\"h\":1}", ""), session("(7)\n(a)b\n(12x)y\ntail", "", "2"),
          session(std::string(200, 'x') + "\n", "{}", "3|http://127.0.0.1/")})
        ok &= WriteSeed("cloud_session_files", n++, TextBytes(seed));

    // The third seed is well-formed JSON of the wrong shape: prefs is a number and connect an
    // array, where the first seed has objects.
    n = 0;
    for (const std::string& seed :
         {"{\"connect\":{\"enabled\":false,\"protocol_version\":1,\"session\":{\"dispatch_retry_in_sec\":[0,5],"
          "\"grouping\":{\"max_num_in_group\":7}}},\"prefs\":{\"i\":1,\"f\":1.5,\"b\":true,\"s\":\"x\"}}",
          "{\"analytics\":{\"events\":{\"custom_event\":{\"max_num_of_items\":2}}},\"config_etag\":\"e\"}",
          "{\"prefs\":3,\"connect\":[]}"})
        ok &= WriteSeed("analytics_configuration", n++, TextBytes(seed));
    // The second value has no closing quote, so a search for one reaches the end of the input. The
    // third has a blank between the colon and the value.
    n = 0;
    for (const std::string& seed : {"{\"userid\":\"abc\"}", "\"userid\":\"open", "{\"userid\": \"spaced\"}"})
        ok &= WriteSeed("legacy_user_id", n++, TextBytes(seed));

    // Three of the inputs are irregular: tags closed in crossing order, a value in quotes, and a
    // closing tag that carries a value.
    n = 0;
    for (const std::string& seed : {"<b>word</b>", "<color=#f00>red</color>", "<size=20><i>x</i></size>",
                                    "<quad size=20 x=0.5 y=0 width=0.5 height=1>", "<material=9>m</material>",
                                    "<b><i>x</b></i>", "<color='red'>q</color>", "</color=red>"})
    {
        // The target takes 16-bit units, low byte first, so 'b' becomes 62 00. This widening is
        // right for the ASCII texts above; other characters would need real conversion.
        Bytes units;
        for (char c : seed)
            units.insert(units.end(), {uint8_t(c), 0});
        ok &= WriteSeed("rich_text_markup", n++, units);
    }

    n = 0;
    // The index 99999999999 is larger than 32 bits can hold, "[2" lacks its closing bracket, and
    // "." has neither a name nor a component.
    for (const std::string& seed : {"_Color", "_Color.a", "[1]._Color.r", "_Color.rgb", "_MainTex_ST.ox", "_MainTex.sy",
                                    "[99999999999]._Glow", "[2", "."})
        ok &= WriteSeed("legacy_material_attribute", n++, TextBytes(seed));

    n = 0;
    // 2147483647 is the largest signed 32-bit number and 2147483648 the first one past it. The
    // rest covers signs, trailing letters, an empty text and a sign without digits.
    for (const std::string& seed : {"0", "2", "-1", "+7", "2147483647", "2147483648", "3a", "", "-"})
        ok &= WriteSeed("input_binding_number", n++, TextBytes(seed));

    n = 0;
    for (const std::string& seed :
         {"{\"count\":3,\"speed\":0.5,\"flag\":true,\"label\":\"a\\u0041\",\"position\":{\"x\":1,\"y\":2}}",
          "{\"weights\":[1,2.5,NaN,-Infinity],\"hash\":\"0100000000000000\",\"items\":[{\"id\":1},{\"id\":\"2\"}]}",
          "{\"serializedVersion\":\"2\",\"mask\":{\"m_Bits\":32}}", "{}{}", "[1]", "", "{\"count\":3.99}",
          "{\"ref\":{\"m_FileID\":1,\"m_PathID\":2},\"texts\":[\"x\",null,3]}",
          "{\"color\":{\"r\":255,\"a\":\"7\"},\"matrix\":{\"e00\":1,\"e32\":2},\"inner\":{\"a\":1,\"b\":2.5}}"})
        ok &= WriteSeed("json_fields", n++, TextBytes(seed));

    n = 0;
    // VERTEXLIT begins with a stage name but is a longer word, so a match on the prefix alone
    // would take it for VERTEX. Other seeds leave a section open, nest one stage in another, or
    // end right behind the name with no line break.
    for (const std::string& seed :
         {"common\n#ifdef VERTEX\nvs\n#if A\nx\n#endif\n#endif\n#ifdef FRAGMENT\nfs\n#endif\n",
          "#ifdef VERTEX\n#endif\n", "#ifdef VERTEXLIT\nx\n#endif\n", "#ifdef VERTEX\nno end\n",
          "#ifdef HULL\n#ifdef DOMAIN\n#endif\n#endif", "#ifdef VERTEX"})
        ok &= WriteSeed("ifdef_sections", n++, TextBytes(seed));

    n = 0;
    // "#ver" ends within the directive's own name, and the \r\n seed checks the other line ending.
    // The \x01 escape is followed by #, which is no hex digit, so it stays a single byte.
    for (const std::string& seed :
         {"#version 330\n#ifdef VERTEX\nin vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }\n#endif\n"
          "#ifdef FRAGMENT\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n",
          "\x01#ifdef VERTEX\nfloat HLSLcc_ClipDistances_3; float HLSLcc_ClipDistances_ -12;\n#endif\n",
          "#version 300 es\r\n#extension GL_EXT_a : enable\n\n", "#ver", "#ifdef GEOMETRY\n12\n#endif\n"})
        ok &= WriteSeed("glsl_program_text", n++, TextBytes(seed));
    return ok;
}

// Compact SPIR-V streams built word by word and varint by varint.
struct SpirvStream
{
    // Holds the 24 header bytes from construction on, then whatever the calls append. The calls
    // return the stream itself so that a program can be written as one chain.
    Bytes bytes;
    explicit SpirvStream(uint32_t version = 0x00010000)
    {
        // Six words make up the header. The last one, at bytes 20 to 23, is a placeholder for the
        // decoded size, which Declare fills in once the body is known.
        Word(0x534D4F4C).Word(version).Word(0x00080001).Word(40).Word(0).Word(0);
    }
    SpirvStream& Word(uint32_t w)
    {
        // Fixed four bytes, low byte first, whatever the byte order of the machine that makes the
        // seeds.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(w >> (8 * i)));
        return *this;
    }
    SpirvStream& Varint(uint32_t v)
    {
        // Seven bits per byte, lowest first, with the top bit set while more follow. 0x111 has the
        // low seven bits 0x11 and the rest 2, so it becomes 91 02; 0xFFFFFFFF takes five bytes.
        // The loop tests at its end so that 0 still produces one byte.
        do
        {
            const uint8_t low = v & 0x7F;
            v >>= 7;
            bytes.push_back(v ? (low | 0x80) : low);
        } while (v);
        return *this;
    }
    SpirvStream& Byte(uint8_t b)
    {
        // Appends the value unencoded. 0xE4 stays one byte here, whereas Varint would make E4 01
        // of it.
        bytes.push_back(b);
        return *this;
    }
    // Declares the decoded size.
    Bytes Declare(uint32_t decodedSize)
    {
        // Works on a copy and leaves the stream unchanged. The size is in bytes of decoded SPIR-V,
        // so an empty program declares 20, the five words of the SPIR-V header. The constructor
        // guarantees that bytes 20 to 23 exist.
        Bytes out = bytes;
        for (int i = 0; i < 4; ++i)
            out[20 + i] = uint8_t(decodedSize >> (8 * i));
        return out;
    }
};

// Writes a stream that must decode into exactly its declared size.
bool WriteSpirvSeed(int index, const Bytes& stream)
{
    // The decoder is run on the seed before anything is written, so a miscounted size or a
    // malformed instruction makes the program fail and leaves no file. A size of 0 means the
    // header was not accepted; it is tested first, so the decoder is not called with an empty
    // buffer.
    const size_t size = CompactSpirvDecodedSize(stream.data(), stream.size());
    std::vector<uint32_t> words(size / 4);
    return size != 0 && DecodeCompactSpirv(stream.data(), stream.size(), words.data(), size) &&
           WriteSeed("compact_spirv", index, stream);
}

// The runtime's own programs: whole containers of every chunk kind we write,
// and one as a device program blob.
// Shader model 2/3 streams of the shapes the reader checks: declarations,
// definitions, relative addressing and a predicated instruction.
bool WriteD3D9Seeds()
{
    // The vertex program. Input register 0 is declared before the instructions that read it.
    D3D9TokenWriter vs(D3D9ProgramKind::Vertex);
    vs.Declare(kD3D9UsagePosition, 0, D3D9Register(kD3D9Input, 0));
    vs.Declare(kD3D9UsagePosition, 0, D3D9Register(kD3D9Output, 0));
    vs.DefineInt(0, 4, 0, 1, 0);
    // This loads the address register that the next instruction uses for its relative read of
    // constant 4, so the two must stay in this order.
    vs.Instruction(D3D9Opcode::MovA, {D3D9Register(kD3D9Address, 0).Mask(1), D3D9Register(kD3D9Input, 0)});
    vs.Instruction(D3D9Opcode::Mov, {D3D9Register(kD3D9Output, 0), D3D9Register(kD3D9Const, 4).Relative(0)});
    D3D9TokenWriter ps(D3D9ProgramKind::Pixel);
    ps.DeclareSampler(0);
    ps.Declare(kD3D9UsageTexCoord, 0, D3D9Register(kD3D9Input, 0).Mask(3));
    // Defines float constant 0, which SetP below compares against.
    ps.DefineFloat(0, 1, 0.5f, 0, -1);
    ps.Instruction(D3D9Opcode::TexLd,
                   {D3D9Register(kD3D9Temp, 0), D3D9Register(kD3D9Input, 0), D3D9Register(kD3D9Sampler, 0)});
    // Sets the predicate register from a comparison; the Predicated move after it reads that
    // register, so it has to come second.
    ps.Instruction(D3D9Opcode::SetP,
                   {D3D9Register(kD3D9Predicate, 0), D3D9Register(kD3D9Temp, 0), D3D9Register(kD3D9Const, 0)},
                   kD3D9Less);
    ps.Predicated(D3D9Opcode::Mov, D3D9Register(kD3D9Predicate, 0),
                  {D3D9Register(kD3D9ColorOut, 0), D3D9Register(kD3D9Temp, 0)});
    bool ok = true;
    int n = 0;
    for (D3D9TokenWriter* w : {&vs, &ps})
    {
        // The tokens are copied as they lie in memory, four bytes each, so the seeds have the byte
        // order of the machine that writes them.
        const std::vector<uint32_t>& tokens = w->Finish();
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(tokens.data());
        ok &= WriteSeed("d3d9_program", n++, Bytes(bytes, bytes + tokens.size() * 4));
    }
    return ok;
}

bool WriteDXBCSeeds()
{
    // The first program serves twice: as a container of its own and, below, inside the device
    // program blob.
    const std::vector<uint8_t> programs[] = {WritePassThroughVertexProgram(), WriteBlitVertexProgram(),
                                             WriteBlitPixelProgram()};
    bool ok = true;
    int n = 0;
    for (const std::vector<uint8_t>& program : programs)
        ok &= WriteSeed("dxbc_container", n++, program);
    // A device program blob: the head of counts, then the container.
    Bytes blob = {1, 0, 1, 0, 0, 0};
    // The blob is the six head bytes followed by the whole container, and takes number 3 after the
    // three plain ones.
    blob.insert(blob.end(), programs[0].begin(), programs[0].end());
    ok &= WriteSeed("dxbc_container", n++, blob);
    return ok;
}

// The composer's lowering: a stage of each kind compiled by glslangValidator
// (the selector byte first, 1 for the vertex stage), with constant-buffer
// matrices, a loop, a selection, varyings and sampling between them; a
// third with a switch, a continue, a return from a called function's loop,
// a computed local index and the maths functions of several instructions.
bool WriteSpirvLoweringSeeds()
{
    // A missing compiler counts as success, so the corpus can be made without it. A compiler that
    // is present but rejects a source is a failure, handled in the loop below.
    if (!VulkanCompilerAvailable())
        return true; // no seeds without the compiler; the target starts empty
    const std::pair<const char*, const char*> stages[] = {
        {"vert", "#version 450\n"
                 "layout(std140, binding = 0) uniform Globals { mat4 m; vec4 tint; int count; };\n"
                 "layout(location = 0) in vec4 pos;\nlayout(location = 3) in vec2 uv0;\n"
                 "layout(location = 0) out vec2 uv;\nlayout(location = 1) out vec4 col;\n"
                 "void main() {\n  vec4 c = vec4(0.0);\n  for (int i = 0; i < count; ++i) c += tint * float(i);\n"
                 "  col = pos.x > 0.5 ? c : tint;\n  uv = uv0;\n  gl_Position = m * vec4(pos.xyz, 1.0);\n}\n"},
        {"frag", "#version 450\nlayout(binding = 1) uniform sampler2D tex;\n"
                 "layout(location = 0) in vec2 uv;\nlayout(location = 1) in vec4 col;\n"
                 "layout(location = 0) out vec4 frag;\n"
                 "void main() {\n  vec4 t = texture(tex, uv);\n  if (t.a < 0.5) frag = col; else frag = t * col;\n}\n"},
        {"frag", "#version 450\nlayout(location = 0) in vec2 uv;\nlayout(location = 0) out vec4 frag;\n"
                 "float pick(uint k) {\n  for (uint j = 0u; j < 4u; ++j) { if (j == k) return float(j); }\n"
                 "  switch (k) { case 5u: return 2.0; case 6u: break; default: return 1.0; }\n  return 0.5;\n}\n"
                 "void main() {\n  float a[3] = float[](0.1, 0.2, 0.3);\n  uint i = uint(gl_FragCoord.x) % 3u;\n"
                 "  a[i] = atan(uv.x, uv.y) + asin(uv.x) + acos(uv.y) + tan(uv.x);\n"
                 "  mat3 m = inverse(mat3(uv.x, 0.0, 0.0, 0.0, uv.y, 0.0, 0.0, 0.0, 1.0));\n"
                 "  vec3 r = refract(vec3(uv, 1.0), vec3(0.0, 0.0, 1.0), 0.5) + faceforward(m[0], m[1], m[2]);\n"
                 "  float s = 0.0;\n  for (int k = 0; k < 4; ++k) { if (k == 1) continue; s += a[uint(k) % 3u]; }\n"
                 "  frag = vec4(r * s, pick(i) + determinant(m));\n}\n"},
    };
    bool ok = true;
    int n = 0;
    for (const auto& [stage, source] : stages)
    {
        // Compilation happens when the corpus is made, so the exact words of these seeds depend on
        // the installed compiler.
        const std::vector<uint32_t> words = CompileVulkanGLSL(source, stage);
        Bytes seed = {uint8_t(std::strcmp(stage, "vert") == 0 ? 1 : 0)};
        // Makes room for the words behind the selector, which resize keeps. The words then start
        // at an odd offset, so they have to be copied with memcpy rather than through a word
        // pointer.
        seed.resize(1 + words.size() * 4);
        std::memcpy(seed.data() + 1, words.data(), words.size() * 4);
        // No words means that the compilation failed. The && then skips the write and the counter,
        // so no file holding just a selector appears.
        ok &= !words.empty() && WriteSeed("spirv_lowering", n++, seed);
    }
    return ok;
}

bool WriteSpirvSeeds()
{
    bool ok = true;
    int n = 0;
    // The smallest valid stream: no instructions, so it decodes into the five header words and
    // nothing more.
    ok &= WriteSpirvSeed(n++, SpirvStream().Declare(20));
    SpirvStream ids;
    ids.Varint(0x111).Varint(1).Varint(0x113).Varint(2).Varint(0x221).Varint(2).Varint(1);
    ids.Varint(0x113).Varint(1).Varint(0x113).Varint(12).Varint(0x113).Varint(3);
    ids.Varint(0x10).Varint(5).Varint(30).Varint(0).Varint(0x10).Varint(2).Varint(30).Varint(1);
    // The declared size is 20 bytes of header plus 21 instruction words of 4 bytes, 104 in all. If
    // an instruction above is changed, this count must follow, or the check in WriteSpirvSeed
    // fails.
    ok &= WriteSpirvSeed(n++, ids.Declare(20 + 4 * 21));
    // Uses another version number in the header than the default of the other streams.
    SpirvStream operands(0x00010100);
    operands.Varint(0x113).Varint(20).Varint(0x01).Varint(3).Varint(2).Varint(4);
    operands.Varint(0x11).Varint(3).Varint(2).Varint(1).Varint(2).Varint(0xF19).Varint(3).Varint(0x407);
    // After the varint that opens the instruction, its operands are given as plain four-byte
    // words, so both encodings meet in one instruction.
    operands.Varint(0x35).Word(1).Word(0x6E69616D).Word(0);
    ok &= WriteSpirvSeed(n++, operands.Declare(20 + 4 * 18));
    SpirvStream shuffle;
    shuffle.Varint(0x113).Varint(20);
    // Three forms of similar instructions: the first two end in one raw byte, the third lists its
    // five values one by one as varints. The last of those, 0xFFFFFFFF, is also the longest varint
    // a 32-bit value can give.
    shuffle.Varint(0x2D).Varint(4).Varint(2).Varint(1).Varint(2).Byte(0x40);
    shuffle.Varint(0x4D).Varint(4).Varint(2).Varint(1).Varint(1).Byte(0xE4);
    shuffle.Varint(0x5D).Varint(4).Varint(2).Varint(1).Varint(1);
    for (uint32_t c : {0u, 1u, 2u, 3u, 0xFFFFFFFFu})
        shuffle.Varint(c);
    ok &= WriteSpirvSeed(n++, shuffle.Declare(20 + 4 * 28));
    return ok;
}

// The decompressor targets' prefix: output capacity and streaming piece size.
Bytes WithPrefix(size_t capacity, uint8_t piece, const Bytes& compressed)
{
    // The capacity takes three bytes, low byte first. Two would not do for the largest contents
    // used below: 70000 is 0x11170 and is stored as 70 11 01. A capacity of 2 to the power of 24
    // or more would lose its upper bits.
    Bytes bytes = {uint8_t(capacity), uint8_t(capacity >> 8), uint8_t(capacity >> 16), piece};
    bytes.insert(bytes.end(), compressed.begin(), compressed.end());
    return bytes;
}

bool WriteCompressedSeeds()
{
    bool ok = true;
    int n = 0;
    // The four contents go to both decompressor targets under the same number, so the counter goes
    // up once per round, after both writes.
    for (const Bytes& contents : {PatternBytes(1000, 1), NoiseBytes(300), TextBytes("a"), PatternBytes(70000, 3)})
    {
        // Odd rounds pass true to the encoder and even ones false, so both of its settings appear
        // among the four seeds.
        ok &= WriteSeed("lz4", n, WithPrefix(contents.size(), 3, EncodeLz4(contents, n % 2 == 1)));
        // The piece size changes with the round: 0, 7, 14 and 21. The first one therefore also
        // tries a piece size of 0.
        ok &= WriteSeed("lzma", n, WithPrefix(contents.size(), uint8_t(n * 7), EncodeLzma(contents, 1 << 12)));
        ++n;
    }
    return ok;
}

bool WriteArchiveSeeds()
{
    bool ok = true;
    int n = 0;
    // Creates the folder here because BuildArchiveFile writes to a path directly and does not go
    // through WriteSeed. Without this the first two archives would have nowhere to go.
    const std::string folder = Folder("archive");
    // Our builder: LZ4 chunks, directory after the header or after the data.
    const std::vector<ArchiveFile> files = {
        {"level0", std::string(3000, 'x') + "scene"},
        {"folder/sharedassets0.assets", "assets"},
        {"folder", "", 1},
        {"empty", ""},
    };
    // These two archives become seeds 0 and 1, which differ only in where the directory stands.
    for (bool atStart : {false, true})
    {
        const std::string path = folder + "/seed-" + std::to_string(n++);
        ok &= BuildArchiveFile(path, files, atStart, 1024);
    }
    // Hand-made current archives: every block kind, a streamed LZMA block
    // and a compressed directory.
    FixtureArchive kinds;
    kinds.blocks.push_back(StoredBlock(PatternBytes(100, 1)));
    kinds.blocks.push_back(LzmaBlock(PatternBytes(2000, 2)));
    kinds.blocks.push_back(Lz4Block(PatternBytes(2000, 3)));
    kinds.blocks.push_back(Lz4Block(PatternBytes(2000, 4), 3));
    kinds.blocks.push_back(LzmaBlock(PatternBytes(5000, 5), true));
    // A node is an offset, a size, flags and a name over the joined block contents. The blocks are
    // 100, 2000, 2000, 2000 and 5000 bytes, 11100 together. Node a is the first block; dir/b spans
    // the next two; c begins with the fourth at 4100 and runs 4000 bytes into the fifth; d is the
    // last 1000 bytes. The sizes of nodes and blocks have to add up to the same total.
    kinds.nodes = {{0, 100, 0, "a"}, {100, 4000, 0, "dir/b"}, {4100, 6000, 4, "c"}, {10100, 1000, 0, "d"}};
    ok &= WriteSeed("archive", n++, kinds.Build());
    kinds.directoryAtEnd = true;
    // Taken after the last change to the archive, because the compressed copies below must
    // describe exactly the blocks and nodes that Build lays out.
    const Bytes directory = kinds.Directory();
    // The plain directory's size is passed next to the compressed bytes, since the compressed
    // length alone does not tell how much comes out.
    ok &= WriteSeed("archive", n++, kinds.Build(EncodeLz4(directory), uint32_t(directory.size()), 2));
    ok &= WriteSeed("archive", n++, kinds.Build(EncodeLzma(directory), uint32_t(directory.size()), 1));
    // The legacy layouts.
    const LegacyStream stream = MakeLegacyStream({{"mainData", PatternBytes(500)}, {"level1", TextBytes("level")}});
    // Three variations of one stream take numbers 5 to 7, which makes eight archives for the check
    // below.
    ok &= WriteSeed("archive", n++, MakeLegacyArchive(stream, false, 3));
    ok &= WriteSeed("archive", n++, MakeLegacyArchive(stream, true, 3));
    ok &= WriteSeed("archive", n++, MakeLegacyArchive(stream, false, 1));
    // Every seed must open as an archive. A bundle loaded from memory is an
    // archive's bytes: its target starts from the same seeds.
    for (int i = 0; i < n; ++i)
    {
        const std::string path = folder + "/seed-" + std::to_string(i);
        ReaderHolder reader;
        // The runtime's own reader must open each file; a result other than 0 marks the run as
        // failed, though the file stays on disk.
        ok &= reader->OpenArchivePath(path.c_str(), 0) == 0;
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses around the first iterator are needed: without them the line would
        // declare a function instead of a variable.
        const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ok &= !bytes.empty() && WriteSeed("asset_bundle_memory", i, bytes);
        // As a download into the cache: in chunks of 1, 8 and 442 bytes, its
        // entry then left alone, its data cut to a half and its version file
        // replaced by a line.
        const uint8_t heads[] = {0x00, 0x41, 0xBF};
        // The three head bytes agree with the chunk sizes and treatments above: the low six bits
        // are 0, 1 and 63, and 1 + 7 x 63 = 442, while the top two bits are 0, 1 and 2. Thus 0xBF
        // is 2 << 6 | 63, chunks of 442 bytes and a replaced version file.
        for (int h = 0; h < 3; ++h)
        {
            // The archive's length, low byte first, tells where the archive ends and the
            // replacement for the cached file begins. With head 0 nothing follows.
            Bytes seed = {heads[h], uint8_t(bytes.size() & 0xFF), uint8_t(bytes.size() >> 8 & 0xFF)};
            seed.insert(seed.end(), bytes.begin(), bytes.end());
            if (h == 1)
                seed.insert(seed.end(), bytes.begin(), bytes.begin() + bytes.size() / 2);
            if (h == 2)
                seed.insert(seed.end(), {'1', '\n', '1', '\n', '_', '_', 'd', 'a', 't', 'a', '\n'});
            // The length field has two bytes, so an archive over 65535 bytes is reported as a
            // failure rather than stored with a wrong length. The numbers 3 * i + h give eight
            // archives the seeds 0 to 23 without gaps.
            ok &= bytes.size() <= 0xFFFF && WriteSeed("bundle_download_cache", 3 * i + h, seed);
        }
    }
    return ok;
}
// A small object's tree: a name string, an array of structs, a flagged leaf.
void BuildSampleTree(TypeTree& tree)
{
    // The tree is made top down: a child can be added once its parent's cursor exists, and
    // siblings keep the order of the calls.
    const TypeTreeCursor root = tree.Root();
    tree.SetTypeName(root, "GameObject");
    tree.SetFieldName(root, "Base");
    // The cursor is returned by value, so a caller can keep it as the parent for further children;
    // leaves simply drop it.
    auto add = [&tree](const TypeTreeCursor& parent, const char* type, const char* field, int32_t byteSize,
                       uint8_t isArray = 0, uint32_t flags = 0)
    {
        const TypeTreeCursor child = tree.AddChild(parent);
        tree.SetTypeName(child, type);
        tree.SetFieldName(child, field);
        // The node reference is used at once and not kept over another AddChild, which may move
        // the nodes in memory.
        TypeTreeNode& node = tree.GetNode(child.GetIndex());
        node.byteSize = byteSize;
        node.isArray = isArray;
        node.metaFlags = flags;
        return child;
    };
    // A byte size of -1 marks nodes whose length depends on the data: the string, the vector and
    // their arrays.
    const TypeTreeCursor name = add(root, "string", "m_Name", -1);
    const TypeTreeCursor chars = add(name, "Array", "Array", -1, 1, 0x4000);
    add(chars, "int", "size", 4);
    add(chars, "char", "data", 1);
    const TypeTreeCursor components = add(root, "vector", "m_Component", -1);
    const TypeTreeCursor array = add(components, "Array", "Array", -1, 1);
    add(array, "int", "size", 4);
    // The fixed sizes must agree with the children: the pair is 12 bytes because its pointer is
    // 12, made of a 4-byte file number and an 8-byte path number.
    const TypeTreeCursor pair = add(array, "ComponentPair", "data", 12);
    const TypeTreeCursor pointer = add(pair, "PPtr<Component>", "component", 12);
    add(pointer, "int", "m_FileID", 4);
    add(pointer, "SInt64", "m_PathID", 8);
    add(root, "UInt32", "m_Layer", 4);
    add(root, "bool", "m_IsActive", 1, 0, 0x4000);
    // A node that has a size of 16 but no children, so its bytes cannot be read field by field.
    add(root, "MyCustomType", "m_Custom", 16);
}

bool WriteTypeTreeSeeds()
{
    // Two samples are used: the nested tree and one that is a single node, the smallest a tree can
    // be.
    TypeTree tree;
    BuildSampleTree(tree);
    TypeTree single;
    single.SetTypeName(single.Root(), "int");
    single.SetFieldName(single.Root(), "value");
    bool ok = true;
    int n = 0;
    // The first byte selects the format version (see the target) and byte order.
    for (uint8_t selector : {0, 1, 2, 3, 4, 5, 7, 8 | 3, 8 | 5})
    {
        // The low three bits of the selector pick the version and the bit with value 8 the byte
        // order: 8 | 3 is version 10 in the other order. The table has to match the one in the
        // target, because the selector is all the target sees.
        static const int kFormatVersions[] = {2, 3, 9, 10, 11, 12, 17, 22};
        for (const TypeTree* sample : {&tree, &single})
        {
            // Nine selectors with two trees give 18 seeds. The tree is laid out anew for each, as
            // the stored form depends on the version.
            DynamicArray<uint8_t> stored(kMemTypeTree);
            sample->Write(stored, kFormatVersions[selector & 7], (selector & 8) != 0);
            TypeTree check;
            const uint8_t* position = stored.Data();
            // Each stored tree is read back with the same version and byte order before it is
            // accepted, so a version the writer and the reader treat differently makes the program
            // fail.
            ok &=
                check.Read(position, stored.Data() + stored.Size(), kFormatVersions[selector & 7], (selector & 8) != 0);
            Bytes seed = {selector};
            seed.insert(seed.end(), stored.Data(), stored.Data() + stored.Size());
            ok &= WriteSeed("type_tree", n++, seed);
        }
    }
    return ok;
}
// Script field readers' answers: a class with a number, a text, a vector
// and an array, another with a problem only, each with a field's words.
bool WriteScriptFieldLayoutSeeds()
{
    using namespace DataFolderComposing;
    ScriptFieldLayouts layouts;
    // The fields are described first and the bytes appended in the same order below; nothing in
    // the bytes names a field, so the two must agree.
    ScriptFieldLayout& probe = layouts["Probe"];
    TypeTreeBuilder b("Probe");
    b.Field("speed", "float", 4).String("label").Begin("offset", "Vector3f");
    b.Field("x", "float", 4).Field("y", "float", 4).Field("z", "float", 4).End();
    b.Array("steps", "int", 4);
    // An empty tree is made to receive the builder's result. Finish has to run before the swap,
    // since the swap takes the tree as it is at that moment.
    probe.fields = std::make_unique<TypeTree>(kMemTypeTree);
    b.Finish();
    probe.fields->Swap(b.Tree());
    probe.requiredComponents = {"Rigidbody"};
    probe.requiredScripts = {"Helper"};
    probe.baseScripts = {"BaseProbe"};
    const float values[] = {5, 1, 2, 3};
    // Appends raw memory to the probe's bytes, so numbers end up in the byte order of the machine
    // that runs this.
    const auto put = [&](const void* bytes, size_t size)
    {
        const uint8_t* at = static_cast<const uint8_t*>(bytes);
        probe.bytes.insert(probe.bytes.end(), at, at + size);
    };
    // Texts and arrays start with a 4-byte count. The text "hi" is 2 long but takes 4 bytes with
    // its padding, so the step count after it is aligned again. The total is 4 + (4 + 4) + 12 + (4
    // + 4) = 32 bytes.
    const uint32_t labelLength = 2, stepCount = 1;
    const int32_t step = 9;
    put(&values[0], 4);
    put(&labelLength, 4);
    put("hi\0\0", 4);
    put(&values[1], 12);
    put(&stepCount, 4);
    put(&step, 4);
    // This class has a problem text and neither fields nor bytes, the other kind of answer a
    // reader has to accept.
    layouts["Broken"].problem = "no script behaviour of the class 'Broken' can be made";
    const std::vector<uint8_t> answer = WriteScriptFieldLayouts(layouts);
    bool ok = true;
    int n = 0;
    // The literals are split after \0 where a digit follows, since \0 and 1 written together would
    // be read as the single escape \01. The explicit lengths keep the embedded NULs: offset with
    // its three numbers is 7 + 2 + 2 + 1 = 12.
    for (const std::string words : {std::string("speed\0"
                                                "7.5",
                                                8),
                                    std::string("label\0big", 9),
                                    std::string("offset\0"
                                                "1\0"
                                                "2\0"
                                                "3",
                                                12),
                                    std::string("steps\0"
                                                "1\0"
                                                "2",
                                                9)})
    {
        // The words go to the end and their length to the front, so the answer in between needs no
        // length of its own. The second byte is zero, as the words are shorter than 256 bytes.
        Bytes seed = {uint8_t(words.size()), 0};
        seed.insert(seed.end(), answer.begin(), answer.end());
        seed.insert(seed.end(), words.begin(), words.end());
        ok &= WriteSeed("script_field_layouts", n++, seed);
    }
    return ok;
}

// Files of every stored layout and both byte orders from our writer, and the
// defective variants the reader must refuse.
bool WriteSerializedFileSeeds()
{
    // One sample tree serves both types in all files; what varies is the format version and the
    // byte order.
    TypeTree tree;
    BuildSampleTree(tree);
    bool ok = true;
    int n = 0;
    for (uint32_t version : {5u, 9u, 13u, 14u, 16u, 17u})
    {
        for (bool bigEndian : {false, true})
        {
            SerializedFileWriter::Options options;
            options.version = version;
            options.bigEndian = bigEndian;
            options.userInformation = "fuzz seed";
            SerializedFileWriter writer(options);
            const int32_t type = writer.AddType(1, &tree);
            const int32_t other = writer.AddType(4, &tree);
            // The three objects have a small, a negative and a more than 32-bit wide identifier,
            // and the last has no data at all.
            writer.AddObject(1, type, std::vector<uint8_t>(40, 7));
            writer.AddObject(-5, other, std::vector<uint8_t>(12, 1));
            writer.AddObject(1234567890123, type, {});
            writer.AddExternal("library/other.assets");
            // Script types are added from version 11 on, so the files of versions 5 and 9 are
            // written without them.
            if (version >= 11)
                writer.AddScriptType(1, 12);
            const Bytes bytes = writer.Write().bytes;
            // Written first and then opened from disk below, so the number stays the same until
            // the path has been built.
            ok &= WriteSeed("serialized_file", n, bytes);
            SerializedFile check(kMemSerialization);
            // Must name the same file as WriteSeed did; a change to the naming there has to be
            // repeated here.
            const std::string path = s_Root + "/serialized_file/seed-" + std::to_string(n++);
            const int opened = check.Open(String(path.c_str()), nullptr, 7168, 0, 0, -1);
            // The failing path and result are printed because the final message in main does not
            // say which seed was wrong.
            if (opened != SerializedFile::kOpenSuccess)
                fprintf(stderr, "serialized file seed %s: open gives %d\n", path.c_str(), opened);
            ok &= opened == SerializedFile::kOpenSuccess;
            // Defective variants come from one combination, version 17 in little-endian order, and
            // are not opened, as a refusal is their purpose. The loop runs up to
            // kUnknownBuildTarget, so a defect added behind that one would be left out. The
            // counter has to stay below 100, the number WriteVideoSceneSeeds uses in this same
            // folder.
            if (version == 17 && !bigEndian)
                for (int defect = 0; defect <= int(SerializedFileDefect::kUnknownBuildTarget); ++defect)
                    ok &= WriteSeed("serialized_file", n++, WriteDefectiveFile(writer, SerializedFileDefect(defect)));
        }
    }
    return ok;
}
// The guided-transfer target's input: the stored tree, then the data.
template <class Record> Bytes StoredRecord(Record& record)
{
    // Tree and data come from the same Transfer method under the same root name, so the tree
    // describes exactly the bytes behind it. That lets a reader walk the data by the tree even
    // where its own layout differs.
    TypeTree tree(kMemSerialization);
    DynamicArray<uint8_t> bytes(kMemSerialization);
    TypeTreeBuildTransfer build(tree, 0);
    build.Transfer(record, "Base");
    BinaryWriteTransfer write(bytes, 0);
    write.Transfer(record, "Base");
    (void)write.Complete();
    DynamicArray<uint8_t> stored(kMemSerialization);
    tree.WriteBlob(stored, false);
    // The tree goes first because the data cannot be interpreted before it is known.
    Bytes seed(stored.Data(), stored.Data() + stored.Size());
    seed.insert(seed.end(), bytes.Data(), bytes.Data() + bytes.Size());
    return seed;
}

bool WriteGuidedTransferSeeds()
{
    // Three cases: a filled record of the current layout, one of the older layout whose values are
    // floats where the current ones are integers, and a current record with its defaults. The
    // number 0x123456789 needs more than 32 bits, so losing the upper half would show.
    GuidedRecord current;
    current.count = 7;
    current.ratio = 0.25f;
    current.name.Assign("record");
    for (int32_t v : {1, -2, 3})
        current.values.PushBack(v);
    current.points.PushBack(GuidedPoint{1, 2});
    current.big = 0x123456789ull;
    current.flag = true;
    OldGuidedRecord old;
    old.values.PushBack(4.5f);
    old.name.Assign("old record");
    old.points.PushBack(GuidedPoint{-1, 8});
    GuidedRecord empty;
    // The && chain stops at the first seed that cannot be written, unlike the &= used elsewhere.
    // The result is the same failure, with fewer files left behind.
    return WriteSeed("guided_transfer", 0, StoredRecord(current)) &&
           WriteSeed("guided_transfer", 1, StoredRecord(old)) && WriteSeed("guided_transfer", 2, StoredRecord(empty));
}

// The binary form of a value.
template <class Value> Bytes BinaryForm(Value& value)
{
    // Like StoredRecord without the tree, for readers that know the layout beforehand.
    DynamicArray<uint8_t> bytes(kMemSerialization);
    BinaryWriteTransfer write(bytes, 0);
    write.Transfer(value, "Base");
    (void)write.Complete();
    return Bytes(bytes.Data(), bytes.Data() + bytes.Size());
}

// Particle values behind their selector byte: bit 0 the value (gradient),
// bits 1-2 the reader (0 binary, 2 and 3 type tree before the data).
bool WriteParticleValueSeeds()
{
    // The two curves get different numbers of keys, three and one, so their stored lengths differ.
    MinMaxCurve curve;
    curve.minMaxState = MinMaxCurve::kCurveModeTwoCurves;
    curve.scalar = 2.5f;
    curve.maxCurve.AddKey(Keyframe(0.0f, 1.0f));
    curve.maxCurve.AddKey(Keyframe(0.5f, 3.0f));
    curve.maxCurve.AddKey(Keyframe(1.0f, 2.0f));
    curve.minCurve.AddKey(Keyframe(0.2f, -1.0f));
    // Runs after the last key has been added, because the fast form is made from the keys present
    // at that time.
    curve.BuildFastForm();
    MinMaxGradient gradient;
    gradient.minMaxState = MinMaxGradient::kGradientModeTwoGradients;
    gradient.minColor = ColorRGBA(0.5f, 0.25f, 0.0f, 1.0f);
    // The selectors combine both fields: 4 is reader 2 shifted by one with bit 0 clear, the curve,
    // and 5 is the same reader with the gradient. The tree must precede the data for these two,
    // hence StoredRecord instead of BinaryForm.
    return WriteSeed("particle_values", 0, WithSelector(0, BinaryForm(curve))) &&
           WriteSeed("particle_values", 1, WithSelector(1, BinaryForm(gradient))) &&
           WriteSeed("particle_values", 2, WithSelector(4, StoredRecord(curve))) &&
           WriteSeed("particle_values", 3, WithSelector(5, StoredRecord(gradient)));
}

// A particle system behind its selector byte (bits 0-1 the reader: 0 binary,
// 2 and 3 type tree before the data): the defaults, and every module on.
bool WriteParticleSystemSeeds()
{
    FuzzParticleSystemRecord defaults;
    FuzzParticleSystemRecord busy;
// Expanded once per entry of the module list, joining the module's name with an underscore to get
// the member. A module added to the list is switched on here without further change, as long as
// its member follows that pattern.
#define PARTICLE_MODULE_ENABLE(Name, ...) busy.modules.Name##_.enabled = true;
    PARTICLE_SYSTEM_MODULES(PARTICLE_MODULE_ENABLE)
#undef PARTICLE_MODULE_ENABLE
    busy.modules.EmissionModule_.m_BurstCount = 2;
    // One default sub-emitter makes the list non-empty, so the entry's own fields are stored too.
    busy.modules.SubModule_.subEmitters.PushBack(SubEmitterData{});
    busy.modules.ColorModule_.gradient.minMaxState = MinMaxGradient::kGradientModeTwoGradients;
    busy.customData.mode[0] = CustomDataModule::kModeVector;
    // Both systems are written in two ways: selector 0 with plain data, selector 2 with the tree
    // in front.
    return WriteSeed("particle_system", 0, WithSelector(0, BinaryForm(defaults))) &&
           WriteSeed("particle_system", 1, WithSelector(0, BinaryForm(busy))) &&
           WriteSeed("particle_system", 2, WithSelector(2, StoredRecord(defaults))) &&
           WriteSeed("particle_system", 3, WithSelector(2, StoredRecord(busy)));
}

// A particle renderer behind its selector byte (bits 0-1 the reader): the
// defaults, and a custom stream list in Mesh mode.
bool WriteParticleRendererSeeds()
{
    FuzzParticleRendererRecord defaults;
    FuzzParticleRendererRecord custom;
    custom.settings.m_RenderMode = kParticleRenderMesh;
    custom.settings.m_UseCustomVertexStreams = 1;
    // kVertexStreamEnd closes the list. The copy below covers these four entries and leaves the
    // rest of the settings' array at its defaults, so without the end mark those defaults would
    // count as streams.
    const uint8_t streams[] = {kVertexStreamPosition, kVertexStreamCenter, kVertexStreamCustomA4, kVertexStreamEnd};
    std::memcpy(custom.settings.m_VertexStreams, streams, sizeof(streams));
    return WriteSeed("particle_renderer", 0, WithSelector(0, BinaryForm(defaults))) &&
           WriteSeed("particle_renderer", 1, WithSelector(0, BinaryForm(custom))) &&
           WriteSeed("particle_renderer", 2, WithSelector(2, StoredRecord(defaults))) &&
           WriteSeed("particle_renderer", 3, WithSelector(2, StoredRecord(custom)));
}

// Each legacy particle component behind its selector byte (bits 2-4 the
// component), in the binary and the stored form.
bool WriteLegacyParticleSeeds()
{
    // Apart from the renderer's tile counts, the components keep their defaults.
    FuzzLegacyEmitterRecord emitter;
    FuzzEllipsoidEmitterRecord ellipsoid;
    FuzzMeshEmitterRecord mesh;
    FuzzLegacyRecord<LegacyAnimatorFields> animator;
    FuzzLegacyRecord<LegacyColliderFields> collider;
    FuzzLegacyRendererRecord renderer;
    renderer.xTile = 4;
    renderer.yTile = 2;
    // The position in these two arrays is the component's number in the selector, so both must
    // keep the same order, and a new component belongs at the end.
    const Bytes binary[6] = {BinaryForm(emitter),  BinaryForm(ellipsoid), BinaryForm(mesh),
                             BinaryForm(animator), BinaryForm(collider),  BinaryForm(renderer)};
    const Bytes stored[6] = {StoredRecord(emitter),  StoredRecord(ellipsoid), StoredRecord(mesh),
                             StoredRecord(animator), StoredRecord(collider),  StoredRecord(renderer)};
    // Component 3, for example, gets selector 12 in binary form and 12 | 2 = 14 with its tree, as
    // seeds 6 and 7. Even numbers are thus binary and odd ones stored.
    for (int kind = 0; kind < 6; ++kind)
        if (!WriteSeed("legacy_particles", 2 * kind, WithSelector(uint8_t(kind << 2), binary[kind])) ||
            !WriteSeed("legacy_particles", 2 * kind + 1, WithSelector(uint8_t((kind << 2) | 2), stored[kind])))
            return false;
    return true;
}

// Navigation tiles from the tests' writer: a grid with its bounds tree, and a
// stair of three steps without one.
bool WriteNavTileBlobSeeds()
{
    // The flat grid is turned into a stair by raising the vertices along x: one at x = 2 is lifted
    // to 0.4. The description is changed before WriteTileBlob, so the heights in the blob follow
    // from it.
    TileBlobDescription stair = MakeGridTile(3, 1, 1.0f, Vector3f(), 0, 0);
    for (Vector3f& v : stair.vertices)
        v.y = v.x * 0.2f;
    stair.boundsTree = false;
    const std::vector<uint8_t> grid = WriteTileBlob(MakeGridTile(3, 2, 1.0f, Vector3f(), 0, 0));
    const std::vector<uint8_t> steps = WriteTileBlob(stair);
    return WriteSeed("nav_tile_blob", 0, Bytes(grid.begin(), grid.end())) &&
           WriteSeed("nav_tile_blob", 1, Bytes(steps.begin(), steps.end()));
}

// A grid tile behind a box over its middle and a capsule at its corner.
bool WriteNavCarveTileSeeds()
{
    // The same grid tile is used with and without shapes, so the two seeds differ just in what
    // stands in front of it.
    const std::vector<uint8_t> grid = WriteTileBlob(MakeGridTile(3, 2, 1.0f, Vector3f(), 0, 0));
    Bytes bytes = {uint8_t(4 | 1)};
    // A shape is a kind followed by six floats, the position and then the extents. The box, kind
    // 1, stands at x 1.5 and z 1, the middle of a 3 by 2 grid; the capsule, kind 0, at the origin.
    const float shapes[2][7] = {{1, 1.5f, 0.5f, 1, 0.4f, 0.5f, 0.4f}, {0, 0, 0.5f, 0, 0.3f, 1, 0.3f}};
    for (const float* shape : shapes)
    {
        // The kind is kept as a float in the table but stored as one byte, so a shape takes 1 + 24
        // = 25 bytes and the tile begins at byte 51.
        bytes.push_back(uint8_t(shape[0]));
        for (int k = 1; k < 7; ++k)
        {
            uint8_t word[4];
            std::memcpy(word, &shape[k], 4);
            bytes.insert(bytes.end(), word, word + 4);
        }
    }
    // A copy, so the shapes stay apart from the tile that is appended.
    Bytes carved = bytes;
    carved.insert(carved.end(), grid.begin(), grid.end());
    Bytes unshaped = {0};
    unshaped.insert(unshaped.end(), grid.begin(), grid.end());
    return WriteSeed("nav_carve_tile", 0, carved) && WriteSeed("nav_carve_tile", 1, unshaped);
}

// A navigation data asset of two grid tiles, written by itself, behind the
// target's plain binary and guided selectors.
bool WriteNavMeshDataSeeds()
{
    NavMeshData data(kMemBaseObject, kCreateObjectDefault);
    data.SetName("Seed");
    for (int x = 0; x < 2; ++x)
    {
        // The second tile starts 10 further along x, which is 2 cells of 5 each, so it begins
        // where the first one ends. The tile coordinates x and 0 match that placement.
        const std::vector<uint8_t> blob = WriteTileBlob(MakeGridTile(2, 2, 5.0f, Vector3f(x * 10.0f, 0, 0), x, 0));
        NavMeshTileData tile;
        tile.m_MeshData.Assign(blob.data(), blob.size());
        // Gives the two tiles different hashes, 1 and 2 in the first byte, so they can be told
        // apart.
        tile.m_Hash.bytes[0] = uint8_t(x + 1);
        data.GetNavMeshTiles().push_back(tile);
    }
    // One link with its end moved away from the start, so the list of links is not empty in the
    // stored form.
    AutoOffMeshLinkData link;
    link.m_End = Vector3f(1, 0, 1);
    data.GetOffMeshLinks().push_back(link);
    int n = 0;
    // The asset is written once and the same bytes go behind all three selectors.
    return WriteSeedsBehind("nav_mesh_data", {0, 2, 3}, StoredForm(data), n);
}

// The eight GI files of a floor under a lamp, each behind its kind byte.
bool WriteGIDataFileSeeds()
{
    // The braces clear both quads, so fields not set below are zero; the lamp, for instance, keeps
    // an output size of 0.
    GIDataWriter::Quad floor{}, lamp{};
    // The edges are ordered so that U x V points up for the floor and, with the axes exchanged,
    // down for the lamp: the two surfaces face each other at a distance of 1. The probe sits
    // between them at height 0.5.
    const float fc[3] = {0, 0, 0}, fu[3] = {1, 0, 0}, fv[3] = {0, 1, 0};
    const float lc[3] = {0, 0, 1}, lu[3] = {0, 1, 0}, lv[3] = {1, 0, 0};
    std::memcpy(floor.corner, fc, 12), std::memcpy(floor.edgeU, fu, 12), std::memcpy(floor.edgeV, fv, 12);
    std::memcpy(lamp.corner, lc, 12), std::memcpy(lamp.edgeU, lu, 12), std::memcpy(lamp.edgeV, lv, 12);
    floor.clustersU = floor.clustersV = lamp.clustersU = lamp.clustersV = 2;
    floor.outputWidth = floor.outputHeight = 2;
    const GIDataWriter::SystemFiles system = GIDataWriter::BuildSystem({floor, lamp});
    const GIDataWriter::ProbeSetFiles probes = GIDataWriter::BuildProbeSet({floor, lamp}, {{0.5f, 0.5f, 0.5f}});
    // The order of this array defines the kind byte, because the index is what gets written in
    // front of the file. It must match the order in which the target expects the kinds.
    const std::vector<uint8_t>* files[8] = {&system.inputWorkspace, &system.visibility, &system.systemCore,
                                            &system.materialData,   &system.rgbx,       &system.clusterMap,
                                            &probes.core,           &probes.positions};
    bool ok = true;
    for (uint8_t kind = 0; kind < 8; ++kind)
    {
        Bytes bytes = {kind};
        bytes.insert(bytes.end(), files[kind]->begin(), files[kind]->end());
        ok &= WriteSeed("gi_data_files", kind, bytes);
    }
    return ok;
}

// Visibility blocks from the writer: a row of cells with gates, and the same
// in the other byte order.
bool WriteVisibilityDataSeeds()
{
    // The same description is written twice with a single flag changed in between, so both blocks
    // hold equal values in opposite byte orders.
    VisibilityDataDescription row = DescribeCellRow(5, 12, 3);
    const std::vector<uint8_t> native = WriteVisibilityData(row);
    row.otherByteOrder = true;
    const std::vector<uint8_t> swapped = WriteVisibilityData(row);
    return WriteSeed("visibility_data", 0, Bytes(native.begin(), native.end())) &&
           WriteSeed("visibility_data", 1, Bytes(swapped.begin(), swapped.end()));
}

// A manager's block behind its selector byte.
template <class Manager> Bytes SyncStateSeed(uint8_t selector, Manager& manager)
{
    DynamicArray<uint8_t> block(kMemTempAlloc);
    {
        // As in StoredForm, the writer ends before the block is read.
        BinaryWriteTransfer writer(block, 0);
        manager.WriteSyncState(writer);
    }
    Bytes bytes = {selector};
    bytes.insert(bytes.end(), block.begin(), block.end());
    return bytes;
}

bool WriteSyncStateSeeds()
{
    // The time manager is reset first so that its state is defined before it is written.
    TimeManager time(kMemTempAlloc, kCreateObjectDefault);
    time.Reset();
    InputManager input(kMemTempAlloc, kCreateObjectDefault);
    // A held key and a moved axis make the input state differ from that of a fresh manager.
    input.SetKeyState(KeyNameToCode("space"), true);
    input.SetJoystickAxis(1, 0, 0.5f);
    bool ok = WriteSeed("sync_state", 0, SyncStateSeed(0, time)) && WriteSeed("sync_state", 1, SyncStateSeed(1, input));
    // The time manager is written a second time after a step, behind selector 2, so its state is
    // no longer the one Reset left.
    time.Update();
    ok &= WriteSeed("sync_state", 2, SyncStateSeed(2, time));
    return ok;
}

// Block images of every decoded format: DXT from our compressor, BPTC blocks
// of every mode with varied contents, behind the target's 8-byte header.
bool WriteBlockDecoderSeeds()
{
    // An 8 x 8 picture with four bytes per pixel. The formula only has to give varied bytes that
    // come out the same on each run.
    std::vector<uint8_t> picture(8 * 8 * 4);
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = uint8_t(i * 37 + (i >> 3) * 11);
    bool ok = true;
    int n = 0;
    for (uint8_t selector = 0; selector < 7; ++selector)
    {
        // The header has to be exactly 8 bytes, as the blocks start right behind it. The second
        // byte is the seed's own number, which changes one header value from seed to seed.
        Bytes seed = {selector, uint8_t(n), 8, 8, 1, 2, 5, 5};
        // An 8 x 8 picture is four blocks of 4 x 4 pixels, and 16 bytes is the largest block size
        // needed. The vector starts zeroed, so bytes the compressor does not reach are still
        // defined.
        std::vector<uint8_t> blocks(4 * 16);
        if (selector == 0 || selector == 2)
            CompressImageDXT(8, 8, picture.data(), blocks.data(), selector == 2, n % 2 == 0);
        else
            for (size_t i = 0; i < blocks.size(); ++i)
                blocks[i] = uint8_t(picture[i] ^ (i * 29));
        // The lowest set bit of the first byte picks the mode in these blocks, so it is set
        // directly rather than left to the pattern. Here n is 6, like the selector, so n % 2 is 0
        // and the four blocks begin with 1, 2, 4 and 8.
        if (selector == 6)
            for (int b = 0; b < 4; ++b)
                blocks[size_t(b) * 16] = uint8_t(1 << (b + 2 * (n % 2)));
        if (selector == 5)
        {
            // The mode sits in the low five bits. The mask 0xE0 keeps the upper three bits of the
            // pattern, so the rest of the block stays varied.
            const uint8_t modes[4] = {0x00, 0x03, 0x0F, 0x13};
            for (int b = 0; b < 4; ++b)
                blocks[size_t(b) * 16] = uint8_t((blocks[size_t(b) * 16] & 0xE0) | modes[b]);
        }
        seed.insert(seed.end(), blocks.begin(), blocks.end());
        ok &= WriteSeed("block_decoders", n++, seed);
    }
    return ok;
}

// A tetrahedron as a cooked hull and as a cooked triangle mesh.
bool WriteCookedMeshSeeds()
{
    // Both forms share the four corner points, so hull and mesh describe the same solid.
    CookedConvex convex;
    convex.vertices = {PxVec3(0, 0, 0), PxVec3(1, 0, 0), PxVec3(0, 1, 0), PxVec3(0, 0, 1)};
    CookedTriangles triangles;
    triangles.vertices = convex.vertices;
    // Four faces of three indices, wound so that the edges' cross product points outward. The face
    // 0, 2, 1 in the plane z = 0 gives a normal along -z, away from the fourth corner.
    triangles.indices = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
    Bytes hull, mesh;
    WriteCookedConvex(convex, hull);
    WriteCookedTriangles(triangles, mesh);
    return WriteSeed("cooked_mesh", 0, hull) && WriteSeed("cooked_mesh", 1, mesh);
}

bool WriteStackTraceSeeds()
{
    // The first trace is two ordinary frames with file and line. The second has an address in
    // place of a file, no line number behind the colon, and a path that itself contains a colon.
    return WriteSeed(
               "stack_trace", 0,
               TextBytes("Game.Probe.Throw () (at Assets/Probe.cs:14)\nGame.Probe.Run () (at Assets/Run.cs:3)\n")) &&
           WriteSeed("stack_trace", 1, TextBytes("Game.Probe.Throw () (at <0x00012>:)\n(at a:b:7)"));
}
} // namespace

// Compiled assemblies, whole and cut short.
bool WriteAssemblyImageSeeds()
{
    // A list of paths joined by '|', supplied by the build as a macro.
    std::string paths = SORVI_SEED_ASSEMBLIES;
    bool ok = true;
    int n = 0;
    // The <= matters: with "a|b" the last path is found at start 2, and stop + 1 = 4 then ends the
    // loop at a size of 3. An empty list still makes one round with an empty path, which cannot be
    // opened and so counts as a failure.
    for (size_t start = 0; start <= paths.size();)
    {
        size_t stop = paths.find('|', start);
        if (stop == std::string::npos)
            stop = paths.size();
        FILE* in = fopen(paths.substr(start, stop - start).c_str(), "rb");
        Bytes image;
        // The null test comes first in the condition, so a file that did not open leaves the image
        // empty without being read. The check below reports that.
        for (int c; in != nullptr && (c = fgetc(in)) != EOF;)
            image.push_back(uint8_t(c));
        if (in != nullptr)
            fclose(in);
        ok &= !image.empty() && WriteSeed("assembly_image", n++, image);
        // The first half of the same image gives an input that starts validly and ends in the
        // middle. Half of an empty image is an empty seed, which is harmless here as the run has
        // already failed.
        ok &= WriteSeed("assembly_image", n++, Bytes(image.begin(), image.begin() + image.size() / 2));
        start = stop + 1;
    }
    return ok;
}

// PNG files of each colour layout and JPEG files, from our encoders.
bool WriteImageSeeds()
{
    bool ok = true;
    int n = 0;
    for (TextureFormat format : {kTexFormatRGB24, kTexFormatRGBA32})
    {
        // The odd measures of 7 x 5 are not multiples of four or eight, so rows and JPEG blocks do
        // not come out even.
        Image image(7, 5, format);
        for (int i = 0; i < 7 * 5 * GetBytesFromTextureFormat(format); ++i)
            image.GetData()[i] = uint8_t(i * 13);
        DynamicArray<uint8_t> png(kMemTempAlloc), jpeg(kMemTempAlloc);
        // The counter goes up twice per format, so the quality is 50 in the first round and 50 + 2
        // x 20 = 90 in the second. Even seeds are PNG, odd ones JPEG.
        ok &= EncodeImageToPNG(image, png) && EncodeImageToJPG(image, jpeg, 50 + n * 20);
        ok &= WriteSeed("load_image", n++, Bytes(png.begin(), png.end()));
        ok &= WriteSeed("load_image", n++, Bytes(jpeg.begin(), jpeg.end()));
    }
    return ok;
}

// Stored Texture2D forms behind their byte-order selector.
// Image numbers: width and height (little-endian), format, twice; then the
// source row padding and the blit mode.
bool WriteImageSizeSeeds()
{
    // Gives 9 bytes: width and height as four bytes each, low byte first, then the format. Two of
    // these and the two final bytes make a seed of 20.
    const auto numbers = [](uint32_t width, uint32_t height, uint8_t format)
    {
        Bytes bytes;
        for (const uint32_t value : {width, height})
            for (int shift = 0; shift < 32; shift += 8)
                bytes.push_back(uint8_t(value >> shift));
        bytes.push_back(format);
        return bytes;
    };
    // Format 20 is the 16-byte RGBAFloat, so 16384 x 16384 as well as 2^28 x 1 need exactly 2^32
    // bytes, one more than 32 bits can count. 65536 x 32768 pixels is 2^31, one past the signed
    // range. The other numbers try an unlikely format and the largest width.
    const Bytes pairs[][2] = {
        {numbers(16, 8, 4), numbers(8, 8, 20)},
        {numbers(16384, 16384, 20), numbers(3, 5, 3)},
        {numbers(1u << 28, 1, 20), numbers(65536, 32768, 1)},
        {numbers(7, 3, 255), numbers(0xFFFFFFFFu, 4, 17)},
        // 7 x 1 RGBAFloat (112 bytes and the tail) reformatted to 15 x 1
        // RGBAHalf (120 bytes): once kept its too small buffer.
        {numbers(7, 1, 20), numbers(15, 1, 17)},
    };
    bool ok = true;
    int n = 0;
    for (const auto& pair : pairs)
    {
        Bytes seed = pair[0];
        seed.insert(seed.end(), pair[1].begin(), pair[1].end());
        seed.push_back(uint8_t(n * 3));
        // The product binds tighter than the |, so odd seeds get the top bit in addition: seed 1
        // ends in 0x81, seed 2 in 0x02, seed 3 in 0x83.
        seed.push_back(uint8_t(n | 0x80 * (n % 2)));
        ok &= WriteSeed("image_sizes", n++, seed);
    }
    return ok;
}

bool WriteTextureSeeds()
{
    bool ok = true;
    int n = 0;
    // The three textures are copies of one another with a few fields changed, so the order of
    // these statements matters: a change to the first has to be made before the copies.
    StoredTexture2D stored;
    stored.width = stored.height = 4;
    stored.mipCount = 3;
    // At 4 bytes per pixel the levels 4 x 4, 2 x 2 and 1 x 1 take 64 + 16 + 4 = 84 bytes, which
    // must equal the size of the data assigned below.
    stored.completeImageSize = 84;
    stored.imageData.assign(84, 0x40);
    StoredTexture2D streamed = stored;
    streamed.readable = false;
    // The streamed texture holds no pixels itself; its 84 bytes are named as a range in another
    // file, while the complete image size stays at 84.
    streamed.imageData.clear();
    streamed.streamPath = "sharedassets0.resource";
    streamed.streamSize = 84;
    StoredTexture2D half = stored;
    half.format = kTexFormatRHalf;
    half.mipCount = 1;
    // One level of 16 pixels with 2 bytes each makes 32, so size, mip count and data change
    // together with the format.
    half.completeImageSize = 32;
    half.imageData.assign(32, 0x3C);
    // Two byte orders for three textures give seeds 0 to 5, with the swapped form at the odd
    // numbers.
    for (const StoredTexture2D* texture : {&stored, &streamed, &half})
        for (bool swapped : {false, true})
        {
            Bytes seed = {uint8_t(swapped ? 1 : 0)};
            const Bytes form = WriteTexture2DStoredForm(*texture, swapped, false);
            seed.insert(seed.end(), form.begin(), form.end());
            ok &= WriteSeed("texture2d_stored_form", n++, seed);
        }
    return ok;
}

// A small terrain data asset (a ramp, one detail layer, two trees), written
// by itself, behind each of the target's little-endian form selectors
// (binary, guided by its own tree, guided with the first layout's versions),
// and in a serialized file of its own.
bool WriteTerrainDataSeeds()
{
    TerrainData data(kMemBaseObject, kCreateObjectDefault);
    data.SetName("Seed");
    Heightmap& heights = data.GetHeightmap();
    // The resolution is set first because the heights below are given for the full 33 x 33
    // samples.
    heights.SetResolution(33);
    std::vector<float> ramp(33 * 33);
    // The remainder is the column, so the height rises from 0 in column 0 to 1 in column 32, and
    // all rows are alike.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i % 33) / 32.0f;
    heights.SetHeights(0, 0, 33, 33, ramp.data(), false);
    DetailDatabase& details = data.GetDetailDatabase();
    details.SetDetailResolution(2, 4);
    // The prototype has to exist before densities are set for layer 0, which refers to it. The 8 x
    // 8 densities follow from 2 patches of 4 samples per side.
    details.GetDetailPrototypes().resize(1);
    const std::vector<int> densities(8 * 8, 3);
    details.SetDetailLayer(0, 0, 8, 8, 0, densities.data());
    // Two prototypes, so that the tree instances below, with index 0 and 1, both point at an
    // existing one.
    data.GetTreePrototypes().resize(2);
    for (int i = 0; i < 2; ++i)
    {
        TreeInstance tree;
        tree.position = Vector3f(0.25f * float(i + 1), 0.0f, 0.5f);
        tree.index = i;
        data.GetTreeInstances().push_back(tree);
    }
    int n = 0;
    bool ok = WriteSeedsBehind("terrain_data", {0, 2, 3}, StoredForm(data), n);
    // The same asset as a file holds it, for the serialized-file target.
    SerializedFileWriter::Options options;
    options.version = 17;
    SerializedFileWriter writer(options);
    TypeTree tree(kMemSerialization);
    {
        // The tree is built from the same object that is stored, so the file's type description
        // fits its bytes.
        TypeTreeBuildTransfer builder(tree, 0);
        data.TransferTypeTreeBuild(builder);
    }
    // The type is added as an argument, so its number goes straight into the object's entry. The
    // asset is the single object of the file.
    writer.AddObject(1, writer.AddType(156, &tree), StoredForm(data));
    ok &= WriteSeed("terrain_serialized_file", 0, writer.Write().bytes);
    return ok;
}

// Transforms as a file holds them: a root with a child that has a child,
// and a rect transform that is its own father (the loop the check breaks).
bool WriteTransformHierarchySeeds()
{
    // A short description of one transform; its bytes are put together by hand further down.
    struct Stored
    {
        int64_t localID;
        int32_t classID;
        std::vector<int64_t> children;
        int64_t father;
    };
    // In each row come the identifier, the class, the children and the father, where 0 means no
    // father. Objects 1, 2 and 3 form a chain whose links agree in both directions; object 4 names
    // itself as child and father. A loop like that is easier to write by hand than to obtain from
    // live objects.
    const Stored objects[] = {{1, 4, {2}, 0}, {2, 4, {3}, 1}, {3, 4, {}, 2}, {4, 224, {4}, 4}};
    SerializedFileWriter::Options options;
    options.version = 17;
    SerializedFileWriter writer(options);
    TypeTree transformTree(kMemSerialization), rectTree(kMemSerialization);
    {
        // These objects exist just to describe their layout. Their values are not stored, so the
        // hand-written bytes below must follow the same field order.
        Transform transform(kMemBaseObject, kCreateObjectDefault);
        TypeTreeBuildTransfer builder(transformTree, 0);
        transform.TransferTypeTreeBuild(builder);
        RectTransform rect(kMemBaseObject, kCreateObjectDefault);
        TypeTreeBuildTransfer rectBuilder(rectTree, 0);
        rect.TransferTypeTreeBuild(rectBuilder);
    }
    // A stored reference is a file number, 0 for this file, and a 64-bit object number, 12 bytes
    // together. An object number of 0 refers to nothing.
    const auto reference = [](ByteWriter& out, int64_t pathID)
    {
        out.WriteI32(0);
        out.WriteI64(pathID);
    };
    for (const Stored& object : objects)
    {
        ByteWriter out;
        reference(out, 0); // game object
        // Ten floats in stored order: the rotation 0, 0, 0, 1, which turns nothing, the position
        // 1, 2, 3 and the scale 1, 1, 1.
        for (float value : {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 2.0f, 3.0f, 1.0f, 1.0f, 1.0f})
            out.WriteFloat(value);
        out.WriteI32(int32_t(object.children.size()));
        for (int64_t child : object.children)
            reference(out, child);
        reference(out, object.father);
        // A rect transform stores five more pairs behind the common part. Without them its data
        // would end before its tree does.
        if (object.classID == 224)
            for (float value : {0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 100.0f, 100.0f, 0.5f, 0.5f})
                out.WriteFloat(value);
        // The tree must go with the class, as objects 1 to 3 and object 4 have layouts of
        // different length.
        const int32_t type = writer.AddType(object.classID, object.classID == 4 ? &transformTree : &rectTree);
        writer.AddObject(object.localID, type, out.TakeBytes());
    }
    return WriteSeed("transform_hierarchy", 0, writer.Write().bytes);
}

// A wind asset with every curve ramping, written by itself, behind the
// plain and guided selectors; the same bytes reversed float by float behind
// the byte-swapped one.
bool WriteWindAssetSeeds()
{
    SpeedTreeWindAsset asset(kMemBaseObject, kCreateObjectDefault);
    SpeedTreeWind& wind = asset.GetWind();
    // The curve values depend on row and position, so a reader that mixes up rows or skips a value
    // gets different numbers.
    for (int row = 0; row < kWindOscillationCount; ++row)
        for (int i = 0; i < kWindCurveSize; ++i)
            wind.m_sParams.m_afOscillation[row][i] = float(row + i) * 0.5f;
    wind.m_fMaxBranchLevel1Length = 3.0f;
    wind.m_abOptions[kWindOption_BRANCH_DIRECTIONAL_1] = true;
    const Bytes written = StoredForm(asset);
    int n = 0;
    // Seeds 0 and 1; the swapped form below continues with the number this leaves in n.
    bool ok = WriteSeedsBehind("wind_asset", {0, 2}, written, n);
    // The empty name's length, then the 337 floats, then the option bytes.
    Bytes swapped = WithSelector(1, written);
    // Turns 338 four-byte words around: the name's length and the 337 floats. Word i lies at 1 + 4
    // * i because of the selector in front. The option bytes at the end are single bytes and stay
    // as they are. This works because the asset has no name; its characters would shift the words
    // behind them.
    for (size_t i = 0; i < 338; ++i)
        std::reverse(swapped.begin() + 1 + 4 * i, swapped.begin() + 5 + 4 * i);
    ok &= WriteSeed("wind_asset", n++, swapped);
    return ok;
}

// A clip with three audio tracks (so the 2-byte channel counts need their
// padding) and a resource range past 4 GiB, behind the plain and guided
// selectors.
bool WriteVideoClipSeeds()
{
    VideoClip clip(kMemBaseObject, kCreateObjectDefault);
    clip.SetOriginalPath("Assets/clip.webm");
    clip.SetProxySize(64, 36);
    clip.SetPictureSize(640, 360);
    clip.SetFrames(29.97, 300);
    clip.SetFormat(4);
    // The three channel counts take 3 x 2 = 6 bytes, so two bytes of padding follow before the
    // next 4-byte field. With an even number of tracks there would be none. The last language is
    // empty.
    clip.AddAudioTrack(2, 48000, "en");
    clip.AddAudioTrack(6, 44100, "fi");
    clip.AddAudioTrack(1, 22050, "");
    // The offset is 4 GiB + 16, so keeping just its lower 32 bits would turn it into 16.
    clip.SetExternalResources({"data.resource", 0x100000010ull, 4096});
    clip.SetSplitAlpha(true);
    int n = 0;
    return WriteSeedsBehind("video_clip", {0, 2}, StoredForm(clip), n);
}

// A scene's lightmap settings in a serialized file, their one realtime GI
// system in an 8 x 8 atlas, followed by that system's 2 x 2 core: placed
// inside the atlas, and at its last column (the core then refused).
bool WriteLightmapSceneMappingSeeds()
{
    // The braces set the corner to zero, so only the two edges have to be filled in.
    GIDataWriter::Quad floor{};
    const float fu[3] = {1, 0, 0}, fv[3] = {0, 1, 0};
    std::memcpy(floor.edgeU, fu, 12), std::memcpy(floor.edgeV, fv, 12);
    floor.clustersU = floor.clustersV = 2;
    floor.outputWidth = floor.outputHeight = 2;
    const std::vector<uint8_t> core = GIDataWriter::BuildSystem({floor}).systemCore;
    bool ok = true;
    int n = 0;
    // The core is 2 wide in an atlas of 8: from offset 1 it ends at 3 and fits, from offset 7 it
    // would end at 9, one column beyond the edge.
    for (int32_t offsetX : {1, 7})
    {
        LightmapSettings settings(kMemBaseObject, kCreateObjectDefault);
        settings.Reset();
        EnlightenSceneMapping& mapping = settings.GetEnlightenSceneMapping();
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = 8;
        mapping.m_SystemAtlases.push_back(atlas);
        EnlightenSystemInformation system;
        system.atlasOffsetX = offsetX;
        system.atlasOffsetY = 2;
        // Fills the system's hash with the bytes A0 to AF, so it is recognisable and not all zero.
        for (int i = 0; i < 16; ++i)
            system.radiositySystemHash.bytes[i] = uint8_t(0xA0 + i);
        mapping.m_Systems.push_back(system);
        TypeTree tree(kMemSerialization);
        {
            TypeTreeBuildTransfer build(tree, 0);
            // Describes the settings after the atlas and the system have been added, from the same
            // object that StoredForm writes.
            settings.TransferTypeTreeBuild(build);
        }
        SerializedFileWriter::Options options;
        options.version = 17;
        options.userInformation = "fuzz seed";
        SerializedFileWriter writer(options);
        writer.AddObject(1, writer.AddType(157, &tree), StoredForm(settings));
        const Bytes file = writer.Write().bytes;
        const uint32_t length = uint32_t(file.size());
        // The first four bytes hold the file's length and tell where the core starts. The core
        // takes the rest of the input and needs no length.
        Bytes seed(4);
        std::memcpy(seed.data(), &length, 4);
        seed.insert(seed.end(), file.begin(), file.end());
        seed.insert(seed.end(), core.begin(), core.end());
        ok &= WriteSeed("lightmap_scene_mapping", n++, seed);
    }
    return ok;
}

// A scene file holding a video clip and the video player that plays it,
// among the serialized-file seeds.
bool WriteVideoSceneSeeds()
{
    // The clip becomes object 1 and the player object 2 of one file, so a loader meets both types
    // together.
    VideoClip clip(kMemBaseObject, kCreateObjectDefault);
    clip.SetOriginalPath("Assets/Loop.webm");
    clip.SetProxySize(64, 64);
    clip.SetPictureSize(64, 64);
    clip.SetFrames(30.0, 60);
    clip.SetFormat(4);
    clip.SetExternalResources({"level0.resource", 4096, 9870});
    TypeTree clipTree(kMemSerialization);
    {
        TypeTreeBuildTransfer build(clipTree, 0);
        clip.TransferTypeTreeBuild(build);
    }
    FuzzVideoPlayerRecord player;
    // One entry in each of the four audio lists, which describe the same single track and
    // therefore must have equal lengths.
    player.enabledAudioTracks.PushBack(true);
    player.directAudioMutes.PushBack(false);
    player.directAudioVolumes.PushBack(1.0f);
    player.targetAudioSources.PushBack(PPtr<Object>());
    TypeTree playerTree(kMemSerialization);
    DynamicArray<uint8_t> playerBytes(kMemSerialization);
    {
        // Tree and bytes of the player come from the same record in one pass each, as in
        // StoredRecord, but are kept apart because the file stores them in different places.
        TypeTreeBuildTransfer build(playerTree, 0);
        build.Transfer(player, "Base");
        BinaryWriteTransfer write(playerBytes, 0);
        write.Transfer(player, "Base");
        (void)write.Complete();
    }
    SerializedFileWriter::Options options;
    options.version = 17;
    options.userInformation = "fuzz seed";
    SerializedFileWriter writer(options);
    writer.AddObject(1, writer.AddType(329, &clipTree), StoredForm(clip));
    writer.AddObject(2, writer.AddType(328, &playerTree),
                     Bytes(playerBytes.Data(), playerBytes.Data() + playerBytes.Size()));
    // Goes into the folder of WriteSerializedFileSeeds. The number 100 keeps it clear of that
    // function's counter, which starts at 0.
    const bool ok = WriteSeed("serialized_file", 100, writer.Write().bytes);
    return ok;
}

// The array, volume and cube-array stored forms behind their kind selector,
// written little-endian by the textures themselves.
bool WriteTextureArraySeeds()
{
    // The limits must be in place before the textures are created, since no graphics device has
    // filled them in here. They are global and keep these values for the writers that run later.
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.supports2DArrayTextures = caps.supportsCubemapArrayTextures = true;
    caps.maxTextureSize = 64;
    caps.maxTextureArraySlices = 64;
    caps.npot = 2;
    Texture2DArray array(kMemBaseObject, kCreateObjectDefault);
    Texture3D volume(kMemBaseObject, kCreateObjectDefault);
    CubemapArray cubes(kMemBaseObject, kCreateObjectDefault);
    // The && stops at the first texture that cannot be created. The forms are written regardless,
    // but ok is then already false and the run ends as failed.
    bool ok = array.Create(4, 4, 3, kTexFormatRGBA32, true) && volume.Create(4, 2, 2, kTexFormatRGBA32, true) &&
              cubes.InitCubemapArray(2, 2, 2, kTexFormatRGB24, true);
    const Bytes forms[3] = {StoredForm(array), StoredForm(volume), StoredForm(cubes)};
    // The kind sits above bit 0, so the selectors are 0, 2 and 4. Its order is that of the array
    // above.
    for (uint8_t kind = 0; kind < 3; ++kind)
        ok &= WriteSeed("texture_array_stored_forms", kind, WithSelector(uint8_t(kind << 1), forms[kind]));
    return ok;
}

// Fonts in their binary stored form behind the mode byte 0: a static font of
// three characters with a kerning pair, and a dynamic font without data.
bool WriteFontSeeds()
{
    // Both fonts get the same three characters and kerning pair; the second is then changed into a
    // dynamic one.
    bool ok = true;
    for (int kind = 0; kind < 2; ++kind)
    {
        Font font(kMemBaseObject, kCreateObjectDefault);
        font.Reset();
        font.SetFontSize(16);
        FontImpl& impl = font.GetImpl();
        DynamicArray<CharacterInfo> infos{kMemTempAlloc};
        for (uint32_t c = 'A'; c <= 'C'; ++c)
        {
            CharacterInfo info;
            info.index = c;
            info.advance = 9;
            info.vert = Rectf(0, 12, 9, -12);
            // The characters lie side by side in the font's texture: A starts at 0, B at 0.1 and C
            // at 0.2, each 0.1 wide.
            info.uv = Rectf(0.1f * float(c - 'A'), 0, 0.1f, 0.1f);
            infos.PushBack(info);
        }
        impl.SetCharacterInfos(infos);
        impl.m_KerningValues.push_back(KerningEntry{KerningPair{'A', 'B'}, -1.0f});
        if (kind == 1)
        {
            // The conversion mode is what makes the font dynamic; the font name is set along with
            // it because this font has no data of its own.
            impl.m_ConvertCase = kDynamicFontConvertCase;
            impl.m_FontNames = {String("Arial")};
        }
        DynamicArray<uint8_t> buffer(kMemTempAlloc);
        {
            BinaryWriteTransfer transfer(buffer, 0);
            font.TransferBinaryWrite(transfer);
        }
        // The braces make a vector with one element, the mode byte 0. With parentheses it would be
        // an empty vector and the mode would be missing.
        Bytes bytes{0};
        bytes.insert(bytes.end(), buffer.begin(), buffer.end());
        ok &= WriteSeed("font_read", kind, bytes);
    }
    return ok;
}

// Meshes in their stored form behind the byte-order byte: a skinned quad with
// a blend shape, raw and compressed at level 2.
Bytes StoredMesh(int compression)
{
    // Builds the mesh anew for each call, so the two compression levels are applied to equal
    // contents.
    Mesh mesh(kMemBaseObject, kCreateObjectDefault);
    const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const Vector3f normals[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    const Vector4f tangents[4] = {{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, -1}, {1, 0, 0, 1}};
    const ColorRGBA32 colors[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {9, 9, 9, 9}};
    const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    // The positions come first, as they set the number of vertices that the other arrays, with
    // four entries too, must match.
    mesh.SetVertices(positions, 4);
    mesh.SetNormals(normals, 4);
    mesh.SetTangents(tangents, 4);
    mesh.SetColors32(colors, 4);
    mesh.SetUV(0, uv, 2, 4);
    // Two triangles that share the edge from 0 to 2 cover the quad.
    mesh.SetTrianglesImpl(indices, 6, -1, true);
    BoneInfluence skin[4];
    for (int v = 0; v < 4; ++v)
    {
        // The weights add up to 1, and bone 1 is the last of the two bind poses set below, so both
        // influences refer to an existing bone.
        skin[v].weight[0] = 0.75f, skin[v].weight[1] = 0.25f;
        skin[v].boneIndex[1] = 1;
    }
    mesh.SetBoneWeights(skin, 4);
    Matrix4x4f poses[2];
    poses[0].SetIdentity();
    poses[1].SetIdentity();
    mesh.SetBindPoses(poses, 2);
    const Vector3f deltas[4] = {{0, 0, 1}, {0, 0, 0}, {0, 0, 2}, {0, 0, 0}};
    String error;
    // Both calls use the same name, so they make two frames of one shape, at weight 50 and 100,
    // added in rising order. The second also brings normals, so frames with and without them are
    // stored.
    AddBlendShape(mesh, "lift", 50, deltas, 4, nullptr, 0, nullptr, 0, error);
    AddBlendShape(mesh, "lift", 100, deltas, 4, normals, 4, nullptr, 0, error);
    // Has to be set before the transfer, because compression happens while the mesh is being
    // written.
    mesh.SetMeshCompression(static_cast<uint8_t>(compression));
    DynamicArray<uint8_t> buffer(kMemTempAlloc);
    {
        BinaryWriteTransfer transfer(buffer, 0);
        mesh.TransferBinaryWrite(transfer);
    }
    Bytes bytes{0};
    bytes.insert(bytes.end(), buffer.begin(), buffer.end());
    // Called after the bytes have been copied and before the mesh goes out of scope, so that it
    // can give up what it holds.
    mesh.BeforeDestroy();
    return bytes;
}

bool WriteMeshSeeds()
{
    return WriteSeed("mesh", 0, StoredMesh(0)) && WriteSeed("mesh", 1, StoredMesh(2));
}

// Shader blobs, one record, a description and a compressed blob with its
// sizes, each behind the mode byte of the shader target.
bool WriteShaderBlobSeeds()
{
    // The registries must exist before the first property, keyword or tag name is looked up, which
    // BuildShader and the FastPropertyName objects below depend on.
    CreatePropertyNameRegistry();
    CreateKeywordRegistry();
    InitShaderTags();
    ShaderText text = MakeSimpleShaderText("Seed/Simple", "void main() {}", "void main() {}");
    text.fallback = "Seed/Other";
    text.properties = {MakeShaderProperty("_Color", kSerializedPropColor, 1, 1, 1, 1),
                       MakeShaderProperty("_MainTex", kSerializedPropTexture, 0, 0, 0, 0, "white", 2)};
    // A reference into the text, so the changes below go into the shader. They have to be finished
    // before BuildShader is called, as that works from the text at that time.
    ShaderVariantText& variant = text.subShaders[0].passes[0].stages[kShaderStageFragment][0];
    variant.keywords = {"FOG_EXP", "SEED_KEYWORD"};
    variant.parameters = {{"_Color", 0, 1, 4, false, 0, 0}};
    // The matrix _M takes 4 x 4 floats, 64 bytes, which fills the declared size of its buffer.
    variant.constantBuffers = {{"PerDraw", 64, {{"_M", 0, 4, 4, true, 0, 0}}}};
    variant.bindings = {{"_MainTex", 0, 0, 0x0002}, {"PerDraw", 1, 0, 0}, {"_Out", 3, 1, 1}};
    const BuiltShader built = BuildShader(text);
    auto withMode = [](uint8_t mode, const Bytes& body)
    {
        Bytes bytes = {mode};
        bytes.insert(bytes.end(), body.begin(), body.end());
        return bytes;
    };
    // The name in front of the description is stored as 4 bytes of length and 11 characters,
    // padded from 15 to 16. This is where the 16 below comes from; another length of shader name
    // could change it.
    std::vector<uint8_t> data = WriteShaderObjectData(built, text.name);
    const Bytes record = BuildProgramRecord(variant, variant.programs.begin()->second);
    Bytes compressed(12);
    // Three words go in front of the compressed bytes: 0, the compressed and the decompressed
    // length. They are in the machine's own byte order.
    const uint32_t sizes[3] = {0, built.compressedLengths[0], built.decompressedLengths[0]};
    memcpy(compressed.data(), sizes, 12);
    // Takes just the first blob out of the joined ones; its end is given by the first compressed
    // length.
    compressed.insert(compressed.end(), built.compressedBlob.begin(),
                      built.compressedBlob.begin() + built.compressedLengths[0]);
    // The description follows the 4-byte name of the object data.
    const Bytes description(data.begin() + 16, data.end());
    bool ok = WriteSeed("shader_blob", 0, withMode(0, built.blobs[0]));
    ok &= WriteSeed("shader_blob", 1, withMode(1, record));
    ok &= WriteSeed("shader_blob", 2, withMode(2, description));
    ok &= WriteSeed("shader_blob", 3, withMode(3, description));
    ok &= WriteSeed("shader_blob", 4, withMode(4, compressed));
    // A material's tag map and saved properties, as its binary writer lays them.
    SerializedMap<TagPair> tags;
    tags.push_back(TagPair{String("RenderType"), String("Opaque")});
    SorviPropertySheet saved;
    FastPropertyName color, scale, texture;
    // The names have to be initialised before their index is used as a key in the three maps
    // below.
    color.Init("_Color");
    scale.Init("_Scale");
    texture.Init("_MainTex");
    saved.m_Colors[color.index] = ColorRGBA(0.5f, 0.25f, 1.0f, 1.0f);
    saved.m_Floats[scale.index] = 2.0f;
    saved.m_TexEnvs[texture.index] = SorviTexEnv();
    DynamicArray<uint8_t> properties(kMemSerialization);
    {
        BinaryWriteTransfer transfer(properties, 0);
        // The two parts are written one straight after the other with no count or mark between
        // them, so the order here is part of the format.
        transfer.Transfer(tags, "stringTagMap");
        transfer.Transfer(saved, "m_SavedProperties");
    }
    ok &= WriteSeed("shader_blob", 6, withMode(6, Bytes(properties.begin(), properties.end())));
    return ok;
}

// Script records: a control value, a too short one, one larger than its
// buffer, each behind its two-byte buffer length.
bool WriteNativeInputSeeds()
{
    // The buffer length and the size inside the record are separate arguments, so they can
    // contradict each other. The first record has 40 for both; the third claims 64 with a buffer
    // of 32.
    const auto record = [](int32_t type, int32_t size, uint16_t bufferLength)
    {
        Bytes bytes = {uint8_t(bufferLength & 0xFF), uint8_t(bufferLength >> 8)};
        // At least 8 bytes, because the type and the size are copied in even when the stated size
        // is smaller. The second record says 4 and still has 8 bytes of body.
        Bytes body(size_t(std::max(size, 8)), 0);
        std::memcpy(body.data(), &type, 4);
        std::memcpy(body.data() + 4, &size, 4);
        bytes.insert(bytes.end(), body.begin(), body.end());
        return bytes;
    };
    return WriteSeed("native_input_records", 0, record(2, 40, 40)) &&
           WriteSeed("native_input_records", 1, record(2, 4, 8)) &&
           WriteSeed("native_input_records", 2, record(3, 64, 32));
}

// ELF headers: a 64-bit x86-64 one, a 32-bit ARM one and a truncated one.
bool WritePluginMachineSeeds()
{
    // Builds a full 64-byte header first and cuts it to length at the end, so the fixed offsets
    // can be written without checks.
    auto header = [](uint8_t elfClass, uint16_t machine, size_t length)
    {
        Bytes bytes(64, 0);
        const uint8_t ident[] = {0x7F, 'E', 'L', 'F', elfClass, 1, 1, 0};
        std::memcpy(bytes.data(), ident, sizeof(ident));
        bytes[16] = 3; // shared object
        // The machine number, low byte first, at bytes 18 and 19: 62 is x86-64 and 40 is ARM in
        // the ELF standard.
        bytes[18] = uint8_t(machine & 0xFF);
        bytes[19] = uint8_t(machine >> 8);
        // 64 and 52 are the sizes of a 64-bit and a 32-bit ELF header. Cut to 12 bytes, the third
        // input ends after its identification starts but before type and machine, so these cannot
        // be read.
        bytes.resize(length);
        return bytes;
    };
    return WriteSeed("plugin_machine", 0, header(2, 62, 64)) && WriteSeed("plugin_machine", 1, header(1, 40, 52)) &&
           WriteSeed("plugin_machine", 2, header(2, 62, 12));
}

// Sound data: a selector byte, then a WAV file, an Ogg Vorbis file or a
// user PCM layout with its bytes.
bool WriteSoundSeeds()
{
    auto with = [](uint8_t selector, const std::vector<uint8_t>& body)
    {
        Bytes bytes{selector};
        bytes.insert(bytes.end(), body.begin(), body.end());
        return bytes;
    };
    std::vector<int16_t> stereo, mono;
    std::vector<float> wave;
    // The stereo ramp reaches 599 x 50 = 29950 and stays below the 16-bit limit of 32767. More
    // than 656 frames would take it past that.
    for (int f = 0; f < 600; ++f)
    {
        stereo.push_back(int16_t(f * 50));
        stereo.push_back(int16_t(-f * 50));
        mono.push_back(int16_t(f * 30));
        // A sawtooth that restarts every 40 samples and stays below 0.3.
        wave.push_back(0.3f * float(f % 40) / 40.0f);
    }
    Bytes pcm = {1, 1, 40}; // two channels of PCM8 at 38 kHz
    // 300 bytes are 150 frames, as two channels take one byte each.
    for (int i = 0; i < 300; ++i)
        pcm.push_back(uint8_t(i * 7));
    return WriteSeed("sound_data", 0, with(0, KitTest::Pcm16Wav(stereo, 2, 48000))) &&
           WriteSeed("sound_data", 1, with(0, KitTest::Pcm16Wav(mono, 1, 22050))) &&
           WriteSeed("sound_data", 2, with(1, KitTest::OggVorbis(wave, 1, 44100))) &&
           WriteSeed("sound_data", 3, with(2, pcm));
}

// A valid mixer constant (two groups, an effect, two snapshots, an exposed
// parameter) through both readers.
bool WriteMixerConstantSeeds()
{
    // The second group names group 0 as its parent; the first keeps its default.
    GroupConstant groups[2];
    groups[1].parentConstantIndex = 0;
    // Both groups use the same two value slots, 0 for the volume and 1 for the pitch, which is why
    // a snapshot needs no more than two values.
    for (GroupConstant& group : groups)
        group.volumeIndex = 0, group.pitchIndex = 1;
    ConstantGUID guids[2];
    // The second identifier differs from the first by one, so they are distinct. The same array
    // serves groups, snapshots and the effect.
    guids[1].data[0] = 1;
    EffectConstant effect;
    effect.type = EffectConstant::kReceive;
    effect.groupConstantIndex = 1;
    effect.wetMixLevelIndex = 0;
    float first[2] = {0.0f, 1.0f}, second[2] = {-10.0f, 2.0f};
    uint32_t transitionType = 1, transitionIndex = 1;
    SnapshotConstant snapshots[2];
    float* values[2] = {first, second};
    for (int i = 0; i < 2; ++i)
    {
        // The count must equal the length of the arrays set next to it, and the value slots used
        // by groups, effect and exposed parameter must lie below it.
        snapshots[i].valueCount = 2;
        snapshots[i].values.Set(values[i]);
    }
    // The hash has to match the second entry of the snapshot names below, as nothing else ties the
    // two together.
    snapshots[1].nameHash = ComputeCRC32OfString("Snapshot");
    snapshots[1].transitionCount = 1;
    snapshots[1].transitionTypes.Set(&transitionType);
    snapshots[1].transitionIndices.Set(&transitionIndex);
    // The names of a list stand in one buffer, each closed by a NUL. The sizes set below use
    // sizeof, which counts the final NUL too: 6 + 1 + 5 + 1 = 13 for the groups.
    char groupNames[] = "Master\0Music";
    char snapshotNames[] = "Start\0Snapshot";
    // Makes value slot 0, the volume of both groups, available under the hash of "Volume".
    uint32_t exposedName = ComputeCRC32OfString("Volume"), exposedIndex = 0;
    AudioMixerConstant constant;
    // The counts and the pointed-to arrays are set separately, so they have to be changed
    // together. The arrays are locals of this function and remain in scope until the constant has
    // been written.
    constant.groupCount = 2;
    constant.groups.Set(groups);
    constant.groupGUIDs.Set(guids);
    constant.effectCount = 1;
    constant.effects.Set(&effect);
    constant.effectGUIDs.Set(guids);
    constant.numSideChainBuffers = 1;
    constant.snapshotCount = 2;
    constant.snapshots.Set(snapshots);
    constant.snapshotGUIDs.Set(guids);
    constant.groupNameBufferSize = sizeof(groupNames);
    constant.groupNameBuffer.Set(groupNames);
    constant.snapshotNameBufferSize = sizeof(snapshotNames);
    constant.snapshotNameBuffer.Set(snapshotNames);
    constant.exposedParameterCount = 1;
    constant.exposedParameterNames.Set(&exposedName);
    constant.exposedParameterIndices.Set(&exposedIndex);
    DynamicArray<uint8_t> binary(kMemSerialization);
    {
        BinaryWriteTransfer write(binary, 0);
        write.Transfer(constant, "m_MixerConstant");
        write.Complete();
    }
    Bytes seed = {0};
    seed.insert(seed.end(), binary.begin(), binary.end());
    // The constant is checked before the seed is stored, so a mistake in the setup above stops the
    // write and fails the run.
    return ValidateAudioMixerConstant(constant) == nullptr && WriteSeed("mixer_constant", 0, seed);
}

// A valid controller through each reader, and one refused for its destination.
bool WriteAnimationBlobSeeds()
{
    RegisterTypeTreeConversions();
    FuzzControllerRecord record;
    BuildFuzzController(record.blob);
    record.tos.Insert(7, "Speed");
    // Two ranges with one entry each, starting at 0 and 1, so the list of behaviour indices below
    // needs exactly two entries.
    record.behaviourDescription.m_StateMachineBehaviourRanges.entries.PushBack({{9, 1}, {0, 1}});
    record.behaviourDescription.m_StateMachineBehaviourRanges.entries.PushBack({{9, 0}, {1, 1}});
    record.behaviourDescription.m_StateMachineBehaviourIndices.PushBack(0);
    record.behaviourDescription.m_StateMachineBehaviourIndices.PushBack(0);
    // The valid forms, this one and the binary one below, must be taken before the destination is
    // changed, since all three seeds come from the same record.
    const Bytes typeTree = StoredRecord(record);
    DynamicArray<uint8_t> binary(kMemSerialization);
    {
        BinaryWriteTransfer write(binary, 0);
        write.Transfer(record, "Base");
        (void)write.Complete();
    }
    Bytes binarySeed = {0};
    binarySeed.insert(binarySeed.end(), binary.Data(), binary.Data() + binary.Size());
    Bytes typeTreeSeed = {2};
    typeTreeSeed.insert(typeTreeSeed.end(), typeTree.begin(), typeTree.end());
    // Replaces one destination state by a number far beyond the states of the small controller,
    // while everything else stays valid. The data can thus be read in full and is refused by the
    // check of its contents.
    record.blob.GetController()
        ->m_StateMachineArray[0]
        ->m_StateConstantArray[0]
        ->m_TransitionConstantArray[0]
        ->m_DestinationState = 30001;
    Bytes refusedSeed = {2};
    const Bytes refused = StoredRecord(record);
    refusedSeed.insert(refusedSeed.end(), refused.begin(), refused.end());
    return WriteSeed("animation_blob", 0, binarySeed) && WriteSeed("animation_blob", 1, typeTreeSeed) &&
           WriteSeed("animation_blob", 2, refusedSeed);
}

// A valid human avatar through each reader, and one refused for a bone index.
bool WriteAvatarBlobSeeds()
{
    RegisterTypeTreeConversions();
    FuzzAvatarRecord record;
    BuildFuzzAvatar(record.blob);
    // Stored while the avatar is still valid; the changed bone index below must not get into this
    // form or the binary one.
    const Bytes typeTree = StoredRecord(record);
    DynamicArray<uint8_t> binary(kMemSerialization);
    {
        BinaryWriteTransfer write(binary, 0);
        write.Transfer(record, "Base");
        (void)write.Complete();
    }
    Bytes binarySeed = {0};
    binarySeed.insert(binarySeed.end(), binary.Data(), binary.Data() + binary.Size());
    Bytes typeTreeSeed = {2};
    typeTreeSeed.insert(typeTreeSeed.end(), typeTree.begin(), typeTree.end());
    // Changes the head's bone index in the same record, so the third seed differs from the second
    // in that one value.
    record.blob.GetAvatar()->m_Human.Get()->m_HumanBoneIndex[kHead] = 2;
    Bytes refusedSeed = {2};
    const Bytes refused = StoredRecord(record);
    refusedSeed.insert(refusedSeed.end(), refused.begin(), refused.end());
    // A separate record, so it is not affected by the change made to the first one.
    FuzzAvatarRecord whole;
    BuildFuzzHumanAvatar(whole.blob);
    whole.tos.Insert(100, "Hips");
    DynamicArray<uint8_t> wholeBinary(kMemSerialization);
    {
        BinaryWriteTransfer write(wholeBinary, 0);
        write.Transfer(whole, "Base");
        (void)write.Complete();
    }
    Bytes wholeSeed = {0};
    wholeSeed.insert(wholeSeed.end(), wholeBinary.Data(), wholeBinary.Data() + wholeBinary.Size());
    return WriteSeed("avatar_blob", 0, binarySeed) && WriteSeed("avatar_blob", 1, typeTreeSeed) &&
           WriteSeed("avatar_blob", 2, refusedSeed) && WriteSeed("avatar_blob", 3, wholeSeed);
}

// A valid clip through each reader, and one refused for a stream key's curve.
bool WriteAnimationClipSeeds()
{
    RegisterTypeTreeConversions();
    FuzzClipRecord record;
    BuildFuzzClip(record);
    // Taken before the clip's data is altered below, like the binary form that follows.
    const Bytes typeTree = StoredRecord(record);
    DynamicArray<uint8_t> binary(kMemSerialization);
    {
        BinaryWriteTransfer write(binary, 0);
        write.Transfer(record, "Base");
        (void)write.Complete();
    }
    Bytes binarySeed = {0};
    binarySeed.insert(binarySeed.end(), binary.Data(), binary.Data() + binary.Size());
    Bytes typeTreeSeed = {2};
    typeTreeSeed.insert(typeTreeSeed.end(), typeTree.begin(), typeTree.end());
    // Overwrites the third word of the streamed data, leaving its length and all other words as
    // they were.
    record.muscleClip->m_Clip->m_StreamedClip.m_Data.Get()[2] = 9;
    Bytes refusedSeed = {2};
    const Bytes refused = StoredRecord(record);
    refusedSeed.insert(refusedSeed.end(), refused.begin(), refused.end());
    return WriteSeed("animation_clip", 0, binarySeed) && WriteSeed("animation_clip", 1, typeTreeSeed) &&
           WriteSeed("animation_clip", 2, refusedSeed);
}

// One datagram of each kind for the transport target: a mode byte, then
// length-prefixed datagrams (user packets get the target's ids written in).
bool WriteSNetDatagramSeeds()
{
    auto seed = [](uint8_t mode, std::initializer_list<Bytes> datagrams)
    {
        // The mode byte stands in front of the first datagram and appears once per seed.
        Bytes bytes = {mode};
        for (const Bytes& datagram : datagrams)
        {
            // The length is a single byte, so a datagram may have 255 bytes at most; a longer one
            // would be cut up wrongly by the target.
            bytes.push_back(static_cast<uint8_t>(datagram.size()));
            bytes.insert(bytes.end(), datagram.begin(), datagram.end());
        }
        return bytes;
    };
    uint8_t ping[kSNetPingSize];
    // The fixed control packets are written by the transport's own functions into arrays of the
    // exact packet size, so their layout follows the transport's code.
    WriteSNetPing(ping, {2, 0x1235, 1, 1}, {1000, 0, 0, 0, 0, 0});
    uint8_t disconnect[kSNetDisconnectSize];
    WriteSNetDisconnect(disconnect, {0, 0x1235, 1, 1}, 0);
    uint8_t request[kSNetConnectRequestSize];
    WriteSNetConnectRequest(request, {3, 0x1235, 1, 0}, 1, 0);
    // Unreliable, fragment 0 of 2, sequenced, then a combined item; with acks a reliable group.
    const Bytes plain = {0, 1, 0, 3, 0, 0, 0, 2, 'a', 'b', 1, 4, 1, 0, 2, 'f', 2, 2, 1, 's', 254, 0, 4, 1, 'x', 1, 'y'};
    // The user packets are spelled out byte by byte. Their inner lengths are part of the data, so
    // inserting a byte means adjusting the lengths in front of it.
    const Bytes acked = {0, 1, 0, 4, 0, 0, 0, 1, 0, 0, 0, 1, 255, 6, 0, 1, 3, 2, 'r', 'r'};
    const Bytes relayReply = {0, 0, 5, 0, 0, 1, 0, 2, 0, 2};
    Bytes broadcast = {0, 0, 9, 0x61, 0xA8};
    // Filled up with zeros to a fixed length of 52; the first five bytes are the ones that carry
    // values.
    broadcast.resize(52, 0);
    return WriteSeed("snet_datagram", 0, seed(0, {Bytes(ping, ping + sizeof(ping)), plain})) &&
           WriteSeed("snet_datagram", 1, seed(1, {Bytes(ping, ping + sizeof(ping)), acked})) &&
           WriteSeed("snet_datagram", 2, seed(3, {Bytes(ping, ping + sizeof(ping)), acked})) &&
           WriteSeed("snet_datagram", 3, seed(0, {Bytes(disconnect, disconnect + sizeof(disconnect))})) &&
           WriteSeed("snet_datagram", 4, seed(0, {Bytes(request, request + sizeof(request)), relayReply, broadcast})) &&
           WriteSeed("snet_datagram", 5, seed(4, {Bytes{0, 0, 1, 0, 0}}));
}

// An 8 x 8 YUYV frame of a grey ramp, after its two size bytes.
std::vector<uint8_t> CaptureFrameSeed()
{
    // The size bytes hold 7 for a side of 8.
    std::vector<uint8_t> seed = {7, 7};
    // YUYV takes two bytes per pixel, 128 for this frame. The even bytes are the brightness,
    // rising from 16 to 142; the odd ones are colour at the neutral 128, which makes the picture
    // grey.
    for (int i = 0; i < 8 * 8 * 2; ++i)
        seed.push_back(uint8_t(i % 2 == 0 ? 16 + i : 128));
    return seed;
}

// Media files of our writers: WebM with and without audio and cues, Ogg
// movies with and without Vorbis, MPEG-4 video in MP4 and AVI.
bool WriteMediaSeeds()
{
    WebMTestFile webm;
    // The base file is filled in first and then copied, so the variant differs just in what is set
    // on it afterwards. The Ogg and MP4 files below work the same way.
    webm.frameCount = 6;
    // 40,000,000 nanoseconds is 40 ms per frame, or 25 frames a second.
    webm.defaultDurationNs = 40000000;
    WebMTestFile webmAudio = webm;
    webmAudio.audioChannels = 1;
    webmAudio.cues = false;
    OggTheoraTestFile movie;
    movie.frameCount = 4;
    movie.width = movie.height = 16;
    OggTheoraTestFile movieAudio = movie;
    movieAudio.audioChannels = 2;
    movieAudio.durationComment = "0.16";
    Mp4TestFile mp4;
    mp4.frameCount = 4;
    mp4.width = mp4.height = 16;
    // The same description with another container name, so both files carry the same kind of
    // video.
    Mp4TestFile avi = mp4;
    avi.container = "avi";
    return WriteSeed("webm_index", 0, WriteWebMTestFile(webm)) &&
           WriteSeed("webm_index", 1, WriteWebMTestFile(webmAudio)) &&
           WriteSeed("movie_data", 0, WriteOggTheoraTestFile(movie)) &&
           WriteSeed("movie_data", 1, WriteOggTheoraTestFile(movieAudio)) &&
           WriteSeed("media_source_reader", 0, WriteMp4TestFile(mp4)) &&
           WriteSeed("media_source_reader", 1, WriteMp4TestFile(avi)) &&
           WriteSeed("capture_frames", 0, CaptureFrameSeed());
}

// Procedural packages (a checker blended with noise, and a normal map of
// levels), cache files of one small output, expressions and presets.
bool WriteProceduralSeeds()
{
    SubstanceKitPackage package;
    SubstanceKitGraph graph;
    graph.name = "tiles";
    // The sizes are powers of two given by their exponent: 3 means 8 x 8.
    graph.log2Width = graph.log2Height = 3;
    // The input's number 7 is what the blend node refers to below, so the two have to stay equal.
    graph.inputs.push_back({7, 0, "mix", {0.5f, 0, 0, 0}});
    SubstanceKitNode checker, noise, blend, levels, normal;
    checker.kind = kSubstanceNodeChecker;
    checker.params[0].constant = 4;
    noise.kind = kSubstanceNodeNoise;
    noise.params[0].constant = 3;
    blend.kind = kSubstanceNodeBlend;
    // Sources are positions in the node list set further down: 1 is the noise. The levels node
    // reads 2, the blend, and the normal node reads 3, the levels. A node moved in that list
    // changes what these numbers mean, and here each source stands before its reader.
    blend.sources[1] = 1;
    blend.params[0].inputUid = 7;
    levels.kind = kSubstanceNodeLevels;
    levels.sources[0] = 2;
    levels.params[1].constant = 1;
    normal.kind = kSubstanceNodeNormal;
    normal.sources[0] = 3;
    normal.params[0].constant = 2;
    graph.nodes = {checker, noise, blend, levels, normal};
    // An output is a number, the position of its node and a name, so diffuse shows the blend and
    // normal the last node.
    graph.outputs = {{1, 2, "diffuse"}, {2, 4, "normal"}};
    package.graphs.push_back(graph);
    bool ok = WriteSeed("substance_package", 0, WriteSubstanceKitPackage(package));
    package.graphs[0].outputs.resize(1);
    // The second package lacks the normal output, so two of its nodes lead to no output.
    ok &= WriteSeed("substance_package", 1, WriteSubstanceKitPackage(package));

    // Room for three levels of 4 bytes per pixel: 4 x 4, 2 x 2 and 1 x 1, which is 64 + 16 + 4 =
    // 84 bytes.
    std::vector<uint8_t> pixels(4 * 4 * 4 + 2 * 2 * 4 + 4, 7);
    FILE* file = tmpfile();
    const SubstanceOutputImage image{pixels.data(), 4, 4, 0, 0, 0};
    // If no temporary file can be made, the && skips the writing, and the block below is skipped
    // as well; the run is then marked as failed.
    ok &= file != nullptr && WriteSubstanceCacheData(image, uint32_t(pixels.size()), file);
    if (file != nullptr)
    {
        // After writing, the file position equals the number of bytes written. It must be read
        // before rewind sets it back to 0.
        Bytes bytes(size_t(ftell(file)));
        rewind(file);
        ok &= fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
        fclose(file);
        ok &= WriteSeed("substance_cache_file", 0, bytes);
    }

    int n = 0;
    // The third text checks the grouping of minus signs: (1 - 2) - 3 is -4, while 1 - (2 - 3)
    // would be 2. The last one starts with a keyword but is a longer word.
    for (const char* text : {"input[\"$outputsize\"] == 9", "-input.a < 2 && !(input.color.w > 0.5)",
                             "[1 - 2 - 3 == -4] || input.flag", "truex"})
        ok &= WriteSeed("visible_if", n++, TextBytes(text));
    ok &= WriteSeed("substance_preset", 0,
                    TextBytes("<sbspresets formatversion=\"1.0\" count=\"1\">\n"
                              " <sbspreset pkgurl=\"pkg://M/M\" description=\"Exported from Sorvi\" label=\"sorvi\">\n"
                              " <presetinput identifier=\"shade\" uid=\"3\" type=\"2\" value=\"0.1,0.2,0.3\"/>\n"
                              " <presetinput identifier=\"$randomseed\" uid=\"5\" type=\"8\" value=\"7,1\"/>\n"
                              " </sbspreset>\n</sbspresets>\n"));
    return ok;
}

// Bundles of prefabs as our composer writes them, each as the three archive
// kinds: a game object with a transform and one with a rect transform beside
// a text asset; a prefab whose component reference names a missing id; one
// that lists another game object's transform besides its own.
bool WriteAssetBundleObjectSeeds()
{
    // The classes have to be set up before the first game object or text asset is created.
    SetUpBundleObjectClasses();
    // A null pointer ends each list of class names.
    const char* transform[] = {"Transform", nullptr};
    const char* rect[] = {"RectTransform", nullptr};
    std::vector<ComposedBundleFile> files(3);
    std::vector<GameObject*> made;
    const auto prefab = [&made](const char* name, const char* const* classes)
    {
        // Remembers each game object for the clean-up at the end. The text asset is not among them
        // and is destroyed by itself.
        made.push_back(CreateEngineGameObject(name, classes));
        return made.back();
    };
    GameObject* rock = prefab("Rock", transform);
    GameObject* panel = prefab("Panel", rect);
    TextAsset* text = Object::Produce<TextAsset>();
    text->SetName("notes");
    files[0].assets = {{"assets/props/rock.prefab", {rock, rock->GetTransform()}},
                       {"assets/props/panel.prefab", {panel, panel->GetTransform()}},
                       {"assets/props/notes.txt", {text}}};
    GameObject* broken = prefab("Broken", transform);
    // Lists the game object without its transform. The next line gives the transform the number
    // 99, which no object in the file has, so the reference is written but leads nowhere.
    files[1].assets = {{"assets/props/broken.prefab", {broken}}};
    files[1].missingObjects = {{broken->GetTransform(), 99}};
    GameObject* thief = prefab("Thief", transform);
    GameObject* owner = prefab("Owner", transform);
    Transform* stolen = owner->GetTransform();
    // Puts the owner's transform into the thief's component list. That alone would leave the
    // transform pointing at the thief, so the next line sets it back to its owner; the
    // contradiction then exists on one side only.
    thief->AttachComponentSilently(*stolen);
    stolen->SetGameObjectInternal(owner);
    files[2].assets = {{"assets/props/thief.prefab", {thief, thief->GetTransform(), stolen, owner}}};
    bool ok = true;
    int n = 0;
    for (ComposedBundleFile& file : files)
    {
        file.bundleName = "props";
        file.mainAsset = 0;
        // Composed once per file and then packed three ways, so the seeds of one file differ just
        // in the compression: three files give nine seeds.
        const Bytes bytes = ComposeAssetBundleFile(file);
        for (ComposedBundleCompression compression :
             {ComposedBundleCompression::kStored, ComposedBundleCompression::kLz4Chunked,
              ComposedBundleCompression::kLzmaStreamed})
            ok &= WriteSeed("asset_bundle_objects", n++, ComposeBundleArchive({{"CAB-props", 4, bytes}}, compression));
    }
    // The thief has to forget the borrowed transform before the hierarchies are destroyed.
    // Otherwise the transform would be in two lists and be reached a second time after it is gone.
    thief->ForgetDeletedComponent(stolen);
    for (GameObject* gameObject : made)
        DestroyObjectHierarchy(*gameObject);
    DestroyObjectInstance(text);
    return ok;
}

int main(int argc, char** argv)
{
    // Exactly one argument is accepted. A usage error returns 2, so it can be told from a failed
    // corpus, which returns 1.
    if (argc != 2)
    {
        fprintf(stderr, "usage: fuzz_seeds OUTPUT_FOLDER\n");
        return 2;
    }
    s_Root = argv[1];
    // As in Folder, an existing folder is fine and the result is ignored. The parent of the output
    // folder must already exist.
    mkdir(s_Root.c_str(), 0755);
    // The writers make and read objects as the player does, with its registry.
    CreateSerializedFileRegistry();
    // Every target's writer, one per line.
    bool (*const writers[])() = {
        &WriteTextSeeds,
        &WriteSpirvSeeds,
        &WriteCompressedSeeds,
        &WriteArchiveSeeds,
        &WriteTypeTreeSeeds,
        &WriteScriptFieldLayoutSeeds,
        &WriteSerializedFileSeeds,
        &WriteGuidedTransferSeeds,
        &WriteMeshSeeds,
        &WriteSyncStateSeeds,
        &WriteBlockDecoderSeeds,
        &WriteStackTraceSeeds,
        &WriteImageSeeds,
        &WriteImageSizeSeeds,
        &WriteTextureSeeds,
        &WriteShaderBlobSeeds,
        &WriteNativeInputSeeds,
        &WriteTextureArraySeeds,
        &WritePluginMachineSeeds,
        &WriteSoundSeeds,
        &WriteMixerConstantSeeds,
        &WriteAnimationBlobSeeds,
        &WriteAssemblyImageSeeds,
        &WriteAvatarBlobSeeds,
        &WriteAnimationClipSeeds,
        &WriteParticleValueSeeds,
        &WriteParticleSystemSeeds,
        &WriteParticleRendererSeeds,
        &WriteLegacyParticleSeeds,
        &WriteCookedMeshSeeds,
        &WriteNavTileBlobSeeds,
        &WriteNavMeshDataSeeds,
        &WriteVisibilityDataSeeds,
        &WriteTerrainDataSeeds,
        &WriteTransformHierarchySeeds,
        &WriteFontSeeds,
        &WriteSNetDatagramSeeds,
        &WriteWindAssetSeeds,
        &WriteVideoClipSeeds,
        &WriteVideoSceneSeeds,
        &WriteGIDataFileSeeds,
        &WriteLightmapSceneMappingSeeds,
        &WriteMediaSeeds,
        &WriteDXBCSeeds,
        &WriteProceduralSeeds,
        &WriteNavCarveTileSeeds,
        &WriteSpirvLoweringSeeds,
        &WriteD3D9Seeds,
        &WriteAssetBundleObjectSeeds,
    };
    bool ok = true;
    for (bool (*write)() : writers)
        ok = write() && ok;
    // Helpers shared with the tests can report problems as failed test assertions without
    // returning false, so those are asked for as well. Files already written stay in place when
    // the run fails.
    if (!ok || ::testing::Test::HasFailure())
    {
        fprintf(stderr, "fuzz_seeds: could not write every seed\n");
        return 1;
    }
    return 0;
}

// Wave decoding: the encodings the kit stores, refused encodings, and files
// read through the kit's file callbacks.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "Runtime/Audio/Kit/Kit.h"
#include "Runtime/Audio/Kit/KitDecode.h"
#include "Runtime/Audio/Kit/Tests/KitTestSupport.h"

using namespace FMOD;

namespace
{
void PutU16(std::vector<uint8_t>& out, uint16_t v)
{
    // Wave files store the low byte first, and writing by shifts does so on any host: 0x1234
    // becomes 34 12.
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    // The low half goes first, so 0x12345678 becomes 78 56 34 12.
    PutU16(out, uint16_t(v));
    PutU16(out, uint16_t(v >> 16));
}

// A wave file of raw data bytes under the given format tag; `extensible`
// wraps the tag in the extensible form's sub-format.
std::vector<uint8_t> Wave(uint16_t tag, int channels, int bits, const std::vector<uint8_t>& data,
                          bool extensible = false)
{
    std::vector<uint8_t> out;
    // The extensible form adds 24 bytes to the plain 16: a two-byte size and the 22 bytes it
    // announces.
    const uint32_t fmtBytes = extensible ? 40 : 16;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts everything after itself: the WAVE tag, the format chunk with its
    // header, and the data chunk with its header. 200 data bytes in the plain form give 236.
    PutU32(out, 4 + 8 + fmtBytes + 8 + uint32_t(data.size()));
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutU32(out, fmtBytes);
    PutU16(out, extensible ? 0xFFFE : tag);
    PutU16(out, uint16_t(channels));
    PutU32(out, 44100);
    // Bytes per second, then bytes per frame: 16-bit stereo has 176400 and 4.
    PutU32(out, uint32_t(44100 * channels * bits / 8));
    PutU16(out, uint16_t(channels * bits / 8));
    PutU16(out, uint16_t(bits));
    if (extensible)
    {
        // The 22 bytes are the valid bits (2), the speaker mask (4) and the sub-format GUID (16).
        // Mask 4 is the front centre speaker, 3 is front left and right.
        PutU16(out, 22);
        PutU16(out, uint16_t(bits));
        PutU32(out, channels == 1 ? 4 : 3);
        // The sub-format GUID: the tag, then the fixed tail.
        PutU16(out, tag);
        out.insert(out.end(), {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});
    }
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutU32(out, uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// The file with its format's bits-per-sample field (not its frame size) changed.
std::vector<uint8_t> WithBitsField(std::vector<uint8_t> file, uint16_t bits)
{
    // Offset 34 is the 12-byte RIFF header, the 8-byte chunk header and 14 bytes of format. The
    // frame size at offset 32 stays, so the two fields can be made to disagree.
    file[34] = uint8_t(bits);
    file[35] = uint8_t(bits >> 8);
    return file;
}
} // namespace

TEST(KitWavDecode, StoredEncodings)
{
    // Both values are exact in binary floating point, and their bytes serve as the file's data and
    // as the expected result.
    const float one = 0.5f, two = -0.25f;
    std::vector<uint8_t> floats(8);
    std::memcpy(floats.data(), &one, 4);
    std::memcpy(floats.data() + 4, &two, 4);
    struct Case
    {
        const char* name;
        std::vector<uint8_t> file;
        int format;
        std::vector<uint8_t> stored; // the kit's values, native order
    };
    // An 8-bit value is stored as the file's byte minus 128: 0x80 becomes 0, 0xFF becomes 127 and
    // 0x00 becomes -128. The wider cases include values with the sign bit set.
    const Case cases[] = {
        // 8-bit wave data is unsigned; the kit keeps it signed.
        {"pcm8", Wave(1, 2, 8, {0x80, 0xFF, 0x00, 0x81}), SOUND_FORMAT_PCM8, {0x00, 0x7F, 0x80, 0x01}},
        {"pcm16", Wave(1, 1, 16, {0x34, 0x12, 0x00, 0x80}), SOUND_FORMAT_PCM16, {0x34, 0x12, 0x00, 0x80}},
        {"pcm24",
         Wave(1, 1, 24, {0x01, 0x02, 0x83, 0xFF, 0xFF, 0x7F}),
         SOUND_FORMAT_PCM24,
         {0x01, 0x02, 0x83, 0xFF, 0xFF, 0x7F}},
        {"pcm32", Wave(1, 1, 32, {0x01, 0x02, 0x03, 0x84}), SOUND_FORMAT_PCM32, {0x01, 0x02, 0x03, 0x84}},
        {"float", Wave(3, 2, 32, floats), SOUND_FORMAT_PCMFLOAT, floats},
        {"extensible pcm16",
         Wave(1, 2, 16, {1, 0, 2, 0, 3, 0, 4, 0}, true),
         SOUND_FORMAT_PCM16,
         {1, 0, 2, 0, 3, 0, 4, 0}},
        // Fewer bits than the frame holds, rounded up to it.
        {"12 bits in 16",
         WithBitsField(Wave(1, 1, 16, {0x30, 0x12, 0x00, 0x80}), 12),
         SOUND_FORMAT_PCM16,
         {0x30, 0x12, 0x00, 0x80}},
    };
    for (const Case& c : cases)
    {
        DecodedAudio out;
        ASSERT_EQ(OK, DecodeWav(c.file.data(), c.file.size(), &out)) << c.name;
        EXPECT_EQ(SOUND_TYPE_WAV, out.type) << c.name;
        EXPECT_EQ(c.format, out.format) << c.name;
        EXPECT_EQ(44100, out.frequency) << c.name;
        EXPECT_EQ(c.stored, std::vector<uint8_t>(out.data.begin(), out.data.end())) << c.name;
    }
}

TEST(KitWavDecode, RefusedAndBrokenFiles)
{
    // The sound file from which most broken ones are made, each by one change, so that a refusal
    // has one cause.
    const std::vector<uint8_t> good = Wave(1, 1, 16, std::vector<uint8_t>(200, 7));
    std::vector<uint8_t> aiff = good;
    std::memcpy(aiff.data(), "FORM", 4);
    std::vector<uint8_t> noFormat = good;
    // Offset 12 holds the first chunk's name. Renamed, the format chunk is not found although the
    // data chunk still follows.
    std::memcpy(noFormat.data() + 12, "junk", 4);
    // Nine 16-bit channels make 18-byte frames, and four whole frames leave the channel count as
    // the one thing to refuse.
    std::vector<uint8_t> manyChannels = Wave(1, 9, 16, std::vector<uint8_t>(18 * 4, 0));
    struct Case
    {
        const char* name;
        std::vector<uint8_t> file;
        RESULT result;
    };
    // ERR_FORMAT answers a readable wave file in an encoding the kit does not store; ERR_FILE_BAD
    // answers a damaged file or another kind of file. Seven bits round up to one byte, which does
    // not match the two-byte frame.
    const Case cases[] = {
        {"mu-law", Wave(7, 1, 8, std::vector<uint8_t>(100, 0)), ERR_FORMAT},
        // A sample size the frame cannot hold would read the frames as twice as many.
        {"7 bits in 16", WithBitsField(good, 7), ERR_FORMAT},
        {"0 bits", WithBitsField(good, 0), ERR_FORMAT},
        {"40 bits", WithBitsField(Wave(1, 1, 40, std::vector<uint8_t>(200, 7)), 40), ERR_FORMAT},
        {"nine channels", manyChannels, ERR_FORMAT},
        {"not a wave", aiff, ERR_FILE_BAD},
        {"no format chunk", noFormat, ERR_FILE_BAD},
        {"data cut short", std::vector<uint8_t>(good.begin(), good.end() - 2), ERR_FILE_BAD},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 12), ERR_FILE_BAD},
        {"empty", {}, ERR_FILE_BAD},
    };
    for (const Case& c : cases)
    {
        DecodedAudio out;
        EXPECT_EQ(c.result, DecodeWav(c.file.data(), c.file.size(), &out)) << c.name;
        // A refusal must not leave partly decoded data behind.
        EXPECT_TRUE(out.data.empty()) << c.name;
    }
}

namespace
{
// An in-memory file table behind the kit's file callbacks, counting opens,
// closes and reads.
struct MemoryFiles
{
    std::map<std::string, std::vector<uint8_t>> files;
    int opens = 0;
    int closes = 0;
    int reads = 0;
};
// The callbacks ignore their user data and reach the table through this pointer, so it must be set
// before the first open and stay valid until the last close.
MemoryFiles* g_Files = nullptr;

// One open file: a read position in bytes that the table owns. A std::map does not move its
// elements, so adding other files leaves the pointer valid.
struct OpenFile
{
    const std::vector<uint8_t>* bytes;
    size_t at;
};

RESULT FileOpen(const char* name, int, unsigned int* size, void** handle, void**)
{
    auto it = g_Files->files.find(name);
    if (it == g_Files->files.end())
        return ERR_FILE_NOT_FOUND;
    // Counted after the name is found, so each counted open has made a handle and owes one close.
    ++g_Files->opens;
    *size = unsigned(it->second.size());
    *handle = new OpenFile{&it->second, 0};
    return OK;
}

RESULT FileClose(void* handle, void*)
{
    ++g_Files->closes;
    delete static_cast<OpenFile*>(handle);
    return OK;
}

RESULT FileRead(void* handle, void* buffer, unsigned int bytes, unsigned int* got, void*)
{
    ++g_Files->reads;
    auto* file = static_cast<OpenFile*>(handle);
    // The read is cut to what is left: asked for 10 bytes with 4 remaining, it copies 4 and
    // answers ERR_FILE_EOF. FileSeek keeps the position within the file, so the subtraction cannot
    // wrap.
    const size_t n = std::min<size_t>(bytes, file->bytes->size() - file->at);
    std::memcpy(buffer, file->bytes->data() + file->at, n);
    file->at += n;
    *got = unsigned(n);
    return n < bytes ? ERR_FILE_EOF : OK;
}

RESULT FileSeek(void* handle, unsigned int position, void*)
{
    auto* file = static_cast<OpenFile*>(handle);
    // Seeking to the very end is allowed; the next read then gets 0 bytes.
    if (position > file->bytes->size())
        return ERR_FILE_COULD_NOT_SEEK;
    file->at = position;
    return OK;
}
} // namespace

TEST(KitWavDecode, FilesAreReadThroughTheFileCallbacks)
{
    MemoryFiles files;
    g_Files = &files;
    std::vector<int16_t> values;
    // The values run from -1500 to 1789 without repeating, so a shifted read would show.
    for (int i = 0; i < 300; ++i)
        values.push_back(int16_t(i * 11 - 1500));
    const std::vector<uint8_t> wav = KitTest::Pcm16Wav(values, 1, 22050);
    // The clip at offset 100 of a larger archive, and a cut copy.
    std::vector<uint8_t> archive(100, 0xEE);
    archive.insert(archive.end(), wav.begin(), wav.end());
    archive.insert(archive.end(), 64, 0xEE);
    files.files["archive"] = archive;
    // The header still announces the full data size, so the file ends 20 bytes too early.
    files.files["cut.wav"] = std::vector<uint8_t>(wav.begin(), wav.end() - 20);
    {
        // The inner scope destroys the system before opens and closes are compared.
        KitTest::OfflineSystem offline;
        ASSERT_EQ(OK, offline.system->setFileSystem(FileOpen, FileClose, FileRead, FileSeek, 0));

        CREATESOUNDEXINFO ex{};
        ex.cbsize = sizeof(ex);
        ex.fileoffset = 100;
        ex.length = wav.size();
        Sound* sound = nullptr;
        ASSERT_EQ(OK, offline.system->createSound("archive", CREATESAMPLE, &ex, &sound));
        int type = 0, format = 0, channels = 0, bits = 0;
        sound->getFormat(&type, &format, &channels, &bits);
        EXPECT_EQ(SOUND_TYPE_WAV, type);
        EXPECT_EQ(SOUND_FORMAT_PCM16, format);
        unsigned length = 0;
        sound->getLength(&length, TIMEUNIT_PCM);
        EXPECT_EQ(300u, length);
        void *p1 = nullptr, *p2 = nullptr;
        unsigned l1 = 0, l2 = 0;
        // 600 bytes are the clip's 300 mono values. They come as one part, as the range does not
        // pass the end.
        ASSERT_EQ(OK, sound->lock(0, 600, &p1, &p2, &l1, &l2));
        ASSERT_EQ(600u, l1);
        EXPECT_EQ(0, std::memcmp(p1, values.data(), 600));
        sound->unlock(p1, p2, l1, l2);
        EXPECT_GT(files.reads, 0);

        EXPECT_EQ(ERR_FILE_BAD, offline.system->createSound("cut.wav", CREATESAMPLE, nullptr, &sound));
        EXPECT_EQ(ERR_FILE_NOT_FOUND, offline.system->createSound("missing.wav", CREATESAMPLE, nullptr, &sound));
        // An offset past the file's end.
        ex.fileoffset = uint64_t(archive.size()) + 1;
        EXPECT_EQ(ERR_FILE_BAD, offline.system->createSound("archive", CREATESAMPLE, &ex, &sound));
    }
    // The archive twice and the cut file. The absent name was not opened, while failed loads must
    // still close what they opened.
    EXPECT_EQ(3, files.opens);
    EXPECT_EQ(files.opens, files.closes);

    // Callbacks without a seek: the file is read front to back, and a clip
    // inside a larger file cannot be reached.
    files.files["clip.wav"] = wav;
    {
        KitTest::OfflineSystem offline;
        ASSERT_EQ(OK, offline.system->setFileSystem(FileOpen, FileClose, FileRead, nullptr, 0));
        Sound* sound = nullptr;
        ASSERT_EQ(OK, offline.system->createSound("clip.wav", CREATESAMPLE, nullptr, &sound));
        unsigned length = 0;
        sound->getLength(&length, TIMEUNIT_PCM);
        EXPECT_EQ(300u, length);
        CREATESOUNDEXINFO ex{};
        ex.cbsize = sizeof(ex);
        ex.fileoffset = 100;
        EXPECT_EQ(ERR_FILE_COULD_NOT_SEEK, offline.system->createSound("archive", CREATESAMPLE, &ex, &sound));
    }
    EXPECT_EQ(files.opens, files.closes);
    // The table is local to this test, so the global must not go on pointing to it.
    g_Files = nullptr;
}

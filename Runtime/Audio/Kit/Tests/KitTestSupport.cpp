/*
 * Builds WAV and Ogg Vorbis files in memory, runs a mixer system without real-time output, and
 * reads mixed audio back as floats. The composed bytes can go to OfflineSystem::MemorySound, which
 * turns them into a sound. Output is then taken block by block through MixBlock, or from a WAV
 * file on disk through ReadWav. An OfflineSystem owns both its system and the file at its path, so
 * read that file before the object is destroyed.
 */
#include "Runtime/Audio/Kit/Tests/KitTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>

#include <unistd.h>
#include <vorbis/vorbisenc.h>

namespace KitTest
{
namespace
{
// Writes the low byte first whatever the host's byte order: 236 becomes EC 00 00 00.
void PutU32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(uint8_t(x >> (8 * i)));
}

void PutU16(std::vector<uint8_t>& v, uint16_t x)
{
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}

uint32_t GetU32(const uint8_t* p)
{
    // Each byte is widened before its shift; otherwise a top byte of 0x80 or more would be shifted
    // into the sign bit of an int.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
} // namespace

std::vector<uint8_t> Pcm16Wav(const std::vector<int16_t>& values, int channels, int rate)
{
    std::vector<uint8_t> out;
    const uint32_t dataBytes = uint32_t(values.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own 8-byte prefix, so it is the 44 header bytes minus 8, plus
    // the data. 100 mono values give 200 data bytes, a size of 236 and a file of 244 bytes.
    PutU32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutU32(out, 16);
    PutU16(out, 1);
    PutU16(out, uint16_t(channels));
    PutU32(out, uint32_t(rate));
    PutU32(out, uint32_t(rate * channels * 2));
    PutU16(out, uint16_t(channels * 2));
    PutU16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutU32(out, dataBytes);
    for (int16_t v : values)
        PutU16(out, uint16_t(v));
    return out;
}

// Encodes in a single pass: the header packets first, then the audio in chunks of up to 1024
// frames until the page marked as the stream's end has been written.
std::vector<uint8_t> OggVorbis(const std::vector<float>& values, int channels, int rate)
{
    std::vector<uint8_t> out;
    vorbis_info info;
    vorbis_info_init(&info);
    vorbis_encode_init_vbr(&info, channels, rate, 0.5f);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    auto emit = [&](ogg_page& p)
    {
        out.insert(out.end(), p.header, p.header + p.header_len);
        out.insert(out.end(), p.body, p.body + p.body_len);
    };
    // Flushing forces the headers out even though their page is not full, so the audio data begins
    // on a fresh page.
    while (ogg_stream_flush(&stream, &page) != 0)
        emit(page);
    const size_t frames = values.size() / size_t(channels);
    size_t done = 0;
    bool eos = false;
    while (!eos)
    {
        // 2500 frames go in as 1024, 1024 and 452; the next round gets 0, which tells the encoder
        // that the input has ended. Empty input gets there at once.
        const size_t n = std::min<size_t>(1024, frames - done);
        if (n == 0)
            vorbis_analysis_wrote(&dsp, 0);
        else
        {
            float** buffer = vorbis_analysis_buffer(&dsp, int(n));
            for (size_t f = 0; f < n; ++f)
                for (int c = 0; c < channels; ++c)
                    buffer[c][f] = values[(done + f) * size_t(channels) + size_t(c)];
            vorbis_analysis_wrote(&dsp, int(n));
            done += n;
        }
        // One write may complete no block or several, so the encoder is drained before more
        // samples go in.
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0)
            {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                {
                    emit(page);
                    if (ogg_page_eos(&page) != 0)
                        eos = true;
                }
            }
        }
    }
    // The block and the encoder state go before the info they were set up from.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// Expects the plain 44-byte header, with the data size at byte 40. A file that is missing or too
// short returns false, but a failed data size check leaves the format fields already overwritten.
bool ReadWav(const std::string& path, WavFile* out)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0)
        return false;
    out->channels = bytes[22] | bytes[23] << 8;
    out->rate = int(GetU32(&bytes[24]));
    out->bits = bytes[34] | bytes[35] << 8;
    const uint32_t dataBytes = GetU32(&bytes[40]);
    // The sum is made in 64 bits, so a huge data size cannot wrap round and pass.
    if (44 + uint64_t(dataBytes) > bytes.size())
        return false;
    out->values.clear();
    // Any depth other than 16 is read as 32-bit floats. Trailing bytes that do not fill a value
    // are dropped.
    if (out->bits == 16)
        for (uint32_t i = 0; i + 1 < dataBytes; i += 2)
        {
            int16_t v;
            std::memcpy(&v, &bytes[44 + i], 2);
            // Maps -32768 to -1.0 and 16384 to 0.5.
            out->values.push_back(float(v) / 32768.0f);
        }
    else
        for (uint32_t i = 0; i + 3 < dataBytes; i += 4)
        {
            float v;
            std::memcpy(&v, &bytes[44 + i], 4);
            out->values.push_back(v);
        }
    return true;
}

OfflineSystem::OfflineSystem(int output, const std::string& wavPath, int format, int maxChannels, int softwareChannels,
                             int speakerMode)
    : path(wavPath)
{
    FMOD::System_Create(&system);
    system->setOutput(output);
    system->setSoftwareFormat(48000, format, 0, 0, 0);
    system->setSoftwareChannels(softwareChannels);
    system->setSpeakerMode(speakerMode);
    // The result is kept for the caller to check, as a constructor cannot return it.
    initResult = system->init(maxChannels, 0, path.empty() ? nullptr : const_cast<char*>(path.c_str()));
}

OfflineSystem::~OfflineSystem()
{
    // Release comes before the removal, so the system is done with the file when it is deleted.
    system->release();
    if (!path.empty())
        std::remove(path.c_str());
}

FMOD::Sound* OfflineSystem::MemorySound(const std::vector<uint8_t>& bytes, unsigned mode)
{
    FMOD::CREATESOUNDEXINFO ex{};
    ex.cbsize = sizeof(ex);
    // The memory block is passed as a bare pointer, so its size has to travel here.
    ex.length = bytes.size();
    FMOD::Sound* sound = nullptr;
    system->createSound(reinterpret_cast<const char*>(bytes.data()), mode | FMOD::OPENMEMORY | FMOD::CREATESAMPLE, &ex,
                        &sound);
    return sound;
}

std::vector<float> MixBlock(FMOD::System* system)
{
    system->update();
    FMOD::ChannelGroup* master = nullptr;
    system->getMasterChannelGroup(&master);
    std::vector<float> left(1024), right(1024), out(2048);
    master->getWaveData(left.data(), 1024, 0);
    master->getWaveData(right.data(), 1024, 1);
    // Frame 3 lands in out[6] (left) and out[7] (right).
    for (size_t i = 0; i < 1024; ++i)
    {
        out[2 * i] = left[i];
        out[2 * i + 1] = right[i];
    }
    return out;
}

// Only builds the path. The process id keeps test processes running side by side apart, but the
// same name within one process gives the same path.
std::string TempPath(const char* name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr ? dir : "/tmp") + "/sorvi-kit-" + std::to_string(getpid()) + "-" + name;
}
} // namespace KitTest

#include "Runtime/Audio/Kit/KitDecode.h"

#include <cstring>
#include <limits>

#include <vorbis/vorbisfile.h>

namespace FMOD
{
uint64_t DecodedAudio::Frames() const
{
    const unsigned frameBytes = BytesPerValue(format) * static_cast<unsigned>(channels);
    return frameBytes == 0 ? 0 : data.size() / frameBytes;
}

namespace
{
uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t ReadU16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

// Wave format tags: PCM, IEEE float, and the extensible form whose sub-format
// GUID starts with one of the two.
constexpr uint16_t kWavePcm = 1;
constexpr uint16_t kWaveFloat = 3;
constexpr uint16_t kWaveExtensible = 0xFFFE;
} // namespace

RESULT DecodeWav(const uint8_t* data, size_t size, DecodedAudio* out)
{
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return ERR_FILE_BAD;
    bool haveFormat = false;
    uint16_t tag = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    size_t at = 12;
    while (at + 8 <= size)
    {
        const uint8_t* chunk = data + at;
        const uint64_t chunkSize = ReadU32(chunk + 4);
        const size_t body = at + 8;
        const size_t available = size - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            if (chunkSize < 16 || chunkSize > available)
                return ERR_FILE_BAD;
            tag = ReadU16(data + body);
            channels = ReadU16(data + body + 2);
            rate = ReadU32(data + body + 4);
            bits = ReadU16(data + body + 14);
            if (tag == kWaveExtensible)
            {
                if (chunkSize < 40)
                    return ERR_FILE_BAD;
                tag = ReadU16(data + body + 24);
            }
            haveFormat = true;
        }
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            if (!haveFormat)
                return ERR_FILE_BAD;
            int format = SOUND_FORMAT_NONE;
            if (tag == kWavePcm && bits == 8)
                format = SOUND_FORMAT_PCM8;
            else if (tag == kWavePcm && bits == 16)
                format = SOUND_FORMAT_PCM16;
            else if (tag == kWavePcm && bits == 24)
                format = SOUND_FORMAT_PCM24;
            else if (tag == kWavePcm && bits == 32)
                format = SOUND_FORMAT_PCM32;
            else if (tag == kWaveFloat && bits == 32)
                format = SOUND_FORMAT_PCMFLOAT;
            if (format == SOUND_FORMAT_NONE)
                return ERR_FORMAT;
            if (channels == 0 || channels > kMaxSoundChannels || rate < kMinFrequency || rate > kMaxFrequency)
                return ERR_FORMAT;
            // A data chunk longer than the file is truncated: a streamed
            // writer may not have patched its size.
            if (chunkSize > available)
                return ERR_FILE_BAD;
            const size_t frameBytes = size_t(channels) * BytesPerValue(format);
            const size_t bytes = size_t(chunkSize) / frameBytes * frameBytes;
            out->type = SOUND_TYPE_WAV;
            out->format = format;
            out->channels = channels;
            out->frequency = int(rate);
            out->data.assign(data + body, data + body + bytes);
            // 8-bit wave data is unsigned; the kit keeps PCM8 signed.
            if (format == SOUND_FORMAT_PCM8)
                for (uint8_t& v : out->data)
                    v = uint8_t(v ^ 0x80);
            return OK;
        }
        const uint64_t next = uint64_t(body) + chunkSize + (chunkSize & 1);
        if (next > size)
            break;
        at = size_t(next);
    }
    return ERR_FILE_BAD;
}

namespace
{
struct MemoryReader
{
    const uint8_t* data;
    size_t size;
    size_t position;
};

size_t ReadMemory(void* buffer, size_t size, size_t count, void* source)
{
    auto* reader = static_cast<MemoryReader*>(source);
    if (size == 0)
        return 0;
    const size_t wanted = size * count;
    const size_t left = reader->size - reader->position;
    const size_t bytes = wanted < left ? wanted : left;
    std::memcpy(buffer, reader->data + reader->position, bytes);
    reader->position += bytes;
    return bytes / size;
}

int SeekMemory(void* source, ogg_int64_t offset, int whence)
{
    auto* reader = static_cast<MemoryReader*>(source);
    int64_t base = 0;
    if (whence == SEEK_CUR)
        base = int64_t(reader->position);
    else if (whence == SEEK_END)
        base = int64_t(reader->size);
    const int64_t target = base + offset;
    if (target < 0 || target > int64_t(reader->size))
        return -1;
    reader->position = size_t(target);
    return 0;
}

long TellMemory(void* source)
{
    return long(static_cast<MemoryReader*>(source)->position);
}

// Decoded output is capped so that a crafted stream cannot ask for more
// memory than any clip needs (about 3 hours of 48 kHz stereo).
constexpr size_t kMaxDecodedBytes = size_t(2) << 30;
} // namespace

RESULT DecodeOggVorbis(const uint8_t* data, size_t size, DecodedAudio* out)
{
    MemoryReader reader{data, size, 0};
    ov_callbacks callbacks{ReadMemory, SeekMemory, nullptr, TellMemory};
    OggVorbis_File file;
    if (ov_open_callbacks(&reader, &file, nullptr, 0, callbacks) != 0)
        return ERR_FILE_BAD;
    vorbis_info* info = ov_info(&file, -1);
    if (info == nullptr || info->channels <= 0 || info->channels > kMaxSoundChannels || info->rate < kMinFrequency ||
        info->rate > kMaxFrequency)
    {
        ov_clear(&file);
        return ERR_FORMAT;
    }
    const int channels = info->channels;
    std::vector<uint8_t> pcm;
    char buffer[8192];
    int section = 0;
    RESULT result = OK;
    for (;;)
    {
        const long got = ov_read(&file, buffer, sizeof(buffer), 0, 2, 1, &section);
        if (got == 0)
            break;
        if (got < 0)
        {
            // A hole in the data is skipped; a broken stream ends the decode.
            if (got == OV_HOLE)
                continue;
            result = ERR_FILE_BAD;
            break;
        }
        // A chained stream whose later section changes the layout is refused.
        vorbis_info* now = ov_info(&file, section);
        if (now == nullptr || now->channels != channels)
        {
            result = ERR_FORMAT;
            break;
        }
        if (pcm.size() + size_t(got) > kMaxDecodedBytes)
        {
            result = ERR_MEMORY;
            break;
        }
        pcm.insert(pcm.end(), buffer, buffer + got);
    }
    const long rate = info->rate;
    ov_clear(&file);
    if (result != OK)
        return result;
    const size_t frameBytes = size_t(channels) * 2;
    pcm.resize(pcm.size() / frameBytes * frameBytes);
    out->type = SOUND_TYPE_OGGVORBIS;
    out->format = SOUND_FORMAT_PCM16;
    out->channels = channels;
    out->frequency = int(rate);
    out->data = std::move(pcm);
    return OK;
}

RESULT DecodeSoundData(const uint8_t* data, size_t size, int suggestedType, DecodedAudio* out)
{
    (void)suggestedType;
    if (size >= 4 && std::memcmp(data, "OggS", 4) == 0)
        return DecodeOggVorbis(data, size, out);
    if (size >= 4 && std::memcmp(data, "RIFF", 4) == 0)
        return DecodeWav(data, size, out);
    return ERR_FORMAT;
}
} // namespace FMOD

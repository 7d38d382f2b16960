/*
 * Turns whole WAV and Ogg Vorbis data into interleaved samples in memory. DecodeSoundData picks
 * the decoder by the first four bytes. WAV data is checked by hand first and then read by
 * libsndfile through callbacks over a ByteSource, while Ogg data is read by vorbisfile through
 * callbacks over a MemoryReader. Both paths hold the channels, the rate and the decoded size to
 * the same limits. The result is written only after everything has succeeded, so a failed decode
 * leaves the caller's DecodedAudio as it was.
 */
#include "Runtime/Audio/Kit/KitDecode.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include <sndfile.h>
#include <vorbis/vorbisfile.h>

namespace FMOD
{
uint64_t DecodedAudio::Frames() const
{
    const unsigned frameBytes = BytesPerValue(format) * static_cast<unsigned>(channels);
    // No channels or a format without a size gives 0 frames instead of a division by zero. A part
    // frame at the end is not counted: 4098 bytes of 4-byte frames are 1024 frames.
    return frameBytes == 0 ? 0 : data.size() / frameBytes;
}

bool MemoryByteSource::Seek(uint64_t offset)
{
    // Seeking to the very end is allowed, past it is not, and a refused seek does not move. This
    // keeps m_At at or below m_Size, which the subtraction in Read depends on.
    if (offset > m_Size)
        return false;
    m_At = size_t(offset);
    return true;
}

size_t MemoryByteSource::Read(void* buffer, size_t bytes)
{
    const size_t n = std::min(bytes, m_Size - m_At);
    // At the end there is nothing to copy, and memcpy is left out because its pointers must be
    // valid even for zero bytes.
    if (n > 0)
        std::memcpy(buffer, m_Data + m_At, n);
    m_At += n;
    return n;
}

namespace
{
// Decoded output is capped so that a crafted stream cannot ask for more
// memory than any clip needs (about 3 hours of 48 kHz stereo).
constexpr size_t kMaxDecodedBytes = size_t(2) << 30;

// libsndfile's virtual I/O over a ByteSource.
sf_count_t SourceLength(void* user)
{
    return sf_count_t(static_cast<ByteSource*>(user)->Length());
}

sf_count_t SourceSeek(sf_count_t offset, int whence, void* user)
{
    auto* source = static_cast<ByteSource*>(user);
    sf_count_t base = 0;
    if (whence == SEEK_CUR)
        base = sf_count_t(source->Tell());
    else if (whence == SEEK_END)
        base = sf_count_t(source->Length());
    // The range is tested before the sum, so the signed addition cannot overflow or go below zero.
    // From base 10, an offset of -20 fails because 10 < 20.
    if (offset < 0 ? base < -offset : offset > std::numeric_limits<sf_count_t>::max() - base)
        return -1;
    const sf_count_t target = base + offset;
    if (!source->Seek(uint64_t(target)))
        return -1;
    return target;
}

sf_count_t SourceRead(void* buffer, sf_count_t count, void* user)
{
    // A negative count would become a huge size in the cast below.
    if (count <= 0)
        return 0;
    return sf_count_t(static_cast<ByteSource*>(user)->Read(buffer, size_t(count)));
}

// The file is opened for reading; this fills the write slot of the callback table and reports that
// nothing was written.
sf_count_t SourceWrite(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t SourceTell(void* user)
{
    return sf_count_t(static_cast<ByteSource*>(user)->Tell());
}

// Lets a unique_ptr hold the file, so each early return in DecodeWav closes it.
struct SndFileCloser
{
    void operator()(SNDFILE* file) const { sf_close(file); }
};

// The kit format a wave encoding decodes to, or SOUND_FORMAT_NONE.
int KitFormatOf(int sndFormat)
{
    // The encoding is looked at only inside the two wave containers. Compressed encodings fall to
    // the default, and DecodeWav then answers ERR_FORMAT.
    const int major = sndFormat & SF_FORMAT_TYPEMASK;
    if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX)
        return SOUND_FORMAT_NONE;
    switch (sndFormat & SF_FORMAT_SUBMASK)
    {
    case SF_FORMAT_PCM_U8:
        return SOUND_FORMAT_PCM8;
    case SF_FORMAT_PCM_16:
        return SOUND_FORMAT_PCM16;
    case SF_FORMAT_PCM_24:
        return SOUND_FORMAT_PCM24;
    case SF_FORMAT_PCM_32:
        return SOUND_FORMAT_PCM32;
    case SF_FORMAT_FLOAT:
        return SOUND_FORMAT_PCMFLOAT;
    default:
        return SOUND_FORMAT_NONE;
    }
}

// The frames the "data" chunk declares; a file shorter than that is
// truncated (libsndfile would quietly play what is there).
bool DataChunkIsWhole(SNDFILE* file, const SF_INFO& info, unsigned frameBytes)
{
    SF_CHUNK_INFO wanted{};
    std::memcpy(wanted.id, "data", 4);
    wanted.id_size = 4;
    SF_CHUNK_ITERATOR* it = sf_get_chunk_iterator(file, &wanted);
    if (it == nullptr)
        return false;
    SF_CHUNK_INFO found{};
    if (sf_get_chunk_size(it, &found) != SF_ERR_NO_ERROR)
        return false;
    // Whole frames are compared, so a few stray bytes at the end do not count as a cut. A chunk
    // declaring 4000 bytes of 4-byte frames needs 1000 frames; if libsndfile found 900, the file
    // is not whole.
    return uint64_t(found.datalen) / frameBytes <= uint64_t(info.frames);
}

uint32_t LittleEndian(const uint8_t* bytes, int count)
{
    uint32_t value = 0;
    // Starts at the last byte, which is the highest: 0x10, 0x27 gives 0x27, then 0x2710, or 10000.
    // More than 4 bytes would push the first ones out.
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

// The format chunk's sample size against its frame size: libsndfile takes
// the bytes of a sample from the bits field alone, so a field that does not
// fit the frame ("7 bits" in frames of 2 bytes a channel) would read every
// frame as two. True when the sizes agree or there is no whole format chunk
// (which libsndfile refuses itself, as a bad file).
bool SampleSizeFitsTheFrame(ByteSource& source)
{
    // The chunks begin after the 12-byte RIFF header that DecodeWav has already checked.
    uint64_t at = 12;
    uint8_t head[8];
    // The offset is 64 bits wide and grows by at least 8 each round, so an empty chunk cannot
    // stall the walk and a huge size cannot wrap it. It ends where no full chunk header can be
    // read.
    while (source.Seek(at) && source.Read(head, sizeof(head)) == sizeof(head))
    {
        const uint32_t size = LittleEndian(head + 4, 4);
        if (std::memcmp(head, "fmt ", 4) == 0)
        {
            // A chunk too short to hold the fields is libsndfile's to refuse.
            uint8_t format[16];
            if (size < sizeof(format) || source.Read(format, sizeof(format)) != sizeof(format))
                return true;
            const uint32_t channels = LittleEndian(format + 2, 2);
            const uint32_t frameBytes = LittleEndian(format + 12, 2);
            const uint32_t bits = LittleEndian(format + 14, 2);
            // Bits round up to whole bytes: 12 bits in stereo need 2 * 2 = 4 bytes a frame. For 7
            // bits in stereo the sum is 2 * 1 = 2, so a declared frame of 4 is refused.
            return bits >= 1 && bits <= 32 && frameBytes == channels * ((bits + 7) / 8);
        }
        // Chunks are padded to an even size.
        at += 8 + uint64_t(size) + (size & 1);
    }
    return true;
}

// Reads every frame, converted from libsndfile's sample types to the kit's
// stored values (8-bit signed, 24-bit packed).
bool ReadFrames(SNDFILE* file, int format, int channels, uint64_t frames, SampleBytes* out)
{
    const unsigned valueBytes = BytesPerValue(format);
    // The full size is set once, so the loop can write straight into place. DecodeWav has held the
    // frame count to the cap before this call.
    out->resize(size_t(frames) * valueBytes * unsigned(channels));
    // Reading in steps keeps the two conversion buffers small, whatever the length of the sound.
    constexpr sf_count_t kChunkFrames = 4096;
    std::vector<int32_t> ints;
    std::vector<int16_t> shorts;
    uint64_t done = 0;
    while (done < frames)
    {
        const sf_count_t want = sf_count_t(std::min<uint64_t>(frames - done, kChunkFrames));
        uint8_t* at = out->data() + size_t(done) * valueBytes * unsigned(channels);
        const size_t values = size_t(want) * unsigned(channels);
        sf_count_t got = 0;
        switch (format)
        {
        case SOUND_FORMAT_PCM16:
            got = sf_readf_short(file, reinterpret_cast<int16_t*>(at), want);
            break;
        case SOUND_FORMAT_PCMFLOAT:
            got = sf_readf_float(file, reinterpret_cast<float*>(at), want);
            break;
        case SOUND_FORMAT_PCM32:
            got = sf_readf_int(file, reinterpret_cast<int32_t*>(at), want);
            break;
        case SOUND_FORMAT_PCM8:
            shorts.resize(values);
            got = sf_readf_short(file, shorts.data(), want);
            // libsndfile puts an 8-bit sample in the high byte of the short, already signed. A
            // file byte of 192 arrives as 16384, and the shift gives 64.
            for (size_t i = 0; i < values; ++i)
                at[i] = uint8_t(int8_t(shorts[i] >> 8));
            break;
        case SOUND_FORMAT_PCM24:
            ints.resize(values);
            got = sf_readf_int(file, ints.data(), want);
            for (size_t i = 0; i < values; ++i)
            {
                // The 24 bits arrive at the top of the 32, so the low byte is dropped. 0x12345600
                // becomes 0x123456 and is stored as 56 34 12, low byte first.
                const uint32_t v = uint32_t(ints[i]) >> 8;
                at[i * 3] = uint8_t(v);
                at[i * 3 + 1] = uint8_t(v >> 8);
                at[i * 3 + 2] = uint8_t(v >> 16);
            }
            break;
        default:
            return false;
        }
        // A short read fails the whole decode, so no unfilled tail is ever passed on as sound.
        if (got != want)
            return false;
        done += uint64_t(want);
    }
    return true;
}
} // namespace

RESULT DecodeWav(ByteSource& source, DecodedAudio* out)
{
    uint8_t header[12];
    if (!source.Seek(0) || source.Read(header, sizeof(header)) != sizeof(header) ||
        std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
        return ERR_FILE_BAD;
    if (!SampleSizeFitsTheFrame(source))
        return ERR_FORMAT;
    // The chunk walk has left the source somewhere in the file, so it goes back to the start
    // before libsndfile opens it.
    if (!source.Seek(0))
        return ERR_FILE_BAD;
    SF_VIRTUAL_IO io{SourceLength, SourceSeek, SourceRead, SourceWrite, SourceTell};
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndFileCloser> file(sf_open_virtual(&io, SFM_READ, &info, &source));
    // With no file to ask, sf_error takes null and reports why the open failed. An encoding it
    // cannot read is told apart from a damaged file.
    if (!file)
        return sf_error(nullptr) == SF_ERR_UNSUPPORTED_ENCODING ? ERR_FORMAT : ERR_FILE_BAD;
    const int format = KitFormatOf(info.format);
    if (format == SOUND_FORMAT_NONE)
        return ERR_FORMAT;
    if (info.channels <= 0 || info.channels > kMaxSoundChannels || info.samplerate < kMinFrequency ||
        info.samplerate > kMaxFrequency || info.frames < 0)
        return ERR_FORMAT;
    const unsigned frameBytes = BytesPerValue(format) * unsigned(info.channels);
    if (!DataChunkIsWhole(file.get(), info, frameBytes))
        return ERR_FILE_BAD;
    // Dividing the cap avoids a product that could overflow. With 4-byte frames the limit is
    // 536870912 frames. The test comes before ReadFrames sets aside the memory.
    if (uint64_t(info.frames) > kMaxDecodedBytes / frameBytes)
        return ERR_MEMORY;
    SampleBytes data;
    if (!ReadFrames(file.get(), format, info.channels, uint64_t(info.frames), &data))
        return ERR_FILE_BAD;
    out->type = SOUND_TYPE_WAV;
    out->format = format;
    out->channels = info.channels;
    out->frequency = info.samplerate;
    out->data = std::move(data);
    return OK;
}

RESULT DecodeWav(const uint8_t* data, size_t size, DecodedAudio* out)
{
    MemoryByteSource source(data, size);
    return DecodeWav(source, out);
}

namespace
{
// Borrows the caller's bytes, which must last for the whole decode. The read and seek functions
// keep position from going past size.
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
    // As with fread, the answer counts items, not bytes, which is why a size of 0 is turned away
    // above.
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
} // namespace

RESULT DecodeOggVorbis(const uint8_t* data, size_t size, DecodedAudio* out)
{
    MemoryReader reader{data, size, 0};
    // The close entry is null because the bytes belong to the caller, so ov_clear frees only
    // vorbisfile's own state.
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
    // Kept as a copy, to compare with the sections that follow.
    const int channels = info->channels;
    SampleBytes pcm;
    char buffer[8192];
    int section = 0;
    RESULT result = OK;
    for (;;)
    {
        // The arguments ask for little-endian, 2-byte, signed samples, which is what the PCM16
        // label below promises.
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
        // Tested before the insert, so the buffer never grows past the cap. Errors leave the loop
        // by break, not return, so that all of them reach the one ov_clear below.
        if (pcm.size() + size_t(got) > kMaxDecodedBytes)
        {
            result = ERR_MEMORY;
            break;
        }
        pcm.insert(pcm.end(), buffer, buffer + got);
    }
    // The rate is read before ov_clear, which frees the memory info points to.
    const long rate = info->rate;
    ov_clear(&file);
    if (result != OK)
        return result;
    const size_t frameBytes = size_t(channels) * 2;
    // Cuts the data to whole frames: 10 bytes of stereo would become 8.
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
    // The data itself decides the decoder, and the caller's suggestion has no effect. The size
    // test keeps the compare from reading past very short input, which ends as ERR_FORMAT.
    if (size >= 4 && std::memcmp(data, "OggS", 4) == 0)
        return DecodeOggVorbis(data, size, out);
    if (size >= 4 && std::memcmp(data, "RIFF", 4) == 0)
        return DecodeWav(data, size, out);
    return ERR_FORMAT;
}
} // namespace FMOD

// Sounds: creating them from files, memory or a user reader, their data and defaults.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Runtime/Audio/Kit/KitGraph.h"
#include "Runtime/Audio/Kit/KitDecode.h"

namespace FMOD
{
namespace
{
// Turns a file, a memory block or a user callback into a Sound whose samples the mixer reads, and
// later changes or frees it. createSound opens a ByteSource window over a file, hands RIFF files
// to DecodeWav and other data to DecodeSoundData, and moves the decoded samples into the sound. A
// user stream instead gets an empty ring that the streamer thread fills. The system's list owns
// the sounds, and release must detach recordings, voices and the streamer before it deletes the
// data.
constexpr uint64_t kMaxUserBytes = uint64_t(1) << 31;

RESULT OpenFileSource(System::Impl& s, const char* name, const CREATESOUNDEXINFO* ex, std::unique_ptr<ByteSource>* out);
RESULT ReadWhole(ByteSource& source, std::vector<uint8_t>* out);
} // namespace

// ---------------------------------------------------------------------------
// Sounds

RESULT System::createSound(const char* name_or_data, unsigned mode, CREATESOUNDEXINFO* exinfo, Sound** sound)
{
    Impl& s = *m_Impl;
    if (sound == nullptr)
        return ERR_INVALID_PARAM;
    *sound = nullptr;
    if (!s.initialized)
        return ERR_UNINITIALIZED;
    if (exinfo != nullptr && exinfo->cbsize != int(sizeof(CREATESOUNDEXINFO)))
        return ERR_INVALID_PARAM;
    // Held by a unique_ptr until the handle takes it over, so each early return below frees the
    // half-made sound.
    auto impl = std::make_unique<Sound::Impl>();
    impl->system = &s;
    impl->mode = mode;
    RESULT result = OK;
    if ((mode & OPENUSER) != 0)
    {
        if (exinfo == nullptr || exinfo->numchannels < 1 || exinfo->numchannels > kMaxSoundChannels ||
            exinfo->defaultfrequency < kMinFrequency || exinfo->defaultfrequency > kMaxFrequency ||
            BytesPerValue(exinfo->format) == 0)
            return ERR_INVALID_PARAM;
        impl->type = SOUND_TYPE_USER;
        // The creation's user data is the sound's from the start, so the
        // read callbacks of a sample filled now can find their owner.
        impl->userData = exinfo->userdata;
        impl->format = exinfo->format;
        impl->channels = exinfo->numchannels;
        impl->frequency = exinfo->defaultfrequency;
        impl->pcmRead = exinfo->pcmreadcallback;
        impl->pcmSetPosition = exinfo->pcmsetposcallback;
        // A frame is one value for each channel. With 16-bit stereo frameBytes is 4, so a length
        // of 402 bytes gives 100 frames and the two bytes left over are dropped.
        const unsigned frameBytes = impl->FrameBytes();
        if ((mode & CREATESTREAM) != 0 && impl->pcmRead != nullptr)
        {
            impl->userStream = true;
            // A length of 0 or 0xFFFFFFFF marks a stream with no end. Its frames stay 0, and
            // PullStream then goes on until the read callback fails.
            impl->unbounded = exinfo->length == 0xFFFFFFFFull || exinfo->length == 0;
            impl->frames = impl->unbounded ? 0 : exinfo->length / frameBytes;
            impl->decodeFrames = exinfo->decodebuffersize != 0 ? std::min(exinfo->decodebuffersize, 65536u) : 1024u;
            // The ring holds four decode blocks. With decodebuffersize 0 a block is 1024 frames,
            // so at 4 bytes a frame the ring has 16384 bytes. StreamLoop reads a block only when a
            // whole one fits.
            impl->ring.assign(size_t(impl->decodeFrames) * frameBytes * 4, 0);
        }
        else
        {
            if (exinfo->length == 0 || exinfo->length > kMaxUserBytes)
                return ERR_INVALID_PARAM;
            impl->frames = exinfo->length / frameBytes;
            impl->data.assign(size_t(impl->frames * frameBytes), 0);
            // A user sample is filled by its read callback now, on this thread.
            if (impl->pcmRead != nullptr)
            {
                const size_t chunk =
                    size_t(exinfo->decodebuffersize != 0 ? exinfo->decodebuffersize : 4096) * frameBytes;
                // The callback wants a Sound, but the lasting handle is made only at the end, so a
                // temporary one is passed. It lives just for this fill, and a callback must not
                // keep the pointer. A failed read stops the filling but not the creation; the rest
                // of the data keeps the zeros set above.
                Sound handle;
                handle.m_Impl = impl.get();
                impl->handle = &handle;
                for (size_t at = 0; at < impl->data.size(); at += chunk)
                {
                    const size_t n = std::min(chunk, impl->data.size() - at);
                    if (impl->pcmRead(&handle, impl->data.data() + at, unsigned(n)) != OK)
                        break;
                }
                // The temporary handle is about to go out of scope, so the pointer to it must not
                // stay behind.
                impl->handle = nullptr;
            }
        }
    }
    else
    {
        if (name_or_data == nullptr)
            return ERR_INVALID_PARAM;
        std::vector<uint8_t> bytes;
        if ((mode & OPENMEMORY) != 0)
        {
            if (exinfo == nullptr || exinfo->length == 0)
                return ERR_INVALID_PARAM;
            const uint8_t* base = reinterpret_cast<const uint8_t*>(name_or_data) + exinfo->fileoffset;
            // The block is copied, so the decoding below works on the kit's own bytes.
            bytes.assign(base, base + exinfo->length);
        }
        DecodedAudio decoded;
        bool decodedFromFile = false;
        if ((mode & OPENMEMORY) == 0)
        {
            // A wave file is decoded straight from the file callbacks; other
            // data is read whole first.
            std::unique_ptr<ByteSource> file;
            result = OpenFileSource(s, name_or_data, exinfo, &file);
            uint8_t magic[4] = {};
            // Raw data skips the test, since headerless samples could begin with these four bytes
            // by chance. The read leaves the source at byte 4, which ReadWhole undoes by seeking
            // to 0.
            if (result == OK && (mode & OPENRAW) == 0 && file->Read(magic, 4) == 4 &&
                std::memcmp(magic, "RIFF", 4) == 0)
            {
                result = DecodeWav(*file, &decoded);
                decodedFromFile = true;
            }
            else if (result == OK)
                result = ReadWhole(*file, &bytes);
        }
        if (result == OK && !decodedFromFile)
        {
            if ((mode & OPENRAW) != 0)
            {
                if (exinfo == nullptr || exinfo->numchannels < 1 || exinfo->numchannels > kMaxSoundChannels ||
                    BytesPerValue(exinfo->format) == 0 || exinfo->defaultfrequency < kMinFrequency)
                    return ERR_INVALID_PARAM;
                decoded.type = SOUND_TYPE_RAW;
                decoded.format = exinfo->format;
                decoded.channels = exinfo->numchannels;
                decoded.frequency = exinfo->defaultfrequency;
                decoded.data.assign(bytes.begin(), bytes.end());
                // Cuts the data to whole frames, so that its size and its frame count agree. Ten
                // bytes of 16-bit stereo hold 2 frames and are cut to 8.
                decoded.data.resize(size_t(decoded.Frames()) * BytesPerValue(decoded.format) *
                                    unsigned(decoded.channels));
            }
            else
            {
                const int suggested = exinfo != nullptr ? exinfo->suggestedsoundtype : SOUND_TYPE_UNKNOWN;
                // FSB containers are not read by this kit.
                if (bytes.size() >= 3 && std::memcmp(bytes.data(), "FSB", 3) == 0)
                    result = ERR_FORMAT;
                else
                    result = DecodeSoundData(bytes.data(), bytes.size(), suggested, &decoded);
            }
        }
        if (result != OK)
        {
            // With NONBLOCKING a failed open or decode still gives the caller a sound, without
            // data and with an open state of OPENSTATE_ERROR. Bad arguments return an error in
            // either mode.
            if ((mode & NONBLOCKING) == 0)
                return result;
            impl->openState = OPENSTATE_ERROR;
        }
        else
        {
            impl->type = decoded.type;
            impl->format = decoded.format;
            // The samples are decoded already; the flag makes getFormat answer with the compressed
            // format.
            impl->compressedSample = (mode & CREATECOMPRESSEDSAMPLE) != 0 &&
                                     (decoded.type == SOUND_TYPE_OGGVORBIS || decoded.type == SOUND_TYPE_MPEG);
            impl->channels = decoded.channels;
            impl->frequency = decoded.frequency;
            impl->frames = decoded.Frames();
            impl->data = std::move(decoded.data);
        }
    }
    impl->defaultFrequency = float(impl->frequency);
    impl->loopStart = 0;
    // The loop end is inclusive, so 1000 frames loop over 0 to 999 by default. Without frames it
    // is 0, because frames - 1 would wrap round to a huge value.
    impl->loopEnd = impl->frames > 0 ? impl->frames - 1 : 0;
    auto handle = std::make_unique<Sound>();
    // From here the Sound holds its Impl by plain pointer. The list's unique_ptr frees only the
    // Sound, so release and System::close delete the Impl themselves.
    handle->m_Impl = impl.release();
    handle->m_Impl->handle = handle.get();
    *sound = handle.get();
    Sound::Impl* created = handle->m_Impl;
    {
        Lock lock(s.lock);
        s.sounds.push_back(std::move(handle));
    }
    if (created->userStream)
    {
        // The stream is registered last, once its ring and handle are set, because StreamLoop
        // passes the handle to the read callback as soon as it sees the entry. The wake-up saves
        // waiting out the loop's 5 ms pause.
        s.StartStreamer();
        {
            std::lock_guard<std::mutex> guard(s.streamMutex);
            s.streams.push_back(created);
        }
        s.streamWake.notify_all();
    }
    return OK;
}

namespace
{
// A file opened through the kit's file callbacks (the system's, or the
// create-sound information's own), seen as the window [offset, offset +
// length) of the file.
class CallbackFileSource final : public ByteSource
{
public:
    ~CallbackFileSource() override
    {
        // The close callback is optional, and a file whose open failed is not closed.
        if (m_Open && m_Close != nullptr)
            m_Close(m_Handle, m_UserData);
    }

    RESULT Open(FILE_OPENCALLBACK open, FILE_CLOSECALLBACK close, FILE_READCALLBACK read, FILE_SEEKCALLBACK seek,
                const char* name, uint64_t offset, uint64_t length)
    {
        m_Close = close;
        m_Read = read;
        m_Seek = seek;
        unsigned int size = 0;
        const RESULT result = open(name, 0, &size, &m_Handle, &m_UserData);
        if (result != OK)
            return result;
        m_Open = true;
        if (offset > size)
            return ERR_FILE_BAD;
        // Without a seek callback the file can only be read from byte 0, so a window that starts
        // later is refused.
        if (offset > 0 && seek == nullptr)
            return ERR_FILE_COULD_NOT_SEEK;
        m_Offset = offset;
        // A 1000-byte file with offset 200 and length 500 gives the bytes 200 to 699; length 0
        // means up to the end. The offset was held against the size above, so the subtraction
        // cannot wrap.
        m_Length = size - offset;
        if (length != 0 && length < m_Length)
            m_Length = length;
        m_Length = std::min(m_Length, kMaxUserBytes);
        m_Position = 0; // a file opens at its start
        return Seek(0) ? OK : ERR_FILE_COULD_NOT_SEEK;
    }

    uint64_t Length() const override { return m_Length; }
    uint64_t Tell() const override { return m_At; }

    bool Seek(uint64_t offset) override
    {
        if (offset > m_Length)
            return false;
        // Only the wanted position changes here, and the next Read moves the file. So a source
        // without a seek callback can still accept Seek(0).
        m_At = offset;
        return true;
    }

    size_t Read(void* buffer, size_t bytes) override
    {
        // Seek and Read keep m_At within m_Length, so the difference cannot wrap, and a read at
        // the end of the window returns 0.
        const uint64_t want = std::min<uint64_t>(bytes, m_Length - m_At);
        // The callbacks seek absolutely, in 32 bits; a seek is made only when
        // the file is not already there.
        if (want == 0 || !SeekFile(m_Offset + m_At))
            return 0;
        uint64_t done = 0;
        while (done < want)
        {
            // Pieces of at most 1 << 20 bytes keep each request within the callback's 32-bit size.
            const unsigned chunk = unsigned(std::min<uint64_t>(want - done, 1 << 20));
            unsigned int got = 0;
            const RESULT result = m_Read(m_Handle, static_cast<uint8_t*>(buffer) + done, chunk, &got, m_UserData);
            // A callback that reports more than was asked for is held to the request, so done
            // cannot pass want. A short read is not taken as the end: the loop goes on until an
            // error or a read of nothing.
            got = std::min(got, chunk);
            done += got;
            m_Position += got;
            if (result != OK || got == 0)
                break;
        }
        m_At += done;
        return size_t(done);
    }

private:
    bool SeekFile(uint64_t position)
    {
        // Reads that follow each other leave here without a seek, which is what lets a file
        // without a seek callback be read front to back.
        if (position == m_Position)
            return true;
        if (m_Seek == nullptr || position > 0xFFFFFFFFull || m_Seek(m_Handle, unsigned(position), m_UserData) != OK)
        {
            // After a failed seek the file may stand anywhere. This value matches no position
            // asked for, so the next read has to seek again.
            m_Position = ~uint64_t(0);
            return false;
        }
        m_Position = position;
        return true;
    }

    FILE_CLOSECALLBACK m_Close = nullptr;
    FILE_READCALLBACK m_Read = nullptr;
    FILE_SEEKCALLBACK m_Seek = nullptr;
    void* m_Handle = nullptr;
    void* m_UserData = nullptr;
    bool m_Open = false;
    uint64_t m_Offset = 0;
    uint64_t m_Length = 0;
    // The read position inside the window; in the file it is m_Offset + m_At.
    uint64_t m_At = 0;
    uint64_t m_Position = 0; // the file's own position, ~0 when unknown
};

// The same window over a file of the host's, when no callbacks are set.
class StdioFileSource final : public ByteSource
{
public:
    ~StdioFileSource() override
    {
        if (m_File != nullptr)
            std::fclose(m_File);
    }

    RESULT Open(const char* name, uint64_t offset, uint64_t length)
    {
        m_File = std::fopen(name, "rb");
        if (m_File == nullptr)
            return ERR_FILE_NOT_FOUND;
        // The size is found by going to the end, and the file is left standing there. That does no
        // harm, because each Read seeks to its own place first.
        if (fseeko(m_File, 0, SEEK_END) != 0)
            return ERR_FILE_BAD;
        const off_t size = ftello(m_File);
        if (size < 0 || uint64_t(size) < offset)
            return ERR_FILE_BAD;
        m_Offset = offset;
        m_Length = uint64_t(size) - offset;
        if (length != 0 && length < m_Length)
            m_Length = length;
        m_Length = std::min(m_Length, kMaxUserBytes);
        return OK;
    }

    uint64_t Length() const override { return m_Length; }
    uint64_t Tell() const override { return m_At; }

    bool Seek(uint64_t offset) override
    {
        if (offset > m_Length)
            return false;
        m_At = offset;
        return true;
    }

    size_t Read(void* buffer, size_t bytes) override
    {
        const uint64_t want = std::min<uint64_t>(bytes, m_Length - m_At);
        if (want == 0 || fseeko(m_File, off_t(m_Offset + m_At), SEEK_SET) != 0)
            return 0;
        const size_t got = std::fread(buffer, 1, size_t(want), m_File);
        m_At += got;
        return got;
    }

private:
    std::FILE* m_File = nullptr;
    uint64_t m_Offset = 0;
    uint64_t m_Length = 0;
    uint64_t m_At = 0;
};

// A whole file held in memory.
class BufferedSource final : public ByteSource
{
public:
    uint64_t Length() const override { return view.Length(); }
    uint64_t Tell() const override { return view.Tell(); }
    bool Seek(uint64_t offset) override { return view.Seek(offset); }
    size_t Read(void* buffer, size_t size) override { return view.Read(buffer, size); }

    std::vector<uint8_t> bytes;
    // Points into bytes, so it has to be made again once bytes is filled; until then it is an
    // empty view.
    MemoryByteSource view{nullptr, 0};
};

RESULT OpenFileSource(System::Impl& s, const char* name, const CREATESOUNDEXINFO* ex, std::unique_ptr<ByteSource>* out)
{
    FILE_OPENCALLBACK open = s.fileOpen;
    FILE_CLOSECALLBACK close = s.fileClose;
    FILE_READCALLBACK read = s.fileRead;
    FILE_SEEKCALLBACK seek = s.fileSeek;
    // The sound's own callbacks replace the system's as a set, so a seek callback left null here
    // is not filled in from the system.
    if (ex != nullptr && ex->useropen != nullptr)
    {
        open = ex->useropen;
        close = ex->userclose;
        read = ex->userread;
        seek = ex->userseek;
    }
    const uint64_t offset = ex != nullptr ? ex->fileoffset : 0;
    const uint64_t length = ex != nullptr ? ex->length : 0;
    // Open and read are both needed; if one is missing, the name goes to the C library instead.
    if (open != nullptr && read != nullptr)
    {
        auto source = std::make_unique<CallbackFileSource>();
        RESULT result = source->Open(open, close, read, seek, name, offset, length);
        if (result != OK || seek != nullptr)
        {
            *out = std::move(source);
            return result;
        }
        // Callbacks that cannot seek are read once, front to back, and
        // decoded from memory.
        auto buffered = std::make_unique<BufferedSource>();
        result = ReadWhole(*source, &buffered->bytes);
        // Made only when the vector has its final size, since a resize could move the bytes away
        // from under the view.
        buffered->view = MemoryByteSource(buffered->bytes.data(), buffered->bytes.size());
        *out = std::move(buffered);
        return result;
    }
    auto source = std::make_unique<StdioFileSource>();
    const RESULT result = source->Open(name, offset, length);
    *out = std::move(source);
    return result;
}

RESULT ReadWhole(ByteSource& source, std::vector<uint8_t>* out)
{
    if (!source.Seek(0))
        return ERR_FILE_BAD;
    // Sized to the window first and then to what was really read, so a short read gives a shorter
    // buffer and still returns OK. It is left to the decoder to judge the data.
    out->resize(size_t(source.Length()));
    out->resize(source.Read(out->data(), out->size()));
    return OK;
}
} // namespace

// Ends each use of the data before deleting it: recordings first, then the voices that play it,
// then the streamer's entry. The system lock is let go before streamMutex is taken and the other
// way round, so this method never holds both.
RESULT Sound::release()
{
    System::Impl& s = *m_Impl->system;
    StopRecordingsInto(s, m_Impl);
    {
        Lock lock(s.lock);
        for (size_t i = 0; i < s.voices.size(); ++i)
            if (s.voices[i].used && s.voices[i].sound == m_Impl)
                s.FreeVoice(int(i));
    }
    if (m_Impl->userStream)
    {
        std::lock_guard<std::mutex> guard(s.streamMutex);
        // StreamLoop holds streamMutex while it calls the read callback. Having the mutex here
        // means that no read of this sound is under way, and after the erase none can start.
        s.streams.erase(std::remove(s.streams.begin(), s.streams.end(), m_Impl), s.streams.end());
    }
    Lock lock(s.lock);
    // The erase destroys this Sound, so the code after it must not use a member.
    Sound* self = this;
    delete m_Impl;
    s.sounds.erase(std::remove_if(s.sounds.begin(), s.sounds.end(),
                                  [self](const std::unique_ptr<Sound>& p) { return p.get() == self; }),
                   s.sounds.end());
    return OK;
}

RESULT Sound::getLength(unsigned int* length, unsigned lengthtype)
{
    if (length == nullptr)
        return ERR_INVALID_PARAM;
    // A stream without an end gives the same answer in every unit, before lengthtype is even
    // looked at.
    if (m_Impl->unbounded)
    {
        *length = 0xFFFFFFFFu;
        return OK;
    }
    uint64_t value = 0;
    switch (lengthtype)
    {
    case TIMEUNIT_PCM:
        value = m_Impl->frames;
        break;
    case TIMEUNIT_PCMBYTES:
        value = m_Impl->frames * m_Impl->FrameBytes();
        break;
    case TIMEUNIT_MS:
        // 88200 frames at 44100 Hz give 2000 ms. The product is made in 64 bits, and the result is
        // capped at 0xFFFFFFFF below.
        value = m_Impl->frequency > 0 ? m_Impl->frames * 1000 / unsigned(m_Impl->frequency) : 0;
        break;
    default:
        return ERR_INVALID_PARAM;
    }
    *length = unsigned(std::min<uint64_t>(value, 0xFFFFFFFFu));
    return OK;
}

RESULT Sound::getFormat(int* type, int* format, int* channels, int* bits)
{
    if (type != nullptr)
        *type = m_Impl->type;
    if (format != nullptr)
        *format = !m_Impl->compressedSample         ? m_Impl->format
                  : m_Impl->type == SOUND_TYPE_MPEG ? SOUND_FORMAT_MPEG
                                                    : SOUND_FORMAT_VORBIS;
    if (channels != nullptr)
        *channels = m_Impl->channels;
    // The width of the decoded values, also when the format above names a compressed one.
    if (bits != nullptr)
        *bits = int(BytesPerValue(m_Impl->format) * 8);
    return OK;
}

RESULT Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    if (frequency != nullptr)
        *frequency = m_Impl->defaultFrequency;
    if (volume != nullptr)
        *volume = m_Impl->defaultVolume;
    if (pan != nullptr)
        *pan = m_Impl->defaultPan;
    if (priority != nullptr)
        *priority = m_Impl->defaultPriority;
    return OK;
}

RESULT Sound::setMode(unsigned mode)
{
    Lock lock(m_Impl->system->lock);
    const unsigned loopBits = LOOP_OFF | LOOP_NORMAL | LOOP_BIDI;
    // Only the loop bits can change, and a mode without any of them leaves the sound as it was.
    // RenderVoice takes the loop bit from the voice's own mode, not from this one.
    if ((mode & loopBits) != 0)
        m_Impl->mode = (m_Impl->mode & ~loopBits) | (mode & loopBits);
    return OK;
}

RESULT Sound::getOpenState(int* openstate, unsigned int* percentbuffered, bool* starving)
{
    if (openstate != nullptr)
        *openstate = m_Impl->openState;
    if (percentbuffered != nullptr)
        *percentbuffered = 100;
    if (starving != nullptr)
        *starving = false;
    return OK;
}

RESULT Sound::getSubSound(int, Sound** subsound)
{
    if (subsound != nullptr)
        *subsound = nullptr;
    return ERR_SUBSOUNDS;
}

RESULT Sound::setLoopPoints(unsigned int loopstart, unsigned loopstarttype, unsigned int loopend, unsigned loopendtype)
{
    if (loopstarttype != TIMEUNIT_PCM || loopendtype != TIMEUNIT_PCM)
        return ERR_INVALID_PARAM;
    // Both points count frames and loopend belongs to the loop, so its highest value is frames -
    // 1. A stream without an end has 0 frames and is refused here.
    if (loopstart > loopend || loopend >= m_Impl->frames)
        return ERR_INVALID_PARAM;
    Lock lock(m_Impl->system->lock);
    // RenderVoice reads the points anew for each block, so a playing sample takes them up at its
    // next one. A looping voice already past the new end is folded back into the loop.
    m_Impl->loopStart = loopstart;
    m_Impl->loopEnd = loopend;
    return OK;
}

RESULT Sound::lock(uint64_t offset, uint64_t length, void** ptr1, void** ptr2, unsigned int* len1, unsigned int* len2)
{
    if (ptr1 == nullptr || ptr2 == nullptr || len1 == nullptr || len2 == nullptr)
        return ERR_INVALID_PARAM;
    Sound::Impl& s = *m_Impl;
    Lock guard(s.system->lock);
    if (s.userStream || s.data.empty())
        return ERR_UNSUPPORTED;
    if (s.locked)
        return ERR_ALREADY_LOCKED;
    const uint64_t total = s.data.size();
    if (offset >= total || length == 0)
        return ERR_INVALID_PARAM;
    // A range that runs past the end goes on at the start. With 1000 bytes of data, offset 900 and
    // length 300 give 100 bytes at 900 and 200 at 0. A length above the whole is cut to it, so no
    // byte is handed out twice.
    length = std::min(length, total);
    const uint64_t first = std::min(length, total - offset);
    const uint64_t second = length - first;
    if (first > 0xFFFFFFFFull || second > 0xFFFFFFFFull)
        return ERR_INVALID_PARAM;
    // The caller works on a copy, written back by unlock under the mixer's lock.
    s.lockBuffer.assign(s.data.begin() + ptrdiff_t(offset), s.data.begin() + ptrdiff_t(offset + first));
    // Both parts lie back to back in one buffer, so the second pointer is the first plus its
    // length. unlock checks for this layout.
    s.lockBuffer.insert(s.lockBuffer.end(), s.data.begin(), s.data.begin() + ptrdiff_t(second));
    s.locked = true;
    s.lockOffset = offset;
    *ptr1 = s.lockBuffer.data();
    *len1 = unsigned(first);
    *ptr2 = second > 0 ? s.lockBuffer.data() + first : nullptr;
    *len2 = unsigned(second);
    return OK;
}

RESULT Sound::unlock(void* ptr1, void* ptr2, unsigned int len1, unsigned int len2)
{
    Sound::Impl& s = *m_Impl;
    Lock guard(s.system->lock);
    if (!s.locked || ptr1 != s.lockBuffer.data() || size_t(len1) + len2 != s.lockBuffer.size() ||
        (len2 > 0 && ptr2 != s.lockBuffer.data() + len1))
        return ERR_INVALID_PARAM;
    // Written while the mixer is locked out, so a block plays the old data or the new and not a
    // mixture. The second part goes to the start of the data.
    std::memcpy(s.data.data() + s.lockOffset, s.lockBuffer.data(), len1);
    if (len2 > 0)
        std::memcpy(s.data.data(), s.lockBuffer.data() + len1, len2);
    s.locked = false;
    s.lockBuffer.clear();
    return OK;
}

RESULT Sound::setUserData(void* userdata)
{
    m_Impl->userData = userdata;
    return OK;
}

} // namespace FMOD

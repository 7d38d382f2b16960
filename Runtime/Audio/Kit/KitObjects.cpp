// Sounds, channels, channel groups, DSP units, connections and reverbs.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Runtime/Audio/Kit/KitDecode.h"
#include "Runtime/Audio/Kit/KitInternal.h"

namespace FMOD
{
namespace
{
using Lock = std::lock_guard<std::recursive_mutex>;

// 2^31, or 2147483648 bytes: the longest user sample createSound fills, and the cap both file
// sources put on their window. It keeps byte counts within an unsigned 32-bit value.
constexpr uint64_t kMaxUserBytes = uint64_t(1) << 31;

// True for NaN, the infinities and subnormals, so a setter can refuse them before anything is
// stored. Zero passes; 1e-40f does not, as it lies below the smallest normal float of about
// 1.18e-38.
bool IsBad(float v)
{
    return !std::isfinite(v) || (v != 0.0f && std::fpclassify(v) == FP_SUBNORMAL);
}

// Walks depth first from a unit down through its inputs and tells whether target is that unit or
// feeds it at any depth. The recursion ends only while the graph has no loops, which is why
// addInput asks this before it connects. A unit that feeds along two paths is visited once per
// path. The caller holds the system's lock.
bool Reaches(DSP::Impl* from, DSP::Impl* target)
{
    if (from == target)
        return true;
    for (DSPConnection* c : from->inputs)
        if (Reaches(c->m_Input->m_Impl, target))
            return true;
    return false;
}

// Makes one edge that carries audio from input to output and enters the same object in both units'
// lists. The lists share it until Unlink deletes it. Nothing is checked here: a second call for
// the same pair adds a second edge, and a loop has to be ruled out by the caller, who also holds
// the system's lock.
void Connect(DSP* output, DSP* input, float mix, DSPConnection** connection)
{
    auto* c = new DSPConnection;
    c->m_Input = input;
    c->m_Output = output;
    c->m_Mix = mix;
    output->m_Impl->inputs.push_back(c);
    input->m_Impl->outputs.push_back(c);
    if (connection != nullptr)
        *connection = c;
}

// Takes the edge out of both lists before deleting it, so that neither unit keeps a dangling
// pointer. Because the lists shrink, a loop that calls this must walk a copy of the list or take
// its last entry each time. A DSPConnection pointer handed out earlier is dead afterwards.
void Unlink(DSPConnection* c)
{
    auto& in = c->m_Output->m_Impl->inputs;
    in.erase(std::remove(in.begin(), in.end(), c), in.end());
    auto& out = c->m_Input->m_Impl->outputs;
    out.erase(std::remove(out.begin(), out.end(), c), out.end());
    delete c;
}

// Declared early because createSound uses both; their bodies follow the ByteSource classes further
// down.
RESULT OpenFileSource(System::Impl& s, const char* name, const CREATESOUNDEXINFO* ex, std::unique_ptr<ByteSource>* out);
RESULT ReadWhole(ByteSource& source, std::vector<uint8_t>* out);
} // namespace

// Makes a unit without connections and gives its handle to dsps, which owns it. The returned
// pointer stays good when dsps grows, since the vector moves only the unique_ptrs. Callers in this
// file hold the system's lock.
DSP* System::Impl::NewUnit(int type)
{
    auto dsp = std::make_unique<DSP>();
    // Held by a plain pointer: DeleteUnit deletes it by hand before it drops the handle.
    dsp->m_Impl = new DSP::Impl;
    dsp->m_Impl->system = this;
    dsp->m_Impl->handle = dsp.get();
    dsp->m_Impl->type = type;
    // A unit's callbacks receive only the state, so this is how they find their DSP handle.
    dsp->m_Impl->state.instance = dsp.get();
    DSP* raw = dsp.get();
    dsps.push_back(std::move(dsp));
    return raw;
}

// Cuts the edges on both sides but leaves the unit alive. Unlink removes the entry from the list
// being tested, so taking the last one each time ends when the list is empty.
void System::Impl::Disconnect(DSP::Impl* unit)
{
    while (!unit->inputs.empty())
        Unlink(unit->inputs.back());
    while (!unit->outputs.empty())
        Unlink(unit->outputs.back());
}

// Removes a unit in an order that leaves no pointer to it: first its neighbours are joined, then
// groups that enter through it are moved on, then its edges go, and last the unit and its handle.
// The caller holds the system's lock, and its dsp pointer is dead on return.
void System::Impl::DeleteUnit(DSP* dsp)
{
    DSP::Impl* unit = dsp->m_Impl;
    // The units around it join, so that a chain keeps flowing.
    std::vector<DSPConnection*> ins = unit->inputs, outs = unit->outputs;
    // Each input is joined to each output, so two inputs and one output give two new edges. A new
    // edge keeps the mix of the incoming one; the mix of the outgoing edge is not carried over.
    // The Reaches test skips a pair where the output already feeds the input, which would close a
    // loop.
    for (DSPConnection* out : outs)
        for (DSPConnection* in : ins)
            if (!Reaches(in->m_Input->m_Impl, out->m_Output->m_Impl))
                Connect(out->m_Output, in->m_Input, in->m_Mix, nullptr);
    // A group whose entry was this unit now enters at the next unit towards its head, or at the
    // head when the unit had no output. Without this the next voice put into the group would be
    // connected to a deleted unit. It has to run before Disconnect, while the outgoing edges still
    // exist.
    for (auto& g : groups)
        if (g->m_Impl->input == dsp)
            g->m_Impl->input = outs.empty() ? g->m_Impl->head : outs.front()->m_Output;
    // The neighbours list these edges too, so they must be cut while the unit still exists.
    Disconnect(unit);
    delete unit;
    dsps.erase(
        std::remove_if(dsps.begin(), dsps.end(), [dsp](const std::unique_ptr<DSP>& d) { return d.get() == dsp; }),
        dsps.end());
}

// ---------------------------------------------------------------------------
// Sounds

RESULT System::createStream(const char* name_or_data, unsigned mode, CREATESOUNDEXINFO* exinfo, Sound** sound)
{
    // In createSound the flag changes how data is held only for an OPENUSER sound with a read
    // callback. File and memory data are decoded whole either way.
    return createSound(name_or_data, mode | CREATESTREAM, exinfo, sound);
}

// Builds the sound in one of three ways: from the caller's read callback, from a memory block, or
// from a file. All the slow work happens before the system's lock is taken, so decoding does not
// hold up whoever needs that lock. Until the handle is made, an early return frees the half-built
// sound through its unique_ptr.
RESULT System::createSound(const char* name_or_data, unsigned mode, CREATESOUNDEXINFO* exinfo, Sound** sound)
{
    Impl& s = *m_Impl;
    if (sound == nullptr)
        return ERR_INVALID_PARAM;
    *sound = nullptr;
    if (!s.initialized)
        return ERR_UNINITIALIZED;
    // The caller states the size of the structure it was built with; a different size means a
    // different layout, whose fields cannot be read.
    if (exinfo != nullptr && exinfo->cbsize != int(sizeof(CREATESOUNDEXINFO)))
        return ERR_INVALID_PARAM;
    auto impl = std::make_unique<Sound::Impl>();
    impl->system = &s;
    impl->mode = mode;
    RESULT result = OK;
    if ((mode & OPENUSER) != 0)
    {
        // There is no file header to describe a user sound, so the information is required and has
        // to be complete. A format without a byte size is refused here because lengths are divided
        // by the frame size below.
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
        const unsigned frameBytes = impl->FrameBytes();
        // Both conditions are needed for a stream. CREATESTREAM without a read callback falls
        // through to the sample branch and gives a zeroed sample that the caller can fill through
        // lock and unlock.
        if ((mode & CREATESTREAM) != 0 && impl->pcmRead != nullptr)
        {
            impl->userStream = true;
            // A length of 0 or 0xFFFFFFFF means no known end. Such a stream keeps a frame count of
            // 0, getLength reports 0xFFFFFFFF for it, and Channel::setPosition accepts any frame.
            impl->unbounded = exinfo->length == 0xFFFFFFFFull || exinfo->length == 0;
            impl->frames = impl->unbounded ? 0 : exinfo->length / frameBytes;
            // Counted in frames, not bytes: 1024 when the caller gives none, and at most 65536.
            impl->decodeFrames = exinfo->decodebuffersize != 0 ? std::min(exinfo->decodebuffersize, 65536u) : 1024u;
            // Room for four decode blocks. With 1024 frames of 4 bytes each that is 1024 * 4 * 4 =
            // 16384 bytes.
            impl->ring.assign(size_t(impl->decodeFrames) * frameBytes * 4, 0);
        }
        else
        {
            // Unlike a stream, a sample needs a real length, as its memory is reserved at once.
            if (exinfo->length == 0 || exinfo->length > kMaxUserBytes)
                return ERR_INVALID_PARAM;
            // A trailing part of a frame is dropped: 10 bytes with 4-byte frames give 2 frames,
            // and the data is then 8 bytes long.
            impl->frames = exinfo->length / frameBytes;
            impl->data.assign(size_t(impl->frames * frameBytes), 0);
            // A user sample is filled by its read callback now, on this thread.
            if (impl->pcmRead != nullptr)
            {
                // The decode buffer size is in frames and becomes bytes here. Without one, the
                // callback is asked for 4096 frames at a time.
                const size_t chunk =
                    size_t(exinfo->decodebuffersize != 0 ? exinfo->decodebuffersize : 4096) * frameBytes;
                // The real handle does not exist yet, so the callback gets this temporary one,
                // which shares the same Impl and therefore answers getUserData and getFormat. It
                // lives on the stack: a callback must not keep the pointer.
                Sound handle;
                handle.m_Impl = impl.get();
                impl->handle = &handle;
                for (size_t at = 0; at < impl->data.size(); at += chunk)
                {
                    // The last request is shorter when the data is not a whole number of chunks:
                    // 10000 frames are asked for as 4096, 4096 and 1808.
                    const size_t n = std::min(chunk, impl->data.size() - at);
                    // A callback that fails ends the filling but not the creation. The rest of the
                    // data keeps the zeros it was given above, and createSound still returns OK.
                    if (impl->pcmRead(&handle, impl->data.data() + at, unsigned(n)) != OK)
                        break;
                }
                // The temporary handle dies with this block, so the pointer to it must not stay
                // behind.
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
            // A bare pointer does not say how much it points to, so the length has to come from
            // the information.
            if (exinfo == nullptr || exinfo->length == 0)
                return ERR_INVALID_PARAM;
            // The length counts from the offset, so an offset of 100 and a length of 50 take bytes
            // 100 to 149. The bytes are copied, and the caller's block is no longer needed after
            // the call.
            const uint8_t* base = reinterpret_cast<const uint8_t*>(name_or_data) + exinfo->fileoffset;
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
            // OPENRAW skips the test, so a raw file that happens to begin with RIFF is still taken
            // as plain samples. A file shorter than four bytes fails the count and goes the other
            // way. The bytes consumed here are not lost there, since ReadWhole goes back to the
            // start.
            if (result == OK && (mode & OPENRAW) == 0 && file->Read(magic, 4) == 4 &&
                std::memcmp(magic, "RIFF", 4) == 0)
            {
                result = DecodeWav(*file, &decoded);
                decodedFromFile = true;
            }
            else if (result == OK)
                result = ReadWhole(*file, &bytes);
        }
        // Reached with the whole content in bytes, from memory or from a file that is not a wave
        // file. A wave image in memory comes this way too, and DecodeSoundData handles it.
        if (result == OK && !decodedFromFile)
        {
            if ((mode & OPENRAW) != 0)
            {
                // Raw samples carry no description of themselves, so format, channels and rate
                // must come from the caller. A refusal here is returned even with NONBLOCKING, as
                // no sound has been made.
                if (exinfo == nullptr || exinfo->numchannels < 1 || exinfo->numchannels > kMaxSoundChannels ||
                    BytesPerValue(exinfo->format) == 0 || exinfo->defaultfrequency < kMinFrequency)
                    return ERR_INVALID_PARAM;
                decoded.type = SOUND_TYPE_RAW;
                decoded.format = exinfo->format;
                decoded.channels = exinfo->numchannels;
                decoded.frequency = exinfo->defaultfrequency;
                decoded.data.assign(bytes.begin(), bytes.end());
                // Cuts the data to whole frames, so that a stray tail is never read as part of a
                // frame.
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
        // With NONBLOCKING a failed open or decode still yields a sound and returns OK. The error
        // shows only in the open state: getOpenState reports it and playSound answers
        // ERR_FILE_BAD. Without the flag the result is returned and no sound is kept.
        if (result != OK)
        {
            if ((mode & NONBLOCKING) == 0)
                return result;
            impl->openState = OPENSTATE_ERROR;
        }
        else
        {
            impl->type = decoded.type;
            impl->format = decoded.format;
            // The data is held decoded in either case. The flag makes getFormat name the
            // compressed format, and it stays false for types other than Vorbis and MPEG.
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
    // The loop end is the last frame that plays, not the one after it: 44100 frames give 0 to
    // 44099. With no frames it stays 0, as subtracting from 0 would wrap around.
    impl->loopEnd = impl->frames > 0 ? impl->frames - 1 : 0;
    auto handle = std::make_unique<Sound>();
    // From here the Impl belongs to the handle by a plain pointer, and Sound::release deletes it.
    handle->m_Impl = impl.release();
    handle->m_Impl->handle = handle.get();
    *sound = handle.get();
    Sound::Impl* created = handle->m_Impl;
    {
        // Only the finished sound is published, and the lock is held just for this.
        Lock lock(s.lock);
        s.sounds.push_back(std::move(handle));
    }
    // Comes last because the streaming side may use the sound as soon as it is in streams, and by
    // then its handle, format and ring have to be complete.
    if (created->userStream)
    {
        s.StartStreamer();
        {
            std::lock_guard<std::mutex> guard(s.streamMutex);
            s.streams.push_back(created);
        }
        // Signalled after streamMutex is free, so that the woken thread can take it straight away.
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
    // Closes only what was really opened. Open can fail after the file was opened, for example on
    // an offset past the end, and this is what closes the file then.
    ~CallbackFileSource() override
    {
        if (m_Open && m_Close != nullptr)
            m_Close(m_Handle, m_UserData);
    }

    // Opens the file and works out the window. The close, read and seek callbacks are stored
    // first, because the destructor and Read need them whatever happens next. An offset equal to
    // the file size is allowed and gives an empty window.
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
        // A window that does not begin at byte 0 can only be reached by seeking.
        if (offset > 0 && seek == nullptr)
            return ERR_FILE_COULD_NOT_SEEK;
        m_Offset = offset;
        // A length of 0 means up to the end, and a longer one is cut to what is there. For a file
        // of 1000 bytes and an offset of 200, a length of 500 gives 500 bytes, while 0 or 5000
        // gives 800.
        m_Length = size - offset;
        if (length != 0 && length < m_Length)
            m_Length = length;
        m_Length = std::min(m_Length, kMaxUserBytes);
        m_Position = 0; // a file opens at its start
        // Seek moves only the window position, so this calls no callback. The file itself is first
        // moved when Read needs it.
        return Seek(0) ? OK : ERR_FILE_COULD_NOT_SEEK;
    }

    uint64_t Length() const override { return m_Length; }
    uint64_t Tell() const override { return m_At; }

    // Only notes the new position; the file is moved by the next Read. The end itself is a valid
    // position, from which Read returns 0. Refusing anything beyond keeps m_At at or below
    // m_Length, which the subtraction in Read relies on.
    bool Seek(uint64_t offset) override
    {
        if (offset > m_Length)
            return false;
        m_At = offset;
        return true;
    }

    // Returns the bytes it really got, which may be fewer than asked at the end of the window or
    // after a callback fails. The position moves on by that amount only, so a later Read continues
    // where the data stopped.
    size_t Read(void* buffer, size_t bytes) override
    {
        const uint64_t want = std::min<uint64_t>(bytes, m_Length - m_At);
        // The callbacks seek absolutely, in 32 bits; a seek is made only when
        // the file is not already there.
        if (want == 0 || !SeekFile(m_Offset + m_At))
            return 0;
        uint64_t done = 0;
        while (done < want)
        {
            // At most 1 MiB is asked for at a time, as the callback takes a 32-bit size.
            const unsigned chunk = unsigned(std::min<uint64_t>(want - done, 1 << 20));
            unsigned int got = 0;
            const RESULT result = m_Read(m_Handle, static_cast<uint8_t*>(buffer) + done, chunk, &got, m_UserData);
            // A callback that reports more than it was asked for must not push done past want, or
            // the next subtraction would wrap around.
            got = std::min(got, chunk);
            done += got;
            m_Position += got;
            // A short read alone does not end the loop; the rest is asked for again. It ends on an
            // error or when nothing came, and bytes delivered together with an error still count.
            if (result != OK || got == 0)
                break;
        }
        m_At += done;
        return size_t(done);
    }

private:
    // Brings the file to an absolute position, without a call when it is already there. That is
    // why a source without a seek callback can still be read straight through from the start.
    bool SeekFile(uint64_t position)
    {
        if (position == m_Position)
            return true;
        if (m_Seek == nullptr || position > 0xFFFFFFFFull || m_Seek(m_Handle, unsigned(position), m_UserData) != OK)
        {
            // After a failed seek the place of the file is unknown. No window position equals this
            // value, so the next Read has to seek again.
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
    // Counted from the start of the window, so the matching place in the file is m_Offset + m_At.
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

    // Takes the size by going to the end of the file and leaves the file there. That does no harm,
    // because Read seeks to an absolute position each time. The window follows the same rules as
    // with the callbacks: a length of 0 means the rest of the file.
    RESULT Open(const char* name, uint64_t offset, uint64_t length)
    {
        m_File = std::fopen(name, "rb");
        if (m_File == nullptr)
            return ERR_FILE_NOT_FOUND;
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

    // Seeks before each read, so nothing depends on where the last call left the file. At the end
    // of the window it returns 0 without touching the file.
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

    // The view points into these bytes and does not own them. Fill them first and make the view
    // afterwards; resizing them later would leave the view pointing at freed memory.
    std::vector<uint8_t> bytes;
    MemoryByteSource view{nullptr, 0};
};

// Chooses where a file comes from: the create-sound information's own callbacks, else the
// system's, else the host's files. A source is handed out even when opening failed, so the caller
// must go by the result and not by the pointer.
RESULT OpenFileSource(System::Impl& s, const char* name, const CREATESOUNDEXINFO* ex, std::unique_ptr<ByteSource>* out)
{
    FILE_OPENCALLBACK open = s.fileOpen;
    FILE_CLOSECALLBACK close = s.fileClose;
    FILE_READCALLBACK read = s.fileRead;
    FILE_SEEKCALLBACK seek = s.fileSeek;
    // The four callbacks are replaced as a set. A missing user seek is not filled in from the
    // system's, since that one would not understand the user's file handle.
    if (ex != nullptr && ex->useropen != nullptr)
    {
        open = ex->useropen;
        close = ex->userclose;
        read = ex->userread;
        seek = ex->userseek;
    }
    const uint64_t offset = ex != nullptr ? ex->fileoffset : 0;
    const uint64_t length = ex != nullptr ? ex->length : 0;
    // Opening and reading are the least that is needed; without either of them the name is opened
    // as a host file.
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
        // createSound reads four bytes to recognise the file and then goes back to the start,
        // which a source without a seek callback cannot do by itself. Reading it once into memory
        // gives it that ability.
        result = ReadWhole(*source, &buffered->bytes);
        buffered->view = MemoryByteSource(buffered->bytes.data(), buffered->bytes.size());
        *out = std::move(buffered);
        return result;
    }
    auto source = std::make_unique<StdioFileSource>();
    const RESULT result = source->Open(name, offset, length);
    *out = std::move(source);
    return result;
}

// Reads a source from its start into memory, wherever it stood before. The second resize cuts the
// buffer to what was really read, so a short read gives a shorter buffer and not an error.
RESULT ReadWhole(ByteSource& source, std::vector<uint8_t>* out)
{
    if (!source.Seek(0))
        return ERR_FILE_BAD;
    out->resize(size_t(source.Length()));
    out->resize(source.Read(out->data(), out->size()));
    return OK;
}
} // namespace

// Cuts every tie to the sound before deleting it: recordings into it, the voices that play it, and
// its place among the streams. Only then can the Impl go. The system is fetched first, as it is
// reached through the Impl.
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
        // The stream list has its own mutex. The system's lock was given back above, so the two
        // are not held together here.
        std::lock_guard<std::mutex> guard(s.streamMutex);
        s.streams.erase(std::remove(s.streams.begin(), s.streams.end(), m_Impl), s.streams.end());
    }
    Lock lock(s.lock);
    Sound* self = this;
    delete m_Impl;
    // This destroys the Sound the method was called on, so no member may be touched after it.
    s.sounds.erase(std::remove_if(s.sounds.begin(), s.sounds.end(),
                                  [self](const std::unique_ptr<Sound>& p) { return p.get() == self; }),
                   s.sounds.end());
    return OK;
}

// An unbounded stream answers 0xFFFFFFFF whatever the unit. Otherwise the value is worked out in
// 64 bits and capped at 0xFFFFFFFF instead of wrapping around.
RESULT Sound::getLength(unsigned int* length, unsigned lengthtype)
{
    if (length == nullptr)
        return ERR_INVALID_PARAM;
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
        // Rounds down: 22050 frames at 44100 Hz are 500 ms, and 100 frames are 2 ms.
        value = m_Impl->frequency > 0 ? m_Impl->frames * 1000 / unsigned(m_Impl->frequency) : 0;
        break;
    default:
        return ERR_INVALID_PARAM;
    }
    *length = unsigned(std::min<uint64_t>(value, 0xFFFFFFFFu));
    return OK;
}

// Each output may be null. For a compressed sample the format names the compressed kind, while the
// bits still describe the decoded values that are held.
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

// Checks everything before storing anything. Volume and pan are brought into range, a priority
// outside 0 to 256 is refused, and the frequency is kept as given. StartVoice copies these values,
// so voices already playing keep what they have.
RESULT Sound::setDefaults(float frequency, float volume, float pan, int priority)
{
    if (IsBad(frequency) || IsBad(volume) || IsBad(pan))
        return ERR_INVALID_FLOAT;
    if (priority < 0 || priority > 256)
        return ERR_INVALID_PARAM;
    m_Impl->defaultFrequency = frequency;
    m_Impl->defaultVolume = std::clamp(volume, 0.0f, 1.0f);
    m_Impl->defaultPan = std::clamp(pan, -1.0f, 1.0f);
    m_Impl->defaultPriority = priority;
    return OK;
}

RESULT Sound::getMode(unsigned* mode)
{
    if (mode == nullptr)
        return ERR_INVALID_PARAM;
    *mode = m_Impl->mode;
    return OK;
}

// Changes the loop flags alone; other flags in the call are ignored, and a call without a loop
// flag changes nothing. A voice took its own copy of the mode when it started, so this affects
// later plays only.
RESULT Sound::setMode(unsigned mode)
{
    Lock lock(m_Impl->system->lock);
    const unsigned loopBits = LOOP_OFF | LOOP_NORMAL | LOOP_BIDI;
    if ((mode & loopBits) != 0)
        m_Impl->mode = (m_Impl->mode & ~loopBits) | (mode & loopBits);
    return OK;
}

// The open state is the only real answer here, OPENSTATE_ERROR after a failed NONBLOCKING open.
// The other two values are fixed.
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

RESULT Sound::getNumSubSounds(int* numsubsounds)
{
    if (numsubsounds == nullptr)
        return ERR_INVALID_PARAM;
    *numsubsounds = 0;
    return OK;
}

// There are no subsounds to hand out, so every index fails, and the output is cleared so that the
// caller is not left with an old pointer.
RESULT Sound::getSubSound(int, Sound** subsound)
{
    if (subsound != nullptr)
        *subsound = nullptr;
    return ERR_SUBSOUNDS;
}

// Both points are frames and both are played. A sound of 1000 frames accepts an end of 999 and
// refuses 1000. An unbounded stream has a frame count of 0, so each pair is refused for it.
RESULT Sound::setLoopPoints(unsigned int loopstart, unsigned loopstarttype, unsigned int loopend, unsigned loopendtype)
{
    if (loopstarttype != TIMEUNIT_PCM || loopendtype != TIMEUNIT_PCM)
        return ERR_INVALID_PARAM;
    if (loopstart > loopend || loopend >= m_Impl->frames)
        return ERR_INVALID_PARAM;
    Lock lock(m_Impl->system->lock);
    m_Impl->loopStart = loopstart;
    m_Impl->loopEnd = loopend;
    return OK;
}

RESULT Sound::getLoopPoints(unsigned int* loopstart, unsigned, unsigned int* loopend, unsigned)
{
    if (loopstart != nullptr)
        *loopstart = unsigned(m_Impl->loopStart);
    if (loopend != nullptr)
        *loopend = unsigned(m_Impl->loopEnd);
    return OK;
}

// Gives the caller up to two pieces, as the range wraps around the end of the data. With 8 bytes
// of data, offset 6 and length 4 give 2 bytes from the end and 2 from the start. A length above
// the total is cut to it. Streams and empty sounds are refused.
RESULT Sound::lock(uint64_t offset, uint64_t length, void** ptr1, void** ptr2, unsigned int* len1, unsigned int* len2)
{
    if (ptr1 == nullptr || ptr2 == nullptr || len1 == nullptr || len2 == nullptr)
        return ERR_INVALID_PARAM;
    Sound::Impl& s = *m_Impl;
    Lock guard(s.system->lock);
    if (s.userStream || s.data.empty())
        return ERR_UNSUPPORTED;
    // There is one copy buffer per sound. A second lock would overwrite the bytes the first caller
    // is still writing to.
    if (s.locked)
        return ERR_ALREADY_LOCKED;
    const uint64_t total = s.data.size();
    if (offset >= total || length == 0)
        return ERR_INVALID_PARAM;
    length = std::min(length, total);
    const uint64_t first = std::min(length, total - offset);
    const uint64_t second = length - first;
    if (first > 0xFFFFFFFFull || second > 0xFFFFFFFFull)
        return ERR_INVALID_PARAM;
    // The caller works on a copy, written back by unlock under the mixer's lock.
    s.lockBuffer.assign(s.data.begin() + ptrdiff_t(offset), s.data.begin() + ptrdiff_t(offset + first));
    // The wrapped piece follows the first in the same buffer, so the second pointer is simply the
    // first plus its length, or null when nothing wraps.
    s.lockBuffer.insert(s.lockBuffer.end(), s.data.begin(), s.data.begin() + ptrdiff_t(second));
    s.locked = true;
    s.lockOffset = offset;
    *ptr1 = s.lockBuffer.data();
    *len1 = unsigned(first);
    *ptr2 = second > 0 ? s.lockBuffer.data() + first : nullptr;
    *len2 = unsigned(second);
    return OK;
}

// Writes the copy back under the system's lock. The first pointer must be the one lock gave, and
// the two lengths must add up to the size of the copy. A refused call leaves the sound locked and
// the copy intact, so the caller can try again.
RESULT Sound::unlock(void* ptr1, void* ptr2, unsigned int len1, unsigned int len2)
{
    Sound::Impl& s = *m_Impl;
    Lock guard(s.system->lock);
    if (!s.locked || ptr1 != s.lockBuffer.data() || size_t(len1) + len2 != s.lockBuffer.size() ||
        (len2 > 0 && ptr2 != s.lockBuffer.data() + len1))
        return ERR_INVALID_PARAM;
    std::memcpy(s.data.data() + s.lockOffset, s.lockBuffer.data(), len1);
    // The second piece belongs at the very start of the data, where the range wrapped to.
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

RESULT Sound::getUserData(void** userdata)
{
    if (userdata == nullptr)
        return ERR_INVALID_PARAM;
    *userdata = m_Impl->userData;
    return OK;
}

RESULT Sound::getSystemObject(System** system)
{
    if (system == nullptr)
        return ERR_INVALID_PARAM;
    *system = m_Impl->system->handle;
    return OK;
}

// ---------------------------------------------------------------------------
// Playing

namespace
{
// The common part of playSound and playDSP; one passes a sound, the other a unit. It takes a free
// voice, fills it, gives it a unit of its own and connects source, voice unit and group in that
// order. All of it happens under one lock, so a half-filled voice is never visible to others that
// take the lock.
RESULT StartVoice(System* system, int channelid, Sound::Impl* sound, DSP* source, bool paused, Channel* channel)
{
    System::Impl& s = *system->m_Impl;
    if (!s.initialized)
        return ERR_UNINITIALIZED;
    Lock lock(s.lock);
    // Freed before the search below, so that the old slot can be used again even when all others
    // are taken. A channel whose voice is already gone is simply skipped.
    if (channelid == CHANNEL_REUSE && channel != nullptr && channel->m_System == system)
        if (Voice* old = s.Find(channel->m_Handle))
            s.FreeVoice(int(old - s.voices.data()));
    // A stream feeds one voice: a new play replaces the old one.
    if (sound != nullptr && sound->userStream && sound->playingVoice >= 0)
        s.FreeVoice(sound->playingVoice);
    // The first free slot wins. When there is none, the call fails; no playing voice is stopped to
    // make room.
    int index = -1;
    for (size_t i = 0; i < s.voices.size(); ++i)
        if (!s.voices[i].used)
        {
            index = int(i);
            break;
        }
    if (index < 0)
        return ERR_CHANNEL_ALLOC;
    Voice& v = s.voices[size_t(index)];
    v.used = true;
    v.sound = sound;
    v.source = source;
    v.paused = paused;
    // A voice starts in the master group; Channel::setChannelGroup moves it afterwards.
    v.group = s.master->m_Impl;
    if (sound != nullptr)
    {
        // Copied, so that later changes through the channel stay with this voice and changes to
        // the sound's defaults do not reach it.
        v.frequency = sound->defaultFrequency;
        v.volume = sound->defaultVolume;
        v.pan = sound->defaultPan;
        v.priority = sound->defaultPriority;
        v.mode = sound->mode;
        // Remembered so that the next play of this stream finds the voice it has to replace.
        if (sound->userStream)
            sound->playingVoice = index;
    }
    else
        v.frequency = float(s.sampleRate);
    // The voice's own point in the graph. Marking it as the kit's makes DSP::release, DSP::remove
    // and ChannelGroup::addDSP refuse it.
    v.unit = s.NewUnit(DSP_TYPE_UNKNOWN);
    v.unit->m_Impl->voice = index;
    v.unit->m_Impl->kitOwned = true;
    if (source != nullptr)
        Connect(v.unit, source, 1.0f, nullptr);
    // Joined to the group's input and not to its head, so that units added to the group process
    // the voice too.
    Connect(v.group->input, v.unit, 1.0f, nullptr);
    s.ApplyVoiceGains(v);
    s.SelectVirtualVoices();
    if (channel != nullptr)
    {
        channel->m_System = system;
        // The handle holds the slot in its low 16 bits and the slot's generation above them: slot
        // 5 in generation 3 is 0x30005. The generation tells a new voice from an older one that
        // had the same slot.
        channel->m_Handle = uint32_t(index) | v.generation << 16;
    }
    return OK;
}
} // namespace

// Tells a sound that failed to open from one that is not ready, so that a caller may wait for the
// second but not for the first.
RESULT System::playSound(int channelid, Sound* sound, bool paused, Channel* channel)
{
    if (sound == nullptr || sound->m_Impl == nullptr)
        return ERR_INVALID_PARAM;
    if (sound->m_Impl->openState == OPENSTATE_ERROR)
        return ERR_FILE_BAD;
    if (sound->m_Impl->openState != OPENSTATE_READY)
        return ERR_NOT_READY;
    return StartVoice(this, channelid, sound->m_Impl, nullptr, paused, channel);
}

RESULT System::playDSP(int channelid, DSP* dsp, bool paused, Channel* channel)
{
    if (dsp == nullptr || dsp->m_Impl == nullptr)
        return ERR_INVALID_PARAM;
    return StartVoice(this, channelid, nullptr, dsp, paused, channel);
}

// ---------------------------------------------------------------------------
// Channels

#define KIT_VOICE()                                                                                                    \
    if (m_System == nullptr)                                                                                           \
        return ERR_INVALID_HANDLE;                                                                                     \
    System::Impl& s = *m_System->m_Impl;                                                                               \
    Lock lock(s.lock);                                                                                                 \
    Voice* v = s.Find(m_Handle);                                                                                       \
    if (v == nullptr)                                                                                                  \
        return ERR_INVALID_HANDLE;

// Works in two locked steps with the end callback between them, outside the lock. The first step
// marks the voice as finished; the second frees it.
RESULT Channel::stop()
{
    CHANNEL_CALLBACK callback = nullptr;
    {
        // The macro takes the system's lock and looks up the voice, or leaves with
        // ERR_INVALID_HANDLE when the handle names none. The lock lasts until the enclosing block
        // ends: here that is before the callback, in the other Channel methods it is the whole
        // call.
        KIT_VOICE();
        // Set before the callback, so that isPlaying answers false and the group no longer counts
        // the voice while its receiver runs.
        v->finished = true;
        callback = v->callback;
        // Reports still queued for this voice are dropped, as none should arrive after its end.
        s.pending.erase(std::remove_if(s.pending.begin(), s.pending.end(),
                                       [this](const PendingCallback& p) { return p.handle == m_Handle; }),
                        s.pending.end());
    }
    // The end report comes before stop returns. Its receiver may free the
    // handle this was called on, so the rest works on a copy.
    Channel self = *this;
    if (callback != nullptr)
        callback(&self, CHANNEL_CALLBACKTYPE_END, nullptr, nullptr);
    System::Impl& s = *self.m_System->m_Impl;
    Lock lock(s.lock);
    // Looked up again because the voice may have been freed while the lock was open. Freeing by
    // slot alone could then hit a newer voice in the same place.
    if (s.Find(self.m_Handle) != nullptr)
        s.FreeVoice(int(self.m_Handle & 0xFFFF));
    return OK;
}

RESULT Channel::setPaused(bool paused)
{
    KIT_VOICE();
    v->paused = paused;
    return OK;
}

RESULT Channel::getPaused(bool* paused)
{
    KIT_VOICE();
    if (paused == nullptr)
        return ERR_INVALID_PARAM;
    *paused = v->paused;
    return OK;
}

// A bad float is refused before the handle is looked at, so it is reported even for a dead
// channel. The range is 0 to 1: 1.5 is stored as 1. The gains are worked out again at once, since
// they depend on this value.
RESULT Channel::setVolume(float volume)
{
    if (IsBad(volume))
        return ERR_INVALID_FLOAT;
    KIT_VOICE();
    v->volume = std::clamp(volume, 0.0f, 1.0f);
    s.ApplyVoiceGains(*v);
    return OK;
}

RESULT Channel::getVolume(float* volume)
{
    KIT_VOICE();
    if (volume == nullptr)
        return ERR_INVALID_PARAM;
    *volume = v->volume;
    return OK;
}

// Negative values become 0, and the top is four times kMaxFrequency. The gains are left alone, as
// the rate is not part of them.
RESULT Channel::setFrequency(float frequency)
{
    if (IsBad(frequency))
        return ERR_INVALID_FLOAT;
    KIT_VOICE();
    v->frequency = std::clamp(frequency, 0.0f, float(kMaxFrequency) * 4.0f);
    return OK;
}

RESULT Channel::getFrequency(float* frequency)
{
    KIT_VOICE();
    if (frequency == nullptr)
        return ERR_INVALID_PARAM;
    *frequency = v->frequency;
    return OK;
}

RESULT Channel::setPan(float pan)
{
    if (IsBad(pan))
        return ERR_INVALID_FLOAT;
    KIT_VOICE();
    v->pan = std::clamp(pan, -1.0f, 1.0f);
    s.ApplyVoiceGains(*v);
    return OK;
}

RESULT Channel::getPan(float* pan)
{
    KIT_VOICE();
    if (pan == nullptr)
        return ERR_INVALID_PARAM;
    *pan = v->pan;
    return OK;
}

// The volume is kept beside the flag, so unmuting brings back the old level.
RESULT Channel::setMute(bool mute)
{
    KIT_VOICE();
    v->mute = mute;
    s.ApplyVoiceGains(*v);
    return OK;
}

// Refused outside 0 to 256, not clamped. The value is only stored; the choice of virtual voices is
// not made again here, as it is when a voice starts.
RESULT Channel::setPriority(int priority)
{
    if (priority < 0 || priority > 256)
        return ERR_INVALID_PARAM;
    KIT_VOICE();
    v->priority = priority;
    return OK;
}

RESULT Channel::getPriority(int* priority)
{
    KIT_VOICE();
    if (priority == nullptr)
        return ERR_INVALID_PARAM;
    *priority = v->priority;
    return OK;
}

// Moves the voice in one of three ways: a played unit is told through its callback, a stream is
// emptied and restarted from the new place, and a sample just gets a new position. The unit is
// converted to frames first. A frame at or past the end is refused.
RESULT Channel::setPosition(unsigned int position, unsigned postype)
{
    KIT_VOICE();
    if (v->sound == nullptr)
    {
        // A played unit is told the position.
        DSP::Impl& unit = *v->source->m_Impl;
        if (postype != TIMEUNIT_PCM)
            return ERR_INVALID_PARAM;
        // A unit without the callback accepts any position and ignores it. The callback runs with
        // the system's lock held.
        return unit.description.setposition != nullptr ? unit.description.setposition(&unit.state, position) : OK;
    }
    Sound::Impl& sound = *v->sound;
    uint64_t frame = 0;
    switch (postype)
    {
    case TIMEUNIT_PCM:
        frame = position;
        break;
    case TIMEUNIT_MS:
        // Uses the sound's own rate, not the voice's current frequency: 500 ms at 44100 Hz is
        // frame 22050. The product is taken in 64 bits, as it would soon overflow 32.
        frame = uint64_t(position) * unsigned(sound.frequency) / 1000;
        break;
    case TIMEUNIT_PCMBYTES:
        // Rounds down to a whole frame: byte 10 with 4-byte frames is frame 2.
        frame = sound.FrameBytes() != 0 ? position / sound.FrameBytes() : 0;
        break;
    default:
        return ERR_INVALID_PARAM;
    }
    if (sound.userStream)
    {
        if (!sound.unbounded && frame >= sound.frames)
            return ERR_INVALID_POSITION;
        {
            // Taken in the order system lock, streamMutex, ringMutex. Code that needs several of
            // them has to keep this order, or two threads can block each other.
            std::lock_guard<std::mutex> guard(s.streamMutex);
            std::lock_guard<std::mutex> ring(sound.ringMutex);
            // Drops what was read ahead from the old place, and clears an earlier failure so that
            // reading can begin again.
            sound.ringRead = sound.ringWrite = 0;
            sound.readFailed = false;
            if (sound.pcmSetPosition != nullptr)
                sound.pcmSetPosition(sound.handle, 0, unsigned(frame), TIMEUNIT_PCM);
        }
        // The voice's own share of old data goes as well. With an empty window and position 0,
        // getPosition then yields exactly the new frame.
        v->window.clear();
        v->streamConsumed = frame;
        v->position = 0;
        // The ring is empty now, so the streaming thread is woken to fill it.
        s.streamWake.notify_all();
        return OK;
    }
    if (frame >= sound.frames)
        return ERR_INVALID_POSITION;
    v->position = double(frame);
    return OK;
}

// Reports the position in the unit asked for, rounded down. Time is counted at the sound's own
// rate, so a voice played at twice its frequency moves through two seconds of the sound in one.
RESULT Channel::getPosition(unsigned int* position, unsigned postype)
{
    KIT_VOICE();
    if (position == nullptr)
        return ERR_INVALID_PARAM;
    double frame = v->position;
    // Frames taken from the stream, less those still in the window, plus the place inside the
    // window. With 4096 taken, a stereo window of 2048 values (1024 frames) and a position of
    // 100.5, the result is 3172.5.
    if (v->sound != nullptr && v->sound->userStream)
        frame = double(v->streamConsumed) - double(v->window.size() / unsigned(v->sound->channels)) + v->position;
    // A played unit has no rate of its own, so the output rate stands in.
    const int frequency = v->sound != nullptr ? v->sound->frequency : s.sampleRate;
    switch (postype)
    {
    case TIMEUNIT_PCM:
        *position = unsigned(frame);
        break;
    case TIMEUNIT_MS:
        *position = unsigned(frame * 1000.0 / frequency);
        break;
    // The fraction is dropped before multiplying, so the answer lies on a frame boundary. A played
    // unit is counted with 4 bytes a frame.
    case TIMEUNIT_PCMBYTES:
        *position = unsigned(uint64_t(frame) * (v->sound ? v->sound->FrameBytes() : 4u));
        break;
    default:
        return ERR_INVALID_PARAM;
    }
    return OK;
}

// Joins the two halves into one 64-bit clock: a high part of 1 and a low part of 0 is 4294967296.
// A clock of 0 removes the delay, so 0 cannot be used as a real time. The three kinds are
// independent of each other.
RESULT Channel::setDelay(int delaytype, unsigned int delayhi, unsigned int delaylo)
{
    KIT_VOICE();
    const uint64_t clock = uint64_t(delayhi) << 32 | delaylo;
    const bool set = clock != 0;
    switch (delaytype)
    {
    case DELAYTYPE_DSPCLOCK_START:
        v->hasStart = set;
        v->startClock = clock;
        break;
    case DELAYTYPE_DSPCLOCK_END:
        v->hasEnd = set;
        v->endClock = clock;
        break;
    case DELAYTYPE_DSPCLOCK_PAUSE:
        v->hasPause = set;
        v->pauseClock = clock;
        break;
    default:
        return ERR_INVALID_PARAM;
    }
    return OK;
}

// The reverse of setDelay: a delay that is not set reads as 0, whatever clock was stored before.
// Either half may be left out with a null pointer.
RESULT Channel::getDelay(int delaytype, unsigned int* delayhi, unsigned int* delaylo)
{
    KIT_VOICE();
    uint64_t clock = 0;
    switch (delaytype)
    {
    case DELAYTYPE_DSPCLOCK_START:
        clock = v->hasStart ? v->startClock : 0;
        break;
    case DELAYTYPE_DSPCLOCK_END:
        clock = v->hasEnd ? v->endClock : 0;
        break;
    case DELAYTYPE_DSPCLOCK_PAUSE:
        clock = v->hasPause ? v->pauseClock : 0;
        break;
    default:
        return ERR_INVALID_PARAM;
    }
    if (delayhi != nullptr)
        *delayhi = unsigned(clock >> 32);
    if (delaylo != nullptr)
        *delaylo = unsigned(clock);
    return OK;
}

RESULT Channel::setLoopCount(int loopcount)
{
    KIT_VOICE();
    v->loopCount = loopcount;
    return OK;
}

RESULT Channel::setMode(unsigned mode)
{
    KIT_VOICE();
    // Each group of flags changes only when the call names one of its flags:
    // a loop change keeps the voice 3D.
    const unsigned loopBits = LOOP_OFF | LOOP_NORMAL | LOOP_BIDI;
    const unsigned spaceBits = MODE_2D | MODE_3D;
    if ((mode & loopBits) != 0)
        v->mode = (v->mode & ~loopBits) | (mode & loopBits);
    // When a call names both, 2D wins, so the voice never has both flags from here.
    if ((mode & spaceBits) != 0)
        v->mode = (v->mode & ~spaceBits) | ((mode & MODE_2D) != 0 ? unsigned(MODE_2D) : unsigned(MODE_3D));
    s.ApplyVoiceGains(*v);
    return OK;
}

RESULT Channel::getMode(unsigned* mode)
{
    KIT_VOICE();
    if (mode == nullptr)
        return ERR_INVALID_PARAM;
    *mode = v->mode;
    return OK;
}

// A null group means the master group. The voice's unit loses every outgoing edge, including any
// the caller added, and gets one new edge to the group's input, so that the group's units process
// it.
RESULT Channel::setChannelGroup(ChannelGroup* group)
{
    KIT_VOICE();
    ChannelGroup::Impl* target = group != nullptr ? group->m_Impl : s.master->m_Impl;
    // Walks a copy, because Unlink removes entries from the real list.
    for (DSPConnection* c : std::vector<DSPConnection*>(v->unit->m_Impl->outputs))
        Unlink(c);
    // Has to change together with the edge: the graph decides where the audio goes, but counting
    // and stopping a group's channels go by this field.
    v->group = target;
    Connect(target->input, v->unit, 1.0f, nullptr);
    return OK;
}

RESULT Channel::getChannelGroup(ChannelGroup** group)
{
    KIT_VOICE();
    if (group == nullptr)
        return ERR_INVALID_PARAM;
    *group = v->group->handle;
    return OK;
}

RESULT Channel::setCallback(CHANNEL_CALLBACK callback)
{
    KIT_VOICE();
    v->callback = callback;
    return OK;
}

RESULT Channel::setUserData(void* userdata)
{
    KIT_VOICE();
    v->userData = userdata;
    return OK;
}

RESULT Channel::getUserData(void** userdata)
{
    KIT_VOICE();
    if (userdata == nullptr)
        return ERR_INVALID_PARAM;
    *userdata = v->userData;
    return OK;
}

// Needs a voice in 3D mode. Either vector may be null and then keeps its value. The position is
// stored before the velocity is checked, so a bad velocity leaves the new position in place.
RESULT Channel::set3DAttributes(const VECTOR* pos, const VECTOR* vel)
{
    KIT_VOICE();
    if ((v->mode & MODE_3D) == 0)
        return ERR_NEEDS_3D;
    if (pos != nullptr)
    {
        if (IsBad(pos->x) || IsBad(pos->y) || IsBad(pos->z))
            return ERR_INVALID_FLOAT;
        v->position3D = *pos;
    }
    if (vel != nullptr)
    {
        if (IsBad(vel->x) || IsBad(vel->y) || IsBad(vel->z))
            return ERR_INVALID_FLOAT;
        v->velocity3D = *vel;
    }
    return OK;
}

// The two may be equal, but the larger must not come first. Both are checked before either is
// stored.
RESULT Channel::set3DMinMaxDistance(float mindistance, float maxdistance)
{
    if (IsBad(mindistance) || IsBad(maxdistance))
        return ERR_INVALID_FLOAT;
    KIT_VOICE();
    if (mindistance < 0 || maxdistance < mindistance)
        return ERR_INVALID_PARAM;
    v->minDistance = mindistance;
    v->maxDistance = maxdistance;
    return OK;
}

// Kept between 0 and 1: a level of 2 is stored as 1. The gains depend on it and are worked out
// again.
RESULT Channel::set3DPanLevel(float level)
{
    if (IsBad(level))
        return ERR_INVALID_FLOAT;
    KIT_VOICE();
    v->panLevel = std::clamp(level, 0.0f, 1.0f);
    s.ApplyVoiceGains(*v);
    return OK;
}

RESULT Channel::set3DDopplerLevel(float level)
{
    if (IsBad(level))
        return ERR_INVALID_FLOAT;
    KIT_VOICE();
    v->dopplerLevel = std::clamp(level, 0.0f, 5.0f);
    return OK;
}

RESULT Channel::set3DConeOrientation(const VECTOR* orientation)
{
    KIT_VOICE();
    if (orientation == nullptr)
        return ERR_INVALID_PARAM;
    if (IsBad(orientation->x) || IsBad(orientation->y) || IsBad(orientation->z))
        return ERR_INVALID_FLOAT;
    v->coneOrientation = *orientation;
    s.ApplyVoiceGains(*v);
    return OK;
}

RESULT Channel::get3DConeOrientation(VECTOR* orientation)
{
    KIT_VOICE();
    if (orientation == nullptr)
        return ERR_INVALID_PARAM;
    *orientation = v->coneOrientation;
    return OK;
}

// Requires 0 <= inside <= outside <= 360 and an outside volume from 0 to 1. Values outside are
// refused, not clamped, and a refused call changes none of the three.
RESULT Channel::set3DConeSettings(float insideconeangle, float outsideconeangle, float outsidevolume)
{
    if (IsBad(insideconeangle) || IsBad(outsideconeangle) || IsBad(outsidevolume))
        return ERR_INVALID_FLOAT;
    KIT_VOICE();
    if (insideconeangle < 0 || insideconeangle > outsideconeangle || outsideconeangle > 360 || outsidevolume < 0 ||
        outsidevolume > 1)
        return ERR_INVALID_PARAM;
    v->coneInside = insideconeangle;
    v->coneOutside = outsideconeangle;
    v->coneOutsideVolume = outsidevolume;
    s.ApplyVoiceGains(*v);
    return OK;
}

RESULT Channel::get3DConeSettings(float* insideconeangle, float* outsideconeangle, float* outsidevolume)
{
    KIT_VOICE();
    if (insideconeangle != nullptr)
        *insideconeangle = v->coneInside;
    if (outsideconeangle != nullptr)
        *outsideconeangle = v->coneOutside;
    if (outsidevolume != nullptr)
        *outsidevolume = v->coneOutsideVolume;
    return OK;
}

RESULT Channel::set3DSpread(float angle)
{
    if (IsBad(angle))
        return ERR_INVALID_FLOAT;
    KIT_VOICE();
    if (angle < 0 || angle > 360)
        return ERR_INVALID_PARAM;
    v->spread = angle;
    s.ApplyVoiceGains(*v);
    return OK;
}

RESULT Channel::get3DSpread(float* angle)
{
    KIT_VOICE();
    if (angle == nullptr)
        return ERR_INVALID_PARAM;
    *angle = v->spread;
    return OK;
}

RESULT Channel::setReverbProperties(const REVERB_CHANNELPROPERTIES* prop)
{
    KIT_VOICE();
    if (prop == nullptr)
        return ERR_INVALID_PARAM;
    v->reverb = *prop;
    return OK;
}

RESULT Channel::getReverbProperties(REVERB_CHANNELPROPERTIES* prop)
{
    KIT_VOICE();
    if (prop == nullptr)
        return ERR_INVALID_PARAM;
    *prop = v->reverb;
    return OK;
}

// False with OK means the voice has finished but its slot is not freed yet; once it is freed, the
// answer is ERR_INVALID_HANDLE. A caller has to treat both as ended. A paused voice counts as
// playing.
RESULT Channel::isPlaying(bool* isplaying)
{
    KIT_VOICE();
    if (isplaying == nullptr)
        return ERR_INVALID_PARAM;
    *isplaying = !v->finished;
    return OK;
}

RESULT Channel::isVirtual(bool* isvirtual)
{
    KIT_VOICE();
    if (isvirtual == nullptr)
        return ERR_INVALID_PARAM;
    *isvirtual = v->isVirtual;
    return OK;
}

RESULT Channel::getCurrentSound(Sound** sound)
{
    KIT_VOICE();
    if (sound == nullptr)
        return ERR_INVALID_PARAM;
    *sound = v->sound != nullptr ? v->sound->handle : nullptr;
    return OK;
}

RESULT Channel::getSystemObject(System** system)
{
    KIT_VOICE();
    if (system == nullptr)
        return ERR_INVALID_PARAM;
    *system = m_System;
    return OK;
}

// This is the slot number alone. A later voice can have the same one, so it does not identify a
// voice over time.
RESULT Channel::getIndex(int* index)
{
    KIT_VOICE();
    if (index == nullptr)
        return ERR_INVALID_PARAM;
    *index = int(m_Handle & 0xFFFF);
    return OK;
}

// The voice's own unit belongs to the kit: it can be connected to, but DSP::release and
// DSP::remove refuse it.
RESULT Channel::getDSPHead(DSP** dsp)
{
    KIT_VOICE();
    if (dsp == nullptr)
        return ERR_INVALID_PARAM;
    *dsp = v->unit;
    return OK;
}
#undef KIT_VOICE

// ---------------------------------------------------------------------------
// Channel groups

RESULT System::createChannelGroup(const char* name, ChannelGroup** group)
{
    Impl& s = *m_Impl;
    if (group == nullptr)
        return ERR_INVALID_PARAM;
    if (!s.initialized)
        return ERR_UNINITIALIZED;
    Lock lock(s.lock);
    auto created = std::make_unique<ChannelGroup>();
    created->m_Impl = new ChannelGroup::Impl;
    ChannelGroup::Impl& g = *created->m_Impl;
    g.system = &s;
    g.handle = created.get();
    g.name = name != nullptr ? name : "";
    // The head is where the group's audio leaves. Like a voice's unit it is the kit's, so callers
    // cannot release it or take it out.
    g.head = s.NewUnit(DSP_TYPE_MIXER);
    g.head->m_Impl->groupHead = &g;
    g.head->m_Impl->kitOwned = true;
    // Voices and child groups connect to input. With no added units that is the head itself;
    // addDSP moves it to the first unit added, and DeleteUnit and DSP::remove move it on when that
    // unit goes.
    g.input = g.head;
    // A new group plays into the master group.
    if (s.master != nullptr)
    {
        // While no master group exists, the new group gets no parent and its head no output. The
        // children list holds plain pointers; groups is what owns the handles.
        g.parent = s.master->m_Impl;
        s.master->m_Impl->children.push_back(created.get());
        Connect(s.master->m_Impl->input, g.head, 1.0f, nullptr);
    }
    *group = created.get();
    s.groups.push_back(std::move(created));
    return OK;
}

RESULT System::getMasterChannelGroup(ChannelGroup** group)
{
    if (group == nullptr)
        return ERR_INVALID_PARAM;
    if (!m_Impl->initialized)
        return ERR_UNINITIALIZED;
    *group = m_Impl->master;
    return OK;
}

// Empties the group before deleting it: voices, then child groups, then its place in the parent,
// then added units, and last its head. The master group cannot be released, as the others fall
// back to it.
RESULT ChannelGroup::release()
{
    System::Impl& s = *m_Impl->system;
    Lock lock(s.lock);
    if (m_Impl->master)
        return ERR_INVALID_PARAM;
    ChannelGroup::Impl* parent = m_Impl->parent != nullptr ? m_Impl->parent : s.master->m_Impl;
    // Its voices and child groups move to its parent.
    for (Voice& v : s.voices)
        if (v.used && v.group == m_Impl)
        {
            for (DSPConnection* c : std::vector<DSPConnection*>(v.unit->m_Impl->outputs))
                Unlink(c);
            v.group = parent;
            Connect(parent->input, v.unit, 1.0f, nullptr);
        }
    // A copy is walked because addGroup takes each child out of this group's own list. It also
    // takes the system's lock again, which works because the mutex is recursive.
    for (ChannelGroup* child : std::vector<ChannelGroup*>(m_Impl->children))
        parent->handle->addGroup(child);
    if (m_Impl->parent != nullptr)
    {
        auto& siblings = m_Impl->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    // Units added to the group stay alive (the caller releases them).
    DSP* unit = m_Impl->input;
    // Follows the chain from the entry to the head and sets each unit free. The next unit has to
    // be read before Disconnect removes the edge that leads to it. A unit without an output ends
    // the walk.
    while (unit != m_Impl->head)
    {
        DSP* above = unit->m_Impl->outputs.empty() ? m_Impl->head : unit->m_Impl->outputs.front()->m_Output;
        s.Disconnect(unit->m_Impl);
        unit = above;
    }
    m_Impl->input = m_Impl->head;
    s.DeleteUnit(m_Impl->head);
    ChannelGroup* self = this;
    // After this only the system reference and the saved pointer are used; the erase below then
    // destroys the handle itself.
    delete m_Impl;
    s.groups.erase(std::remove_if(s.groups.begin(), s.groups.end(),
                                  [self](const std::unique_ptr<ChannelGroup>& g) { return g.get() == self; }),
                   s.groups.end());
    return OK;
}

// Moves a group, with all that plays in it, under this one. It leaves its old parent's list and
// graph edge first, so that it never has two parents.
RESULT ChannelGroup::addGroup(ChannelGroup* group)
{
    if (group == nullptr || group == this || group->m_Impl->master)
        return ERR_INVALID_PARAM;
    System::Impl& s = *m_Impl->system;
    Lock lock(s.lock);
    // Climbs from this group to the top and refuses a group found on the way. Putting a parent
    // into its own child would make a loop in both the tree and the graph.
    for (ChannelGroup::Impl* g = m_Impl; g != nullptr; g = g->parent)
        if (g == group->m_Impl)
            return ERR_INVALID_PARAM;
    ChannelGroup::Impl& child = *group->m_Impl;
    if (child.parent != nullptr)
    {
        auto& siblings = child.parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), group), siblings.end());
    }
    for (DSPConnection* c : std::vector<DSPConnection*>(child.head->m_Impl->outputs))
        Unlink(c);
    child.parent = m_Impl;
    m_Impl->children.push_back(group);
    // Enters at the input, so the child passes through the units added to this group.
    Connect(m_Impl->input, child.head, 1.0f, nullptr);
    return OK;
}

RESULT ChannelGroup::getNumGroups(int* count)
{
    if (count == nullptr)
        return ERR_INVALID_PARAM;
    Lock lock(m_Impl->system->lock);
    *count = int(m_Impl->children.size());
    return OK;
}

RESULT ChannelGroup::getGroup(int index, ChannelGroup** group)
{
    if (group == nullptr)
        return ERR_INVALID_PARAM;
    Lock lock(m_Impl->system->lock);
    if (index < 0 || size_t(index) >= m_Impl->children.size())
        return ERR_INVALID_PARAM;
    *group = m_Impl->children[size_t(index)];
    return OK;
}

RESULT ChannelGroup::getParentGroup(ChannelGroup** group)
{
    if (group == nullptr)
        return ERR_INVALID_PARAM;
    *group = m_Impl->parent != nullptr ? m_Impl->parent->handle : nullptr;
    return OK;
}

// Counts voices that sit directly in this group and have not finished. Those in child groups are
// not included.
RESULT ChannelGroup::getNumChannels(int* count)
{
    if (count == nullptr)
        return ERR_INVALID_PARAM;
    System::Impl& s = *m_Impl->system;
    Lock lock(s.lock);
    int n = 0;
    for (const Voice& v : s.voices)
        n += v.used && !v.finished && v.group == m_Impl ? 1 : 0;
    *count = n;
    return OK;
}

// Builds a new handle for the voice at that place in the count of getNumChannels. The order is
// that of the slots, so an index can name another voice once one has ended.
RESULT ChannelGroup::getChannel(int index, Channel* channel)
{
    if (channel == nullptr)
        return ERR_INVALID_PARAM;
    System::Impl& s = *m_Impl->system;
    Lock lock(s.lock);
    int n = 0;
    for (size_t i = 0; i < s.voices.size(); ++i)
    {
        const Voice& v = s.voices[i];
        // The counter moves only for voices that pass the tests before it, so with matches in
        // slots 2, 5 and 9 index 1 gives slot 5. A negative index matches none.
        if (v.used && !v.finished && v.group == m_Impl && n++ == index)
        {
            channel->m_System = s.handle;
            channel->m_Handle = uint32_t(i) | v.generation << 16;
            return OK;
        }
    }
    return ERR_INVALID_PARAM;
}

// Puts the unit between the head and all that fed the head. After adding A and then B, audio runs
// from the voices through A, then B, to the head: the newest unit is the last to work on it.
RESULT ChannelGroup::addDSP(DSP* dsp, DSPConnection** connection)
{
    if (dsp == nullptr || dsp->m_Impl->kitOwned)
        return ERR_INVALID_PARAM;
    System::Impl& s = *m_Impl->system;
    Lock lock(s.lock);
    DSP::Impl& unit = *dsp->m_Impl;
    // The unit must be free on both sides; one that is still in another group has to be taken out
    // with DSP::remove first.
    if (!unit.inputs.empty() || !unit.outputs.empty())
        return ERR_DSP_CONNECTION;
    // The unit takes the head's inputs and becomes the head's only input.
    DSP::Impl& head = *m_Impl->head->m_Impl;
    for (DSPConnection* c : std::vector<DSPConnection*>(head.inputs))
    {
        // Both values are read before Unlink deletes the connection. The new edge keeps the mix
        // but is a new object, so a pointer to the old one is no longer good.
        DSP* input = c->m_Input;
        const float mix = c->m_Mix;
        Unlink(c);
        Connect(dsp, input, mix, nullptr);
    }
    Connect(m_Impl->head, dsp, 1.0f, connection);
    // Only the first unit becomes the entry. Later ones are placed after it, so input stays where
    // it is.
    if (m_Impl->input == m_Impl->head)
        m_Impl->input = dsp;
    return OK;
}

RESULT ChannelGroup::getDSPHead(DSP** dsp)
{
    if (dsp == nullptr)
        return ERR_INVALID_PARAM;
    *dsp = m_Impl->head;
    return OK;
}

// Negative values become 0, but there is no upper limit, unlike a channel's volume, which stops at
// 1.
RESULT ChannelGroup::setVolume(float volume)
{
    if (IsBad(volume))
        return ERR_INVALID_FLOAT;
    Lock lock(m_Impl->system->lock);
    m_Impl->volume = std::max(volume, 0.0f);
    return OK;
}

RESULT ChannelGroup::getVolume(float* volume)
{
    if (volume == nullptr)
        return ERR_INVALID_PARAM;
    *volume = m_Impl->volume;
    return OK;
}

RESULT ChannelGroup::setPitch(float pitch)
{
    if (IsBad(pitch))
        return ERR_INVALID_FLOAT;
    Lock lock(m_Impl->system->lock);
    m_Impl->pitch = std::clamp(pitch, 0.0f, 10.0f);
    return OK;
}

RESULT ChannelGroup::getPitch(float* pitch)
{
    if (pitch == nullptr)
        return ERR_INVALID_PARAM;
    *pitch = m_Impl->pitch;
    return OK;
}

RESULT ChannelGroup::setMute(bool mute)
{
    Lock lock(m_Impl->system->lock);
    m_Impl->mute = mute;
    return OK;
}

RESULT ChannelGroup::getMute(bool* mute)
{
    if (mute == nullptr)
        return ERR_INVALID_PARAM;
    *mute = m_Impl->mute;
    return OK;
}

RESULT ChannelGroup::setPaused(bool paused)
{
    Lock lock(m_Impl->system->lock);
    m_Impl->paused = paused;
    return OK;
}

RESULT ChannelGroup::getPaused(bool* paused)
{
    if (paused == nullptr)
        return ERR_INVALID_PARAM;
    *paused = m_Impl->paused;
    return OK;
}

RESULT ChannelGroup::setAudibilityFactor(float factor)
{
    if (IsBad(factor))
        return ERR_INVALID_FLOAT;
    Lock lock(m_Impl->system->lock);
    m_Impl->audibility = std::clamp(factor, 0.0f, 1000.0f);
    return OK;
}

RESULT ChannelGroup::getAudibilityFactor(float* factor)
{
    if (factor == nullptr)
        return ERR_INVALID_PARAM;
    *factor = m_Impl->audibility;
    return OK;
}

// Collects handles under the lock and stops them after it is released, because Channel::stop calls
// back into the caller's code, which may start or free voices. A voice freed in between is not
// found by its handle, and its error is ignored. Child groups keep playing.
RESULT ChannelGroup::stop()
{
    System::Impl& s = *m_Impl->system;
    std::vector<Channel> channels;
    {
        Lock lock(s.lock);
        for (size_t i = 0; i < s.voices.size(); ++i)
        {
            const Voice& v = s.voices[i];
            if (v.used && v.group == m_Impl)
            {
                Channel c;
                c.m_System = s.handle;
                c.m_Handle = uint32_t(i) | v.generation << 16;
                channels.push_back(c);
            }
        }
    }
    for (Channel& c : channels)
        c.stop();
    return OK;
}

// Copies at most namelen - 1 characters and always ends the text, so a longer name is cut. A
// length of 1 gives an empty string.
RESULT ChannelGroup::getName(char* name, int namelen)
{
    if (name == nullptr || namelen <= 0)
        return ERR_INVALID_PARAM;
    std::strncpy(name, m_Impl->name.c_str(), size_t(namelen) - 1);
    name[namelen - 1] = 0;
    return OK;
}

// Copies the newest frames of one output channel from the group's last block, oldest first. No
// more than one mix block can be asked for.
RESULT ChannelGroup::getWaveData(float* wavearray, int numvalues, int channeloffset)
{
    System::Impl& s = *m_Impl->system;
    Lock lock(s.lock);
    const int frames = int(s.bufferLength);
    if (wavearray == nullptr || numvalues <= 0 || numvalues > frames || channeloffset < 0 ||
        channeloffset >= s.outChannels)
        return ERR_INVALID_PARAM;
    const DspBuffer& block = m_Impl->lastBlock;
    for (int i = 0; i < numvalues; ++i)
    {
        // Values are interleaved by channel. With 1024 frames, 256 values, 2 channels and channel
        // 1, the first index is (1024 - 256) * 2 + 1 = 1537. Indexes past the end of the stored
        // block read as 0, as when nothing has been mixed yet.
        const size_t at = size_t(frames - numvalues + i) * unsigned(s.outChannels) + unsigned(channeloffset);
        wavearray[i] = at < block.size() ? block[at] : 0.0f;
    }
    return OK;
}

// Windows the last samples of one channel, transforms them and returns magnitudes. It needs twice
// as many samples as entries, since the upper half of a real signal's spectrum mirrors the lower.
// A block of 1024 frames therefore allows at most 512 entries. The count must be a power of two
// for the transform. The work is done on a copy, after getWaveData has given the lock back.
RESULT ChannelGroup::getSpectrum(float* spectrumarray, int numvalues, int channeloffset, int windowtype)
{
    System::Impl& s = *m_Impl->system;
    const int size = numvalues * 2;
    if (spectrumarray == nullptr || numvalues < 64 || (numvalues & (numvalues - 1)) != 0 ||
        size > int(s.bufferLength) || windowtype < DSP_FFT_WINDOW_RECT || windowtype > DSP_FFT_WINDOW_BLACKMANHARRIS)
        return ERR_INVALID_PARAM;
    std::vector<float> wave(static_cast<size_t>(size));
    const RESULT result = getWaveData(wave.data(), size, channeloffset);
    if (result != OK)
        return result;
    std::vector<double> re(static_cast<size_t>(size)), im(static_cast<size_t>(size), 0.0);
    for (int i = 0; i < size; ++i)
    {
        // Runs from 0 at the first sample to 1 at the last, so each window is symmetric.
        const double x = double(i) / double(size - 1);
        double w = 1.0;
        switch (windowtype)
        {
        case DSP_FFT_WINDOW_TRIANGLE:
            w = 1.0 - std::fabs(2.0 * x - 1.0);
            break;
        case DSP_FFT_WINDOW_HAMMING:
            w = 0.54 - 0.46 * std::cos(2 * M_PI * x);
            break;
        case DSP_FFT_WINDOW_HANNING:
            w = 0.5 - 0.5 * std::cos(2 * M_PI * x);
            break;
        case DSP_FFT_WINDOW_BLACKMAN:
            w = 0.42 - 0.5 * std::cos(2 * M_PI * x) + 0.08 * std::cos(4 * M_PI * x);
            break;
        case DSP_FFT_WINDOW_BLACKMANHARRIS:
            w = 0.35875 - 0.48829 * std::cos(2 * M_PI * x) + 0.14128 * std::cos(4 * M_PI * x) -
                0.01168 * std::cos(6 * M_PI * x);
            break;
        // The rectangular window keeps the factor 1.
        default:
            break;
        }
        re[size_t(i)] = wave[size_t(i)] * w;
    }
    // In-place radix-2 transform.
    for (int i = 1, j = 0; i < size; ++i)
    {
        // Keeps j equal to i with its bits reversed, by adding 1 from the top bit down. For size
        // 8, i = 1, 2, 3 gives j = 4, 2, 6.
        int bit = size >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        // Each pair comes up twice, once from either side; swapping only when i is smaller keeps
        // the second visit from undoing the first.
        if (i < j)
        {
            std::swap(re[size_t(i)], re[size_t(j)]);
            std::swap(im[size_t(i)], im[size_t(j)]);
        }
    }
    // Each pass joins neighbouring transforms of half the length into one: 2, 4, 8 and so on up to
    // size. The reordering above is what lets the results stay in place.
    for (int len = 2; len <= size; len <<= 1)
    {
        const double angle = -2 * M_PI / len;
        for (int i = 0; i < size; i += len)
            for (int k = 0; k < len / 2; ++k)
            {
                const double wr = std::cos(angle * k), wi = std::sin(angle * k);
                const size_t a = size_t(i + k), b = size_t(i + k + len / 2);
                // The rotated lower value is saved first, and the b entries are written before the
                // a entries, because both results need the old value of a.
                const double tr = re[b] * wr - im[b] * wi, ti = re[b] * wi + im[b] * wr;
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
            }
    }
    // Entry k covers k × rate / size; a full-scale sine on a bin reads 1.
    for (int k = 0; k < numvalues; ++k)
        spectrumarray[k] = float(std::sqrt(re[size_t(k)] * re[size_t(k)] + im[size_t(k)] * im[size_t(k)]) / numvalues);
    return OK;
}

RESULT ChannelGroup::getSystemObject(System** system)
{
    if (system == nullptr)
        return ERR_INVALID_PARAM;
    *system = m_Impl->system->handle;
    return OK;
}

RESULT ChannelGroup::setUserData(void* userdata)
{
    m_Impl->userData = userdata;
    return OK;
}

RESULT ChannelGroup::getUserData(void** userdata)
{
    if (userdata == nullptr)
        return ERR_INVALID_PARAM;
    *userdata = m_Impl->userData;
    return OK;
}

// ---------------------------------------------------------------------------
// DSP units and connections

RESULT System::createDSP(const DSP_DESCRIPTION* description, DSP** dsp)
{
    Impl& s = *m_Impl;
    // The description is copied into the unit, but the array its paramdesc points to is not. That
    // array has to stay alive as long as the unit, as getParameterInfo hands out pointers into it.
    if (description == nullptr || dsp == nullptr)
        return ERR_INVALID_PARAM;
    *dsp = nullptr;
    if (!s.initialized)
        return ERR_UNINITIALIZED;
    if (description->numparameters < 0 || description->numparameters > 1024)
        return ERR_INVALID_PARAM;
    DSP* created = nullptr;
    {
        Lock lock(s.lock);
        created = s.NewUnit(DSP_TYPE_UNKNOWN);
        created->m_Impl->description = *description;
        // The caller's name may fill the whole array; the last byte is made the end so that
        // getInfo can print it.
        created->m_Impl->description.name[sizeof(description->name) - 1] = 0;
        created->m_Impl->userData = description->userdata;
        // Every parameter starts at 0, and at its declared default when descriptions are given.
        // This list also fixes which indexes setParameter and getParameter accept.
        created->m_Impl->parameters.assign(size_t(description->numparameters), 0.0f);
        if (description->paramdesc != nullptr)
            for (int i = 0; i < description->numparameters; ++i)
                created->m_Impl->parameters[size_t(i)] = description->paramdesc[i].defaultval;
    }
    // The create callback runs on the caller's thread.
    if (description->create != nullptr)
    {
        // Called without the lock held here, once the unit is complete, so the callback can
        // already use its handle. If it fails, the unit is removed again, its release callback is
        // not called, and the caller's pointer stays null.
        const RESULT result = description->create(&created->m_Impl->state);
        if (result != OK)
        {
            Lock lock(s.lock);
            s.DeleteUnit(created);
            return result;
        }
    }
    *dsp = created;
    return OK;
}

RESULT System::createDSPByType(int type, DSP** dsp)
{
    Impl& s = *m_Impl;
    if (dsp == nullptr)
        return ERR_INVALID_PARAM;
    *dsp = nullptr;
    if (!s.initialized)
        return ERR_UNINITIALIZED;
    // A number outside the known types is a bad parameter; a known type the kit has no effect for
    // is reported as unsupported below.
    if (type < DSP_TYPE_MIXER || type > DSP_TYPE_MAX)
        return ERR_INVALID_PARAM;
    // The mixer passes audio through; the effects are the kit's own.
    if (type != DSP_TYPE_MIXER && type != DSP_TYPE_LOWPASS && type != DSP_TYPE_HIGHPASS && type != DSP_TYPE_ECHO &&
        type != DSP_TYPE_DISTORTION && type != DSP_TYPE_CHORUS && type != DSP_TYPE_SFXREVERB)
        return ERR_UNSUPPORTED;
    Lock lock(s.lock);
    DSP* created = s.NewUnit(type);
    created->m_Impl->parameters = BuiltinDefaults(type);
    *dsp = created;
    return OK;
}

// Lets the unit's own callback clean up, ends the voices that play it, then deletes it and joins
// its neighbours. Units of voices and group heads are refused. The handle is gone on return.
RESULT DSP::release()
{
    System::Impl& s = *m_Impl->system;
    Lock lock(s.lock);
    if (m_Impl->kitOwned)
        return ERR_INVALID_PARAM;
    // The release callback runs on the caller's thread, with the mixer held off.
    if (m_Impl->description.release != nullptr)
        m_Impl->description.release(&m_Impl->state);
    // The source is cleared before the unit is deleted, so no voice keeps a pointer to it.
    for (Voice& v : s.voices)
        if (v.used && v.source == this)
            v.source = nullptr, v.finished = false, s.FinishVoice(int(&v - s.voices.data()));
    s.DeleteUnit(this);
    return OK;
}

// Makes target feed this unit. It is refused when this unit already feeds target, or is target, as
// the new edge would close a loop. Adding the same target twice gives two connections.
RESULT DSP::addInput(DSP* target, DSPConnection** connection)
{
    if (target == nullptr)
        return ERR_INVALID_PARAM;
    System::Impl& s = *m_Impl->system;
    Lock lock(s.lock);
    if (Reaches(target->m_Impl, m_Impl))
        return ERR_DSP_CONNECTION;
    Connect(this, target, 1.0f, connection);
    return OK;
}

// Cuts the edges to target in both directions, or all edges when target is null. Copies are
// walked, as Unlink edits the lists. The neighbours are not joined to each other; remove does
// that.
RESULT DSP::disconnectFrom(DSP* target)
{
    System::Impl& s = *m_Impl->system;
    Lock lock(s.lock);
    for (DSPConnection* c : std::vector<DSPConnection*>(m_Impl->inputs))
        if (target == nullptr || c->m_Input == target)
            Unlink(c);
    for (DSPConnection* c : std::vector<DSPConnection*>(m_Impl->outputs))
        if (target == nullptr || c->m_Output == target)
            Unlink(c);
    return OK;
}

RESULT DSP::disconnectAll(bool inputs, bool outputs)
{
    System::Impl& s = *m_Impl->system;
    Lock lock(s.lock);
    if (inputs)
        while (!m_Impl->inputs.empty())
            Unlink(m_Impl->inputs.back());
    if (outputs)
        while (!m_Impl->outputs.empty())
            Unlink(m_Impl->outputs.back());
    return OK;
}

// Takes the unit out of its chain and joins what was around it, as DeleteUnit does, but keeps the
// unit. With no edges left it can be given to ChannelGroup::addDSP again.
RESULT DSP::remove()
{
    System::Impl& s = *m_Impl->system;
    Lock lock(s.lock);
    if (m_Impl->kitOwned)
        return ERR_INVALID_PARAM;
    std::vector<DSPConnection*> ins = m_Impl->inputs, outs = m_Impl->outputs;
    for (DSPConnection* out : outs)
        for (DSPConnection* in : ins)
            Connect(out->m_Output, in->m_Input, in->m_Mix, nullptr);
    // If the unit was a group's entry, the next one takes over. For voices, A, B and head,
    // removing A makes B the entry.
    for (auto& g : s.groups)
        if (g->m_Impl->input == this)
            g->m_Impl->input = outs.empty() ? g->m_Impl->head : outs.front()->m_Output;
    s.Disconnect(m_Impl);
    return OK;
}

RESULT DSP::getNumInputs(int* count)
{
    if (count == nullptr)
        return ERR_INVALID_PARAM;
    Lock lock(m_Impl->system->lock);
    *count = int(m_Impl->inputs.size());
    return OK;
}

RESULT DSP::getNumOutputs(int* count)
{
    if (count == nullptr)
        return ERR_INVALID_PARAM;
    Lock lock(m_Impl->system->lock);
    *count = int(m_Impl->outputs.size());
    return OK;
}

// Either output may be null. The order is that in which the connections were made. The connection
// is only lent: it is deleted when the edge is cut, also when addDSP or remove rebuilds the edges
// around it.
RESULT DSP::getInput(int index, DSP** input, DSPConnection** connection)
{
    Lock lock(m_Impl->system->lock);
    if (index < 0 || size_t(index) >= m_Impl->inputs.size())
        return ERR_INVALID_PARAM;
    DSPConnection* c = m_Impl->inputs[size_t(index)];
    if (input != nullptr)
        *input = c->m_Input;
    if (connection != nullptr)
        *connection = c;
    return OK;
}

RESULT DSP::getOutput(int index, DSP** output, DSPConnection** connection)
{
    Lock lock(m_Impl->system->lock);
    if (index < 0 || size_t(index) >= m_Impl->outputs.size())
        return ERR_INVALID_PARAM;
    DSPConnection* c = m_Impl->outputs[size_t(index)];
    if (output != nullptr)
        *output = c->m_Output;
    if (connection != nullptr)
        *connection = c;
    return OK;
}

RESULT DSP::setActive(bool active)
{
    Lock lock(m_Impl->system->lock);
    m_Impl->active = active;
    return OK;
}

RESULT DSP::getActive(bool* active)
{
    if (active == nullptr)
        return ERR_INVALID_PARAM;
    Lock lock(m_Impl->system->lock);
    *active = m_Impl->active;
    return OK;
}

RESULT DSP::setBypass(bool bypass)
{
    Lock lock(m_Impl->system->lock);
    m_Impl->bypass = bypass;
    return OK;
}

RESULT DSP::getBypass(bool* bypass)
{
    if (bypass == nullptr)
        return ERR_INVALID_PARAM;
    Lock lock(m_Impl->system->lock);
    *bypass = m_Impl->bypass;
    return OK;
}

// The value is stored before the callback sees it, so it stays stored even when the callback
// returns an error. It is not compared with the range in the parameter's description. The callback
// runs under the system's lock.
RESULT DSP::setParameter(int index, float value)
{
    if (IsBad(value))
        return ERR_INVALID_FLOAT;
    Lock lock(m_Impl->system->lock);
    if (index < 0 || size_t(index) >= m_Impl->parameters.size())
        return ERR_INVALID_PARAM;
    m_Impl->parameters[size_t(index)] = value;
    if (m_Impl->description.setparameter != nullptr)
        return m_Impl->description.setparameter(&m_Impl->state, index, value);
    return OK;
}

// Starts from the stored value, then lets the unit's callback replace it and add a text. Without a
// callback the text is empty.
RESULT DSP::getParameter(int index, float* value, char* valuestr, int valuestrlen)
{
    if (value == nullptr)
        return ERR_INVALID_PARAM;
    Lock lock(m_Impl->system->lock);
    if (index < 0 || size_t(index) >= m_Impl->parameters.size())
        return ERR_INVALID_PARAM;
    *value = m_Impl->parameters[size_t(index)];
    if (valuestr != nullptr && valuestrlen > 0)
        valuestr[0] = 0;
    if (m_Impl->description.getparameter != nullptr)
    {
        // The callback is given no length, so it writes into this fixed buffer and not into the
        // caller's, which may be smaller. The text is ended by force and then cut to the caller's
        // size.
        char text[16] = {};
        const RESULT result = m_Impl->description.getparameter(&m_Impl->state, index, value, text);
        text[15] = 0;
        if (valuestr != nullptr && valuestrlen > 0)
        {
            std::strncpy(valuestr, text, size_t(valuestrlen) - 1);
            valuestr[valuestrlen - 1] = 0;
        }
        return result;
    }
    return OK;
}

// A unit without a reset callback reports success and nothing happens. The callback runs under the
// system's lock.
RESULT DSP::reset()
{
    Lock lock(m_Impl->system->lock);
    return m_Impl->description.reset != nullptr ? m_Impl->description.reset(&m_Impl->state) : OK;
}

RESULT DSP::getNumParameters(int* count)
{
    if (count == nullptr)
        return ERR_INVALID_PARAM;
    *count = int(m_Impl->parameters.size());
    return OK;
}

// Points into the array the creator supplied, not at a copy. Without such an array every index is
// refused, even if the unit has parameters.
RESULT DSP::getParameterInfo(int index, DSP_PARAMETERDESC** desc)
{
    if (desc == nullptr)
        return ERR_INVALID_PARAM;
    *desc = nullptr;
    const DSP_DESCRIPTION& description = m_Impl->description;
    if (description.paramdesc == nullptr || index < 0 || index >= description.numparameters)
        return ERR_INVALID_PARAM;
    *desc = &description.paramdesc[index];
    return OK;
}

RESULT DSP::setUserData(void* userdata)
{
    Lock lock(m_Impl->system->lock);
    m_Impl->userData = userdata;
    return OK;
}

RESULT DSP::getUserData(void** userdata)
{
    if (userdata == nullptr)
        return ERR_INVALID_PARAM;
    Lock lock(m_Impl->system->lock);
    *userdata = m_Impl->userData;
    return OK;
}

RESULT DSP::getSystemObject(System** system)
{
    if (system == nullptr)
        return ERR_INVALID_PARAM;
    *system = m_Impl->system->handle;
    return OK;
}

RESULT DSP::getType(int* type)
{
    if (type == nullptr)
        return ERR_INVALID_PARAM;
    *type = m_Impl->type;
    return OK;
}

// Each output may be null, but a name buffer has to hold at least 32 bytes: longer text is cut to
// 31 characters and its end. A name from the description comes first; without one a built-in unit
// is named by its type, and any other gives an empty string.
RESULT DSP::getInfo(char* name, unsigned int* version, int* channels)
{
    if (name != nullptr)
    {
        const char* text = m_Impl->description.name;
        if (text[0] == '\0')
        {
            switch (m_Impl->type)
            {
            case DSP_TYPE_MIXER:
                text = "Mixer";
                break;
            case DSP_TYPE_LOWPASS:
                text = "Lowpass";
                break;
            case DSP_TYPE_HIGHPASS:
                text = "Highpass";
                break;
            case DSP_TYPE_ECHO:
                text = "Echo";
                break;
            case DSP_TYPE_DISTORTION:
                text = "Distortion";
                break;
            case DSP_TYPE_CHORUS:
                text = "Chorus";
                break;
            case DSP_TYPE_SFXREVERB:
                text = "SFX Reverb";
                break;
            default:
                break;
            }
        }
        std::snprintf(name, 32, "%s", text);
    }
    if (version != nullptr)
        *version = m_Impl->description.version;
    if (channels != nullptr)
        *channels = m_Impl->description.channels;
    return OK;
}

// Negative values become 0 and there is no upper limit. A connection has no system of its own, so
// the lock is reached through the unit it feeds.
RESULT DSPConnection::setMix(float volume)
{
    if (IsBad(volume))
        return ERR_INVALID_FLOAT;
    Lock lock(m_Output->m_Impl->system->lock);
    m_Mix = std::max(volume, 0.0f);
    return OK;
}

RESULT DSPConnection::getMix(float* volume)
{
    if (volume == nullptr)
        return ERR_INVALID_PARAM;
    Lock lock(m_Output->m_Impl->system->lock);
    *volume = m_Mix;
    return OK;
}

RESULT DSPConnection::getInput(DSP** input)
{
    if (input == nullptr)
        return ERR_INVALID_PARAM;
    *input = m_Input;
    return OK;
}

RESULT DSPConnection::getOutput(DSP** output)
{
    if (output == nullptr)
        return ERR_INVALID_PARAM;
    *output = m_Output;
    return OK;
}

// ---------------------------------------------------------------------------
// Reverbs: their properties and placement are kept for the engine to read.

RESULT System::createReverb(Reverb** reverb)
{
    // The system's list owns the handle, while the Impl is held by a plain pointer that
    // Reverb::release deletes.
    if (reverb == nullptr)
        return ERR_INVALID_PARAM;
    if (!m_Impl->initialized)
        return ERR_UNINITIALIZED;
    Lock lock(m_Impl->lock);
    auto created = std::make_unique<Reverb>();
    created->m_Impl = new Reverb::Impl;
    created->m_Impl->system = m_Impl;
    created->m_Impl->handle = created.get();
    *reverb = created.get();
    m_Impl->reverbs.push_back(std::move(created));
    return OK;
}

// The system is fetched before the Impl is deleted, and the erase destroys this object, so nothing
// of it is used afterwards.
RESULT Reverb::release()
{
    System::Impl& s = *m_Impl->system;
    Lock lock(s.lock);
    Reverb* self = this;
    delete m_Impl;
    s.reverbs.erase(std::remove_if(s.reverbs.begin(), s.reverbs.end(),
                                   [self](const std::unique_ptr<Reverb>& r) { return r.get() == self; }),
                    s.reverbs.end());
    return OK;
}

RESULT Reverb::setActive(bool active)
{
    Lock lock(m_Impl->system->lock);
    m_Impl->active = active;
    return OK;
}

RESULT Reverb::getActive(bool* active)
{
    if (active == nullptr)
        return ERR_INVALID_PARAM;
    *active = m_Impl->active;
    return OK;
}

// Copies the whole structure under the lock; the values are stored as given, without a range
// check.
RESULT Reverb::setProperties(const REVERB_PROPERTIES* properties)
{
    if (properties == nullptr)
        return ERR_INVALID_PARAM;
    Lock lock(m_Impl->system->lock);
    m_Impl->properties = *properties;
    return OK;
}

RESULT Reverb::getProperties(REVERB_PROPERTIES* properties)
{
    if (properties == nullptr)
        return ERR_INVALID_PARAM;
    *properties = m_Impl->properties;
    return OK;
}

// A null position keeps the old one, while both distances are replaced on each call. All numbers
// are checked first, so a refused call changes nothing.
RESULT Reverb::set3DAttributes(const VECTOR* position, float mindistance, float maxdistance)
{
    if (IsBad(mindistance) || IsBad(maxdistance) ||
        (position != nullptr && (IsBad(position->x) || IsBad(position->y) || IsBad(position->z))))
        return ERR_INVALID_FLOAT;
    Lock lock(m_Impl->system->lock);
    if (position != nullptr)
        m_Impl->position = *position;
    m_Impl->minDistance = mindistance;
    m_Impl->maxDistance = maxdistance;
    return OK;
}

RESULT Reverb::get3DAttributes(VECTOR* position, float* mindistance, float* maxdistance)
{
    if (position != nullptr)
        *position = m_Impl->position;
    if (mindistance != nullptr)
        *mindistance = m_Impl->minDistance;
    if (maxdistance != nullptr)
        *maxdistance = m_Impl->maxDistance;
    return OK;
}
} // namespace FMOD

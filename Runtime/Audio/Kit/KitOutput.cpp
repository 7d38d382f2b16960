// Outputs: silent (real-time or not), the WAV writer and ALSA.
#include <alsa/asoundlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>

#include "Runtime/Audio/Kit/KitInternal.h"

namespace FMOD
{
namespace
{
// Discards its blocks. In real-time mode Write also sleeps, which makes it a clock for the mixer.
// AlsaOutput reuses it as its pacer.
class SilentOutput final : public Output
{
public:
    explicit SilentOutput(bool realTime) : m_RealTime(realTime) {}
    bool RealTime() const override { return m_RealTime; }
    RESULT Open(System::Impl& system, void*) override
    {
        m_Rate = system.sampleRate;
        // The first deadline counts from opening, so Open must run before the first paced Write.
        m_Next = std::chrono::steady_clock::now();
        return OK;
    }
    void Write(const float*, unsigned frames) override
    {
        if (!m_RealTime)
            return;
        // Paces the mixer thread at the output rate. The wait is measured
        // from now: a deadline more than a block ahead (the clock was stepped
        // back) starts again from now, so no wait is longer than its block.
        const std::chrono::microseconds block(int64_t(frames) * 1000000 / m_Rate);
        const auto now = std::chrono::steady_clock::now();
        // The deadline advances from the previous deadline, not from now, so time spent mixing is
        // taken off the sleep. When the mixer is late the deadline lies in the past, and Write
        // returns at once until it has caught up.
        m_Next += block;
        if (m_Next > now + block)
            m_Next = now + block;
        if (m_Next > now)
            std::this_thread::sleep_for(m_Next - now);
    }

private:
    bool m_RealTime;
    int m_Rate = 48000;
    std::chrono::steady_clock::time_point m_Next;
};

// Stores the low byte first whatever the host's byte order, as WAV header fields need: 0x12345678
// becomes 78 56 34 12.
void PutU32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

void PutU16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Writes the mixed blocks into a WAV file whose header always states the
// frames on disk; frame n of the file is DSP clock n. Every write is checked:
// the first that fails (a full disk, say) ends the writing, cuts the file to
// its last whole frame and leaves the header true to it.
class WavWriterOutput final : public Output
{
public:
    ~WavWriterOutput() override
    {
        if (m_File >= 0)
        {
            // Needs the descriptor still open, so it comes before close. A failed open leaves
            // m_File negative and both are skipped.
            WriteHeader();
            close(m_File);
        }
    }
    bool RealTime() const override { return false; }
    RESULT Open(System::Impl& system, void* extra) override
    {
        m_Path = extra != nullptr ? static_cast<const char*>(extra) : "kitoutput.wav";
        m_File = open(m_Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (m_File < 0)
        {
            Fail("cannot be opened");
            return ERR_FILE_NOT_FOUND;
        }
        // A mixer format other than float is written as 16-bit PCM.
        m_Float = system.outputFormat == SOUND_FORMAT_PCMFLOAT;
        m_Channels = system.outChannels;
        m_Rate = system.sampleRate;
        // Writing the header before any audio makes a file that never gets a block a valid, empty
        // WAV. If this fails the descriptor stays open for the destructor to close.
        return WriteHeader() ? OK : ERR_FILE_BAD;
    }
    void Write(const float* block, unsigned frames) override
    {
        // A recorded failure is final: later blocks are dropped, so the file never resumes after a
        // gap.
        if (m_File < 0 || !m_Failure.empty())
            return;
        const size_t values = size_t(frames) * unsigned(m_Channels);
        const void* bytes = block;
        size_t size = values * 4;
        if (!m_Float)
        {
            m_Pcm.resize(values);
            for (size_t i = 0; i < values; ++i)
            {
                // Full scale is 32768, so 0.5 becomes 16384 and -1.0 becomes -32768. 1.0 gives
                // 32768, one more than int16_t holds, so the clamp has to come before the cast.
                const float scaled = std::nearbyint(block[i] * 32768.0f);
                m_Pcm[i] = int16_t(scaled > 32767.0f ? 32767.0f : (scaled < -32768.0f ? -32768.0f : scaled));
            }
            bytes = m_Pcm.data();
            size = values * 2;
        }
        // The offset comes from m_DataBytes, not from the descriptor's position, so rewriting the
        // header at offset 0 between blocks does not disturb where audio goes.
        const size_t written = WriteAll(bytes, size, kHeaderBytes + m_DataBytes);
        m_DataBytes += written;
        if (written != size)
        {
            // Only whole frames count as on disk.
            m_DataBytes -= m_DataBytes % (size_t(m_Channels) * (m_Float ? 4 : 2));
            // If the cut itself fails, the header will claim no audio rather than a length the
            // file may not match.
            if (ftruncate(m_File, off_t(kHeaderBytes + m_DataBytes)) != 0)
                m_DataBytes = 0;
            Fail("cannot be written");
        }
        // Runs after a short write too, since the header must then state the reduced length.
        if (!WriteHeader() && m_Failure.empty())
            Fail("cannot be written");
    }
    const char* Failure() const override { return m_Failure.empty() ? nullptr : m_Failure.c_str(); }

private:
    static constexpr size_t kHeaderBytes = 44;

    void Fail(const char* what)
    {
        // Reads errno, so it must be called before anything else can change it.
        m_Failure = "the WAV file '" + m_Path + "' " + what + " (" + std::strerror(errno) + ")";
    }
    // Bytes written at the offset before the first failure.
    size_t WriteAll(const void* data, size_t size, uint64_t offset)
    {
        size_t done = 0;
        while (done < size)
        {
            // pwrite may take fewer bytes than asked, so the loop carries on from what is done. An
            // interrupted call is simply repeated.
            const ssize_t n = pwrite(m_File, static_cast<const char*>(data) + done, size - done, off_t(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
            {
                // A zero return sets no errno. Setting one here gives Fail a meaningful reason to
                // print.
                if (n == 0)
                    errno = ENOSPC;
                break;
            }
            done += size_t(n);
        }
        return done;
    }
    bool WriteHeader()
    {
        uint8_t header[kHeaderBytes];
        const uint16_t bits = m_Float ? 32 : 16;
        // Bytes per frame: 2 channels of 16 bits make 4, and at 48000 Hz the byte rate below is
        // 192000.
        const uint32_t blockAlign = uint32_t(m_Channels) * bits / 8;
        std::memcpy(header, "RIFF", 4);
        // The RIFF size leaves out its own 8-byte chunk head: 44 - 8 = 36 plus the data. 100
        // stereo float frames are 800 bytes, so 836 is stored here and 800 at offset 40.
        PutU32(header + 4, uint32_t(36 + m_DataBytes));
        std::memcpy(header + 8, "WAVEfmt ", 8);
        PutU32(header + 16, 16);
        // WAV format tags: 3 is IEEE float, 1 is integer PCM.
        PutU16(header + 20, m_Float ? 3 : 1);
        PutU16(header + 22, uint16_t(m_Channels));
        PutU32(header + 24, uint32_t(m_Rate));
        PutU32(header + 28, uint32_t(m_Rate) * blockAlign);
        PutU16(header + 32, uint16_t(blockAlign));
        PutU16(header + 34, bits);
        std::memcpy(header + 36, "data", 4);
        PutU32(header + 40, uint32_t(m_DataBytes));
        if (WriteAll(header, sizeof(header), 0) != sizeof(header))
        {
            Fail("cannot be written");
            return false;
        }
        return true;
    }

    std::string m_Path;
    int m_File = -1;
    bool m_Float = false;
    int m_Channels = 2;
    int m_Rate = 48000;
    uint64_t m_DataBytes = 0;
    // Conversion scratch kept between blocks, so a steady block size does not allocate again.
    std::vector<int16_t> m_Pcm;
    std::string m_Failure;
};

// Plays interleaved float blocks on an ALSA device. The blocking write is what paces the mixer,
// and m_Pacer takes over where the device does not wait. m_Pcm is either null or an open handle
// that the destructor closes.
class AlsaOutput final : public Output
{
public:
    ~AlsaOutput() override
    {
        if (m_Pcm != nullptr)
            snd_pcm_close(m_Pcm);
    }
    bool RealTime() const override { return true; }
    RESULT Open(System::Impl& system, void*) override
    {
        const std::vector<std::string>& names = system.PlaybackDrivers();
        const int count = int(names.size());
        // Used when the driver index is negative or past the list, or when the list is empty.
        const char* name = "default";
        if (system.driver > 0 && system.driver < count)
            name = names[size_t(system.driver)].c_str();
        else if (system.driver == 0 && count > 0)
            name = names[0].c_str();
        if (snd_pcm_open(&m_Pcm, name, SND_PCM_STREAM_PLAYBACK, 0) < 0)
        {
            m_Pcm = nullptr;
            return ERR_OUTPUT_INIT;
        }
        m_Channels = system.outChannels;
        // The mixer's whole buffer in microseconds: 4 buffers of 1024 frames at 48000 Hz give
        // 85333.
        const unsigned latency = unsigned(uint64_t(system.bufferLength) * unsigned(system.numBuffers) * 1000000u /
                                          unsigned(system.sampleRate));
        // The 1 before the latency lets ALSA resample in software, so a device without the mixer's
        // rate can still be opened.
        if (snd_pcm_set_params(m_Pcm, SND_PCM_FORMAT_FLOAT_LE, SND_PCM_ACCESS_RW_INTERLEAVED, unsigned(m_Channels),
                               unsigned(system.sampleRate), 1, latency) < 0)
        {
            // The handle is nulled after closing, or the destructor would close it a second time.
            snd_pcm_close(m_Pcm);
            m_Pcm = nullptr;
            return ERR_OUTPUT_FORMAT;
        }
        m_Pacer = SilentOutput(true);
        // Gives the pacer the output rate and a starting time.
        m_Pacer.Open(system, nullptr);
        return OK;
    }
    void Write(const float* block, unsigned frames) override
    {
        // The device was opened in blocking mode, so this waits until there is room for the block.
        snd_pcm_sframes_t written = snd_pcm_writei(m_Pcm, block, frames);
        if (written < 0)
            written = snd_pcm_recover(m_Pcm, int(written), 1);
        // A device that takes blocks without waiting (the "null" PCM) is
        // paced like the silent output.
        if (snd_pcm_type(m_Pcm) == SND_PCM_TYPE_NULL)
            m_Pacer.Write(block, frames);
    }

private:
    snd_pcm_t* m_Pcm = nullptr;
    int m_Channels = 2;
    SilentOutput m_Pacer{true};
};

// Fills names with up to capacity PCM names for one direction and returns how many. Failure to get
// the hints counts as an empty list.
int HintLister(char names[][256], int capacity, const char* wanted)
{
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) < 0 || hints == nullptr)
        return 0;
    int count = 0;
    for (void** hint = hints; *hint != nullptr && count < capacity; ++hint)
    {
        char* name = snd_device_name_get_hint(*hint, "NAME");
        char* direction = snd_device_name_get_hint(*hint, "IOID");
        // ALSA gives no IOID for a device that works both ways, so a null direction matches
        // playback and capture alike.
        if (name != nullptr && (direction == nullptr || std::strcmp(direction, wanted) == 0))
        {
            // strncpy adds no terminator to a name of 255 characters or more, so the last byte is
            // set by hand.
            std::strncpy(names[count], name, 255);
            names[count][255] = 0;
            ++count;
        }
        // The hint strings are allocated for the caller, and are freed whether or not the name was
        // taken.
        std::free(name);
        std::free(direction);
    }
    snd_device_name_free_hint(hints);
    return count;
}

// constinit guarantees initialization at compile time, so other static initializers can use the
// lister and its seam in any order.
constinit AlsaDriverLister s_AlsaDriverLister;
constinit Seam<DriverListerInterface> s_DriverListerSeam("Audio", "DriverListerInterface", SeamNeed::kOptional,
                                                         s_AlsaDriverLister);
} // namespace

std::unique_ptr<Output> CreateSilentOutput(bool realTime)
{
    return std::make_unique<SilentOutput>(realTime);
}

std::unique_ptr<Output> CreateWavWriterOutput()
{
    return std::make_unique<WavWriterOutput>();
}

std::unique_ptr<Output> CreateAlsaOutput()
{
    return std::make_unique<AlsaOutput>();
}

int AlsaDriverLister::ListPlaybackDrivers(char names[][256], int capacity)
{
    return HintLister(names, capacity, "Output");
}

int AlsaDriverLister::ListRecordDrivers(char names[][256], int capacity)
{
    return HintLister(names, capacity, "Input");
}

Seam<DriverListerInterface>& DriverListerSeam()
{
    return s_DriverListerSeam;
}

int ListDrivers(char names[][256], int capacity)
{
    return s_DriverListerSeam->ListPlaybackDrivers(names, capacity);
}

int ListRecordDrivers(char names[][256], int capacity)
{
    return s_DriverListerSeam->ListRecordDrivers(names, capacity);
}

// Lists the drivers once and keeps the result, so an index into it names the same device for the
// life of the system.
const std::vector<std::string>& System::Impl::PlaybackDrivers()
{
    if (!playbackDriversListed)
    {
        std::unique_ptr<char[][256]> names(new char[64][256]);
        const int count = ListDrivers(names.get(), 64);
        // A negative count from the lister is taken as an empty list.
        playbackDrivers.assign(names.get(), names.get() + std::max(count, 0));
        playbackDriversListed = true;
    }
    return playbackDrivers;
}

uint64_t DriverListHash(const std::vector<std::string>& names)
{
    // Mixing in the count makes a list that gains an empty name hash differently. Names are hashed
    // in order, so reordering normally changes the result too.
    uint64_t hash = 0xcbf29ce484222325ull ^ uint64_t(names.size());
    for (const std::string& name : names)
        for (const char c : name)
            hash = (hash ^ uint8_t(c)) * 0x100000001b3ull;
    return hash;
}

// The GUID depends on the name alone, so a device keeps it when its index changes. The name must
// be non-null and terminated.
GUID DriverGuidFromName(const char* name)
{
    // Two FNV-1a hashes of the name (different offsets) fill the 16 bytes.
    uint64_t a = 0xcbf29ce484222325ull, b = 0x84222325cbf29ce4ull;
    for (const char* p = name; *p != 0; ++p)
    {
        a = (a ^ uint8_t(*p)) * 0x100000001b3ull;
        b = (b ^ uint8_t(*p)) * 0x100000001b3ull;
    }
    GUID guid{};
    guid.Data1 = uint32_t(a);
    guid.Data2 = uint16_t(a >> 32);
    guid.Data3 = uint16_t(a >> 48);
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = uint8_t(b >> (8 * i));
    return guid;
}
} // namespace FMOD

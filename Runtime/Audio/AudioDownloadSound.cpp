// Sounds read from downloads as their bytes arrive: the kit opens the
// download's stream through these file callbacks.
#include <algorithm>
#include <cstring>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Foundation/Memory/LabelledObject.h"

namespace
{
// The kit file's read position in a download.
struct DownloadReadPosition
{
    uint32_t zero = 0;
    AudioDataStream* stream = nullptr;
    uint32_t position = 0;
    uint32_t size = 0;
};

// Holds a stream's lock for a scope.
class StreamLock
{
public:
    explicit StreamLock(AudioDataStream& stream) : m_Stream(stream) { m_Stream.Lock(); }
    ~StreamLock() { m_Stream.Unlock(); }
    StreamLock(const StreamLock&) = delete;
    StreamLock& operator=(const StreamLock&) = delete;

private:
    AudioDataStream& m_Stream;
};

FMOD::RESULT DownloadOpen(const char* name, int, unsigned int* filesize, void** handle, void** userdata)
{
    AudioDataStream* stream = reinterpret_cast<AudioDataStream*>(const_cast<char*>(name));
    if (stream == nullptr || handle == nullptr || userdata == nullptr)
        return FMOD::ERR_INVALID_PARAM;
    StreamLock lock(*stream);
    // The kit reads a file whole as it opens it, so it waits for the
    // whole download.
    if (stream->GetReceivedSize() == 0 || !stream->IsDownloadComplete())
        return FMOD::ERR_NOT_READY;
    DownloadReadPosition* record = NewLabelled<DownloadReadPosition>(kMemAudio);
    if (record == nullptr)
        return FMOD::ERR_MEMORY;
    record->stream = stream;
    record->size = stream->GetExpectedSize();
    if (filesize != nullptr)
        *filesize = record->size;
    *handle = stream;
    *userdata = record;
    return FMOD::OK;
}

FMOD::RESULT DownloadClose(void* handle, void* userdata)
{
    if (handle == nullptr)
        return FMOD::ERR_INVALID_PARAM;
    if (userdata != nullptr)
        DeleteLabelled(static_cast<DownloadReadPosition*>(userdata), kMemAudio);
    return FMOD::OK;
}

FMOD::RESULT DownloadRead(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void* userdata)
{
    DownloadReadPosition* record = static_cast<DownloadReadPosition*>(userdata);
    if (handle == nullptr || record == nullptr)
        return FMOD::ERR_INVALID_PARAM;
    AudioDataStream& stream = *static_cast<AudioDataStream*>(handle);
    StreamLock lock(stream);
    const uint32_t received = stream.GetReceivedSize();
    if (received < record->position)
        return FMOD::ERR_NOT_READY;
    const uint32_t count = std::min(received - record->position, sizebytes);
    if (count > 0)
        stream.CopyBytes(record->position, buffer, count);
    record->position += count;
    if (bytesread != nullptr)
        *bytesread = count;
    return count < sizebytes ? FMOD::ERR_FILE_EOF : FMOD::OK;
}

FMOD::RESULT DownloadSeek(void* handle, unsigned int pos, void* userdata)
{
    DownloadReadPosition* record = static_cast<DownloadReadPosition*>(userdata);
    if (handle == nullptr || record == nullptr)
        return FMOD::ERR_INVALID_PARAM;
    AudioDataStream& stream = *static_cast<AudioDataStream*>(handle);
    StreamLock lock(stream);
    if (pos > stream.GetReceivedSize() || pos > record->size)
        return FMOD::ERR_FILE_COULD_NOT_SEEK;
    record->position = pos;
    return FMOD::OK;
}
} // namespace

void AudioByteStream::Append(const uint8_t* bytes, size_t count)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    const size_t room = m_Expected > m_Bytes.size() ? m_Expected - m_Bytes.size() : 0;
    m_Bytes.insert(m_Bytes.end(), bytes, bytes + std::min(count, room));
}

bool AudioByteStream::IsDownloadComplete() const
{
    // The caller may hold the lock (the kit's open does).
    return m_Bytes.size() >= m_Expected;
}

SoundHandle::Instance* AudioManager::CreateSoundFromDownload(AudioDataStream* stream, int type, int format,
                                                             int frequency, int channels, bool streamed,
                                                             bool compressed, AudioClip* clip)
{
    if (m_FMODSystem == nullptr || stream == nullptr)
        return nullptr;
    FMOD::CREATESOUNDEXINFO exinfo{};
    exinfo.cbsize = int(sizeof(exinfo));
    exinfo.numchannels = channels;
    exinfo.defaultfrequency = frequency;
    exinfo.format = format;
    exinfo.decodebuffersize = 16384;
    exinfo.suggestedsoundtype = type;
    exinfo.useropen = &DownloadOpen;
    exinfo.userclose = &DownloadClose;
    exinfo.userread = &DownloadRead;
    exinfo.userseek = &DownloadSeek;
    // FMOD_LOOP_OFF | FMOD_3D | FMOD_SOFTWARE, with MPEG search or no tags,
    // as a stream, a compressed sample or a sample, raw for raw data.
    unsigned mode = 0x51u | (type == FMOD::SOUND_TYPE_MPEG ? 0x8000u : 0x2000000u);
    mode |= streamed ? 0x80u : (compressed ? 0x200u : 0x100u);
    if (type == FMOD::SOUND_TYPE_RAW)
        mode |= 0x1000u;
    SoundHandle::Instance* instance = nullptr;
    const FMOD::RESULT result =
        CreateFMODSound(&instance, reinterpret_cast<const char*>(stream), mode, clip, 0, 0, &exinfo);
    if (result != FMOD::OK)
    {
        m_LastErrorString = (FMOD::ErrorString)(result);
        m_LastFMODErrorResult = int(result);
        return nullptr;
    }
    return instance;
}

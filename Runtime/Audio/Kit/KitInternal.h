// The kit's objects behind the public handles.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Audio/Kit/Kit.h"
#include "Runtime/Audio/Kit/KitMemory.h"

namespace FMOD
{
constexpr int kMaxOutputChannels = 8;
constexpr int kMaxInputChannels = 8;
// Frames over which a volume change ramps.
constexpr unsigned kVolumeRampFrames = 64;

struct Sound::Impl
{
    System::Impl* system = nullptr;
    Sound* handle = nullptr;
    unsigned mode = 0;
    int type = SOUND_TYPE_UNKNOWN;
    int format = SOUND_FORMAT_NONE;
    // A compressed sample of compressed data reports its data's format (it
    // is mixed from PCM all the same).
    bool compressedSample = false;
    int channels = 0;
    int frequency = 0;
    SampleBytes data;    // the whole sample; empty for a stream
    uint64_t frames = 0; // sample frames (for a user stream: its stated length)
    float defaultFrequency = 0, defaultVolume = 1, defaultPan = 0;
    int defaultPriority = 128;
    uint64_t loopStart = 0, loopEnd = 0; // loopEnd is inclusive
    // Set by the engine after creation while the stream thread may already read it.
    std::atomic<void*> userData{nullptr};
    int openState = OPENSTATE_READY;
    // Lock: the region is copied out and written back by unlock.
    bool locked = false;
    uint64_t lockOffset = 0;
    std::vector<uint8_t> lockBuffer;

    // A user stream, read by the stream thread into a ring of frames.
    bool userStream = false;
    SOUND_PCMREADCALLBACK pcmRead = nullptr;
    SOUND_PCMSETPOSCALLBACK pcmSetPosition = nullptr;
    unsigned decodeFrames = 0;
    bool unbounded = false;
    std::mutex ringMutex;
    std::condition_variable ringChanged;
    StreamBytes ring;
    uint64_t ringRead = 0, ringWrite = 0; // bytes, growing
    bool readFailed = false;
    int playingVoice = -1; // a stream feeds one voice at a time

    unsigned FrameBytes() const { return BytesPerValue(format) * unsigned(channels); }
};

struct DSP::Impl
{
    System::Impl* system = nullptr;
    DSP* handle = nullptr;
    int type = DSP_TYPE_UNKNOWN;
    DSP_DESCRIPTION description{};
    DSP_STATE state{};
    void* userData = nullptr;
    bool active = true;
    bool bypass = false;
    std::vector<DSPConnection*> inputs;
    std::vector<DSPConnection*> outputs;
    std::vector<float> parameters;
    DspBuffer buffer; // the last block's output
    DspBuffer scratch;
    uint64_t lastTick = 0;
    bool inProgress = false;
    int voice = -1;                          // a voice's own unit
    ChannelGroup::Impl* groupHead = nullptr; // a group's head unit
    bool kitOwned = false;                   // heads and voice units are released by the kit
    // Built-in effects: filter history per channel, the echo's delay line.
    std::vector<double> history;
    std::vector<float> delayLine;
    size_t delayPosition = 0;
    // The chorus's modulation phase; the reverb's comb and all-pass lines
    // with their positions and damping state, made for one rate.
    double phase = 0.0;
    std::vector<std::vector<float>> lines;
    std::vector<size_t> linePositions;
    std::vector<float> damping;
    int preparedRate = 0;
};

// The built-in effect of a unit's type on one block (in place); types
// without an effect of their own pass the block on.
void ProcessBuiltinEffect(DSP::Impl& unit, float* block, unsigned frames, int channels, int sampleRate);
// Default parameters of a built-in type.
std::vector<float> BuiltinDefaults(int type);

struct ChannelGroup::Impl
{
    System::Impl* system = nullptr;
    ChannelGroup* handle = nullptr;
    std::string name;
    DSP* head = nullptr;
    DSP* input = nullptr; // where voices and child groups connect
    ChannelGroup::Impl* parent = nullptr;
    std::vector<ChannelGroup*> children;
    float volume = 1, pitch = 1, audibility = 1;
    bool mute = false, paused = false;
    void* userData = nullptr;
    DspBuffer lastBlock;
    bool master = false;
};

struct Reverb::Impl
{
    System::Impl* system = nullptr;
    Reverb* handle = nullptr;
    bool active = false;
    REVERB_PROPERTIES properties{};
    VECTOR position{0, 0, 0};
    float minDistance = 0, maxDistance = 0;
};

struct Voice
{
    uint32_t generation = 1;
    bool used = false;
    bool finished = false; // ended; its end callback is still to run
    Sound::Impl* sound = nullptr;
    DSP* source = nullptr; // playDSP
    DSP* unit = nullptr;   // the voice's own unit
    ChannelGroup::Impl* group = nullptr;
    double position = 0; // frames, with the fraction
    float frequency = 0, volume = 1, pan = 0;
    bool mute = false, paused = false;
    int priority = 128;
    unsigned mode = 0;
    int loopCount = -1;
    bool hasStart = false, hasEnd = false, hasPause = false;
    uint64_t startClock = 0, endClock = 0, pauseClock = 0;
    CHANNEL_CALLBACK callback = nullptr;
    void* userData = nullptr;
    VECTOR position3D{0, 0, 0}, velocity3D{0, 0, 0};
    float minDistance = 1, maxDistance = 10000, panLevel = 1, dopplerLevel = 1;
    float rolloff = 1; // the engine's rolloff gain, refreshed by update
    VECTOR coneOrientation{0, 0, 1};
    float coneInside = 360, coneOutside = 360, coneOutsideVolume = 1;
    float spread = 0; // degrees
    REVERB_CHANNELPROPERTIES reverb{0, 0, 0, nullptr};
    bool isVirtual = false;
    bool mixedOnce = false;
    float gains[kMaxInputChannels][kMaxOutputChannels]{};
    float rampFrom[kMaxInputChannels][kMaxOutputChannels]{};
    unsigned rampLeft = 0;
    // A user stream's frames taken from its ring, as floats.
    std::vector<float> window;
    uint64_t streamConsumed = 0;
};

struct Output;

// One recording: a capture device read by its record thread into a sample.
struct Recording
{
    int driver = 0;
    Sound::Impl* sound = nullptr;
    bool loop = false;
    void* pcm = nullptr; // the ALSA capture handle
    std::thread thread;
    std::atomic<bool> stop{false};
    std::atomic<bool> running{false};
    std::atomic<uint64_t> position{0};
};

struct PendingCallback
{
    uint32_t handle;
    int type;
};

struct System::Impl
{
    System* handle = nullptr;
    std::recursive_mutex lock; // the graph, voices and sounds
    int outputType = OUTPUTTYPE_AUTODETECT;
    int driver = 0;
    int speakerMode = SPEAKERMODE_STEREO;
    int sampleRate = 48000;
    int outputFormat = SOUND_FORMAT_PCM16;
    unsigned bufferLength = 1024;
    int numBuffers = 4;
    int softwareChannels = 64;
    int maxChannels = 0;
    bool initialized = false;
    int outChannels = 2;
    FILE_OPENCALLBACK fileOpen = nullptr;
    FILE_CLOSECALLBACK fileClose = nullptr;
    FILE_READCALLBACK fileRead = nullptr;
    FILE_SEEKCALLBACK fileSeek = nullptr;
    SYSTEM_CALLBACK systemCallback = nullptr;
    CB_3D_ROLLOFFCALLBACK rolloffCallback = nullptr;
    VECTOR listenerPosition{0, 0, 0};
    VECTOR listenerForward{0, 0, 1}, listenerUp{0, 1, 0};
    void* userData = nullptr;
    std::atomic<uint64_t> clock{0};
    uint64_t tick = 0;
    std::vector<Voice> voices;
    std::vector<PendingCallback> pending;
    std::vector<std::unique_ptr<Sound>> sounds;
    std::vector<std::unique_ptr<ChannelGroup>> groups;
    std::vector<std::unique_ptr<DSP>> dsps;
    std::vector<std::unique_ptr<Reverb>> reverbs;
    ChannelGroup* master = nullptr;
    std::unique_ptr<Output> output;
    // Why the output could not be opened or written; empty while it works.
    std::string outputFailure;
    DspBuffer outputBlock;
    // The mixer thread of a real-time output.
    std::thread mixer;
    std::atomic<bool> stopMixer{false};
    // The stream thread of user streams.
    std::thread streamer;
    std::mutex streamMutex;
    std::condition_variable streamWake;
    std::vector<Sound::Impl*> streams;
    bool stopStreamer = false;
    // Recordings by record driver, and the driver list the system started with.
    std::vector<std::unique_ptr<Recording>> recordings;
    uint64_t driverListHash = 0;
    unsigned updatesSinceDriverPoll = 0;
    // The playback driver names as last listed. A listing reads ALSA's whole
    // configuration, so the calls of a start (the driver count, the output's
    // open, the list hash, the choice's log line) share one; the list is read
    // anew after a close and with the device-list poll, about once a second
    // of updates.
    std::vector<std::string> playbackDrivers;
    bool playbackDriversListed = false;
    const std::vector<std::string>& PlaybackDrivers();

    ~Impl();

    bool RealTime() const;
    void MixBlock();
    void ProcessUnit(DSP::Impl* unit);
    void RenderVoice(int index, float* out, unsigned frames);
    void SelectVirtualVoices();
    // Where a 3D voice sits for the listener: its azimuth (radians, 0
    // ahead, positive to the right), the part of its direction in the
    // listener's horizontal plane, and its cone gain.
    struct Placement
    {
        float azimuth = 0.0f;
        float horizontal = 0.0f;
        float cone = 1.0f;
    };
    Placement PlaceVoice(const Voice& voice) const;
    // The rolloff, direction and cone of every 3D voice, for the next block.
    void Place3DVoices();
    // The 3D reverbs heard at the listener: one room unit (the blend of the
    // reverbs by the listener's distance to each) fed by the voices' reverb
    // sends and added to the master's block.
    void BlendReverbs();
    bool MixReverb(DspBuffer& block); // false when the unit is idle
    void RenderVoiceAndSend(int index, float* out, unsigned frames);
    bool SendsToReverb(const Voice& voice) const;
    DSP* reverbUnit = nullptr;
    std::vector<float> reverbSend;
    std::vector<float> voiceScratch;
    bool reverbHeard = false;   // this block: some 3D reverb reaches the listener
    bool reverbRunning = false; // the room unit runs (it rings on after the reverbs go)
    void TargetGains(const Voice& voice, float gains[kMaxInputChannels][kMaxOutputChannels]) const;
    void ApplyVoiceGains(Voice& voice);
    void FinishVoice(int index);
    void FreeVoice(int index);
    Voice* Find(uint32_t handle);
    DSP* NewUnit(int type);
    void DeleteUnit(DSP* dsp);
    void Disconnect(DSP::Impl* unit);
    void StartStreamer();
    void StopStreamer();
    void StreamLoop();
    bool PullStream(Voice& voice, size_t framesWanted);
};

// An output: takes each mixed block of interleaved floats.
struct Output
{
    virtual ~Output() = default;
    virtual bool RealTime() const = 0;
    virtual RESULT Open(System::Impl& system, void* extra) = 0;
    virtual void Write(const float* block, unsigned frames) = 0;
    // Why the output failed (a file that cannot be opened or written), or
    // null while it works.
    virtual const char* Failure() const { return nullptr; }
};

std::unique_ptr<Output> CreateSilentOutput(bool realTime);
std::unique_ptr<Output> CreateWavWriterOutput();
std::unique_ptr<Output> CreateAlsaOutput();
// The driver names of the current listers.
int ListDrivers(char names[][256], int capacity);
int ListRecordDrivers(char names[][256], int capacity);
uint64_t DriverListHash(const std::vector<std::string>& names);
// Stops and forgets every recording of a system.
void StopRecordings(System::Impl& system);
void StopRecordingsInto(System::Impl& system, Sound::Impl* sound);
} // namespace FMOD

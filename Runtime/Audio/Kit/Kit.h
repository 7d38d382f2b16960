// The audio kit: a software mixer with the system, sound, channel, channel
// group, DSP, connection and reverb operations the audio layer calls.
//
// Threads: the engine calls every operation on the main thread (sounds may
// also be created on the loading thread). The kit runs a mixer thread for
// real-time outputs (DSP callbacks run there, under the graph lock), a stream
// thread for user PCM streams (PCM read callbacks run there), and runs the
// channel, system and rolloff callbacks inside System::update. With a
// non-real-time output nothing is mixed in the background: each update mixes
// one block on the caller's thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Registry/Seam.h"

namespace FMOD
{
// Result codes. 0 is success.
enum RESULT : int
{
    OK = 0,
    ERR_ALREADY_LOCKED = 1,
    ERR_BAD_COMMAND = 2,
    ERR_CHANNEL_ALLOC = 10,
    ERR_CHANNEL_STOLEN = 11,
    ERR_DSP_CONNECTION = 14,
    ERR_DSP_FORMAT = 15,
    ERR_DSP_NOT_FOUND = 16,
    ERR_DSP_RUNNING = 17,
    ERR_DSP_TOO_MANY_CONNECTIONS = 18,
    ERR_FILE_BAD = 19,
    ERR_FILE_COULD_NOT_SEEK = 20,
    ERR_FILE_DISK_EJECTED = 21,
    ERR_FILE_EOF = 22,
    ERR_FILE_NOT_FOUND = 23,
    ERR_FILE_UNWANTED = 24,
    ERR_FORMAT = 25,
    ERR_INITIALIZATION = 31,
    ERR_INITIALIZED = 32,
    ERR_INTERNAL = 33,
    ERR_INVALID_ADDRESS = 34,
    ERR_INVALID_FLOAT = 35,
    ERR_INVALID_HANDLE = 36,
    ERR_INVALID_PARAM = 37,
    ERR_INVALID_POSITION = 38,
    ERR_INVALID_SPEAKER = 39,
    ERR_MEMORY = 43,
    ERR_NEEDS_3D = 47,
    ERR_NOT_READY = 54,
    ERR_OUTPUT_ALLOCATED = 55,
    ERR_OUTPUT_CREATE_BUFFER = 56,
    ERR_OUTPUT_DRIVER_CALL = 57,
    ERR_OUTPUT_ENUMERATION = 58,
    ERR_OUTPUT_FORMAT = 59,
    ERR_OUTPUT_INIT = 60,
    ERR_RECORD = 70,
    ERR_REVERB_INSTANCE = 71,
    ERR_SUBSOUNDS = 75,
    ERR_TOO_MANY_CHANNELS = 77,
    ERR_UNIMPLEMENTED = 78,
    ERR_UNINITIALIZED = 79,
    ERR_UNSUPPORTED = 80,
};

// The kit's error text for a result (every code has one; unknown codes too).
const char* ErrorString(int result);

// Mode bits of createSound.
enum : unsigned
{
    MODE_DEFAULT = 0x0,
    LOOP_OFF = 0x1,
    LOOP_NORMAL = 0x2,
    LOOP_BIDI = 0x4,
    MODE_2D = 0x8,
    MODE_3D = 0x10,
    HARDWARE = 0x20,
    SOFTWARE = 0x40,
    CREATESTREAM = 0x80,
    CREATESAMPLE = 0x100,
    CREATECOMPRESSEDSAMPLE = 0x200,
    OPENUSER = 0x400,
    OPENMEMORY = 0x800,
    OPENRAW = 0x1000,
    ACCURATETIME = 0x4000,
    MPEGSEARCH = 0x8000,
    NONBLOCKING = 0x10000,
    IGNORETAGS = 0x2000000,
};

// Sample formats.
enum SOUND_FORMAT : int
{
    SOUND_FORMAT_NONE = 0,
    SOUND_FORMAT_PCM8 = 1,
    SOUND_FORMAT_PCM16 = 2,
    SOUND_FORMAT_PCM24 = 3,
    SOUND_FORMAT_PCM32 = 4,
    SOUND_FORMAT_PCMFLOAT = 5,
    // What a compressed sample (CREATECOMPRESSEDSAMPLE) of such data reports.
    SOUND_FORMAT_MPEG = 10,
    SOUND_FORMAT_VORBIS = 15,
};
// Bytes of one value of a PCM format (0 for none).
unsigned BytesPerValue(int format);

// Sound types (from the IT type on, one higher than the usual numbering).
enum SOUND_TYPE : int
{
    SOUND_TYPE_UNKNOWN = 0,
    SOUND_TYPE_AIFF = 1,
    SOUND_TYPE_FSB = 7,
    SOUND_TYPE_IT = 10,
    SOUND_TYPE_MIDI = 11,
    SOUND_TYPE_MOD = 12,
    SOUND_TYPE_MPEG = 13,
    SOUND_TYPE_OGGVORBIS = 14,
    SOUND_TYPE_PLAYLIST = 15,
    SOUND_TYPE_RAW = 16,
    SOUND_TYPE_S3M = 17,
    SOUND_TYPE_USER = 19,
    SOUND_TYPE_WAV = 20,
    SOUND_TYPE_XM = 21,
};

enum TIMEUNIT : unsigned
{
    TIMEUNIT_MS = 1,
    TIMEUNIT_PCM = 2,
    TIMEUNIT_PCMBYTES = 4,
    TIMEUNIT_RAWBYTES = 8,
};

enum DELAYTYPE : int
{
    DELAYTYPE_END_MS = 0,
    DELAYTYPE_DSPCLOCK_START = 1,
    DELAYTYPE_DSPCLOCK_END = 2,
    DELAYTYPE_DSPCLOCK_PAUSE = 3,
};

enum OPENSTATE : int
{
    OPENSTATE_READY = 0,
    OPENSTATE_LOADING = 1,
    OPENSTATE_ERROR = 2,
};

// Output types. Autodetect opens ALSA and falls back to the silent real-time
// output; the non-real-time outputs mix one block per System::update.
enum OUTPUTTYPE : int
{
    OUTPUTTYPE_AUTODETECT = 0,
    OUTPUTTYPE_NOSOUND = 2,
    OUTPUTTYPE_WAVWRITER_NRT = 5,
    OUTPUTTYPE_NOSOUND_NRT = 4,
    OUTPUTTYPE_ALSA = 13,
};

enum SPEAKERMODE : int
{
    SPEAKERMODE_RAW = 0,
    SPEAKERMODE_MONO = 1,
    SPEAKERMODE_STEREO = 2,
    SPEAKERMODE_QUAD = 3,
    SPEAKERMODE_SURROUND = 4,
    SPEAKERMODE_5POINT1 = 5,
    SPEAKERMODE_7POINT1 = 6,
    SPEAKERMODE_PROLOGIC = 7,
};
// Output channels of a speaker mode (0 for an unknown mode).
int SpeakerModeChannels(int mode);

// Channel callback types.
enum CHANNEL_CALLBACKTYPE : int
{
    CHANNEL_CALLBACKTYPE_END = 0,
    CHANNEL_CALLBACKTYPE_VIRTUALVOICE = 1,
};

// System callback types.
enum SYSTEM_CALLBACKTYPE : int
{
    SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED = 0,
};

// Built-in DSP types of createDSPByType: the mixer unit and a few plain
// effects (chorus and SFX reverb included); the other numbers answer
// ERR_UNSUPPORTED.
enum DSP_TYPE : int
{
    DSP_TYPE_UNKNOWN = 0,
    DSP_TYPE_MIXER = 1,
    DSP_TYPE_LOWPASS = 3,
    DSP_TYPE_HIGHPASS = 5,
    DSP_TYPE_ECHO = 6,
    DSP_TYPE_DISTORTION = 8,
    DSP_TYPE_CHORUS = 12,
    DSP_TYPE_SFXREVERB = 17,
    DSP_TYPE_MAX = 999,
};

enum DSP_FFT_WINDOW : int
{
    DSP_FFT_WINDOW_RECT = 0,
    DSP_FFT_WINDOW_TRIANGLE = 1,
    DSP_FFT_WINDOW_HAMMING = 2,
    DSP_FFT_WINDOW_HANNING = 3,
    DSP_FFT_WINDOW_BLACKMAN = 4,
    DSP_FFT_WINDOW_BLACKMANHARRIS = 5,
};

// Channel index of playSound: a free channel, or reuse the given one.
enum CHANNELINDEX : int
{
    CHANNEL_FREE = -1,
    CHANNEL_REUSE = -2,
};

struct VECTOR
{
    float x, y, z;
};

struct GUID
{
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};

class System;
class Sound;
class Channel;
class ChannelGroup;
class DSP;
class DSPConnection;
class Reverb;
struct DSP_STATE;

using CHANNEL_CALLBACK = RESULT (*)(Channel* channel, int type, void* commanddata1, void* commanddata2);
using SYSTEM_CALLBACK = RESULT (*)(System* system, int type, void* commanddata1, void* commanddata2);
// The engine's rolloff: the linear gain for a 3D channel at a distance.
using CB_3D_ROLLOFFCALLBACK = float (*)(Channel* channel, float distance);
using SOUND_PCMREADCALLBACK = RESULT (*)(Sound* sound, void* data, unsigned int datalen);
using SOUND_PCMSETPOSCALLBACK = RESULT (*)(Sound* sound, int subsound, unsigned int position, unsigned postype);
using FILE_OPENCALLBACK = RESULT (*)(const char* name, int unicode, unsigned int* filesize, void** handle,
                                     void** userdata);
using FILE_CLOSECALLBACK = RESULT (*)(void* handle, void* userdata);
using FILE_READCALLBACK = RESULT (*)(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread,
                                     void* userdata);
using FILE_SEEKCALLBACK = RESULT (*)(void* handle, unsigned int pos, void* userdata);

// State handed to DSP callbacks.
struct DSP_STATE
{
    DSP* instance;
    void* plugindata;
};

// The read callback gets interleaved input and writes interleaved output
// of the same channel count (`outchannels` == `inchannels`).
using DSP_READCALLBACK = RESULT (*)(DSP_STATE* state, float* inbuffer, float* outbuffer, unsigned int length,
                                    int inchannels, int outchannels);
using DSP_CREATECALLBACK = RESULT (*)(DSP_STATE* state);
using DSP_RELEASECALLBACK = RESULT (*)(DSP_STATE* state);
using DSP_SETPARAMCALLBACK = RESULT (*)(DSP_STATE* state, int index, float value);
// valuestr, when not null, takes a text of at most 15 characters.
using DSP_GETPARAMCALLBACK = RESULT (*)(DSP_STATE* state, int index, float* value, char* valuestr);
using DSP_RESETCALLBACK = RESULT (*)(DSP_STATE* state);
using DSP_SETPOSITIONCALLBACK = RESULT (*)(DSP_STATE* state, unsigned int position);

// One parameter of a DSP description: its range and default, name, unit
// label and a description text.
struct DSP_PARAMETERDESC
{
    float min;
    float max;
    float defaultval;
    char name[16];
    char label[16];
    const char* description;
};

struct DSP_DESCRIPTION
{
    char name[32];
    unsigned int version;
    int channels; // 0: the channel count of the input
    DSP_CREATECALLBACK create;
    DSP_RELEASECALLBACK release;
    DSP_READCALLBACK read;
    DSP_SETPARAMCALLBACK setparameter;
    DSP_GETPARAMCALLBACK getparameter;
    DSP_RESETCALLBACK reset;
    DSP_SETPOSITIONCALLBACK setposition;
    int numparameters;
    // numparameters entries, or null; the caller keeps them alive while
    // units made from the description exist.
    DSP_PARAMETERDESC* paramdesc;
    void* userdata;
};

// Extra information of createSound. Offsets and lengths are 64-bit.
struct CREATESOUNDEXINFO
{
    int cbsize;      // sizeof(CREATESOUNDEXINFO)
    uint64_t length; // bytes to read (0: to the end); user sounds: the sample's bytes
    uint64_t fileoffset;
    int numchannels;
    int defaultfrequency;
    int format;
    unsigned int decodebuffersize; // frames of a user stream's read block
    int suggestedsoundtype;
    SOUND_PCMREADCALLBACK pcmreadcallback;
    SOUND_PCMSETPOSCALLBACK pcmsetposcallback;
    FILE_OPENCALLBACK useropen;
    FILE_CLOSECALLBACK userclose;
    FILE_READCALLBACK userread;
    FILE_SEEKCALLBACK userseek;
    void* userdata;
};

struct REVERB_PROPERTIES
{
    int Instance;
    int Environment;
    float EnvDiffusion;
    int Room;
    int RoomHF;
    int RoomLF;
    float DecayTime;
    float DecayHFRatio;
    float DecayLFRatio;
    int Reflections;
    float ReflectionsDelay;
    int Reverb;
    float ReverbDelay;
    float ModulationTime;
    float ModulationDepth;
    float HFReference;
    float LFReference;
    float Diffusion;
    float Density;
    unsigned int Flags;
};

struct REVERB_CHANNELPROPERTIES
{
    int Direct;
    int Room;
    unsigned int Flags;
    DSP* ConnectionPoint;
};

// A handle to a voice. It carries the slot's generation: once the voice has
// ended or been stopped, every operation answers ERR_INVALID_HANDLE.
class Channel
{
public:
    Channel() = default;

    RESULT stop();
    RESULT setPaused(bool paused);
    RESULT getPaused(bool* paused);
    RESULT setVolume(float volume);
    RESULT getVolume(float* volume);
    RESULT setFrequency(float frequency);
    RESULT getFrequency(float* frequency);
    RESULT setPan(float pan);
    RESULT getPan(float* pan);
    RESULT setMute(bool mute);
    RESULT setPriority(int priority);
    RESULT getPriority(int* priority);
    RESULT setPosition(unsigned int position, unsigned postype);
    RESULT getPosition(unsigned int* position, unsigned postype);
    RESULT setDelay(int delaytype, unsigned int delayhi, unsigned int delaylo);
    RESULT getDelay(int delaytype, unsigned int* delayhi, unsigned int* delaylo);
    RESULT setLoopCount(int loopcount);
    RESULT setMode(unsigned mode);
    RESULT getMode(unsigned* mode);
    RESULT setChannelGroup(ChannelGroup* group);
    RESULT getChannelGroup(ChannelGroup** group);
    RESULT setCallback(CHANNEL_CALLBACK callback);
    RESULT setUserData(void* userdata);
    RESULT getUserData(void** userdata);
    RESULT set3DAttributes(const VECTOR* pos, const VECTOR* vel);
    RESULT set3DMinMaxDistance(float mindistance, float maxdistance);
    RESULT set3DPanLevel(float level);
    RESULT set3DDopplerLevel(float level);
    // The voice's cone (world-space orientation; full angles in degrees):
    // inside the inside angle it is heard at full level, outside the outside
    // angle at outsidevolume, linearly between. A zero orientation or an
    // inside angle of 360 means no cone.
    RESULT set3DConeOrientation(const VECTOR* orientation);
    RESULT get3DConeOrientation(VECTOR* orientation);
    RESULT set3DConeSettings(float insideconeangle, float outsideconeangle, float outsidevolume);
    RESULT get3DConeSettings(float* insideconeangle, float* outsideconeangle, float* outsidevolume);
    // The angle (0 to 360 degrees) over which the voice's channels are
    // spread around its direction from the listener.
    RESULT set3DSpread(float angle);
    RESULT get3DSpread(float* angle);
    RESULT setReverbProperties(const REVERB_CHANNELPROPERTIES* prop);
    RESULT getReverbProperties(REVERB_CHANNELPROPERTIES* prop);
    RESULT isPlaying(bool* isplaying);
    RESULT isVirtual(bool* isvirtual);
    RESULT getCurrentSound(Sound** sound);
    RESULT getSystemObject(System** system);
    RESULT getIndex(int* index);
    // The DSP that carries this voice's signal.
    RESULT getDSPHead(DSP** dsp);

    bool operator==(const Channel& other) const { return m_System == other.m_System && m_Handle == other.m_Handle; }

    System* m_System = nullptr;
    uint32_t m_Handle = 0; // slot index in the low 16 bits, generation above
};

class Sound
{
public:
    RESULT release();
    RESULT getLength(unsigned int* length, unsigned lengthtype);
    RESULT getFormat(int* type, int* format, int* channels, int* bits);
    RESULT getDefaults(float* frequency, float* volume, float* pan, int* priority);
    RESULT getMode(unsigned* mode);
    RESULT setMode(unsigned mode);
    RESULT getOpenState(int* openstate, unsigned int* percentbuffered, bool* starving);
    RESULT getNumSubSounds(int* numsubsounds);
    RESULT getSubSound(int index, Sound** subsound);
    RESULT setLoopPoints(unsigned int loopstart, unsigned loopstarttype, unsigned int loopend, unsigned loopendtype);
    // Locks a byte region of a sample. A region running past the end comes in
    // two parts, the second continuing at the sample's start.
    RESULT lock(uint64_t offset, uint64_t length, void** ptr1, void** ptr2, unsigned int* len1, unsigned int* len2);
    RESULT unlock(void* ptr1, void* ptr2, unsigned int len1, unsigned int len2);
    RESULT setUserData(void* userdata);
    RESULT getUserData(void** userdata);
    RESULT getSystemObject(System** system);

    struct Impl;
    Impl* m_Impl = nullptr;
};

class DSPConnection
{
public:
    RESULT setMix(float volume);
    RESULT getMix(float* volume);
    RESULT getInput(DSP** input);
    RESULT getOutput(DSP** output);

    DSP* m_Input = nullptr;
    DSP* m_Output = nullptr;
    float m_Mix = 1.0f; // read on the mixer thread under the graph lock
};

class DSP
{
public:
    RESULT release();
    RESULT addInput(DSP* target, DSPConnection** connection);
    RESULT disconnectAll(bool inputs, bool outputs);
    RESULT remove();
    RESULT getNumInputs(int* count);
    RESULT getNumOutputs(int* count);
    RESULT getInput(int index, DSP** input, DSPConnection** connection);
    RESULT getOutput(int index, DSP** output, DSPConnection** connection);
    RESULT setActive(bool active);
    RESULT getActive(bool* active);
    RESULT setBypass(bool bypass);
    RESULT getBypass(bool* bypass);
    RESULT setParameter(int index, float value);
    RESULT getParameter(int index, float* value, char* valuestr = nullptr, int valuestrlen = 0);
    RESULT reset();
    RESULT getNumParameters(int* count);
    // The description of a parameter of a unit made from a description that
    // lists them (ERR_INVALID_PARAM otherwise).
    RESULT getParameterInfo(int index, DSP_PARAMETERDESC** desc);
    RESULT setUserData(void* userdata);
    RESULT getUserData(void** userdata);
    RESULT getSystemObject(System** system);
    RESULT getType(int* type);
    // The unit's name (its description's, or the built-in type's; at most
    // 31 characters and the terminator), version and channel count.
    RESULT getInfo(char* name, unsigned int* version, int* channels);

    struct Impl;
    Impl* m_Impl = nullptr;
};

class ChannelGroup
{
public:
    RESULT release();
    RESULT addGroup(ChannelGroup* group);
    RESULT getNumGroups(int* count);
    RESULT getGroup(int index, ChannelGroup** group);
    RESULT getParentGroup(ChannelGroup** group);
    RESULT getNumChannels(int* count);
    RESULT getChannel(int index, Channel* channel);
    // Inserts the unit below the head, so units run in the order added.
    RESULT addDSP(DSP* dsp, DSPConnection** connection);
    RESULT getDSPHead(DSP** dsp);
    RESULT setVolume(float volume);
    RESULT getVolume(float* volume);
    RESULT setPitch(float pitch);
    RESULT getPitch(float* pitch);
    RESULT setMute(bool mute);
    RESULT getMute(bool* mute);
    RESULT setPaused(bool paused);
    RESULT getPaused(bool* paused);
    // Weighs the group's voices in virtual-voice selection only (0..1000).
    RESULT setAudibilityFactor(float factor);
    RESULT getAudibilityFactor(float* factor);
    RESULT stop();
    RESULT getName(char* name, int namelen);
    // The group's last mixed block at its head: one channel's values, or
    // the magnitude spectrum of the last `numvalues` frames (a power of two).
    RESULT getWaveData(float* wavearray, int numvalues, int channeloffset);
    RESULT getSpectrum(float* spectrumarray, int numvalues, int channeloffset, int windowtype);
    RESULT getSystemObject(System** system);
    RESULT setUserData(void* userdata);
    RESULT getUserData(void** userdata);

    struct Impl;
    Impl* m_Impl = nullptr;
};

class Reverb
{
public:
    RESULT release();
    RESULT setActive(bool active);
    RESULT getActive(bool* active);
    RESULT setProperties(const REVERB_PROPERTIES* properties);
    RESULT getProperties(REVERB_PROPERTIES* properties);
    RESULT set3DAttributes(const VECTOR* position, float mindistance, float maxdistance);
    RESULT get3DAttributes(VECTOR* position, float* mindistance, float* maxdistance);

    struct Impl;
    Impl* m_Impl = nullptr;
};

class System
{
public:
    RESULT release();
    RESULT setOutput(int output);
    RESULT getOutput(int* output);
    // Why the output could not be opened or written (a file output): an empty
    // text while it works.
    RESULT getOutputFailure(char* text, int length);
    RESULT getNumDrivers(int* numdrivers);
    RESULT getDriverInfo(int id, char* name, int namelen, GUID* guid);
    RESULT setDriver(int driver);
    RESULT getDriver(int* driver);
    RESULT getDriverCaps(int id, unsigned* caps, int* minfrequency, int* maxfrequency, int* controlpanelspeakermode);
    RESULT setSpeakerMode(int speakermode);
    RESULT getSpeakerMode(int* speakermode);
    RESULT setSoftwareFormat(int samplerate, int format, int numoutputchannels, int maxinputchannels,
                             int resamplemethod);
    RESULT getSoftwareFormat(int* samplerate, int* format, int* numoutputchannels, int* maxinputchannels,
                             int* resamplemethod, int* bits);
    RESULT setDSPBufferSize(unsigned int bufferlength, int numbuffers);
    RESULT getDSPBufferSize(unsigned int* bufferlength, int* numbuffers);
    RESULT setSoftwareChannels(int numsoftwarechannels);
    RESULT getSoftwareChannels(int* numsoftwarechannels);
    RESULT setStreamBufferSize(unsigned int filebuffersize, unsigned filebuffersizetype);
    RESULT setFileSystem(FILE_OPENCALLBACK useropen, FILE_CLOSECALLBACK userclose, FILE_READCALLBACK userread,
                         FILE_SEEKCALLBACK userseek, int blockalign);
    RESULT setCallback(SYSTEM_CALLBACK callback);
    RESULT set3DRolloffCallback(CB_3D_ROLLOFFCALLBACK callback);
    RESULT set3DSettings(float dopplerscale, float distancefactor, float rolloffscale);
    RESULT set3DListenerAttributes(int listener, const VECTOR* pos, const VECTOR* vel, const VECTOR* forward,
                                   const VECTOR* up);
    // extradriverdata: the WAV writer's file path (const char*); null for the default name.
    RESULT init(int maxchannels, unsigned flags, void* extradriverdata);
    RESULT close();
    RESULT update();
    RESULT getDSPClock(unsigned int* hi, unsigned int* lo);
    RESULT createSound(const char* name_or_data, unsigned mode, CREATESOUNDEXINFO* exinfo, Sound** sound);
    RESULT playSound(int channelid, Sound* sound, bool paused, Channel* channel);
    RESULT playDSP(int channelid, DSP* dsp, bool paused, Channel* channel);
    RESULT createChannelGroup(const char* name, ChannelGroup** group);
    RESULT getMasterChannelGroup(ChannelGroup** group);
    RESULT createDSP(const DSP_DESCRIPTION* description, DSP** dsp);
    RESULT createDSPByType(int type, DSP** dsp);
    RESULT createReverb(Reverb** reverb);
    RESULT setUserData(void* userdata);
    RESULT getUserData(void** userdata);
    RESULT getVersion(unsigned int* version);

    // Recording from ALSA's capture devices into a sample, on a record thread.
    RESULT getRecordNumDrivers(int* numdrivers);
    RESULT getRecordDriverInfo(int id, char* name, int namelen, GUID* guid);
    RESULT getRecordDriverCaps(int id, unsigned* caps, int* minfrequency, int* maxfrequency);
    RESULT recordStart(int id, Sound* sound, bool loop);
    RESULT recordStop(int id);
    RESULT getRecordPosition(int id, unsigned int* position);
    RESULT isRecording(int id, bool* recording);

    struct Impl;
    Impl* m_Impl = nullptr;
};

// Sample formats a record driver offers (getRecordDriverCaps).
enum : unsigned
{
    CAPS_FORMAT_PCM8 = 0x100,
    CAPS_FORMAT_PCM16 = 0x200,
    CAPS_FORMAT_PCM24 = 0x400,
    CAPS_FORMAT_PCM32 = 0x800,
    CAPS_FORMAT_PCMFLOAT = 0x1000,
};

// The kit's version number.
constexpr unsigned kKitVersion = 0x00010000;

RESULT System_Create(System** system);

// The kit's debug level (kept; the kit writes no debug output of its own).
RESULT Debug_SetLevel(unsigned level);
RESULT Debug_GetLevel(unsigned* level);

// Memory callbacks for the kit, given before any system exists. They are
// accepted; the kit's own buffers come from the C++ heap.
// Memory types the callbacks are given (bits).
enum MEMORY_TYPE : unsigned
{
    MEMORY_NORMAL = 0x0,
    MEMORY_STREAM_FILE = 0x1,
    MEMORY_STREAM_DECODE = 0x2,
    MEMORY_SAMPLEDATA = 0x4,
    MEMORY_DSP_OUTPUTBUFFER = 0x8,
    MEMORY_ALL = 0xFFFFFFFF,
};
using MEMORY_ALLOCCALLBACK = void* (*)(unsigned int size, unsigned type);
using MEMORY_REALLOCCALLBACK = void* (*)(void* ptr, unsigned int size, unsigned type);
using MEMORY_FREECALLBACK = void (*)(void* ptr, unsigned type);
RESULT Memory_Initialize(void* poolmem, int poollen, MEMORY_ALLOCCALLBACK useralloc, MEMORY_REALLOCCALLBACK userrealloc,
                         MEMORY_FREECALLBACK userfree, unsigned memtypeflags);

// The driver lists of the ALSA output: each fills up to capacity names and
// answers how many. By default the PCM devices ALSA's hints list for playback
// and for capture; tests install their lists for their scope.
class DriverListerInterface
{
public:
    virtual int ListPlaybackDrivers(char names[][256], int capacity) = 0;
    virtual int ListRecordDrivers(char names[][256], int capacity) = 0;

protected:
    ~DriverListerInterface() = default;
};

class AlsaDriverLister final : public DriverListerInterface
{
public:
    int ListPlaybackDrivers(char names[][256], int capacity) override;
    int ListRecordDrivers(char names[][256], int capacity) override;
};

Seam<DriverListerInterface>& DriverListerSeam();
// A driver's GUID: a hash of its name.
GUID DriverGuidFromName(const char* name);
} // namespace FMOD

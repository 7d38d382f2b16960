// The real-time outputs: the mixer thread pulls blocks while the main thread
// edits the graph and the stream thread feeds a user stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "Runtime/Audio/Kit/Kit.h"
#include "Runtime/Audio/Kit/Tests/KitTestSupport.h"

using namespace FMOD;

namespace
{
// Answers in place of ALSA's own device listing and offers one entry, ALSA's null device, which
// needs no sound card and discards what is played to it. The return value is the number of names
// filled in.
int NullDeviceOnly(char names[][256], int capacity)
{
    // With no room in the array nothing may be written, not even the first name.
    if (capacity < 1)
        return 0;
    std::strcpy(names[0], "null");
    return 1;
}

uint64_t Clock(System* system)
{
    unsigned hi = 0, lo = 0;
    system->getDSPClock(&hi, &lo);
    // The clock arrives as two 32-bit halves. Widening hi before the shift keeps its bits: hi = 1
    // and lo = 5 give 4294967301.
    return uint64_t(hi) << 32 | lo;
}

RESULT Ramp(Sound*, void* data, unsigned bytes)
{
    auto* values = static_cast<int16_t*>(data);
    // Two bytes make one value. Each call starts the ramp at 0 again, so the callback keeps no
    // state and any thread may run it. From i = 2521 the value wraps, 32773 becoming -32763.
    for (unsigned i = 0; i < bytes / 2; ++i)
        values[i] = int16_t(i * 13);
    return OK;
}

RESULT Halve(DSP_STATE*, float* in, float* out, unsigned length, int channels, int)
{
    // The samples are interleaved and length counts frames, so 256 stereo frames are 512 values.
    for (unsigned i = 0; i < length * unsigned(channels); ++i)
        out[i] = in[i] * 0.5f;
    return OK;
}

// Plays a sample and a user stream through a group with a custom unit and
// keeps editing them until the mixer has run `frames` frames.
void RunWhileEditing(System* system, uint64_t frames)
{
    CREATESOUNDEXINFO ex{};
    ex.cbsize = sizeof(ex);
    // Lengths are in bytes: 48000 mono 16-bit values, one second at this rate.
    ex.length = 48000 * 2;
    ex.numchannels = 1;
    ex.defaultfrequency = 48000;
    ex.format = SOUND_FORMAT_PCM16;
    ex.pcmreadcallback = Ramp;
    // A small decode buffer makes the stream ask Ramp for data often, so its reads overlap the
    // edits below.
    ex.decodebuffersize = 256;
    Sound *sample = nullptr, *stream = nullptr;
    ASSERT_EQ(OK, system->createSound(nullptr, OPENUSER | CREATESAMPLE | LOOP_NORMAL, &ex, &sample));
    // The same description serves the stream with the largest 32-bit length, over twelve hours of
    // mono sound, so it cannot run out during the test.
    ex.length = 0xFFFFFFFF;
    ASSERT_EQ(OK, system->createSound(nullptr, OPENUSER | CREATESTREAM | LOOP_NORMAL, &ex, &stream));
    ChannelGroup* group = nullptr;
    system->createChannelGroup("edited", &group);
    DSP_DESCRIPTION description{};
    description.read = Halve;
    DSP* unit = nullptr;
    system->createDSP(&description, &unit);
    group->addDSP(unit, nullptr);
    Channel a, b;
    system->playSound(CHANNEL_FREE, sample, false, &a);
    system->playSound(CHANNEL_FREE, stream, false, &b);
    // The channel is already playing, so the move between groups happens under the running mixer.
    b.setChannelGroup(group);
    // A 3D voice heard in a room that moves about the listener.
    a.setMode(MODE_3D | LOOP_NORMAL);
    Reverb* reverb = nullptr;
    system->createReverb(&reverb);
    REVERB_PROPERTIES room{};
    room.Room = -1000;
    room.DecayTime = 1.0f;
    room.Diffusion = room.Density = 100.0f;
    room.HFReference = 5000.0f;
    reverb->setProperties(&room);
    reverb->setActive(true);
    const uint64_t start = Clock(system);
    // The pass limit keeps a mixer that stands still from hanging the test. 400 sleeps of 2 ms
    // allow at least 0.8 s, while 4096 frames at 48 kHz last about 85 ms.
    for (int i = 0; i < 400 && Clock(system) < start + frames; ++i)
    {
        // The edits repeat with different periods, so their combinations keep changing. Pass 13
        // sets volume 0.3, pan 0 and x = 3.
        a.setVolume(float(i % 10) / 10.0f);
        a.setPan(float(i % 3) - 1.0f);
        const VECTOR place{float(i % 7) - 3.0f, 0.0f, 5.0f}, forward{0, 0, 1}, up{0, 1, 0};
        a.set3DAttributes(&place, nullptr);
        a.set3DSpread(float(i % 360));
        a.set3DConeOrientation(&place);
        reverb->set3DAttributes(&place, 1.0f + float(i % 5), 20.0f);
        system->set3DListenerAttributes(0, &up, nullptr, &forward, &up);
        unit->setBypass(i % 2 == 0);
        group->setVolume(0.5f + float(i % 2) * 0.5f);
        std::vector<float> wave(256);
        group->getWaveData(wave.data(), 256, 0);
        system->update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_GE(Clock(system), start + frames);
    // The objects go away while the mixer still pulls blocks; the callers release the system after
    // this returns.
    a.stop();
    reverb->release();
    stream->release();
    unit->release();
}
} // namespace

TEST(KitConcurrencyTest, AlsaNullDeviceRunsTheRealTimeMixer)
{
    // The first argument supplies the output drivers, the second the record drivers. The override
    // lasts to the end of the test and so outlives the system's release.
    const KitTest::DriverListOverride driverList(NullDeviceOnly, nullptr);
    System* system = nullptr;
    System_Create(&system);
    system->setOutput(OUTPUTTYPE_ALSA);
    int drivers = 0;
    system->getNumDrivers(&drivers);
    EXPECT_EQ(1, drivers);
    char name[256];
    GUID guid{};
    system->getDriverInfo(0, name, sizeof(name), &guid);
    EXPECT_STREQ("null", name);
    // A driver's GUID depends on its name alone, so it can be worked out again here and compared
    // byte by byte.
    const GUID same = DriverGuidFromName("null");
    EXPECT_EQ(0, std::memcmp(&guid, &same, sizeof(GUID)));
    // Buffer sizes have to be set before init, as a running system refuses them. Four blocks of
    // 256 frames are about 21 ms at 48 kHz.
    system->setDSPBufferSize(256, 4);
    ASSERT_EQ(OK, system->init(16, 0, nullptr));
    int output = -1;
    system->getOutput(&output);
    EXPECT_EQ(OUTPUTTYPE_ALSA, output);
    RunWhileEditing(system, 4096);
    system->release();
}

TEST(KitConcurrencyTest, SilentRealTimeOutputMixesOnItsThread)
{
    System* system = nullptr;
    System_Create(&system);
    system->setOutput(OUTPUTTYPE_NOSOUND);
    system->setDSPBufferSize(256, 4);
    ASSERT_EQ(OK, system->init(16, 0, nullptr));
    RunWhileEditing(system, 4096);
    system->release();
}

TEST(KitConcurrencyTest, AutodetectFallsBackToTheSilentOutput)
{
    // No device at all: the kit still runs, silently and in real time.
    const KitTest::DriverListOverride driverList(
        [](char names[][256], int)
        {
            std::strcpy(names[0], "no-such-device-for-the-kit-test");
            return 1;
        },
        nullptr);
    System* system = nullptr;
    System_Create(&system);
    system->setDSPBufferSize(256, 4);
    // No output type was set, so init chooses one itself. A listed device that cannot be opened
    // must lead to the silent output, not to an error.
    ASSERT_EQ(OK, system->init(16, 0, nullptr));
    int output = -1;
    system->getOutput(&output);
    EXPECT_EQ(OUTPUTTYPE_NOSOUND, output);
    const uint64_t start = Clock(system);
    // No update is called: the clock has to advance on the mixer's thread while this one sleeps.
    // 1024 frames are four blocks.
    for (int i = 0; i < 200 && Clock(system) < start + 1024; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_GE(Clock(system), start + 1024);
    system->release();
}

namespace
{
int g_DeviceListChanges = 0;
// Read afresh at each listing, so a test plugs in or removes a device by assigning a new number.
int g_ListedDevices = 1;
int GrowingDeviceList(char names[][256], int capacity)
{
    // The clamp keeps the names within the caller's array: two devices and room for one list just
    // "null".
    const int count = std::min(g_ListedDevices, capacity);
    for (int i = 0; i < count; ++i)
        std::strcpy(names[i], i == 0 ? "null" : "another");
    return count;
}
} // namespace

TEST(KitConcurrencyTest, DeviceListChangeIsReportedByUpdate)
{
    g_ListedDevices = 1;
    g_DeviceListChanges = 0;
    const KitTest::DriverListOverride driverList(GrowingDeviceList, nullptr);
    System* system = nullptr;
    System_Create(&system);
    system->setOutput(OUTPUTTYPE_ALSA);
    system->setCallback(
        [](System*, int type, void*, void*)
        {
            EXPECT_EQ(SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED, type);
            ++g_DeviceListChanges;
            return OK;
        });
    ASSERT_EQ(OK, system->init(8, 0, nullptr));
    // Seventy updates take in at least one poll of the list, which the next test meets by its 64th
    // update. An unchanged list must report nothing.
    for (int i = 0; i < 70; ++i)
        system->update();
    EXPECT_EQ(0, g_DeviceListChanges);
    g_ListedDevices = 2;
    for (int i = 0; i < 70; ++i)
        system->update();
    // The added device is reported once, not again at later polls.
    EXPECT_EQ(1, g_DeviceListChanges);
    system->release();
}

namespace
{
int g_Listings = 0;
int CountedNullAndAnother(char names[][256], int capacity)
{
    ++g_Listings;
    return GrowingDeviceList(names, capacity);
}
} // namespace

// Listing the drivers reads ALSA's whole configuration: a start (count,
// open, hash, the chosen driver's name, updates) lists them once; the
// device-list poll and a close let the next call see the list as it is then.
TEST(KitConcurrencyTest, AStartListsTheDriversOnce)
{
    g_Listings = 0;
    g_ListedDevices = 2;
    const KitTest::DriverListOverride driverList(CountedNullAndAnother, nullptr);
    System* system = nullptr;
    System_Create(&system);
    system->setOutput(OUTPUTTYPE_ALSA);
    int drivers = 0;
    char name[256] = {};
    ASSERT_EQ(OK, system->getNumDrivers(&drivers));
    EXPECT_EQ(2, drivers);
    ASSERT_EQ(OK, system->init(8, 0, nullptr));
    ASSERT_EQ(OK, system->getDriverInfo(1, name, int(sizeof(name)), nullptr));
    EXPECT_STREQ("another", name);
    EXPECT_EQ(1, g_Listings);

    // The list shrinks, but one update is too few to reach a poll, so the kept list still answers
    // with two drivers.
    g_ListedDevices = 1;
    system->update();
    ASSERT_EQ(OK, system->getNumDrivers(&drivers));
    EXPECT_EQ(2, drivers);
    EXPECT_EQ(1, g_Listings);
    // With the update above these make 64, by which the poll has listed the drivers again and
    // index 1 no longer exists.
    for (int i = 0; i < 63; ++i)
        system->update();
    EXPECT_EQ(ERR_INVALID_PARAM, system->getDriverInfo(1, name, int(sizeof(name)), nullptr));
    ASSERT_EQ(OK, system->getNumDrivers(&drivers));
    EXPECT_EQ(1, drivers);
    EXPECT_EQ(2, g_Listings);

    // Closing drops the kept list, so the next count makes the third listing.
    system->close();
    g_ListedDevices = 2;
    ASSERT_EQ(OK, system->getNumDrivers(&drivers));
    EXPECT_EQ(2, drivers);
    EXPECT_EQ(3, g_Listings);
    system->release();
}

TEST(KitConcurrencyTest, RecordingFromAlsaNullCaptureFillsTheSample)
{
    const KitTest::DriverListOverride driverList(nullptr, NullDeviceOnly);
    System* system = nullptr;
    System_Create(&system);
    system->setOutput(OUTPUTTYPE_NOSOUND_NRT);
    ASSERT_EQ(OK, system->init(8, 0, nullptr));
    int drivers = 0;
    system->getRecordNumDrivers(&drivers);
    EXPECT_EQ(1, drivers);
    unsigned caps = 0;
    ASSERT_EQ(OK, system->getRecordDriverCaps(0, &caps, nullptr, nullptr));
    EXPECT_NE(0u, caps & CAPS_FORMAT_PCM16);
    CREATESOUNDEXINFO ex{};
    ex.cbsize = sizeof(ex);
    ex.length = 8000 * 2; // one second at 8 kHz
    ex.numchannels = 1;
    ex.defaultfrequency = 8000;
    ex.format = SOUND_FORMAT_PCM16;
    Sound* sound = nullptr;
    ASSERT_EQ(OK, system->createSound(nullptr, OPENUSER | SOFTWARE | MODE_3D, &ex, &sound));
    // The last argument asks for a looping recording, so it is still running when isRecording is
    // asked, even if the sample has been filled once.
    ASSERT_EQ(OK, system->recordStart(0, sound, true));
    unsigned position = 0;
    // 800 frames are a tenth of a second at 8 kHz. The pass limit ends the wait if the position
    // does not move.
    for (int i = 0; i < 200 && position < 800; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        system->getRecordPosition(0, &position);
        // The script reads the sample while the record thread writes it.
        void *p1 = nullptr, *p2 = nullptr;
        unsigned l1 = 0, l2 = 0;
        // 200 bytes are 100 frames. A lock that is refused is skipped, and a granted one is given
        // back with the pointers and lengths it returned.
        if (sound->lock(0, 200, &p1, &p2, &l1, &l2) == OK)
            sound->unlock(p1, p2, l1, l2);
    }
    EXPECT_GE(position, 800u);
    bool recording = false;
    system->isRecording(0, &recording);
    EXPECT_TRUE(recording);
    system->recordStop(0);
    system->isRecording(0, &recording);
    EXPECT_FALSE(recording);
    EXPECT_EQ(ERR_INVALID_PARAM, system->recordStart(3, sound, false));
    system->release();
}

// A script's streamed clip is read by the kit's stream thread through the
// script callbacks while the main thread destroys it and closes the kit: the
// stream thread must never read a clip that is being freed. Without the
// scripting runtime the callbacks find no script to call; a native stand-in
// for the runtime's calls on the read path plays the script's reader, which
// may run on while its clip is destroyed.
#include <atomic>
#include <mutex>

#include "Runtime/Audio/ScriptAudioBufferPool.h"
#include "Runtime/Audio/Tests/AudioComponentFixture.h"
#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Mono/Runtime/MonoFunctions.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Runtime/ScriptingManagerLookup.h"

namespace
{
class ScriptSoundConcurrencyTest : public AudioComponentTest
{
protected:
    // A clip streamed by script callbacks, played by a source.
    AudioClip* PlayScriptClip(AudioSource*& source)
    {
        AudioClip* clip = Object::Produce<AudioClip>();
        EXPECT_TRUE(clip->InitScriptSound("Generated", 48000 * 60, 2, 48000, true));
        source = MakeSource("Speaker", clip);
        source->Play(0.0);
        return clip;
    }
};

TEST_F(ScriptSoundConcurrencyTest, StreamedClipsDestroyedWhileTheyStream)
{
    DestroyClipsWhileTheyStream(20, 8, [this](AudioSource*& source) { return PlayScriptClip(source); });
}

TEST_F(ScriptSoundConcurrencyTest, StreamedClipsPlayingAtQuit)
{
    CloseKitWhileClipsStream(4, [this](AudioSource*& source) { return PlayScriptClip(source); });
}

// Handles as the runtime's are: usable from any thread.
class LockedHandleBackend final : public ScriptingBackendWithoutClasses
{
public:
    bool IsRuntimeLoaded() const override { return false; }
    int32_t NewHandle(ScriptingObjectPtr object, ManagedHandle::Kind) override
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Objects.push_back(object);
        return int32_t(m_Objects.size() - 1);
    }
    ScriptingObjectPtr GetHandleTarget(int32_t handle) const override
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        return handle >= 0 && size_t(handle) < m_Objects.size() ? m_Objects[size_t(handle)] : nullptr;
    }
    void FreeHandle(int32_t handle) override
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (handle >= 0 && size_t(handle) < m_Objects.size())
            m_Objects[size_t(handle)] = nullptr;
    }
    void SetNativeObjectPointer(ScriptingObjectPtr, void*) override {}
    ScriptingStringPtr StringNew(const char*) override { return nullptr; }
    MonoManager* GetMonoManager() const override { return nullptr; }

private:
    mutable std::mutex m_Lock;
    std::vector<ScriptingObjectPtr> m_Objects;
};

// The float array of the reader buffer: the runtime keeps the element count
// in the word before the elements.
struct StandInFloatArray
{
    uintptr_t header[3] = {};
    uintptr_t length = 0;
    float elements[ScriptAudioBufferPool::kReaderCapacity] = {};
};

class StandInLookup final : public ScriptingManagerLookupInterface
{
public:
    StandInLookup() { m_Cache.Single = reinterpret_cast<ScriptingClassPtr>(&m_Cache); }
    ScriptingClassPtr GetScriptingClass(const char*, const char*, const char*) const override { return nullptr; }
    ScriptingClassCache* GetClassCache() const override { return &m_Cache; }

private:
    mutable ScriptingClassCache m_Cache;
};

// What the stand-in reader shares with the test.
struct StandInReader
{
    std::atomic<int> calls{0};
    // Set: the next call waits (for a bounded count of naps) until the
    // clips are destroyed, and says whether that happened meanwhile.
    std::atomic<bool> hold{false}, holding{false}, destroyed{false}, destroyedWhileHeld{false};
    std::atomic<int> callsAfterDestroy{0};
};
StandInReader* s_Reader = nullptr;
StandInFloatArray s_Array;
int s_ReaderMethod = 0;

MonoObject* InvokeStandIn(MonoMethod* method, void*, void** arguments, MonoObject** exception)
{
    *exception = nullptr;
    if (method != reinterpret_cast<MonoMethod*>(&s_ReaderMethod))
        return nullptr;
    StandInReader& reader = *s_Reader;
    reader.calls.fetch_add(1);
    if (reader.destroyed.load())
        reader.callsAfterDestroy.fetch_add(1);
    auto* array = reinterpret_cast<StandInFloatArray*>(arguments[0]);
    std::fill_n(array->elements, array->length, 0.5f);
    if (reader.hold.exchange(false))
    {
        reader.holding = true;
        for (int nap = 0; nap < 100000 && !reader.destroyed.load(); ++nap)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        reader.destroyedWhileHeld = reader.destroyed.load();
        reader.holding = false;
    }
    return nullptr;
}

class ScriptReaderConcurrencyTest : public ScriptSoundConcurrencyTest
{
protected:
    void SetUp() override
    {
        ScriptSoundConcurrencyTest::SetUp();
        m_SavedFunctions = GetScriptingRuntimeFunctions();
        ScriptingRuntimeFunctions& functions = GetScriptingRuntimeFunctions();
        functions.mono_domain_get = []() -> MonoDomain* { return nullptr; };
        functions.mono_array_new = [](MonoDomain*, MonoClass*, uintptr_t length) -> MonoArray*
        {
            s_Array.length = length;
            return reinterpret_cast<MonoArray*>(&s_Array);
        };
        functions.mono_array_length = [](MonoArray* array) -> uintptr_t
        { return reinterpret_cast<StandInFloatArray*>(array)->length; };
        functions.mono_array_addr_with_size = [](MonoArray* array, int size, uintptr_t index) -> char*
        { return reinterpret_cast<char*>(reinterpret_cast<StandInFloatArray*>(array)->elements) + size * index; };
        functions.mono_runtime_invoke = &InvokeStandIn;
        m_PreviousBackend = SetScriptingBackend(&m_Backend);
        m_Lookup = std::make_unique<ScopedSeamInstall<ScriptingManagerLookupInterface>>(ScriptingManagerLookupSeam(),
                                                                                        &m_LookupStandIn);
        m_Pool = std::make_unique<ScriptAudioBufferPool>(0);
        ASSERT_EQ(ScriptAudioBufferPool::kReaderCapacity, m_Pool->GetReaderCapacity());
        s_Reader = &m_Reader;
    }
    void TearDown() override
    {
        ScriptSoundConcurrencyTest::TearDown();
        m_Pool.reset();
        m_Lookup.reset();
        SetScriptingBackend(m_PreviousBackend);
        GetScriptingRuntimeFunctions() = m_SavedFunctions;
        s_Reader = nullptr;
    }

    // A streamed clip whose reader is the stand-in, played by a source.
    AudioClip* PlayReaderClip(AudioSource*& source)
    {
        // As the script's clip: its wrapper and callbacks bound before its
        // sound streams.
        AudioClip* clip = Object::Produce<AudioClip>();
        clip->SetManagedWrapper(reinterpret_cast<ScriptingObjectPtr>(&m_ManagedClip));
        AudioClipLegacyData& legacy = clip->EnsureLegacyData();
        legacy.m_Pool = m_Pool.get();
        legacy.m_PCMReaderInvoker.method = reinterpret_cast<ScriptingMethodHandle>(&s_ReaderMethod);
        EXPECT_TRUE(clip->InitScriptSound("Read", 48000 * 60, 2, 48000, true));
        source = MakeSource("Speaker", clip);
        source->Play(0.0);
        return clip;
    }

    ScriptingRuntimeFunctions m_SavedFunctions{};
    LockedHandleBackend m_Backend;
    ScriptingBackend* m_PreviousBackend = nullptr;
    StandInLookup m_LookupStandIn;
    std::unique_ptr<ScopedSeamInstall<ScriptingManagerLookupInterface>> m_Lookup;
    std::unique_ptr<ScriptAudioBufferPool> m_Pool;
    StandInReader m_Reader;
    int m_ManagedClip = 0;
};

TEST_F(ScriptReaderConcurrencyTest, ReaderClipsDestroyedWhileTheirReaderRuns)
{
    DestroyClipsWhileTheyStream(10, 8, [this](AudioSource*& source) { return PlayReaderClip(source); });
    EXPECT_GT(m_Reader.calls.load(), 10 * 8);
}

// A reader that takes its time (it could block or wait for the main thread)
// does not hold up its clip's destruction, and is not called once the clip
// is gone.
TEST_F(ScriptReaderConcurrencyTest, ARunningReaderDoesNotHoldUpTheDestruction)
{
    std::vector<AudioClip*> clips;
    for (int i = 0; i < 4; ++i)
    {
        AudioSource* source = nullptr;
        clips.push_back(PlayReaderClip(source));
    }
    Update();
    Update();
    ASSERT_GT(m_Reader.calls.load(), 0);
    m_Reader.hold = true;
    Update(); // the stream thread refills the drained rings and is held
    for (int nap = 0; nap < 100000 && !m_Reader.holding.load(); ++nap)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    ASSERT_TRUE(m_Reader.holding.load());
    for (AudioClip* clip : clips)
        DestroyObjectInstance(clip);
    m_Reader.destroyed = true;
    for (int nap = 0; nap < 100000 && m_Reader.holding.load(); ++nap)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    EXPECT_TRUE(m_Reader.destroyedWhileHeld.load());
    Update();
    Update();
    EXPECT_EQ(0, m_Reader.callsAfterDestroy.load());
}
} // namespace

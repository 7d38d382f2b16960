#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Objects/ModuleRegistration.h"

namespace
{
// A runtime that knows the classes and methods a test gives it. Class and
// method handles are fake addresses; nothing dereferences them.
class FakeLookup : public ScriptingLookup
{
public:
    std::map<std::string, int> classes; // "[assembly]namespace.class"
    std::map<std::string, int> methods; // class key + "::" + method
    std::vector<std::pair<std::string, const void*>> internalCalls;
    int classLookups = 0;

    static std::string Key(const char* assembly, const char* ns, const char* name)
    {
        return std::string("[") + assembly + "]" + ns + "." + name;
    }
    ScriptingClassPtr FindClass(const char* assembly, const char* ns, const char* name) override
    {
        ++classLookups;
        auto found = classes.find(Key(assembly, ns, name));
        if (found == classes.end())
            return nullptr;
        m_LastKey[reinterpret_cast<ScriptingClassPtr>(static_cast<intptr_t>(found->second))] = found->first;
        return reinterpret_cast<ScriptingClassPtr>(static_cast<intptr_t>(found->second));
    }
    ScriptingMethodPtr FindMethod(ScriptingClassPtr klass, const char* name) override
    {
        auto found = methods.find(m_LastKey[klass] + "::" + name);
        return found == methods.end() ? nullptr
                                      : reinterpret_cast<ScriptingMethodPtr>(static_cast<intptr_t>(found->second));
    }
    void AddInternalCall(const char* name, const void* function) override
    {
        internalCalls.emplace_back(name, function);
    }

private:
    std::map<ScriptingClassPtr, std::string> m_LastKey;
};

class ModuleRegistrationTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Previous = SetScriptingLookup(&m_Lookup); }
    void TearDown() override
    {
        for (int i = 0; i < kManagedCacheModuleCount; ++i)
            GetManagedCallbackCache(static_cast<ManagedCacheModule>(i)).Clear();
        SetScriptingLookup(m_Previous);
    }
    FakeLookup m_Lookup;
    ScriptingLookup* m_Previous = nullptr;
};

TEST_F(ModuleRegistrationTest, MissingNamesAreLoggedAndLeaveEntriesEmpty)
{
    m_Lookup.classes[FakeLookup::Key("SorviEngine.dll", "SorviEngine", "AudioClip")] = 0x1000;
    m_Lookup.methods["[SorviEngine.dll]SorviEngine.AudioClip::InvokePCMReaderCallback_Internal"] = 0x2000;
    LogCapture log;
    ManagedCallbackCache& audio = GetManagedCallbackCache(kManagedCacheAudio).Get();
    EXPECT_TRUE(audio.IsBuilt());
    EXPECT_EQ(audio.Entry(0).method, reinterpret_cast<ScriptingMethodPtr>(0x2000));
    EXPECT_EQ(audio.Entry(1).method, nullptr);
    EXPECT_EQ(log.Count("Unable to find method InvokePCMSetPositionCallback_Internal in "
                        "[SorviEngine.dll]SorviEngine.AudioClip"),
              1u);
    EXPECT_EQ(log.Count("Unable to find method InvokeOnAudioConfigurationChanged in "
                        "[SorviEngine.dll]SorviEngine.AudioSettings"),
              1u);
    EXPECT_EQ(log.Count("Unable to find type [SorviEngine.dll]SorviEngine.WebCamDevice"), 1u);
    EXPECT_EQ(log.Messages().size(), 3u);

    // A second Get uses the cache: no lookups, no messages.
    const int lookups = m_Lookup.classLookups;
    GetManagedCallbackCache(kManagedCacheAudio).Get();
    EXPECT_EQ(m_Lookup.classLookups, lookups);
    EXPECT_EQ(log.Messages().size(), 3u);
}

TEST_F(ModuleRegistrationTest, QuietClassLookupsAndTheDomainReloadCycle)
{
    LogCapture log;
    ManagedCallbackCache& cloth = GetManagedCallbackCache(kManagedCacheCloth).Get();
    EXPECT_EQ(cloth.Entry(0).klass, nullptr);
    EXPECT_TRUE(log.Messages().empty());

    // The domain unloads: caches drop their entries; after the reload they are
    // rebuilt and find what the new domain has.
    m_Lookup.classes[FakeLookup::Key("SorviEngine.dll", "SorviEngine", "ClothSphereColliderPair")] = 0x3000;
    ClearScriptingClassCaches();
    EXPECT_FALSE(GetManagedCallbackCache(kManagedCacheCloth).IsBuilt());
    RebuildScriptingClassCaches();
    EXPECT_TRUE(cloth.IsBuilt());
    EXPECT_EQ(cloth.Entry(1).klass, reinterpret_cast<ScriptingClassPtr>(0x3000));

    ManagedCallbackCache& input = GetManagedCallbackCache(kManagedCacheExperimentalInput).Get();
    EXPECT_EQ(input.GetEntryCount(), 3);
    EXPECT_EQ(
        log.Count("Unable to find method NotifyUpdate in [SorviEngine]SorviEngineInternal.Input.NativeInputSystem"),
        1u);
    EXPECT_EQ(GetManagedCallbackCache(kManagedCacheVideo).GetEntryCount(), 7);
    EXPECT_EQ(GetManagedCallbackCache(kManagedCacheIMGUI).GetEntryCount(), 11);
}

void NativeA() {}
void NativeB() {}

TEST_F(ModuleRegistrationTest, BindingTablesRegisterEveryPair)
{
    const char* const names[] = {"SorviEngine.ParticleEmitter::get_emit", "SorviEngine.ParticleEmitter::set_emit",
                                 nullptr};
    const void* const functions[] = {reinterpret_cast<const void*>(&NativeA), reinterpret_cast<const void*>(&NativeB)};
    RegisterBindingTable(names, functions);
    ASSERT_EQ(m_Lookup.internalCalls.size(), 2u);
    EXPECT_EQ(m_Lookup.internalCalls[0].first, "SorviEngine.ParticleEmitter::get_emit");
    EXPECT_EQ(m_Lookup.internalCalls[1].second, reinterpret_cast<const void*>(&NativeB));
}
} // namespace

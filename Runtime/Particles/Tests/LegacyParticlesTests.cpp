#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/Tests/RegisteredClassExpectations.h"
#include "Runtime/Particles/LegacyParticles.h"
#include "Runtime/Particles/System/ParticleSystemRegistration.h"
#include "Runtime/Rendering/Renderers/Renderer.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"

namespace
{
// An emitter that records its steps.
class CountingEmitter : public EllipsoidParticleEmitter
{
    SORVI_DECLARE_OBJECT_CLASS(CountingEmitter, EllipsoidParticleEmitter)

public:
    CountingEmitter(MemoryLabel label, ObjectCreationMode mode) : EllipsoidParticleEmitter(label, mode) {}
    void UpdateParticles(float deltaTime) override { steps.push_back(deltaTime); }
    std::vector<float> steps;
};

const TypeSystemTestRegistration s_Classes(
    [](TypeRegistry& registry)
    {
        Renderer::RegisterClass(registry);
        GameManager::RegisterClass(registry);
        TimeManager::RegisterClass(registry);
        RegisterLegacyParticlesModule(registry);
        RegisterParticleSystemModule(registry);
        RegisterObjectClass<CountingEmitter>(registry, {990015, "CountingEmitter"});
    });

TEST(LegacyParticlesTest, ClassesAreRegisteredWithTheirIdsAndBases)
{
    const RegisteredClassExpectation cases[] = {
        {12, "ParticleAnimator", "Component", false},
        {15, "EllipsoidParticleEmitter", "ParticleEmitter", false},
        {26, "ParticleRenderer", "Renderer", false},
        {76, "WorldParticleCollider", "Component", false},
        {87, "MeshParticleEmitter", "ParticleEmitter", false},
        {88, "ParticleEmitter", "Component", true},
    };
    for (const RegisteredClassExpectation& c : cases)
        ExpectRegisteredClass(c);
    EXPECT_TRUE(TypeOf<MeshParticleEmitter>()->IsDerivedFrom(TypeOf<ParticleEmitter>()));
}

// Frames of the time manager at a capture frame rate: each advances by
// exactly (1 / rate) x scale.
void StepFrame(TimeManager& time, float scale)
{
    time.SetTimeScale(scale);
    time.SetCaptureFramerate(50);
    time.Update();
}

TEST(LegacyParticlesTest, PhaseAndSceneLoadCallbackStepLiveEmittersWithTheFrameDeltaTime)
{
    EXPECT_EQ(GetPlayerLoopPhase(PlayerLoopPhase::kParticleSystemUpdate),
              static_cast<PlayerLoopFunction>(&UpdateParticlesPhase));
    TimeManager* time = Object::Produce<TimeManager>();
    time->Reset();
    GlobalManagerSlots::SetManager(kTimeManagerSlot, time);
    const int before = GetLegacyParticleEmitterCount();
    {
        CountingEmitter& first = *Object::Produce<CountingEmitter>();
        CountingEmitter& second = *Object::Produce<CountingEmitter>();
        EXPECT_EQ(GetLegacyParticleEmitterCount(), before); // not awake yet
        first.OnCreatedOrLoaded(kAwakeModeDefault);
        second.OnCreatedOrLoaded(kAwakeModeLoaded);
        first.OnCreatedOrLoaded(kAwakeModeDefault); // a second wake-up joins once
        EXPECT_EQ(GetLegacyParticleEmitterCount(), before + 2);
        StepFrame(*time, 1.0f);
        RunPlayerLoopPhase(PlayerLoopPhase::kParticleSystemUpdate);
        // The scene-load integration runs list 9: one more step.
        GetGlobalCallbacks().afterPreviousScenesUnloaded.Invoke();
        EXPECT_EQ(first.steps, (std::vector<float>{0.02f, 0.02f}));
        EXPECT_EQ(second.steps.size(), 2u);

        // Steps below 0.0001 seconds are skipped; 0.0001 itself is taken.
        for (float scale : {0.0f, 0.0045f, 0.005f})
        {
            StepFrame(*time, scale);
            RunPlayerLoopPhase(PlayerLoopPhase::kParticleSystemUpdate);
        }
        ASSERT_EQ(first.steps.size(), 3u);
        EXPECT_FLOAT_EQ(first.steps.back(), 0.0001f);
        EXPECT_EQ(first.steps.back(), time->GetDeltaTime());
        DestroyObjectInstance(&first);
        DestroyObjectInstance(&second);
    }
    EXPECT_EQ(GetLegacyParticleEmitterCount(), before);
    RunPlayerLoopPhase(PlayerLoopPhase::kParticleSystemUpdate); // no emitter left: nothing to step
    DestroyObjectInstance(time);
    // Without a time manager nothing is stepped.
    RunPlayerLoopPhase(PlayerLoopPhase::kParticleSystemUpdate);
}

// Records the bindings the module registers.
class BindingRecorder : public ScriptingLookup
{
public:
    ScriptingClassPtr FindClass(const char*, const char*, const char*) override { return nullptr; }
    ScriptingMethodPtr FindMethod(ScriptingClassPtr, const char*) override { return nullptr; }
    void AddInternalCall(const char* name, const void*) override { names.emplace_back(name); }
    std::vector<std::string> names;
    // The rest answers as while nothing is installed.
    void InvokeStatic(ScriptingMethodPtr method, void** arguments, int argumentCount) override
    {
        (void)method, (void)arguments, (void)argumentCount;
    }
    ScriptingStringPtr CreateString(const char* text) override
    {
        (void)text;
        return nullptr;
    }
    // The rest answers as while nothing is installed.
    void InvokeStaticWithRecord(ScriptingMethodPtr method, const RecordField* fields, int fieldCount) override
    {
        InvokeStaticWithFieldsAsArguments(*this, method, fields, fieldCount);
    }
    void RaiseArgumentException(const char* message) override
    {
        ScriptingLookupSeam().GetNullImplementation().RaiseArgumentException(message);
    }
};

TEST(LegacyParticlesTest, BindingTableStartsWithGetEmit)
{
    BindingRecorder recorder;
    ScriptingLookup* previous = SetScriptingLookup(&recorder);
    GetModuleCallbacks().scriptBindings.Invoke();
    SetScriptingLookup(previous);
    EXPECT_STREQ(GetLegacyParticleBindingNames()[0], "SorviEngine.ParticleEmitter::get_emit");
    EXPECT_NE(std::find(recorder.names.begin(), recorder.names.end(), "SorviEngine.ParticleEmitter::get_emit"),
              recorder.names.end());
}
} // namespace

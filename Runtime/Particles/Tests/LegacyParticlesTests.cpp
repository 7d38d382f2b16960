#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/Tests/RegisteredClassExpectations.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"
#include "Runtime/Particles/System/ParticleSystemRegistration.h"
#include "Runtime/Rendering/Renderers/Renderer.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"

namespace
{
const TypeSystemTestRegistration s_Classes(
    [](TypeRegistry& registry)
    {
        Renderer::RegisterClass(registry);
        GameManager::RegisterClass(registry);
        TimeManager::RegisterClass(registry);
        RegisterLegacyParticlesModule(registry);
        RegisterParticleSystemModule(registry);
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

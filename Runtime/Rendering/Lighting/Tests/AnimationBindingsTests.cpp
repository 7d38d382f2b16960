/*
 * Checks how Light, LineRenderer and TrailRenderer hand their animatable properties to the
 * animation module. A recording AnimationInterface takes the module's place, so each test calls
 * the Register functions and then looks at the type, kind and binding table that arrived. The
 * tables are then used as an animation curve would use them: a path becomes a generic binding,
 * that is bound to an object, and values are written and read through it. The installed interface
 * and the registrations are state shared by the whole process, so the fixture takes them down
 * before each test and puts them back afterwards.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Rendering/Lighting/Light.h"
#include "Runtime/Rendering/Renderers/Lines/LineRenderer.h"
#include "Runtime/Rendering/Renderers/Lines/LineAnimationBindings.h"
#include "Runtime/Rendering/Renderers/Lines/TrailRenderer.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Runtime/Shell/Objects/GenericPropertyBinding.h"

namespace
{
// Adds the classes these tests produce to the type registry. Each one is looked up by name first,
// so a class that is already registered is not registered twice. Base classes go before the
// classes derived from them: Behaviour before Light, Renderer before the line and trail renderers.
void RegisterBoundClasses(TypeRegistry& registry)
{
    if (registry.FindByName("Behaviour") == nullptr)
        Behaviour::RegisterType(registry);
    if (registry.FindByName("Light") == nullptr)
        Light::RegisterClass(registry);
    if (registry.FindByName("Renderer") == nullptr)
        Renderer::RegisterClass(registry);
    if (registry.FindByName("LineRenderer") == nullptr)
        LineRenderer::RegisterClass(registry);
    if (registry.FindByName("TrailRenderer") == nullptr)
        TrailRenderer::RegisterClass(registry);
}
const TypeSystemTestRegistration s_Registration(&RegisterBoundClasses);

// The animation module's side: the registrations it received.
class RecordingAnimationInterface : public AnimationInterface
{
public:
    struct Registration
    {
        const TypeDescriptor* type;
        int kind;
        AnimationBindingInterface* binding;
    };
    void RegisterGenericBinding(const TypeDescriptor* type, int kind, AnimationBindingInterface* binding) override
    {
        // Keeps the arrival order, because the tests find a class's table by its index here. The
        // binding pointer is borrowed, not owned.
        registrations.push_back({type, kind, binding});
    }
    std::vector<Registration> registrations;
};

class AnimationBindingsTest : public ::testing::Test
{
protected:
    // The tables the classes registered at start-up make way for the test's.
    void SetUp() override
    {
        m_Previous = GetAnimationInterface();
        // Registration happens once per process, so without these three calls a Register call
        // inside a test would do nothing and the recorder would stay empty.
        UnregisterLightAnimationBinding();
        UnregisterLineRendererAnimationBinding();
        UnregisterTrailRendererAnimationBinding();
        SetAnimationInterface(&animation);
    }
    void TearDown() override
    {
        // Undone while the recorder is still installed, then registered again once the previous
        // interface is back. Registering before the swap would send the tables to the recorder,
        // which dies with the fixture.
        UnregisterLightAnimationBinding();
        UnregisterLineRendererAnimationBinding();
        UnregisterTrailRendererAnimationBinding();
        SetAnimationInterface(m_Previous);
        RegisterLightAnimationBinding();
        RegisterLineRendererAnimationBinding();
        RegisterTrailRendererAnimationBinding();
    }
    AnimationInterface* m_Previous = nullptr;

    // Binds the path on the target; the index in *index. Null when it does not bind.
    static const TypeDescriptor* Bind(const AnimationBindingInterface& binding, const char* path, Object* target,
                                      BoundCurve& bound)
    {
        // Binding takes two steps, and either one can end in null: the path must first give a
        // generic binding, and BindValue must then accept it for the target. On success the
        // returned type is the type of the bound value.
        CurveBinding generic;
        if (!binding.GenerateBinding(String(path), false, generic))
            return nullptr;
        bound.targetObject = target;
        return binding.BindValue(target, generic, bound);
    }

    RecordingAnimationInterface animation;
};

TEST_F(AnimationBindingsTest, LightRegistersItsFourteenPropertiesInOrder)
{
    RegisterLightAnimationBinding();
    RegisterLightAnimationBinding(); // once per process
    ASSERT_EQ(animation.registrations.size(), 1u);
    EXPECT_EQ(animation.registrations[0].type, TypeOf<Light>());
    EXPECT_EQ(animation.registrations[0].kind, kLightBindingKind);
    // Cast down from the interface to reach GetCount.
    const auto& table = *static_cast<GenericPropertyBinding*>(animation.registrations[0].binding);
    EXPECT_EQ(table.GetCount(), 14);

    Light* light = Object::Produce<Light>();
    BoundCurve bound;
    const char* paths[] = {"m_Color.r",
                           "m_Color.g",
                           "m_Color.b",
                           "m_Color.a",
                           "m_CookieSize",
                           "m_DrawHalo",
                           "m_Intensity",
                           "m_Range",
                           "m_Shadows.m_Strength",
                           "m_Shadows.m_Bias",
                           "m_Shadows.m_NormalBias",
                           "m_Shadows.m_NearPlane",
                           "m_SpotAngle",
                           "m_CCT"};
    // The bound index equals the path's place in the array, so this also pins the table's order.
    // Entries 5 (m_DrawHalo) and 13 (m_CCT) are the two bools; the rest are floats.
    for (int i = 0; i < 14; ++i)
    {
        const TypeDescriptor* type = Bind(table, paths[i], light, bound);
        EXPECT_EQ(type, i == 5 || i == 13 ? TypeOf<bool>() : TypeOf<float>()) << paths[i];
        EXPECT_EQ(bound.boundPropertyIndex, i) << paths[i];
    }
    // A colour binds only by component, not as a whole.
    EXPECT_EQ(Bind(table, "m_Color", light, bound), nullptr);

    ASSERT_NE(Bind(table, "m_Color.g", light, bound), nullptr);
    table.SetFloatValue(bound, 0.25f);
    EXPECT_EQ(light->GetLightData().m_Color.g, 0.25f);
    EXPECT_EQ(table.GetFloatValue(bound), 0.25f);

    // Written values follow the light's rules.
    struct Case
    {
        const char* path;
        float written;
        float read;
    };
    // Bools travel as floats: 0.0005 reads back as 0, while -0.5 and 2 read back as 1. A negative
    // intensity or range becomes 0 and a spot angle of 0 becomes 1, whereas a shadow bias of 0.7
    // is kept as written.
    const Case cases[] = {{"m_Intensity", -2.0f, 0.0f},  {"m_Range", -1.0f, 0.0f},         {"m_Range", 4.0f, 4.0f},
                          {"m_DrawHalo", 0.0005f, 0.0f}, {"m_DrawHalo", -0.5f, 1.0f},      {"m_CCT", 0.0f, 0.0f},
                          {"m_CCT", 2.0f, 1.0f},         {"m_Shadows.m_Bias", 0.7f, 0.7f}, {"m_SpotAngle", 0.0f, 1.0f}};
    for (const Case& c : cases)
    {
        ASSERT_NE(Bind(table, c.path, light, bound), nullptr);
        table.SetFloatValue(bound, c.written);
        EXPECT_EQ(table.GetFloatValue(bound), c.read) << c.path << " " << c.written;
    }
    EXPECT_EQ(light->GetLightData().m_Shadows.m_Bias, 0.7f);
    DestroyObjectInstance(light);
}

TEST_F(AnimationBindingsTest, LineAndTrailRenderersRegisterTheirWidthMultiplier)
{
    RegisterLineRendererAnimationBinding();
    RegisterTrailRendererAnimationBinding();
    ASSERT_EQ(animation.registrations.size(), 2u);
    EXPECT_EQ(animation.registrations[0].type, TypeOf<LineRenderer>());
    EXPECT_EQ(animation.registrations[0].kind, 29);
    EXPECT_EQ(animation.registrations[1].type, TypeOf<TrailRenderer>());
    EXPECT_EQ(animation.registrations[1].kind, 30);

    LineRenderer* line = Object::Produce<LineRenderer>();
    TrailRenderer* trail = Object::Produce<TrailRenderer>();
    BoundCurve bound;
    for (int i : {0, 1})
    {
        // The cast gives both branches of the conditional a common type, Renderer*.
        Renderer* target = i == 0 ? static_cast<Renderer*>(line) : trail;
        const AnimationBindingInterface& width = *animation.registrations[size_t(i)].binding;
        ASSERT_EQ(Bind(width, "m_Parameters.widthMultiplier", target, bound), TypeOf<float>());
        EXPECT_EQ(bound.boundPropertyIndex, 0);
        EXPECT_EQ(width.GetFloatValue(bound), 1.0f);
        width.SetFloatValue(bound, 2.5f);
        EXPECT_EQ(width.GetFloatValue(bound), 2.5f);
        EXPECT_EQ(Bind(width, "m_ReceiveShadows", target, bound), nullptr);
    }
    EXPECT_EQ(line->GetWidthMultiplier(), 2.5f);
    EXPECT_EQ(trail->GetWidthMultiplier(), 2.5f);
    DestroyObjectInstance(line);
    DestroyObjectInstance(trail);
}

TEST_F(AnimationBindingsTest, WithoutTheAnimationModuleNothingIsRegistered)
{
    // A registration made while no interface is installed is dropped and not saved up: the
    // recorder installed afterwards receives nothing.
    SetAnimationInterface(nullptr);
    RegisterLightAnimationBinding();
    RegisterLineRendererAnimationBinding();
    SetAnimationInterface(&animation);
    EXPECT_TRUE(animation.registrations.empty());
}
} // namespace

#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Runtime/Shell/Objects/ComponentRules.h"

namespace
{
// Stand-ins of the physics classes, under their real names and ids, to show
// how rows reach derived classes.
class TestCollider : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(TestCollider, Component)
public:
    TestCollider(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
};

class TestMeshCollider : public TestCollider
{
    SORVI_DECLARE_OBJECT_CLASS(TestMeshCollider, TestCollider)
public:
    TestMeshCollider(MemoryLabel label, ObjectCreationMode mode) : TestCollider(label, mode) {}
};

// A component that requires a class no program registers, and Transform.
class TestRequirer : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(TestRequirer, Component)
public:
    TestRequirer(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
};
class NeverRegistered;

void RegisterForTests(TypeRegistry& registry)
{
    RegisterCoreClasses(registry);
    // A second run registers nothing twice.
    RegisterCoreClasses(registry);
    // The physics area's own classes stand where the program registers them,
    // with the facts that area registers.
    ObjectClassInfo collider{56, "Collider"};
    collider.facts.requiredComponents[0] = TypeOf<Transform>();
    if (registry.FindByPersistentTypeID(56) == nullptr)
        RegisterObjectClass<TestCollider>(registry, collider);
    ObjectClassInfo meshCollider{64, "MeshCollider"};
    meshCollider.facts.requiredComponents[0] = TypeOf<Transform>();
    if (registry.FindByPersistentTypeID(64) == nullptr)
        RegisterObjectClass<TestMeshCollider>(registry, meshCollider);
    ObjectClassInfo requirer{93901, "TestRequirer"};
    requirer.facts.requiredComponents[0] = TypeOf<NeverRegistered>();
    requirer.facts.requiredComponents[1] = TypeOf<Transform>();
    RegisterObjectClass<TestRequirer>(registry, requirer);
}

const TypeSystemTestRegistration s_Registration(&RegisterForTests);

TEST(CoreClassRegistrationTest, CameraIsRegisteredUnderBehaviour)
{
    TypeRegistry& registry = *GetTypeRegistry();
    const TypeDescriptor* camera = registry.FindByPersistentTypeID(20);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera, TypeOf<Camera>());
    EXPECT_STREQ(camera->className, "Camera");
    ASSERT_NE(camera->base, nullptr);
    EXPECT_STREQ(camera->base->className, "Behaviour");
    EXPECT_TRUE(camera->IsDerivedFrom(registry.FindByName("Component")));
    EXPECT_FALSE(camera->isAbstract);

    const TypeDescriptor* blit = registry.FindByPersistentTypeID(0x583D8C3F);
    ASSERT_NE(blit, nullptr);
    EXPECT_STREQ(blit->className, "LowerResBlitTexture");
    EXPECT_STREQ(blit->base->className, "Texture2D");
}

TEST(CoreClassRegistrationTest, EveryProvidedClassHasItsIdBaseAndFlags)
{
    TypeRegistry& registry = *GetTypeRegistry();
    int provided = 0;
    for (int i = 0; i < kCoreClassCount; ++i)
    {
        const CoreClassInfo& info = GetCoreClassInfo(static_cast<CoreClass>(i));
        const TypeDescriptor* type = registry.FindByPersistentTypeID(info.persistentId);
        if (!HasCoreClassRegistration(static_cast<CoreClass>(i)) && type == nullptr)
            continue;
        ++provided;
        ASSERT_NE(type, nullptr) << info.className;
        EXPECT_STREQ(type->className, info.className);
        ASSERT_NE(type->base, nullptr) << info.className;
        EXPECT_STREQ(type->base->className, info.baseName) << info.className;
        EXPECT_EQ(type->isAbstract, info.isAbstract) << info.className;
        EXPECT_NE(type->runtimeIndex, kRuntimeTypeIndexUnassigned) << info.className;
        // Concrete classes construct through their factory; abstract ones give null.
        EXPECT_EQ(type->factory != nullptr && type->factory != &ProduceNothing, !info.isAbstract) << info.className;
    }
    EXPECT_EQ(provided, kCoreClassCount);
}

TEST(CoreClassRegistrationTest, EverySlotRegistersItsClass)
{
    TypeRegistry& registry = *GetTypeRegistry();
    for (int i = 0; i < kCoreClassCount; ++i)
    {
        const CoreClassInfo& info = GetCoreClassInfo(static_cast<CoreClass>(i));
        EXPECT_NE(registry.FindByPersistentTypeID(info.persistentId), nullptr)
            << info.className << " is not registered";
    }
    // The start-up check finds nothing to report in a complete program.
    LogCapture log;
    EXPECT_EQ(0, ReportMissingCoreClasses(registry));
    EXPECT_TRUE(log.Messages().empty());
}

// The component rules read each class's resolved requirements: its own and
// its bases', each once, without the classes no program registered.
TEST(RequiredComponentsTest, RequirementsApplyThroughBaseClasses)
{
    TypeRegistry& registry = *GetTypeRegistry();
    const TypeDescriptor* transform = registry.FindByName("Transform");
    const TypeDescriptor* camera = registry.FindByName("Camera");
    const struct
    {
        const TypeDescriptor* type;
        const TypeDescriptor* required;
    } kCases[] = {
        {camera, transform},
        {registry.FindByName("FlareLayer"), camera},
        // Its own requirement and Collider's both name Transform: recorded once.
        {registry.FindByPersistentTypeID(64), transform},
        {registry.FindByPersistentTypeID(56), transform},
        // GUITexture: its own and GUIElement's (its abstract base).
        {registry.FindByName("GUITexture"), transform},
        {registry.FindByName("GUILayer"), camera},
        // The class no program registers is left out.
        {TypeOf<TestRequirer>(), transform},
    };
    for (const auto& c : kCases)
    {
        ASSERT_NE(c.type, nullptr);
        const ComponentRules::TypeSet& required = GetRequiredComponents(c.type);
        ASSERT_EQ(required.size(), 1u) << c.type->className;
        EXPECT_EQ(required[0], c.required) << c.type->className;
    }
    EXPECT_TRUE(GetRequiredComponents(registry.FindByName("Material")).empty());
    EXPECT_TRUE(GetRequiredComponents(nullptr).empty());
}
} // namespace

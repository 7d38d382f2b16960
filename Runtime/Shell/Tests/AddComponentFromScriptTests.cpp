/*
 * Checks what AddComponentFromScript returns and logs when a component is added by class name. The
 * fixture installs a fake scripting interface whose wrappers are computed from instance IDs, and a
 * log capture records messages with their type. A refusal must give null and one plain log entry,
 * a success the new component's wrapper and no entry.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Objects/AddComponentFromScript.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Shell/Objects/GameObjectFactory.h"
#include "Runtime/Shell/Tests/ComponentTestSupport.h"

namespace
{
// Every log entry as (message, log type).
class TypedLogCapture
{
public:
    // The callback list holds this object's address, so a capture has to stay where it was built.
    // The destructor unregisters with the same function and pointer pair.
    TypedLogCapture() { GetGlobalCallbacks().logMessage.Register(nullptr, &Record, this); }
    ~TypedLogCapture() { GetGlobalCallbacks().logMessage.Unregister(&Record, this); }
    std::vector<std::pair<std::string, int>> entries;

private:
    static void Record(const void* self, const char* message, const char*, int type, bool)
    {
        static_cast<TypedLogCapture*>(const_cast<void*>(self))->entries.emplace_back(message, type);
    }
};

// Turns an instance ID into a distinct made-up address: ID -10 gives 0x100A. The pointer is for
// comparing and must not be dereferenced.
ScriptingObjectPtr FakeWrapper(Object& object)
{
    return reinterpret_cast<ScriptingObjectPtr>(static_cast<intptr_t>(0x1000 + (-object.GetInstanceID())));
}

struct FakeWrappers final : ComponentScriptingInterface
{
    ScriptingObjectPtr GetScriptingWrapper(Object& object) override { return FakeWrapper(object); }
    // The rest answers as while nothing is installed.
    ScriptingClassPtr ClassFromSystemType(ScriptingObjectPtr) override { return nullptr; }
    ScriptingClassPtr GetMonoBehaviourClass() override { return nullptr; }
    bool IsSubclassOf(ScriptingClassPtr, ScriptingClassPtr) override { return false; }
    const char* GetClassName(ScriptingClassPtr) override { return nullptr; }
    void EnsureScriptForClass(ScriptingClassPtr) override {}
};

class AddComponentFromScriptTest : public ::testing::Test
{
protected:
    void SetUp() override { m_GameObject = CreateGameObject("Target", nullptr); }
    void TearDown() override { DestroyTestGameObject(m_GameObject); }

    FakeWrappers m_Wrappers;
    // Declared after m_Wrappers because it takes that member's address: the fake is built before
    // it is installed and outlives the installation.
    ScopedSeamInstall<ComponentScriptingInterface> m_Scripting{ComponentScriptingSeam(), &m_Wrappers};
    GameObject* m_GameObject = nullptr;
};

TEST_F(AddComponentFromScriptTest, RefusalsAreLoggedAsPlainEntries)
{
    struct Case
    {
        const char* className;
        const char* message;
    };
    const Case cases[] = {
        {"Nonexistent", "Can't add component because class 'Nonexistent' doesn't exist!"},
        {"GameObject", "Can't add component because 'GameObject' is not derived from Component."},
    };
    for (const Case& c : cases)
    {
        // A fresh capture for each case, so the count of one entry below covers this call alone.
        TypedLogCapture log;
        EXPECT_EQ(AddComponentFromScript(*m_GameObject, c.className), nullptr);
        ASSERT_EQ(log.entries.size(), 1u) << c.className;
        EXPECT_EQ(log.entries[0].first, c.message);
        EXPECT_EQ(log.entries[0].second, kLogTypeLog);
    }
    // Neither refusal may leave anything behind, not even a component that was to be added as a
    // requirement.
    EXPECT_EQ(m_GameObject->GetComponentCount(), 0u);
}

TEST_F(AddComponentFromScriptTest, SuccessReturnsTheWrapperSilently)
{
    TypedLogCapture log;
    ScriptingObjectPtr wrapper = AddComponentFromScript(*m_GameObject, "MeshFilter");
    // A component class of an area above the shell, found by name.
    Component* filter = m_GameObject->FindComponentOfType(GetTypeRegistry()->FindByName("MeshFilter"));
    ASSERT_NE(filter, nullptr);
    // The wrapper's value depends on the instance ID, so equality shows that it was requested for
    // this very component.
    EXPECT_EQ(wrapper, FakeWrapper(*filter));
    EXPECT_TRUE(log.entries.empty());
}
} // namespace

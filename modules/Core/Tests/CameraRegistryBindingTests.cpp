// The registry's cameras as scripts enumerate them: the count, the filled
// array and the refusal of an array one short.
#include <gtest/gtest.h>

#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"

namespace
{
TEST(CameraRegistryBindingTest, AllCamerasRefusesAShortArray)
{
    ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
    // Another test may have left a registry in place, so this one creates, and later destroys, a
    // registry only when there was none.
    const bool ownRegistry = GetCameraRegistry() == nullptr;
    if (ownRegistry)
        CreateCameraRegistry();
    CameraRegistry* registry = GetCameraRegistry();
    ASSERT_NE(registry, nullptr);
    // The null entry ends the component list.
    const char* const components[] = {"Transform", "Camera", nullptr};
    GameObject* first = CreateEngineGameObject("First", components);
    GameObject* second = CreateEngineGameObject("Second", components);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    first->Activate();
    second->Activate();
    // Newly activated cameras wait as pending until this call, so it must come before the count is
    // read.
    registry->ProcessPendingCameras();
    const int count = registry->GetAllCamerasCount();
    // At least 2, not exactly 2, because a registry that already existed may hold other cameras.
    EXPECT_GE(count, 2);

    ManagedCall call(FindScriptingMethodByName(GetScriptingType("Game.dll", "GameCode", "CameraBindingCases"),
                                               "AllCamerasRefusesAShortArray", 1));
    // The script case receives the true count, from which it can size both a fitting array and one
    // that is too short.
    call.AddInt(count);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = call.Invoke(&exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_STREQ(ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)).CStr(), "");

    DestroyGameObjectHierarchy(*first);
    DestroyGameObjectHierarchy(*second);
    // Lets the registry take in the removal of both cameras before it is destroyed or left to
    // later tests.
    registry->ProcessPendingCameras();
    if (ownRegistry)
        DestroyCameraRegistry();
}
} // namespace

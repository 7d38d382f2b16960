/*
 * Brings up the type system once for the whole test program and tears it down at the end. Static
 * initialisers in test files queue registration functions, and SetUp runs them after TextAsset's
 * own, by which time the queue is complete.
 */
#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"

#include <gtest/gtest.h>

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/TextAsset.h"

namespace
{
std::vector<ObjectTestRegistrationFunction>& Registrations()
{
    // A function-local static is built on first use, so a registration from another file's static
    // initialiser works whatever order the files initialise in.
    static std::vector<ObjectTestRegistrationFunction> functions;
    return functions;
}

int32_t s_FirstIDs[2] = {0, 0};

class ObjectTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        s_FirstIDs[0] = AllocateInstanceIDLockFree();
        s_FirstIDs[1] = AllocateInstanceIDLockFree();
        SetUpTestTypeSystem(
            [](TypeRegistry& registry)
            {
                TextAsset::RegisterClass(registry);
                for (ObjectTestRegistrationFunction f : Registrations())
                    f(registry);
            });
    }

    void TearDown() override { TearDownTestTypeSystem(); }
};

::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new ObjectTestEnvironment());
} // namespace

ObjectTestClassRegistration::ObjectTestClassRegistration(ObjectTestRegistrationFunction function)
{
    Registrations().push_back(function);
}

int32_t GetFirstRunTimeInstanceID(int which)
{
    // Valid for 0 and 1 only; both entries are 0 until SetUp has run.
    return s_FirstIDs[which];
}

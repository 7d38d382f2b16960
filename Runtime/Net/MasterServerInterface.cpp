/*
 * Registers the class with type ID 155 and offers that function to the core registration from a
 * namespace-scope initialiser.
 */
#include "Runtime/Net/MasterServerInterface.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void MasterServerInterface::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<MasterServerInterface>(registry, {155, "MasterServerInterface"});
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassMasterServerInterface, &MasterServerInterface::RegisterClass), 0);
} // namespace

/*
 * Registers the class with type ID 148, offered to the core registration while s_Provided is
 * initialised.
 */
#include "Runtime/Net/NetworkView.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void NetworkView::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<NetworkView>(registry, {148, "NetworkView"});
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassNetworkView, &NetworkView::RegisterClass), 0);
} // namespace

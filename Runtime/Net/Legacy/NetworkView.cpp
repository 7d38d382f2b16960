#include "Runtime/Net/Legacy/NetworkView.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void NetworkView::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<NetworkView>(registry, {148, "NetworkView"});
}

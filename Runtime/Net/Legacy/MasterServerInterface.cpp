#include "Runtime/Net/Legacy/MasterServerInterface.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void MasterServerInterface::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<MasterServerInterface>(registry, {155, "MasterServerInterface"});
}

/*
 * Registers a deferred function during static initialisation; IsGIModuleStarted returns false
 * until that function has run and set the flag.
 */
#include "Runtime/GI/GIStartupObjects.h"

#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"

namespace
{
bool s_Started = false;

int RegisterRows()
{
    RegisterDeferredStaticFunction([](void*) { s_Started = true; }, nullptr, kDeferredOrderNormal, nullptr);
    return 0;
}

[[maybe_unused]] const int s_Rows = RegisterRows();
} // namespace

bool IsGIModuleStarted()
{
    return s_Started;
}

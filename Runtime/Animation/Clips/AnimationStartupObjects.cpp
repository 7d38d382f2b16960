/*
 * Registers three animation singletons for deferred creation during static initialisation, when
 * s_Rows is set by calling RegisterRows.
 */
#include "Runtime/Animation/Clips/AnimationStartupObjects.h"

#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"

namespace
{
DeferredStaticRecord s_ModuleState = MakeDeferredStaticRecord(kMemAnimation);
DeferredStaticRecord s_Director = MakeDeferredStaticRecord(kMemDirector);
AnimationRowState* s_AnimationState = nullptr;

int RegisterRows()
{
    RegisterDeferredStaticRecord<AnimationModuleState>(s_ModuleState);
    RegisterLabelledGlobalRow<AnimationRowState, s_AnimationState, kMemAnimation>();
    RegisterDeferredStaticRecord<PlayableDirectorRuntime>(s_Director);
    return 0;
}

// Stays below the records, because statics of one source file are initialised in order and
// RegisterRows uses them.
[[maybe_unused]] const int s_Rows = RegisterRows();
} // namespace

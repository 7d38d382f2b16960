/*
 * Registers a String and a labelled int as deferred statics while this unit's own statics are
 * initialised; the objects themselves are created later, and the getters only hand out what exists
 * by then.
 */
#include "Runtime/Rendering/Shaders/ShaderStartupObjects.h"

#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"

namespace
{
DeferredStaticRecord s_String = MakeDeferredStaticRecord(kMemShader);
int* s_LabelBlock = nullptr;

void CreateLabelBlock(void*)
{
    CreateLabelledGlobal(s_LabelBlock, kMemShader);
    // The block may be null after creation, so the label value is written only when it exists.
    if (s_LabelBlock != nullptr)
        *s_LabelBlock = static_cast<int>(kMemShader);
}

void DestroyLabelBlock(void*)
{
    DeleteLabelledObject(s_LabelBlock, kMemShader);
}

int RegisterRows()
{
    RegisterDeferredStaticRecord<String>(s_String);
    RegisterDeferredStaticFunction(&CreateLabelBlock, &DestroyLabelBlock, kDeferredOrderNormal, nullptr);
    return 0;
}

[[maybe_unused]] const int s_Rows = RegisterRows();
} // namespace

String* GetShaderSystemString()
{
    return GetDeferredStaticInstance<String>(s_String);
}

const int* GetShaderSystemLabelBlock()
{
    return s_LabelBlock;
}

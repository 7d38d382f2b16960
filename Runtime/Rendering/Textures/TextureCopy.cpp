#include "Runtime/Rendering/Textures/TextureCopy.h"

#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"

namespace
{
TextureCopyQueue* s_Queue = nullptr;
[[maybe_unused]] const int s_Row = RegisterLabelledGlobalRow<TextureCopyQueue, s_Queue, kMemDefault>();
} // namespace

TextureCopyQueue* GetTextureCopyQueue()
{
    return s_Queue;
}

/*
 * Ties the font array to a deferred static record: a static initialiser registers FontArray, and
 * GetFontArray looks the instance up, passing null on while there is none.
 */
#include "Runtime/UserInterface/FontStartupObjects.h"

#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"

namespace
{
struct FontArray
{
    DynamicArray<Object*> fonts{kMemUtility};
};
DeferredStaticRecord s_Record = MakeDeferredStaticRecord(kMemUtility);
[[maybe_unused]] const int s_Row = RegisterDeferredStaticRecord<FontArray>(s_Record);
} // namespace

DynamicArray<Object*>* GetFontArray()
{
    FontArray* array = GetDeferredStaticInstance<FontArray>(s_Record);
    return array != nullptr ? &array->fonts : nullptr;
}

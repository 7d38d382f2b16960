#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"

namespace
{
// Static storage: zero before any initialiser appends to it.
DeferredStaticRecordList s_Records;
} // namespace

void DeferredStaticRecordList::Append(DeferredStaticRecord* record, bool built)
{
    // Kept for inspection only; a row past the capacity still works.
    if (count >= kCapacity)
        return;
    records[count] = record;
    builtByCreate[count] = built;
    ++count;
}

DeferredStaticRecordList& GetDeferredStaticRecordList()
{
    return s_Records;
}

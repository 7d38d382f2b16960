/*
 * Holds the request lists in static storage and hands out pointers by index.
 */
#include "Runtime/WebRequest/WebRequestLists.h"

namespace
{
WebRequestList s_Lists[kWebRequestListCount];
} // namespace

WebRequestList* GetWebRequestList(int which)
{
    return which >= 0 && which < kWebRequestListCount ? &s_Lists[which] : nullptr;
}

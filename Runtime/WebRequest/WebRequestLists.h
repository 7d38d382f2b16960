#pragma once

#include <list>

class SorviWebRequest;

// The web request module's two lists of requests, empty from static
// initialisation (their nodes come from the standard heap). Their users hold
// the web request lock (StartupGlobals::kLockWebRequest). The first is the
// module's live list of created requests; the second is kept for the
// requests of the legacy download, which lists none yet.
using WebRequestList = std::list<SorviWebRequest*>;
constexpr int kWebRequestListCount = 2;
constexpr int kWebRequestLiveList = 0;
// Null for an index outside 0 and 1.
WebRequestList* GetWebRequestList(int which);

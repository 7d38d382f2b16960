#pragma once

#include <list>

class SorviWebRequest;

// The web request module's two lists of requests, empty from static
// initialisation (their nodes come from the standard heap). Their users hold
// the web request lock (StartupGlobals::kLockWebRequest).
// STAND-IN: WebRequestList: no web request module puts requests in the lists
using WebRequestList = std::list<SorviWebRequest*>;
constexpr int kWebRequestListCount = 2;
// Null for an index outside 0 and 1.
WebRequestList* GetWebRequestList(int which);

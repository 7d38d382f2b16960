#pragma once

#include <vector>

#include "Runtime/Foundation/Strings/String.h"

// Analytics and ads singletons of the deferred start-up rows; null before
// they are built. Their contents come with the online services.

// An analytics event queue (label Manager).
// STAND-IN: AnalyticsEventQueue: no analytics events are made or sent; only the empty queue
struct AnalyticsEventQueue
{
    std::vector<String> events;
};
AnalyticsEventQueue* GetAnalyticsEventQueue();

// The analytics queue with its three arrays: waiting, being sent, failed.
// STAND-IN: AnalyticsDispatchQueue: no analytics dispatch; only the three empty arrays
struct AnalyticsDispatchQueue
{
    std::vector<String> waiting;
    std::vector<String> sending;
    std::vector<String> failed;
};
AnalyticsDispatchQueue* GetAnalyticsDispatchQueue();

// The analytics objects (label Default): the first is built on demand and
// deleted by its row's destroy; the second by its row's create.
// STAND-IN: AnalyticsSession: no analytics session is started; only an empty session id
struct AnalyticsSession
{
    String sessionId;
};
AnalyticsSession* GetAnalyticsSession(bool create);
// STAND-IN: AnalyticsState: no analytics service; only the enabled flag
struct AnalyticsState
{
    bool enabled = true;
};
AnalyticsState* GetAnalyticsState();

// The ads manager (label Default).
// STAND-IN: AdsManager: no ads service; only an empty game id
struct AdsManager
{
    String gameId;
};
AdsManager* GetAdsManager();

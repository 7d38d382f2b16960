#pragma once

#include <vector>

#include "Runtime/Foundation/Strings/String.h"

// Analytics singletons of the deferred start-up rows; null before they are
// built. The application identity and the advertising-identifier queue have
// rows of their own (ApplicationIdentity.h, AdvertisingIdentifierQueue.h).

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


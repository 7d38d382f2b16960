#pragma once

#include <vector>

#include "Runtime/Foundation/Strings/String.h"

// Analytics and ads singletons of the deferred start-up rows; null before
// they are built. Their contents come with the online services.

// An analytics event queue (label Manager).
struct AnalyticsEventQueue
{
    std::vector<String> events;
};
AnalyticsEventQueue* GetAnalyticsEventQueue();

// The analytics queue with its three arrays: waiting, being sent, failed.
struct AnalyticsDispatchQueue
{
    std::vector<String> waiting;
    std::vector<String> sending;
    std::vector<String> failed;
};
AnalyticsDispatchQueue* GetAnalyticsDispatchQueue();

// The analytics objects (label Default): the first is built on demand and
// deleted by its row's destroy; the second by its row's create.
struct AnalyticsSession
{
    String sessionId;
};
AnalyticsSession* GetAnalyticsSession(bool create);
struct AnalyticsState
{
    bool enabled = true;
};
AnalyticsState* GetAnalyticsState();

// The ads manager (label Default).
struct AdsManager
{
    String gameId;
};
AdsManager* GetAdsManager();

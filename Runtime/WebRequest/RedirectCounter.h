#pragma once

#include <cstdint>

// How many redirects a request follows: limit -1 is unlimited.
class RedirectCounter
{
public:
    static constexpr int32_t kMaxLimit = 128;

    // 29 above kMaxLimit; a negative limit is stored as -1.
    int32_t SetLimit(int32_t limit);
    int32_t GetLimit() const { return m_Limit; }
    uint32_t GetCount() const { return m_Count; }
    // Counts the redirect statuses (300 to 307 but 304 and 306); 18 once the
    // count passes the limit, else 0.
    int32_t CountResponse(int32_t code);

private:
    int32_t m_Limit = 32;
    uint32_t m_Count = 0;
};

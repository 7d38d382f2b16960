/*
 * Checks the parts of a web request that need no connection: header validation and storage, the
 * redirect limit, result codes, URL resolution and origin comparison. Most tests run a table of
 * inputs and expected results through one function and print the input when a row fails. Each test
 * builds its own objects, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/WebRequest/CurlTransfer.h"
#include "Runtime/WebRequest/HttpHeaderMap.h"
#include "Runtime/WebRequest/RedirectCounter.h"
#include "Runtime/WebRequest/SorviWebRequest.h"
#include "Runtime/WebRequest/WebRequestResults.h"

namespace
{
// A line break passes only as a fold, CR LF followed by a space; a bare CR or LF is refused. A
// backslash passes inside a quoted string but not outside one. The two User-Agent rows show that
// the system-header check depends on letter case, unlike lookups in the map.
TEST(HttpHeaderMapTest, CheckedSetRefusesBadNamesValuesAndSystemHeaders)
{
    struct Case
    {
        const char* name;
        const char* value;
        int32_t expected;
    } cases[] = {
        {"X-Custom", "plain value", kWebRequestResultOK},
        {"", "v", kWebRequestResultInvalidHeaderName},
        {"Bad Name", "v", kWebRequestResultInvalidHeaderName},
        {"Bad:Name", "v", kWebRequestResultInvalidHeaderName},
        {"X-Comment", "a (comment)", kWebRequestResultInvalidHeaderValue},
        {"X-Quoted", "\"say \\\"hi\\\"\"", kWebRequestResultOK},
        {"X-Open", "\"unclosed", kWebRequestResultInvalidHeaderValue},
        {"X-Folded", "first\r\n second", kWebRequestResultOK},
        {"X-Bare-CR", "first\rsecond", kWebRequestResultInvalidHeaderValue},
        {"X-LF", "first\nsecond", kWebRequestResultInvalidHeaderValue},
        {"X-Tab", "a\tb", kWebRequestResultInvalidHeaderValue},
        {"X-High", "caf\xc3\xa9", kWebRequestResultInvalidHeaderValue},
        {"X-Backslash", "a\\b", kWebRequestResultInvalidHeaderValue},
        {"X-Empty", "", kWebRequestResultOK},
        {"User-Agent", "me", kWebRequestResultSystemHeader},
        {"user-agent", "me", kWebRequestResultOK},
        {"X-Sorvi-Version", "1", kWebRequestResultSystemHeader},
        {"Content-Type", "text/plain", kWebRequestResultOK},
    };
    for (const Case& c : cases)
    {
        // A new map for each row keeps a header from an earlier row out of the result.
        HttpHeaderMap map;
        EXPECT_EQ(map.SetChecked(c.name, c.value, true), c.expected) << c.name << ": " << c.value;
    }
}

TEST(HttpHeaderMapTest, CommentsPassOnlyWhenAllowedAndBalanced)
{
    // The nesting depth goes 1, 2, 1, 0 and ends closed. Below, "a (b" ends at depth 1 and "a)"
    // closes a comment that was never opened, so both fail even with comments allowed.
    const char* balanced = "a (b (c)) d";
    EXPECT_TRUE(IsValidHeaderValue(balanced, strlen(balanced), true));
    EXPECT_FALSE(IsValidHeaderValue(balanced, strlen(balanced), false));
    EXPECT_FALSE(IsValidHeaderValue("a (b", 4, true));
    EXPECT_FALSE(IsValidHeaderValue("a)", 2, true));
    // Inside quotes parentheses are plain text, so the value passes although comments are not
    // allowed.
    EXPECT_TRUE(IsValidHeaderValue("\"(not a comment)\"", 17, false));
}

TEST(HttpHeaderMapTest, ResponseLinesCollectRepeatedHeadersAndSkipStatusLines)
{
    HttpHeaderMap map;
    const char* lines[] = {"HTTP/1.1 200 OK\r\n",
                           "X-Twice: a\r\n",
                           "x-twice:   b  \r\n",
                           "X-Empty:\r\n",
                           "   \r\n",
                           "Content-Length: 5\r\n",
                           "\r\n"};
    for (const char* line : lines)
        map.ParseHeaderLine(line, strlen(line));
    // Three entries remain from seven lines: the two X-Twice lines share one, and the status line,
    // the blank line and the line of spaces add none.
    ASSERT_EQ(map.Size(), 3u);
    // Spaces before a value are dropped, those after it are kept, and repeated values join with a
    // bare comma.
    EXPECT_STREQ(map.Find("X-TWICE")->CStr(), "a,b  ");
    EXPECT_STREQ(map.Find("X-Empty")->CStr(), "");
    EXPECT_STREQ(map.Find("content-length")->CStr(), "5");
    EXPECT_EQ(map.Find("HTTP/1.1 200 OK"), nullptr);

    // Raw sets replace, or join with a comma.
    map.SetRaw("X-Empty", "one", false);
    // The join adds its comma even when the stored value is empty.
    EXPECT_STREQ(map.Find("X-Empty")->CStr(), ",one");
    map.SetRaw("x-empty", "two", true);
    EXPECT_STREQ(map.Find("X-Empty")->CStr(), "two");
}

TEST(RedirectCounterTest, LimitsAndCounts)
{
    RedirectCounter counter;
    EXPECT_EQ(counter.GetLimit(), 32);
    // A refused limit leaves the earlier one in force.
    EXPECT_EQ(counter.SetLimit(129), kWebRequestResultInvalidRedirectLimit);
    EXPECT_EQ(counter.GetLimit(), 32);
    // A negative limit is stored as -1 and means no limit, so 200 redirects pass where the default
    // would stop at 32.
    EXPECT_EQ(counter.SetLimit(-7), kWebRequestResultOK);
    EXPECT_EQ(counter.GetLimit(), -1);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(counter.CountResponse(302), kWebRequestResultOK);

    // With limit 0 the first real redirect already fails, while 304, 306 and 200 are not counted
    // as redirects at all.
    RedirectCounter none;
    none.SetLimit(0);
    EXPECT_EQ(none.CountResponse(304), kWebRequestResultOK);
    EXPECT_EQ(none.CountResponse(306), kWebRequestResultOK);
    EXPECT_EQ(none.CountResponse(200), kWebRequestResultOK);
    EXPECT_EQ(none.GetCount(), 0u);
    EXPECT_EQ(none.CountResponse(301), kWebRequestResultRedirectLimitExceeded);

    // The limit is the number of redirects allowed: 32 pass and the 33rd fails.
    RedirectCounter standard;
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(standard.CountResponse(307), kWebRequestResultOK);
    EXPECT_EQ(standard.CountResponse(307), kWebRequestResultRedirectLimitExceeded);
}

TEST(WebRequestResultsTest, MessagesAndLibcurlCodes)
{
    // Codes 0 and 1 and those outside the table give null, not an empty text, so a caller must
    // check before printing.
    EXPECT_EQ(GetWebRequestResultMessage(0), nullptr);
    EXPECT_EQ(GetWebRequestResultMessage(1), nullptr);
    EXPECT_STREQ(GetWebRequestResultMessage(17), "Request aborted");
    EXPECT_STREQ(GetWebRequestResultMessage(37), "Not implemented");
    EXPECT_EQ(GetWebRequestResultMessage(38), nullptr);
    EXPECT_EQ(GetWebRequestResultMessage(-1), nullptr);
    // Pairs of libcurl code and request result. Several codes may share a result, as 53 and 66 do;
    // 18 and the unassigned 999 both fall back to 2, the unknown error.
    const int curlToWeb[][2] = {{0, 0},   {2, 3},   {7, 8},   {23, 11}, {27, 13}, {42, 17},
                                {53, 20}, {66, 20}, {60, 25}, {80, 28}, {18, 2},  {999, 2}};
    for (const auto& pair : curlToWeb)
        EXPECT_EQ(CurlResultToWebError(pair[0]), pair[1]) << pair[0];
}

// A relative path replaces what follows the last slash of the base path, so "../g" becomes
// /b/c/../g and then /b/g. Steps above the root are dropped, "?y" keeps the path, "#s" keeps the
// query too, and a reference with its own scheme is taken whole.
TEST(UrlResolutionTest, ReferencesResolveAgainstTheBase)
{
    // RFC 3986, section 5.4, with the base "http://a/b/c/d;p?q".
    const char* cases[][2] = {
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../../../g", "http://a/g"},
        {"g;x=1/../y", "http://a/b/c/y"},
        {"https://x/y", "https://x/y"},
        {"ftp://127.0.0.1/", "ftp://127.0.0.1/"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(ResolveUrlReference("http://a/b/c/d;p?q", c[0]).CStr(), c[1]) << c[0];
}
// The origin a redirect must keep for the script's credentials to follow it.
TEST(UrlResolutionTest, OriginsCompareSchemeHostAndPortWithTheirDefaults)
{
    // A missing port counts as the scheme's default, 80 or 443. Letter case in scheme and host and
    // any user information are ignored, but the host must match as a whole, not just at its start.
    // Text that is empty or no URL matches nothing.
    const struct
    {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"http://game.test/a", "http://game.test/b?c", true},
        {"http://game.test/", "http://game.test:80/", true},
        {"https://game.test/", "https://game.test:443/x", true},
        {"HTTP://Game.Test/", "http://game.test/", true},
        {"http://user:pw@game.test/", "http://game.test/", true},
        {"http://game.test/", "https://game.test/", false},
        {"http://game.test/", "http://game.test:8080/", false},
        {"http://game.test/", "http://evil.test/", false},
        {"http://game.test/", "http://game.test.evil.test/", false},
        {"http://game.test/", "", false},
        {"http://game.test/", "not a url", false},
    };
    // The answer must not depend on which URL comes first.
    for (const auto& c : cases)
    {
        EXPECT_EQ(IsSameOrigin(c.a, c.b), c.same) << c.a << " " << c.b;
        EXPECT_EQ(IsSameOrigin(c.b, c.a), c.same) << c.b << " " << c.a;
    }
    // The explicit length of 28 keeps the bytes after the embedded null. A comparison that stopped
    // at the null would see only the first 16 characters and wrongly report a match.
    EXPECT_FALSE(IsSameOrigin("http://game.test/", String("http://game.test\0.evil.test/", 28, kMemWebRequest)));

    HttpHeaderMap headers;
    headers.SetRaw("Cookie", "a", true);
    // Remove ignores letter case and tells whether a header was there, so the second call returns
    // false.
    EXPECT_TRUE(headers.Remove("cookie"));
    EXPECT_FALSE(headers.Remove("Cookie"));
    EXPECT_TRUE(headers.Empty());
}
} // namespace

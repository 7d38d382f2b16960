// Resolution of a redirect's "Location" against the URL it answered
// (RFC 3986, section 5.2), for requests made without the scripting runtime.
#include <string>
#include <string_view>

#include "Runtime/WebRequest/SorviWebRequest.h"

namespace
{
struct UrlParts
{
    std::string_view scheme, authority, path, query, fragment;
    bool hasScheme = false, hasAuthority = false, hasQuery = false, hasFragment = false;
};

bool IsSchemeChar(char c, bool first)
{
    const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return alpha || (!first && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
}

UrlParts Split(std::string_view url)
{
    UrlParts parts;
    size_t i = 0;
    while (i < url.size() && IsSchemeChar(url[i], i == 0))
        ++i;
    if (i > 0 && i < url.size() && url[i] == ':')
    {
        parts.scheme = url.substr(0, i);
        parts.hasScheme = true;
        url.remove_prefix(i + 1);
    }
    if (const size_t hash = url.find('#'); hash != std::string_view::npos)
    {
        parts.fragment = url.substr(hash + 1);
        parts.hasFragment = true;
        url = url.substr(0, hash);
    }
    if (const size_t question = url.find('?'); question != std::string_view::npos)
    {
        parts.query = url.substr(question + 1);
        parts.hasQuery = true;
        url = url.substr(0, question);
    }
    if (url.substr(0, 2) == "//")
    {
        url.remove_prefix(2);
        const size_t slash = url.find('/');
        parts.authority = url.substr(0, slash);
        parts.hasAuthority = true;
        url = slash == std::string_view::npos ? std::string_view() : url.substr(slash);
    }
    parts.path = url;
    return parts;
}

// Section 5.2.4.
std::string RemoveDotSegments(std::string_view input)
{
    std::string output;
    while (!input.empty())
    {
        if (input.substr(0, 3) == "../")
            input.remove_prefix(3);
        else if (input.substr(0, 2) == "./")
            input.remove_prefix(2);
        else if (input.substr(0, 3) == "/./")
            input.remove_prefix(2);
        else if (input == "/.")
            input = "/";
        else if (input.substr(0, 4) == "/../" || input == "/..")
        {
            input = input.size() == 3 ? std::string_view("/") : input.substr(3);
            const size_t last = output.rfind('/');
            output.erase(last == std::string::npos ? 0 : last);
        }
        else if (input == "." || input == "..")
            input = {};
        else
        {
            const size_t next = input.find('/', 1);
            const size_t length = next == std::string_view::npos ? input.size() : next;
            output.append(input.substr(0, length));
            input.remove_prefix(length);
        }
    }
    return output;
}

std::string Merge(const UrlParts& base, std::string_view path)
{
    if (base.hasAuthority && base.path.empty())
        return "/" + std::string(path);
    const size_t slash = base.path.rfind('/');
    std::string merged(slash == std::string_view::npos ? std::string_view() : base.path.substr(0, slash + 1));
    merged.append(path);
    return merged;
}
} // namespace

String ResolveUrlReference(const String& base, const String& reference)
{
    const UrlParts b = Split(std::string_view(base.CStr(), base.Size()));
    const UrlParts r = Split(std::string_view(reference.CStr(), reference.Size()));
    UrlParts t;
    std::string path;
    if (r.hasScheme)
    {
        t = r;
        path = RemoveDotSegments(r.path);
    }
    else
    {
        t.scheme = b.scheme;
        t.hasScheme = b.hasScheme;
        if (r.hasAuthority)
        {
            t.authority = r.authority;
            t.hasAuthority = true;
            path = RemoveDotSegments(r.path);
            t.query = r.query;
            t.hasQuery = r.hasQuery;
        }
        else
        {
            t.authority = b.authority;
            t.hasAuthority = b.hasAuthority;
            if (r.path.empty())
            {
                path = std::string(b.path);
                t.query = r.hasQuery ? r.query : b.query;
                t.hasQuery = r.hasQuery || b.hasQuery;
            }
            else
            {
                path = RemoveDotSegments(r.path[0] == '/' ? std::string(r.path) : Merge(b, r.path));
                t.query = r.query;
                t.hasQuery = r.hasQuery;
            }
        }
        t.fragment = r.fragment;
        t.hasFragment = r.hasFragment;
    }
    std::string result;
    if (t.hasScheme)
        result.append(t.scheme).append(":");
    if (t.hasAuthority)
        result.append("//").append(t.authority);
    result.append(path);
    if (t.hasQuery)
        result.append("?").append(t.query);
    if (t.hasFragment)
        result.append("#").append(t.fragment);
    return String(result.c_str(), result.size(), kMemWebRequest);
}

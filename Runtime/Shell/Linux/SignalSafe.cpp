#include "Runtime/Shell/Linux/SignalSafe.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
struct FormatOutput
{
    char* buffer;
    size_t capacity;
    size_t length;

    void Put(char c)
    {
        if (length + 1 < capacity)
            buffer[length++] = c;
    }
    void Repeat(char c, int count)
    {
        for (int i = 0; i < count; ++i)
            Put(c);
    }
};

// Digits of value in the base, most significant first; answers their count.
int ToDigits(uint64_t value, unsigned base, bool upper, char* digits)
{
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char reversed[24];
    int count = 0;
    do
    {
        reversed[count++] = set[value % base];
        value /= base;
    } while (value != 0);
    for (int i = 0; i < count; ++i)
        digits[i] = reversed[count - 1 - i];
    return count;
}

void PutPadded(FormatOutput& out, const char* text, int length, int width, bool left, char pad, bool negative)
{
    const int total = length + (negative ? 1 : 0);
    const int padding = width > total ? width - total : 0;
    if (!left && pad == ' ')
        out.Repeat(' ', padding);
    if (negative)
        out.Put('-');
    if (!left && pad == '0')
        out.Repeat('0', padding);
    for (int i = 0; i < length; ++i)
        out.Put(text[i]);
    if (left)
        out.Repeat(' ', padding);
}

enum LengthModifier
{
    kLengthInt,
    kLengthLong,
    kLengthLongLong,
    kLengthSize,
};

uint64_t TakeUnsigned(va_list& args, LengthModifier length)
{
    switch (length)
    {
    case kLengthLong:
        return va_arg(args, unsigned long);
    case kLengthLongLong:
        return va_arg(args, unsigned long long);
    case kLengthSize:
        return va_arg(args, size_t);
    default:
        return va_arg(args, unsigned int);
    }
}

int64_t TakeSigned(va_list& args, LengthModifier length)
{
    switch (length)
    {
    case kLengthLong:
        return va_arg(args, long);
    case kLengthLongLong:
        return va_arg(args, long long);
    case kLengthSize:
        return static_cast<int64_t>(va_arg(args, ptrdiff_t));
    default:
        return va_arg(args, int);
    }
}

int ParseNumber(const char*& f, va_list& args)
{
    if (*f == '*')
    {
        ++f;
        return va_arg(args, int);
    }
    int value = 0;
    while (*f >= '0' && *f <= '9')
        value = value * 10 + (*f++ - '0');
    return value;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian calendar).
void CivilFromDays(int64_t days, int& year, unsigned& month, unsigned& day)
{
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = unsigned(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = int(int64_t(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0));
}
} // namespace

int SafeVFormat(char* buffer, size_t capacity, const char* format, va_list args)
{
    FormatOutput out = {buffer, capacity, 0};
    va_list ap;
    va_copy(ap, args);
    for (const char* f = format; *f; ++f)
    {
        if (*f != '%')
        {
            out.Put(*f);
            continue;
        }
        ++f;
        bool left = false;
        char pad = ' ';
        for (;; ++f)
        {
            if (*f == '-')
                left = true;
            else if (*f == '0')
                pad = '0';
            else
                break;
        }
        int width = ParseNumber(f, ap);
        if (width < 0)
        {
            left = true;
            width = -width;
        }
        int precision = -1;
        if (*f == '.')
        {
            ++f;
            precision = ParseNumber(f, ap);
        }
        LengthModifier length = kLengthInt;
        while (*f == 'h' || *f == 'l' || *f == 'z' || *f == 'j' || *f == 't')
        {
            if (*f == 'l')
                length = length == kLengthLong ? kLengthLongLong : kLengthLong;
            else if (*f != 'h')
                length = kLengthSize;
            ++f;
        }
        if (left)
            pad = ' ';
        char digits[24];
        switch (*f)
        {
        case 'd':
        case 'i':
        {
            const int64_t value = TakeSigned(ap, length);
            const uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
            const int count = ToDigits(magnitude, 10, false, digits);
            PutPadded(out, digits, count, width, left, pad, value < 0);
            break;
        }
        case 'u':
        case 'x':
        case 'X':
        {
            const uint64_t value = TakeUnsigned(ap, length);
            const int count = ToDigits(value, *f == 'u' ? 10 : 16, *f == 'X', digits);
            PutPadded(out, digits, count, width, left, pad, false);
            break;
        }
        case 'p':
        {
            const uint64_t value = reinterpret_cast<uintptr_t>(va_arg(ap, void*));
            char hex[24];
            const int count = ToDigits(value, 16, true, hex);
            const int padded = int(2 * sizeof(void*));
            int at = 0;
            for (; at < padded - count; ++at)
                digits[at] = '0';
            memcpy(digits + at, hex, size_t(count));
            PutPadded(out, digits, at + count, width, left, ' ', false);
            break;
        }
        case 's':
        {
            const char* text = va_arg(ap, const char*);
            if (!text)
                text = "(null)";
            int count = 0;
            while (text[count] && (precision < 0 || count < precision))
                ++count;
            PutPadded(out, text, count, width, left, ' ', false);
            break;
        }
        case 'c':
        {
            const char c = char(va_arg(ap, int));
            PutPadded(out, &c, 1, width, left, ' ', false);
            break;
        }
        case '%':
            out.Put('%');
            break;
        case '\0':
            --f; // a format ending in '%' ends here
            break;
        default:
            out.Put('%');
            out.Put(*f);
            break;
        }
    }
    va_end(ap);
    if (capacity > 0)
        buffer[out.length] = '\0';
    return int(out.length);
}

int SafeFormat(char* buffer, size_t capacity, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int length = SafeVFormat(buffer, capacity, format, args);
    va_end(args);
    return length;
}

bool SafeWrite(int descriptor, const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0)
    {
        const ssize_t written = write(descriptor, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= size_t(written);
    }
    return true;
}

bool SafeWriteText(int descriptor, const char* text)
{
    return SafeWrite(descriptor, text, strlen(text));
}

bool SafeSameFile(int a, int b)
{
    struct stat first;
    struct stat second;
    if (fstat(a, &first) != 0 || fstat(b, &second) != 0)
        return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool SafeMemoryReader::Open()
{
    if (IsOpen())
        return true;
    return pipe2(m_Pipe, O_NONBLOCK | O_CLOEXEC) == 0 || (m_Pipe[0] = m_Pipe[1] = -1, false);
}

void SafeMemoryReader::Close()
{
    for (int& descriptor : m_Pipe)
    {
        if (descriptor >= 0)
            close(descriptor);
        descriptor = -1;
    }
}

bool SafeMemoryReader::Read(const void* address, void* out, size_t size) const
{
    if (!IsOpen() || size > 4096)
        return false;
    if (size == 0)
        return true;
    // The pipe holds at least a page, so a write of up to 4096 bytes is taken
    // whole or refused; a refused address gives EFAULT. The system calls are
    // made directly: any memory may be read, also what a memory checker's
    // wrapper of write() would object to.
    ssize_t written;
    do
        written = syscall(SYS_write, m_Pipe[1], address, size);
    while (written < 0 && errno == EINTR);
    if (written <= 0)
        return false;
    char* target = static_cast<char*>(out);
    size_t done = 0;
    while (done < size_t(written))
    {
        const ssize_t n = syscall(SYS_read, m_Pipe[0], target + done, size_t(written) - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return size_t(written) == size;
}

namespace
{
uintptr_t ParseHex(const char*& p, const char* end)
{
    uintptr_t value = 0;
    while (p < end)
    {
        const char c = *p;
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = unsigned(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = unsigned(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = unsigned(c - 'A' + 10);
        else
            break;
        value = value * 16 + digit;
        ++p;
    }
    return value;
}

void SkipBlanks(const char*& p, const char* end)
{
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
}

void SkipField(const char*& p, const char* end)
{
    while (p < end && *p != ' ' && *p != '\t')
        ++p;
}

// "start-end perms offset dev inode   path"
bool ParseMappingLine(const char* line, const char* end, MemoryMapping& mapping)
{
    const char* p = line;
    mapping.start = ParseHex(p, end);
    if (p >= end || *p != '-')
        return false;
    ++p;
    mapping.end = ParseHex(p, end);
    SkipBlanks(p, end);
    int i = 0;
    for (; i < 4 && p < end && *p != ' '; ++i)
        mapping.permissions[i] = *p++;
    mapping.permissions[i] = '\0';
    SkipBlanks(p, end);
    mapping.offset = ParseHex(p, end);
    SkipBlanks(p, end);
    SkipField(p, end); // device
    SkipBlanks(p, end);
    SkipField(p, end); // inode
    SkipBlanks(p, end);
    mapping.path = p;
    mapping.pathLength = size_t(end - p);
    return true;
}
} // namespace

bool ForEachMemoryMapping(bool (*callback)(const MemoryMapping& mapping, void* user), void* user, int pid)
{
    char path[64];
    if (pid == 0)
        SafeFormat(path, sizeof(path), "/proc/self/maps");
    else
        SafeFormat(path, sizeof(path), "/proc/%d/maps", pid);
    const int descriptor = open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    // A line longer than the buffer is cut; its rest is dropped.
    char line[4096 + 1];
    size_t used = 0;
    bool go = true;
    char chunk[4096];
    while (go)
    {
        const ssize_t n = read(descriptor, chunk, sizeof(chunk));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n && go; ++i)
        {
            const char c = chunk[i];
            if (c != '\n')
            {
                if (used < sizeof(line) - 1)
                    line[used++] = c;
                continue;
            }
            line[used] = '\0';
            MemoryMapping mapping;
            if (used > 0 && ParseMappingLine(line, line + used, mapping))
                go = callback(mapping, user);
            used = 0;
        }
    }
    close(descriptor);
    return true;
}

namespace
{
struct FindMappingState
{
    uintptr_t address;
    MemoryMapping* out;
    char* pathBuffer;
    size_t pathCapacity;
    bool found;
};

bool FindMappingCallback(const MemoryMapping& mapping, void* user)
{
    FindMappingState& state = *static_cast<FindMappingState*>(user);
    if (state.address < mapping.start || state.address >= mapping.end)
        return true;
    *state.out = mapping;
    size_t length = mapping.pathLength;
    if (state.pathCapacity == 0)
        length = 0;
    else if (length >= state.pathCapacity)
        length = state.pathCapacity - 1;
    if (state.pathCapacity > 0)
    {
        memcpy(state.pathBuffer, mapping.path, length);
        state.pathBuffer[length] = '\0';
    }
    state.out->path = state.pathBuffer;
    state.out->pathLength = length;
    state.found = true;
    return false;
}
} // namespace

bool FindMemoryMapping(uintptr_t address, MemoryMapping& out, char* pathBuffer, size_t pathCapacity)
{
    FindMappingState state = {address, &out, pathBuffer, pathCapacity, false};
    ForEachMemoryMapping(FindMappingCallback, &state);
    return state.found;
}

void FormatCrashTimeStamp(char* out, size_t capacity, time_t utcSeconds, long utcOffsetSeconds)
{
    const int64_t local = int64_t(utcSeconds) + utcOffsetSeconds;
    int64_t days = local / 86400;
    int64_t secondsOfDay = local % 86400;
    if (secondsOfDay < 0)
    {
        secondsOfDay += 86400;
        --days;
    }
    int year;
    unsigned month;
    unsigned day;
    CivilFromDays(days, year, month, day);
    const int hour = int(secondsOfDay / 3600);
    const int minute = int(secondsOfDay / 60 % 60);
    const int second = int(secondsOfDay % 60) & ~1;
    SafeFormat(out, capacity, "%d-%02u-%02u_%02d%02d%02d", year, month, day, hour, minute, second);
}

long GetUtcOffsetSeconds(time_t at)
{
    struct tm local;
    if (!localtime_r(&at, &local))
        return 0;
    return local.tm_gmtoff;
}

bool ReadProcNumber(const char* path, const char* key, uint64_t& value)
{
    const int descriptor = open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    char text[16384];
    size_t used = 0;
    while (used < sizeof(text) - 1)
    {
        const ssize_t n = read(descriptor, text + used, sizeof(text) - 1 - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        used += size_t(n);
    }
    close(descriptor);
    text[used] = '\0';
    const size_t keyLength = strlen(key);
    for (const char* line = text; *line;)
    {
        if (strncmp(line, key, keyLength) == 0 && line[keyLength] == ':')
        {
            const char* p = line + keyLength + 1;
            while (*p == ' ' || *p == '\t')
                ++p;
            if (*p < '0' || *p > '9')
                return false;
            uint64_t number = 0;
            while (*p >= '0' && *p <= '9')
                number = number * 10 + uint64_t(*p++ - '0');
            value = number;
            return true;
        }
        const char* next = strchr(line, '\n');
        if (!next)
            break;
        line = next + 1;
    }
    return false;
}

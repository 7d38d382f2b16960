// The VR layer's messages: "%s" marks filled in order (the loader's messages
// are formatted here too, without the rest of the device manager).
#include <string>

#include "Runtime/Devices/VR/VRDevice.h"

std::string FormatVRMessage(const char* format, std::initializer_list<const char*> parts)
{
    std::string message = format;
    size_t from = 0;
    for (const char* part : parts)
    {
        const size_t at = message.find("%s", from);
        if (at == std::string::npos)
            break;
        const std::string text = part != nullptr ? part : "";
        message.replace(at, 2, text);
        from = at + text.size();
    }
    return message;
}

/*
 * Writes a material's input values as preset text and reads such text back, one line per input.
 * The reader is a line scanner and not an XML parser: it depends on each presetinput element
 * standing on one line with its attributes, as WritePresetText lays them out. Reading does not
 * change the inputs; it collects values with pointers into the caller's list, which must not be
 * resized while they are in use.
 */
#include "Runtime/ProceduralMaterials/SubstancePreset.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

std::string ReadPresetLine(const char* text, size_t length, size_t& position)
{
    const size_t start = position;
    while (position < length && text[position] != '\n')
        ++position;
    std::string line(text + start, position - start);
    // Steps over the line feed; at the end of the text there is none, and position stays at
    // length.
    if (position < length)
        ++position;
    return line;
}

std::vector<std::string> ExtractPresetAttribute(const std::string& line, const char* name)
{
    std::vector<std::string> values;
    const size_t at = line.find(name);
    if (at == std::string::npos)
        return values;
    const size_t rest = at + std::strlen(name);
    // At least three characters must follow the name: the equals sign, the opening quote and one
    // more.
    if (line.size() - rest < 3 || line[rest] != '=' || line[rest + 1] != '"')
        return values;
    std::string current;
    for (size_t i = rest + 2; i < line.size() && line[i] != '"'; ++i)
    {
        if (line[i] == ',')
        {
            values.push_back(current);
            current.clear();
        }
        else
            current.push_back(line[i]);
    }
    // The last value has no comma behind it. An empty one is dropped, so "1,2," gives two values,
    // while "1,,2" gives three with an empty middle one.
    if (!current.empty())
        values.push_back(current);
    return values;
}

std::string WritePresetText(const char* materialName, const SubstanceInputs& inputs)
{
    std::string text = "<sbspresets formatversion=\"1.0\" count=\"1\">\n";
    text += std::string(" <sbspreset pkgurl=\"pkg://") + materialName + "/" + materialName +
            "\" description=\"Exported from Sorvi\" label=\"sorvi\">\n";
    char number[64];
    for (const SubstanceInput& input : inputs)
    {
        text += std::string(" <presetinput identifier=\"") + input.name.CStr() + "\" uid=\"";
        std::snprintf(number, sizeof(number), "%u\" type=\"%d\" value=\"", input.internalIdentifier,
                      input.internalType);
        text += number;
        // An image has no scalar components, so its line is written with an empty value.
        const int count = input.internalType == kSubstanceInputImage ? 0 : input.GetComponentCount();
        for (int i = 0; i < count; ++i)
        {
            if (i > 0)
                text += ",";
            if (IsSubstanceInputInteger(input.internalType))
                std::snprintf(number, sizeof(number), "%d", SubstanceValueToInt(input.value.scalar[i]));
            else
                std::snprintf(number, sizeof(number), "%f", double(input.value.scalar[i]));
            text += number;
        }
        text += "\"/>\n";
    }
    text += " </sbspreset>\n</sbspresets>\n";
    return text;
}

bool ReadPresetText(const char* text, SubstanceInputs& inputs, std::vector<PresetInputValue>& values)
{
    const size_t length = std::strlen(text);
    size_t position = 0;
    std::string line = ReadPresetLine(text, length, position);
    if (line.find("formatversion=\"1.0\"") == std::string::npos)
        return false;
    // The closing line of the first preset ends the scan, so later presets in the text are not
    // read.
    while (position < length && line.find("/sbspreset") == std::string::npos)
    {
        line = ReadPresetLine(text, length, position);
        if (line.find("presetinput") == std::string::npos)
            continue;
        const std::vector<std::string> identifier = ExtractPresetAttribute(line, "identifier");
        if (identifier.size() != 1)
            continue;
        SubstanceInput* input = FindSubstanceInput(inputs, identifier[0].c_str());
        // Unknown inputs and these two names are skipped without failing the whole preset.
        if (input == nullptr || identifier[0] == "$normalformat" || identifier[0] == "$outputsize")
            continue;
        const std::vector<std::string> type = ExtractPresetAttribute(line, "type");
        // A value is taken only if the stored type equals the input's present one, so a float2
        // line is not applied to an input that has become a float3.
        if (type.size() != 1 || std::atoi(type[0].c_str()) != input->internalType ||
            input->internalType == kSubstanceInputImage)
            continue;
        const std::vector<std::string> given = ExtractPresetAttribute(line, "value");
        if (int(given.size()) != input->GetComponentCount())
            continue;
        PresetInputValue value;
        value.input = input;
        for (size_t i = 0; i < given.size() && i < 4; ++i)
            value.value[i] = float(std::atof(given[i].c_str()));
        // Appended to what the caller already has in values; the vector is not cleared here.
        values.push_back(value);
    }
    return true;
}

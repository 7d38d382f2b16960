// A key folder's change journal as a killed process or another program may
// have left it, beside an empty values file: the store reads the records
// that are whole (the last change of a name wins), keeps them through a
// change of its own and through the fold into the values file.

#include <map>
#include <string>

#include "Runtime/Foundation/Files/PreferenceJournal.h"
#include "Runtime/Foundation/Files/PreferenceStore.h"
#include "fuzz/TemporaryConfigHome.h"

namespace
{
constexpr char kKey[] = "Software\\Fuzz\\Journal";

// The key's folder, made once (this process's first change in it is behind it).
const std::string& KeyFolder()
{
    static const TemporaryConfigHome home("sorvi-fuzz-journal");
    static const std::string folder = []
    {
        if (!PreferenceStore::SetDword(kKey, "made", 1))
            __builtin_trap();
        return std::string(PreferenceStore::GetKeyFolder(kKey).CStr());
    }();
    return folder;
}

struct Expected
{
    uint32_t type;
    std::string data;
};

void CheckValues(const std::map<std::string, Expected>& expected)
{
    for (const auto& [name, value] : expected)
    {
        PreferenceStore::ValueType type;
        DynamicArray<uint8_t> data(kMemUtility);
        const String valueName(name.data(), name.size(), kMemUtility);
        if (!PreferenceStore::GetValue(kKey, valueName, type, data) || type != value.type ||
            std::string(reinterpret_cast<const char*>(data.Data()), data.Size()) != value.data)
            __builtin_trap();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& folder = KeyFolder();
    const std::string values("SRVPREF1\0\0\0\0", 12);
    const std::string records(reinterpret_cast<const char*>(data), size);
    const std::string journal = PreferenceJournal::Head(PreferenceJournal::BaseOf(values)) + records;
    if (!WriteFileInPlace(folder + "/%values", values.data(), values.size()) ||
        !WriteFileInPlace(folder + "/%journal", journal.data(), journal.size()))
        return 0;
    std::map<std::string, Expected> expected;
    PreferenceJournal::ReadRecords(records, 0,
                                   [&](const PreferenceJournal::Record& record)
                                   {
                                       if (record.type == PreferenceJournal::kRemoved)
                                           expected.erase(std::string(record.name));
                                       else
                                           expected[std::string(record.name)] = {record.type, std::string(record.data)};
                                   });
    CheckValues(expected);
    if (!PreferenceStore::SetDword(kKey, "fuzz", 7))
        __builtin_trap();
    expected["fuzz"] = {PreferenceStore::kTypeDword, std::string("\7\0\0\0", 4)};
    CheckValues(expected);
    PreferenceStore::FoldJournals();
    CheckValues(expected);
    if (!PreferenceStore::DeleteValue(kKey, "fuzz") || PreferenceStore::HasValue(kKey, "fuzz"))
        __builtin_trap();
    return 0;
}

// The registry list: each area's registration function, called level by
// level in the areas' order (SORVI_AREAS in the top CMakeLists.txt, from
// which SorviAreaList.inc is written). This is the one place that orders how
// the areas install what they give each other.
#include "Runtime/AreaRegistry.h"

#include <cstring>
#include <string_view>

#define SORVI_AREA(Name) void Register##Name##Area(RegistrationLevel level);
#include "SorviAreaList.inc"
#undef SORVI_AREA

namespace
{
struct AreaFolder
{
    const char* name;
    const char* folder;
};

constexpr AreaFolder kAreaFolders[] = {
#define SORVI_AREA_FOLDER(Name, Folder) {#Name, Folder},
#include "SorviAreaFolders.inc"
#undef SORVI_AREA_FOLDER
};

// Whether the path holds the folder as whole components: at its start or
// after a separator, and followed by one.
bool PathHoldsFolder(std::string_view path, std::string_view folder)
{
    for (size_t at = path.find(folder); at != std::string_view::npos; at = path.find(folder, at + 1))
    {
        const bool starts = at == 0 || path[at - 1] == '/';
        const size_t end = at + folder.size();
        if (starts && end < path.size() && path[end] == '/')
            return true;
    }
    return false;
}

class ProgramAreaList final : public AreaList
{
public:
    void CallAreaRegistrationFunctions(RegistrationLevel level) const override
    {
#define SORVI_AREA(Name) Register##Name##Area(level);
#include "SorviAreaList.inc"
#undef SORVI_AREA
    }

    const char* FindAreaOfSource(const char* path) const override
    {
        const AreaFolder* found = nullptr;
        for (const AreaFolder& area : kAreaFolders)
            if (PathHoldsFolder(path, area.folder) && (found == nullptr || strlen(area.folder) > strlen(found->folder)))
                found = &area;
        return found != nullptr ? found->name : nullptr;
    }

    bool IsAreaInProgram(const char* name) const override
    {
        for (const AreaFolder& area : kAreaFolders)
            if (strcmp(area.name, name) == 0)
                return true;
        return false;
    }
};

const ProgramAreaList s_ProgramAreaList;
} // namespace

const AreaList& GetProgramAreaList()
{
    return s_ProgramAreaList;
}

void InstallProgramAreaListAndRegister()
{
    InstallAreaList(s_ProgramAreaList);
    RegisterAllAreas();
}

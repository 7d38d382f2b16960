#pragma once

// One explicit list orders how the areas plug into each other: every area
// folder has one registration function, `Register<Area>Area(level)`, and the
// list (Runtime/AreaRegistry.cpp, generated from the areas' order in the top
// CMakeLists.txt) calls them level by level, lowest area first. The player's
// start-up and every test program go through it, so that the order of
// installation is the list's and never the linker's. Whatever an area
// installs for the others it installs there, at the level reserved for it;
// the registry records those installs, so a test program can unregister the
// areas and register them again.
//
// The list itself sits above every area. The program's entry point (the
// player's main, the test environment, the tools) hands it to the registry
// with InstallAreaList before it registers the areas; a program built
// without it (a fuzz program of a few areas' sources) keeps the null list,
// which registers nothing and knows no area.

enum class RegistrationLevel
{
    // Tables an area fills for the core: class registrations provided to the
    // core sequence, module callbacks, binding tables.
    kCore,
    // The seams an area implements for the areas below it.
    kServices,
    // What the player's frame runs: player-loop phases, frame and camera hooks.
    kScene,
    kCount
};

const char* GetRegistrationLevelName(RegistrationLevel level);

// The program's list of areas, as the registry asks it.
class AreaList
{
public:
    virtual ~AreaList() = default;
    // Every area's registration function at the level, in the areas' order.
    virtual void CallAreaRegistrationFunctions(RegistrationLevel level) const = 0;
    // See FindAreaOfSource and IsAreaInProgram below.
    virtual const char* FindAreaOfSource(const char* path) const = 0;
    virtual bool IsAreaInProgram(const char* name) const = 0;
};

// The list of a program without areas to register.
class NullAreaList final : public AreaList
{
public:
    void CallAreaRegistrationFunctions(RegistrationLevel) const override {}
    const char* FindAreaOfSource(const char*) const override { return nullptr; }
    bool IsAreaInProgram(const char*) const override { return false; }
};

// Hands the registry the program's list (it must outlive the program's use of
// the registry); GetAreaList answers the null list until then.
void InstallAreaList(const AreaList& list);
const AreaList& GetAreaList();

// Calls every area's registration function at the level, in the areas' order,
// and keeps the undo of each install they make (RegistrationJournal.h).
void RegisterAreasAtLevel(RegistrationLevel level);

// Every level once, in order; a second call does nothing until the areas are
// unregistered.
void RegisterAllAreas();
bool AreAllAreasRegistered();

// Undoes every install the level's registration made, the last first (so each
// area's in reverse, the areas last first).
void UnregisterAreasAtLevel(RegistrationLevel level);
// Every level, the last first; RegisterAllAreas then registers them again.
void UnregisterAllAreas();

// RegisterAllAreas, then CheckRequiredSeams; answers how many required seams
// are missing (0 when the program is whole).
int RegisterAllAreasAndCheckSeams();

// The area a source file of the program belongs to, from its path: the area
// whose folder holds it (the deepest one where area folders nest, so
// Runtime/AnimationData/... is AnimationData). Null outside every area.
// Answered by the installed list, which knows each area's folder.
const char* FindAreaOfSource(const char* path);
// Whether the area of that name (as SORVI_AREAS names it) is in this program.
bool IsAreaInProgram(const char* name);

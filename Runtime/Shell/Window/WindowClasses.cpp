/*
 * Keeps one process-wide table from window class name to procedure and style, and does the layout
 * arithmetic for windows and dialog pages. Registration, lookup and removal all go through the
 * same map, so a name can be registered again once it has been removed. The centring and tab page
 * functions never touch that table: they work on the window, state or rectangles the caller passes
 * in. A tab model is set up by InitTabPages before OnTabNotify moves the shown page.
 */
#include "Runtime/Shell/Window/WindowClasses.h"

#include <map>

#include "Runtime/Foundation/Logging/LogAssert.h"

namespace
{
struct WindowClass
{
    uint16_t atom;
    PlatformWindowProcedure procedure;
    uint32_t style;
};

std::map<std::string, WindowClass>& Classes()
{
    // Built on the first call, so code that registers a class during static initialisation still
    // finds a constructed map.
    static std::map<std::string, WindowClass> s_Classes;
    return s_Classes;
}
uint16_t s_NextAtom = 1;
} // namespace

uint16_t RegisterWindowClass(const char* className, PlatformWindowProcedure procedure, uint32_t style)
{
    const std::string name = className != nullptr ? className : "";
    if (name.empty() || Classes().count(name) != 0)
    {
        PrintfConsole("Failed to register window class %s: %s\n", name.c_str(),
                      name.empty() ? "The parameter is incorrect." : "Class already exists.");
        return 0;
    }
    const uint16_t atom = s_NextAtom++;
    Classes()[name] = WindowClass{atom, procedure, style};
    return atom;
}

void UnregisterWindowClass(const char* className)
{
    if (className != nullptr)
        Classes().erase(className);
}

bool IsWindowClassRegistered(const char* className)
{
    return className != nullptr && Classes().count(className) != 0;
}

PlatformWindowProcedure GetWindowClassProcedure(const char* className)
{
    const auto found = className != nullptr ? Classes().find(className) : Classes().end();
    return found != Classes().end() ? found->second.procedure : nullptr;
}

void CentreWindow(PlatformWindow& window, const PlatformWindowRect& parent)
{
    const PlatformWindowRect rect = window.GetWindowRect();
    // Half the spare width goes on each side: a parent at x 100 and 1920 wide with an 800 wide
    // window gives 100 + 560 = 660. A window larger than the parent gets a negative offset and
    // overhangs both sides equally.
    const int32_t x = parent.x + (parent.width - rect.width) / 2;
    const int32_t y = parent.y + (parent.height - rect.height) / 2;
    window.SetPlacement(PlatformWindowRect{x, y, rect.width, rect.height}, kWindowZOrderNotTopmost, true);
}

int BackgroundlessWindowProc(PlatformWindow*, const PlatformWindowMessage&)
{
    return 0;
}

void InitTabPages(TabPageState& state, const std::vector<std::string>& titles, int initial)
{
    state.titles = titles;
    state.shown.assign(titles.size(), false);
    state.current = -1;
    // An initial index outside the titles, such as -1, leaves every page hidden and current at -1.
    if (initial >= 0 && initial < int(titles.size()))
    {
        state.shown[initial] = true;
        state.current = initial;
    }
}

int OnTabNotify(TabPageState& state, int code, int selection)
{
    if (code != kTabSelectionChange || selection < 0 || selection >= int(state.shown.size()))
        return 0;
    // Hiding comes before showing so that selecting the current page again leaves it shown.
    if (state.current >= 0)
        state.shown[state.current] = false;
    state.shown[selection] = true;
    state.current = selection;
    return 1;
}

void DestroyTabPages(TabPageState& state)
{
    state = TabPageState();
}

PlatformWindowRect PositionTabPage(const PlatformWindowRect& tab, int32_t itemWidth, int32_t itemHeight,
                                   uint32_t tabStyle, int32_t pageWidth, int32_t pageHeight)
{
    PlatformWindowRect area;
    // The bottom and right styles share the bit 0x2, so the vertical bit has to be tested first to
    // know which one is meant.
    if ((tabStyle & kTabStyleVertical) != 0)
    {
        const bool right = (tabStyle & kTabStyleRight) != 0;
        area = PlatformWindowRect{tab.x + (right ? 4 : itemWidth + 4), tab.y + 6, tab.width - itemWidth - 12,
                                  tab.height - 12};
    }
    else
    {
        const bool bottom = (tabStyle & kTabStyleBottom) != 0;
        area = PlatformWindowRect{tab.x + 4, tab.y + (bottom ? 6 : itemHeight + 6), tab.width - 12,
                                  tab.height - itemHeight - 16};
    }
    PlatformWindowRect page{area.x, area.y, pageWidth, pageHeight};
    // A page at least as large as the area stays at its top left corner and isn't cut. For a 400 x
    // 300 tab at 0,0 with items 20 high on top, the area is 388 x 264 at 4,26, and a 200 x 100
    // page lands at 98,108.
    if (pageWidth < area.width)
        page.x += (area.width - pageWidth) / 2;
    if (pageHeight < area.height)
        page.y += (area.height - pageHeight) / 2;
    return page;
}

#pragma once

#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"

// Answers the colour space from the test's own query while it lives, then
// puts back the query installed before (the player settings' in a program
// that registered its areas).
class ScopedActiveColorSpaceQuery final : public ActiveColorSpaceInterface
{
public:
    explicit ScopedActiveColorSpaceQuery(int (*query)()) : m_Query(query), m_Install(ActiveColorSpaceSeam(), this) {}
    int GetActiveColorSpace() override { return m_Query(); }

private:
    int (*m_Query)();
    ScopedSeamInstall<ActiveColorSpaceInterface> m_Install;
};

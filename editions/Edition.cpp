/*
 * Turns an edition's row in the facts table into the ordered tabs of its settings call-out, and
 * gives each tab its short label.
 */
#include "Edition.h"

namespace Editions
{
std::vector<Tab> tabs (Edition e)
{
    switch (facts (e).view)
    {
        case View::meter: return {Tab::levels, Tab::main};
        case View::spectrum: return {Tab::spectrum, Tab::main};
        case View::gonio: return {Tab::gonio, Tab::main};
        case View::scope: return {Tab::scope, Tab::main};
        // The full list sits after the switch, so View::all leaves it here.
        case View::all: break;
    }

    return {Tab::spectrum, Tab::scope, Tab::gonio, Tab::levels, Tab::main};
}

const char* label (Tab t) noexcept
{
    switch (t)
    {
        case Tab::spectrum: return "SPEC";
        case Tab::scope: return "SCOPE";
        case Tab::gonio: return "GONIO";
        case Tab::levels: return "LEVELS";
        case Tab::main: return "MAIN";
    }

    return "";
}
} // namespace Editions

// What an assistive tool learns about another process's control through MSAA.
#pragma once

#include <optional>
#include <string>

#include <windows.h>

namespace e2e {

// The accessible name of `hwnd`'s client object (AccessibleObjectFromWindow with
// OBJID_CLIENT, then IAccessible::get_accName of the object itself); nullopt if there is
// no accessible object or it has no name.
std::optional<std::wstring> accessible_name(HWND hwnd);

} // namespace e2e

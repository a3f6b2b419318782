#pragma once

#include <string>

namespace ui {

// The running program's file name without folder and extension, as /proc/self/exe tells it
// on Linux; empty where the system has no such link.
std::string ProgramStem();

} // namespace ui

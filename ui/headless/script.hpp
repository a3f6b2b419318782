#pragma once

// The script that drives a whole program on the headless backend from outside, for tests
// of processes.

#include "ui/headless/headless.hpp"

namespace ui::headless {

// Reads the script in the environment variable WORTSUCHE_HEADLESS_SCRIPT, one command a line,
// into the screen's steps and prompt answers:
//   type TEXT | paste TEXT | key NAME | shift-key NAME | click NAME | close
//   print NAME (writes "NAME=text" to stdout) | answer continue|abort (for the error prompt)
// Without the variable it does nothing; an unknown command or key is an Exception.
void LoadScript(Screen& screen);

} // namespace ui::headless

#pragma once

// Input of the Windows contract tests beyond the shared functions of `Backend`, for the tests
// of what is Windows' own (win32_widgets_test.cpp).

#include "ui/widget_layer.hpp"

#include <vector>

#include <windows.h>

namespace wortsuche_test {

// Sends the keyboard input through SendInput and delivers it: returns once every key-up among
// it came through the thread's queue, and what it brought is settled.
void SendKeyboardInput(const std::vector<INPUT>& inputs);
// A key of the keyboard that the core never hears (End, Home, Backspace), down and up.
void PressVirtualKey(WORD virtualKey);
// An input method that takes `key` to commit its composition: the key goes down to it
// (VK_PROCESSKEY), the composition ends, and only then does the key come up as itself.
void PressKeyCommittingComposition(ui::Key key);

} // namespace wortsuche_test

#pragma once

// The numbers of the calls between web.cpp and the page's script (library.js), beside those of
// the seam that cross too (ui::Key, ui::PromptAnswer). They are written down here and in the
// seam only: make_numbers.py writes them into the script when the page is linked.

namespace ui::web {

// The element kinds of wortsuche_dom_create_child.
enum class ElementKind { Label = 0, Edit = 1, Button = 2 };
// The switches of wortsuche_dom_set_flag.
enum class Flag { ReadOnly = 0, DefaultLook = 1, PressedLook = 2 };

} // namespace ui::web

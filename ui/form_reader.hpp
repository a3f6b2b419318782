#pragma once

#include "ui/published.hpp"

#include <string_view>

namespace ui {

// Builds `form` from its description: creates the components with the form as owner and
// parent, sets the properties in the order the description gives them, binds each event to
// the published handler of that name and each published field to the component of that
// name. Names compare ignoring the case of ASCII letters. Any fault raises EReadError with
// a message that names the place; the components made so far stay owned by the form.
//
// The description is JSON:
//   { "name": "Form1", "class": "TForm1", "properties": { "Caption": "…", … },
//     "components": [ { "name": "Label1", "class": "TLabel", "properties": { … } }, … ] }
void ReadForm(TForm& form, const FormClassInfo& info, std::string_view description);

} // namespace ui

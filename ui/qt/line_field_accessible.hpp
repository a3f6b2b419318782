#pragma once

// What assistive technology sees of a LineField (line_field.hpp): an editable text with its
// caret, selection and characters, read and changed through the field's public interface.

namespace ui::qt {

// Makes Qt's accessibility ask for the interface of every LineField; each field's constructor
// calls it, and it installs the factory once.
void InstallLineFieldAccessible();

} // namespace ui::qt

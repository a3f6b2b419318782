// The main window's layout as the user sees it: caption, placement, client size and
// the nine controls with their client-area positions, as e2e/cases.json describes them.
// The driver identifies the controls by position and refers to them by `Ctl`.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

// The controls the driver's cases work with; the table must describe each of them.
enum class Ctl {
    Label1,
    EdtStringEingabe,
    Label2,
    EdtStringZeichenZahl,
    Label3,
    EdtWortSuche,
    Button1,
    LBLErgebnis,
    EdtErgebnis,
};
inline constexpr int kControlCount = 9;
inline constexpr std::array<std::string_view, kControlCount> kCtlNames{
    "Label1",       "EdtStringEingabe", "Label2",      "EdtStringZeichenZahl", "Label3",
    "EdtWortSuche", "Button1",          "LBLErgebnis", "EdtErgebnis"};

enum class Kind { Label, Edit, Button };

struct WindowLayout {
    std::wstring caption;
    int left = 0;
    int top = 0;
    int client_width = 0;
    int client_height = 0;
};

struct ControlLayout {
    Ctl id{};
    std::string name;
    Kind kind{};
    std::wstring cls; // native window class
    int left = 0;
    int top = 0;
    std::optional<int> width;  // none: sized by the platform
    std::optional<int> height; // none: sized by the platform
    std::wstring caption;
    std::optional<int> tab_order; // none: never takes the focus
    std::optional<Ctl> label;     // edits: the label whose caption names it
};

// From the table; valid only when the table was read (table().error is empty).
const WindowLayout& window_layout();
// In the table's order, which is the order of creation.
const std::vector<ControlLayout>& control_layouts();
const ControlLayout& layout_of(Ctl c);
// The edits, in the table's order.
const std::vector<Ctl>& edits();
// The controls that take the focus, by their tab order.
const std::vector<Ctl>& tab_order();

} // namespace e2e

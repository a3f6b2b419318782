// The main window's layout as the user sees it: caption, placement, client size and
// the nine controls with their client-area positions. Shared by the driver (which
// identifies the controls by position) and the baseline window (which builds them).
#pragma once

#include <array>
#include <string_view>

namespace e2e {

inline constexpr std::wstring_view kMainCaption = L"Wortsuche im String";
inline constexpr int kWindowLeft = 645;
inline constexpr int kWindowTop = 546;
inline constexpr int kClientWidth = 320;
inline constexpr int kClientHeight = 206;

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

struct ControlLayout {
    Ctl id;
    std::string_view name;
    std::wstring_view cls; // native window class
    int left;
    int top;
    int width;  // 0: sized to its text
    int height; // 0: sized to its text
    std::wstring_view caption;
    int tab_order; // -1: never takes the focus
};

inline constexpr std::array<ControlLayout, kControlCount> kControls{{
    {Ctl::Label1, "Label1", L"Static", 8, 8, 0, 0, L"String eingeben:", -1},
    {Ctl::EdtStringEingabe, "EdtStringEingabe", L"Edit", 8, 24, 304, 23, L"", 0},
    {Ctl::Label2, "Label2", L"Static", 232, 56, 0, 0, L"String Zeichen:", -1},
    {Ctl::EdtStringZeichenZahl, "EdtStringZeichenZahl", L"Edit", 231, 72, 80, 23, L"", 1},
    {Ctl::Label3, "Label3", L"Static", 8, 56, 0, 0, L"Wortsuche:", -1},
    {Ctl::EdtWortSuche, "EdtWortSuche", L"Edit", 8, 72, 176, 23, L"", 2},
    {Ctl::Button1, "Button1", L"Button", 8, 104, 176, 25, L"Wort an Pos X finden!", 3},
    {Ctl::LBLErgebnis, "LBLErgebnis", L"Static", 11, 144, 0, 0,
     L"Das Wort befindet sich an Position:", -1},
    {Ctl::EdtErgebnis, "EdtErgebnis", L"Edit", 11, 168, 184, 23, L"", 4},
}};

inline constexpr const ControlLayout& layout_of(Ctl c) {
    return kControls[static_cast<size_t>(c)];
}

} // namespace e2e

// Minimal GUI program for trying out the resource script: it looks up the
// resources the real program relies on and reports through its exit code.
// 0: all found; 1: no MAINICON; 2: no version information; 3: TFORM1
// missing (or present in the build without it).
#include <string>

#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    if (LoadIconA(instance, "MAINICON") == nullptr) {
        return 1;
    }
    if (FindResourceA(instance, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(16)) == nullptr) {
        return 2;
    }
    const bool has_form = FindResourceA(instance, "TFORM1", MAKEINTRESOURCEA(10)) != nullptr;
#ifdef WORTSUCHE_TEST_NO_FORM
    const bool want_form = false;
#else
    const bool want_form = true;
#endif
    // Pull in a little of the C++ library so that a dynamic link against
    // libstdc++ would show up in the import table.
    std::string caption = "Wortsuche";
    caption += " im String";
    return has_form == want_form && caption.size() == 19 ? 0 : 3;
}

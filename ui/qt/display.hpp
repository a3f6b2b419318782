#pragma once

// Which Qt platform plugin the program starts on, decided before QApplication exists: Qt
// ends the process when the platform it picks cannot start, so a display that does not
// answer, or a plugin that is not installed, must be found first and reported as a failed
// start.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ui::qt {

// What the choice looks at; the real one asks the process environment, Qt's plugin folders
// and the display servers, tests give their own.
struct DisplayProbe {
    // An environment variable, or nothing when it is unset or empty.
    std::function<std::optional<std::string>(const char* name)> variable;
    // Whether a platform plugin with this key ("wayland", "xcb") is installed.
    std::function<bool(std::string_view key)> hasPlugin;
    // Whether a Wayland compositor accepts a connection on this socket path.
    std::function<bool(const std::string& socketPath)> waylandAnswers;
    // Whether the X server that DISPLAY names accepts a connection.
    std::function<bool()> x11Answers;
};

struct DisplayChoice {
    // The platform to start Qt on (what QT_QPA_PLATFORM or -platform would name); empty when
    // there is none, and then `problem` says why, in the user's words.
    std::string platform;
    std::string problem;
};

// A Wayland session (WAYLAND_DISPLAY set) runs on Wayland, and falls back to X11 when the
// compositor or Qt's Wayland plugin is missing; otherwise X11. QT_QPA_PLATFORM, when set, is
// the user's own choice: its entries are tried in order, those we can check are checked.
DisplayChoice ChooseDisplay(const DisplayProbe& probe);

// The probe of this process and machine.
DisplayProbe SystemDisplayProbe();

} // namespace ui::qt

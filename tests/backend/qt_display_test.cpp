// The Qt backend's choice of platform before Qt starts, against made-up environments: which
// platform each gets, and what a start that cannot be made says.

#include "ui/qt/display.hpp"

#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>

namespace {

// The answers a made-up environment gives, one field for each question the probe can ask. With the
// defaults both plugins are installed but neither a compositor nor an X server answers, so a case
// spells out only where it departs from that.
struct Machine {
    // Left implicit so that a case can write its machine as nested braces, and `{}` means all
    // defaults. The arguments go by position: a case that needs the X server to answer must also
    // spell out the plugins and the compositors before it.
    Machine(std::map<std::string, std::string> variables = {},
            std::set<std::string> installed = {"xcb", "wayland"},
            std::set<std::string> answering = {}, bool x = false)
        : env(std::move(variables)), plugins(std::move(installed)),
          compositors(std::move(answering)), xAnswers(x) {}
    std::map<std::string, std::string> env;
    std::set<std::string> plugins;
    std::set<std::string> compositors; // socket paths that answer
    // One answer for whatever DISPLAY holds, as the probe asks without passing a display name.
    bool xAnswers;
};

// Each case expects either a platform with an empty problem, or an empty platform with the exact
// message.
struct ChoiceCase {
    const char* what;
    Machine machine;
    std::string platform;
    std::string problem;
    // GoogleTest prints a parameter through this operator, so a failing case shows its description
    // instead of its raw bytes.
    friend std::ostream& operator<<(std::ostream& out, const ChoiceCase& c) {
        return out << c.what;
    }
};

class ChoosingTheDisplay : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChoosingTheDisplay, PicksAPlatformThatStartsOrSaysWhyNone) {
    const Machine& m = GetParam().machine;
    // The four callbacks are matched by position: variable, plugin, compositor socket, X server.
    // They capture the machine by reference, which holds because the probe is used only inside
    // this test body.
    const ui::qt::DisplayProbe probe{
        [&m](const char* name) -> std::optional<std::string> {
            // A variable set to an empty string is reported as absent, so `{"DISPLAY", ""}` and no
            // DISPLAY at all reach ChooseDisplay as the same answer.
            const auto it = m.env.find(name);
            return it == m.env.end() || it->second.empty() ? std::nullopt
                                                           : std::optional(it->second);
        },
        [&m](std::string_view key) { return m.plugins.count(std::string(key)) > 0; },
        [&m](const std::string& path) { return m.compositors.count(path) > 0; },
        [&m] {
            return m.xAnswers;
        }};
    const ui::qt::DisplayChoice choice = ui::qt::ChooseDisplay(probe);
    // Both fields are compared in every case, so a success that also carries a message fails, as
    // does a failure that still names a platform.
    EXPECT_EQ(choice.platform, GetParam().platform);
    EXPECT_EQ(choice.problem, GetParam().problem);
}

// A std::string rather than a literal, so that the cases can append their reason with `+`.
const std::string kNoDisplay = "Keine grafische Anzeige: ";

// A compositor answers only if the path asked for is exactly one listed: XDG_RUNTIME_DIR
// `/run/user/7` and WAYLAND_DISPLAY `wayland-1` must give `/run/user/7/wayland-1`, while a display
// that is already a path is used alone. With QT_QPA_PLATFORM `wayland` and no display name, `/r`
// must give `/r/wayland-0`. For `wayland;xcb:nograb` no compositor answers, so the second entry
// wins and keeps its option. When Wayland and X both fail, the message joins the two reasons with
// a semicolon; when the user names xcb alone, only the reason for xcb appears, although a
// compositor answers.
INSTANTIATE_TEST_SUITE_P(
    Environments, ChoosingTheDisplay,
    ::testing::Values(
        ChoiceCase{
            "nothing set", {}, "", kNoDisplay + "weder WAYLAND_DISPLAY noch DISPLAY ist gesetzt."},
        ChoiceCase{"empty variables count as unset",
                   {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}},
                   "",
                   kNoDisplay + "weder WAYLAND_DISPLAY noch DISPLAY ist gesetzt."},
        ChoiceCase{"an X server that answers", {{{"DISPLAY", ":5"}}, {"xcb"}, {}, true}, "xcb", ""},
        ChoiceCase{"an X server that does not answer",
                   {{{"DISPLAY", ":5"}}},
                   "",
                   kNoDisplay + "kein X-Server antwortet auf DISPLAY=:5."},
        ChoiceCase{"X11 without Qt's X11 plugin",
                   {{{"DISPLAY", ":5"}}, {"wayland"}, {}, true},
                   "",
                   kNoDisplay + "das Qt-Plattform-Plugin \u201Excb\u201C fehlt."},
        ChoiceCase{"a Wayland session runs on Wayland, though X answers too",
                   {{{"WAYLAND_DISPLAY", "wayland-1"},
                     {"XDG_RUNTIME_DIR", "/run/user/7"},
                     {"DISPLAY", ":0"}},
                    {"xcb", "wayland"},
                    {"/run/user/7/wayland-1"},
                    true},
                   "wayland",
                   ""},
        ChoiceCase{"a Wayland display given as a path needs no runtime folder",
                   {{{"WAYLAND_DISPLAY", "/tmp/sock"}}, {"wayland"}, {"/tmp/sock"}},
                   "wayland",
                   ""},
        ChoiceCase{"a handed-over Wayland socket is taken as it is",
                   {{{"WAYLAND_SOCKET", "5"}}, {"wayland"}},
                   "wayland",
                   ""},
        ChoiceCase{"a Wayland display that does not answer, and no X",
                   {{{"WAYLAND_DISPLAY", "nosuch"}, {"XDG_RUNTIME_DIR", "/run/user/7"}}},
                   "",
                   kNoDisplay + "kein Wayland-Compositor antwortet auf /run/user/7/nosuch; "
                                "DISPLAY ist nicht gesetzt."},
        ChoiceCase{
            "a Wayland display that does not answer falls back to an X server that does",
            {{{"WAYLAND_DISPLAY", "nosuch"}, {"XDG_RUNTIME_DIR", "/run/user/7"}, {"DISPLAY", ":0"}},
             {"xcb", "wayland"},
             {},
             true},
            "xcb",
            ""},
        ChoiceCase{"Wayland without Qt's Wayland plugin, and no X",
                   {{{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_RUNTIME_DIR", "/run/user/7"}},
                    {"xcb"},
                    {"/run/user/7/wayland-0"}},
                   "",
                   kNoDisplay + "das Qt-Plattform-Plugin \u201Ewayland\u201C fehlt (Debian-Paket "
                                "qt6-wayland); DISPLAY ist nicht gesetzt."},
        ChoiceCase{"a Wayland display name without a runtime folder",
                   {{{"WAYLAND_DISPLAY", "wayland-0"}}, {"wayland"}, {"wayland-0"}},
                   "",
                   kNoDisplay + "WAYLAND_DISPLAY=wayland-0, aber XDG_RUNTIME_DIR ist nicht "
                                "gesetzt; DISPLAY ist nicht gesetzt."},
        ChoiceCase{"the user's platform that cannot be checked is taken as it is",
                   {{{"QT_QPA_PLATFORM", "offscreen"}}},
                   "offscreen",
                   ""},
        ChoiceCase{"the user's list is tried in order, options kept",
                   {{{"QT_QPA_PLATFORM", "wayland;xcb:nograb"}, {"DISPLAY", ":0"}},
                    {"xcb", "wayland"},
                    {},
                    true},
                   "xcb:nograb",
                   ""},
        ChoiceCase{"the user's Wayland with the default display name",
                   {{{"QT_QPA_PLATFORM", "wayland"}, {"XDG_RUNTIME_DIR", "/r"}},
                    {"wayland"},
                    {"/r/wayland-0"}},
                   "wayland",
                   ""},
        ChoiceCase{
            "the user's choice that cannot start says why",
            {{{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "w"}, {"XDG_RUNTIME_DIR", "/r"}},
             {"xcb", "wayland"},
             {"/r/w"}},
            "",
            kNoDisplay + "DISPLAY ist nicht gesetzt."}));

} // namespace

/*
 * Turns the environment into an ordered list of platform entries and probes them until one raises
 * no objection. ChooseDisplay builds the list, FirstThatStarts walks it, and Problem sends an
 * entry to the X11 or Wayland check, where an empty string means that it can start. Those checks
 * reach the system through the DisplayProbe they are handed; SystemDisplayProbe fills one with the
 * functions here that read environment variables, plugin metadata and sockets. When no entry
 * passes, the reasons are joined into one message.
 */
#include "ui/qt/display.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QStringList>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace ui::qt {
namespace {

// The socket a Wayland client connects to, as libwayland finds it: WAYLAND_DISPLAY, or
// "wayland-0", inside XDG_RUNTIME_DIR unless it is a path of its own.
struct WaylandSocket {
    std::string path;
    std::string problem;
};

WaylandSocket FindWaylandSocket(const DisplayProbe& probe) {
    const std::string name = probe.variable("WAYLAND_DISPLAY").value_or("wayland-0");
    // front() needs a non-empty name; a probe that gives nothing for an empty variable lets
    // value_or supply the default here.
    if (name.front() == '/') {
        return {name, {}};
    }
    const std::optional<std::string> runtime = probe.variable("XDG_RUNTIME_DIR");
    if (!runtime) {
        return {{}, "WAYLAND_DISPLAY=" + name + ", aber XDG_RUNTIME_DIR ist nicht gesetzt"};
    }
    // "wayland-1" with a runtime folder of /run/user/1000 gives /run/user/1000/wayland-1.
    return {*runtime + "/" + name, {}};
}

// Empty when the Wayland platform can start, else why not.
std::string WaylandProblem(const DisplayProbe& probe, std::string_view key) {
    if (!probe.hasPlugin(key)) {
        return "das Qt-Plattform-Plugin \xE2\x80\x9E" + std::string(key) +
               "\xE2\x80\x9C fehlt (Debian-Paket qt6-wayland)";
    }
    if (probe.variable("WAYLAND_SOCKET")) {
        // A connection handed over by the compositor: there is nothing to look up.
        return {};
    }
    const WaylandSocket socket = FindWaylandSocket(probe);
    if (!socket.problem.empty()) {
        return socket.problem;
    }
    if (!probe.waylandAnswers(socket.path)) {
        return "kein Wayland-Compositor antwortet auf " + socket.path;
    }
    return {};
}

std::string X11Problem(const DisplayProbe& probe) {
    const std::optional<std::string> display = probe.variable("DISPLAY");
    if (!display) {
        return "DISPLAY ist nicht gesetzt";
    }
    if (!probe.hasPlugin("xcb")) {
        // A \x escape swallows every hex digit after it. The x of "xcb" is not one, so the name
        // may follow directly; a name starting with a to f would need a split literal.
        return "das Qt-Plattform-Plugin \xE2\x80\x9Excb\xE2\x80\x9C fehlt";
    }
    if (!probe.x11Answers()) {
        return "kein X-Server antwortet auf DISPLAY=" + *display;
    }
    return {};
}

std::string Key(std::string_view entry) {
    // "xcb:option=value" names the plugin "xcb".
    return std::string(entry.substr(0, entry.find(':')));
}

// Empty when the platform can start (or is one we cannot check), else why not.
std::string Problem(const DisplayProbe& probe, std::string_view entry) {
    // Options are cut off for the check alone. The prefix test also catches keys such as
    // "wayland-egl", which are then looked up under their full name; a key such as "offscreen"
    // passes unchecked.
    const std::string key = Key(entry);
    if (key == "xcb") {
        return X11Problem(probe);
    }
    if (key.starts_with("wayland")) {
        return WaylandProblem(probe, key);
    }
    return {};
}

// Returns the whole entry, options included, since that is what Qt is started with. The list must
// not be empty, or the message would carry no reason.
DisplayChoice FirstThatStarts(const DisplayProbe& probe, const std::vector<std::string>& entries) {
    std::string problems;
    for (const std::string& entry : entries) {
        const std::string problem = Problem(probe, entry);
        if (problem.empty()) {
            return {entry, {}};
        }
        problems += (problems.empty() ? "" : "; ") + problem;
    }
    return {{}, "Keine grafische Anzeige: " + problems + "."};
}

bool WaylandAnswers(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The terminating null must fit as well, because size() + 1 bytes are copied below: a path
    // exactly as long as sun_path is already too long.
    if (path.size() >= sizeof(address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

bool X11Answers() {
    struct Disconnect {
        void operator()(xcb_connection_t* c) const noexcept { xcb_disconnect(c); }
    };
    // xcb_connect returns an object even when it fails, so the error state decides, and a failed
    // connection needs its disconnect too.
    const std::unique_ptr<xcb_connection_t, Disconnect> connection(xcb_connect(nullptr, nullptr));
    return connection && xcb_connection_has_error(connection.get()) == 0;
}

// Looks through the folders Qt loads platform plugins from, by the keys the plugins declare.
bool HasPlugin(std::string_view key) {
    QStringList folders;
    const QString own = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
    if (!own.isEmpty()) {
        folders.append(own);
    }
    for (const QString& path : QCoreApplication::libraryPaths()) {
        folders.append(path + QStringLiteral("/platforms"));
    }
    const QString wanted = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
    for (const QString& folder : folders) {
        const QDir dir(folder);
        for (const QString& file : dir.entryList(QDir::Files)) {
            // The metadata is read without loading the plugin's code; a file that is no plugin has
            // no keys.
            const QJsonObject meta =
                QPluginLoader(dir.absoluteFilePath(file)).metaData().value("MetaData").toObject();
            for (const QJsonValue value : meta.value("Keys").toArray()) {
                if (value.toString().compare(wanted, Qt::CaseInsensitive) == 0) {
                    return true;
                }
            }
        }
    }
    return false;
}

std::optional<std::string> Variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
}

} // namespace

DisplayChoice ChooseDisplay(const DisplayProbe& probe) {
    if (const std::optional<std::string> chosen = probe.variable("QT_QPA_PLATFORM")) {
        std::vector<std::string> entries;
        std::string_view rest = *chosen;
        // ";xcb;;wayland" gives "xcb" and "wayland": an empty entry has its separator at 0 and is
        // skipped. A value of separators alone leaves the list empty and falls through to the
        // automatic choice.
        while (!rest.empty()) {
            const std::size_t end = rest.find(';');
            if (end != 0) {
                entries.emplace_back(rest.substr(0, end));
            }
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
        if (!entries.empty()) {
            return FirstThatStarts(probe, entries);
        }
    }
    if (probe.variable("WAYLAND_DISPLAY") || probe.variable("WAYLAND_SOCKET")) {
        return FirstThatStarts(probe, {"wayland", "xcb"});
    }
    if (!probe.variable("DISPLAY")) {
        return {{}, "Keine grafische Anzeige: weder WAYLAND_DISPLAY noch DISPLAY ist gesetzt."};
    }
    return FirstThatStarts(probe, {"xcb"});
}

DisplayProbe SystemDisplayProbe() {
    // The order must match the members of DisplayProbe.
    return {&Variable, &HasPlugin, &WaylandAnswers, &X11Answers};
}

} // namespace ui::qt

# shellcheck shell=bash
# shellcheck disable=SC2034 # the package lists are for the scripts that source this file
# Sourced: wortsuche_install PACKAGE... installs the Debian packages that are missing, and
# nothing when all are there.
wortsuche_install() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    if [ "${#missing[@]}" -eq 0 ]; then
        return 0
    fi
    echo "Installing: ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# What building the native Linux program and running it needs. Qt's X11 platform plugin is
# part of libqt6gui6 (which qt6-base-dev brings); its Wayland one is qt6-wayland. Qt's own
# texts in the desktop's language are in qt6-translations-l10n.
WORTSUCHE_RUN_PACKAGES=(cmake make g++ pkg-config nlohmann-json3-dev qt6-base-dev qt6-wayland
    qt6-translations-l10n libxcb1-dev x11-utils)

# What building the Windows program and running it under Wine needs; the Windows build
# compiles its backend's contract tests from GoogleTest's sources (googletest).
WORTSUCHE_WINDOWS_PACKAGES=(cmake make mingw-w64 googletest nlohmann-json3-dev wine wine64
    fonts-wine x11-utils)

# What building the page and serving it on this machine needs: Emscripten (which brings its
# clang, wasm-ld, binaryen and Node.js) and python3 for the page's favicon, its zip and the
# local web server.
WORTSUCHE_WEB_PACKAGES=(cmake make emscripten nlohmann-json3-dev python3)

# What building the release files needs: the three programs, the Debian package's tools
# (dpkg-shlibdeps computes its dependencies), and the browser engines whose versions the web
# zip's README.txt names (scripts/lib/web-engines.sh).
WORTSUCHE_RELEASE_PACKAGES=(cmake make g++ pkg-config nlohmann-json3-dev qt6-base-dev libxcb1-dev
    mingw-w64 googletest emscripten python3 dpkg-dev gzip xz-utils git chromium firefox-esr
    libwebkit2gtk-4.1-0)

# What the web build and its tests need (the end-to-end suite among them): Emscripten, Node.js
# that runs the tests built for wasm, the three browser engines the pages are tested in
# (Chromium, Firefox ESR, and WebKitGTK's MiniBrowser under WebKitWebDriver, which needs an
# Xvfb, xdotool to focus its window and xclip for its clipboard), and npm for the pinned
# playwright-core and selenium-webdriver of e2e/web.
# Debian's npm only where there is no npm: the machine's nodejs may be nodesource's, which
# brings its own npm and conflicts with Debian's package.
WORTSUCHE_WEB_TEST_PACKAGES=(emscripten nodejs chromium firefox-esr webkit2gtk-driver xvfb xclip
    xdotool)
if ! command -v npm >/dev/null 2>&1; then
    WORTSUCHE_WEB_TEST_PACKAGES+=(npm)
fi

# What the tests need on top: the native and sanitizer builds, the benchmarks, the fuzzers,
# the end-to-end runs under Xvfb (Wine's, and the Linux one's with its own D-Bus session,
# accessibility bus and XTest input, on X11 and under weston with Qt's Wayland plugin and an
# XKB layout of its own), the desktops' fonts and Qt's GTK platform theme for the layout runs,
# the package on a fresh Debian root (debootstrap, with weston for its Wayland start), and the
# web build's tests.
WORTSUCHE_TEST_PACKAGES=("${WORTSUCHE_RUN_PACKAGES[@]}" "${WORTSUCHE_WINDOWS_PACKAGES[@]}"
    clang libclang-rt-14-dev libgtest-dev libbenchmark-dev python3 xvfb xauth imagemagick
    dbus-daemon at-spi2-core python3-pyatspi python3-gi python3-xlib xclip xdotool openbox
    weston qt6-wayland x11-xkb-utils qt6-gtk-platformtheme fonts-dejavu-core fonts-cantarell
    fonts-noto-core "${WORTSUCHE_RELEASE_PACKAGES[@]}" lintian appstream desktop-file-utils
    man-db unzip diffoscope-minimal clang-format clang-tidy shellcheck pycodestyle debootstrap
    debian-archive-keyring "${WORTSUCHE_WEB_TEST_PACKAGES[@]}")

# What the web page's figures need besides node and npm (scripts/figures-web.sh): Debian's
# Chromium, which playwright-core drives, python3's http.server, and gzip for the size.
WORTSUCHE_WEB_FIGURES_PACKAGES=(chromium firefox-esr webkit2gtk-driver xvfb python3 gzip)

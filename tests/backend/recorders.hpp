#pragma once

// A form of the linked backend, made through the seam, and listeners that record what the
// backend reports.

#include "ui/widget_layer.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace wortsuche_test {

struct FocusRecord : virtual ui::FocusListener {
    struct KeyEvent {
        bool down;
        ui::Key key;
        ui::ShiftState shift;
    };
    bool KeyDown(ui::Key key, ui::ShiftState shift) noexcept override {
        Heard();
        keys.push_back({true, key, shift});
        return takesKeys;
    }
    bool KeyUp(ui::Key key, ui::ShiftState shift) noexcept override {
        Heard();
        keys.push_back({false, key, shift});
        return takesKeys;
    }
    void FocusIn() noexcept override {
        Heard();
        ++focusIns;
    }
    void FocusOut() noexcept override {
        Heard();
        ++focusOuts;
    }
    void Heard() noexcept {
        ++heard;
        if (closed) {
            ++afterClose;
        }
        if (std::this_thread::get_id() != thread) {
            ++offThread;
        }
    }

    std::vector<KeyEvent> keys;
    bool takesKeys = false;
    int focusIns = 0;
    int focusOuts = 0;
    // Set when the test starts destroying the widget.
    bool closed = false;
    int afterClose = 0;
    // Every report, and those that came on another thread than the one that made the widget.
    int heard = 0;
    int offThread = 0;
    std::thread::id thread = std::this_thread::get_id();

protected:
    ~FocusRecord() = default;
};

struct EditRecord final : ui::EditListener, FocusRecord {
    void TextChanged() noexcept override {
        Heard();
        ++changes;
    }
    int changes = 0;
};

struct ButtonRecord final : ui::ButtonListener, FocusRecord {
    void Clicked() noexcept override {
        Heard();
        ++clicks;
    }
    int clicks = 0;
};

struct FormRecord final : ui::FormListener {
    void Activated() noexcept override { ++activations; }
    void CloseRequested() noexcept override { ++closeRequests; }
    int activations = 0;
    int closeRequests = 0;
};

// The platform is made and readied once for the whole test program, as in a program.
class Backend : public ::testing::Test {
public:
    Backend();

    static ui::WidgetLayer& Widgets();
    // Defined for each backend: readies the process for the platform, and lets the platform
    // deliver what it has queued.
    static void Prepare();
    static void Settle();

    // A user's input to the native widget that has the keyboard focus, the platform's way,
    // then settled. PressKey: the key goes down, types its character if it has one (Tab,
    // Enter, Escape, Space), and comes up, with `shift` held.
    static void PressKey(ui::Key key, ui::ShiftState shift = {});
    // Characters typed by keys the core never hears (letters, digits, punctuation).
    static void TypeText(std::string_view utf8);
    // `utf8` put on the platform's clipboard and pasted with the platform's paste key
    // (Ctrl+V), into the selection or at the caret.
    static void Paste(std::string_view utf8);
    // An input method composes `preedit` (shown, not yet committed) and, while it composes,
    // `key` goes down and up; then the composition is cancelled, nothing committed.
    static void PressKeyWhileComposing(std::string_view preedit, ui::Key key);

    // The size of the client area of `form` (named Form1) as the platform shows it.
    static ui::Size FormClientSize();

    FormRecord formListener;
    // Shown, so that its widgets can take the focus.
    std::unique_ptr<ui::NativeForm> form;
};

struct RecordingEdit {
    RecordingEdit(Backend& backend, const std::string& name, std::string_view text = "",
                  int maxLength = 0);
    EditRecord listener;
    std::unique_ptr<ui::NativeEdit> native;
};

struct RecordingButton {
    RecordingButton(Backend& backend, const std::string& name);
    ButtonRecord listener;
    std::unique_ptr<ui::NativeButton> native;
};

} // namespace wortsuche_test

// The Qt backend: our LineField (ui/qt/line_field.hpp), QPushButton and QLabel in a plain top-level
// QWidget with the system's decorations, Qt's event loop, and a QMessageBox as the error prompt.
//
// What it carries out:
// - Forms: a top-level QWidget of the client size asked for, its frame's corner at the
//   origin, where the window system puts it, or centred on the screen's available area;
//   a close by the window system (close box, Alt+F4, WM_DELETE_WINDOW) is reported.
// - Edits: LineField, our own field on Qt's public API, where QLineEdit's work per
//   keystroke grows with the text; the limit in UTF-16 code units; the core's name for
//   the field as its accessible name (AT-SPI).
// - Keys: a filter on each widget offers the core's keys with Shift, Ctrl, Alt and Meta
//   (Super), and none while an input method shows a preedit; X11's auto-repeat releases
//   are dropped, so a held key repeats its press alone.
// - The error prompt: a modal QMessageBox, answered before ShowErrorPrompt returns; the
//   platform plugin (X11, Wayland, none) is chosen before QApplication exists
//   (ui/qt/display.hpp), so that no display is a failed start and not Qt's abort.
// What the platform does not allow:
// - On Wayland the compositor places windows: a form's origin and placement go nowhere,
//   the client size is kept, and nothing is reported.

#include "ui/exceptions.hpp"
#include "ui/qt/display.hpp"
#include "ui/qt/line_field.hpp"
#include "ui/support/embedded_resources.hpp"
#include "ui/support/program_name.hpp"
#include "ui/support/widget_factory.hpp"
#include "ui/utf/utf.hpp"
#include "ui/utf/utf_mirror.hpp"
#include "ui/widget_layer.hpp"

#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QEventLoop>
#include <QIcon>
#include <QImageReader>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTranslator>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui::qt {
namespace {

QString ToQString(std::string_view utf8) {
    const std::u16string text = Utf8ToUtf16(utf8);
    // Not QString::fromUtf16: it takes a U+FEFF at the start for a byte order mark and drops it.
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

QRect ToQRect(const Rect& r) {
    return {r.left, r.top, r.width, r.height};
}

std::optional<Key> CoreKey(int key) {
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return Key::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return Key::Enter;
    case Qt::Key_Escape:
        return Key::Escape;
    case Qt::Key_Space:
        return Key::Space;
    case Qt::Key_Left:
        return Key::Left;
    case Qt::Key_Up:
        return Key::Up;
    case Qt::Key_Right:
        return Key::Right;
    case Qt::Key_Down:
        return Key::Down;
    default:
        return std::nullopt;
    }
}

ShiftState ShiftOf(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    // Qt reports Shift+Tab as its own key, Backtab.
    return {modifiers.testFlag(Qt::ShiftModifier) || event.key() == Qt::Key_Backtab,
            modifiers.testFlag(Qt::ControlModifier), modifiers.testFlag(Qt::AltModifier),
            modifiers.testFlag(Qt::MetaModifier)};
}

// Sees a focusable widget's keys and focus changes before the widget does, reports them and
// swallows the keys the core takes. While an input method composes in the widget (it shows a
// preedit text), the keys that still reach the widget are the input method's: they go on to
// the widget unreported.
class FocusFilter final : public QObject {
public:
    explicit FocusFilter(FocusListener& listener) : listener_(listener) {}

    // The widget is going away with its listener: nothing more is reported.
    void Silence() noexcept { silent_ = true; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (silent_) {
            return QObject::eventFilter(watched, event);
        }
        switch (event->type()) {
        case QEvent::InputMethod:
            composing_ = !static_cast<const QInputMethodEvent&>(*event).preeditString().isEmpty();
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto& keyEvent = static_cast<const QKeyEvent&>(*event);
            const std::optional<Key> key = CoreKey(keyEvent.key());
            if (!key || composing_) {
                break;
            }
            if (event->type() == QEvent::KeyPress) {
                return listener_.KeyDown(*key, ShiftOf(keyEvent));
            }
            // X11 repeats a held key as releases and presses: a repeated key has one release.
            if (keyEvent.isAutoRepeat()) {
                return true;
            }
            return listener_.KeyUp(*key, ShiftOf(keyEvent));
        }
        case QEvent::FocusIn:
            composing_ = false;
            listener_.FocusIn();
            break;
        case QEvent::FocusOut:
            // The input method's composition ends with the focus.
            composing_ = false;
            listener_.FocusOut();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    FocusListener& listener_;
    bool silent_ = false;
    bool composing_ = false;
};

// The form's window: it reports its activation and the user's wish to close it, and closes
// only when the core destroys it.
class FormWindow final : public QWidget {
public:
    explicit FormWindow(FormListener& listener) : listener_(listener) {}
    void Silence() noexcept { silent_ = true; }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::WindowActivate && !silent_) {
            const bool result = QWidget::event(event);
            listener_.Activated();
            return result;
        }
        return QWidget::event(event);
    }
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        if (!silent_) {
            listener_.CloseRequested();
        }
    }

private:
    FormListener& listener_;
    bool silent_ = false;
};

class Form final : public NativeForm {
public:
    Form(const FormParams& params, FormListener& listener)
        : window_(std::make_unique<FormWindow>(listener)) {
        window_->setObjectName(
            QString::fromUtf8(params.name.data(), static_cast<qsizetype>(params.name.size())));
        window_->setWindowTitle(ToQString(params.caption));
        SetGeometry(params.geometry);
    }
    ~Form() override { window_->Silence(); }

    void SetCaption(std::string_view caption) override {
        window_->setWindowTitle(ToQString(caption));
    }
    void SetGeometry(const FormGeometry& geometry) override {
        // Qt places a window by its frame's corner and sizes it by its client area. A Wayland
        // compositor places windows itself: there the place is a request that goes nowhere,
        // and the window keeps its client size.
        window_->resize(geometry.client.width, geometry.client.height);
        switch (geometry.placement) {
        case Placement::AtOrigin:
            window_->move(geometry.origin.x, geometry.origin.y);
            break;
        case Placement::SystemDefault:
            break;
        case Placement::ScreenCenter:
            if (const QScreen* screen = window_->screen()) {
                const QRect area = screen->availableGeometry();
                const QSize frame = window_->frameGeometry().size() - window_->size();
                window_->move(area.center() - QRect(QPoint(), window_->size() + frame).center());
            }
            break;
        }
    }
    void Show() override {
        window_->show();
        window_->raise();
        window_->activateWindow();
    }

    QWidget& Window() const noexcept { return *window_; }

private:
    std::unique_ptr<FormWindow> window_;
};

template <class W>
std::unique_ptr<W> MakeChild(Form& parent, const std::string& name, const Rect& bounds) {
    auto widget = std::make_unique<W>(&parent.Window());
    widget->setObjectName(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    widget->setGeometry(ToQRect(bounds));
    return widget;
}

class Label final : public NativeLabel {
public:
    Label(Form& parent, const LabelParams& params)
        : label_(MakeChild<QLabel>(parent, params.name, params.bounds)) {
        // Captions are plain text, never markup.
        label_->setTextFormat(Qt::PlainText);
        label_->setText(ToQString(params.caption));
        label_->show();
    }
    void SetBounds(const Rect& bounds) override { label_->setGeometry(ToQRect(bounds)); }
    void SetCaption(std::string_view caption) override { label_->setText(ToQString(caption)); }
    Size PreferredSize() const override {
        const QSize size = label_->sizeHint();
        return {size.width(), size.height()};
    }

private:
    std::unique_ptr<QLabel> label_;
};

class Edit final : public NativeEdit {
public:
    Edit(Form& parent, const EditParams& params, EditListener& listener)
        : edit_(MakeChild<LineField>(parent, params.name, params.bounds)), filter_(listener) {
        // Typing, deleting, pasting, undoing and setText all report here. The text's UTF-8
        // follows each change at the cost of the change, so that reading it on every change
        // stays cheap with megabytes in the field.
        edit_->OnTextChanged([this](const editing::TextChange& change) {
            utf8_.Replace(edit_->View(), change.from, change.removed.size(),
                          change.inserted.size());
            if (listener_ != nullptr) {
                listener_->TextChanged();
            }
        });
        edit_->setText(ToQString(params.text));
        SetMaxLength(params.maxLength);
        edit_->setReadOnly(params.readOnly);
        // The core decides every focus move.
        edit_->setFocusPolicy(Qt::ClickFocus);
        edit_->installEventFilter(&filter_);
        listener_ = &listener;
        edit_->show();
    }
    ~Edit() override {
        filter_.Silence();
        edit_->OnTextChanged(nullptr);
    }

    void SetBounds(const Rect& bounds) override { edit_->setGeometry(ToQRect(bounds)); }
    void SetText(std::string_view text) override { edit_->setText(ToQString(text)); }
    std::string Text() const override { return utf8_.Utf8(); }
    void SetReadOnly(bool readOnly) override { edit_->setReadOnly(readOnly); }
    void SetMaxLength(int maxLength) override {
        edit_->setMaxLength(maxLength > 0 ? maxLength : std::numeric_limits<int>::max());
    }
    void SetAccessibleName(std::string_view name, const NativeLabel&) override {
        edit_->setAccessibleName(ToQString(name));
    }
    void Focus() override { edit_->setFocus(Qt::OtherFocusReason); }
    void SelectAll() override { edit_->selectAll(); }
    int PreferredHeight() const override { return edit_->sizeHint().height(); }

private:
    std::unique_ptr<LineField> edit_;
    Utf8Mirror utf8_;
    FocusFilter filter_;
    EditListener* listener_ = nullptr; // from the end of the constructor on
};

class Button final : public NativeButton {
public:
    Button(Form& parent, const ButtonParams& params, ButtonListener& listener)
        : button_(MakeChild<QPushButton>(parent, params.name, params.bounds)), filter_(listener) {
        button_->setText(ToQString(params.caption));
        button_->setAutoDefault(false);
        button_->setFocusPolicy(Qt::ClickFocus);
        button_->installEventFilter(&filter_);
        QObject::connect(button_.get(), &QPushButton::clicked, button_.get(),
                         [&listener] { listener.Clicked(); });
        button_->show();
    }
    ~Button() override {
        filter_.Silence();
        QObject::disconnect(button_.get(), nullptr, nullptr, nullptr);
    }

    void SetBounds(const Rect& bounds) override { button_->setGeometry(ToQRect(bounds)); }
    void SetCaption(std::string_view caption) override { button_->setText(ToQString(caption)); }
    void Focus() override { button_->setFocus(Qt::OtherFocusReason); }
    // Drawn as the default button, and announced as such on the accessibility bus.
    void SetDefaultLook(bool on) override { button_->setDefault(on); }
    void SetPressedLook(bool on) override { button_->setDown(on); }

private:
    std::unique_ptr<QPushButton> button_;
    FocusFilter filter_;
};

class Layer final : public WidgetFactory<Layer, Form, Label, Edit, Button> {
public:
    explicit Layer(std::function<bool()> ensureApplication)
        : ensureApplication_(std::move(ensureApplication)) {}

    void RunLoop(const std::function<bool()>& stillRunning) override {
        QEventLoop loop;
        loop_ = &loop;
        while (stillRunning()) {
            loop.exec();
        }
        loop_ = nullptr;
    }
    void Wake() override {
        if (loop_ != nullptr) {
            loop_->quit();
        }
    }

    void ShowErrorPrompt(std::string_view title, std::string_view message,
                         PromptDone done) override {
        done(Prompt(title, message));
    }

private:
    PromptAnswer Prompt(std::string_view title, std::string_view message) {
        if (!ensureApplication_()) {
            // Nowhere to show it: the message goes to the standard error stream, and the
            // answer is the one that reports the failure.
            std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(title.size()), title.data(),
                         static_cast<int>(message.size()), message.data());
            return PromptAnswer::Continue;
        }
        QMessageBox box(QMessageBox::Critical, ToQString(title), ToQString(message));
        QPushButton* goOn = box.addButton(QStringLiteral("Fortfahren"), QMessageBox::AcceptRole);
        box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
        box.setDefaultButton(goOn);
        box.exec();
        return box.clickedButton() == goOn ? PromptAnswer::Continue : PromptAnswer::Abort;
    }

    std::function<bool()> ensureApplication_;
    QEventLoop* loop_ = nullptr;
};

// The program's icon, from the same icon file the Windows program carries: its sizes up to
// what window managers and task switchers draw, 64 pixels at the screens' scale (128 at
// scale 2). The larger images are PNG inside the icon file; decoding those that no screen
// needs would cost the start-up about a tenth of its work.
QIcon ProgramIcon() {
    const int largest = 64 * static_cast<int>(std::ceil(std::max(1.0, qApp->devicePixelRatio())));
    QIcon icon;
    const std::optional<std::string> data = FindEmbeddedResource("MAINICON");
    if (!data) {
        return icon;
    }
    QByteArray bytes = QByteArray::fromRawData(data->data(), static_cast<qsizetype>(data->size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    const int count = reader.imageCount();
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToImage(i)) {
            break;
        }
        if (reader.size().width() > largest) {
            continue;
        }
        const QImage image = reader.read();
        if (!image.isNull()) {
            icon.addPixmap(QPixmap::fromImage(image));
        }
    }
    return icon;
}

class Platform final : public ui::Platform {
public:
    explicit Platform(CommandLine commandLine)
        : argc_(commandLine.argc != nullptr ? commandLine.argc : &noArguments_),
          argv_(commandLine.argv != nullptr ? commandLine.argv : noArgv_),
          widgets_([this] { return EnsureApplication().empty(); }) {}
    ~Platform() override {
        if (application_ && QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
            // Qt 6.4's Wayland client can wait forever in its destructor. ~QWaylandDisplay
            // stops its two reader threads one after the other; when the first one leaves just
            // after the main thread prepared a read for it (input that arrives during the
            // teardown makes that happen), the second one waits in wl_display_read_events for
            // that read, which never comes. The forms and their windows are gone by now: the
            // compositor is told so and has answered once sync() returns, and the connection
            // closes with the process. So the application object is left to the process's end.
            QGuiApplication::sync();
            static_cast<void>(application_.release());
        }
    }
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    void Initialize() override {
        if (const std::string problem = EnsureApplication(); !problem.empty()) {
            throw Exception(problem);
        }
    }
    void SetTitle(std::string_view title) override {
        title_ = title;
        if (application_) {
            QApplication::setApplicationName(ToQString(title_));
        }
    }
    std::string DefaultTitle() const override { return ProgramStem(); }
    std::optional<std::string> LoadDataResource(std::string_view name) const override {
        return FindEmbeddedResource(name);
    }
    WidgetLayer& Widgets() override { return widgets_; }

private:
    // Empty once the application exists; else why it cannot.
    std::string EnsureApplication() {
        if (application_) {
            return {};
        }
        if (!choice_) {
            choice_ = ChooseDisplay(SystemDisplayProbe());
        }
        if (choice_->platform.empty()) {
            return choice_->problem;
        }
        // Qt starts on the platform that was checked, whatever it would pick by itself; the
        // program's own arguments follow, as Qt reads them.
        arguments_ = {argv_[0], platformOption_.data(), choice_->platform.data()};
        for (int i = 1; i < *argc_; ++i) {
            arguments_.push_back(argv_[i]);
        }
        arguments_.push_back(nullptr);
        argumentCount_ = static_cast<int>(arguments_.size()) - 1;
        application_ = std::make_unique<QApplication>(argumentCount_, arguments_.data());
        QApplication::setQuitOnLastWindowClosed(false);
        QApplication::setWindowIcon(ProgramIcon());
        QApplication::setDesktopFileName(QStringLiteral("wortsuche"));
        // Qt's own texts (the fields' context menu) in the desktop's language, where Qt's
        // translations are installed.
        translator_ = std::make_unique<QTranslator>();
        if (translator_->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(translator_.get());
        }
        if (!title_.empty()) {
            QApplication::setApplicationName(ToQString(title_));
        }
        return {};
    }

    // For a platform made without main()'s command line: Qt needs a program name.
    int noArguments_ = 1;
    char programName_[10] = "wortsuche";
    char* noArgv_[2] = {programName_, nullptr};
    int* argc_;
    char** argv_;
    std::string platformOption_ = "-platform";
    std::optional<DisplayChoice> choice_;
    // What QApplication is given; it keeps referring to both while it lives.
    std::vector<char*> arguments_;
    int argumentCount_ = 0;
    std::string title_;
    std::unique_ptr<QApplication> application_;
    std::unique_ptr<QTranslator> translator_;
    Layer widgets_;
};

} // namespace
} // namespace ui::qt

namespace ui {

std::unique_ptr<Platform> CreatePlatform(CommandLine commandLine) {
    return std::make_unique<qt::Platform>(commandLine);
}

} // namespace ui

// Baseline for the figures of the Linux build: a plain Qt Widgets window with the same
// caption, placement, client size and widgets as the tool, and nothing else but the
// per-change work of the length field (the top field's text to its UTF-8 byte count).
// No focus rules and no key handling of its own: what Qt does by default, it does.
#include <QApplication>
#include <QByteArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <array>
#include <climits>

namespace {

// The window and widgets of e2e/cases.json, written out so that the baseline does no
// more at startup than create them. The driver finds the widgets by these positions,
// so a run of the suite against this program (WORTSUCHE_E2E_APP) checks them.
constexpr const char* kCaption = "Wortsuche im String";
constexpr int kLeft = 645;
constexpr int kTop = 546;
constexpr int kClientWidth = 320;
constexpr int kClientHeight = 206;

enum class Kind { Label, Edit, Button };

struct Control {
    Kind kind;
    int left;
    int top;
    int width;  // labels: 0, sized to their text
    int height; // labels and edits: 0, sized by Qt
    const char* caption;
    int tab_order; // -1: never takes the focus
    int label;     // edits: the index of the label that names it
};

constexpr std::array<Control, 9> kControls{{
    {Kind::Label, 8, 8, 0, 0, "String eingeben:", -1, -1},
    {Kind::Edit, 8, 24, 304, 0, "", 0, 0},
    {Kind::Label, 232, 56, 0, 0, "String Zeichen:", -1, -1},
    {Kind::Edit, 231, 72, 80, 0, "", 1, 2},
    {Kind::Label, 8, 56, 0, 0, "Wortsuche:", -1, -1},
    {Kind::Edit, 8, 72, 176, 0, "", 2, 4},
    {Kind::Button, 8, 104, 176, 25, "Wort an Pos X finden!", 3, -1},
    {Kind::Label, 11, 144, 0, 0, "Das Wort befindet sich an Position:", -1, -1},
    {Kind::Edit, 11, 168, 184, 0, "", 4, 7},
}};
constexpr size_t kStringField = 1;
constexpr size_t kLengthField = 3;

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);

    QWidget window;
    window.setWindowTitle(QString::fromUtf8(kCaption));

    std::array<QWidget*, kControls.size()> widgets{};
    std::array<QLineEdit*, kControls.size()> edits{};
    // Created in table order, which puts the focusable ones into their tab order too.
    for (size_t i = 0; i < kControls.size(); ++i) {
        const Control& c = kControls[i];
        const QString caption = QString::fromUtf8(c.caption);
        switch (c.kind) {
        case Kind::Edit: {
            auto* edit = new QLineEdit(&window);
            edit->setMaxLength(INT_MAX);
            edit->setGeometry(c.left, c.top, c.width, edit->sizeHint().height());
            widgets[i] = edits[i] = edit;
            break;
        }
        case Kind::Button: {
            auto* button = new QPushButton(caption, &window);
            button->setGeometry(c.left, c.top, c.width, c.height);
            widgets[i] = button;
            break;
        }
        case Kind::Label: {
            auto* label = new QLabel(caption, &window);
            label->move(c.left, c.top);
            label->adjustSize();
            widgets[i] = label;
            break;
        }
        }
    }

    // Each edit is named by the label that stands above it.
    for (size_t i = 0; i < kControls.size(); ++i) {
        if (kControls[i].kind == Kind::Edit) {
            const auto label = static_cast<size_t>(kControls[i].label);
            widgets[i]->setAccessibleName(QString::fromUtf8(kControls[label].caption));
        }
    }

    // The tab order as the table gives it (the creation order already is; stated here so
    // that a reordered table does not go unnoticed).
    QWidget* previous = nullptr;
    for (int order = 0; order < static_cast<int>(kControls.size()); ++order) {
        for (size_t i = 0; i < kControls.size(); ++i) {
            if (kControls[i].tab_order == order) {
                if (previous != nullptr) {
                    QWidget::setTabOrder(previous, widgets[i]);
                }
                previous = widgets[i];
            }
        }
    }

    QLineEdit* length = edits[kLengthField];
    QObject::connect(
        edits[kStringField], &QLineEdit::textChanged, length,
        [length](const QString& text) { length->setText(QString::number(text.toUtf8().size())); });

    // Without a window manager the frame is the client area: this places the client.
    window.move(kLeft, kTop);
    window.resize(kClientWidth, kClientHeight);
    window.show();
    // As the tool does: the window asks for the focus itself.
    window.activateWindow();
    return QApplication::exec();
}

// Baseline for the figures of the Linux build: a plain Qt Widgets window with the same
// caption, placement, client size and widgets as the tool, and nothing else but the
// per-change work of the length field (the top field's text to its UTF-8 byte count).
// No focus rules and no key handling of its own: what Qt does by default, it does.
#include "../layout.hpp"

#include <QApplication>
#include <QByteArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <array>
#include <climits>
#include <string_view>

namespace {

using e2e::Ctl;

QString to_qstring(std::wstring_view s) {
    return QString::fromWCharArray(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);

    QWidget window;
    window.setWindowTitle(to_qstring(e2e::kMainCaption));

    std::array<QWidget*, e2e::kControlCount> controls{};
    std::array<QLineEdit*, e2e::kControlCount> edits{};
    // Created in table order, which puts the focusable ones into their tab order too.
    for (const auto& c : e2e::kControls) {
        QWidget* w = nullptr;
        const QString caption = to_qstring(c.caption);
        if (c.cls == L"Edit") {
            auto* edit = new QLineEdit(&window);
            edit->setMaxLength(INT_MAX);
            edit->setGeometry(c.left, c.top, c.width, edit->sizeHint().height());
            w = edit;
            edits[static_cast<size_t>(c.id)] = edit;
        } else if (c.cls == L"Button") {
            auto* button = new QPushButton(caption, &window);
            button->setGeometry(c.left, c.top, c.width, c.height);
            w = button;
        } else {
            auto* label = new QLabel(caption, &window);
            label->move(c.left, c.top);
            label->adjustSize();
            w = label;
        }
        controls[static_cast<size_t>(c.id)] = w;
    }
    auto control = [&](Ctl c) { return controls[static_cast<size_t>(c)]; };

    // Each edit is named by the label that stands above it.
    const std::array<std::pair<Ctl, Ctl>, 4> named_by{{
        {Ctl::EdtStringEingabe, Ctl::Label1},
        {Ctl::EdtStringZeichenZahl, Ctl::Label2},
        {Ctl::EdtWortSuche, Ctl::Label3},
        {Ctl::EdtErgebnis, Ctl::LBLErgebnis},
    }};
    for (const auto& [edit, label] : named_by) {
        control(edit)->setAccessibleName(to_qstring(e2e::layout_of(label).caption));
    }

    // The tab order as the table gives it (the creation order already is; stated here so
    // that a reordered table does not go unnoticed).
    QWidget* previous = nullptr;
    for (int order = 0; order < e2e::kControlCount; ++order) {
        for (const auto& c : e2e::kControls) {
            if (c.tab_order == order) {
                if (previous != nullptr) {
                    QWidget::setTabOrder(previous, control(c.id));
                }
                previous = control(c.id);
            }
        }
    }

    QLineEdit* source = edits[static_cast<size_t>(Ctl::EdtStringEingabe)];
    QLineEdit* length = edits[static_cast<size_t>(Ctl::EdtStringZeichenZahl)];
    QObject::connect(source, &QLineEdit::textChanged, length, [length](const QString& text) {
        length->setText(QString::number(text.toUtf8().size()));
    });

    // Without a window manager the frame is the client area: this places the client.
    window.move(e2e::kWindowLeft, e2e::kWindowTop);
    window.resize(e2e::kClientWidth, e2e::kClientHeight);
    window.show();
    return QApplication::exec();
}

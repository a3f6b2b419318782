// Our line field and QLineEdit one above the other, for texts that are hard to draw: German
// with umlauts and ß, emoji, a combining mark, Hebrew, Arabic, and a line of both directions;
// then two texts wider than the field: typed at the left edge, and a long run of Arabic.
// Each pair has the same font and width, so a screenshot shows every difference of drawing
// at a glance. In the first pair a word is selected (the focused field shows its selection);
// the focus is in our field of that pair, or with --focus-qlineedit in the QLineEdit.
//
//   field_gallery [--focus-qlineedit]   (scripts/field-gallery-linux.sh shoots it under Xvfb)
#include "ui/qt/line_field.hpp"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QWidget>
#include <array>
#include <tuple>

namespace {

struct Sample {
    const char* caption;
    const char* text;
};

constexpr std::array<Sample, 6> kSamples{{
    {"Deutsch", "Grüße aus Köln: Maß, Straße, Äpfel"},
    {"Emoji", "Emoji 😀 👩‍💻 🇩🇪 Ende"},
    {"e + U+0301", "Cafe\u0301, ne\u0301e, e\u0301te\u0301"},
    {"Hebrew", "שלום עולם, מה שלומך"},
    {"Arabic", "مرحبا بالعالم، كيف حالك"},
    {"Mixed", "Wort שלום עולם 123 und مرحبا Ende"},
}};

constexpr int kFieldWidth = 360;

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const bool focusTheirs =
        QApplication::arguments().contains(QStringLiteral("--focus-qlineedit"));
    QWidget window;
    window.setWindowTitle(QStringLiteral("Line field gallery"));
    auto* grid = new QGridLayout(&window);
    QWidget* focused = nullptr;
    int row = 0;
    for (const Sample& sample : kSamples) {
        const QString text = QString::fromUtf8(sample.text);
        auto* ours = new ui::qt::LineField;
        auto* theirs = new QLineEdit;
        ours->setText(text);
        theirs->setText(text);
        ours->setCursorPosition(0);
        theirs->setCursorPosition(0);
        if (focused == nullptr) {
            ours->setSelection(6, 3);
            theirs->setSelection(6, 3);
            focused = focusTheirs ? static_cast<QWidget*>(theirs) : ours;
        }
        for (QWidget* field : {static_cast<QWidget*>(ours), static_cast<QWidget*>(theirs)}) {
            field->setFixedWidth(kFieldWidth);
        }
        // Ours on top, QLineEdit below it, each named at its right.
        grid->addWidget(new QLabel(QString::fromUtf8(sample.caption)), row, 0, 2, 1);
        grid->addWidget(ours, row, 1);
        grid->addWidget(theirs, row + 1, 1);
        grid->addWidget(new QLabel(QStringLiteral("ours")), row, 2);
        grid->addWidget(new QLabel(QStringLiteral("QLineEdit")), row + 1, 2);
        row += 2;
    }
    // Two pairs with texts wider than the field: "xy" typed at the left edge after Home, and
    // a letter before a long run of Arabic words and counting numbers, shown at Home.
    QString words;
    for (int i = 0; i < 40; ++i) {
        words += QStringLiteral("wort%1 ").arg(i);
    }
    QString mixed = QStringLiteral("a");
    for (int i = 0; i < 100; ++i) {
        mixed += QString::fromUtf8("مرحبا %1 ").arg(i);
    }
    for (const auto& [caption, text, typed] : {std::tuple{"Left edge", words, QStringLiteral("xy")},
                                               std::tuple{"Long run", mixed, QString()}}) {
        auto* ours = new ui::qt::LineField;
        auto* theirs = new QLineEdit;
        ours->setText(text);
        theirs->setText(text);
        ours->home(false);
        theirs->home(false);
        ours->insert(typed);
        theirs->insert(typed);
        ours->setFixedWidth(kFieldWidth);
        theirs->setFixedWidth(kFieldWidth);
        grid->addWidget(new QLabel(QString::fromUtf8(caption)), row, 0, 2, 1);
        grid->addWidget(ours, row, 1);
        grid->addWidget(theirs, row + 1, 1);
        grid->addWidget(new QLabel(QStringLiteral("ours")), row, 2);
        grid->addWidget(new QLabel(QStringLiteral("QLineEdit")), row + 1, 2);
        row += 2;
    }
    window.move(0, 0);
    window.show();
    window.activateWindow();
    focused->setFocus(Qt::OtherFocusReason);
    return QApplication::exec();
}

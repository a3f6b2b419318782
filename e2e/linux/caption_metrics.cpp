// The font figures that the layout case holds the window to: run under the environment of
// the program under test (platform, platform theme, fontconfig, scale), it prints as one
// JSON object the font that Qt gives a label there (the family it asked for and the one
// fontconfig matched, the point size asked for, the pixel size it came out at) and,
// for each caption on the command line, its horizontal advance in that font, in the
// device-independent pixels that the widgets' geometry is given in.
//
//     caption_metrics CAPTION...
#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QString>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The font a label of the program gets: the application font, or the platform theme's
    // font for labels where it has one.
    QLabel label;
    const QFont font = label.font();
    const QFontInfo info(font);
    const QFontMetrics metrics(font);

    QJsonObject out;
    out["requested_family"] = font.family();
    out["family"] = info.family();
    out["point_size"] = font.pointSizeF();
    out["pixel_size"] = info.pixelSize();
    QJsonArray captions;
    for (const QString& caption : QApplication::arguments().mid(1)) {
        label.setText(caption);
        QJsonObject entry;
        entry["caption"] = caption;
        entry["advance"] = metrics.horizontalAdvance(caption);
        entry["size_hint_width"] = label.sizeHint().width();
        captions.append(entry);
    }
    out["captions"] = captions;
    const QByteArray json = QJsonDocument(out).toJson(QJsonDocument::Compact);
    std::fwrite(json.constData(), 1, static_cast<size_t>(json.size()), stdout);
    std::fputc('\n', stdout);
    return 0;
}

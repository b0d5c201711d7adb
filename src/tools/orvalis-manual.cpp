// Build step: turns docs/manual.md into Orvalis.pdf.
#include "shell/ManualPdf.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    // Exits with 2 on wrong usage and with 1 when the input cannot be read or rendering fails.
    if (argc != 3) {
        std::fprintf(stderr, "usage: orvalis-manual MANUAL.md OUT.pdf\n");
        return 2;
    }
    // Must be set before QGuiApplication is constructed. It lets the tool run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "orvalis-manual: cannot read %s\n", argv[1]);
        return 1;
    }
    QString error;
    // The guide's pictures lie beside it.
    const QString folder = QFileInfo(in.fileName()).absolutePath();
    if (!orvalis::renderMarkdownToPdf(QString::fromUtf8(in.readAll()), QString::fromLocal8Bit(argv[2]),
                                      &error, folder)) {
        std::fprintf(stderr, "orvalis-manual: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}

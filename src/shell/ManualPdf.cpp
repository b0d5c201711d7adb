#include "ManualPdf.h"

#include "AppHome.h"

#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

namespace orvalis
{

bool renderMarkdownToPdf(const QString &markdown, const QString &pdfPath, QString *error)
{
    QPdfWriter writer(pdfPath);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    writer.setTitle(QStringLiteral("Orvalis"));
    writer.setCreator(QStringLiteral("Orvalis"));

    QTextDocument document;
    QFont font(QStringLiteral("IPAGothic"));
    font.setPointSizeF(10.5);
    document.setDefaultFont(font);
    document.setMarkdown(markdown);
    document.print(&writer);
    if (!QFileInfo(pdfPath).exists() || QFileInfo(pdfPath).size() == 0) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(pdfPath);
        return false;
    }
    return true;
}

void installManual(const QString &home, const QString &programFolder)
{
    // Beside bin/ in a build folder; under share/orvalis/ once installed.
    QFileInfo built(programFolder + QStringLiteral("/../share/Orvalis.pdf"));
    if (!built.exists())
        built = QFileInfo(programFolder + QStringLiteral("/../share/orvalis/Orvalis.pdf"));
    if (!built.exists())
        return;
    const QString target = joinPath(home, QStringLiteral("Orvalis.pdf"));
    const QFileInfo installed(target);
    if (installed.exists() && installed.lastModified() >= built.lastModified())
        return;
    QFile::remove(target);
    QFile::copy(built.absoluteFilePath(), target);
}

} // namespace orvalis

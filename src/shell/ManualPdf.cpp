/*
 * Turns the Markdown user guide into an A4 PDF using Qt's text document and PDF writer, and copies
 * a built PDF into the application home. renderMarkdownToPdf loads every picture the Markdown
 * names before printing, and stops at the first one it cannot load. installManual copies only when
 * the home copy is missing or older than the built one.
 */
#include "ManualPdf.h"

#include "AppHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFormat>
#include <QUrl>

namespace orvalis
{

bool renderMarkdownToPdf(const QString &markdown, const QString &pdfPath, QString *error,
                         const QString &imageFolder)
{
    QPdfWriter writer(pdfPath);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    writer.setTitle(QStringLiteral("Orvalis"));
    writer.setCreator(QStringLiteral("Orvalis"));

    QTextDocument document;
    // IPAGothic is requested by name; when it is not installed, Qt's font matching picks a
    // substitute.
    QFont font(QStringLiteral("IPAGothic"));
    font.setPointSizeF(10.5);
    document.setDefaultFont(font);
    // Parsed after the default font is set, so text without a font of its own is laid out in the
    // 10.5-point face.
    document.setMarkdown(markdown);
    // A picture that is not there would print as an empty box.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextImageFormat image = it.fragment().charFormat().toImageFormat();
            if (!image.isValid())
                continue;
            // Loaded here and kept as the document's own: printing works on a
            // copy that would not find the file again.
            const QImage picture(QDir(imageFolder).filePath(image.name()));
            if (picture.isNull()) {
                if (error)
                    *error = QStringLiteral("picture not found: %1").arg(image.name());
                return false;
            }
            document.addResource(QTextDocument::ImageResource, QUrl(image.name()), picture);
        }
    document.print(&writer);
    // print returns nothing, so success is judged afterwards by a non-empty file at pdfPath.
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
    // Keeps an installed copy that is at least as new as the built one.
    if (installed.exists() && installed.lastModified() >= built.lastModified())
        return;
    // QFile::copy does not overwrite an existing file, so the old copy is removed first; failures
    // of either call are ignored.
    QFile::remove(target);
    QFile::copy(built.absoluteFilePath(), target);
}

} // namespace orvalis

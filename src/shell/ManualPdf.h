#pragma once

#include <QString>

namespace orvalis
{

// Renders the user guide (Markdown) to a PDF file; its pictures are read
// from imageFolder. Needs a GUI application object (fonts); the offscreen
// platform is enough.
bool renderMarkdownToPdf(const QString &markdown, const QString &pdfPath, QString *error = nullptr,
                         const QString &imageFolder = {});

// Puts "Orvalis.pdf" into the application home when it is missing or older
// than the one built beside the program (share/Orvalis.pdf next to bin/ in a
// build folder, share/orvalis/Orvalis.pdf once installed).
void installManual(const QString &home, const QString &programFolder);

} // namespace orvalis

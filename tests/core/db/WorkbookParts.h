/*
 * Builds .xlsx packages for tests out of parts given one by one. Book lays out a small workbook
 * the way writers do: content types, root relationships, the workbook, one part per sheet, and
 * optional shared strings and styles. It returns these as a list of Parts. A test may edit, rename
 * or replace those parts before writeZip stores them, in list order, as zip entries. Book's
 * namespace and target fields let the same cell XML be written in transitional or strict form,
 * with relative or absolute targets.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <zip.h>

#include <utility>
#include <vector>

namespace orvalis::test
{

// Workbook packages from hand-written parts, for the cases no writer makes.
struct Part {
    // The entry path inside the zip, written as given, so a test can store other letter case or
    // backslashes here.
    QString name;
    // The entry's bytes, stored untouched, so a part may hold UTF-16 or bytes that are not valid
    // UTF-8.
    QByteArray data;
};
using Parts = std::vector<Part>;

// Creates the zip at path and adds each part as an entry in list order. Returns false when the
// archive cannot be opened, an entry cannot be added (for instance a second entry of the same
// name), or closing fails.
inline bool writeZip(const QString &path, const Parts &parts)
{
    int code = 0;
    // ZIP_TRUNCATE empties a file left from an earlier run, so old entries cannot survive beside
    // the new ones.
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z)
        return false;
    for (const Part &p : parts) {
        // With freep 0 the source points at the part's bytes without owning them; libzip reads
        // them only when zip_close writes the archive, so parts must stay unchanged until then.
        zip_source_t *src = zip_source_buffer(z, p.data.constData(), zip_uint64_t(p.data.size()), 0);
        if (zip_file_add(z, p.name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) < 0)
            return false;
    }
    return zip_close(z) == 0;
}

inline const QString kTransitional =
    QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
inline const QString kTransitionalRels =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
inline const QString kStrict = QStringLiteral("http://purl.oclc.org/ooxml/spreadsheetml/main");
inline const QString kStrictRels = QStringLiteral("http://purl.oclc.org/ooxml/officeDocument/relationships");

// A workbook package as writers lay it out. A sheet named "chart:..." is a
// chart sheet.
struct Book {
    // The sheet at index i becomes sheetId i+1, relationship rId i+1 and part sheet i+1, so the
    // first is worksheets/sheet1.xml.
    std::vector<std::pair<QString, QString>> sheets; // name, <sheetData> content
    QString sharedStrings;                           // <si> elements; none when empty
    QString styles;                                  // <styleSheet> content; none when empty
    QString workbookPr;                              // attributes of <workbookPr>
    QString ns = kTransitional;
    QString rels = kTransitionalRels;
    // With an empty prefix, targets are relative to xl/, as "worksheets/sheet1.xml". With "/xl/"
    // they become "/xl/worksheets/sheet1.xml", and the root relationship switches to
    // "/xl/workbook.xml".
    QString targets = QString(); // prefix of the workbook's targets: "" or "/xl/"

    // The workbook and its relationships are added last because their sheet and relationship lists
    // are gathered while the sheets are added.
    Parts parts() const
    {
        const QString head =
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
        Parts out;
        // Every part built through add gets the UTF-8 declaration and UTF-8 bytes; a test that
        // needs another encoding replaces the data afterwards.
        const auto add = [&](const QString &name, const QString &xml) {
            out.push_back({name, (head + xml).toUtf8()});
        };
        add(QStringLiteral("[Content_Types].xml"),
            QStringLiteral("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                           "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"));
        add(QStringLiteral("_rels/.rels"),
            QStringLiteral(
                "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId1\" Type=\"%1/officeDocument\" Target=\"%2\"/></Relationships>")
                .arg(rels, targets.isEmpty() ? QStringLiteral("xl/workbook.xml")
                                             : QStringLiteral("/xl/workbook.xml")));
        QString sheetList, relList;
        for (size_t i = 0; i < sheets.size(); ++i) {
            // mid(6) drops the six characters of "chart:". For example, "chart:グラフ" as the second
            // sheet gives the name "グラフ" and the part chartsheets/sheet2.xml.
            const bool chart = sheets[i].first.startsWith(QLatin1String("chart:"));
            const QString name = chart ? sheets[i].first.mid(6) : sheets[i].first;
            const QString part =
                (chart ? QStringLiteral("chartsheets/sheet%1.xml") : QStringLiteral("worksheets/sheet%1.xml"))
                    .arg(i + 1);
            // For a first sheet named "名簿" this gives <sheet name="名簿" sheetId="1" r:id="rId1"/>.
            // Names go in unescaped, so they must not hold quotes, < or &.
            sheetList +=
                QStringLiteral("<sheet name=\"%1\" sheetId=\"%2\" r:id=\"rId%2\"/>").arg(name).arg(i + 1);
            relList += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"%2/%3\" Target=\"%4%5\"/>")
                           .arg(i + 1)
                           .arg(rels, chart ? QStringLiteral("chartsheet") : QStringLiteral("worksheet"),
                                targets, part);
            // A chart sheet gets only an empty sheetViews; the second string of its pair is not
            // used.
            add(QStringLiteral("xl/") + part,
                chart ? QStringLiteral("<chartsheet xmlns=\"%1\"><sheetViews/></chartsheet>").arg(ns)
                      : QStringLiteral("<worksheet xmlns=\"%1\"><sheetData>%2</sheetData></worksheet>")
                            .arg(ns, sheets[i].second));
        }
        // Shared strings and styles take the fixed ids rId100 and rId101, which stay apart from
        // sheet ids while there are fewer than 100 sheets.
        if (!sharedStrings.isEmpty()) {
            relList +=
                QStringLiteral(
                    "<Relationship Id=\"rId100\" Type=\"%1/sharedStrings\" Target=\"%2sharedStrings.xml\"/>")
                    .arg(rels, targets);
            add(QStringLiteral("xl/sharedStrings.xml"),
                QStringLiteral("<sst xmlns=\"%1\">%2</sst>").arg(ns, sharedStrings));
        }
        if (!styles.isEmpty()) {
            relList +=
                QStringLiteral("<Relationship Id=\"rId101\" Type=\"%1/styles\" Target=\"%2styles.xml\"/>")
                    .arg(rels, targets);
            add(QStringLiteral("xl/styles.xml"),
                QStringLiteral("<styleSheet xmlns=\"%1\">%2</styleSheet>").arg(ns, styles));
        }
        // workbookPr is pasted in as raw attributes; when it is empty, the element has none.
        add(QStringLiteral("xl/workbook.xml"),
            QStringLiteral(
                "<workbook xmlns=\"%1\" xmlns:r=\"%2\"><workbookPr %3/><sheets>%4</sheets></workbook>")
                .arg(ns, rels, workbookPr, sheetList));
        add(QStringLiteral("xl/_rels/workbook.xml.rels"),
            QStringLiteral(
                "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">%1"
                "</Relationships>")
                .arg(relList));
        return out;
    }
};

} // namespace orvalis::test

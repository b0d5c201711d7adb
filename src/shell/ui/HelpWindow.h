#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QTextBrowser;
class QTreeWidget;

namespace orvalis
{

// The user guide inside the program: its headings as a contents tree, the
// text with its pictures, and a search box. Needs no external viewer; the PDF
// in the application home stays for printing.
class HelpWindow : public QDialog
{
    Q_OBJECT
public:
    // `pdfPath` is offered by "PDFで開く..."; the guide itself is built in.
    explicit HelpWindow(const QString &pdfPath, QWidget *parent = nullptr);

    // Finds the next place of `text` after the cursor (wrapping once);
    // returns whether it was found. The result line says when it was not.
    bool findNext(const QString &text);
    // Scrolls to the heading with this text; returns whether it exists.
    bool showHeading(const QString &heading);
    QStringList headings() const;

    QTextBrowser *browser() const { return m_browser; }

private:
    void buildContents();
    void openPdf();

    QString m_pdfPath;
    QTreeWidget *m_contents = nullptr;
    QTextBrowser *m_browser = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_result = nullptr;
};

// Shows the one help window, creating it on first use.
void ShowHelpWindow(const QString &pdfPath, QWidget *parent);

} // namespace orvalis

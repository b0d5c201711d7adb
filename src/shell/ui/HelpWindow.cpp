/*
 * Shows the built-in Markdown guide, read from Qt resources, in a QTextBrowser beside a contents
 * tree built from its level 2 and 3 headings. Each tree item stores its heading's position in the
 * document, and showHeading uses that position to scroll; clicking or activating an item goes
 * through showHeading by the item's text. findNext searches from the cursor and wraps once.
 * openPdf hands the PDF path to the system and warns when that fails. ShowHelpWindow keeps a
 * single window alive and reparents it to a new caller.
 */
#include "HelpWindow.h"

#include "MessageSink.h"
#include "ShellDialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

// The guide is compiled into the user-interface library; a static library
// keeps its resources only when something refers to them.
static void initManualResource()
{
    Q_INIT_RESOURCE(manual);
}

namespace orvalis
{

namespace
{
// Item data role under which each contents item keeps the character position of its heading block.
constexpr int BlockRole = Qt::UserRole + 1;

QString manualMarkdown()
{
    // The resource is registered before the read so that ":/manual/manual.md" can be found. An
    // unreadable file gives an empty guide and an empty contents tree.
    initManualResource();
    QFile file(QStringLiteral(":/manual/manual.md"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}
} // namespace

HelpWindow::HelpWindow(const QString &pdfPath, QWidget *parent) : QDialog(parent), m_pdfPath(pdfPath)
{
    setWindowTitle(tr("Orvalisのヘルプ"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("TxtHelpSearch"));
    m_search->setPlaceholderText(tr("ヘルプ内を検索"));
    m_search->setClearButtonEnabled(true);
    auto *findButton = new QPushButton(tr("次を検索(&N)"), this);
    auto *pdfButton = new QPushButton(tr("PDFで開く(&P)..."), this);
    pdfButton->setObjectName(QStringLiteral("CmdHelpPdf"));
    pdfButton->setToolTip(tr("印刷用のPDF版を開きます"));
    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("LblHelpResult"));

    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(findButton);
    searchRow->addWidget(m_result);
    searchRow->addStretch();
    searchRow->addWidget(pdfButton);

    m_contents = new QTreeWidget(this);
    m_contents->setObjectName(QStringLiteral("TreeHelpContents"));
    m_contents->setHeaderHidden(true);
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("TxtHelpText"));
    m_browser->setOpenExternalLinks(true);
    // Relative picture names in the guide are looked up under ":/manual".
    m_browser->setSearchPaths({QStringLiteral(":/manual")});
    // The text must be set before buildContents runs, because the tree is read from this
    // document's headings.
    m_browser->setMarkdown(manualMarkdown());

    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_contents);
    splitter->addWidget(m_browser);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 620});

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(searchRow);
    layout->addWidget(splitter, 1);
    // Never wider or taller than the screen (800×600 included).
    QSize size(900, 640);
    if (const QScreen *shown = screen())
        size = size.boundedTo(shown->availableGeometry().size() * 0.95);
    resize(size);

    buildContents();
    connect(m_contents, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem *item) { showHeading(item->text(0)); });
    // Both signals are connected, so a single click as well as an activation scrolls to the
    // heading.
    connect(m_contents, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { showHeading(item->text(0)); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { findNext(m_search->text()); });
    connect(findButton, &QPushButton::clicked, this, [this] { findNext(m_search->text()); });
    connect(pdfButton, &QPushButton::clicked, this, &HelpWindow::openPdf);
}

void HelpWindow::buildContents()
{
    // Headings of level 1 are the guide's title; levels 2 and 3 form the tree.
    QTreeWidgetItem *chapter = nullptr;
    for (QTextBlock block = m_browser->document()->begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level < 2 || level > 3)
            continue;
        auto *item = new QTreeWidgetItem({block.text()});
        item->setData(0, BlockRole, block.position());
        // A level-3 heading that comes before any level-2 heading becomes a top-level item, and
        // later level-3 headings nest under it.
        if (level == 2 || !chapter) {
            m_contents->addTopLevelItem(item);
            chapter = item;
        } else {
            chapter->addChild(item);
        }
    }
    m_contents->expandAll();
}

QStringList HelpWindow::headings() const
{
    QStringList texts;
    for (QTreeWidgetItemIterator it(m_contents); *it; ++it)
        texts.append((*it)->text(0));
    return texts;
}

bool HelpWindow::showHeading(const QString &heading)
{
    for (QTreeWidgetItemIterator it(m_contents); *it; ++it) {
        // Matching is by exact text, so when two headings share a text, the first in tree order
        // wins.
        if ((*it)->text(0) != heading)
            continue;
        QTextCursor cursor(m_browser->document());
        cursor.setPosition((*it)->data(0, BlockRole).toInt());
        // Move to the end first so the heading lands at the top of the view.
        m_browser->moveCursor(QTextCursor::End);
        m_browser->setTextCursor(cursor);
        m_browser->ensureCursorVisible();
        m_contents->setCurrentItem(*it);
        return true;
    }
    return false;
}

bool HelpWindow::findNext(const QString &text)
{
    // Blank or whitespace-only text clears the result line and searches nothing.
    if (text.trimmed().isEmpty()) {
        m_result->clear();
        return false;
    }
    // find searches forward from the current cursor and selects the match. On failure the search
    // restarts once from the start, so text found only before the cursor is still reached.
    bool found = m_browser->find(text);
    if (!found) {
        m_browser->moveCursor(QTextCursor::Start);
        found = m_browser->find(text);
    }
    // A successful search clears any earlier not-found message.
    m_result->setText(found ? QString() : tr("「%1」は見つかりません").arg(text));
    return found;
}

void HelpWindow::openPdf()
{
    // A missing file and a failed OpenDocument both fall through to the warning, which shows the
    // path so the user can open it themselves.
    if (QFileInfo::exists(m_pdfPath) && OpenDocument(m_pdfPath))
        return;
    showMessage(this, QMessageBox::Warning, windowTitle(),
                tr("PDFを表示するプログラムが見つかりません。次のファイルを開いてください。") +
                    QLatin1Char('\n') + m_pdfPath);
}

void ShowHelpWindow(const QString &pdfPath, QWidget *parent)
{
    // The QPointer becomes null once the window, deleted on close, is gone, so the next call
    // builds a new one with the new pdfPath. While the window exists, a different pdfPath passed
    // later is ignored.
    static QPointer<HelpWindow> window;
    if (!window) {
        window = new HelpWindow(pdfPath, parent);
        window->setAttribute(Qt::WA_DeleteOnClose);
    } else if (parent && window->parentWidget() != parent) {
        // Opened from a modal dialog (the wizard), the guide must belong to
        // it, or the dialog would keep it from taking any input.
        window->setParent(parent, window->windowFlags());
    }
    // setParent hides a widget, so the window is shown again here, then raised and activated in
    // front of its caller.
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace orvalis

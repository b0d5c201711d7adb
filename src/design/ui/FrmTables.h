#pragma once

#include "db/DbSchema.h"
#include "design/NewReport.h"

#include <QDialog>

#include <functional>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

namespace orvalis
{

class ClsTbls;
class DbConnection;

// The new-report wizard: a source (table, view, external view or public
// layout), its fields, a title; Finish writes the definition. Mode 0 makes
// a report (a fresh work file the report window opens), mode 1 a lookup
// window (Title.AZW in the definitions folder).
class FrmTables : public QDialog
{
    Q_OBJECT
public:
    // connection may be closed: the lists then stay empty. defFolder holds
    // views, layouts and lookup windows; workFolder the work files.
    FrmTables(DbConnection &connection, const QString &defFolder, const QString &workFolder, double charWidth,
              int piExecMode, QWidget *parent = nullptr);
    ~FrmTables() override;

    int piExecMode = 0;
    int poUnLoadMode = 0;
    QString poFileName;

    // Fills a view table's field list for the join designer.
    bool SetTblFlds(ClsTbls &view, const QString &table, const QString &alias, QString *error);
    const QList<ClsTblListItem> &tableList() const { return m_tblList; }

    // Steps and commands, as the buttons run them.
    int step() const { return m_step; }
    void CmdNextClick();
    void CmdBackClick();
    void CmdFinishClick();
    // Option 0 テーブル, 1 ビュー, 2 外部ビュー, 3 公開レイアウト.
    void chooseOption(int option);
    // Makes the list row of that kind and name current; false when absent.
    bool selectSource(const QString &kind, const QString &name);
    // The field rows as the grid shows them (order, ticks, names, lengths).
    const QList<WizardField> &fields() const { return m_fields; }
    // Moves a field row as a drag from one row to another does.
    void moveField(int from, int to);
    // Commits an edited cell of column 3 or 4; false (with the message) when refused.
    bool commitCell(int row, int column, const QString &text);
    void setAllTicks(bool ticked);
    // 0 すべて, 1 選択のみ, 2 未選択のみ.
    void setFilter(int filter);
    // Lists views and layouts from the folder again (after a view was saved).
    void relistFiles();
    // The list menu's "名前の変更(&N)" (opens the name cell's editor) and
    // "削除(&D)" for an external view's row.
    void renameView(int row);
    bool renameViewTo(int row, const QString &name);
    void deleteView(int row);

    QTabWidget *TabSteps = nullptr;
    QLabel *LblHelp = nullptr;
    QLabel *LblStep = nullptr;
    QRadioButton *OptKind[4] = {};
    QTableWidget *LstTables = nullptr;
    QGroupBox *FraView = nullptr;
    QPushButton *CmdViewNew = nullptr;
    QPushButton *CmdViewEdit = nullptr;
    QPushButton *CmdViewImport = nullptr;
    QTableWidget *FGrid = nullptr;
    QPushButton *CmdAll = nullptr;
    QPushButton *CmdNone = nullptr;
    QComboBox *CmbFilter = nullptr;
    QLineEdit *TxtTitle = nullptr;
    QPlainTextEdit *TxtSetumei = nullptr;
    QPushButton *CmdHelp = nullptr;
    QPushButton *CmdCancel = nullptr;
    QPushButton *CmdBack = nullptr;
    QPushButton *CmdNext = nullptr;
    QPushButton *CmdFinish = nullptr;

    // Set by the opener: runs the join designer and returns the saved file.
    std::function<QString(FrmTables &wizard, const QString &viewPath)> viewEditor;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildSourcePage();
    QWidget *buildFieldPage();
    QWidget *buildTitlePage();
    void listSources();
    void appendSourceRow(const QString &kind, const QString &name);
    void applyOption();
    void showStep(int step);
    bool enterFields();
    void fillGrid();
    void refreshRow(int row);
    void applyFilterToRows();
    void moveAfterEnter();
    // Checks and takes an edited cell's text; the refusal, or empty.
    QString applyCell(int row, int column, const QString &text);
    void tellRefusal(const QString &text);
    void editView(bool create);
    void importView();
    void sourceMenu(const QPoint &pos);
    void endRename();
    void afterViewSaved(const QString &fileName);
    QString currentKind() const;
    QString currentName() const;
    void warn(const QString &text);

    DbConnection &m_connection;
    QString m_defFolder;
    QString m_workFolder;
    double m_charWidth;
    QList<ClsTblListItem> m_tblList;
    QList<WizardField> m_fields;
    QString m_fromText;
    QString m_enteredName;
    int m_enteredRow = -1;
    QString m_enteredKind;
    int m_step = 0;
    int m_option = 0;
    int m_filter = 0;
    bool m_hasViews = false;
    bool m_hasLayouts = false;
    bool m_listed = false;
    bool m_filling = false;
    int m_dragRow = -1;
    // A refused cell waiting for its message; row -1 when none.
    int m_refusedRow = -1;
    int m_refusedColumn = -1;
    int m_renameRow = -1;
    QString m_renameOld;
    QButtonGroup *m_options = nullptr;
};

} // namespace orvalis

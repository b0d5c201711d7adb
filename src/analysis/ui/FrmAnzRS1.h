#pragma once

#include <QDialog>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;

namespace orvalis
{

// "集計名の入力": asks for the name under which an analysis setting is
// saved. Set piRankLstNam (the name proposed) and piRnkIndex, exec(), then
// read poCmdOK (-1 after OK, 0 after cancel) and poRankLstNam.
class FrmAnzRS1 : public QDialog
{
    Q_OBJECT
public:
    explicit FrmAnzRS1(QWidget *parent = nullptr);

    QString piRankLstNam;
    int piRnkIndex = 0; // not used by the dialog
    int poCmdOK = 0;
    QString poRankLstNam;

    QLineEdit *TxtName = nullptr;
    QPushButton *CmdOK = nullptr;
    QPushButton *CmdCancel = nullptr;

    // Shows the proposed name (all of it selected).
    void load();
    // "ＯＫ": refuses an empty name with a warning, else returns the text.
    void ok();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Runs the dialog with a proposed name: the name typed, nothing after
// cancel. The settings windows ask through a replaceable function of this
// shape so that tests can answer.
std::optional<QString> askAnalysisName(QWidget *parent, const QString &proposed);
using AnalysisNameAsker = std::function<std::optional<QString>(QWidget *parent, const QString &proposed)>;

} // namespace orvalis

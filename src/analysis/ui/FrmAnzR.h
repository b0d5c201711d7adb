#pragma once

#include "analysis/ui/FrmAnzRS1.h"
#include "definition/ClsRanking.h"

#include <QDialog>
#include <QPointer>

#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace orvalis
{

class AnzChooser;
class ClsDatAnz;
class FrmGraph;
class GridTable;

// "ランキング" settings: the group column, two display-with columns, three
// value columns, the rank column and order, the output count and
// "ランキング外は、その他として合計する。"; the saved rankings by name; and
// "集計開始", which opens the one result window (or, while it is open,
// rebuilds it from the current choices). Non-modal; it changes the
// definition's list of rankings in place.
class FrmAnzR : public QDialog
{
    Q_OBJECT
public:
    explicit FrmAnzR(QWidget *parent = nullptr);
    ~FrmAnzR() override;

    ClsDatAnz *piDatAnz = nullptr;
    const GridTable *piGrid = nullptr;
    bool piPrinterAvailable = false;
    AnalysisNameAsker askName = askAnalysisName;

    void fill(bool first);
    void loadSetting(int index);
    void save();
    void remove();
    void runTable();
    const ClsRanking &setting() const { return m_rank; }
    FrmGraph *resultWindow() const { return m_result; }

    QComboBox *CmbName = nullptr;
    QPushButton *CmdDel = nullptr;
    AnzChooser *CmbGrp = nullptr;
    std::array<AnzChooser *, 2> CmbDsp{};
    std::array<AnzChooser *, 3> CmbVal{};
    QComboBox *CmbRank = nullptr;
    QComboBox *CmbOrder = nullptr;
    QLineEdit *TxtCnt = nullptr;
    QCheckBox *ChkOthers = nullptr;
    QPushButton *CmdSave = nullptr;
    QPushButton *CmdRun = nullptr;
    QPushButton *CmdClose = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void choiceChanged();
    void fromChoosers();
    void rebuildRankChooser();
    void rankChosen();
    void updateButtons();
    void resetChoosers();

    ClsRanking m_rank;
    QPointer<FrmGraph> m_result;
    bool m_filled = false;
    bool m_loading = false;
};

} // namespace orvalis

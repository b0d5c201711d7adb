#pragma once

#include "analysis/ui/FrmAnzRS1.h"
#include "definition/ClsCross.h"

#include <QDialog>
#include <QPointer>

#include <array>

class QComboBox;

namespace orvalis
{

class AnzChooser;
class ClsDatAnz;
class FrmCross;
class GridTable;
class StatusPanels;

// "クロス集計" settings: the vertical and horizontal group columns, their
// display-with columns and the summed column, the saved settings of the
// definition by name ("保存", "削除"), and "集計開始", which opens the
// result window modally. Non-modal; it changes the definition's list of
// cross settings in place. The report window closes it before it replaces
// its definition or grid.
class FrmAnzC : public QDialog
{
    Q_OBJECT
public:
    explicit FrmAnzC(QWidget *parent = nullptr);
    ~FrmAnzC() override;

    ClsDatAnz *piDatAnz = nullptr;
    const GridTable *piGrid = nullptr;
    bool piPrinterAvailable = false;
    StatusPanels *piStatus = nullptr;
    AnalysisNameAsker askName = askAnalysisName;
    // Shows the result window; exec() by default (tests replace it).
    std::function<void(FrmCross &)> showResult;

    // Fills the choosers and the name list; the first activation selects the
    // first saved setting.
    void fill(bool first);
    // Loads saved setting index (1-based; 0 for "(新規)").
    void loadSetting(int index);
    void save();
    void remove();
    // "集計開始": the setting rebuilt from the choosers, the result shown.
    void runTable();
    const ClsCross &setting() const { return m_cross; }

    QComboBox *CmbName = nullptr;
    QPushButton *CmdDel = nullptr;
    std::array<AnzChooser *, 2> CmbGrp{};
    std::array<AnzChooser *, 2> CmbDsp{};
    AnzChooser *CmbVal = nullptr;
    QPushButton *CmdSave = nullptr;
    QPushButton *CmdRun = nullptr;
    QPushButton *CmdClose = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void choiceChanged();
    void updateButtons();
    void fromChoosers();

    ClsCross m_cross;
    bool m_filled = false;
    bool m_loading = false;
};

} // namespace orvalis

#pragma once

#include "analysis/ui/AnalysisSettingsDialog.h"
#include "definition/ClsCross.h"

#include <array>

class QComboBox;

namespace orvalis
{

class AnzChooser;
class FrmCross;
class StatusPanels;

// "クロス集計" settings: the vertical and horizontal group columns, their
// display-with columns and the summed column, the saved settings of the
// definition by name ("保存", "削除"), and "集計開始", which opens the
// result window modally. Non-modal; it changes the definition's list of
// cross settings in place. The report window closes it before it replaces
// its definition or grid.
class FrmAnzC : public AnalysisSettingsDialog
{
    Q_OBJECT
public:
    explicit FrmAnzC(QWidget *parent = nullptr);
    ~FrmAnzC() override;

    StatusPanels *piStatus = nullptr;
    // Shows the result window; exec() by default (tests replace it).
    std::function<void(FrmCross &)> showResult;

    void loadSetting(int index) override;
    // "集計開始": the setting rebuilt from the choosers, the result shown.
    void runTable() override;
    const ClsCross &setting() const { return m_cross; }

    std::array<AnzChooser *, 2> CmbGrp{};
    std::array<AnzChooser *, 2> CmbDsp{};
    AnzChooser *CmbVal = nullptr;

protected:
    int savedCount() const override;
    QString savedName(int index) const override;
    void storeSetting(int index, const QString &name) override;
    void removeSetting(int index) override;
    void fillChoosers() override;
    bool runnable() const override;

private:
    void choiceChanged();
    void fromChoosers();

    ClsCross m_cross;
};

} // namespace orvalis

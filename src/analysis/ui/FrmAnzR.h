#pragma once

#include "analysis/ui/AnalysisSettingsDialog.h"
#include "definition/ClsRanking.h"

#include <QPointer>

#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace orvalis
{

class AnzChooser;
class FrmGraph;

// "ランキング" settings: the group column, two display-with columns, three
// value columns, the rank column and order, the output count and
// "ランキング外は、その他として合計する。"; the saved rankings by name; and
// "集計開始", which opens the one result window (or, while it is open,
// rebuilds it from the current choices). Non-modal; it changes the
// definition's list of rankings in place.
class FrmAnzR : public AnalysisSettingsDialog
{
    Q_OBJECT
public:
    explicit FrmAnzR(QWidget *parent = nullptr);
    ~FrmAnzR() override;

    void loadSetting(int index) override;
    void runTable() override;
    const ClsRanking &setting() const { return m_rank; }
    FrmGraph *resultWindow() const { return m_result; }

    AnzChooser *CmbGrp = nullptr;
    std::array<AnzChooser *, 2> CmbDsp{};
    std::array<AnzChooser *, 3> CmbVal{};
    QComboBox *CmbRank = nullptr;
    QComboBox *CmbOrder = nullptr;
    QLineEdit *TxtCnt = nullptr;
    QCheckBox *ChkOthers = nullptr;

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
    void rebuildRankChooser();
    void rankChosen();
    void resetChoosers();

    ClsRanking m_rank;
    QPointer<FrmGraph> m_result;
};

} // namespace orvalis

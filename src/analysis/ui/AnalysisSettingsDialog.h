#pragma once

#include "analysis/ui/FrmAnzRS1.h"

#include <QDialog>

#include <functional>
#include <memory>

class QComboBox;
class QPushButton;
class QVBoxLayout;

namespace orvalis
{

class AnzChooser;
class ClsDatAnz;
struct ClsDatAnzCol;
class GridTable;

// What the cross-tabulation and ranking settings windows share: the
// definition's saved settings of one kind listed by name ("(新規)" first)
// with "削除", and "保存", "集計開始", "閉じる"; the first showing fills
// the window and selects the first saved setting; "保存" asks for a name
// and replaces the selected setting or adds one; "削除" asks before it
// removes. A window adds its own choosers between the name row and the
// buttons and says how its kind of setting is kept in the definition.
class AnalysisSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    ClsDatAnz *piDatAnz = nullptr;
    const GridTable *piGrid = nullptr;
    bool piPrinterAvailable = false;
    // The report's rows stopped at the read limit: the results caption their
    // totals as totals up to the limit.
    bool piCapped = false;
    AnalysisNameAsker askName = askAnalysisName;

    // Fills the choosers and the name list; the first activation selects the
    // first saved setting.
    void fill(bool first);
    // Loads saved setting index (1-based; 0 for "(新規)").
    virtual void loadSetting(int index) = 0;
    void save();
    void remove();
    // "集計開始": the result of the current choices.
    virtual void runTable() = 0;

signals:
    // A saved setting was stored or removed: the definition has changed.
    void settingsChanged();

public:
    QComboBox *CmbName = nullptr;
    QPushButton *CmdDel = nullptr;
    QPushButton *CmdSave = nullptr;
    QPushButton *CmdRun = nullptr;
    QPushButton *CmdClose = nullptr;

protected:
    // Adds the name row to the window's layout.
    explicit AnalysisSettingsDialog(QWidget *parent);
    QVBoxLayout *mainLayout() const { return m_layout; }
    // Adds "保存", "集計開始" and "閉じる" below what the window added.
    void addButtons();
    void showEvent(QShowEvent *event) override;

    // The definition's saved settings of the window's kind (1-based).
    virtual int savedCount() const = 0;
    virtual QString savedName(int index) const = 0;
    // Stores the current choices under name at index, or adds them (index 0).
    virtual void storeSetting(int index, const QString &name) = 0;
    virtual void removeSetting(int index) = 0;
    // Fills the choosers from the definition and starts a new setting;
    // called with loading() true.
    virtual void fillChoosers() = 0;
    // Whether "集計開始" can run with the current choices.
    virtual bool runnable() const = 0;

    void updateButtons();
    // What the choosers list: the columns the report has not removed, and for
    // values the numeric ones (definition column index).
    std::function<bool(int)> shownColumn() const;
    std::function<bool(int)> numericColumn() const;
    // The definition column a chooser names into nam and tbl (both cleared
    // when it names none).
    std::shared_ptr<ClsDatAnzCol> takeColumn(const AnzChooser *chooser, QString &nam, QString &tbl) const;
    bool loading() const { return m_loading; }
    void setLoading(bool on) { m_loading = on; }

private:
    QVBoxLayout *m_layout = nullptr;
    bool m_filled = false;
    bool m_loading = false;
};

} // namespace orvalis

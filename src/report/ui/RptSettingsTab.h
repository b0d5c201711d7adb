#pragma once

#include "definition/ClsDatAnz.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QPlainTextEdit;

namespace orvalis
{

class ClsDatAnz;

// The " 動作設定 " tab: run mode, rows per page, read limit, font size,
// the column settings button and the report's description.
class RptSettingsTab : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxRecsLimit = ClsDatAnz::kMaxRecsLimit;

    explicit RptSettingsTab(QWidget *parent = nullptr);

    // Fills every control from the definition (the panels' reset); no
    // change signal is raised.
    void loadFrom(const ClsDatAnz &def);
    // Mode 1 search, anything else analysis.
    int mode() const;
    // The number boxes read with leading-number parsing.
    qint32 recsPerPage() const;
    qint32 maxRecs() const;
    int fontSizeFg() const;
    QString description() const;

    QRadioButton *OptExeMode[2] = {nullptr, nullptr};
    QLineEdit *TxtRecsPerPage = nullptr;
    QLineEdit *TxtMaxRecs = nullptr;
    QComboBox *CmbFontSize = nullptr;
    QPushButton *CmdGridFld = nullptr;
    QPlainTextEdit *TxtSetumei = nullptr;

signals:
    void modeChanged(int mode);
    void fontSizeChanged(int fontSizeFg);
    void recsPerPageChanged(qint32 recsPerPage);
    void maxRecsChanged(qint32 maxRecs);
    void descriptionChanged(const QString &text);
    void gridFieldsRequested();

private:
    void applyModeLook();
    // 0 to kMaxRecsLimit, else a refusal message and the last good value.
    bool checkMaxRecs();

    bool m_loading = false;
};

} // namespace orvalis

#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace orvalis
{

class ClsAnzini;

// The options dialog: start-up option, permissions, the code page of text
// exports and the two folders. Only options the program acts on are shown:
// the stored window-position, automatic-menu and first-start-tip flags are
// read and written back as they are, but nothing offers them.
// Confirmed changes are written at once and take effect in memory; a write
// that fails is reported and changes nothing.
class frmOptions : public QDialog
{
    Q_OBJECT
public:
    explicit frmOptions(ClsAnzini &settings, QWidget *parent = nullptr);

    // Replaces the folder picker (tests answer it without a dialog).
    void setFolderPicker(std::function<QString(const QString &title, const QString &start)> picker);

    QCheckBox *ChkDbCnAuto = nullptr;
    QCheckBox *ChkPmsRptCrt = nullptr;
    QCheckBox *ChkPmsRptSav = nullptr;
    QCheckBox *ChkPmsDbsChg = nullptr;
    QComboBox *CmbTxtOutCode = nullptr; // "テキスト出力の文字コード"
    QLabel *LblDefFilePath = nullptr;
    QLabel *LblDatFilePath = nullptr;
    QPushButton *CmdDefPath = nullptr;
    QPushButton *CmdDatPath = nullptr;
    QPushButton *CmdOK = nullptr;
    QPushButton *CmdCancel = nullptr;
    QPushButton *CmdApply = nullptr;

signals:
    // After the settings were written (the main window updates itself).
    void applied();

private:
    QWidget *buildActionTab();
    QWidget *buildFolderTab();
    void chooseFolder(QLabel *label, const QString &title);
    // Writes the options; false (and a message) when they were not written.
    bool apply();
    void restoreOptions(const ClsAnzini &before);

    ClsAnzini &m_settings;
    QString m_defTitle;
    QString m_datTitle;
    std::function<QString(const QString &, const QString &)> m_pickFolder;
};

} // namespace orvalis

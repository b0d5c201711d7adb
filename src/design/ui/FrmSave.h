#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace orvalis
{

class ClsDatAnz;

// "レイアウトの保存": title, description, folder and file kind of the open
// report. Only checks and writes the choice into the definition; the
// report window saves the file.
class FrmSave : public QDialog
{
    Q_OBJECT
public:
    // defFolder: where a new report (a work file) is proposed to go.
    FrmSave(ClsDatAnz &piDatAnz, const QString &defFolder, QWidget *parent = nullptr);

    int poUnLoadMode = 0; // 1 when "保存" ended the dialog

    QLineEdit *TxtTitle = nullptr;
    QPlainTextEdit *TxtSetumei = nullptr;
    QLineEdit *TxtFolder = nullptr;
    QComboBox *CmbKind = nullptr;
    QPushButton *CmdChange = nullptr;
    QPushButton *CmdOpen = nullptr;
    QPushButton *CmdOK = nullptr;
    QPushButton *CmdCancel = nullptr;

    void CmdOKClick();

private:
    ClsDatAnz &m_def;
};

} // namespace orvalis

#pragma once

#include <QDialog>

class QLineEdit;

namespace orvalis
{

// "式名の入力": asks for the name of a new formula column.
class FrmSikiName : public QDialog
{
    Q_OBJECT
public:
    explicit FrmSikiName(QWidget *parent = nullptr);

    bool poCmdOK = false;
    QString poSikiName; // as typed, not trimmed; "" after Cancel

    QLineEdit *TxtName = nullptr;

    // OK: refuses an empty name and names a formula could not refer to.
    void CmdOKClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace orvalis

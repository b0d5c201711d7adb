/*
 * Declares the modal progress box used by long reads. It exposes a cancel flag that callers poll,
 * a signal for callers that prefer to be told, and a flag that tracks whether the box is currently
 * shown.
 */
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace orvalis
{

// The modal progress box that long reads show; its button stops the read.
class frmRunning : public QDialog
{
    Q_OBJECT
public:
    explicit frmRunning(QWidget *parent = nullptr);

    // Becomes true on the first reject, and nothing in this class sets it back to false.
    bool CancelFlg() const { return m_cancel; }
    // Set in showEvent and cleared in hideEvent.
    bool IsShowing() const { return m_showing; }

    void setMessage(const QString &text);
    QString message() const;
    QProgressBar *progressBar() const { return m_bar; }

signals:
    void cancelRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void reject() override;

private:
    QLabel *m_label = nullptr;
    QProgressBar *m_bar = nullptr;
    QPushButton *m_cancelButton = nullptr;
    bool m_cancel = false;
    bool m_showing = false;
};

} // namespace orvalis

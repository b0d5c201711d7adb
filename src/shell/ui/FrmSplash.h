#pragma once

#include <QWidget>

namespace orvalis
{

// The start-up picture, shown while the program connects. Any key closes it.
class FrmSplash : public QWidget
{
    Q_OBJECT
public:
    explicit FrmSplash(QWidget *parent = nullptr);

    // Centred horizontally, 20 pixels (at 96 dpi) above the vertical centre.
    void placeOnScreen();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace orvalis

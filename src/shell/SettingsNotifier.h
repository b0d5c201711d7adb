#pragma once

#include <QObject>

namespace orvalis
{

// Tells every window that the options were written, so that permissions
// and folders take effect at once in windows that are already open.
class SettingsNotifier : public QObject
{
    Q_OBJECT
signals:
    void optionsChanged();
};

} // namespace orvalis

#pragma once

#include <QComboBox>

#include <functional>

namespace orvalis
{

class ClsDatAnz;

// A column chooser of the analysis settings windows: each entry remembers
// its column's index in the definition (item data; -1 for "(なし)"), and a
// column heading dragged from the report grid selects that column's entry,
// if the chooser has one.
class AnzChooser : public QComboBox
{
    Q_OBJECT
public:
    explicit AnzChooser(QWidget *parent = nullptr);

    // Refills the list: "(なし)" first when withNone, then the columns that
    // accept returns true for, by their names.
    void fill(const ClsDatAnz &def, bool withNone, const std::function<bool(int fldIndex)> &accept);
    // The chosen column's definition index; -1 for "(なし)" or no choice.
    int columnIndex() const;
    // Selects the entry of the column with key table "." source; false
    // (selection unchanged) when there is none.
    bool selectKey(const ClsDatAnz &def, const QString &table, const QString &source);

signals:
    // A choice was made by a drop.
    void columnDropped();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

} // namespace orvalis

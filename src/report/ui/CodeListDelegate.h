#pragma once

#include "report/PanelLists.h"

#include <QStyledItemDelegate>

namespace orvalis
{

// A grid cell edited with a drop-down list whose entries carry codes. The
// cell shows the label (display role) and keeps the code (user role). The
// list opens as soon as the editor does and a choice is committed at once.
class CodeListDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit CodeListDelegate(QObject *parent = nullptr);

    void setItems(const QList<CodeItem> &items) { m_items = items; }
    const QList<CodeItem> &items() const { return m_items; }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    QList<CodeItem> m_items;
};

} // namespace orvalis

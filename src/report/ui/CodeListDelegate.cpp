/*
 * Edits a grid cell through a combo box whose entries carry the labels and codes of m_items. The
 * editor commits and closes on the first pick. setEditorData selects the entry by the cell's
 * user-role code and falls back to its label. setModelData writes label and code together.
 */
#include "CodeListDelegate.h"

#include <QComboBox>
#include <QTimer>

namespace orvalis
{

CodeListDelegate::CodeListDelegate(QObject *parent) : QStyledItemDelegate(parent)
{
}

QWidget *CodeListDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                        const QModelIndex &) const
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("CodeListEditor"));
    for (const CodeItem &item : m_items)
        combo->addItem(item.label, item.code);
    // activated fires only on a user pick, so a choice commits at once. The const_cast is needed
    // because createEditor is const but the signals are not.
    connect(combo, &QComboBox::activated, this, [this, combo]() {
        auto *self = const_cast<CodeListDelegate *>(this);
        emit self->commitData(combo);
        emit self->closeEditor(combo);
    });
    // Entering the cell opens its list at once.
    QTimer::singleShot(0, combo, [combo]() {
        // The zero-delay timer runs after the view has placed the editor. A combo already hidden
        // by then opens nothing, and a deleted combo drops the timer.
        if (combo->isVisible())
            combo->showPopup();
    });
    return combo;
}

void CodeListDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = static_cast<QComboBox *>(editor);
    const QVariant code = index.data(Qt::UserRole);
    // A code of 3 selects the entry whose data is 3. A missing code, or one not in the list, is
    // matched by label instead, and with no match at all at stays -1.
    int at = code.isValid() ? combo->findData(code.toInt()) : -1;
    if (at < 0)
        at = combo->findText(index.data(Qt::DisplayRole).toString());
    combo->setCurrentIndex(at);
}

void CodeListDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                    const QModelIndex &index) const
{
    auto *combo = static_cast<QComboBox *>(editor);
    // An index of -1, with nothing matched or picked, leaves the cell as it was.
    if (combo->currentIndex() < 0)
        return;
    // Label and code in one change, so that the panels see one edit.
    model->setItemData(index,
                       {{Qt::DisplayRole, combo->currentText()}, {Qt::UserRole, combo->currentData()}});
}

} // namespace orvalis

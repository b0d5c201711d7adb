#include "PanelLists.h"
#include "definition/FieldVocabulary.h"

#include "query/SelKind.h"

namespace orvalis
{

QList<CodeItem> ParseCodeList(const QString &list)
{
    QList<CodeItem> items;
    const QStringList entries = list.split(QLatin1Char('|'));
    for (qsizetype k = 0; k < entries.size(); ++k) {
        const QString &entry = entries.at(k);
        CodeItem item{int(k), entry};
        if (entry.startsWith(QLatin1Char('#'))) {
            const qsizetype semi = entry.indexOf(QLatin1Char(';'));
            if (semi > 0) {
                bool ok = false;
                const int code = entry.mid(1, semi - 1).toInt(&ok);
                if (ok) {
                    item.code = code;
                    item.label = entry.mid(semi + 1);
                }
            }
        }
        items.append(item);
    }
    return items;
}

QList<CodeItem> CondOperatorItems(const QString &fldType)
{
    QList<CodeItem> items;
    if (fldType == QStringLiteral("STRING"))
        items.append({7, QStringLiteral("含む")});
    items.append({{0, QStringLiteral("範囲")},
                  {1, QStringLiteral("大きい(＞)")},
                  {2, QStringLiteral("以上  (≧)")},
                  {3, QStringLiteral("同じ  (＝)")},
                  {4, QStringLiteral("以下  (≦)")},
                  {5, QStringLiteral("小さい(＜)")},
                  {6, QStringLiteral("以外  (≠)")}});
    return items;
}

QList<CodeItem> CondOperatorItems(const QString &fldType, int selKind)
{
    QList<CodeItem> items = CondOperatorItems(fldType);
    for (const CodeItem &item : items)
        if (item.code == selKind)
            return items;
    const QString label = SelKindPanelLabel(selKind);
    items.append({selKind, label.isEmpty() ? QString::number(selKind) : label});
    return items;
}

QString TotalMethodList()
{
    return QStringLiteral("#0; |#1;合計|#2;比率|#4;平均|#5;最大|#6;最小|#7;標準偏差");
}

QString TotalMethodLabel(int toTalFlg)
{
    for (const CodeItem &item : ParseCodeList(TotalMethodList())) {
        if (item.code == toTalFlg)
            return item.label;
    }
    return QStringLiteral(" ");
}

bool IsTotalableType(const QString &fldType)
{
    return isNumericType(fldType);
}

} // namespace orvalis

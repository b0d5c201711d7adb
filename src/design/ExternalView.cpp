#include "design/ExternalView.h"

#include "design/NewReport.h"
#include "shell/MdlIniOpr.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace orvalis
{

int ClsTblFlds::fieldIndex(const QString &name) const
{
    for (int i = 0; i < Fields.size(); ++i)
        if (Fields.at(i).FldName == name)
            return i;
    return -1;
}

ClsTblFlds *ClsTbls::Tbl(const QString &name)
{
    for (ClsTblFlds &t : tables)
        if (t.TblName == name)
            return &t;
    return nullptr;
}

const ClsTblFlds *ClsTbls::Tbl(const QString &name) const
{
    for (const ClsTblFlds &t : tables)
        if (t.TblName == name)
            return &t;
    return nullptr;
}

ClsTblFlds &ClsTbls::AddTbl(const QString &srcName, const QList<DbColumnListItem> &columns,
                            const QString &alias)
{
    ClsTblFlds t;
    t.No = int(tables.size()) + 1;
    t.TblSrcName = srcName;
    const QString base = alias.isEmpty() ? srcName : alias;
    t.TblName = base;
    for (int n = 2; Tbl(t.TblName); ++n)
        t.TblName = base + QLatin1Char('_') + QString::number(n);
    for (const DbColumnListItem &c : columns)
        t.Fields.append({c.name, c.name, c.type, 0});
    tables.append(t);
    return tables.last();
}

void ClsTbls::RmvTbl(const QString &name)
{
    tables.removeIf([&](const ClsTblFlds &t) { return t.TblName == name; });
    links.removeIf([&](const ClsTblLink &l) { return l.iLnkTblName == name || l.TblName == name; });
    if (FromTbl == name)
        FromTbl.clear();
}

void ClsTbls::AddLnk(const ClsTblLink &link)
{
    const QString key = link.key();
    links.removeIf([&](const ClsTblLink &l) { return l.key() == key; });
    links.append(link);
}

void ClsTbls::RmvLnk(int index)
{
    if (index >= 0 && index < links.size())
        links.removeAt(index);
}

QString LinkRefusal(const ClsTbls &view, const QString &fromTable, const QString &fromField,
                    const QString &toTable, const QString &toField)
{
    const ClsTblFlds *a = view.Tbl(fromTable);
    const ClsTblFlds *b = view.Tbl(toTable);
    const int i = a ? a->fieldIndex(fromField) : -1;
    const int j = b ? b->fieldIndex(toField) : -1;
    if (i >= 0 && j >= 0 && a->Fields.at(i).FldType == b->Fields.at(j).FldType)
        return {};
    return fromField + QStringLiteral(" と ") + toField + QLatin1Char('\n') +
           QStringLiteral("ﾌｨｰﾙﾄﾞﾀｲﾌﾟが同じ場合のみ結合可能です。");
}

namespace
{
QString strip(const QString &name)
{
    const qsizetype bar = name.indexOf(QLatin1Char('|'));
    return bar >= 0 ? name.mid(bar + 1) : name;
}
} // namespace

QString ExternalViewSelectList(const ClsTbls &view)
{
    QHash<QString, int> uses;
    for (const ClsTblFlds &t : view.tables)
        for (const TblField &f : t.Fields)
            if (f.FldFlag != 0)
                ++uses[f.FldName];
    QStringList items;
    for (const ClsTblFlds &t : view.tables) {
        const QString table = strip(t.TblName);
        for (const TblField &f : t.Fields) {
            if (f.FldFlag == 0)
                continue;
            const QString alias =
                uses.value(f.FldName) > 1 ? table + QLatin1Char('_') + f.FldName : f.FldName;
            items.append(table + QStringLiteral(".[") + f.FldName + QStringLiteral("] AS [") + alias +
                         QLatin1Char(']'));
        }
    }
    return items.join(QLatin1Char(','));
}

QString CheckExternalView(ClsTbls &view)
{
    if (view.tables.isEmpty())
        return QStringLiteral("テーブルを追加してください。");
    if (view.links.isEmpty() && view.tables.size() >= 2)
        return QStringLiteral("テーブルを結合してください。");
    QStringList roots;
    for (const ClsTblFlds &t : view.tables) {
        const bool target = std::any_of(view.links.cbegin(), view.links.cend(),
                                        [&](const ClsTblLink &l) { return l.TblName == t.TblName; });
        if (!target)
            roots.append(t.TblName);
    }
    if (roots.size() != 1)
        return QStringLiteral("テーブルの接続設定に誤りがあります。");
    view.FromTbl = roots.constFirst();
    // The links to one table are the conditions of its one JOIN clause,
    // which has a single kind: mixed kinds are refused, never half applied.
    for (const ClsTblLink &l : view.links)
        for (const ClsTblLink &other : view.links)
            if (other.TblName == l.TblName && other.Houkou != l.Houkou)
                return l.TblName + QStringLiteral(" への結合の種類が異なります。") + QLatin1Char('\n') +
                       QStringLiteral("同じテーブルへの結合は、すべて同じ種類にしてください。");
    bool chosen = false;
    for (const ClsTblFlds &t : view.tables)
        for (const TblField &f : t.Fields)
            chosen = chosen || f.FldFlag != 0;
    if (!chosen)
        return QStringLiteral("１個以上のﾌｨｰﾙﾄﾞを選択してください。");
    // A "]" would end the bracketed name early and change the statement.
    for (const ClsTblFlds &t : view.tables) {
        QStringList names{t.TblName, t.TblSrcName};
        for (const TblField &f : t.Fields)
            if (f.FldFlag != 0)
                names.append(f.FldName);
        for (const ClsTblLink &l : view.links)
            if (l.TblName == t.TblName)
                names << l.LnkFldName << l.iLnkFldName;
        for (const QString &n : std::as_const(names))
            if (n.contains(QLatin1Char(']')) || n.contains(QLatin1Char('[')))
                return QStringLiteral("名前に [ または ] を含むテーブルやフィールドは使えません: ") + n;
    }
    QString text;
    QString error;
    if (!ExternalViewJoinText(view, QString(), text, &error))
        return error;
    return {};
}

bool ExternalViewJoinText(const ClsTbls &view, const QString &dbKind, QString &text, QString *error)
{
    const bool jet = dbKind == QLatin1String("JET");
    const ClsTblFlds *from = view.Tbl(view.FromTbl);
    if (!from) {
        if (error)
            *error = QStringLiteral("テーブルの接続設定に誤りがあります。");
        return false;
    }
    QString s = from->TblSrcName != from->TblName
                    ? QLatin1Char('[') + from->TblSrcName + QStringLiteral("] AS ") + from->TblName
                    : view.FromTbl;
    if (jet)
        s = QString(view.tables.size(), QLatin1Char('(')) + s;

    // Links from the base table first, then the others, each in grid order.
    QList<const ClsTblLink *> order;
    for (const ClsTblLink &l : view.links)
        if (l.iLnkTblName == view.FromTbl)
            order.append(&l);
    for (const ClsTblLink &l : view.links)
        if (l.iLnkTblName != view.FromTbl)
            order.append(&l);

    QSet<QString> joined{view.FromTbl};
    QString j;
    // A table is joined once every table its conditions refer to is; all
    // its conditions go into its one clause.
    for (bool progress = true; progress;) {
        progress = false;
        for (const ClsTblLink *l : std::as_const(order)) {
            if (joined.contains(l->TblName))
                continue;
            QList<const ClsTblLink *> conds;
            bool ready = true;
            for (const ClsTblLink *c : std::as_const(order)) {
                if (c->TblName != l->TblName)
                    continue;
                ready = ready && joined.contains(c->iLnkTblName);
                conds.append(c);
            }
            if (!ready)
                continue;
            if (jet) {
                while (j.endsWith(QLatin1Char(' ')))
                    j.chop(1);
                j += QStringLiteral(") ");
            }
            if (l->Houkou == QLatin1String("INNER"))
                j += QStringLiteral("INNER JOIN ");
            else if (l->Houkou == QLatin1String("RIGHT"))
                j += QStringLiteral("RIGHT OUTER JOIN ");
            else
                j += QStringLiteral("LEFT OUTER JOIN ");
            j += l->TblName == l->TblSrcName ? l->TblName
                                             : l->TblSrcName + QStringLiteral(" AS ") + strip(l->TblName);
            for (int i = 0; i < conds.size(); ++i) {
                const ClsTblLink *c = conds.at(i);
                j += (i == 0 ? QStringLiteral(" ON ") : QStringLiteral(" AND ")) + strip(c->iLnkTblName) +
                     QStringLiteral(".[") + c->iLnkFldName + QStringLiteral("] = ") + strip(c->TblName) +
                     QStringLiteral(".[") + c->LnkFldName + QStringLiteral("] ");
            }
            joined.insert(l->TblName);
            progress = true;
        }
    }
    for (const ClsTblLink &l : view.links) {
        if (!joined.contains(l.TblName) || !joined.contains(l.iLnkTblName) || !view.Tbl(l.TblName) ||
            !view.Tbl(l.iLnkTblName)) {
            if (error)
                *error = QStringLiteral("テーブルの接続設定に誤りがあります。");
            return false;
        }
    }
    if (joined.size() != view.tables.size()) {
        if (error)
            *error = QStringLiteral("テーブルの接続設定に誤りがあります。");
        return false;
    }
    if (jet) {
        while (s.endsWith(QLatin1Char(' ')))
            s.chop(1);
        while (j.endsWith(QLatin1Char(' ')))
            j.chop(1);
        text = s + j + QLatin1Char(')');
    } else {
        text = s + QLatin1Char(' ') + j;
    }
    return true;
}

ExternalViewFile ReadExternalViewFile(const QString &path)
{
    // Read whole: a long select list must not be cut.
    return {ReadIniValue(QStringLiteral("QRY"), QStringLiteral("SQLCMD"), QString(), path, 0),
            ReadIniValue(QStringLiteral("QRY"), QStringLiteral("TABLE"), QString(), path, 0)};
}

namespace
{
QString unbracket(QString name)
{
    name = name.trimmed();
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = name.mid(1, name.size() - 2);
    return name.trimmed();
}

// "T.[F]" as table and field.
std::pair<QString, QString> fieldRef(const QString &ref)
{
    const qsizetype dot = ref.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return {QString(), unbracket(ref)};
    QString field = ref.mid(dot + 1);
    field.remove(QLatin1Char('['));
    field.remove(QLatin1Char(']'));
    return {unbracket(ref.left(dot)), field.trimmed()};
}
} // namespace

void ParseExternalView(const ExternalViewFile &file, const ColumnLister &lister, ClsTbls &view,
                       QStringList *missing)
{
    QString text = file.fromText;
    text.remove(QLatin1Char('('));
    text.remove(QLatin1Char(')'));
    text = text.simplified();
    static const QRegularExpression joinWord(
        QStringLiteral("\\s(INNER|LEFT\\s+OUTER|LEFT|RIGHT\\s+OUTER|RIGHT)\\s+JOIN\\s"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression onWord(QStringLiteral("\\sON\\s"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression andWord(QStringLiteral("\\sAND\\s"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression asWord(QStringLiteral("\\sAS\\s"),
                                           QRegularExpression::CaseInsensitiveOption);

    struct Piece {
        QString kind;
        QString body;
    };
    QList<Piece> pieces;
    qsizetype start = 0;
    QString kind;
    for (auto it = joinWord.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        pieces.append({kind, text.mid(start, m.capturedStart() - start)});
        const QString word = m.captured(1).toUpper();
        kind = word.startsWith(QLatin1String("INNER"))   ? QStringLiteral("INNER")
               : word.startsWith(QLatin1String("RIGHT")) ? QStringLiteral("RIGHT")
                                                         : QStringLiteral("LEFT");
        start = m.capturedEnd();
    }
    pieces.append({kind, text.mid(start)});

    QSet<QString> absent;
    auto addTable = [&](const QString &ref) -> QString {
        QString src = ref.trimmed();
        QString alias;
        const QRegularExpressionMatch as = asWord.match(src);
        if (as.hasMatch()) {
            alias = unbracket(src.mid(as.capturedEnd()));
            src = src.left(as.capturedStart());
        }
        src = unbracket(src);
        const QString name = alias.isEmpty() ? src : alias;
        QList<DbColumnListItem> columns;
        QString error;
        if (src.isEmpty() || !lister(src, columns, &error)) {
            absent.insert(name);
            if (missing)
                missing->append(src.isEmpty() ? ref : src);
            return {};
        }
        return view.AddTbl(src, columns, alias).TblName;
    };

    for (int i = 0; i < pieces.size(); ++i) {
        QString body = pieces.at(i).body.trimmed();
        QString conds;
        const QRegularExpressionMatch on = onWord.match(body);
        if (i > 0 && on.hasMatch()) {
            conds = body.mid(on.capturedEnd());
            body = body.left(on.capturedStart());
        }
        const QString table = addTable(body);
        if (i == 0)
            view.FromTbl = table;
        if (table.isEmpty() || conds.isEmpty())
            continue;
        for (const QString &cond : conds.split(andWord, Qt::SkipEmptyParts)) {
            const qsizetype eq = cond.indexOf(QLatin1Char('='));
            if (eq < 0)
                continue;
            const auto [lt, lf] = fieldRef(cond.left(eq));
            const auto [rt, rf] = fieldRef(cond.mid(eq + 1));
            if (absent.contains(lt) || absent.contains(rt) || !view.Tbl(lt) || !view.Tbl(rt))
                continue;
            ClsTblLink link;
            link.iLnkTblName = lt;
            link.iLnkFldName = lf;
            link.TblName = rt;
            link.LnkFldName = rf;
            link.TblSrcName = view.Tbl(rt)->TblSrcName;
            link.Houkou = pieces.at(i).kind;
            view.AddLnk(link);
        }
    }

    for (const QString &item : SplitSelectList(file.selectList)) {
        const QRegularExpressionMatch as = asWord.match(item);
        const auto [table, field] = fieldRef(as.hasMatch() ? item.left(as.capturedStart()) : item);
        if (ClsTblFlds *t = view.Tbl(table)) {
            const int f = t->fieldIndex(field);
            if (f >= 0)
                t->Fields[f].FldFlag = -1;
        }
    }
}

bool WriteExternalView(const QString &path, ClsTbls &view, const QString &dbKind, QString *error)
{
    const QString refusal = CheckExternalView(view);
    if (!refusal.isEmpty()) {
        if (error)
            *error = refusal;
        return false;
    }
    QString text;
    if (!ExternalViewJoinText(view, dbKind, text, error))
        return false;
    // Both keys in one atomic replacement: never a file with one of them new.
    const QString section = QStringLiteral("QRY");
    QString why;
    if (!WriteIniValues({{section, QStringLiteral("SQLCMD"), ExternalViewSelectList(view)},
                         {section, QStringLiteral("TABLE"), text}},
                        path, &why)) {
        if (error)
            *error = QStringLiteral("外部ビューを保存できませんでした。") + QLatin1Char('\n') + path +
                     (why.isEmpty() ? QString() : QLatin1Char('\n') + why);
        return false;
    }
    return true;
}

} // namespace orvalis

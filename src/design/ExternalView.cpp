/*
 * Models an external view as tables, their fields and join links, and turns that model to and from
 * a file's two SQL texts. The designer edits ClsTbls through AddTbl, RmvTbl, AddLnk and RmvLnk.
 * CheckExternalView validates the model and fixes FromTbl, which ExternalViewJoinText starts from,
 * and WriteExternalView runs both before it stores the select list and the FROM/JOIN text.
 * ReadExternalViewFile refuses oversized files and files with control characters, and
 * ParseExternalView rebuilds the model from the texts, looking for keywords only outside bracketed
 * names.
 */
#include "design/ExternalView.h"

#include "db/SqlDialect.h"
#include "design/NewReport.h"
#include "shell/MdlIniOpr.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace orvalis
{

// Linear search by exact, case-sensitive name; -1 when no field has it.
int ClsTblFlds::fieldIndex(const QString &name) const
{
    for (int i = 0; i < Fields.size(); ++i)
        if (Fields.at(i).FldName == name)
            return i;
    return -1;
}

// Looks up by TblName, the view's unique name, not by database name; null when no table has it.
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
    // No is the table count after adding, e.g. 3 for the third table.
    t.No = int(tables.size()) + 1;
    t.TblSrcName = srcName;
    const QString base = alias.isEmpty() ? srcName : alias;
    t.TblName = base;
    // The base name is kept when it is free; otherwise suffixes count up from 2, so with ORDERS
    // and ORDERS_2 taken, a third ORDERS becomes ORDERS_3.
    for (int n = 2; Tbl(t.TblName); ++n)
        t.TblName = base + QLatin1Char('_') + QString::number(n);
    // Each column enters with its name as display name and flag 0, so no field starts chosen.
    for (const DbColumnListItem &c : columns)
        t.Fields.append({c.name, c.name, c.type, 0});
    tables.append(t);
    // The reference points into the list and is only good until the list next changes.
    return tables.last();
}

void ClsTbls::RmvTbl(const QString &name)
{
    tables.removeIf([&](const ClsTblFlds &t) { return t.TblName == name; });
    // Links to or from the table go too, so no link is left naming a table that is gone.
    links.removeIf([&](const ClsTblLink &l) { return l.iLnkTblName == name || l.TblName == name; });
    // FromTbl is cleared so that CheckExternalView sets it again.
    if (FromTbl == name)
        FromTbl.clear();
}

void ClsTbls::AddLnk(const ClsTblLink &link)
{
    // The same key means the same target table and field, so a new link to that field replaces the
    // old one and moves to the end.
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
    // A missing table or field gives index -1 and is refused with the same message as a type
    // mismatch.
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
    // Keeps what follows the first '|', e.g. "owner|ORDERS" gives "ORDERS"; a name without '|' is
    // unchanged.
    const qsizetype bar = name.indexOf(QLatin1Char('|'));
    return bar >= 0 ? name.mid(bar + 1) : name;
}
} // namespace

QString ExternalViewSelectList(const ClsTbls &view)
{
    // Counts how often each field name is chosen across all tables, to find the names that would
    // clash in the result.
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
            // A clashing name gets its table as a prefix: with ID chosen in both ORDERS and ITEMS,
            // the aliases are ORDERS_ID and ITEMS_ID, while a name chosen once keeps itself.
            const QString alias =
                uses.value(f.FldName) > 1 ? table + QLatin1Char('_') + f.FldName : f.FldName;
            items.append(SqlDialect::neutralField(table, f.FldName) + QStringLiteral(" AS ") +
                         SqlDialect::neutralName(alias));
        }
    }
    return items.join(QLatin1Char(','));
}

QString CheckExternalView(ClsTbls &view)
{
    if (view.tables.isEmpty())
        return QStringLiteral("テーブルを追加してください。");
    // A single table needs no link; two or more need at least one.
    if (view.links.isEmpty() && view.tables.size() >= 2)
        return QStringLiteral("テーブルを結合してください。");
    // A root is a table that no link targets. With links A→B and B→C the only root is A; an
    // unlinked table would make a second root, and a cycle leaves none.
    QStringList roots;
    for (const ClsTblFlds &t : view.tables) {
        const bool target = std::any_of(view.links.cbegin(), view.links.cend(),
                                        [&](const ClsTblLink &l) { return l.TblName == t.TblName; });
        if (!target)
            roots.append(t.TblName);
    }
    if (roots.size() != 1)
        return QStringLiteral("テーブルの接続設定に誤りがあります。");
    // FromTbl is set before the later checks, so it stays set even when one of them refuses.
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
    // Every name is written quoted; only one no engine can quote is refused.
    for (const ClsTblFlds &t : view.tables) {
        // The names checked per table: its view and database names, its chosen fields, and both
        // fields of each link that targets it.
        QStringList names{t.TblName, t.TblSrcName};
        for (const TblField &f : t.Fields)
            if (f.FldFlag != 0)
                names.append(f.FldName);
        for (const ClsTblLink &l : view.links)
            if (l.TblName == t.TblName)
                names << l.LnkFldName << l.iLnkFldName;
        for (const QString &n : std::as_const(names))
            if (const QString refusal = SqlDialect::nameRefusal(n); !refusal.isEmpty())
                return refusal;
    }
    QString text;
    QString error;
    // The join text is built with no database kind only to find links that do not form a tree; the
    // text itself is dropped.
    if (!ExternalViewJoinText(view, QString(), text, &error))
        return error;
    return {};
}

bool ExternalViewJoinText(const ClsTbls &view, const QString &dbKind, QString &text, QString *error)
{
    // JET gets the nested parenthesised form; every other kind, empty included, gets the plain
    // one.
    const bool jet = dbKind == QLatin1String("JET");
    const ClsTblFlds *from = view.Tbl(view.FromTbl);
    if (!from) {
        if (error)
            *error = QStringLiteral("テーブルの接続設定に誤りがあります。");
        return false;
    }
    // A renamed table (e.g. ORDERS_2) is written as its database name with the view name as alias.
    QString s = from->TblSrcName != from->TblName
                    ? SqlDialect::neutralName(from->TblSrcName) + QStringLiteral(" AS ") +
                          SqlDialect::neutralName(strip(from->TblName))
                    : SqlDialect::neutralName(view.FromTbl);
    // One '(' per table. Each joined table adds a ')' before its JOIN and the end adds one more,
    // so with tables A and B the text reads ((A) LEFT OUTER JOIN B ON ...).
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
        // Each pass tries every link whose target is not yet joined, and passes repeat until one
        // joins nothing. With base A and links A→B then B→C, a single pass joins B and then C.
        for (const ClsTblLink *l : std::as_const(order)) {
            if (joined.contains(l->TblName))
                continue;
            QList<const ClsTblLink *> conds;
            bool ready = true;
            // All links into the target are gathered as its conditions; one whose source is not
            // yet joined delays the whole table to a later pass.
            for (const ClsTblLink *c : std::as_const(order)) {
                if (c->TblName != l->TblName)
                    continue;
                ready = ready && joined.contains(c->iLnkTblName);
                conds.append(c);
            }
            if (!ready)
                continue;
            if (jet) {
                // Trailing spaces are dropped so that the ')' follows the previous condition
                // directly.
                while (j.endsWith(QLatin1Char(' ')))
                    j.chop(1);
                j += QStringLiteral(") ");
            }
            // The kind comes from the first link into the table in order, since CheckExternalView
            // has refused mixed kinds; any text other than INNER or RIGHT gives LEFT.
            if (l->Houkou == QLatin1String("INNER"))
                j += QStringLiteral("INNER JOIN ");
            else if (l->Houkou == QLatin1String("RIGHT"))
                j += QStringLiteral("RIGHT OUTER JOIN ");
            else
                j += QStringLiteral("LEFT OUTER JOIN ");
            j += l->TblName == l->TblSrcName
                     ? SqlDialect::neutralName(l->TblName)
                     : SqlDialect::neutralName(l->TblSrcName) + QStringLiteral(" AS ") +
                           SqlDialect::neutralName(strip(l->TblName));
            // The first condition opens with ON and the rest with AND; each reads source field =
            // target field, with table names stripped of any owner part.
            for (int i = 0; i < conds.size(); ++i) {
                const ClsTblLink *c = conds.at(i);
                j += (i == 0 ? QStringLiteral(" ON ") : QStringLiteral(" AND ")) +
                     SqlDialect::neutralField(strip(c->iLnkTblName), c->iLnkFldName) + QStringLiteral(" = ") +
                     SqlDialect::neutralField(strip(c->TblName), c->LnkFldName) + QLatin1Char(' ');
            }
            joined.insert(l->TblName);
            progress = true;
        }
    }
    // A link left unjoined, for example in a cycle B→C, C→B, or one naming a table no longer in
    // the view, means the links are not a tree.
    for (const ClsTblLink &l : view.links) {
        if (!joined.contains(l.TblName) || !joined.contains(l.iLnkTblName) || !view.Tbl(l.TblName) ||
            !view.Tbl(l.iLnkTblName)) {
            if (error)
                *error = QStringLiteral("テーブルの接続設定に誤りがあります。");
            return false;
        }
    }
    // A table with no path from the base, such as a second root, leaves the joined count short.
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
        // The final ')' closes the last join, after trailing spaces are trimmed from both parts.
        text = s + j + QLatin1Char(')');
    } else {
        // Plain form: the base table, a space, then the clauses; the trailing space of the last
        // condition stays.
        text = s + QLatin1Char(' ') + j;
    }
    return true;
}

ExternalViewFile ReadExternalViewFile(const QString &path)
{
    ExternalViewFile file;
    // A view file holds two lines of text; a huge one is damaged or hostile.
    if (QFileInfo(path).size() > kMaxExternalViewBytes) {
        file.error = QStringLiteral("外部ビューファイルが大きすぎます（上限 %1 バイト）: ")
                         .arg(kMaxExternalViewBytes) +
                     path;
        return file;
    }
    // A control character (a NUL above all) could cut the statement where
    // it is read or run and drop what follows: the file is refused whole.
    QFile raw(path);
    if (raw.open(QIODevice::ReadOnly)) {
        // At most kMaxExternalViewBytes + 1 bytes are scanned; tab, CR and LF pass here because
        // the file is made of lines.
        for (const char c : raw.read(kMaxExternalViewBytes + 1)) {
            const auto u = static_cast<unsigned char>(c);
            if ((u < 0x20 && c != '\t' && c != '\r' && c != '\n') || u == 0x7f) {
                file.error = QStringLiteral("外部ビューファイルの SQL に制御文字が含まれています: ") + path;
                return file;
            }
        }
    }
    // Read whole: a long select list must not be cut.
    file.selectList = ReadIniValue(QStringLiteral("QRY"), QStringLiteral("SQLCMD"), QString(), path, 0);
    file.fromText = ReadIniValue(QStringLiteral("QRY"), QStringLiteral("TABLE"), QString(), path, 0);
    // A control character (a NUL above all) could cut the statement where
    // the engine reads it and drop what follows.
    for (const QString &text : {file.selectList, file.fromText}) {
        for (const QChar c : text) {
            if ((c.unicode() < 0x20 && c != QLatin1Char('\t')) || c.unicode() == 0x7f) {
                file.error = QStringLiteral("外部ビューファイルの SQL に制御文字が含まれています: ") + path;
                // Both texts are cleared, so a refused file yields no statement.
                file.selectList.clear();
                file.fromText.clear();
                return file;
            }
        }
    }
    return file;
}

namespace
{
// The text with every character of a neutral name (brackets included)
// marked, so that words and punctuation are looked for only outside names.
QList<bool> nameMask(const QString &text)
{
    // Marks each span from a '[' to the end that readNeutralName reports; i jumps to end - 1 so
    // the loop's increment lands just past the name.
    QList<bool> mask(text.size(), false);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('['))
            continue;
        const qsizetype end = SqlDialect::readNeutralName(text, i, nullptr);
        // A name that cannot be read to its end stops the scan, and the rest of the text stays
        // unmasked.
        if (end < 0)
            break;
        for (qsizetype k = i; k < end; ++k)
            mask[k] = true;
        i = end - 1;
    }
    return mask;
}

// A copy in which the characters inside names cannot match a pattern.
QString blanked(const QString &text)
{
    const QList<bool> mask = nameMask(text);
    QString out = text;
    // The copy has the input's length, so positions found in it cut the original; "[a AS b]"
    // becomes "[xxxxxx]" and no longer matches AS.
    for (qsizetype i = 0; i < out.size(); ++i)
        if (mask.at(i) && out.at(i) != QLatin1Char('[') && out.at(i) != QLatin1Char(']'))
            out[i] = QLatin1Char('x');
    return out;
}

// A table reference ([name], name or owner|name) as the name it stands for.
QString tableName(const QString &ref)
{
    return SqlDialect::neutralParts(ref).join(QLatin1Char('.'));
}

// "T.[F]" as table and field.
std::pair<QString, QString> fieldRef(const QString &ref)
{
    const QStringList parts = SqlDialect::neutralParts(ref);
    // A reference with one part has no table: "[F]" gives an empty table and the field F.
    if (parts.size() < 2)
        return {QString(), parts.value(0)};
    // All but the last part form the table, e.g. three parts o, T, F give table "o.T" and field F.
    return {parts.mid(0, parts.size() - 1).join(QLatin1Char('.')), parts.constLast()};
}

// Splits `text` where `pattern` matches outside names; with `kinds`, the
// first capture of each match in front of the part that follows it.
QStringList splitOutside(const QString &text, const QRegularExpression &pattern, QStringList *kinds = nullptr)
{
    const QString shape = blanked(text);
    QStringList parts;
    qsizetype start = 0;
    // kinds starts with an empty entry, so kinds.at(i) is the word in front of parts.at(i); the
    // first part has none.
    if (kinds)
        kinds->append(QString());
    for (auto it = pattern.globalMatch(shape); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Matches are found in the blanked copy but cut from the original text, keeping names
        // intact.
        parts.append(text.mid(start, m.capturedStart() - start));
        // The capture is uppercased, e.g. "left outer" becomes "LEFT OUTER".
        if (kinds)
            kinds->append(m.captured(1).toUpper());
        start = m.capturedEnd();
    }
    parts.append(text.mid(start));
    return parts;
}
} // namespace

void ParseExternalView(const ExternalViewFile &file, const ColumnLister &lister, ClsTbls &view,
                       QStringList *missing, QStringList *unknownFields)
{
    // The parentheses of the desktop engine's nesting go; those inside
    // names stay.
    QString text = file.fromText;
    // Parentheses are replaced rather than removed, which keeps the text as long as the mask and
    // leaves whitespace where a parenthesis stood.
    const QList<bool> mask = nameMask(text);
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!mask.at(i) && (text.at(i) == QLatin1Char('(') || text.at(i) == QLatin1Char(')')))
            text[i] = QLatin1Char(' ');
    text = text.trimmed();
    // Each join word needs whitespace on both sides; words inside brackets were blanked and cannot
    // match.
    static const QRegularExpression joinWord(
        QStringLiteral("\\s(INNER|LEFT\\s+OUTER|LEFT|RIGHT\\s+OUTER|RIGHT)\\s+JOIN\\s"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression onWord(QStringLiteral("\\sON\\s"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression andWord(QStringLiteral("\\sAND\\s"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression asWord(QStringLiteral("\\sAS\\s"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression equals(QStringLiteral("(=)"));

    QStringList kinds;
    // pieces[0] is the base table; each later piece is "table [AS alias] ON conditions", with its
    // join word in kinds at the same index.
    const QStringList pieces = splitOutside(text, joinWord, &kinds);

    QSet<QString> absent;
    auto addTable = [&](const QString &ref) -> QString {
        // "ORDERS AS O" gives source ORDERS and alias O; the view name is the alias, or the source
        // name when there is none.
        const QStringList named = splitOutside(ref.trimmed(), asWord);
        const QString src = tableName(named.constFirst());
        const QString alias = named.size() > 1 ? tableName(named.at(1)) : QString();
        const QString name = alias.isEmpty() ? src : alias;
        QList<DbColumnListItem> columns;
        QString error;
        // A table that cannot be listed is recorded under the name its conditions would use, so
        // those conditions are skipped below, and it is reported as missing.
        if (src.isEmpty() || !lister(src, columns, &error)) {
            absent.insert(name);
            if (missing)
                missing->append(src.isEmpty() ? ref : src);
            return {};
        }
        // AddTbl may still rename the table (name_2) when its name is taken.
        return view.AddTbl(src, columns, alias).TblName;
    };

    for (int i = 0; i < pieces.size(); ++i) {
        // Only the start of the word counts, so LEFT, LEFT OUTER and any spacing between the words
        // give the same kind; the base piece's empty word gives LEFT, which is not used.
        const QString kind = kinds.at(i).startsWith(QLatin1String("INNER"))   ? QStringLiteral("INNER")
                             : kinds.at(i).startsWith(QLatin1String("RIGHT")) ? QStringLiteral("RIGHT")
                                                                              : QStringLiteral("LEFT");
        const QStringList on = splitOutside(pieces.at(i).trimmed(), onWord);
        const QString table = addTable(on.constFirst());
        // FromTbl is set even when the base table is missing, which leaves it empty.
        if (i == 0)
            view.FromTbl = table;
        if (table.isEmpty() || i == 0 || on.size() < 2)
            continue;
        // The parts after the first ON are rejoined in case ON appeared again, then cut at each
        // AND.
        for (const QString &cond : splitOutside(on.mid(1).join(QStringLiteral(" ON ")), andWord)) {
            const QStringList sides = splitOutside(cond, equals);
            // A condition with no '=' or with more than one is skipped.
            if (sides.size() != 2)
                continue;
            // The left side is the source and the right side the target, the order
            // ExternalViewJoinText writes them in.
            const auto [lt, lf] = fieldRef(sides.at(0));
            const auto [rt, rf] = fieldRef(sides.at(1));
            // A condition naming a missing or unknown table is dropped silently; only unknown
            // fields are reported.
            if (absent.contains(lt) || absent.contains(rt) || !view.Tbl(lt) || !view.Tbl(rt))
                continue;
            // A field the table no longer has would be saved into a join on
            // a column that does not exist.
            bool known = true;
            for (const auto &[t, f] : {std::pair{lt, lf}, std::pair{rt, rf}}) {
                if (view.Tbl(t)->fieldIndex(f) >= 0)
                    continue;
                known = false;
                if (unknownFields)
                    unknownFields->append(SqlDialect::neutralField(t, f));
            }
            if (!known)
                continue;
            ClsTblLink link;
            link.iLnkTblName = lt;
            link.iLnkFldName = lf;
            link.TblName = rt;
            link.LnkFldName = rf;
            link.TblSrcName = view.Tbl(rt)->TblSrcName;
            link.Houkou = kind;
            // AddLnk replaces an earlier condition on the same target field.
            view.AddLnk(link);
        }
    }

    // Only the part before AS counts: the field it references is marked chosen with -1, and items
    // naming no table or field of the view are ignored.
    for (const QString &item : SplitSelectList(file.selectList)) {
        const QStringList named = splitOutside(item, asWord);
        const auto [table, field] = fieldRef(named.constFirst());
        if (ClsTblFlds *t = view.Tbl(table)) {
            const int f = t->fieldIndex(field);
            if (f >= 0)
                t->Fields[f].FldFlag = -1;
        }
    }
}

bool WriteExternalView(const QString &path, ClsTbls &view, const QString &dbKind, QString *error)
{
    // The check comes first because it sets FromTbl, which the join text starts from.
    const QString refusal = CheckExternalView(view);
    if (!refusal.isEmpty()) {
        if (error)
            *error = refusal;
        return false;
    }
    QString text;
    // The join text is built for the target database kind, and its error passes through unchanged.
    if (!ExternalViewJoinText(view, dbKind, text, error))
        return false;
    // Both keys in one atomic replacement: never a file with one of them new.
    const QString section = QStringLiteral("QRY");
    QString why;
    if (!WriteIniValues({{section, QStringLiteral("SQLCMD"), ExternalViewSelectList(view)},
                         {section, QStringLiteral("TABLE"), text}},
                        path, &why)) {
        // The system's reason, when there is one, follows the path on a line of its own.
        if (error)
            *error = QStringLiteral("外部ビューを保存できませんでした。") + QLatin1Char('\n') + path +
                     (why.isEmpty() ? QString() : QLatin1Char('\n') + why);
        return false;
    }
    return true;
}

} // namespace orvalis

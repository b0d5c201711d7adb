/*
 * Turns a report source into the wizard's field grid and the finished grid into a definition.
 * Table and view rows come from catalog columns, external-view rows from a no-row run of the
 * statement matched to the select list's aliases, and public-layout rows from the layout's columns
 * in position order. The Check functions vet grid cells and the title. BuildNewDefinition or
 * ApplyFieldsToLayout turns the rows into a ClsDatAnz, ProbeNewDefinition tries its statement, and
 * WriteNewDefinition saves it. Lengths and widths convert through charWidth both ways, and
 * kTypeTexts links grid type texts to field types.
 */
#include "design/NewReport.h"
#include "definition/FieldVocabulary.h"

#include "db/DbConnection.h"
#include "db/DbKind.h"
#include "db/DbPagingSql.h"
#include "db/SqlDialect.h"
#include "definition/DefBuilder.h"
#include "definition/DefFileName.h"
#include "query/MdlSql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cmath>

namespace orvalis
{

QString SourceFieldTable(const QString &source)
{
    // Only the first "|" splits: "a|(T)" gives "T", and a name without "|" is taken whole.
    const qsizetype bar = source.indexOf(QLatin1Char('|'));
    QString name = bar >= 0 ? source.mid(bar + 1) : source;
    // Only a pair around the whole name: parentheses inside belong to it.
    if (name.size() >= 2 && name.front() == QLatin1Char('(') && name.back() == QLatin1Char(')'))
        name = name.mid(1, name.size() - 2);
    return name;
}

QString SourceFromText(const QString &source)
{
    // A parenthesized source keeps its parentheses, and only the inner name is made neutral.
    if (source.size() >= 2 && source.front() == QLatin1Char('(') && source.back() == QLatin1Char(')'))
        return QLatin1Char('(') + SqlDialect::neutralName(source.mid(1, source.size() - 2)) +
               QLatin1Char(')');
    return SqlDialect::neutralName(source);
}

QString CheckSourceNames(const QString &source, const QList<WizardField> &fields)
{
    // The source is checked first, then each ticked row's table and field, stopping at the first
    // refusal; unticked rows are never checked.
    QString refusal = SqlDialect::nameRefusal(source);
    for (const WizardField &f : fields) {
        if (!refusal.isEmpty())
            break;
        if (!f.ticked)
            continue;
        refusal = SqlDialect::nameRefusal(f.table);
        if (refusal.isEmpty())
            refusal = SqlDialect::nameRefusal(f.field);
    }
    return refusal;
}

QString TitleFromSource(const QString &source)
{
    // Only one "$" is removed: "Sheet$$" gives "Sheet$".
    return source.endsWith(QLatin1Char('$')) ? source.chopped(1) : source;
}

int FieldDisplayLength(int typeNumber, int definedSize)
{
    // These type numbers give 10 whatever their size.
    if (typeNumber == 7 || typeNumber == 133 || typeNumber == 134)
        return 10;
    if (definedSize >= 1 && definedSize <= 16)
        return definedSize;
    // A size of 0 gives 10; a negative size or one above 16 gives 16, so a 255-character field
    // shows as 16.
    return definedSize == 0 ? 10 : 16;
}

QList<WizardField> FieldsFromColumns(const QString &source, const QList<DbColumnListItem> &columns)
{
    const QString table = SourceFieldTable(source);
    QList<WizardField> fields;
    fields.reserve(columns.size());
    for (const DbColumnListItem &c : columns) {
        WizardField f;
        f.table = table;
        f.field = c.name;
        f.dspName = c.name;
        f.length = FieldDisplayLength(c.type, c.definedSize);
        // The catalog's own type text wins; the type number is used only when it gives none.
        f.typeText = c.typeText.isEmpty() ? FieldTypeText(c.type) : c.typeText;
        fields.append(f);
    }
    return fields;
}

QStringList SplitSelectList(const QString &selectList)
{
    // An empty list gives no items.
    if (selectList.isEmpty())
        return {};
    return splitTopLevel(selectList, QLatin1Char(','));
}

namespace
{
// Table and field of the select item that gives the alias, or empty texts.
std::pair<QString, QString> itemSource(const QStringList &items, const QString &alias)
{
    for (const QString &item : items) {
        // Items without a top-level AS are passed over, so a result field without an alias gets
        // empty table and field.
        const qsizetype as = topLevelWordAt(item, QLatin1String("AS"));
        if (as < 0)
            continue;
        // The name after AS must be one part equal to the alias, ignoring case, either as given or
        // with double quotes removed.
        const QStringList named = SqlDialect::neutralParts(item.mid(as + 2));
        // Qt's SQLite driver drops the double quotes from result names.
        if (named.size() != 1 ||
            (named.constFirst().compare(alias, Qt::CaseInsensitive) != 0 &&
             QString(named.constFirst()).remove(QLatin1Char('"')).compare(alias, Qt::CaseInsensitive) != 0))
            continue;
        const QStringList parts = SqlDialect::neutralParts(item.left(as));
        if (parts.size() < 2)
            return {parts.constFirst(), QString()};
        // The last two parts before AS are table and field, so "S.T.F AS X" gives T and F; a
        // single part comes back as the table with an empty field.
        return {parts.at(parts.size() - 2), parts.constLast()};
    }
    return {};
}
} // namespace

namespace
{
// The statement's result fields without its rows.
std::unique_ptr<DbRecordStream> openFieldsOnly(DbConnection &connection, const QString &selectList,
                                               const QString &fromText, QString *error)
{
    // WHERE 1=0 returns no rows, yet the stream still describes every result field.
    std::unique_ptr<DbRecordStream> stream = connection.openStream(
        ConvertSqlForDb(QStringLiteral("SELECT ") + selectList + QStringLiteral(" FROM ") + fromText +
                            QStringLiteral(" WHERE 1=0"),
                        connection.dialect()));
    // error is optional; a null pointer is left alone.
    if (!stream && error)
        *error = connection.lastError().description;
    return stream;
}
} // namespace

bool ProbeNewDefinition(DbConnection &connection, const ClsDatAnz &def, QString *error)
{
    // The stream is dropped at once; only whether it opened is returned.
    return openFieldsOnly(connection, def.SqlCmd, def.TableName, error) != nullptr;
}

bool FieldsFromExternalView(DbConnection &connection, const QString &selectList, const QString &fromText,
                            QList<WizardField> &fields, QString *error)
{
    // Cleared first, so a failing statement leaves the list empty.
    fields.clear();
    // No rows are needed, only the result's fields.
    const std::unique_ptr<DbRecordStream> stream = openFieldsOnly(connection, selectList, fromText, error);
    if (!stream)
        return false;
    const QStringList items = SplitSelectList(selectList);
    // Rows follow the result's field order, and types come from the result, not from the select
    // list.
    for (const DbField &field : stream->fields()) {
        WizardField f;
        f.dspName = field.name;
        f.length = FieldDisplayLength(field.type, field.definedSize);
        f.typeText = FieldTypeText(field.type);
        const auto [table, name] = itemSource(items, field.name);
        f.table = table;
        f.field = name;
        fields.append(f);
    }
    return true;
}

namespace
{
// The wizard's type texts and the field type each stands for; the first
// text of a type is the one a public layout's column shows ("日付,時刻" for
// its date columns), the others are what the catalog gives.
const struct {
    // The first text listed for a type is the one layoutTypeText returns, so Date shows as "日付,時刻"
    // and String as "文字", never "真偽".
    const char16_t *text;
    FieldType type;
} kTypeTexts[] = {
    {u"整数", FieldType::Integer}, {u"数値", FieldType::Double},    {u"通貨", FieldType::Currency},
    {u"文字", FieldType::String},  {u"日付,時刻", FieldType::Date}, {u"BIN", FieldType::Bin},
    {u"真偽", FieldType::String},  {u"日付", FieldType::Date},      {u"時刻", FieldType::Date},
};

QString layoutTypeText(const QString &fldType)
{
    const FieldType type = fieldTypeOf(fldType);
    for (const auto &t : kTypeTexts)
        if (t.type == type)
            return QString::fromUtf16(t.text);
    // A type with no text in the table gives an empty type text.
    return {};
}

int widthFromLength(int length, double charWidth)
{
    // One character of margin is added: length 10 at charWidth 7 gives 77.
    return int(std::lround((length + 1) * charWidth));
}
} // namespace

QList<WizardField> FieldsFromLayout(const ClsDatAnz &layout, double charWidth)
{
    QList<WizardField> fields;
    // For each position 1..ColCount the first column holding it gives a row; positions nobody
    // holds add no row, and columns outside that range or sharing a taken position are left out.
    for (int p = 1; p <= layout.ColCount(); ++p) {
        for (int i = 1; i <= layout.ColCount(); ++i) {
            const auto col = layout.ColInfo(i);
            if (col->Position != p)
                continue;
            WizardField f;
            f.ticked = col->Visible == 1;
            f.hidden = col->Visible == 2;
            f.table = col->TblName;
            f.field = col->SrcName;
            f.dspName = col->DspName;
            // The inverse of widthFromLength, rounding up any excess above 0.1 of a character:
            // width 77 at charWidth 7 gives 10, width 80 gives 11. A charWidth of 0 or less gives
            // 0.
            const double x = charWidth > 0 ? col->Width / charWidth - 1 : 0;
            f.length = x > 0 ? int(std::floor(x + 0.9)) : 0;
            f.typeText = layoutTypeText(col->FldType);
            fields.append(f);
            break;
        }
    }
    return fields;
}

void ApplyTypeText(ClsDatAnzCol &column, const QString &typeText)
{
    FieldType type = FieldType::Other;
    // Texts are matched exactly; all three date texts set Date.
    for (const auto &t : kTypeTexts)
        if (typeText == QStringView(t.text))
            type = t.type;
    if (type == FieldType::Other)
        return;
    column.FldType = fieldTypeText(type);
    const FieldTypeLayout layout = fieldTypeLayout(column.FldType);
    // A text column keeps its format; a binary one has none.
    if (type != FieldType::String)
        column.FormatString = layout.format;
    // Alignment is always taken from the type.
    column.Align = layout.align;
}

QString CheckDisplayName(const QList<WizardField> &fields, int row, const QString &text)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("表示名を空白にはできません。");
    // The edited row is skipped, so keeping its own name passes; other names clash without regard
    // to case.
    for (int i = 0; i < fields.size(); ++i)
        if (i != row && fields.at(i).dspName.compare(text, Qt::CaseInsensitive) == 0)
            return QStringLiteral("他の表示名と重複しています。");
    return {};
}

int LengthValue(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // Non-numbers and infinities read as 0, which CheckLength refuses; "12.6" reads as 13.
    if (!ok || !std::isfinite(value))
        return 0;
    // Far beyond any accepted length; keeps the conversion defined.
    return int(std::clamp(std::round(value), -1.0e6, 1.0e6));
}

QString CheckLength(const QString &text)
{
    const int value = LengthValue(text);
    if (value == 0)
        return QStringLiteral("文字数は、必ず設定してください。");
    // 300 itself is accepted.
    if (value > 300)
        return QStringLiteral("文字数は、300桁以下が有効です。");
    // A negative length gets the same message as a missing one.
    if (value < 0)
        return QStringLiteral("文字数は、必ず設定してください。");
    return {};
}

QString CheckTitle(const QString &title)
{
    if (title.trimmed().isEmpty())
        return QStringLiteral("タイトル名を入力してください。");
    // Besides kTitleForbidden, control characters below 0x20 and : < > | " are refused, and one
    // refused character gives the whole message.
    for (const QChar c : title)
        if (kTitleForbidden.contains(c) || c.unicode() < 0x20 || c == QLatin1Char(':') ||
            c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('|') || c == QLatin1Char('"'))
            return QStringLiteral("タイトル名に次の文字は使えません。") + QLatin1Char('\n') +
                   QStringLiteral("* \\ / . , ? ! : < > | \" 空白");
    return {};
}

ClsDatAnz BuildNewDefinition(const QList<WizardField> &fields, const QString &fromText, const QString &title,
                             double charWidth)
{
    ClsDatAnz def;
    def.Title = title;
    QStringList select;
    qint16 n = 0;
    for (const WizardField &f : fields) {
        if (!f.ticked)
            continue;
        ClsDatAnzCol col;
        col.SrcName = f.field;
        col.TblName = f.table;
        col.DspName = f.dspName;
        // Positions run 1, 2, 3… over ticked rows only, so an unticked row leaves no gap.
        col.Position = ++n;
        if (f.length != 0) {
            col.Width = widthFromLength(f.length, charWidth);
            col.Visible = 1;
        } else {
            // A zero length gives a fixed width and an invisible column, with no margin added.
            col.Width = int(std::lround(17 * charWidth));
            col.Visible = 0;
        }
        ApplyTypeText(col, f.typeText);
        def.AddColInfo(col);
        // The select list holds one neutral table.field per column, in the same order as the
        // column positions.
        select.append(SqlDialect::neutralField(f.table, f.field));
    }
    def.SqlCmd = select.join(QLatin1Char(','));
    def.TableName = fromText;
    return def;
}

void ApplyFieldsToLayout(ClsDatAnz &layout, const QList<WizardField> &fields, const QString &title,
                         double charWidth)
{
    layout.Title = title;
    for (int i = 0; i < fields.size(); ++i) {
        const WizardField &f = fields.at(i);
        // Columns are found by "table.field"; a row with no match is skipped but still uses up its
        // position, so positions follow grid index i + 1 and may leave gaps.
        const auto col = layout.ColInfo(f.table + QLatin1Char('.') + f.field);
        if (!col)
            continue;
        col->DspName = f.dspName;
        col->Position = qint16(i + 1);
        // A hidden row and a zero-length row keep their stored width; only a row with a length
        // gets a new width.
        if (f.hidden) {
            col->Visible = 2;
        } else if (f.length == 0) {
            col->Visible = 0;
        } else {
            col->Width = widthFromLength(f.length, charWidth);
            col->Visible = f.ticked ? 1 : 0;
        }
    }
}

QString CreateWorkFile(const QString &folder, QString *error)
{
    // mkpath also makes any missing parent folders.
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("フォルダを作成できません: ") + folder;
        return {};
    }
    // Created exclusively, so two windows never share (or delete) a work file.
    QTemporaryFile file(QDir(folder).filePath(QStringLiteral("@WDATXXXXXX.AZD")));
    // Left on disk after the QTemporaryFile object ends, because the caller writes the definition
    // into this path.
    file.setAutoRemove(false);
    if (!file.open()) {
        if (error)
            *error = file.errorString();
        return {};
    }
    return QFileInfo(file.fileName()).absoluteFilePath();
}

QString ShownFileName(const QString &fileName, const QString &extension)
{
    // The first ".extension" anywhere cuts, ignoring case: "Sales.azd.bak" with "AZD" gives
    // "Sales".
    const qsizetype at = fileName.indexOf(QLatin1Char('.') + extension, 0, Qt::CaseInsensitive);
    return at >= 0 ? fileName.left(at) : fileName;
}

QString WriteNewDefinition(ClsDatAnz &def, bool lookup, const QString &workFolder, const QString &defFolder,
                           QString *error)
{
    QString path;
    if (lookup) {
        // The lookup file is named from the trimmed title; no file is created before the save.
        path = ResolveFileName(defFolder, def.Title.trimmed(), QStringLiteral("AZW"));
    } else {
        path = CreateWorkFile(workFolder, error);
        if (path.isEmpty())
            return {};
    }
    // FileName is set before the save and stays set even when the save fails.
    def.FileName = path;
    const DefSaveResult saved = def.Save(path);
    if (!saved) {
        // A failed save removes the work file so no empty work file stays behind; a lookup path is
        // never removed.
        if (!lookup)
            QFile::remove(path);
        if (error)
            *error = saved.message;
        return {};
    }
    return path;
}

} // namespace orvalis

/*
 * Builds the customers lookup definition that the lookup tests share and saves it under the given
 * name, so that a test can either use the returned definition directly or load it back from the
 * file. It holds four table columns, then one formula column, and one sort key on code.
 */
#pragma once

#include "TestEnvironment.h"
#include "definition/ClsDatAnz.h"
#include "definition/DefFolder.h"
#include "lookup/LookupQuery.h"

#include <QDir>

#include <gtest/gtest.h>

namespace orvalis::test
{

// A lookup definition over table `customers`: code (text), name, since
// (date shown as "yyyy年mm月dd日"), credit (number with separators), a
// formula column and a sort on code. Saved under `name` in the definitions
// folder.
inline ClsDatAnz customerLookup(const QString &name = QStringLiteral("Customers"))
{
    ClsDatAnz def;
    def.Title = name;
    // The statement lists the columns in the same order as cols, so column 0 of each fetched row
    // is the code and column 1 is the name, which is how the tests read them.
    def.SqlCmd = QStringLiteral("customers.[code],customers.[name],customers.[since],customers.[credit]");
    def.TableName = QStringLiteral("customers");
    const struct {
        const char *src, *dsp, *type, *format;
    } cols[] = {{"code", "コード", "STRING", ""},
                {"name", "得意先名", "STRING", ""},
                {"since", "取引開始日", "DATE", "yyyy年mm月dd日"},
                {"credit", "与信", "NUMBER", "#,##0"}};
    // Positions run from 1 to 5, and the formula column takes 5, which is why the tests use column
    // 5 as the one that cannot be searched.
    qint16 pos = 1;
    for (const auto &c : cols) {
        ClsDatAnzCol col;
        col.TblName = QStringLiteral("customers");
        col.SrcName = QString::fromUtf8(c.src);
        col.DspName = QString::fromUtf8(c.dsp);
        col.FldType = QString::fromUtf8(c.type);
        col.FormatString = QString::fromUtf8(c.format);
        col.Visible = 1;
        col.Position = pos++;
        def.AddColInfo(col);
    }
    // The formula column has no TblName and is computed from 与信, so it has no table column behind
    // it.
    ClsDatAnzCol formula;
    formula.SrcName = QStringLiteral("倍額");
    formula.DspName = QStringLiteral("倍額");
    formula.FldType = QStringLiteral("NUMBER");
    formula.FormulaString = QStringLiteral("[与信]*2");
    formula.Visible = 1;
    formula.Position = pos++;
    def.AddColInfo(formula);
    ClsDatAnzSrt srt;
    srt.TblName = QStringLiteral("customers");
    srt.SrcName = QStringLiteral("code");
    srt.SortTyp = 1;
    // SortTyp 1 is the label 昇順 in SortTypFromLabel, so pages come back in code order, C00001
    // first.
    def.AddSrtInfo(0, srt);
    QDir().mkpath(definitionFolder());
    // The folder is made first so that Save has somewhere to write; a failed save fails the
    // calling test but the definition is still returned.
    const DefSaveResult saved = def.Save(LookupDefinitionPath(name));
    EXPECT_TRUE(saved.ok) << saved.message.toStdString();
    return def;
}

} // namespace orvalis::test

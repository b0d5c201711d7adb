#pragma once

#include "formula/MdlCalc.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace orvalis
{

// The formula box's text as the language reads it: leading and trailing
// blanks removed and every line break made CR LF, so that a line typed in
// the box ends its "@CASE" line (the box itself gives LF).
QString FormulaInputText(const QString &typed);

// What the check of a typed formula found. Nothing here stops a formula from
// being stored; the editor shows it and lets the user decide.
struct FormulaProblems {
    QStringList unknownText;  // runs of characters the language leaves out
    QStringList unknownNames; // "{name}" references that no column has
    QStringList badLines;     // "@IF" / "@CASE" texts that are never applied
    bool evalFailed = false;  // a numeric result fails even on an empty row
    bool isEmpty() const
    {
        return unknownText.isEmpty() && unknownNames.isEmpty() && badLines.isEmpty() && !evalFailed;
    }
    // The problems as lines of a message.
    QString text() const;
};

// Checks a formula as typed against the report's columns (display names and
// types, in column order) and evaluates it once on a row of empty values.
FormulaProblems CheckFormula(const QString &typed, const QString &resultType,
                             const QList<FormulaColumn> &columns);

// True when a typed formula is arithmetic ("+", "-", "*", "/", parentheses)
// over numeric columns and numbers alone, with at least one operator: its
// result is a number, and as text it would read "21012-18024".
bool FormulaIsNumericArithmetic(const QString &typed, const QList<FormulaColumn> &columns);

// Every "{name}" of a formula (stored or typed), in order, without braces.
QStringList FormulaNames(const QString &formula);

// The formula with every "{from}" reference made "{to}".
QString RenameInFormula(const QString &formula, const QString &from, const QString &to);

// A name that a formula could not refer to or that would break the stored
// form: it holds "{", "}" or "~".
bool HasReservedNameChars(const QString &name);

} // namespace orvalis

#pragma once

#include "definition/ClsDatAnz.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace orvalis::test
{

// Every member of a definition written out by hand, one "name=value" line
// each, so that a comparison does not lean on the code under test.
QStringList describeDefinition(const ClsDatAnz &def);

// A definition in which every member of every record holds a value other
// than its default, texts full of characters the file must escape.
void fillEveryMember(ClsDatAnz &def);

// Text that holds every character the file format escapes, and more.
QString awkwardText(const QString &tag);
// The same without NUL and U+0001: names and values that become statement
// text refuse control characters other than TAB, CR and LF.
QString awkwardStatementText(const QString &tag);

QByteArray readBytes(const QString &path);
void writeBytes(const QString &path, const QByteArray &bytes);

} // namespace orvalis::test

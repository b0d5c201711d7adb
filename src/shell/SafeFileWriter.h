#pragma once

#include <QByteArray>
#include <QString>

namespace orvalis
{

// Replaces path with data atomically: the bytes go to a temporary file in the
// same folder, which is flushed and renamed over the target, so the target
// always holds either its old or its new complete content. ownerOnly makes
// the file readable by its owner alone (files that hold connection strings).
// On failure returns false and sets *error to the system's reason.
bool writeFileAtomically(const QString &path, const QByteArray &data, bool ownerOnly,
                         QString *error = nullptr);

} // namespace orvalis

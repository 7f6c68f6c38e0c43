#pragma once
// The filter every listing, estimate and purge applies to each file it finds:
// the file specification and the date restriction.

#include "platform/Platform.h"

#include <QString>

namespace Selection {

// True when the file's name satisfies strFilespec and, with the date
// restriction on, its day is before the restriction day. A file whose date
// cannot be read is never selected.
bool SatisfiesFilespecAndDateRestriction(const QString& strFilepath, const QString& strFilespec,
                                         bool blnCaseSensitive);
// The same for a listed file, with the time the listing holds.
bool SatisfiesFilespecAndDateRestriction(const platform::Entry& file, const QString& strFilespec,
                                         bool blnCaseSensitive);

// Why the file strName of strFolder cannot be the single-file selection, or
// empty when it can. A single file is found by its lower-cased name,
// compared without regard to case, so a name with wildcard characters, or a
// second file whose name differs only in case, would take other files with
// it.
QString SingleFileProblem(const QString& strFolder, const QString& strName);

} // namespace Selection

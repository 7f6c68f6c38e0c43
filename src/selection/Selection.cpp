/*
 * Decides whether a file belongs in a selection, by its name against a file specification and,
 * when the date restriction in the main state is on, by its day number against the restriction
 * day. One overload reads the file's last-write time from the disk, and the other uses the time
 * already held in a listing entry. SingleFileProblem lists the folder to find other names that
 * would be matched along with a single chosen file.
 */
#include "selection/Selection.h"

#include "app/MainState.h"
#include "selection/DatePr2.h"
#include "selection/Filespec.h"
#include "support/StrProc.h"

namespace Selection {

bool SatisfiesFilespecAndDateRestriction(const QString& strFilepath, const QString& strFilespec,
                                         bool blnCaseSensitive) {
    const QString name = Filespec::GetFileName(strFilepath, true);
    if (!Filespec::MatchesFilespec(name, strFilespec, blnCaseSensitive)) return false;
    const MainState& m = Main();
    // With the restriction off, the name match alone decides.
    if (!m.blnDateRestriction) return true;
    int error = 0;
    const qint32 jdn = DatePr2::GetFileJDN(strFilepath, error);
    // A file that cannot be dated might be one the user meant to keep.
    if (jdn == -1) return false;
    return jdn < m.lngOnlyBeforeThisJDN;
}

bool SatisfiesFilespecAndDateRestriction(const platform::Entry& file, const QString& strFilespec,
                                         bool blnCaseSensitive) {
    if (!Filespec::MatchesFilespec(file.name, strFilespec, blnCaseSensitive)) return false;
    const MainState& m = Main();
    if (!m.blnDateRestriction) return true;
    // The listing's seconds and nanoseconds are turned into local time first, so the local
    // calendar day counts, as in GetFileJDN.
    const qint32 jdn = DatePr2::JDNOfTime(platform::Platform::localTime(file.writtenSec, file.writtenNsec));
    // -1 means the time could not be read or converted, and that file is rejected like an undated
    // file on disk.
    return jdn != -1 && jdn < m.lngOnlyBeforeThisJDN;
}

QString SingleFileProblem(const QString& strFolder, const QString& strName) {
    const QString kCRLF = QStringLiteral("\r\n");
    const QString path = strFolder + strName;
    if (strName.contains(QLatin1Char('*')) || strName.contains(QLatin1Char('?')) ||
        strName.contains(QLatin1Char(':')))
        return path + kCRLF + QStringLiteral("cannot be specified as a single file because its name contains ") +
               QStringLiteral("\"*\", \"?\" or \":\".");
    platform::Listing listing;
    int error = 0;
    // When the folder cannot be listed, no problem is reported and the name is accepted.
    if (!platform::current().listFolder(strFolder, listing, error)) return {};
    const QString spec = StrProc::LowerCaseAccented(strName);
    for (const platform::Entry& e : listing.files) {
        // The lower-cased name matched without regard to case finds every case variant. For
        // "Data.txt", an entry "DATA.TXT" differs from it exactly and is reported.
        if (e.name != strName && Filespec::MatchesFilespec(e.name, spec, false))
            return path + kCRLF + QStringLiteral("cannot be specified as a single file because ") + e.name + kCRLF +
                   QStringLiteral("in the same folder has the same name apart from case.");
    }
    return {};
}

} // namespace Selection

/*
 * Builds the confirmation text asked before a purge from the main state's folder, file spec,
 * count, subfolder and date settings. The text grows in one string: strMsg[0] gets the question
 * alone, and strMsg[1] gets that question with the date-restriction line and the warning of
 * permanent destruction. BuildPurgeQuestion can decline (false) when a single named file fails the
 * date check. BuildTheseFilesQuestion words a list of chosen items instead. Both store the count
 * in intNumFiles.
 */
#include "purge/PurgeQuestion.h"

#include "app/MainState.h"
#include "platform/Platform.h"
#include "selection/DatePr2.h"
#include "selection/TheseFiles.h"
#include "support/StrProc.h"

namespace PurgeQuestion {

namespace {

// Every line break in the question texts is a CR LF pair.
const QString kCrLf = QStringLiteral("\r\n");

// The classic conversion of a number: one leading blank when not negative.
QString Str(qint64 n) { return n >= 0 ? QLatin1Char(' ') + QString::number(n) : QString::number(n); }

// The shown form of the path, shortened with an ellipsis to length 100; whether it was cut is not
// used.
QString Shortened(const QString& path) {
    bool shortened = false;
    return StrProc::ShortenWithEllipsis(platform::Platform::shownName(path), 100, shortened);
}

} // namespace

bool BuildPurgeQuestion(MainState& m, qint64 lngCount, const QString& strTitle) {
    const QString& dir = m.strDirPath;
    const QString& spec = m.strFilespec;
    // Folder and spec are joined by one backslash, with none added where the folder already ends
    // in one: "C:\a" and "x.txt" give "C:\a\x.txt".
    const QString full = dir + (dir.endsWith(QLatin1Char('\\')) ? QString() : QStringLiteral("\\")) + spec;
    m.intNumFiles = lngCount;

    // Only a single named file is checked against the dates here. If it is excluded, no question
    // is built and false is returned.
    if (!m.blnMultipleFiles && lngCount == 1 && m.blnDateRestriction) {
        bool excluded = false;
        DatePr2::CheckFileDate(full, strTitle, excluded);
        if (excluded) return false;
    }

    QString q = QStringLiteral("Are you sure that you want to purge ");
    // A spec other than *.* is shown as the full path. For *.* the folder is shown and the count
    // is worded: 1 gives "the single file", 2 "both files", kMoreThanLimit "more than 1000", and 5
    // gives "all 5 files" through Str's leading blank.
    if (spec != QLatin1String("*.*")) {
        if (m.blnMultipleFiles)
            q += lngCount > 1 ? QStringLiteral("the") + Str(lngCount) + QStringLiteral(" files")
                              : QStringLiteral("the files");
        else
            q += QStringLiteral("the file");
        q += kCrLf + Shortened(full);
    } else {
        if (lngCount == 1)
            q += QStringLiteral("the single file in ");
        else if (lngCount == 2)
            q += QStringLiteral("both files in ");
        else if (lngCount == kMoreThanLimit)
            q += QStringLiteral("all (more than 1000) files in ");
        else
            q += QStringLiteral("all") + Str(lngCount) + QStringLiteral(" files in ");
        q += kCrLf + Shortened(dir);
    }
    if (m.blnSubdirectories) {
        q += kCrLf + QStringLiteral("and all files ");
        if (spec != QLatin1String("*.*"))
            q += QStringLiteral("of the form ") + QLatin1Char('"') + platform::Platform::shownName(spec) +
                 QLatin1Char('"') + QLatin1Char(' ');
        q += QStringLiteral("in all subfolders?");
    } else {
        q += QStringLiteral(" ?");
    }
    // Taken before the date line and the warning are appended, so strMsg[0] holds the question
    // alone.
    m.strMsg[0] = q;
    // The date line is added only where the count may cover more than one file.
    if ((lngCount >= 2 || lngCount == kMoreThanLimit) && m.blnDateRestriction)
        q += kCrLf + QStringLiteral("which satisfy the date restriction.");
    q += kCrLf + QStringLiteral("This will permanently destroy all data in ");
    if (!m.blnMultipleFiles && !m.blnSubdirectories)
        q += QStringLiteral("this file.");
    else if (lngCount == 1)
        q += QStringLiteral("this file.)");
    else if (lngCount == kMoreThanLimit)
        q += QStringLiteral("these (more than 1000) files.");
    else
        q += QStringLiteral("these ") + StrProc::NumberWords(lngCount).toLower() + QStringLiteral(" files.");
    m.strMsg[1] = q;
    return true;
}

void BuildTheseFilesQuestion(MainState& m, qint64 lngCount) {
    const QStringList& chosen = m.strTheseFiles;
    m.intNumFiles = lngCount;
    const qsizetype folders = TheseFiles::FolderCount(chosen);
    // The first line gives the chosen items' count text and their common folder. Subfolder wording
    // follows only when folders were chosen.
    QString q = QStringLiteral("Are you sure that you want to purge") + kCrLf + TheseFiles::CountText(chosen) +
                QStringLiteral(" chosen in ") + Shortened(TheseFiles::CommonFolder(chosen));
    if (folders == 1)
        q += kCrLf + QStringLiteral("with all files in the folder and its subfolders");
    else if (folders > 1)
        q += kCrLf + QStringLiteral("with all files in the folders and their subfolders");
    q += QStringLiteral(" ?");
    m.strMsg[0] = q;
    if ((lngCount >= 2 || lngCount == kMoreThanLimit) && m.blnDateRestriction)
        q += kCrLf + QStringLiteral("which satisfy the date restriction.");
    q += kCrLf + QStringLiteral("This will permanently destroy all data in ");
    if (lngCount == 1)
        q += QStringLiteral("this file.");
    else if (lngCount == kMoreThanLimit)
        q += QStringLiteral("these (more than 1000) files.");
    else
        q += QStringLiteral("these ") + StrProc::NumberWords(qint32(lngCount)).toLower() + QStringLiteral(" files.");
    m.strMsg[1] = q;
}

} // namespace PurgeQuestion

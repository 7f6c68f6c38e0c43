/*
 * Converts between calendar dates and day numbers through the tivrel library and uses them for the
 * date restriction. Month names come from lazily built tables that live in a function-local
 * static. A file's day number is its last-write time taken as a local calendar day. CheckFileDate
 * compares that day with the restriction day held in the main state and tells the user with a
 * message when a file is refused.
 */
#include "selection/DatePr2.h"

#include "app/MainState.h"
#include "platform/Platform.h"
#include "support/Seams.h"
#include "support/StrProc.h"

#include <QLocale>
#include <cerrno>

#include "tivrel.h"

namespace DatePr2 {

namespace {

struct Tables {
    QStringList full;
    QStringList shortNames;
};

Tables& tables() {
    static Tables t;
    return t;
}

} // namespace

void BuildDateTables() {
    Tables& t = tables();
    // Only the full table is tested, so every call after the first returns at once and the short
    // table is not appended to twice.
    if (!t.full.isEmpty()) return;
    t.full = QStringList{QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
                         QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
                         QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
                         QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
    // Each short name is the first three letters of the full name, so "September" becomes "Sep".
    for (const QString& name : t.full) t.shortNames.append(name.left(3));
}

const QStringList& MonthNames(bool shortNames) {
    BuildDateTables();
    return shortNames ? tables().shortNames : tables().full;
}

QString MonthName(int month, bool shortName) {
    if (month < 1 || month > 12) return {};
    // The list is zero-based, so month 1 gives "January".
    return MonthNames(shortName).at(month - 1);
}

// QDate has no year 0 (1 BC is -1); tivrel counts years as astronomers do.
qint32 DateToJDN(const QDate& date) {
    if (!date.isValid()) return -1;
    // QDate's year -1 (1 BC) becomes 0 here, and positive years pass unchanged.
    tivrel_date record{date.year() < 0 ? date.year() + 1 : date.year(), date.month(), date.day(), 0, 0, 0};
    return euro_date_to_jdn(&record);
}

QDate JDNToDate(qint32 jdn) {
    tivrel_date record{0, 0, 0, 0, jdn, 0};
    jdn_to_euro_date(&record);
    // This reverses the shift in DateToJDN: tivrel year 0 becomes QDate year -1, and year -5
    // becomes -6.
    return QDate(record.year <= 0 ? record.year - 1 : record.year, record.month, record.day);
}

qint32 GetFileJDN(const QString& path, int& errorNumber) {
    errorNumber = 0;
    const platform::Platform& p = platform::current();
    const QDateTime written = p.lastWriteTime(path);
    if (!written.isValid()) {
        // A file that does not exist reports ENOENT, and any other failure to read the time
        // reports EIO.
        errorNumber = p.kind(path) == platform::Kind::Missing ? ENOENT : EIO;
        return -1;
    }
    const qint32 jdn = JDNOfTime(written);
    // The -1 from JDNOfTime is passed on, marked as an invalid value rather than an unreadable
    // file.
    if (jdn < 0) errorNumber = EINVAL;
    return jdn;
}

qint32 JDNOfTime(const QDateTime& written) {
    // Only the local calendar day counts; the time of day plays no part.
    const qint32 jdn = written.isValid() ? DateToJDN(written.toLocalTime().date()) : -1;
    // Any negative result, whether from an invalid time or from the conversion, becomes -1.
    return jdn < 0 ? -1 : jdn;
}

QString FormatJDN(qint32 jdn, bool shortNames, int style) {
    Q_UNUSED(style); // style 0 is the only one in use
    tivrel_date record{0, 0, 0, 'G', jdn, 0};
    jdn_to_euro_date(&record);
    QString year = QString::number(record.year);
    // Only years of five or more digits get "," separators, so 2024 stays "2024".
    if (record.year > 9999 || record.year < -9999) year = StrProc::SeparateThousands(year, QStringLiteral(","));
    return MonthName(record.month, shortNames) + QLatin1Char(' ') + QString::number(record.day) +
           QStringLiteral(", ") + year;
}

QString ShortDateText(qint32 jdn) {
    return QLocale::system().toString(JDNToDate(jdn), QLocale::ShortFormat);
}

void CheckFileDate(const QString& path, const QString& title, bool& excluded) {
    excluded = false;
    const MainState& m = Main();
    if (!m.blnDateRestriction) return;
    int error = 0;
    const qint32 n = GetFileJDN(path, error);
    // A file that cannot be dated is excluded, never let through.
    if (n == -1) {
        MsgBox(path + QStringLiteral("\r\nError, perhaps invalid file name."), vbExclamation, title);
        excluded = true;
        return;
    }
    // The restriction day itself is excluded, because only days strictly before it pass.
    if (n >= m.lngOnlyBeforeThisJDN) {
        MsgBox(QStringLiteral("The file ") + path + QStringLiteral("\r\n") + QStringLiteral("has a date of ") +
                   ShortDateText(n) + QStringLiteral(" (") + FormatJDN(n, false, 0) + QStringLiteral(")") +
                   QStringLiteral("\r\n") + QStringLiteral("and so is excluded by the current date restriction."),
               vbInformation, title);
        excluded = true;
    }
}

} // namespace DatePr2

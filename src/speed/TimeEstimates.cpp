/*
 * Turns second counts into English durations and builds the purge-time estimate that ends a
 * listing report. RoundSeconds gives whole seconds, DurationText splits them into days, hours,
 * minutes and seconds through MinutesText or ShortMinutesText, and CommaForFirstAnd turns every "
 * and" but the last into a comma. EstimateBlock reads the drive's measured speed and cost per file
 * from Main(), indexed by the letter minus 'A' in 0 to 25. It then picks the per-file model or the
 * adjustment-factor model and appends the EstimatedTimes table, whose rows use that model's
 * factor.
 */
#include "speed/TimeEstimates.h"

#include "app/MainState.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace TimeEstimates {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// While " and" stands twice or more, the first becomes a comma.
QString CommaForFirstAnd(QString text, int from) {
    // Each pass replaces the first " and" with a comma. With from 2, "1 hour and 5 minutes and 3
    // seconds" becomes "1 hour, 5 minutes and 3 seconds", and the loop stops with one " and" left.
    const QString a = QStringLiteral(" and");
    while (text.count(a) >= from) {
        const int at = int(text.indexOf(a));
        text = text.left(at) + QLatin1Char(',') + text.mid(at + a.size());
    }
    return text;
}

QString Count(qint64 n, const char* one, const char* many) {
    return QString::number(n) + QLatin1String(n == 1 ? one : many);
}

QString TwoDecimals(double v) { return QLocale().toString(v, 'f', 2); }

} // namespace

qint32 RoundSeconds(double seconds) {
    // NaN and infinities give 0, and results beyond the qint32 range clamp to its ends, so 1e12
    // gives 2147483647.
    if (!std::isfinite(seconds)) return 0;
    const double r = std::nearbyint(seconds); // the default mode: halves to even
    if (r >= 2147483647.0) return 2147483647;
    if (r <= -2147483648.0) return -2147483647 - 1;
    return qint32(r);
}

QString ShortMinutesText(qint32 lngMinutes) {
    qint32 mins = lngMinutes;
    QString text;
    if (mins >= 1440) {
        // Days appear only from 1440 minutes on, while hours and minutes always appear: 90 gives
        // "1h 30m", and 1500 gives "1d 1h 0m".
        text = QString::number(mins / 1440) + QStringLiteral("d ");
        mins %= 1440;
    }
    return text + QString::number(mins / 60) + QStringLiteral("h ") + QString::number(mins % 60) + QLatin1Char('m');
}

QString MinutesText(qint32 lngMinutes, bool blnLong) {
    if (!blnLong) return ShortMinutesText(lngMinutes);
    qint32 mins = lngMinutes;
    qint32 days = 0, hours = 0;
    QString text;
    // Zero parts are left out. 1505 minutes build "1 day and 1 hour and 5 minutes", which becomes
    // "1 day, 1 hour and 5 minutes" below; 1440 alone gives "1 day".
    if (mins >= 1440) {
        days = mins / 1440;
        text = Count(days, " day", " days");
        mins %= 1440;
    }
    if (mins >= 60) {
        if (days > 0) text += QStringLiteral(" and ");
        hours = mins / 60;
        mins %= 60;
        text += Count(hours, " hour", " hours");
    }
    if (mins > 0) {
        if (hours > 0 || days >= 1) text += QStringLiteral(" and ");
        text += Count(mins, " minute", " minutes");
    }
    if (text.isEmpty()) text = QStringLiteral("0 minutes");
    if (text.count(QStringLiteral(" and")) > 1) {
        const int at = int(text.indexOf(QStringLiteral(" and")));
        text = text.left(at).trimmed() + QLatin1Char(',') + text.mid(at + 4);
    }
    return text;
}

QString DurationText(qint32 lngSeconds, bool blnLong, bool blnRound) {
    qint32 s = lngSeconds % 60;
    qint32 mins = lngSeconds / 60;
    // With rounding, 30 seconds or more drop the seconds and add a minute, unless that would pass
    // 59 minutes: 150 seconds give "3 minutes", and 3570 stay "59 minutes".
    if (blnRound && lngSeconds >= 30) {
        s = 0;
        if (mins < 59) ++mins;
    }
    const QString secondsPart =
        blnLong ? (s == 1 ? QStringLiteral("1 second") : QString::number(s) + QStringLiteral(" seconds"))
                : QString::number(s) + QLatin1Char('s');
    QString text;
    if (mins == 0) {
        text = secondsPart;
    } else {
        text = MinutesText(mins, blnLong);
        if (s > 0) text += (blnLong ? QStringLiteral(" and ") : QStringLiteral(" ")) + secondsPart;
    }
    // The seconds part adds another " and" after the minutes: 3903 seconds give "1 hour and 5
    // minutes and 3 seconds", which becomes "1 hour, 5 minutes and 3 seconds".
    text = CommaForFirstAnd(text, 2);
    // In the short form, under an hour starts with "0h ": 303 seconds give "0h 5m 3s", shown as
    // "5m 3s".
    if (text.startsWith(QStringLiteral("0h "))) text = text.mid(3);
    return text;
}

QString DurationText2(qint32 lngSeconds, bool blnLong, bool blnRound) {
    return DurationText(lngSeconds, blnLong, blnRound);
}

QString EstimatedTimes(float sngPurgeSpeed, double dblTotalBytes2, double dblAdjustmentFactor,
                       const QString& strDrive) {
    // The heading shows the stored speed of the drive named by strDrive ('C' when empty), while
    // the rows use sngPurgeSpeed; EstimateBlock passes the same value for both.
    const QChar letter = strDrive.isEmpty() ? QLatin1Char('C') : strDrive.at(0).toUpper();
    const int index = letter.unicode() - u'A';
    const double measured = index >= 0 && index < 26 ? double(Main().sngDrivePurgeSpeed[size_t(index)])
                                                     : double(sngPurgeSpeed);
    QString text = QStringLiteral("Estimated purge times ") + QStringLiteral("for various numbers of overwrites") +
                   kCrLf + QStringLiteral("using a purge speed (as measured) of ") + TwoDecimals(measured) +
                   QStringLiteral(" MB/sec.") + kCrLf + QStringLiteral("and an adjustment factor of ") +
                   TwoDecimals(dblAdjustmentFactor) + QLatin1Char(':') + kCrLf;
    if (sngPurgeSpeed <= 0) return text + QStringLiteral("All less than") + QStringLiteral(" 20") +
                                   QStringLiteral(" seconds") + kCrLf;
    const double mb = dblTotalBytes2 / 1024 / 1024;
    bool any = false;
    // Twelve rows, for 2, 4, ... 24 overwrites.
    for (int k = 2; k <= 24; k += 2) {
        // Rounded once: where the files' own cost is most of it, the bytes
        // alone can round to nothing.
        const qint32 t2 = RoundSeconds(mb / double(sngPurgeSpeed) * k * dblAdjustmentFactor);
        if (t2 < 20) continue;
        QString duration;
        // Under 300 seconds, exact seconds are shown. From a day on, the time is rounded to whole
        // hours, halves to even: 91800 seconds are 25.5 hours, rounded to 26 and shown as "1 day
        // and 2 hours". In between, the minute-rounded form is used.
        if (t2 < 300) duration = DurationText(t2, true, false);
        else if (t2 >= 86400) duration = DurationText2(RoundSeconds(t2 / 3600.0) * 3600, true, false);
        else duration = DurationText2(t2, true, true);
        text += QString::number(k) + QStringLiteral(" overwrites: ") + duration + kCrLf;
        any = true;
    }
    if (!any) text += QStringLiteral("All less than") + QStringLiteral(" 20") + QStringLiteral(" seconds") + kCrLf;
    return text;
}

namespace {

double AdjustmentFactor(double totalBytes, qint64 files) {
    // Average file size in MB, with the file count taken as at least 1. For 100 MB in 10 files, m
    // is 10 and the factor is dblAF_A / 10^dblAF_B.
    const double m = totalBytes / double(std::max<qint64>(files, 1)) / 1048576.0;
    return Main().dblAF_A / std::pow(m, Main().dblAF_B);
}

// With the drive's cost per file measured, the factor is what the files'
// own cost adds to the time their bytes take.
double MeasuredFactor(double totalBytes, qint64 files, float speed, float secondsPerFile) {
    // Example: 100 MB at 10 MB/s is 10 s of bytes, and 200 files at 0.05 s each add 10 s, so the
    // factor is 2. A zero, negative or NaN byte time gives 1.
    const double byteSeconds = totalBytes / 1048576.0 / double(speed);
    if (!(byteSeconds > 0)) return 1;
    return 1 + double(std::max<qint64>(files, 0)) * double(secondsPerFile) / byteSeconds;
}

} // namespace

double EstimatedPurgeTime(double dblTotalBytes, qint64 lngNumFiles, float sngSpeed, qint16 intNumOverwrites,
                          float sngSecondsPerFile) {
    // A zero, negative or NaN speed gives -1, and negative counts and costs count as 0. For 100
    // MB, 200 files, 10 MB/s, 3 overwrites and 0.05 s per file, the result is 3 × (10 + 10) = 60
    // seconds.
    if (!(sngSpeed > 0)) return -1;
    return double(intNumOverwrites) * (dblTotalBytes / 1048576.0 / double(sngSpeed) +
                                       double(std::max<qint64>(lngNumFiles, 0)) * double(std::max(sngSecondsPerFile, 0.0f)));
}

qint32 EstimatedSeconds(double dblTotalBytes, qint64 lngNumFiles, float sngSpeed, qint16 intNumOverwrites,
                        float sngSecondsPerFile) {
    if (!(sngSpeed > 0)) return -1;
    if (sngSecondsPerFile > 0)
        return RoundSeconds(
            EstimatedPurgeTime(dblTotalBytes, lngNumFiles, sngSpeed, intNumOverwrites, sngSecondsPerFile));
    const double byteSeconds = dblTotalBytes / 1024 / 1024 / double(sngSpeed) * intNumOverwrites;
    const qint32 t = RoundSeconds(byteSeconds);
    // Under a minute the byte time stands unadjusted. From a minute on, the already rounded time
    // is scaled by AdjustmentFactor and rounded again.
    if (t < 60) return t;
    return RoundSeconds(double(t) * AdjustmentFactor(dblTotalBytes, lngNumFiles));
}

Estimate EstimateBlock(QChar driveLetter, double dblTotalBytes, qint64 lngNumFiles, const QString& strPurgeType,
                       qint16 intNumOverwrites) {
    Estimate out;
    const QChar letter = driveLetter.toUpper();
    const int index = letter.unicode() - u'A';
    // Letters outside A to Z get speed 0 and return early, so from here on index is in 0 to 25.
    const float v = index >= 0 && index < 26 ? Main().sngDrivePurgeSpeed[size_t(index)] : 0.0f;
    if (!(v > 0)) {
        out.text = QStringLiteral("For an estimate of the purge time ") + QStringLiteral("test the purge speed for Drive ") +
                   QString(letter) + QStringLiteral(" then relist.");
        return out;
    }
    const qint16 n = intNumOverwrites;
    out.text = QStringLiteral("Purge type: ") + strPurgeType + kCrLf;
    // With the drive's cost per file, the estimate is the files' cost and
    // their bytes' together; without it, the bytes' time and the factor of
    // the average file size.
    const float c = Main().sngDriveSecondsPerFile[size_t(index)];
    const bool perFile = c > 0;
    const qint32 t = perFile ? EstimatedSeconds(dblTotalBytes, lngNumFiles, v, n, c)
                             : RoundSeconds(dblTotalBytes / 1024 / 1024 / double(v) * n);
    if (t < 60) {
        out.text += QStringLiteral("Estimated purge time: ") + QStringLiteral("less than a minute.") + kCrLf;
        out.label = QStringLiteral("Less than a minute.");
        return out;
    }
    // With the per-file factor, each table row equals EstimatedPurgeTime for k overwrites: MB /
    // speed × k × (1 + files × cost / byte seconds) = k × (byte seconds + files × cost).
    const double f = perFile ? MeasuredFactor(dblTotalBytes, lngNumFiles, v, c) : AdjustmentFactor(dblTotalBytes, lngNumFiles);
    const qint32 t2 = EstimatedSeconds(dblTotalBytes, lngNumFiles, v, n, perFile ? c : 0.0f);
    const QString d = DurationText(t2, true, false);
    out.text += QStringLiteral("Estimated purge time: ") + d + QLatin1Char('.') + kCrLf + kCrLf;
    out.label = d;
    // Drives A and B get no table.
    if (letter >= QLatin1Char('C')) out.text += EstimatedTimes(v, dblTotalBytes, f, QString(letter));
    return out;
}

} // namespace TimeEstimates

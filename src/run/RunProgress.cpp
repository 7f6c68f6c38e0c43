/*
 * Computes how far a run is and how long it has left from totals set at the start and counts fed
 * in during the run. Start records the totals, the drive's measured speed and the engine's byte
 * counter. SetFilesDone is fed as files finish, and Done blends the file share with the byte
 * share. Percent, SecondsLeft and Text all derive from Done, so until Start is called they report
 * nothing.
 */
#include "run/RunProgress.h"

#include "app/MainState.h"
#include "platform/Platform.h"
#include "purge/FilePurge.h"
#include "speed/TimeEstimates.h"

#include <QLocale>
#include <algorithm>

void RunProgress::Start(qint64 totalFiles, double totalBytes, QChar drive, qint16 overwrites) {
    started_ = true;
    totalFiles_ = std::max<qint64>(totalFiles, 0);
    filesDone_ = 0;
    totalBytes_ = std::max(totalBytes, 0.0);
    // At least one overwrite, so the byte share in Done is never divided by zero overwrites.
    overwrites_ = std::max<qint16>(overwrites, 1);
    // Letters A to Z index the speed table. Any other character, an empty QChar included, gives no
    // speed, and SecondsLeft then falls back on the run's own rate.
    const int index = drive.toUpper().unicode() - u'A';
    speed_ = index >= 0 && index < 26 ? Main().sngDrivePurgeSpeed[size_t(index)] : 0.0f;
    // The byte share in Done counts from this value, so bytes the engine wrote before this run are
    // left out.
    writtenAtStart_ = FilePurge::BytesWritten();
    start_ = platform::current().now();
}

double RunProgress::Elapsed() const {
    return start_.isValid() ? double(start_.msecsTo(platform::current().now())) / 1000.0 : 0.0;
}

double RunProgress::Done() const {
    if (!started_) return 0;
    const double files = totalFiles_ > 0 ? std::min(1.0, double(filesDone_) / double(totalFiles_)) : 0.0;
    if (totalBytes_ <= 0) return files;
    // What the engine wrote, against all it is to write; the files done
    // hold it back where clusters round the bytes up.
    const double bytes =
        double(FilePurge::BytesWritten() - writtenAtStart_) / (totalBytes_ * double(overwrites_));
    // Stays below 1 until every counted file is done. For example, 10 of 10 files with bytes at
    // 0.9 gives 1.0, while 9 of 10 files with bytes at 1.02 gives 0.999.
    return std::clamp(std::max(bytes, files), 0.0, filesDone_ >= totalFiles_ ? 1.0 : 0.999);
}

int RunProgress::Percent() const { return int(Done() * 100.0); }

qint64 RunProgress::SecondsLeft() const {
    const double done = Done();
    if (!started_ || done >= 1.0) return started_ ? 0 : -1;
    const qint64 filesLeft = std::max<qint64>(totalFiles_ - filesDone_, 0);
    if (speed_ > 0 && totalBytes_ > 0)
        return TimeEstimates::EstimatedSeconds(totalBytes_ * (1.0 - done), filesLeft, speed_, overwrites_);
    const double elapsed = Elapsed();
    // Too early, or nothing done yet, gives -1. Otherwise the elapsed time is scaled by what
    // remains: 10 s at 0.25 done gives 10 × 0.75 / 0.25 = 30 s, rounded to the nearest second.
    if (elapsed < kOwnRateAfterSeconds || done <= 0) return -1;
    return qint64(elapsed * (1.0 - done) / done + 0.5);
}

QString RunProgress::Text() const {
    if (!started_) return {};
    const QLocale locale;
    // Shows the file in work, one past the done count, but never beyond the total. With no total
    // counted, it reads File 1.
    QString text = QStringLiteral("File ") + locale.toString(std::min(filesDone_ + 1, std::max<qint64>(totalFiles_, 1)));
    if (totalFiles_ > 0) text += QStringLiteral(" of ") + locale.toString(totalFiles_);
    text += QStringLiteral(", ") + QString::number(Percent()) + QStringLiteral("% done");
    const qint64 left = SecondsLeft();
    // Only a positive time is shown, and it is capped to the 32-bit range that DurationText takes.
    if (left > 0)
        text += QStringLiteral(", about ") +
                TimeEstimates::DurationText(qint32(std::min<qint64>(left, 0x7fffffff)), true, left >= 60) +
                QStringLiteral(" left");
    return text;
}

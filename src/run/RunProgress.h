#pragma once
// How far a run is and how long it has left, for the bar below the report
// and the folder purge's labels: the files done against the total counted
// before the run, the share of the bytes the engine has written of all it is
// to write, and the time left: from the drive's measured speed where there
// is one, else from the run's own rate once it has run a few seconds. Times
// come from the platform's clock, so tests can set it.

#include <QDateTime>
#include <QString>
#include <QtGlobal>

class RunProgress {
  public:
    // A run of totalFiles files of totalBytes bytes, each written overwrites
    // times, on the drive of the letter.
    void Start(qint64 totalFiles, double totalBytes, QChar drive, qint16 overwrites);
    void Stop() { started_ = false; }
    bool Started() const { return started_; }
    // Files done so far: purged or passed over.
    void SetFilesDone(qint64 files) { filesDone_ = files; }
    // 0 to 100.
    int Percent() const;
    // "File 12 of 1,464, 35% done, about 2 minutes left"; the time where it
    // can be told.
    QString Text() const;
    // Seconds left, or -1 while it cannot be told.
    qint64 SecondsLeft() const;

    // Seconds a run goes before its own rate is taken for the time left.
    static constexpr double kOwnRateAfterSeconds = 3.0;

  private:
    double Done() const; // 0 to 1
    double Elapsed() const;

    bool started_ = false;
    qint64 totalFiles_ = 0;
    qint64 filesDone_ = 0;
    double totalBytes_ = 0;
    qint16 overwrites_ = 1;
    float speed_ = 0; // MB/s for one overwrite; 0: not measured
    qint64 writtenAtStart_ = 0;
    QDateTime start_;
};

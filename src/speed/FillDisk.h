#pragma once
// The dummy files of the purge speed test: made in a fresh folder of the
// drive, purged with the current type of purge, and removed.

#include <QString>
#include <QtGlobal>

namespace FillDisk {

// One test run's state.
struct DummyState {
    QString strDummyDrive;  // "C:"
    qint16 intDummyFileCount = 0;
    QString strDummyFolder; // drive path ending without "\"; empty when it cannot be made
    QString strDummyFile;
    qint64 lngDummyBytes = 0;
    bool blnDummyFilesCreated = false;
    // The dummy files made beside the larger one, which measures what a byte
    // costs where the small ones measure mostly what a file costs.
    qint16 intDummyFilesMade = 0;
    qint64 lngLargeDummyBytes = 0; // 0: none was made (too little room)
    // The clock (seconds since midnight) when the small files were purged,
    // and when the larger one was.
    double dblNamesHidden = 0; // the folder's per-folder work done, the files' begins
    double dblSmallFilesDone = 0;
    double dblLargeFileDone = 0;
};
DummyState& Dummy();

// The size of the larger dummy file for a drive with this much free space
// and this cluster size: at most 32 MiB and a quarter of the free space, in
// whole clusters; 0 when that is less than 1 MiB.
qint64 LargeDummySize(double freeBytes, qint32 clusterSize);

// What one run measured, per overwrite: the bytes a second (MB/s) and the
// seconds each file adds. From the small files purged in smallSeconds and
// the larger one in largeSeconds; without the larger one the small files
// give the speed alone, with no cost per file.
struct RunFigures {
    float sngSpeed = 0;
    float sngSecondsPerFile = 0;
};
RunFigures MeasuredFigures(qint16 intNumOverwrites, qint64 lngSmallFiles, double dblSmallBytes, double dblSmallSeconds,
                           double dblLargeBytes, double dblLargeSeconds);

// 1 on a floppy drive; else 5 below 5 GB total, 10 below 50 GB, 20 beyond.
qint16 DummyFileCount(QChar letter, double totalBytes);

// The folder the dummy folder goes into: the drive's root when it can be
// written there, else the user's home folder or the temporary folder for
// long-lived files, each only when it lies on that drive's file system.
// Empty when none can be written.
QString DummyParentFolder(QChar letter);

// Makes the dummy files (strDummyDrive and intDummyFileCount set), their
// data written and flushed, and the larger one where there is room. Shows
// the error message when they cannot be made.
void CreateDummyFiles();
// Purges every dummy file with the current purge type and all its passes,
// as a walk purges a folder (names hidden together, then each file through
// the one routine), the small ones first; then removes them and their
// folder. False when a purge failed.
bool PurgeDummyFiles(qint16 intPurgeType, qint16 intNumberOfPasses);
// Deletes the dummy files of the folder, then the folder; errors ignored.
void RemoveDummyFiles(const QString& strFolder);

// The drive's mean over every successful run since the program started;
// with a cost per file (>= 0) its mean is kept beside it.
float AddSpeedMeasurement(const QString& strDrive, float sngRunSpeed, float sngRunSecondsPerFile = -1);

} // namespace FillDisk

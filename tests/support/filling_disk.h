#pragma once

#include <QString>

#include <atomic>

// A disk that fills at a moment the test chooses: while it exists, every SQLite file opened in the
// process goes through it, and once `fill` names the end of a file's name (".lookup-wal", say),
// each later write to such a file fails as a full disk does ("database or disk is full"); a
// shared-memory file (".sqlite-shm") that must grow fails as the real system's does, with
// SQLITE_IOERR_SHMSIZE. Files
// opened before it existed are not seen; connections opened through it must be closed before it
// ends. One at a time.
class FillingDisk {
public:
    FillingDisk();
    ~FillingDisk();
    FillingDisk(const FillingDisk&) = delete;
    FillingDisk& operator=(const FillingDisk&) = delete;

    // From now on, writes to files whose name ends with `nameEnd` fail; an empty text ends that.
    void fill(const QString& nameEnd);
    void makeRoom() { fill(QString()); }
    // How many writes failed since the disk was made.
    int refusedWrites() const { return refused_; }

private:
    std::atomic<int> refused_{0};
};

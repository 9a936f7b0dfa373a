#pragma once

#include <QString>

// Room on a disk held back by a file of real bytes until `release` (or the end of the object)
// gives it back. Writes that must not fail for want of space after a point of no return take the
// room before that point and free it right after: a disk too full for them refuses the whole change
// while it can still be refused.
class SpaceReserve {
public:
    // Takes `bytes` at `path`; a disk without that room throws DiskFullException, a folder that
    // cannot take the file FolderNotWritableException, and nothing is left behind.
    SpaceReserve(QString path, qint64 bytes);
    ~SpaceReserve();
    SpaceReserve(const SpaceReserve&) = delete;
    SpaceReserve& operator=(const SpaceReserve&) = delete;

    void release();

private:
    QString path_;
    bool held_ = false;
};

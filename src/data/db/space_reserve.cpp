/*
 * Keeps disk room by filling a file with zero bytes chunk by chunk, and gives it back by deleting
 * that file.
 */
#include "data/db/space_reserve.h"

#include "data/db/sql/system_errors.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

SpaceReserve::SpaceReserve(QString path, qint64 bytes) : path_(std::move(path)) {
    QFile file(path_);
    // NewOnly refuses a path that already exists, so no other file is overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) throw FolderNotWritableException(QFileInfo(path_).absolutePath());
    // Set only once the file is this object's own, so release never deletes a file it did not
    // create.
    held_ = true;
    // Written, not merely sized: a file only sized holds no blocks and keeps no room.
    const QByteArray chunk(64 * 1024, '\0');
    for (qint64 written = 0; written < bytes;) {
        // The last step may be shorter: 100000 bytes are written as 65536 and then 34464.
        const qint64 step = std::min<qint64>(chunk.size(), bytes - written);
        if (file.write(chunk.constData(), step) != step || !file.flush()) {
            file.close();
            // The destructor does not run when a constructor throws, so the partial file is
            // removed here.
            release();
            throw DiskFullException(QStringLiteral("No room on the disk for ") + path_);
        }
        written += step;
    }
}

SpaceReserve::~SpaceReserve() { release(); }

void SpaceReserve::release() {
    if (!held_) return;
    // Cleared first, so a second call, such as the destructor's, does nothing.
    held_ = false;
    QFile::remove(path_);
}

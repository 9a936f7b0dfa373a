#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

// A real file system of a few MiB (tmpfs) mounted at a folder of the test's own, where the disk
// runs out as a user's does. Mounting needs root; where it cannot be mounted, `isMounted` is false
// and the test says it was skipped. `leaveFree` fills it with a file of real bytes so that exactly
// that much room is left.
class SmallDisk {
public:
    SmallDisk(QString mountPoint, qint64 bytes) : mountPoint_(std::move(mountPoint)) {
        QDir().mkpath(mountPoint_);
        const QByteArray options = "size=" + QByteArray::number(bytes);
        mounted_ = ::geteuid() == 0 &&
                   ::mount("tmpfs", QFile::encodeName(mountPoint_).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(QFile::encodeName(mountPoint_).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool isMounted() const { return mounted_; }
    const QString& path() const { return mountPoint_; }

    qint64 freeBytes() const {
        struct statvfs info {};
        if (::statvfs(QFile::encodeName(mountPoint_).constData(), &info) != 0) return -1;
        return static_cast<qint64>(info.f_bavail) * static_cast<qint64>(info.f_frsize);
    }

    // Fills the disk until `bytes` are left, to the disk's block.
    void leaveFree(qint64 bytes) {
        const QString filler = QDir(mountPoint_).filePath(QStringLiteral("filler"));
        QFile::remove(filler);
        QFile file(filler);
        if (!file.open(QIODevice::WriteOnly)) return;
        const qint64 toWrite = freeBytes() - bytes;
        const QByteArray chunk(4096, '\x5a');
        for (qint64 written = 0; written + chunk.size() <= toWrite; written += chunk.size()) {
            if (file.write(chunk) != chunk.size()) break;
        }
    }
    void giveBackRoom() { QFile::remove(QDir(mountPoint_).filePath(QStringLiteral("filler"))); }

private:
    QString mountPoint_;
    bool mounted_ = false;
};

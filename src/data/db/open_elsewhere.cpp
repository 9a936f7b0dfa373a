#include "data/db/open_elsewhere.h"

#include <QFile>
#include <QStringList>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace {

// SQLite's layout of the shared-memory file: eight lock bytes from offset 120, then the byte every
// open connection holds a shared lock on.
constexpr qint64 kOpenConnectionsByte = 120 + 8;

}  // namespace

// The system's table of file locks is read rather than asked through a descriptor of the file:
// closing any descriptor of a file drops every lock this process holds on it, SQLite's included.
bool isOpenInAnotherProgram(const QString& databasePath) {
#ifdef Q_OS_LINUX
    struct stat shm {};
    if (::stat(QFile::encodeName(databasePath + QStringLiteral("-shm")).constData(), &shm) != 0) return false;
    const QString file = QStringLiteral("%1:%2:%3")
                             .arg(major(shm.st_dev), 2, 16, QLatin1Char('0'))
                             .arg(minor(shm.st_dev), 2, 16, QLatin1Char('0'))
                             .arg(static_cast<qulonglong>(shm.st_ino));
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly)) return false;
    const qint64 self = ::getpid();
    // A line: "1: POSIX  ADVISORY  READ 4242 fd:01:131075 128 128"; a waiting lock has "->" first.
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QStringList fields = QString::fromLatin1(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() < 8 || fields.at(1) == QLatin1String("->") || fields.at(5) != file) continue;
        const qint64 owner = fields.at(4).toLongLong();
        const qint64 start = fields.at(6).toLongLong();
        const QString& end = fields.at(7);
        const bool covers = start <= kOpenConnectionsByte && (end == QLatin1String("EOF") || end.toLongLong() >= kOpenConnectionsByte);
        if (covers && owner != self) return true;
    }
    return false;
#else
    Q_UNUSED(databasePath);
    return false;
#endif
}

CompanyFileInUseException::CompanyFileInUseException(const QString& fileName)
    : std::runtime_error(("The company file is open in another program: " + fileName).toStdString()) {}

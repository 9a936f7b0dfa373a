/*
 * Settles with an operating-system lock which copy is the first on a data folder, and carries a
 * request between copies over a local socket. The constructor tries the lock and, when it holds
 * it, starts the server; a later copy sends the fixed request, which the first turns into the
 * comeForwardRequested signal. The lock alone decides who is first: if the server cannot start,
 * the first copy still runs and merely cannot be called forward.
 */
#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

// The canonical path resolves links and "..", so different paths to one existing folder give the
// same key. It is empty for a folder that does not exist, and then the absolute path serves.
QString folderKey(const QString& dataFolder) {
    const QString canonical = QFileInfo(dataFolder).canonicalFilePath();
    return canonical.isEmpty() ? QDir(dataFolder).absolutePath() : canonical;
}

}  // namespace

SingleInstance::SingleInstance(const QString& dataFolder, QObject* parent)
    : QObject(parent), serverName_(serverName(dataFolder)) {
    // The folder has to exist before a lock file can be created in it.
    QDir().mkpath(dataFolder);
    const QString path = lockFilePath(dataFolder);
#ifdef _WIN32
    // Full sharing lets a later copy open the same file and get as far as the lock test; without
    // it the open itself would fail and that copy would count as first.
    HANDLE file = CreateFileW(reinterpret_cast<LPCWSTR>(path.utf16()), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_HIDDEN, nullptr);
    // A folder where no lock file can be made cannot hold the books either: nothing is refused here.
    if (file == INVALID_HANDLE_VALUE) {
        isFirst_ = true;
        return;
    }
    // The zeroed offset places the lock on the first byte. Windows allows locking beyond the end
    // of a file, so an empty file will do.
    OVERLAPPED whole{};
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
        lockHandle_ = file;
        isFirst_ = true;
    } else {
        CloseHandle(file);
    }
#else
    // O_CLOEXEC keeps a program started from this one from inheriting the descriptor, which would
    // hold the lock after this copy has ended.
    lockFd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd_ < 0) {
        isFirst_ = true;
        return;
    }
    // LOCK_NB returns at once instead of waiting for the other copy to end. On failure errno is
    // read before the close, which could overwrite it.
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) == 0) {
        isFirst_ = true;
    } else {
        // Held by another copy (EWOULDBLOCK); any other failure refuses nothing.
        isFirst_ = errno != EWOULDBLOCK;
        ::close(lockFd_);
        lockFd_ = -1;
    }
#endif
    // Not reached when the lock file could not be opened: such a copy counts as first but has no
    // server.
    if (isFirst_) listen();
}

SingleInstance::~SingleInstance() {
    if (server_) server_->close();
#ifdef _WIN32
    if (lockHandle_) CloseHandle(static_cast<HANDLE>(lockHandle_));
#else
    // The file stays: removing it would let a copy starting now lock a file nobody else sees.
    if (lockFd_ >= 0) ::close(lockFd_);
#endif
}

QString SingleInstance::lockFilePath(const QString& dataFolder) { return QDir(dataFolder).filePath(QStringLiteral(".kelvaro.lock")); }

// The digest has 64 hexadecimal digits, of which 24 are kept, giving a name of 32 characters. Unix
// limits the length of socket paths, so the folder's own path could not be used.
QString SingleInstance::serverName(const QString& dataFolder) {
    const QByteArray digest = QCryptographicHash::hash(folderKey(dataFolder).toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("kelvaro-") + QString::fromLatin1(digest.toHex().left(24));
}

QByteArray SingleInstance::comeForwardRequest() { return QByteArrayLiteral("kelvaro:come-forward\n"); }

void SingleInstance::listen() {
    server_ = new QLocalServer(this);
    // Only the same user may connect. The option takes effect when listening starts, so it is set
    // before.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // The lock is ours, so a socket of that name is one a crashed copy left behind.
    QLocalServer::removeServer(serverName_);
    if (!server_->listen(serverName_)) return;
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                const QByteArray expected = comeForwardRequest();
                // The bytes may come in pieces: with 10 of the 21 here, it waits for the next
                // readyRead.
                if (socket->bytesAvailable() < expected.size()) return;
                // Nothing else is ever read from the socket: the fixed request or nothing.
                const bool isRequest = socket->read(expected.size()) == expected;
                // One request per connection. The socket is still emitting its signal, so it is
                // deleted later, not here.
                socket->abort();
                socket->deleteLater();
                if (isRequest) emit comeForwardRequested();
            });
        }
    });
}

// Uses the blocking waits, so it works before the event loop runs. The timeout applies to
// connecting and again to writing, so the default can take about 4 seconds. True means the request
// was sent, not that the window moved.
bool SingleInstance::askFirstToComeForward(int timeoutMs) const {
    if (isFirst_) return false;
    QLocalSocket socket;
    socket.connectToServer(serverName_);
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(comeForwardRequest());
    const bool sent = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return sent;
}

QString alreadyOpenSentence(AppLanguage language, bool broughtForward) {
    if (language == AppLanguage::english) {
        return broughtForward ? QStringLiteral("Kelvaro is already open on these books, so it was not opened a second time. Its window has been brought forward.")
                              : QStringLiteral("Kelvaro is already open on these books, so it was not opened a second time. Switch to its window to go on.");
    }
    return broughtForward ? QStringLiteral("كلفارو مفتوح بالفعل على هذه الدفاتر، فلم يُفتح مرة ثانية. وقد أُحضرت نافذته إلى الواجهة.")
                          : QStringLiteral("كلفارو مفتوح بالفعل على هذه الدفاتر، فلم يُفتح مرة ثانية. انتقل إلى نافذته لتتابع.");
}

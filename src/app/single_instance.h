#pragma once

#include "core/localization/app_language.h"

#include <QObject>
#include <QString>

class QLocalServer;

// One copy of the program per set of books. The first copy started on a data folder holds an
// operating-system lock on a file in it for as long as it runs (the system lets go of it when the
// process ends, however it ends, so a file left by a crash blocks nobody) and listens on a local
// socket named after the folder. A later copy finds the lock taken, asks the first over that socket
// to bring its window forward, and goes no further.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(const QString& dataFolder, QObject* parent = nullptr);
    ~SingleInstance() override;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Whether this copy holds the books' lock.
    bool isFirst() const { return isFirst_; }
    // From a later copy: asks the first to come forward; whether it was reached.
    bool askFirstToComeForward(int timeoutMs = 2000) const;

    static QString lockFilePath(const QString& dataFolder);
    // Derived from the folder alone, so two sets of books never share one.
    static QString serverName(const QString& dataFolder);
    // The only bytes the first copy answers to.
    static QByteArray comeForwardRequest();

signals:
    // A later copy was started on the same books.
    void comeForwardRequested();

private:
    void listen();

    bool isFirst_ = false;
    QString serverName_;
    QLocalServer* server_ = nullptr;
#ifdef _WIN32
    void* lockHandle_ = nullptr;
#else
    int lockFd_ = -1;
#endif
};

// What a later copy says before it ends: the books are already open in the first, whose window
// was brought forward when `broughtForward`.
QString alreadyOpenSentence(AppLanguage language, bool broughtForward);

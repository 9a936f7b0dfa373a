#pragma once

#include "data/updates/update_check_result.h"
#include "data/updates/update_site.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

struct UpdateCheckOptions {
    UpdateSite site = UpdateSite::builtIn();
    // Covers the whole check, from the request to the last byte of the answer.
    std::chrono::milliseconds timeLimit = std::chrono::seconds(10);
    // Authorities trusted besides the system's, as PEM texts (a test's own authority).
    QList<QByteArray> extraCaCertificatesPem;
};

// Asks the update site which version is the latest published one and compares it with the
// program's own. Runs on the event loop of the thread that made it; one check at a time.
//
// Only https is spoken, with the certificate and the host name verified (more authorities may be
// trusted, never a switch that turns the check off). A redirect is followed only to https on the
// same host and port, at most five times; any other redirect makes the answer unreadable. The
// answer is read as it arrives, after any decompression, and abandoned as unreadable once it
// passes `maxAnswerBytes`.
class UpdateChecker : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype maxAnswerBytes = 16384;
    static constexpr int maxRedirects = 5;

    using Done = std::function<void(const UpdateCheckResult&)>;

    UpdateChecker(QString ownVersion, UpdateCheckOptions options, QObject* parent = nullptr);
    // Abandons a check still running; its `done` is then never called.
    ~UpdateChecker() override;
    UpdateChecker(const UpdateChecker&) = delete;
    UpdateChecker& operator=(const UpdateChecker&) = delete;

    // Starts a check; `done` is called once with its result, later, from the event loop. Network
    // and content failures are results, never exceptions. Throws std::logic_error while a check
    // runs.
    void check(Done done);
    bool isChecking() const { return static_cast<bool>(done_); }

    // The published version against the program's own: negative, zero or positive.
    int compareVersions(const QString& published) const;

    const UpdateCheckOptions& options() const { return options_; }

private:
    void request(const QUrl& address);
    void onReadyRead();
    void onFinished();
    void finish(const UpdateCheckResult& result);
    void closeClient();

    QString ownVersion_;
    UpdateCheckOptions options_;
    // A client per check, closed at its end on every path.
    std::unique_ptr<QNetworkAccessManager> client_;
    QPointer<QNetworkReply> reply_;
    QTimer timeLimit_;
    QByteArray answer_;
    int redirects_ = 0;
    Done done_;
};

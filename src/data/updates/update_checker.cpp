#include "data/updates/update_checker.h"

#include "data/updates/update_version.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <stdexcept>

namespace {

bool sameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(443) == b.port(443);
}

const UpdateCheckResult kNotReached = UpdateCheckFailed{UpdateCheckFailure::notReached};
const UpdateCheckResult kUnreadable = UpdateCheckFailed{UpdateCheckFailure::unreadable};

}  // namespace

UpdateChecker::UpdateChecker(QString ownVersion, UpdateCheckOptions options, QObject* parent)
    : QObject(parent), ownVersion_(std::move(ownVersion)), options_(std::move(options)) {
    timeLimit_.setSingleShot(true);
    // A coarse timer may fire up to a twentieth early: the site gets its full time.
    timeLimit_.setTimerType(Qt::PreciseTimer);
    connect(&timeLimit_, &QTimer::timeout, this, [this] { finish(kNotReached); });
}

UpdateChecker::~UpdateChecker() { closeClient(); }

int UpdateChecker::compareVersions(const QString& published) const { return compareVersionTexts(published, ownVersion_); }

void UpdateChecker::check(Done done) {
    if (isChecking()) throw std::logic_error("An update check is already running");
    if (!done) throw std::invalid_argument("An update check needs someone to tell");
    done_ = std::move(done);
    redirects_ = 0;
    client_ = std::make_unique<QNetworkAccessManager>();
    timeLimit_.start(options_.timeLimit);
    request(options_.site.latestAddress());
}

void UpdateChecker::request(const QUrl& address) {
    answer_.clear();
    QNetworkRequest request(address);
    // Redirects are judged here, one by one, instead of by the client's policy.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Accept", "application/json");
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    for (const QByteArray& pem : options_.extraCaCertificatesPem) tls.addCaCertificates(QSslCertificate::fromData(pem, QSsl::Pem));
    request.setSslConfiguration(tls);
    reply_ = client_->get(request);
    connect(reply_, &QNetworkReply::readyRead, this, &UpdateChecker::onReadyRead);
    connect(reply_, &QNetworkReply::finished, this, &UpdateChecker::onFinished);
}

void UpdateChecker::onReadyRead() {
    // What arrives here is already decompressed, so the limit holds for what would be parsed. One
    // byte past the limit is enough to know; the rest is never taken in.
    answer_ += reply_->read(maxAnswerBytes + 1 - answer_.size());
    if (answer_.size() > maxAnswerBytes) finish(kUnreadable);
}

void UpdateChecker::onFinished() {
    QNetworkReply* reply = reply_;
    answer_ += reply->read(maxAnswerBytes + 1 - answer_.size());
    if (answer_.size() > maxAnswerBytes) return finish(kUnreadable);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) return finish(kNotReached);
    const int code = status.toInt();
    // An answer of another status carries an error of its own; after a 200 an error means the
    // answer broke off on the way (the connection dropped, the compressed data was corrupt).
    if (code == 200 && reply->error() != QNetworkReply::NoError) return finish(kNotReached);
    if (code >= 300 && code < 400) {
        const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        const QUrl target = reply->url().resolved(location);
        if (location.isEmpty() || !target.isValid() || !sameOrigin(target, options_.site.latestAddress()) ||
            !target.userInfo().isEmpty() || ++redirects_ > maxRedirects) {
            return finish(kUnreadable);
        }
        reply->disconnect(this);
        reply->deleteLater();
        request(target);
        return;
    }
    if (code != 200) return finish(kUnreadable);
    const std::optional<QString> version = publishedVersionOf(answer_);
    if (!version) return finish(kUnreadable);
    if (compareVersions(*version) > 0) return finish(UpdateAvailable{*version});
    finish(UpToDate{});
}

void UpdateChecker::finish(const UpdateCheckResult& result) {
    closeClient();
    // Taken out first: whoever is told may start the next check.
    const Done done = std::exchange(done_, {});
    if (done) done(result);
}

void UpdateChecker::closeClient() {
    timeLimit_.stop();
    answer_.clear();
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
    }
    reply_ = nullptr;
    // Later, not now: this may run inside one of the reply's own signals.
    if (client_) client_.release()->deleteLater();
}

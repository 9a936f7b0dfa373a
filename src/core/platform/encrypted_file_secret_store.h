#pragma once

#include "core/platform/secret_store.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// The scrypt cost: N = 2^log2N, block size r, parallelism p. The default costs about 128 MiB and a
// fraction of a second once per run; tests pass a cheaper one.
struct ScryptWorkFactor {
    int log2N = 17;
    int r = 8;
    int p = 1;
};

// Secrets in one file readable and writable by the user alone, encrypted with AES-256-GCM under a
// key derived by scrypt from a passphrase the user enters once per run. Used where no keyring
// service answers.
//
// The file: a header (magic, format version, scrypt work factor, random salt and a check value
// that tells a wrong passphrase from a damaged file), then a fresh random nonce for every write,
// the encrypted JSON object of all entries and the tag; the header is authenticated with them.
// Every write replaces the whole file atomically (temporary file, fsync, rename), under a lock
// that other runs of the program respect, so a crash or a second window leaves the old or the
// new contents, never a mix. A wrong passphrase, a refused prompt or a damaged file fail the call
// and change nothing.
class EncryptedFileSecretStore : public SecretStore {
public:
    // Asks the user for the passphrase; `creating` says no file exists yet, so the passphrase
    // given now will lock it. None when the user declined.
    using PassphrasePrompt = std::function<std::optional<QString>(bool creating)>;

    using WorkFactor = ScryptWorkFactor;

    EncryptedFileSecretStore(QString filePath, PassphrasePrompt prompt, WorkFactor workFactor = {});
    ~EncryptedFileSecretStore() override;

    // The name of the file inside the application-support folder.
    static QString fileName();

    std::optional<QString> read(const QString& key) override;
    void write(const QString& key, const QString& value) override;
    void remove(const QString& key) override;

    const QString& filePath() const { return filePath_; }
    // Called once the new contents are safely in the temporary file, just before it replaces
    // the old one; tests use it to play a write cut off at that moment.
    void setBeforeReplace(std::function<void()> hook) { beforeReplace_ = std::move(hook); }

private:
    struct Header;
    struct Key;

    QMap<QString, QString> load();
    void save(const QMap<QString, QString>& entries);
    const Key& keyFor(const Header& header);

    QString filePath_;
    PassphrasePrompt prompt_;
    WorkFactor workFactor_;
    std::function<void()> beforeReplace_;
    std::unique_ptr<Key> key_;
    std::mutex mutex_;
};

#pragma once

#include "core/platform/secure_store.h"
#include "core/platform/user_folders.h"

#include <mutex>

// The store as one small JSON file in the user's application-support folder, readable and
// writable by the user alone. Every write replaces the whole file atomically, so a crash leaves
// either the old or the new contents. It holds interface preferences only: the file is not
// encrypted, so secrets must never be written to it.
class FileSecureStore : public SecureStore {
public:
    explicit FileSecureStore(const UserFolders& folders);

    // The name of the one file the store keeps its entries in, inside the application-support folder.
    static QString dataFileName();

    const QString& filePath() const { return filePath_; }

    std::optional<QString> read(const QString& key) override;
    void write(const QString& key, const QString& value) override;
    void remove(const QString& key) override;
    QMap<QString, QString> readAll() override;

private:
    QMap<QString, QString> load() const;
    // As `load`, but a damaged file counts as empty: it is about to be replaced.
    QMap<QString, QString> loadForUpdate() const;
    void save(const QMap<QString, QString>& entries) const;

    QString filePath_;
    std::mutex mutex_;
};

/*
 * Keeps string entries in a plain JSON file that is read anew on each call, so no copy is held
 * between calls. write and remove load the map, change it and have save replace the file, all
 * under mutex_, so two threads sharing the object cannot lose each other's change. Damage is
 * treated in two ways: read and readAll throw, while write and remove go on from an empty map.
 */
#include "core/platform/file_secure_store.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <stdexcept>

namespace {

constexpr auto kFileName = "kelvaro_store.json";
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerOnlyFolder = kOwnerOnly | QFileDevice::ExeOwner;

[[noreturn]] void fail(const QString& what) { throw std::runtime_error(what.toStdString()); }

}  // namespace

QString FileSecureStore::dataFileName() { return QLatin1String(kFileName); }

FileSecureStore::FileSecureStore(const UserFolders& folders)
    : filePath_(QDir(folders.applicationSupport).filePath(QLatin1String(kFileName))) {}

// A missing file and a missing key both give nullopt; a file that cannot be parsed throws.
std::optional<QString> FileSecureStore::read(const QString& key) {
    std::lock_guard lock(mutex_);
    const QMap<QString, QString> entries = load();
    const auto it = entries.constFind(key);
    if (it == entries.constEnd()) return std::nullopt;
    return *it;
}

void FileSecureStore::write(const QString& key, const QString& value) {
    std::lock_guard lock(mutex_);
    QMap<QString, QString> entries = loadForUpdate();
    entries.insert(key, value);
    save(entries);
}

void FileSecureStore::remove(const QString& key) {
    std::lock_guard lock(mutex_);
    QMap<QString, QString> entries = loadForUpdate();
    // After damage the map is empty, so remove finds no key and returns here. The damaged file
    // stays until the next write replaces it.
    if (entries.remove(key) == 0) return;
    save(entries);
}

QMap<QString, QString> FileSecureStore::readAll() {
    std::lock_guard lock(mutex_);
    return load();
}

QMap<QString, QString> FileSecureStore::load() const {
    QFile file(filePath_);
    if (!file.exists()) return {};
    if (!file.open(QIODevice::ReadOnly)) fail(QStringLiteral("Cannot read %1: %2").arg(filePath_, file.errorString()));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        fail(QStringLiteral("%1 is damaged: %2").arg(filePath_, error.errorString()));
    }
    QMap<QString, QString> entries;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Values that are not strings are skipped, so the next save leaves them out of the file.
        if (it.value().isString()) entries.insert(it.key(), it.value().toString());
    }
    return entries;
}

QMap<QString, QString> FileSecureStore::loadForUpdate() const {
    try {
        return load();
    } catch (const std::runtime_error& e) {
        // What a damaged file held cannot be read any more; writing afresh lets the next run
        // find the user's choice instead of failing on the same damage for ever.
        qDebug().noquote() << e.what() << "- starting the store afresh";
        return {};
    }
}

void FileSecureStore::save(const QMap<QString, QString>& entries) const {
    const QString folder = QFileInfo(filePath_).absolutePath();
    // Permissions are narrowed only on a folder created here; an existing one keeps its own.
    if (!QDir(folder).exists()) {
        if (!QDir().mkpath(folder)) fail(QStringLiteral("Cannot create %1").arg(folder));
        QFile::setPermissions(folder, kOwnerOnlyFolder);
    }
    QJsonObject object;
    for (auto it = entries.begin(); it != entries.end(); ++it) object.insert(it.key(), it.value());
    // QSaveFile writes to a temporary file, and the old contents stay until commit renames it into
    // place.
    QSaveFile file(filePath_);
    if (!file.open(QIODevice::WriteOnly)) fail(QStringLiteral("Cannot write %1: %2").arg(filePath_, file.errorString()));
    // The temporary file gets the final permissions before any byte is written to it.
    file.setPermissions(kOwnerOnly);
    // The result needs no check here: QSaveFile remembers a write error, and commit then returns
    // false and leaves the old file alone.
    file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
    if (!file.commit()) fail(QStringLiteral("Cannot write %1: %2").arg(filePath_, file.errorString()));
}

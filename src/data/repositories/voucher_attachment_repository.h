#pragma once

#include "data/db/app_database.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class AccessGuard;
class TableWatch;

// Files kept with a voucher (a scanned bill, a receipt, a contract), stored inside the company
// file. Storing and deleting pass the access guard and leave an audit row in the same transaction.
class VoucherAttachmentRepository {
public:
    static constexpr std::int64_t kMaxBytes = 10 * 1048576;

    // Without a guard nobody's permission is tested and no audit row is written.
    explicit VoucherAttachmentRepository(AppDatabase& db, const AccessGuard* guard = nullptr) : db_(db), guard_(guard) {}

    // Stores the bytes under the file's base name (any folder part, with either separator, is
    // dropped) and gives the new row's id. Refuses an empty file and one over 10 MB. With a guard,
    // only the signed-in operator may attach, and in their own name.
    std::int64_t attach(const QByteArray& bytes, const QString& fileName, std::int64_t operatorId, std::int64_t voucherId);

    // Attaches a file from disk; its size is checked before a byte of it is read.
    std::int64_t attachFile(const QString& filePath, std::int64_t operatorId, std::int64_t voucherId);

    // The voucher's files, oldest first, delivered to `onResult` on the thread of `context` now
    // and after every change.
    TableWatch* watchFor(std::int64_t voucherId, QObject* context, std::function<void(std::vector<VoucherAttachment>)> onResult);
    std::vector<VoucherAttachment> attachmentsOf(std::int64_t voucherId);

    // Deletes one attachment; an id that does not exist deletes and records nothing.
    void remove(std::int64_t id);

    // The stored bytes of one attachment; a missing id fails with MissingRowException.
    QByteArray bytesFor(std::int64_t id);

    // The last part of a path, after the last "/" or "\".
    static QString baseName(const QString& fileName);

private:
    void refuseSize(std::int64_t size) const;
    std::int64_t store(const QByteArray& bytes, const QString& fileName, std::int64_t operatorId, std::int64_t voucherId);
    void requireActing(std::int64_t operatorId) const;

    AppDatabase& db_;
    const AccessGuard* guard_;
};

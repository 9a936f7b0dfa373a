/*
 * Keeps files as rows of the voucher_attachments table, with the operator tested before a write
 * and an audit record made after it when a guard is set. Bytes from memory and files from disk
 * pass the operator test, then the size test, and meet in store(), which inserts the row and its
 * record in one transaction. Removal reads the row's details before deleting it. Reading back
 * gives a voucher's list, a watch that reruns that list, or the bytes of one row.
 */
#include "data/repositories/voucher_attachment_repository.h"

#include "data/db/sql/table_watch.h"
#include "data/rbac/access_guard.h"
#include "data/refusal/refused_argument.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QString kMimeType = QStringLiteral("application/octet-stream");

// The size in MB with one decimal, an exact half rounded up: 10,747,904 bytes are 10.25 MB, "10.3".
QString megabytesText(std::int64_t bytes) {
    // Adding half the divisor before the integer division rounds to the nearest tenth: 11,534,336
    // bytes give 110 tenths, shown as "11.0".
    const std::int64_t tenths = (bytes * 20 + 1048576) / 2097152;
    return QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10);
}

// Attach and delete records share this shape, so both can be read the same way.
Json detailsOf(std::int64_t voucherId, const QString& fileName, std::int64_t size) {
    Json details = Json::object();
    details["voucherId"] = voucherId;
    details["fileName"] = JsonText::text(fileName);
    details["fileSizeBytes"] = size;
    return details;
}

}  // namespace

QString VoucherAttachmentRepository::baseName(const QString& fileName) {
    // lastIndexOf gives -1 for a separator that is absent, so a plain name is cut at 0 and kept
    // whole. In "C:\bills/jan.pdf" the later separator is at 8, which leaves "jan.pdf".
    const qsizetype cut = std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
    return fileName.mid(cut + 1);
}

void VoucherAttachmentRepository::requireActing(std::int64_t operatorId) const {
    if (guard_) guard_->requireActing(operatorId, OperatorPermissions::canEditMasterData, GuardedAction::attachFiles);
}

void VoucherAttachmentRepository::refuseSize(std::int64_t size) const {
    if (size == 0) throw RefusedArgument(QStringLiteral("Cannot attach an empty file"), RefusalReason::attachmentEmpty);
    // The limit itself is allowed: 10,485,760 bytes pass and 10,485,761 are refused.
    if (size > kMaxBytes) {
        const QString megabytes = megabytesText(size);
        throw RefusedArgument(QStringLiteral("This file is %1 MB and attachments are limited to 10 MB").arg(megabytes),
                              RefusalReason::attachmentTooLarge, {megabytes, QStringLiteral("10")});
    }
}

std::int64_t VoucherAttachmentRepository::attach(const QByteArray& bytes, const QString& fileName, std::int64_t operatorId,
                                                 std::int64_t voucherId) {
    requireActing(operatorId);
    refuseSize(bytes.size());
    return store(bytes, fileName, operatorId, voucherId);
}

std::int64_t VoucherAttachmentRepository::attachFile(const QString& filePath, std::int64_t operatorId, std::int64_t voucherId) {
    requireActing(operatorId);
    QFile file(filePath);
    // Checked on the file itself, so a huge file is refused without being read into memory.
    refuseSize(QFileInfo(file).size());
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("Cannot read " + filePath.toStdString() + ": " + file.errorString().toStdString());
    }
    // The file may have grown since its size was checked. Reading one byte past the limit is
    // enough for the second check to refuse it, and bounds the memory used.
    const QByteArray bytes = file.read(kMaxBytes + 1);
    refuseSize(bytes.size());
    return store(bytes, QFileInfo(filePath).fileName(), operatorId, voucherId);
}

std::int64_t VoucherAttachmentRepository::store(const QByteArray& bytes, const QString& fileName, std::int64_t operatorId,
                                                std::int64_t voucherId) {
    const QString name = baseName(fileName);
    return db_.transaction([&] {
        // The stored size is taken from the bytes themselves, so the two columns agree.
        const std::int64_t id = db_.voucherAttachments().insert(
            VoucherAttachmentsCompanion::insert(voucherId, name, kMimeType, bytes.size(), bytes, operatorId));
        if (guard_) guard_->record(QStringLiteral("voucher_attachment"), id, QStringLiteral("attach"), detailsOf(voucherId, name, bytes.size()));
        return id;
    });
}

TableWatch* VoucherAttachmentRepository::watchFor(std::int64_t voucherId, QObject* context,
                                                  std::function<void(std::vector<VoucherAttachment>)> onResult) {
    // The query holds a pointer to this repository, which must therefore outlive the watch.
    return watchQuery<std::vector<VoucherAttachment>>(db_, {QStringLiteral("voucher_attachments")}, context,
                                                      [this, voucherId] { return attachmentsOf(voucherId); }, std::move(onResult));
}

std::vector<VoucherAttachment> VoucherAttachmentRepository::attachmentsOf(std::int64_t voucherId) {
    // The id settles the order of files uploaded at the same moment.
    return db_.voucherAttachments().select(QStringLiteral("WHERE voucher_id = ? ORDER BY uploaded_at, id"), {voucherId});
}

void VoucherAttachmentRepository::remove(std::int64_t id) {
    if (guard_) guard_->require(OperatorPermissions::canEditMasterData, GuardedAction::deleteAttachments);
    db_.transaction([&] {
        // Read before the delete, since the audit record needs values that are gone afterwards.
        // The file's bytes are left out of the select because the record does not use them.
        const auto rows = db_.customSelect(
            QStringLiteral("SELECT voucher_id, file_name, file_size_bytes FROM voucher_attachments WHERE id = ?"), {id});
        db_.voucherAttachments().deleteWhere(QStringLiteral("WHERE id = ?"), {id});
        // This leaves only the lambda, after the delete has run; for an unknown id there are no
        // details to record.
        if (rows.empty() || !guard_) return;
        const ResultRow& row = rows.front();
        guard_->record(QStringLiteral("voucher_attachment"), id, QStringLiteral("delete"),
                       detailsOf(row.at(0).integer(), row.at(1).text(), row.at(2).integer()));
    });
}

QByteArray VoucherAttachmentRepository::bytesFor(std::int64_t id) {
    return db_.voucherAttachments().selectSingle(QStringLiteral("WHERE id = ?"), {id}).fileBytes;
}

/*
 * Backs the table of files attached to vouchers, and builds the holder for a new attachment with
 * its content and details.
 */
#include "data/db/tables/voucher_attachments_table.h"

KELVARO_DEFINE_TABLE(VoucherAttachmentsTable, VoucherAttachment, VoucherAttachmentsCompanion, "voucher_attachments",
                     KELVARO_VOUCHER_ATTACHMENTS_COLUMNS)

VoucherAttachmentsCompanion VoucherAttachmentsCompanion::insert(std::int64_t voucherId, QString fileName,
                                                                QString mimeType, std::int64_t fileSizeBytes,
                                                                QByteArray fileBytes,
                                                                std::int64_t uploadedByOperatorId) {
    // The size is taken as given and not measured from fileBytes, so the caller must pass a
    // matching value.
    VoucherAttachmentsCompanion h;
    h.voucherId = voucherId;
    h.fileName = std::move(fileName);
    h.mimeType = std::move(mimeType);
    h.fileSizeBytes = fileSizeBytes;
    // The byte array is a by-value parameter, so moving it hands its buffer over without copying
    // the content.
    h.fileBytes = std::move(fileBytes);
    h.uploadedByOperatorId = uploadedByOperatorId;
    return h;
}

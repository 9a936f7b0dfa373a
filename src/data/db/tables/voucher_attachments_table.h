/*
 * Describes a file attached to a voucher, with its content stored in the database row itself and
 * not as a path on disk. The holder's insert() gathers everything but the id and the upload time.
 */
#pragma once

#include "data/db/sql/table.h"

/* Because fileBytes is an ordinary column, a full row brings the whole file into memory. A listing
   that needs just names and sizes can use fileName and fileSizeBytes, which is where a separately
   stored size helps. */
#define KELVARO_VOUCHER_ATTACHMENTS_COLUMNS(C)                                                              \
    C(id, std::int64_t, "id", col::autoId())                                                                \
    C(voucherId, std::int64_t, "voucher_id", col::plain().references("vouchers"))                           \
    C(fileName, QString, "file_name", col::plain())                                                         \
    C(mimeType, QString, "mime_type", col::plain())                                                         \
    C(fileSizeBytes, std::int64_t, "file_size_bytes", col::plain())                                         \
    C(fileBytes, QByteArray, "file_bytes", col::plain())                                                    \
    C(uploadedByOperatorId, std::int64_t, "uploaded_by_operator_id", col::plain().references("operators"))  \
    C(uploadedAt, QDateTime, "uploaded_at", col::plain().defaultNow())

KELVARO_ROW(VoucherAttachment, KELVARO_VOUCHER_ATTACHMENTS_COLUMNS)
KELVARO_HOLDER(VoucherAttachmentsCompanion, KELVARO_VOUCHER_ATTACHMENTS_COLUMNS,
    static VoucherAttachmentsCompanion insert(std::int64_t voucherId, QString fileName, QString mimeType,
                                              std::int64_t fileSizeBytes, QByteArray fileBytes,
                                              std::int64_t uploadedByOperatorId);)
KELVARO_TABLE(VoucherAttachmentsTable, VoucherAttachment, VoucherAttachmentsCompanion)

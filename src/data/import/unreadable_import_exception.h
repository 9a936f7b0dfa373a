#pragma once

#include "data/db/sql/enum_traits.h"
#include "data/import/xlsx_workbook.h"

#include <QString>

#include <stdexcept>

enum class UnreadableImportReason { empty, legacyExcel, notExcel, unopenable };

template <>
struct EnumTraits<UnreadableImportReason> {
    static constexpr std::string_view typeName = "UnreadableImportReason";
    static constexpr auto names = std::to_array<std::string_view>({"empty", "legacyExcel", "notExcel", "unopenable"});
};

// A file that is not an import workbook at all: nothing of it was read.
class UnreadableImportException : public std::runtime_error {
public:
    // `cause` is the decoder's error and `refusal` the kind of workbook it met, kept only for
    // `unopenable`.
    explicit UnreadableImportException(UnreadableImportReason reason, QString cause = {},
                                       XlsxRefusal refusal = XlsxRefusal::unreadable);

    UnreadableImportReason reason() const { return reason_; }
    const QString& cause() const { return cause_; }
    XlsxRefusal refusal() const { return refusal_; }

private:
    UnreadableImportReason reason_;
    QString cause_;
    XlsxRefusal refusal_;
};

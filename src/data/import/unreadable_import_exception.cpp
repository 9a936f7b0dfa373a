/*
 * Builds a message that names only the reason, so what() does not show the decoder's cause; a
 * caller must ask cause() for it.
 */
#include "data/import/unreadable_import_exception.h"

UnreadableImportException::UnreadableImportException(UnreadableImportReason reason, QString cause, XlsxRefusal refusal)
    : std::runtime_error(("The file could not be read as an import workbook: " + enumName(reason)).toStdString()),
      reason_(reason),
      cause_(reason == UnreadableImportReason::unopenable ? std::move(cause) : QString()),
      refusal_(reason == UnreadableImportReason::unopenable ? refusal : XlsxRefusal::unreadable) {}

/*
 * Puts both versions into the message and keeps the stored one as a number, so handlers need not
 * parse the text.
 */
#include "data/db/sql/sql_errors.h"

NewerSchemaException::NewerSchemaException(int storedVersion, int supportedVersion)
    : DatabaseException(QStringLiteral("The file has schema version %1, newer than the supported version %2; "
                                       "it was written by a newer version of the program")
                            .arg(storedVersion)
                            .arg(supportedVersion)),
      storedVersion_(storedVersion) {}

/*
 * Renders values as text for messages and looks up a row's values by column name.
 */
#include "data/db/sql/sql_value.h"

QString SqlValue::debugText() const {
    if (isNull()) return QStringLiteral("NULL");
    if (isInteger()) return QString::number(integer());
    // Seventeen significant digits tell any two doubles apart; 0.1 shows as 0.10000000000000001.
    if (isReal()) return QString::number(real(), 'g', 17);
    if (isText()) return text();
    return QStringLiteral("<%1 bytes>").arg(blob().size());
}

const SqlValue* ResultRow::find(const QString& name) const {
    for (std::size_t i = 0; i < names_->size(); ++i) {
        // The match is case-sensitive, and the first of several equal names wins.
        if ((*names_)[i] == name) return &values_[i];
    }
    return nullptr;
}

SqlValue ResultRow::value(const QString& name) const {
    const SqlValue* found = find(name);
    return found ? *found : SqlValue();
}

/*
 * Renders a problem as one line of diagnostic text, with a dash for an absent sheet or row.
 */
#include "data/import/import_problem.h"

#include <QStringList>

QString ImportProblem::toString() const {
    QStringList pairs;
    // QMap iterates in key order, so equal arguments print identically.
    for (auto it = arguments.cbegin(); it != arguments.cend(); ++it) pairs.append(it.key() + QStringLiteral(": ") + it.value());
    return (sheet ? importSheetEnglishName(*sheet) : QStringLiteral("-")) + QStringLiteral(" row ") +
           (row ? QString::number(*row) : QStringLiteral("-")) + u' ' + column.value_or(QString()) + QStringLiteral(": ") +
           enumName(code) + QStringLiteral(" {") + pairs.join(QStringLiteral(", ")) + u'}';
}

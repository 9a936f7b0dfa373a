#include "core/money/report_figure.h"

#include <QRegularExpression>

// Every run is possessive: a currency, sign or percent never starts with a space, and what follows
// the digits never starts with a digit or a comma, so giving any of them back could not help a
// match, and the check reads a cell of any length (a narration can be long) in one pass.
bool isReportFigure(const QString& text) {
    static const QRegularExpression figure(QStringLiteral(
        R"(^[-\x{2212}(]?\s*+(?:\p{Sc}|\x{20C1}|[A-Z]{3}|\x{0631}\.\x{0633}\.?)?\s*+\d++(?:,\d{3})*+(?:\.\d++)?\s*+(?:%|\p{Sc}|\x{20C1}|[A-Z]{3}|\x{0631}\.\x{0633}\.?)?\)?$)"));
    return figure.match(text.trimmed()).hasMatch();
}

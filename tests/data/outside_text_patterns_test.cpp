#include "core/money/report_figure.h"
#include "data/import/import_values.h"
#include "data/reconciliation/bank_reconciliation_matcher.h"
#include "data/reconciliation/bank_statement_parser.h"
#include "data/repositories/zatca/zatca_csr.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

namespace {

constexpr qsizetype kLength = 100'000;

QString repeated(const QString& piece, qsizetype length) {
    QString text;
    text.reserve(length + piece.size());
    while (text.size() < length) text += piece;
    return text.left(length);
}

QString spaces(qsizetype length) { return QString(length, u' '); }
QString letters(qsizetype length) { return QString(length, u'x'); }
QString digits(qsizetype length) { return QString(length, u'7'); }
// Plain text for a reference: the normalisation keeps nothing of it, as it keeps nothing of spaces.
QString dashes(qsizetype length) { return QString(length, u'-'); }

// The fastest of a few runs: a busy machine only ever makes a run slower, never faster.
qint64 fastestNanoseconds(const std::function<void()>& run) {
    qint64 fastest = std::numeric_limits<qint64>::max();
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        fastest = std::min(fastest, timer.nsecsElapsed());
    }
    return fastest;
}

struct PatternCase {
    const char* reader;
    std::function<void(const QString&)> read;
    QString worstShape;
    QString plainText;
};

// A pattern that backtracks over what it has read takes the square (or a higher power) of the
// length on its worst shape: at this length thousands of times a plain reading, or until PCRE
// gives up. A linear one stays within a small factor of plain text of the same length; 20 leaves
// room for a loaded machine without letting a square through.
TEST(OutsideTextPatterns, WorstShapesReadInTimeProportionalToTheirLength) {
    const auto headerless = [](const QString& lastCell) {
        return QStringLiteral("01/02/2024,Fee,5.00\n01/03/2024,Rent,due,") + lastCell + u'\n';
    };
    const std::vector<PatternCase> cases{
        {"matcher reference variants", [](const QString& t) { BankReconciliationMatcher::referenceVariants(t); },
         QStringLiteral("ref") + spaces(kLength) + QStringLiteral("x\ny\nz"), QStringLiteral("ref") + dashes(kLength)},
        {"statement figure, spaces after its opening parenthesis",
         [](const QString& t) { BankStatementParser::parseText(t, 2); }, headerless(u'(' + spaces(kLength) + u'x'),
         headerless(letters(kLength + 2))},
        {"statement figure, spaces after its digits", [](const QString& t) { BankStatementParser::parseText(t, 2); },
         headerless(u'1' + spaces(kLength) + u'x'), headerless(letters(kLength + 2))},
        {"report figure", [](const QString& t) { isReportFigure(t); }, u'(' + spaces(kLength) + u'x',
         u'(' + digits(kLength) + u')'},
        {"e-invoicing serial",
         [](const QString& t) {
             ZatcaCsrInput input;
             input.egsSerial = t;
             input.problems();
         },
         QStringLiteral("1-") + repeated(QStringLiteral("a|2-a|3-"), kLength) + u'\n',
         QStringLiteral("1-") + letters(kLength) + QStringLiteral("|2-a|3-a")},
        {"reference in a description", [](const QString& t) { BankStatementParser::referenceInText(t); },
         repeated(QStringLiteral("cheque no. : "), kLength), QStringLiteral("cheque ") + letters(kLength)},
        {"statement date with a time of day", [](const QString& t) { BankStatementParser::tryParseDate(t); },
         QStringLiteral("2024-01-31T10:00:00.") + digits(kLength) + u'x', QStringLiteral("2024-01-31T10:00:00.") + digits(kLength)},
        {"import percent", [](const QString& t) { ImportValues::parsePercent(t); }, QStringLiteral("1.") + digits(kLength) + u'x',
         QStringLiteral("1.") + digits(kLength)},
        {"import date with a month name", [](const QString& t) { ImportValues::parseImportDate(t); },
         QStringLiteral("1-Jan") + letters(kLength) + QStringLiteral("-x"), QStringLiteral("1-Jan") + letters(kLength) + QStringLiteral("-2026")},
    };
    for (const PatternCase& c : cases) {
        const qint64 plain = fastestNanoseconds([&] { c.read(c.plainText); });
        const qint64 worst = fastestNanoseconds([&] { c.read(c.worstShape); });
        EXPECT_LE(worst, 20 * plain) << c.reader << ": " << worst / 1000 << " µs on its worst shape, " << plain / 1000
                                     << " µs on plain text";
    }
}

}  // namespace

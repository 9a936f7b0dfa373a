#include "data/intelligence/commercial_warnings.h"
#include "data/import/import_problem.h"
#include "features/data_import/presentation/import_problem_text.h"
#include "features/vouchers/presentation/posting_warnings.h"
#include "support/riyal_currency.h"
#include "support/visual_order.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

// An English line that a user's Arabic name opens, and its pieces in the order an English reader
// meets them from left to right.
struct Line {
    const char* what;
    QString text;
    QStringList pieces;
};

}  // namespace

// A customer or a ledger named in Arabic opens these English lines. Laid out left to right (as a
// label laid out by its style in an English screen) and in the direction of their first strong
// letter (as a plain label, a dialog's text or a window title draws them), the name stays on the
// left and the words and figures after it keep their order.
TEST(EnglishLinesWithArabicValues, KeepTheirWordsAndFiguresInPlace) {
    const QString noor = QStringLiteral("مؤسسة النور");
    const CreditLimitWarningException over(CreditLimitWarning{noor, BigInt(150000), BigInt(100000), true, 40});
    const CreditLimitWarningException late(CreditLimitWarning{noor, BigInt(150000), BigInt(100000), false, 35});
    const ImportProblem twice{ImportSheet::ledgers, 7, QStringLiteral("name"), ImportProblemCode::duplicateInFile,
                              {{"name", QStringLiteral("الصندوق")}, {"row", QStringLiteral("3")}}};
    const std::vector<Line> lines = {
        {"credit limit", postingWarningText(AppLanguage::english, over, riyalCurrency()).body,
         {noor, QStringLiteral("would owe"), QStringLiteral("SAR1,500.00"), QStringLiteral("credit limit of"), QStringLiteral("SAR1,000.00"),
          QStringLiteral("Post it anyway?")}},
        {"payment score", postingWarningText(AppLanguage::english, late, riyalCurrency()).body,
         {noor, QStringLiteral("has a payment score of"), QStringLiteral("35"), QStringLiteral("out of 100")}},
        {"name twice in a sheet", importProblemMessage(AppLanguage::english, twice, {2, QStringLiteral("SAR")}),
         {QStringLiteral("الصندوق"), QStringLiteral("is already in row"), QStringLiteral("3"), QStringLiteral("of this sheet")}},
    };
    const QFont font = QApplication::font();
    for (const Line& line : lines) {
        // The marks that hold the name apart are invisible: the words are the ones written.
        QString shown = line.text;
        shown.remove(QChar(0x2068)).remove(QChar(0x2069));
        for (const QString& piece : line.pieces) EXPECT_TRUE(shown.contains(piece)) << line.what << ": " << piece.toStdString();
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::LayoutDirectionAuto}) {
            for (qsizetype i = 1; i < line.pieces.size(); ++i) {
                EXPECT_TRUE(standsLeftOf(line.text, line.pieces[i - 1], line.pieces[i], font, direction))
                    << line.what << (direction == Qt::LeftToRight ? " (left to right): " : " (its own direction): ")
                    << line.pieces[i - 1].toStdString() << " before " << line.pieces[i].toStdString() << " in " << line.text.toStdString();
            }
        }
    }
}

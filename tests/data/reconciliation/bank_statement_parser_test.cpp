/*
 * Feeds bank exports to the statement parser as text, raw bytes and workbooks, and checks the
 * dated, signed lines that come out, the numbered reasons for rows left out, and the refusal of
 * whole inputs. The first tests take the building blocks one at a time: amounts, dates, direction
 * words, references and the splitting of rows. Later ones follow complete statements, with a
 * header or with the meaning of the columns inferred, and then the decoding of bytes and the
 * reading of workbook cells. Amounts are compared in minor units, and skipped rows by row number
 * and reason. Several tests run Python, iconv or LibreOffice to produce their input and fail if
 * the tool gives nothing usable.
 */
#include "data/reconciliation/bank_statement_parser.h"

#include "data/import/xlsx_workbook.h"
#include "support/spreadsheet_writers.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <string>

namespace {

using Skip = SkippedStatementRow;

// Starts from decoded text, so encodings and file kinds play no part in the tests that use it.
// Whole-file refusals still come through as exceptions.
BankStatementImport read(const char* text, int decimals = 2) {
    return BankStatementParser::parseText(QString::fromUtf8(text), decimals);
}

// Narrows the big integers to 64 bits so that they compare with plain literals; the figures used
// with it are small enough for that.
std::vector<std::int64_t> amountsOf(const BankStatementImport& result) {
    std::vector<std::int64_t> amounts;
    for (const BankStatementLine& line : result.lines) amounts.push_back(line.amountMinor.convert_to<std::int64_t>());
    return amounts;
}

// An empty result means the input was accepted. Just the parser's own exception is caught, so any
// other kind fails the test instead of passing for a refusal.
std::optional<UnreadableReason> refusal(const QByteArray& bytes, const QString& name = QStringLiteral("statement.csv")) {
    try {
        BankStatementParser::parseBytes(bytes, 2, name);
    } catch (const UnreadableStatementException& error) {
        return error.reason();
    }
    return std::nullopt;
}

TEST(BankStatementParser, ReadsAmountsSignedByParenthesesWordsAndDashes) {
    struct Case {
        const char* text;
        int decimals;
        std::optional<std::int64_t> expected;
    };
    // A direction word outranks the written sign, so "(25.00) CR" is a deposit. Surplus decimals
    // round to the nearest unit with halves going away from zero: 1,234.565 gives 123457 at two
    // places and 1234565 at three, "-.005" gives -1 and "0.004" gives 0. The largest figure read
    // is 9223372036854775807 minor units, and leading zeros do not count towards its length.
    // Eastern digits and separators read like the Latin ones.
    const Case cases[] = {
        {"25.00 DR", 2, -2500},
        {"(25.00)", 2, -2500},
        {"25.00-", 2, -2500},
        {"-25.00", 2, -2500},
        {"(25.00) CR", 2, 2500},
        {"Debit 25", 2, -2500},
        {"25.00 credit", 2, 2500},
        {"DRS 25", 2, 2500},  // DR inside a longer word says nothing
        {"مدين 50", 2, -5000},
        {"1,234.565", 2, 123457},
        {"1,234.565", 3, 1234565},
        {"١٬٢٣٤٫٥٦٥", 2, 123457},
        {"۱,۲۳۴.۵۶۵", 2, 123457},
        {"SAR 1,000", 2, 100000},
        {"EUR 25.00", 2, 2500},
        {"25 EUR", 2, 2500},
        {".5", 2, 50},
        {"-.005", 2, -1},
        {"0.004", 2, 0},
        {"12.3.4", 2, std::nullopt},
        {"1500", 0, 1500},
        {"92233720368547758.07", 2, 9223372036854775807LL},
        {"-92233720368547758.07", 2, -9223372036854775807LL},
        {"0000000000000000000000012.50", 2, 1250},
        // Beyond 64 bits, infinities and float notation never read as some other figure.
        {"92233720368547758.08", 2, std::nullopt},
        {"99999999999999999999999999", 2, std::nullopt},
        {"inf", 2, std::nullopt},
        {"-Infinity", 2, std::nullopt},
        {"NaN", 2, std::nullopt},
        {"1e999", 2, std::nullopt},
        {"2.5E+3", 2, std::nullopt},
        {"1e+21", 2, std::nullopt},
        {"", 2, std::nullopt},
        {"   ", 2, std::nullopt},
        {".", 2, std::nullopt},
        {"-", 2, std::nullopt},
        {"()", 2, std::nullopt},
        {"abc", 2, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto amount = BankStatementParser::parseAmount(QString::fromUtf8(c.text), c.decimals);
        // Keeps "no amount" apart from an amount of zero, which "0.004" legitimately produces.
        const std::optional<std::int64_t> got =
            amount ? std::optional<std::int64_t>(amount->convert_to<std::int64_t>()) : std::nullopt;
        EXPECT_EQ(got, c.expected) << c.text << " with " << c.decimals << " places";
    }
    EXPECT_FALSE(BankStatementParser::parseAmount(std::nullopt, 2));
}

// A figure keeps its sign and size or is not read: the minus sign and the marks that right-to-left
// text carries are understood; a dash, a letter or a separator that could make it another figure
// skips its row with a reason of its own.
TEST(BankStatementParser, ReadsAmountsAsWrittenOrSkipsThemAsUnclear) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> amount;  // none: the row is skipped as unclear
    };
    // The first group carries direction marks and isolates that are invisible on screen but sit
    // around the sign or the parentheses. Among the refused ones, "1.500,00" could be fifteen
    // hundred or one and a half, en and em dashes are not taken as a minus, and "1O0" holds a
    // letter O. A lone "D" is refused here although it counts as a direction word in a column of
    // its own.
    const Case cases[] = {
        {"\u2212" "1,500.00", -150000},
        {"\u200F(1,500.00)\u200F", -150000},
        {"\u200E(1,500.00)\u200E", -150000},
        {"\u061C-1,500.00", -150000},
        {"\u2067(1,500.00)\u2069", -150000},
        {"\u2066\u2212" "25.00\u2069 SAR", -2500},
        {"1,500.00 \u0631.\u0633", 150000},
        {"\u0631.\u0633 1,500.00", 150000},
        {"SR 1,500.00", 150000},
        {"25.00 Dr.", -2500},
        {"\u2013" "1,500.00", std::nullopt},
        {"\u2014" "1,500.00", std::nullopt},
        {"1.500,00", std::nullopt},
        {"1.234.567", std::nullopt},
        {"1,234.5,6", std::nullopt},
        {"1-500", std::nullopt},
        {"1O0", std::nullopt},
        {"25 D", std::nullopt},
        {"DRAWN 25", std::nullopt},
        {"1'500.00", std::nullopt},
    };
    for (const Case& c : cases) {
        // The amount is quoted so that its thousands comma stays inside the cell. The plain row
        // after it shows that an unclear row costs just itself.
        const BankStatementImport result =
            read((std::string("Date,Details,Amount\n15/01/2024,Row,\"") + c.text + "\"\n16/01/2024,Next,1.00\n").c_str());
        if (c.amount) {
            EXPECT_EQ(amountsOf(result), (std::vector<std::int64_t>{*c.amount, 100})) << c.text;
            EXPECT_TRUE(result.skippedRows.empty()) << c.text;
        } else {
            EXPECT_EQ(amountsOf(result), (std::vector<std::int64_t>{100})) << c.text;
            // The header is row 1, so the row under test is number 2.
            EXPECT_EQ(result.skippedRows, (std::vector<Skip>{{2, SkipReason::unclearAmount}})) << c.text;
        }
    }
    // A withdrawal that cannot be told is no empty withdrawal: the deposit beside it is not read alone.
    const BankStatementImport split = read("Date,Details,Withdrawal,Deposit\n15/01/2024,A,1.500\u066C00,20.00\n");
    EXPECT_EQ(split.skippedRows, (std::vector<Skip>{{2, SkipReason::unclearAmount}}));
    // Without a header, a column of minus signs is a column of figures like any other.
    const BankStatementImport inferred = read("15/01/2024,Rent,\u2212" "400.00\n16/01/2024,Sale,50.00\n");
    EXPECT_EQ(amountsOf(inferred), (std::vector<std::int64_t>{-40000, 5000}));
}

TEST(BankStatementParser, ReadsDatesDayFirstUnlessTheNumbersSayOtherwise) {
    struct Case {
        const char* text;
        QDate expected;
    };
    // 03/04 is 3 April, while 04/13 has no month 13 and is therefore read the other way round as
    // 13 April; 13/13 fits neither. Years below 100 fall in the 2000s, even when written 0024.
    // Year-first dates are read with hyphens or as eight digits but not with slashes, and a time
    // after the date is dropped, whereas other trailing text makes the cell no date.
    const Case cases[] = {
        {"03/04/2024", QDate(2024, 4, 3)},
        {"13/04/2024", QDate(2024, 4, 13)},
        {"04/13/2024", QDate(2024, 4, 13)},
        {"13/13/2024", QDate()},
        {"45/06/2024", QDate()},
        {"5-1-24", QDate(2024, 1, 5)},
        {"15.01.2024", QDate(2024, 1, 15)},
        {"2024/01/15", QDate()},
        {"20240115", QDate(2024, 1, 15)},
        {"2024-01-15", QDate(2024, 1, 15)},
        {"2024-01-15T10:30:00", QDate(2024, 1, 15)},
        {"2024-01-15 10:30", QDate(2024, 1, 15)},
        {"2024-01-15T10:30:00Z", QDate(2024, 1, 15)},
        {"2024-01-15 tea time", QDate()},
        {"31/04/2024", QDate()},
        {"0/05/2024", QDate()},
        {"15/00/2024", QDate()},
        {"2024-02-30", QDate()},
        {"١٥/٠١/٢٠٢٤", QDate(2024, 1, 15)},
        {"۲۰۲۴-۰۱-۱۵", QDate(2024, 1, 15)},
        {"  15/01/2024  ", QDate(2024, 1, 15)},
        {"15/1/0024", QDate(2024, 1, 15)},
        {"", QDate()},
        {"Date", QDate()},
        {"123456789012", QDate()},
    };
    // A default QDate stands for "no date" in the table. It is invalid and equal to another
    // default one, so a single comparison serves both outcomes.
    for (const Case& c : cases)
        EXPECT_EQ(BankStatementParser::tryParseDate(QString::fromUtf8(c.text)).value_or(QDate()), c.expected) << c.text;
}

// A day that does not exist is no date: the row is skipped, never booked on a neighbouring day.
TEST(BankStatementParser, SkipsRowsDatedOnADayThatDoesNotExist) {
    const char* impossible[] = {"00/00/0000", "20241301", "31/02/2024", "29/02/2023", "15/00/2024", "15/13/2024",
                                "00/05/2024", "32/05/2024", "2024-00-10", "2024-13-10", "2024-02-30", "2023-02-29T10:00"};
    // The second row is a real leap day, 29 February 2024, and must survive, while 29 February
    // 2023 is among the impossible ones. A check by a fixed number of days for each month would
    // get one of the two wrong.
    for (const char* date : impossible) {
        const BankStatementImport result =
            read((std::string("Date,Details,Amount\n") + date + ",Fee,5.00\n29/02/2024,Leap day,6.00\n").c_str());
        EXPECT_EQ(amountsOf(result), (std::vector<std::int64_t>{600})) << date;
        EXPECT_EQ(result.skippedRows, (std::vector<Skip>{{2, SkipReason::unreadableDate}})) << date;
    }
}

TEST(BankStatementParser, ToldDirectionWordsAndReferencesInText) {
    // The answer has three states: true for money out, false for money in, and none when the word
    // says nothing. Case, surrounding spaces and a closing full stop are ignored, but the word
    // must match as a whole, so "debits" is unknown although "Debit" is understood in an amount.
    const std::pair<const char*, std::optional<bool>> words[] = {
        {"DR", true}, {" d. ", true}, {"Withdrawal", true}, {"out", true}, {"مدين", true}, {"سحب", true},
        {"Cr.", false}, {"c", false}, {"DEPOSIT", false}, {"in", false}, {"دائن", false}, {"إيداع", false},
        {"ايداع", false}, {"", std::nullopt}, {"debits", std::nullopt}, {"transfer", std::nullopt},
    };
    for (const auto& [word, expected] : words)
        EXPECT_EQ(BankStatementParser::isMoneyOut(QString::fromUtf8(word)), expected) << word;
    EXPECT_EQ(BankStatementParser::isMoneyOut(std::nullopt), std::nullopt);

    // A reference needs a digit, so "ABC" is passed over and the search goes on to the next
    // keyword, which yields 99X in the fifth case. The keyword has to stand alone, which rules out
    // "Xcheque" and "chequebook". The reference is returned as written, with Arabic digits left
    // unconverted.
    const std::pair<const char*, std::optional<QString>> references[] = {
        {"Cheque No: 004521 paid", "004521"},
        {"Ref ABC", std::nullopt},
        {"CHQ#123456 to supplier", "123456"},
        {"check number 77-AB/9", "77-AB/9"},
        {"Ref ABC then reference no. 99X", "99X"},
        {"Xcheque 123456", std::nullopt},
        {"paid by chequebook 123", std::nullopt},
        {"REF: INV-2024-7", "INV-2024-7"},
        {"شيك رقم ٠٠٤٥٢١", u"٠٠٤٥٢١"_qs},
        {"مرجع: AB12", "AB12"},
        {"salary January", std::nullopt},
    };
    for (const auto& [text, expected] : references)
        EXPECT_EQ(BankStatementParser::referenceInText(QString::fromUtf8(text)), expected) << text;
}

TEST(BankStatementParser, SplitsTabAndCommaRows) {
    // A tab outside quotes makes the whole line tab separated; commas and quotes are then ordinary
    // characters, as in "Joe's 12\" pipe". A tab inside quotes does not count, so the quoted
    // "Rent\tJanuary" stays one cell of a comma line. Cells are trimmed, trailing commas give
    // empty cells, a doubled quote stands for one, and a quote left open runs to the end of the
    // line.
    const std::pair<const char*, QStringList> cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {" a , b ,c ", {"a", "b", "c"}},
        {"\"x, y\",2", {"x, y", "2"}},
        {"\"say \"\"hi\"\"\",1", {"say \"hi\"", "1"}},
        {"ab\"c,d\"e,f", {"abc,de", "f"}},
        {"a,,", {"a", "", ""}},
        {"a\tb, c\t 3 ", {"a", "b, c", "3"}},
        {"2024-01-15,\"Rent\tJanuary\",-1500.00", {"2024-01-15", "Rent\tJanuary", "-1500.00"}},
        {"\"Joe\t12\"\t5", {"\"Joe", "12\"", "5"}},
        {"15/01/2024\tJoe's 12\" pipe\t5.00", {"15/01/2024", "Joe's 12\" pipe", "5.00"}},
        {"\"open, never closed", {"open, never closed"}},
    };
    for (const auto& [line, expected] : cases) EXPECT_EQ(BankStatementParser::splitRow(QString::fromUtf8(line)), expected) << line;
}

// Rows written by Python's csv module, which quotes fields holding commas, quotes and line breaks
// (and, asked to quote every text, tabs as well), are read as the same module reads them back.
TEST(BankStatementParser, ReadsQuotedFieldsAsCsvWritersWriteThem) {
    // The script returns both the CSV it wrote and the rows its own reader gets from it, so the
    // expected values come from an independent reader and not from this parser. JSON carries them
    // across with line breaks and tabs intact.
    const ToolResult written = runTool("/usr/bin/python3", {"-c", QStringLiteral(R"PY(
import csv, io, json, sys
descriptions = ["Rent\tJanuary", "Rent\nJanuary", "Rent\r\nJanuary, office", 'Say "hi", then\n\nleave',
                "Plain", "Tab\tand\nbreak", '""', "Ends with a break\n", ",", "Café \u0625\u064a\u062c\u0627\u0631"]
out = io.StringIO(newline="")
writer = csv.writer(out, quoting=csv.QUOTE_NONNUMERIC, lineterminator="\r\n")
writer.writerow(["Date", "Description", "Amount"])
for i, text in enumerate(descriptions):
    writer.writerow(["2024-01-%02d" % (i + 1), text, -1500.25 - i])
data = out.getvalue()
rows = list(csv.reader(io.StringIO(data, newline="")))
sys.stdout.write(json.dumps({"csv": data, "rows": rows}))
)PY")});
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
    const QJsonObject answer = QJsonDocument::fromJson(written.out).object();
    const QString csv = answer["csv"].toString();
    const QJsonArray rows = answer["rows"].toArray();
    // Guards against an empty answer, with which the loops below would pass without comparing
    // anything.
    ASSERT_GT(rows.size(), 1);

    // Line breaks inside quoted fields must not start new rows: were one field broken up, both the
    // number of lines and the empty skip list would give it away.
    const BankStatementImport result = BankStatementParser::parseText(csv, 2);
    EXPECT_TRUE(result.skippedRows.empty());
    ASSERT_EQ(result.lines.size(), static_cast<std::size_t>(rows.size() - 1));
    // Starts at 1 because row 0 of the answer is the header, which yields no statement line; hence
    // the i - 1 on the parser's side.
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const QJsonArray row = rows[i].toArray();
        const BankStatementLine& line = result.lines[static_cast<std::size_t>(i - 1)];
        // Python keeps outer white space while the parser trims its cells. The description that
        // ends with a line break differs without this.
        EXPECT_EQ(line.description, row[1].toString().trimmed()) << i;
        EXPECT_EQ(line.amountMinor, *BankStatementParser::parseAmount(row[2].toString(), 2)) << i;
        EXPECT_EQ(line.date, QDate::fromString(row[0].toString(), Qt::ISODate)) << i;
    }
    // Every row as the module read it, cell for cell.
    const StatementRows read = BankStatementParser::rowsOfText(csv);
    ASSERT_EQ(read.size(), static_cast<std::size_t>(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QStringList expected;
        for (const QJsonValue& cell : rows[i].toArray()) expected.append(cell.toString().trimmed());
        QStringList got;
        for (int c = 0; c < read[static_cast<std::size_t>(i)].cellCount(); ++c)
            got.append(read[static_cast<std::size_t>(i)].cell(c).text.toString());
        EXPECT_EQ(got, expected) << i;
    }
}

// A quote no writer would leave open still ends with its line, so the rows after it are read as
// they always were.
TEST(BankStatementParser, EndsAStrayQuoteWithItsLine) {
    // The quotes in rows 2, 4 and 6 never close on their own line. Each one swallows the comma
    // after it, which leaves two cells where three are needed. The properly quoted "Fee" in row 5
    // stands between two stray quotes and must not be paired with either.
    const BankStatementImport result = read(
        "Date,Details,Amount\n"
        "15/01/2024,\"Rent\n"
        "16/01/2024,Sale,5.00\n"
        "17/01/2024,Pipe 12\" long,2.00\n"
        "18/01/2024,\"Fee\",1.00\n"
        "19/01/2024,Bolt 3\" wide,3.00\n"
        "20/01/2024,Nut,4.00\n");
    // Rows 3, 5 and 7 come through whole: 5.00, 1.00 and 4.00.
    EXPECT_EQ(amountsOf(result), (std::vector<std::int64_t>{500, 100, 400}));
    EXPECT_EQ(result.skippedRows, (std::vector<Skip>{{2, SkipReason::tooFewColumns},
                                                     {4, SkipReason::tooFewColumns},
                                                     {6, SkipReason::tooFewColumns}}));
}

TEST(BankStatementParser, FindsHeaderWordsHoweverSpacedButNotWithPunctuation) {
    struct Case {
        const char* text;
        bool headerFound;
    };
    // Case, underscores and repeated spaces do not matter in a header word, but the colon in
    // "Date:" spoils the match. A date word by itself is not enough either: with "Notes" in place
    // of an amount column the row is not taken for a header.
    const Case cases[] = {
        {"Txn_Date,Details,Amount\n15/01/2024,Fee,25.00\n", true},
        {"  TRANSACTION   DATE ,Details,Amount\n15/01/2024,Fee,25.00\n", true},
        {"التاريخ,البيان,المبلغ\n15/01/2024,Fee,25.00\n", true},
        {"Date:,Details,Amount\n15/01/2024,Fee,25.00\n", false},
        {"Date,Details,Notes\n15/01/2024,Fee,25.00\n", false},
    };
    // A missing header is no refusal; such text goes on to have its columns inferred, so the two
    // last cases return normally.
    for (const Case& c : cases) EXPECT_EQ(read(c.text).headerFound, c.headerFound) << c.text;
}

TEST(BankStatementParser, ReadsRowsUnderAHeaderWithTheirNumbersAndReasons) {
    // Each bad row has a single fault of its own, so its reason can be told. The closing line is
    // both short and undated, and is reported for its missing columns.
    const BankStatementImport result = read(
        "Bank of Somewhere statement\n"
        "\n"
        "Date,Details,Amount,Balance,Reference\n"
        "15/01/2024,Fee,25.00 DR,975.00,\n"
        "16/01/2024,Refund,(25.00) CR,1000.00,R-77\n"
        "17/01/2024,Cheque No: 004521 paid,(10.00),990,\n"
        "not a date,Odd,5.00,,\n"
        "18/01/2024,Nothing,0.00,,\n"
        "19/01/2024,Junk,abc,,\n"
        "Closing balance,1000\n");
    EXPECT_TRUE(result.headerFound);
    EXPECT_EQ(amountsOf(result), (std::vector<std::int64_t>{-2500, 2500, -1000}));
    ASSERT_EQ(result.lines.size(), 3u);
    EXPECT_EQ(result.lines[0].date, QDate(2024, 1, 15));
    EXPECT_EQ(result.lines[0].description, "Fee");
    EXPECT_EQ(result.lines[0].balanceMinor, 97500);
    // An empty reference cell gives no reference at all rather than an empty text.
    EXPECT_EQ(result.lines[0].reference, std::nullopt);
    EXPECT_EQ(result.lines[1].reference, "R-77");
    // The Reference cell of this row is empty, so the number is taken from "Cheque No: 004521
    // paid" in the description. The row before shows a filled cell being used as it stands.
    EXPECT_EQ(result.lines[2].reference, "004521");
    EXPECT_EQ(result.lines[2].balanceMinor, 99000);
    // The blank line is no row; the title row counts, so data starts at row 3.
    EXPECT_EQ(result.skippedRows, (std::vector<Skip>{{6, SkipReason::unreadableDate},
                                                     {7, SkipReason::zeroAmount},
                                                     {8, SkipReason::unreadableAmount},
                                                     {9, SkipReason::tooFewColumns}}));
    // Two of the lines are withdrawals, so the amount column evidently carries its own signs.
    EXPECT_FALSE(result.noSignWarning);
}

TEST(BankStatementParser, NumbersOccurrencesOfIdenticalLines) {
    // The count runs separately for each combination of date, description and amount. The 6.00 row
    // starts at 1 again and does not disturb the others, so the last 5.00 row is number 3. Stored
    // decisions use this number to tell identical lines apart.
    const BankStatementImport result = read(
        "Date,Details,Amount\n"
        "15/01/2024,Coffee,5.00\n"
        "15/01/2024,Coffee,5.00\n"
        "15/01/2024,Coffee,6.00\n"
        "15/01/2024,Coffee,5.00\n");
    std::vector<int> occurrences;
    for (const BankStatementLine& line : result.lines) occurrences.push_back(line.occurrence);
    EXPECT_EQ(occurrences, (std::vector<int>{1, 2, 1, 3}));
}

TEST(BankStatementParser, WarnsWhenOneUnsignedColumnGaveOnlyDeposits) {
    // The warning needs at least two lines, all of them deposits, from one amount column with no
    // direction column beside it. Such a file may have lost its signs, which the parser cannot
    // tell from the figures.
    EXPECT_TRUE(read("Date,Details,Amount\n15/01/2024,A,5.00\n16/01/2024,B,6.00\n").noSignWarning);
    EXPECT_FALSE(read("Date,Details,Amount,Dr/Cr\n15/01/2024,A,5.00,Cr\n16/01/2024,B,6.00,CR\n").noSignWarning);
    EXPECT_FALSE(read("Date,Details,Amount\n15/01/2024,A,5.00\n16/01/2024,B,-6.00\n").noSignWarning);
    EXPECT_FALSE(read("Date,Details,Amount\n15/01/2024,A,5.00\n").noSignWarning) << "one line proves nothing";
    // The direction column decides alone: 5.00 with DR becomes -500, and -6.00 with C becomes 600
    // in spite of its minus.
    const BankStatementImport directed = read("Date,Details,Amount,Type\n15/01/2024,A,5.00,DR\n16/01/2024,B,-6.00,C\n");
    EXPECT_EQ(amountsOf(directed), (std::vector<std::int64_t>{-500, 600}));
    // Here the column gives the sign, so the unsigned 5.00 under Withdrawal is read as -500. Row 4
    // fills neither column and is skipped instead of being booked as zero.
    const BankStatementImport split = read("Date,Details,Withdrawal,Deposit\n15/01/2024,A,5.00,\n16/01/2024,B,,6.00\n17/01/2024,C,,\n");
    EXPECT_EQ(amountsOf(split), (std::vector<std::int64_t>{-500, 600}));
    EXPECT_EQ(split.skippedRows, (std::vector<Skip>{{4, SkipReason::unreadableAmount}}));
}

TEST(BankStatementParser, InfersSignsFromTheRunningBalance) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::int64_t> amounts;
        std::vector<Skip> skipped;
    };
    // The sign follows from the change in balance: 1100.00 to 700.00 makes the rent -400.00, and
    // 700.00 to 750.00 makes the sale 50.00. The oldest row has no earlier balance to compare
    // with, so its direction stays unknown unless some row carries a sign, which shows that the
    // column is signed. With the newest row first the comparison runs downwards and the last row
    // is the one without a neighbour. The same arithmetic tells which of two half-empty columns
    // holds the withdrawals.
    const Case cases[] = {
        {"oldest first, unsigned: the first row cannot be told",
         "01/02/2024,Opening deposit,100.00,1100.00\n"
         "02/02/2024,Rent,400.00,700.00\n"
         "03/02/2024,Sale,50.00,750.00\n",
         {-40000, 5000},
         {{1, SkipReason::unknownDirection}}},
        {"oldest first, signed: the first row keeps its own sign",
         "01/02/2024,Opening deposit,100.00,1100.00\n"
         "02/02/2024,Rent,-400.00,700.00\n"
         "03/02/2024,Sale,50.00,750.00\n",
         {10000, -40000, 5000},
         {}},
        {"newest first: the last row has no neighbour",
         "03/02/2024,Sale,50.00,750.00\n"
         "02/02/2024,Rent,400.00,700.00\n"
         "01/02/2024,Opening deposit,100.00,1100.00\n",
         {5000, -40000},
         {{3, SkipReason::unknownDirection}}},
        {"an unsigned first row of nought is zeroAmount",
         "01/02/2024,Nothing,0.00,1100.00\n"
         "02/02/2024,Rent,400.00,700.00\n"
         "03/02/2024,Sale,50.00,750.00\n",
         {-40000, 5000},
         {{1, SkipReason::zeroAmount}}},
        {"withdrawals and deposits through the balance",
         "01/02/2024,Opening,,100.00,1100.00\n"
         "02/02/2024,Rent,400.00,,700.00\n"
         "03/02/2024,Sale,,50.00,750.00\n",
         {10000, -40000, 5000},
         {}},
        {"deposits before withdrawals",
         "01/02/2024,Opening,100.00,,1100.00\n"
         "02/02/2024,Rent,,400.00,700.00\n"
         "03/02/2024,Sale,50.00,,750.00\n",
         {10000, -40000, 5000},
         {}},
        {"a direction word column",
         "01/02/2024,Rent,DR,400.00\n"
         "02/02/2024,Sale,CR,50.00\n",
         {-40000, 5000},
         {}},
        {"stray commas in descriptions",
         "01/02/2024,Opening,100.00,1100.00\n"
         "02/02/2024,Rent, office, March,400.00,700.00\n"
         "03/02/2024,Sale, shop,50.00,750.00\n",
         {-40000, 5000},
         {{1, SkipReason::unknownDirection}}},
        {"one or two cells a row",
         "01/02/2024,5.00\n"
         "02/02/2024\n",
         {},
         {{1, SkipReason::tooFewColumns}, {2, SkipReason::tooFewColumns}}},
        {"an eight-digit column is no date column",
         "20240201,01/02/2024,Rent,5.00\n"
         "20240202,02/02/2024,Sale,6.00\n",
         {500, 600},
         {}},
    };
    for (const Case& c : cases) {
        // One and the same call serves every shape of file; no case tells the parser its order or
        // its columns.
        const BankStatementImport result = read(c.text);
        EXPECT_FALSE(result.headerFound) << c.name;
        EXPECT_EQ(amountsOf(result), c.amounts) << c.name;
        EXPECT_EQ(result.skippedRows, c.skipped) << c.name;
    }

    // The unquoted commas split the rent row into six cells where the first row has four. The
    // surplus cells are joined back into the description with spaces, and the last two are still
    // the amount and the balance.
    const BankStatementImport rebuilt = read(
        "01/02/2024,Opening,100.00,1100.00\n"
        "02/02/2024,Rent, office, March,400.00,700.00\n");
    ASSERT_EQ(rebuilt.lines.size(), 1u);
    EXPECT_EQ(rebuilt.lines[0].description, "Rent office March");
    EXPECT_EQ(rebuilt.lines[0].balanceMinor, 70000);

    // The eight digits would pass as a date when read alone, yet the column written with slashes
    // is the one chosen. The digits are kept as part of the description, so nothing the bank wrote
    // is lost.
    const BankStatementImport eightDigits = read("20240201,01/02/2024,Rent,5.00\n20240202,02/02/2024,Sale,6.00\n");
    ASSERT_EQ(eightDigits.lines.size(), 2u);
    EXPECT_EQ(eightDigits.lines[0].date, QDate(2024, 2, 1));
    EXPECT_EQ(eightDigits.lines[0].description, "20240201 Rent");
    // There is no balance to infer a sign from, so two unsigned rows bring the same warning as
    // under a header.
    EXPECT_TRUE(eightDigits.noSignWarning);
}

TEST(BankStatementParser, RefusesTwoMoneyColumnsTheBalanceCannotExplain) {
    try {
        // Going from 12.50 to 3.25 is a change of -9.25, which is neither 50.00 nor -50.00, so the
        // last column cannot be a balance. Nothing then tells which column is the amount, and the
        // whole file is refused rather than guessed at.
        read("01/02/2024,Rent,400.00,12.50\n02/02/2024,Sale,50.00,3.25\n");
        FAIL() << "two money columns were read";
    } catch (const UnreadableStatementException& error) {
        EXPECT_EQ(error.reason(), UnreadableReason::columnsUnclear);
        // Without a detail the text holds the reason alone; the form with a detail is covered by
        // the workbook refusals.
        EXPECT_STREQ(error.what(), "UnreadableStatementException(columnsUnclear)");
    }
}

TEST(BankStatementParser, DecodesUtf8OrLatin1) {
    QTemporaryDir dir;
    const QByteArray utf8 = "Date,Details,Amount\n15/01/2024,àéîõüçñ ÀÉÎÕÜ Ææ,10.00\n";
    const ToolResult latin1 = runTool("iconv", {"-f", "UTF-8", "-t", "ISO-8859-1"}, utf8);
    ASSERT_EQ(latin1.exitCode, 0) << latin1.err.toStdString();
    // Makes sure the conversion really changed the bytes, since otherwise the Latin-1 path would
    // go untested.
    ASSERT_NE(latin1.out, utf8);
    EXPECT_EQ(BankStatementParser::decodeStatementText(latin1.out), QString::fromUtf8(utf8));
    const BankStatementImport result = BankStatementParser::parseBytes(latin1.out, 2, "statement.csv");
    ASSERT_EQ(result.lines.size(), 1u);
    EXPECT_EQ(result.lines[0].description, u"àéîõüçñ ÀÉÎÕÜ Ææ"_qs);

    // Builds some 450 bytes of good text with one stray Latin-1 byte near the end. A single bad
    // byte must not switch the whole text to Latin-1, which would garble genuine UTF-8 elsewhere
    // in it; the byte becomes one replacement character instead. In the short text above, accented
    // letters made up a large part of the bytes.
    QByteArray longText = "Date,Details,Amount\n";
    for (int i = 0; i < 10; ++i) longText += "15/01/2024,Payment to the supplier,10.00\n";
    longText += "16/01/2024,Caf\xE9,2.00\n";
    const QString kept = BankStatementParser::decodeStatementText(longText);
    EXPECT_EQ(kept.count(QChar(QChar::ReplacementCharacter)), 1);
    EXPECT_TRUE(kept.contains(u"Caf\uFFFD"_qs));

    // The byte order mark is dropped; left in place, it would cling to the first header word.
    EXPECT_EQ(BankStatementParser::decodeStatementText("\xEF\xBB\xBFna\xC3\xAFve"), u"naïve"_qs);
}

TEST(BankStatementParser, RefusesWholeInputsWithTheirReason) {
    // A genuine old-format file is needed because the parser is also expected to know the format
    // by its content, under a name that says nothing.
    const auto xls = convertCsvWithLibreOffice({"Date,Details,Amount\n15/01/2024,Fee,25.00\n"}, "xls");
    ASSERT_FALSE(xls[0].isEmpty()) << "LibreOffice did not write the xls file";

    EXPECT_EQ(refusal({}), UnreadableReason::empty);
    // These two letters begin every zip file, so the input is taken for a workbook and fails as
    // one, not as text.
    EXPECT_EQ(refusal("PK"), UnreadableReason::unopenableWorkbook);
    EXPECT_EQ(refusal(zipOf({{"notes.txt", "not a workbook"}})), UnreadableReason::unopenableWorkbook);
    // 500 times 10,001 is 5,000,500 cells.
    EXPECT_EQ(refusal(workbookOfBareCells(500, 10'001), "statement.xlsx"), UnreadableReason::unopenableWorkbook)
        << "a workbook that inflates to more cells than any statement holds";
    // One character over the limit for a cell. The next case stays exactly at that limit but
    // repeats the text on a thousand rows, so the total has to be limited as well as the single
    // cell.
    EXPECT_EQ(refusal(workbookNamingOneSharedString(1, 3, QByteArray(kMaxCellCharacters + 1, 'x')), "statement.xlsx"),
              UnreadableReason::unopenableWorkbook)
        << "a description longer than a cell holds";
    EXPECT_EQ(refusal(workbookNamingOneSharedString(1000, 1, QByteArray(kMaxCellCharacters, 'x')), "statement.xlsx"),
              UnreadableReason::unopenableWorkbook)
        << "one long description on a thousand rows: more text than any statement holds";
    // Content alone is enough to recognise the old format here, and in the next line the file name
    // alone is enough, whatever its case and although the bytes are plain text.
    EXPECT_EQ(refusal(xls[0], "statement.bin"), UnreadableReason::legacyExcel);
    EXPECT_EQ(refusal("Date,Details,Amount\n", "STATEMENT.XLS"), UnreadableReason::legacyExcel);
    // The length is given because the data holds zero bytes, at the first of which a plain string
    // would end. The same goes for the next input, where every second byte is zero.
    EXPECT_EQ(refusal(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "statement.png"), UnreadableReason::notText);
    EXPECT_EQ(refusal(QByteArray("D\0a\0t\0e\0,\0", 10)), UnreadableReason::notText);

    EXPECT_EQ(refusal("Date,Details,Amount\n15/01/2024,Fee,25.00\n", "statement.xlsx"), std::nullopt)
        << "an xlsx name on text is read as text";
    // A lone byte order mark is not refused as empty, unlike zero bytes. It gives a result with no
    // lines, no skipped rows and no header.
    const BankStatementImport onlyMark = BankStatementParser::parseBytes("\xEF\xBB\xBF", 2, "s.csv");
    EXPECT_TRUE(onlyMark.lines.empty());
    EXPECT_TRUE(onlyMark.skippedRows.empty());
    EXPECT_FALSE(onlyMark.headerFound);

    // Caught by hand because the helper returns just the reason, while this looks at the detail
    // and at how it is worked into the message.
    try {
        BankStatementParser::parseBytes("PK", 2, "s.xlsx");
        ADD_FAILURE() << "two bytes PK were read";
    } catch (const UnreadableStatementException& error) {
        ASSERT_TRUE(error.detail().has_value());
        EXPECT_EQ(QString::fromUtf8(error.what()), "UnreadableStatementException(unopenableWorkbook: " + *error.detail() + ")");
    }
}

TEST(BankStatementParser, ReadsWorkbooksThatLibreOfficeWrites) {
    // Both statements are converted in one call and come back in the same order. The first has a
    // title, a header and a blank row in the middle; the second has neither header nor signs, so
    // its directions must come from the balance.
    const auto books = convertCsvWithLibreOffice({
        "Title of the statement\n"
        "Date,Details,Amount,Balance\n"
        "2024-01-15,Fee,-25.5,974.5\n"
        "2024-01-16,Sale,1500,2474.5\n"
        ",,,\n"
        "2024-01-17,Cheque No: 004521 paid,-10,2464.5\n",
        "01/02/2024,Opening deposit,100.00,1100.00\n"
        "02/02/2024,Rent,400.00,700.00\n"
        "03/02/2024,Sale,50.00,750.00\n",
    });
    ASSERT_FALSE(books[0].isEmpty()) << "LibreOffice did not convert the CSV";
    const BankStatementImport result = BankStatementParser::parseBytes(books[0], 2, "statement.xlsx");
    EXPECT_TRUE(result.headerFound);
    // The source says -25.5 and 1500, without a fixed number of decimals, and the amounts are
    // still scaled to two places: -2550 and 150000.
    EXPECT_EQ(amountsOf(result), (std::vector<std::int64_t>{-2550, 150000, -1000}));
    ASSERT_EQ(result.lines.size(), 3u);
    EXPECT_EQ(result.lines[0].date, QDate(2024, 1, 15));
    EXPECT_EQ(result.lines[1].balanceMinor, 247450);
    EXPECT_EQ(result.lines[2].reference, "004521");
    EXPECT_TRUE(result.skippedRows.empty()) << "the blank row is dropped, not skipped";

    // The same rows as in the first balance case for CSV text, with the same result: having been
    // through a workbook does not change what is inferred.
    const BankStatementImport inferred = BankStatementParser::parseBytes(books[1], 2, "statement.xlsx");
    EXPECT_FALSE(inferred.headerFound);
    EXPECT_EQ(amountsOf(inferred), (std::vector<std::int64_t>{-40000, 5000}));
    EXPECT_EQ(inferred.skippedRows, (std::vector<Skip>{{1, SkipReason::unknownDirection}}));
}

TEST(BankStatementParser, ReadsDateCellsAndNumbersThatOpenpyxlWrites) {
    // The workbook counts its days from 1904, and reading them by the 1900 system would shift each
    // date by 1462 days. The first sheet, which is also the active one, has a date heading but no
    // amount, so the rows must come from the second. The date format has quoted slashes and a text
    // section and still has to be recognised as a date.
    const QByteArray bytes = workbookFromPython(R"PY(
import sys, datetime, openpyxl
from openpyxl.utils.datetime import CALENDAR_MAC_1904
wb = openpyxl.Workbook()
wb.epoch = CALENDAR_MAC_1904
notes = wb.active
notes.title = "Notes"
notes.append(["Exported by the bank", None, None])
notes.append(["Date", "Details", "Notes"])
sheet = wb.create_sheet("Transactions")
sheet.append(["Value Date", "Narration", "Amount"])
rows = [
    (datetime.date(2024, 1, 15), "Fee", -25.5),
    (datetime.datetime(2024, 1, 16, 9, 30), "Sale", 1500.0),
    (datetime.date(2024, 1, 17), "Huge", 1e300),
    (datetime.date(2024, 1, 18), "Whole", 12),
]
for date, text, amount in rows:
    sheet.append([date, text, amount])
for row in sheet.iter_rows(min_row=2, max_col=1):
    row[0].number_format = 'dd"/"mm"/"yyyy;@'
wb.save(sys.argv[1])
)PY");
    ASSERT_FALSE(bytes.isEmpty()) << "openpyxl did not write the workbook";
    const BankStatementImport result = BankStatementParser::parseBytes(bytes, 2, "statement.xlsx");
    EXPECT_TRUE(result.headerFound);
    EXPECT_EQ(amountsOf(result), (std::vector<std::int64_t>{-2550, 150000, 1200}));
    ASSERT_EQ(result.lines.size(), 3u);
    EXPECT_EQ(result.lines[0].date, QDate(2024, 1, 15));
    // The cell holds 09:30 as well; the time is dropped and does not move the day.
    EXPECT_EQ(result.lines[1].date, QDate(2024, 1, 16));
    EXPECT_EQ(result.lines[2].date, QDate(2024, 1, 18));
    // Rows are numbered within the sheet that was read: the header is 1 and "Huge" is 4, so the
    // rows of the notes sheet are not counted in.
    EXPECT_EQ(result.skippedRows, (std::vector<Skip>{{4, SkipReason::unreadableAmount}}))
        << "1e300 is no amount, however its digits are read";
}

TEST(BankStatementParser, WritesWorkbookCellsAsStatementText) {
    // Builds a cell with the fields common to most kinds. Dates, times and booleans have fields of
    // their own, which are filled in after the call.
    const auto cell = [](XlsxCellKind kind, double number, const char* text = "") {
        XlsxCell c;
        c.kind = kind;
        c.number = number;
        c.text = QString::fromUtf8(text);
        return c;
    };
    XlsxCell date = cell(XlsxCellKind::DateTime, 0);
    date.date = QDate(987, 3, 4);
    date.time = QTime(10, 0);
    XlsxCell time = cell(XlsxCellKind::Time, 0);
    time.time = QTime(8, 5, 0);
    XlsxCell yes = cell(XlsxCellKind::Boolean, 0);
    yes.boolean = true;
    // Reals keep their decimals, while integers lose leading zeros, a plus sign and the minus of
    // "-0". The real 1E21 comes out as "1e+21", a form that parseAmount refuses, so such a cell
    // cannot turn into a figure. Text keeps its padding, the year is filled up to four digits, and
    // the 10:00 of the date cell is left out.
    const std::pair<XlsxCell, const char*> cases[] = {
        {cell(XlsxCellKind::Real, 1500.0, "1500.0"), "1500.0"},
        {cell(XlsxCellKind::Real, 12.5, "12.5"), "12.5"},
        {cell(XlsxCellKind::Real, -0.1, "-0.1"), "-0.1"},
        {cell(XlsxCellKind::Real, 0.1 + 0.2, "0.30000000000000004"), "0.30000000000000004"},
        {cell(XlsxCellKind::Real, 1e21, "1E21"), "1e+21"},
        {cell(XlsxCellKind::Integer, 7, "007"), "7"},
        {cell(XlsxCellKind::Integer, -1500, "-1500"), "-1500"},
        {cell(XlsxCellKind::Integer, 0, "-0"), "0"},
        {cell(XlsxCellKind::Integer, 1e20, "+100000000000000000000"), "100000000000000000000"},
        {cell(XlsxCellKind::Text, 0, " padded "), " padded "},
        {cell(XlsxCellKind::Error, 0, "#N/A"), "#N/A"},
        {date, "0987-03-04"},
        {time, "08:05:00"},
        {yes, "true"},
    };
    for (const auto& [c, expected] : cases) EXPECT_EQ(BankStatementParser::cellText(&c), expected) << expected;
    // A null pointer stands for a cell that is absent from its row and reads like a blank one.
    EXPECT_EQ(BankStatementParser::cellText(nullptr), "");
}

// The same rows written in a workbook, where a blank cell is simply absent, and as CSV text.
QByteArray workbookOfCsv(const QByteArray& csv, const QByteArray& extraCell = {}) {
    // Splits at every comma and puts the pieces into the XML unescaped, so the input must have no
    // quoted fields and no markup characters. Column letters are counted up from A, which allows
    // at most 26 columns.
    QByteArray sheet;
    int number = 0;
    for (const QByteArray& line : csv.split('\n')) {
        // Blank lines take no row number, in keeping with the text reading, where a blank line is
        // no row. The skipped rows of both readings can then be compared by number.
        if (line.isEmpty()) continue;
        const QByteArray row = QByteArray::number(++number);
        sheet += "<row r=\"" + row + "\">";
        const QList<QByteArray> cells = line.split(',');
        for (qsizetype column = 0; column < cells.size(); ++column) {
            // Leaves the cell out but still counts its column, so the next cell keeps its true
            // letter and the gap can be recognised.
            if (cells[column].isEmpty()) continue;
            sheet += "<c r=\"" + QByteArray(1, char('A' + column)) + row + "\" t=\"inlineStr\"><is><t>" + cells[column] +
                     "</t></is></c>";
        }
        // XFD is the last column a worksheet can have, so the parser meets a very wide gap on
        // every row.
        if (!extraCell.isEmpty()) sheet += "<c r=\"XFD" + row + "\" t=\"inlineStr\"><is><t>" + extraCell + "</t></is></c>";
        sheet += "</row>";
    }
    return minimalWorkbook(sheet);
}

// Puts all the fields of a line into one text, so a failed comparison shows the whole line. A fee
// of 25.00 leaving 975.00 reads "2024-01-15|Fee|-2500|-|97500|1", with a dash for a missing
// reference or balance and the occurrence at the end.
QStringList linesOf(const BankStatementImport& result) {
    QStringList lines;
    for (const BankStatementLine& line : result.lines)
        lines << QStringLiteral("%1|%2|%3|%4|%5|%6")
                     .arg(line.date.toString(Qt::ISODate), line.description,
                          QString::fromStdString(line.amountMinor.str()), line.reference.value_or(QStringLiteral("-")),
                          line.balanceMinor ? QString::number(*line.balanceMinor) : QStringLiteral("-"))
                     .arg(line.occurrence);
    return lines;
}

// A workbook row holds only its cells: blanks between them read as empty cells, exactly as the
// same rows read as text, and a note at the last column (XFD) costs one cell, not sixteen
// thousand empty ones before it.
TEST(BankStatementParser, ReadsWorkbookRowsByTheCellsTheyHold) {
    // No header here, and the rows have four to seven cells with blanks at different places, so
    // the columns must be worked out in spite of the gaps. The next sample puts an empty column
    // inside the header and ends with a row that is too short.
    const QByteArray ragged = "15/01/2024,Card,,Grocer,-25.00,975.00\n"
                              "16/01/2024,Salary,5000.00,5975.00\n"
                              "17/01/2024,Transfer,to,,savings,1000.00,4975.00\n"
                              "18/01/2024,Cheque No: 004521,,,200.00,4775.00\n";
    const QByteArray underHeader = "Statement of account,,,,\n"
                                   "Date,,Details,Amount,Balance\n"
                                   "15/01/2024,,Fee,25.00 DR,975.00\n"
                                   "16/01/2024,,,(10.00),965.00\n"
                                   "17/01/2024,x\n";
    for (const QByteArray& csv : {ragged, underHeader}) {
        const BankStatementImport asText = BankStatementParser::parseText(QString::fromUtf8(csv), 2);
        const BankStatementImport asWorkbook = BankStatementParser::parseBytes(workbookOfCsv(csv), 2, "statement.xlsx");
        // Two empty results would compare equal, so the text reading must have produced lines
        // before the workbook is held against it.
        ASSERT_FALSE(asText.lines.empty()) << csv.toStdString();
        EXPECT_EQ(linesOf(asWorkbook), linesOf(asText)) << csv.toStdString();
        EXPECT_EQ(asWorkbook.skippedRows, asText.skippedRows) << csv.toStdString();
        EXPECT_EQ(asWorkbook.headerFound, asText.headerFound) << csv.toStdString();
    }

    // A thousand rows on consecutive days with amounts from -1 to -1000, each with a note in the
    // last column. Filling the gaps with empty cells would make over sixteen million of them.
    QByteArray rows;
    for (int day = 0; day < 1000; ++day)
        rows += QDate(2024, 1, 1).addDays(day).toString("dd/MM/yyyy").toLatin1() + ",Fee," + QByteArray::number(-day - 1) + "\n";
    const BankStatementImport noted = BankStatementParser::parseBytes(workbookOfCsv(rows, "note"), 2, "wide.xlsx");
    ASSERT_EQ(noted.lines.size(), 1000u);
    EXPECT_TRUE(noted.skippedRows.empty());
    // The last row is 999 days after 1 January 2024 and holds -1000, which is -100000 in minor
    // units. The distant note is not lost: with no header to name its column, it is joined to the
    // description.
    EXPECT_EQ(linesOf(noted).last(), "2026-09-26|Fee note|-100000|-|-|1");
}

}  // namespace

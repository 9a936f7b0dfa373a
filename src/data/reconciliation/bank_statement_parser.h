#pragma once

#include "core/money/big_int.h"
#include "data/import/xlsx_workbook.h"
#include "data/reconciliation/statement_cells.h"
#include "data/reconciliation/statement_rows.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

// One transaction of a bank statement, in the bank's view of the account: money in positive.
// The matcher refers to a line by the object itself; date, description, amount and occurrence
// together tell the lines of one statement apart across readings.
struct BankStatementLine {
    QDate date;
    QString description;
    BigInt amountMinor;  // minor units of the base currency, never zero, always within 64 bits
    std::optional<QString> reference;
    std::optional<std::int64_t> balanceMinor;
    int occurrence = 1;  // 1 for the first line of its kind in the statement, 2 for its twin, ...
};

// Declared in the order the screen lists them; the checks run in another order. unclearAmount is
// this reader's own: an amount written with something no figure holds is skipped, never guessed.
enum class SkipReason { tooFewColumns, unreadableDate, unreadableAmount, zeroAmount, unknownDirection, unclearAmount };

struct SkippedStatementRow {
    int rowNumber = 0;  // 1-based among the statement's non-blank rows, header and rows above counted
    SkipReason reason = SkipReason::tooFewColumns;

    bool operator==(const SkippedStatementRow&) const = default;
};

// An amount read from a statement cell, or none, and whether none is because the cell holds a
// character that is no part of a figure (a dash that is no minus sign, a stray letter, a comma
// after the decimal point) rather than no figure at all.
struct AmountReading {
    std::optional<BigInt> amount;
    bool unclear = false;
};

struct BankStatementImport {
    std::vector<BankStatementLine> lines;
    std::vector<SkippedStatementRow> skippedRows;
    bool headerFound = false;
    // The amounts came from one column that states no direction and every line came out positive:
    // withdrawals may have been read as deposits.
    bool noSignWarning = false;
};

// notText is this reader's own addition: bytes holding a NUL character are no text statement
// (an image, a document, a UTF-16 export), and reading them as text would only skip every row.
enum class UnreadableReason { empty, legacyExcel, unopenableWorkbook, columnsUnclear, notText };

QString unreadableReasonName(UnreadableReason reason);

class UnreadableStatementException : public std::runtime_error {
public:
    // `workbookRefusal` is the kind of workbook an unopenable one was.
    explicit UnreadableStatementException(UnreadableReason reason, std::optional<QString> detail = std::nullopt,
                                          XlsxRefusal workbookRefusal = XlsxRefusal::unreadable);
    UnreadableReason reason() const { return reason_; }
    const std::optional<QString>& detail() const { return detail_; }
    XlsxRefusal workbookRefusal() const { return workbookRefusal_; }

private:
    UnreadableReason reason_;
    std::optional<QString> detail_;
    XlsxRefusal workbookRefusal_;
};

// Reads statements: xlsx workbooks, or text separated by TABs or commas. Stateless and pure: the
// caller gives the bytes or text and the base currency's decimal places, and gets the lines and
// the skipped rows back. Nothing is written anywhere.
class BankStatementParser {
public:
    // The file a user chose: a workbook by its zip signature, the older spreadsheet format refused,
    // anything else read as text.
    static BankStatementImport parseBytes(const QByteArray& bytes, int decimals, const QString& fileName);
    // Pasted or decoded text, one row per line.
    static BankStatementImport parseText(const QString& text, int decimals);
    // UTF-8 (a leading byte-order mark dropped), or ISO-8859-1 when UTF-8 leaves more than a tenth
    // of the text unreadable.
    static QString decodeStatementText(const QByteArray& bytes);
    // The first sheet that yields lines; throws XlsxReadError for a workbook that does not open.
    static BankStatementImport parseExcel(const QByteArray& bytes, int decimals);

    // An amount in minor units: "(25.00)", "25.00 DR", "25.00-", "−25.00" (the minus sign),
    // "1,234.565", Arabic digits and separators, invisible direction marks passed over. None for no
    // digits, scientific notation, or a figure beyond 64 bits; none and unclear for a figure holding
    // anything else (an en dash, a letter, a second point, a comma after the point).
    static AmountReading readAmount(const std::optional<QString>& text, int decimals);
    static std::optional<BigInt> parseAmount(const std::optional<QString>& text, int decimals);
    // A cell as its figure is read: digits folded, the minus sign U+2212 as "-", and the invisible
    // marks that text copied from a right-to-left page carries left out.
    static QString figureText(const QString& text);
    // true for a word meaning money out (dr, debit, withdrawal, ...), false for money in, none else.
    static std::optional<bool> isMoneyOut(const std::optional<QString>& text);
    // A cheque or reference number named in free text, as written; none without a digit.
    static std::optional<QString> referenceInText(const QString& text);
    static std::optional<QDate> tryParseDate(const std::optional<QString>& text);

    static BankStatementImport fromRows(StatementRows rows, int decimals);
    static BankStatementImport fromRows(const std::vector<StatementCells>& rows, int decimals);
    // The rows of a text: comma-separated values as they are written (a quoted field may hold
    // commas, tabs, line breaks and doubled quotes), or TAB-separated cells on a line whose tabs
    // stand outside quotes.
    static StatementRows rowsOfText(QStringView text);
    static QStringList splitRow(const QString& line);
    // A workbook cell as statement text: dates as yyyy-MM-dd, whole numbers as digits, other
    // numbers with a point (1500.0), booleans as true or false, times as HH:mm:ss.
    static QString cellText(const XlsxCell* cell);
    static bool looksLikeZip(const QByteArray& bytes);
    static bool looksLikeLegacyExcel(const QByteArray& bytes);
};

#include "data/reconciliation/bank_statement_parser.h"

#include "data/import/digit_folding.h"
#include "data/import/xlsx_workbook.h"
#include "data/reconciliation/statement_column_map.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

QString unreadableReasonName(UnreadableReason reason) {
    switch (reason) {
    case UnreadableReason::empty: return QStringLiteral("empty");
    case UnreadableReason::legacyExcel: return QStringLiteral("legacyExcel");
    case UnreadableReason::unopenableWorkbook: return QStringLiteral("unopenableWorkbook");
    case UnreadableReason::columnsUnclear: return QStringLiteral("columnsUnclear");
    case UnreadableReason::notText: return QStringLiteral("notText");
    }
    return {};
}

namespace {

std::string exceptionText(UnreadableReason reason, const std::optional<QString>& detail) {
    QString text = QStringLiteral("UnreadableStatementException(") + unreadableReasonName(reason);
    if (detail) text += QStringLiteral(": ") + *detail;
    return (text + u')').toStdString();
}

// Shortest decimal text that reads back as the same double, always with a point and a digit after
// it; very large or very small magnitudes keep an exponent, which no amount reading accepts.
QString realText(double value) {
    std::array<char, 64> buffer{};
    const double magnitude = std::fabs(value);
    const bool fixed = magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e21);
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      fixed ? std::chars_format::fixed : std::chars_format::scientific);
    QString text = QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
    if (fixed && !text.contains(u'.')) text += QStringLiteral(".0");
    return text;
}

// Whole numbers as the file wrote them, without a plus sign or leading zeros.
QString integerText(const XlsxCell& cell) {
    QString digits = cell.text;
    bool negative = false;
    if (digits.startsWith(u'+') || digits.startsWith(u'-')) {
        negative = digits.startsWith(u'-');
        digits.remove(0, 1);
    }
    qsizetype zeros = 0;
    while (zeros + 1 < digits.size() && digits[zeros] == u'0') ++zeros;
    digits.remove(0, zeros);
    if (digits == u"0") negative = false;
    return negative ? u'-' + digits : digits;
}

QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QChar(u'0')); }

QString isoDateText(const QDate& date) {
    return QStringLiteral("%1-%2-%3").arg(date.year(), 4, 10, QChar(u'0')).arg(twoDigits(date.month()), twoDigits(date.day()));
}

// Lines alike in date, description and amount share a key; their occurrences count them.
struct OccurrenceKey {
    qint64 day = 0;
    QString description;
    std::int64_t amountMinor = 0;

    bool operator==(const OccurrenceKey&) const = default;
};

size_t qHash(const OccurrenceKey& key, size_t seed = 0) { return qHashMulti(seed, key.day, key.description, key.amountMinor); }

bool isBlankRow(const StatementCells& row) {
    for (const StatementCells::Cell& cell : row.cells())
        if (!cell.text.trimmed().isEmpty()) return false;
    return true;
}

// A workbook row's cells in column order; a file may list them out of order or name a column
// twice, and then the last it names holds, as when the row was laid out cell by cell.
StatementCells cellsOf(const XlsxRow& row) {
    std::vector<StatementCells::Cell> cells;
    cells.reserve(row.cells.size());
    for (const XlsxCell& cell : row.cells) cells.push_back({cell.column, BankStatementParser::cellText(&cell)});
    std::stable_sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) { return a.column < b.column; });
    std::vector<StatementCells::Cell> unique;
    unique.reserve(cells.size());
    for (StatementCells::Cell& cell : cells) {
        if (!unique.empty() && unique.back().column == cell.column) unique.back() = std::move(cell);
        else unique.push_back(std::move(cell));
    }
    return StatementCells(std::move(unique), row.columnCount());
}

// The date a year, month and day name, only where that day exists: a bank never writes 31 February
// or month 13, and carrying such a figure into another day would book the line on a day the bank
// never wrote.
std::optional<QDate> existingDate(int year, int month, int day) {
    if (!QDate::isValid(year, month, day)) return std::nullopt;
    return QDate(year, month, day);
}

// The text with each run of the whitespace a pattern's \s matches (space, tab, line breaks,
// vertical tab, form feed) made one space.
QString collapsedWhitespace(const QString& text) {
    const auto isPatternSpace = [](QChar c) {
        return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
    };
    QString compact;
    compact.reserve(text.size());
    bool inRun = false;
    for (const QChar c : text) {
        const bool space = isPatternSpace(c);
        if (space && inRun) continue;
        compact.append(space ? QChar(u' ') : c);
        inRun = space;
    }
    return compact;
}

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// A digit, then e or E, then an optionally signed digit, spaces allowed between: "1e999", "2.5E+3".
bool hasExponent(const QString& text) {
    const qsizetype n = text.size();
    const auto skipSpaces = [&](qsizetype at) {
        while (at < n && text[at].isSpace()) ++at;
        return at;
    };
    for (qsizetype i = 0; i < n; ++i) {
        if (!isAsciiDigit(text[i])) continue;
        qsizetype at = skipSpaces(i + 1);
        if (at >= n || (text[at] != u'e' && text[at] != u'E')) continue;
        at = skipSpaces(at + 1);
        if (at < n && (text[at] == u'+' || text[at] == u'-')) at = skipSpaces(at + 1);
        if (at < n && isAsciiDigit(text[at])) return true;
    }
    return false;
}

// The first whole run of ASCII letters that is DR, DB, DEBIT, CR or CREDIT (any case): whether it
// says debit. A word inside a longer run ("DRAWN") says nothing.
std::optional<bool> directionWordSaysDebit(const QString& text) {
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        if (!isAsciiLetter(text[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < n && isAsciiLetter(text[end])) ++end;
        const QStringView word = QStringView(text).sliced(i, end - i);
        for (const char16_t* known : {u"DR", u"DB", u"DEBIT", u"CR", u"CREDIT"})
            if (word.compare(QStringView(known), Qt::CaseInsensitive) == 0) return known[0] == u'D';
        i = end;
    }
    return std::nullopt;
}

// Marks that steer the direction of text and show nothing: text copied from a right-to-left page
// carries them around figures. The Arabic letter mark, the zero-width characters, the embeddings
// and overrides, the isolates, and a byte-order mark left inside a cell.
bool isInvisibleMark(char16_t unit) {
    return unit == 0x061C || (unit >= 0x200B && unit <= 0x200F) || (unit >= 0x202A && unit <= 0x202E) ||
           (unit >= 0x2066 && unit <= 0x2069) || unit == 0xFEFF;
}

constexpr char16_t kMinusSign = 0x2212;

bool isArabicLetter(QChar c) { return c.unicode() >= 0x0600 && c.unicode() <= 0x06FF && c.isLetter(); }

// How a run of letters beside a figure reads: a direction word (DR, DB, DEBIT, CR, CREDIT, مدين,
// دائن) or a name of the currency (a three-letter code such as SAR, SR, ريال, رس). Any other word
// is no part of a figure: "25 D" is not known to be a debit, and "1O0" is no number.
bool isWordOfAFigure(QStringView word) {
    if (std::all_of(word.begin(), word.end(), isAsciiLetter)) {
        if (word.size() == 3) return true;
        for (const char16_t* known : {u"DR", u"DB", u"DEBIT", u"CR", u"CREDIT", u"SR"})
            if (word.compare(QStringView(known), Qt::CaseInsensitive) == 0) return true;
        return false;
    }
    for (const char16_t* known : {u"مدين", u"دائن", u"ريال", u"رس"})
        if (word == QStringView(known)) return true;
    return false;
}

// The run of letters at `at` ("ر.س" read whole, with an abbreviation's point unless a fraction
// follows it), and whether it is a word of a figure. A run of no letters ends where it starts.
struct LetterRun {
    qsizetype end = 0;
    bool known = false;
};

LetterRun letterRunAt(const QString& text, qsizetype at) {
    const qsizetype n = text.size();
    qsizetype end = at;
    bool known = false;
    if (QStringView(text).sliced(at).startsWith(u"ر.س")) {
        end = at + 3;
        known = true;
    } else if (isAsciiLetter(text[at]) || isArabicLetter(text[at])) {
        const bool ascii = isAsciiLetter(text[at]);
        while (end < n && (ascii ? isAsciiLetter(text[end]) : isArabicLetter(text[end]))) ++end;
        known = isWordOfAFigure(QStringView(text).sliced(at, end - at));
    } else {
        return {at, false};
    }
    if (known && end < n && text[end] == u'.' && (end + 1 >= n || !isAsciiDigit(text[end + 1]))) ++end;
    return {end, known};
}

// Reads `count` ASCII digits at `at` as a number, moving past them.
std::optional<int> digitsAt(const QString& text, qsizetype& at, int count) {
    if (at + count > text.size()) return std::nullopt;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        if (!isAsciiDigit(text[at + i])) return std::nullopt;
        value = value * 10 + (text[at + i].unicode() - u'0');
    }
    at += count;
    return value;
}

// ISO 8601: year, month and day with hyphens or as eight digits, optionally a time of day.
std::optional<QDate> readIsoDate(const QString& text) {
    qsizetype at = 0;
    const auto year = digitsAt(text, at, 4);
    if (!year) return std::nullopt;
    if (at < text.size() && text[at] == u'-') ++at;
    const auto month = digitsAt(text, at, 2);
    if (!month) return std::nullopt;
    if (at < text.size() && text[at] == u'-') ++at;
    const auto day = digitsAt(text, at, 2);
    if (!day) return std::nullopt;
    if (at < text.size()) {
        static const QRegularExpression timeOfDay(
            QStringLiteral("^[T ](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,]\\d+)?)?)?\\s?(?:[zZ]|[-+]\\d\\d(?::?\\d\\d)?)?$"));
        if (!timeOfDay.match(QStringView(text).sliced(at)).hasMatch()) return std::nullopt;
    }
    return existingDate(*year, *month, *day);
}

// One or two digits, a separator (/ . -), one or two digits, another separator, and a year of two
// or four digits.
std::optional<std::array<int, 3>> numericDate(const QString& text) {
    std::array<int, 3> parts{};
    qsizetype at = 0;
    for (int part = 0; part < 3; ++part) {
        const qsizetype from = at;
        int value = 0;
        while (at < text.size() && isAsciiDigit(text[at]) && at - from < 4) value = value * 10 + (text[at++].unicode() - u'0');
        const qsizetype digits = at - from;
        if (part < 2) {
            if (digits < 1 || digits > 2 || at >= text.size()) return std::nullopt;
            const QChar separator = text[at++];
            if (separator != u'/' && separator != u'.' && separator != u'-') return std::nullopt;
        } else if ((digits != 2 && digits != 4) || at != text.size()) {
            return std::nullopt;
        }
        parts[part] = value;
    }
    return parts;
}

bool isLineBreak(QChar c) { return c == u'\n' || c == u'\r'; }

// Where a line ends: at its line break or at the end of the text.
qsizetype lineEndFrom(QStringView text, qsizetype at) {
    while (at < text.size() && !isLineBreak(text[at])) ++at;
    return at;
}

// Past one line break: CR LF, CR or LF.
qsizetype pastLineBreak(QStringView text, qsizetype at) {
    if (at < text.size() && text[at] == u'\r') ++at;
    if (at < text.size() && text[at] == u'\n') ++at;
    return at;
}

// Whether a TAB stands outside quotes, reading quotes as a comma-separated line does.
bool hasTabOutsideQuotes(QStringView line) {
    if (!line.contains(u'\t')) return false;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'"') {
            if (quoted && i + 1 < line.size() && line[i + 1] == u'"') ++i;
            else quoted = !quoted;
        } else if (line[i] == u'\t' && !quoted) {
            return true;
        }
    }
    return false;
}

// The quote that closes a quoted field read from a line break on: the last quote of the first run
// of an odd number of quotes (a pair stands for one quote). The text is read from line breaks that
// never go back, so the last answer serves every later line break before it, and the search runs
// over the text once.
class ClosingQuotes {
public:
    explicit ClosingQuotes(QStringView text) : text_(text) {}

    // The closing quote's position, or -1 when none follows.
    qsizetype after(qsizetype lineBreak) {
        if (searched_ && lineBreak >= from_ && (found_ < 0 || lineBreak < found_)) return found_;
        searched_ = true;
        from_ = lineBreak;
        found_ = -1;
        for (qsizetype at = text_.indexOf(u'"', lineBreak); at >= 0; at = text_.indexOf(u'"', at)) {
            qsizetype end = at;
            while (end < text_.size() && text_[end] == u'"') ++end;
            if ((end - at) % 2 == 1) {
                found_ = end - 1;
                break;
            }
            at = end;
            if (at >= text_.size()) break;
        }
        return found_;
    }

private:
    QStringView text_;
    bool searched_ = false;
    qsizetype from_ = 0;
    qsizetype found_ = -1;
};

// A quoted field that stays open at its line's end goes on over the line break only as a writer
// of comma-separated values leaves it: opened at the start of its cell, closed within what a cell
// holds, and followed by a comma or the line's end. Otherwise the line ends the field and its row,
// as a stray quote always did.
bool fieldGoesOn(QStringView text, qsizetype fieldStart, qsizetype closing) {
    if (closing < 0 || closing - fieldStart > kMaxCellCharacters) return false;
    qsizetype after = closing + 1;
    while (after < text.size() && text[after] != u'\t' && !isLineBreak(text[after]) && text[after].isSpace()) ++after;
    return after == text.size() || text[after] == u',' || isLineBreak(text[after]);
}

// One row of comma-separated values from `at`, the start of a line: a double quote outside a
// quoted stretch opens one wherever it stands; inside, two quotes stand for one and a single one
// closes it; a comma outside ends the cell. Returns where the row ended: at a line break or the
// text's end.
qsizetype readCommaRow(QStringView text, qsizetype at, StatementRows& rows, ClosingQuotes& closing) {
    const qsizetype n = text.size();
    bool quoted = false;
    bool mayGoOn = false;  // the open quoted stretch began its cell
    qsizetype fieldStart = at;
    while (at < n) {
        const QChar c = text[at];
        if (!quoted) {
            if (isLineBreak(c)) break;
            if (c == u',') {
                rows.endCell();
                ++at;
            } else if (c == u'"') {
                quoted = true;
                mayGoOn = rows.isOpenCellEmpty();
                fieldStart = at++;
            } else {
                qsizetype next = at;
                while (next < n && text[next] != u',' && text[next] != u'"' && !isLineBreak(text[next])) ++next;
                rows.appendToCell(text.sliced(at, next - at));
                at = next;
            }
        } else if (c == u'"') {
            if (at + 1 < n && text[at + 1] == u'"') {
                rows.appendToCell(QChar(u'"'));
                at += 2;
            } else {
                quoted = false;
                ++at;
            }
        } else if (isLineBreak(c)) {
            if (!mayGoOn || !fieldGoesOn(text, fieldStart, closing.after(at))) break;
            rows.appendToCell(c);
            ++at;
        } else {
            qsizetype next = at;
            while (next < n && text[next] != u'"' && !isLineBreak(text[next])) ++next;
            rows.appendToCell(text.sliced(at, next - at));
            at = next;
        }
    }
    rows.endCell();
    rows.endRow();
    return at;
}

// One row from a line whose tabs stand outside quotes: the pieces between tabs, quotes and all.
void readTabRow(QStringView line, StatementRows& rows) {
    for (const QStringView piece : line.split(u'\t')) {
        rows.appendToCell(piece);
        rows.endCell();
    }
    rows.endRow();
}

// Reads the row that starts at `at`, the start of a line; returns where it ended.
qsizetype readRow(QStringView text, qsizetype at, StatementRows& rows, ClosingQuotes& closing) {
    const qsizetype lineEnd = lineEndFrom(text, at);
    const QStringView line = text.sliced(at, lineEnd - at);
    if (!hasTabOutsideQuotes(line)) return readCommaRow(text, at, rows, closing);
    readTabRow(line, rows);
    return lineEnd;
}

}  // namespace

UnreadableStatementException::UnreadableStatementException(UnreadableReason reason, std::optional<QString> detail,
                                                           XlsxRefusal workbookRefusal)
    : std::runtime_error(exceptionText(reason, detail)), reason_(reason), detail_(std::move(detail)),
      workbookRefusal_(workbookRefusal) {}

bool BankStatementParser::looksLikeZip(const QByteArray& bytes) { return bytes.size() >= 2 && bytes.startsWith("PK"); }

bool BankStatementParser::looksLikeLegacyExcel(const QByteArray& bytes) {
    return bytes.size() >= 8 && bytes.startsWith("\xD0\xCF\x11\xE0");
}

BankStatementImport BankStatementParser::parseBytes(const QByteArray& bytes, int decimals, const QString& fileName) {
    if (bytes.isEmpty()) throw UnreadableStatementException(UnreadableReason::empty);
    if (looksLikeZip(bytes)) {
        try {
            return parseExcel(bytes, decimals);
        } catch (const UnreadableStatementException&) {
            throw;
        } catch (const XlsxReadError& error) {
            throw UnreadableStatementException(UnreadableReason::unopenableWorkbook, error.reason(), error.refusal());
        } catch (const std::exception& error) {
            throw UnreadableStatementException(UnreadableReason::unopenableWorkbook, QString::fromUtf8(error.what()));
        }
    }
    if (looksLikeLegacyExcel(bytes) || fileName.toLower().endsWith(u".xls"))
        throw UnreadableStatementException(UnreadableReason::legacyExcel);
    QString text = decodeStatementText(bytes);
    if (text.contains(QChar(u'\0'))) throw UnreadableStatementException(UnreadableReason::notText);
    StatementRows rows = rowsOfText(text);
    // The rows hold every cell's text: the decoded text is let go before they are read.
    text = QString();
    return fromRows(std::move(rows), decimals);
}

QString BankStatementParser::decodeStatementText(const QByteArray& bytes) {
    const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    const QString utf8 = QString::fromUtf8(body);
    const qsizetype replaced = utf8.count(QChar(QChar::ReplacementCharacter));
    if (replaced > 0 && replaced > utf8.size() / 10) return QString::fromLatin1(body);
    return utf8;
}

BankStatementImport BankStatementParser::parseText(const QString& text, int decimals) {
    return fromRows(rowsOfText(text), decimals);
}

StatementRows BankStatementParser::rowsOfText(QStringView text) {
    // Room for the most the text can hold, counted first: untouched room costs no memory, and
    // growing by copies would hold two of everything at once.
    std::size_t lines = 1;
    std::size_t separators = 0;
    for (const QChar c : text) {
        if (c == u'\n' || c == u'\r') ++lines;
        else if (c == u',' || c == u'\t') ++separators;
    }
    StatementRows rows;
    rows.reserve(lines, lines + separators, text.size());
    ClosingQuotes closing(text);
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype lineEnd = lineEndFrom(text, at);
        if (text.sliced(at, lineEnd - at).trimmed().isEmpty()) {
            at = pastLineBreak(text, lineEnd);
            continue;
        }
        at = pastLineBreak(text, readRow(text, at, rows, closing));
    }
    return rows;
}

QStringList BankStatementParser::splitRow(const QString& line) {
    StatementRows rows;
    ClosingQuotes closing(line);
    readRow(line, 0, rows, closing);
    QStringList cells;
    const StatementRows::Row row = rows[0];
    for (int i = 0; i < row.cellCount(); ++i) cells.append(row.cell(i).text.toString());
    return cells;
}

QString BankStatementParser::cellText(const XlsxCell* cell) {
    if (!cell) return {};
    switch (cell->kind) {
    case XlsxCellKind::Text:
    case XlsxCellKind::Error: return cell->text;
    case XlsxCellKind::Integer: return integerText(*cell);
    case XlsxCellKind::Real: return realText(cell->number);
    case XlsxCellKind::Date:
    case XlsxCellKind::DateTime: return isoDateText(cell->date);
    case XlsxCellKind::Time: return cell->time.toString(QStringLiteral("HH:mm:ss"));
    case XlsxCellKind::Boolean: return cell->boolean ? QStringLiteral("true") : QStringLiteral("false");
    }
    return {};
}

BankStatementImport BankStatementParser::parseExcel(const QByteArray& bytes, int decimals) {
    const XlsxWorkbook workbook = readXlsxWorkbook(bytes);
    std::optional<BankStatementImport> firstWithRows;
    for (const XlsxSheet& sheet : workbook.sheets) {
        std::vector<StatementCells> rows;
        for (const XlsxRow& row : sheet.rows) {
            StatementCells cells = cellsOf(row);
            if (!isBlankRow(cells)) rows.push_back(std::move(cells));
        }
        if (rows.empty()) continue;
        BankStatementImport result = fromRows(rows, decimals);
        if (!result.lines.empty()) return result;
        if (!firstWithRows) firstWithRows = std::move(result);
    }
    return firstWithRows.value_or(BankStatementImport{});
}

QString BankStatementParser::figureText(const QString& text) {
    QString folded = foldDigits(text);
    const auto special = [](QChar c) { return c.unicode() == kMinusSign || isInvisibleMark(c.unicode()); };
    if (std::none_of(folded.begin(), folded.end(), special)) return folded;
    QString plain;
    plain.reserve(folded.size());
    for (const QChar c : folded) {
        if (isInvisibleMark(c.unicode())) continue;
        plain.append(c.unicode() == kMinusSign ? QChar(u'-') : c);
    }
    return plain;
}

std::optional<BigInt> BankStatementParser::parseAmount(const std::optional<QString>& text, int decimals) {
    return readAmount(text, decimals).amount;
}

AmountReading BankStatementParser::readAmount(const std::optional<QString>& text, int decimals) {
    if (!text) return {};
    QString work = figureText(*text).trimmed();
    if (work.isEmpty()) return {};
    // "1e999" or "2.5E+3" is a float's notation, not a figure a bank prints: read digit by digit it
    // would become a quite different amount.
    if (hasExponent(work)) return {};

    bool negative = false;
    if (work.startsWith(u'(') && work.endsWith(u')') && work.size() >= 2) {
        negative = true;
        work = work.mid(1, work.size() - 2);
    }
    if (const auto debit = directionWordSaysDebit(work)) negative = *debit;
    else if (work.contains(u"مدين")) negative = true;

    // One pass over what is left: grouping marks, spaces, parentheses and a plus sign are passed
    // over, the words of a figure too; digits make the whole part and the fraction; a minus stands
    // before the digits or after them. Anything else (an en dash, a stray letter, a second point, a
    // comma after the point, a minus between digits) makes the figure unclear: it could be read as
    // an amount it is not, so it is not read.
    const int places = std::clamp(decimals, 0, 18);
    QString digits;  // whole part then the kept fraction digits, leading zeros dropped
    digits.reserve(work.size() + places);
    int fractionDigits = 0;
    bool roundUp = false;
    bool seenPoint = false;
    bool seenWhole = false;
    bool seenDigit = false;
    bool minusAfterDigits = false;
    bool unclear = false;
    for (qsizetype i = 0; i < work.size();) {
        const QChar c = work[i] == QChar(0x066B) ? QChar(u'.') : work[i];
        if (const LetterRun run = letterRunAt(work, i); run.end > i) {
            unclear = unclear || !run.known;
            i = run.end;
            continue;
        }
        ++i;
        if (c.isSpace() || c == u'(' || c == u')' || c == u'+' || c == QChar(0xFDFC) || c == QChar(0x20C1)) continue;
        if (c == u',' || c == QChar(0x066C)) {
            unclear = unclear || seenPoint;
            continue;
        }
        if (c == u'-') {
            if (seenDigit || seenPoint) minusAfterDigits = true;
            else negative = true;
            continue;
        }
        if (c == u'.') {
            unclear = unclear || seenPoint || minusAfterDigits;
            seenPoint = true;
            continue;
        }
        if (!isAsciiDigit(c)) {
            unclear = true;
            continue;
        }
        unclear = unclear || minusAfterDigits;
        seenDigit = true;
        if (!seenPoint) {
            seenWhole = true;
            if (!(digits.isEmpty() && c == u'0')) digits.append(c);
        } else if (fractionDigits < places) {
            if (!(digits.isEmpty() && c == u'0')) digits.append(c);
            ++fractionDigits;
        } else if (fractionDigits == places) {
            roundUp = c >= u'5';
            ++fractionDigits;
        }
    }
    if (!seenWhole && fractionDigits == 0) return {};  // no digit: nothing, points or dashes only
    if (unclear) return {std::nullopt, true};
    if (minusAfterDigits) negative = true;
    for (int i = fractionDigits; i < places; ++i)
        if (!digits.isEmpty()) digits.append(u'0');
    // More than 19 significant digits cannot fit 64 bits.
    if (digits.size() > 19) return {};

    unsigned long long value = 0;
    for (const QChar c : digits) value = value * 10 + (c.unicode() - u'0');
    if (roundUp) ++value;
    if (value > static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max())) return {};
    const auto magnitude = static_cast<std::int64_t>(value);
    return {BigInt(negative ? -magnitude : magnitude), false};
}

std::optional<bool> BankStatementParser::isMoneyOut(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    QString word = text->trimmed().toLower();
    word.remove(u'.');
    if (word.isEmpty()) return std::nullopt;
    static const QStringList out{"dr", "db", "d", "debit", "withdrawal", "out", u"مدين"_qs, u"سحب"_qs};
    static const QStringList in{"cr", "c", "credit", "deposit", "in", u"دائن"_qs, u"إيداع"_qs, u"ايداع"_qs};
    if (out.contains(word)) return true;
    if (in.contains(word)) return false;
    return std::nullopt;
}

std::optional<QString> BankStatementParser::referenceInText(const QString& text) {
    static const std::array<QRegularExpression, 3> patterns{
        QRegularExpression(
            QStringLiteral("(?<![A-Za-z])(?:cheque|check|chq|chk)(?![A-Za-z])\\.?\\s*+(?:no\\.?|number|#)?\\s*+[:#-]?\\s*+"
                           "([A-Za-z0-9][A-Za-z0-9\\-/]{2,})"),
            QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(
            QStringLiteral("(?<![A-Za-z])(?:reference|ref)(?![A-Za-z])\\.?\\s*+(?:no\\.?|number|#)?\\s*+[:#-]?\\s*+"
                           "([A-Za-z0-9][A-Za-z0-9\\-/]{2,})"),
            QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(u"(?:شيك|مرجع)\\s*+(?:رقم)?\\s*+[:#-]?\\s*+([A-Za-z0-9٠-٩][A-Za-z0-9٠-٩\\-/]{2,})"_qs),
    };
    static const QRegularExpression digit(u"[0-9٠-٩]"_qs);
    // Each pattern needs its keyword; most descriptions hold none, and are passed over cheaply.
    const std::array<bool, 3> mayMatch{text.contains(u"ch", Qt::CaseInsensitive), text.contains(u"ref", Qt::CaseInsensitive),
                                       text.contains(u"شيك") || text.contains(u"مرجع")};
    if (!mayMatch[0] && !mayMatch[1] && !mayMatch[2]) return std::nullopt;
    // The patterns treat a run of spaces as one; collapsing the runs first keeps a description with
    // long runs after its keywords as quick to search as any other of its length.
    const QString compact = collapsedWhitespace(text);
    for (std::size_t p = 0; p < patterns.size(); ++p) {
        if (!mayMatch[p]) continue;
        const QRegularExpression& pattern = patterns[p];
        auto matches = pattern.globalMatch(compact);
        while (matches.hasNext()) {
            const QString group = matches.next().captured(1).trimmed();
            if (group.contains(digit)) return group;
        }
    }
    return std::nullopt;
}

std::optional<QDate> BankStatementParser::tryParseDate(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    const QString work = foldDigits(*text).trimmed();
    if (work.isEmpty()) return std::nullopt;
    if (const auto date = readIsoDate(work)) return date;
    const auto parts = numericDate(work);
    if (!parts) return std::nullopt;
    const auto [first, second, writtenYear] = *parts;
    const int year = writtenYear < 100 ? writtenYear + 2000 : writtenYear;
    if (first > 31 || second > 31) return std::nullopt;
    if (first > 12 && second > 12) return std::nullopt;
    if (first <= 12 && second > 12) return existingDate(year, first, second);
    return existingDate(year, second, first);
}

BankStatementImport BankStatementParser::fromRows(const std::vector<StatementCells>& rows, int decimals) {
    StatementRows stored;
    for (const StatementCells& row : rows) stored.append(row);
    return fromRows(std::move(stored), decimals);
}

BankStatementImport BankStatementParser::fromRows(StatementRows rows, int decimals) {
    BankStatementImport result;
    if (rows.empty()) return result;

    std::optional<ColumnMap> map;
    std::size_t headerIndex = 0;
    for (std::size_t i = 0; i < rows.size() && i < 20; ++i) {
        map = ColumnMap::detect(rows[i]);
        if (map) {
            headerIndex = i;
            break;
        }
    }
    std::size_t firstData = 0;
    int rowNumber = 1;
    if (map) {
        result.headerFound = true;
        firstData = headerIndex + 1;
        rowNumber = static_cast<int>(headerIndex) + 2;
    } else {
        map = ColumnMap::infer(rows, decimals);
    }

    QHash<OccurrenceKey, int> seen;
    for (std::size_t i = firstData; i < rows.size(); ++i, ++rowNumber) {
        const StatementRows::Row row = rows[i];
        const auto skip = [&](SkipReason reason) { result.skippedRows.push_back({rowNumber, reason}); };
        if (row.size() < 3) {
            skip(SkipReason::tooFewColumns);
            continue;
        }
        const auto date = tryParseDate(ColumnMap::cell(row, map->date));
        if (!date) {
            skip(SkipReason::unreadableDate);
            continue;
        }
        if (map->undirected.contains(i)) {
            skip(SkipReason::unknownDirection);
            continue;
        }
        const AmountReading amount = map->amountOf(row, i, decimals);
        if (!amount.amount) {
            skip(amount.unclear ? SkipReason::unclearAmount : SkipReason::unreadableAmount);
            continue;
        }
        if (amount.amount->is_zero()) {
            skip(SkipReason::zeroAmount);
            continue;
        }
        BankStatementLine line;
        line.date = *date;
        line.description = map->descriptionOf(row);
        line.amountMinor = *amount.amount;
        const auto referenceCell = ColumnMap::cell(row, map->reference);
        if (referenceCell && !referenceCell->trimmed().isEmpty()) line.reference = referenceCell->trimmed();
        else line.reference = referenceInText(line.description);
        if (const auto balance = parseAmount(ColumnMap::cell(row, map->balance), decimals))
            line.balanceMinor = balance->convert_to<std::int64_t>();
        // Amounts are bounded to 64 bits when read, so the key holds them exactly.
        line.occurrence = ++seen[OccurrenceKey{line.date.toJulianDay(), line.description, line.amountMinor.convert_to<std::int64_t>()}];
        result.lines.push_back(std::move(line));
    }

    result.noSignWarning = map->statesNoDirection() && result.lines.size() >= 2 &&
                           std::all_of(result.lines.begin(), result.lines.end(),
                                       [](const BankStatementLine& line) { return line.amountMinor > 0; });
    return result;
}

#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>

#include <cstdint>
#include <stdexcept>
#include <vector>

// The one reader of xlsx workbooks for every part of the program that takes spreadsheets in (the
// import workbook, bank statements). It decodes the bytes into sheets, rows and typed cells and
// stops there: how a cell becomes text differs from reader to reader, so each reader renders the
// cells itself.
//
// The bytes come from outside, so the reader trusts nothing in them: zip entries are inflated into
// memory only, never written anywhere, and parsed as they inflate, so memory follows what is kept
// rather than what is inflated; every part is read once at most; the number of entries and the
// inflated size of each (and of all together) are capped while inflating, whatever the archive
// declares, and so is what a part inflates to beyond what it hands on; XML with a document type
// declaration is refused before any entity could expand, and an element with far more attributes,
// or a part with far more names, than the format uses is refused before the XML parser sees it; a
// shared-string index is checked; cell references and sheet dimensions never size an allocation:
// cells are kept sparse; a sheet's rows stand in ascending order, each once; what is kept is
// counted while streaming and capped, and so is the text handed on in cells (a shared string at
// every cell that names it); no cell holds more text than a spreadsheet cell can; and running out
// of memory is a refusal, not a crash.

// What kind of workbook a refusal met, for the sentence a user is shown.
enum class XlsxRefusal {
    unreadable,            // not a zip archive, a missing, damaged or malformed part, a limit passed
    rowsOutOfOrder,        // a sheet numbers its rows out of order or twice
    unlikeAnySpreadsheet,  // a shape no spreadsheet program writes, costing far more than its size
};

// A workbook that cannot be read. `reason()` is a short English sentence for the debug log and
// the readers' error details; `refusal()` says which kind of file it was.
class XlsxReadError : public std::runtime_error {
public:
    explicit XlsxReadError(const QString& reason, XlsxRefusal refusal = XlsxRefusal::unreadable);
    QString reason() const { return QString::fromUtf8(what()); }
    XlsxRefusal refusal() const { return refusal_; }

private:
    XlsxRefusal refusal_;
};

enum class XlsxCellKind {
    Text,      // a shared or inline string (rich text runs joined), or a formula's cached string
    Integer,   // a number written without fraction or exponent, e.g. 1500
    Real,      // any other number, e.g. 12.5 or 1500.0 or 1E-3
    Date,      // a number under a date format, or an ISO date value
    DateTime,  // a number under a format with both date and time, or an ISO date-time value
    Time,      // a number below one day under a time-only format
    Boolean,
    Error,     // an error value such as #DIV/0!, or a value that does not read as its own type
};

struct XlsxCell {
    int column = 0;  // 0-based: A is 0, XFD (the last column a workbook may have) is 16383
    XlsxCellKind kind = XlsxCellKind::Text;
    // Text: the string. Integer and Real: the number exactly as the file wrote it (trimmed), so a
    // reader may read digits that a double cannot hold. Error: the error code or the raw value.
    QString text;
    double number = 0;  // Integer and Real: the value, always finite; date kinds: the day serial
    QDate date;         // Date and DateTime
    QTime time;         // DateTime and Time
    bool boolean = false;
};

struct XlsxRow {
    int number = 0;               // 1-based, as the file states it (1 to 1,048,576)
    std::vector<XlsxCell> cells;  // only cells that hold a value, in the file's order

    // The cell at a 0-based column, or null when the row has no value there.
    const XlsxCell* cellAt(int column) const;
    // One past the highest column that holds a value (0 for no cells).
    int columnCount() const;
};

struct XlsxSheet {
    QString name;
    std::vector<XlsxRow> rows;  // only rows that hold at least one value, in the file's order
};

struct XlsxWorkbook {
    std::vector<XlsxSheet> sheets;  // in workbook order (the order of the tabs)
    bool uses1904Dates = false;     // day serials counted from 1 January 1904
};

struct XlsxLimits {
    int maxEntries = 20000;                                      // entries in the zip directory
    std::int64_t maxEntryBytes = std::int64_t(512) << 20;        // one part, inflated
    std::int64_t maxTotalBytes = std::int64_t(1536) << 20;       // every part read, inflated
    // Cells, rows, shared strings, styles, relationships and sheets kept, all together: more than
    // twice what the largest statement a bank's portal gives holds, and a bound on the memory the
    // decoded workbook takes however far its few megabytes inflate.
    std::int64_t maxCells = 5'000'000;
    // Characters of text in all the cells handed on, a shared string counted at every cell that
    // names it: each reader copies a cell's text for itself, so one long string named by every
    // cell would otherwise cost its length on every row. Thirty-two million characters is far
    // more text than any statement or import workbook holds, and a bound on what its readers copy.
    std::int64_t maxCharacters = 32'000'000;
    // What a part may inflate to beyond what it hands on: this much whatever it holds, and this
    // much more for every item and every character of text it keeps. A sheet as spreadsheet
    // programs write it takes a few dozen bytes for each value, the rest of its markup included; a
    // part of blanks or of elements nobody reads keeps nothing. A part inflating past that is
    // refused only while it has also inflated to more than `maxPackingRatio` times the packed bytes
    // read so far: a real sheet of styled empty cells packs a few times smaller, never a hundred.
    std::int64_t partBytesBeyondKept = std::int64_t(8) << 20;
    std::int64_t partBytesPerKeptItem = 1024;
    std::int64_t partBytesPerKeptCharacter = 8;
    std::int64_t maxPackingRatio = 100;
    // Attributes on one element: the format's busiest elements carry a few dozen, namespace
    // declarations included.
    int maxAttributes = 256;
    // Distinct element and attribute names in one part: the format's whole vocabulary, every
    // extension's namespace included, is a few thousand.
    int maxNames = 10'000;
};

// The most characters one cell holds: the spreadsheet format's own limit, which every program
// that writes workbooks keeps. A longer string is no cell a person typed or a program wrote.
inline constexpr qsizetype kMaxCellCharacters = 32'767;

// Decodes a whole workbook, or throws XlsxReadError. Pure: no files, no network, no state.
XlsxWorkbook readXlsxWorkbook(const QByteArray& bytes, const XlsxLimits& limits = {});

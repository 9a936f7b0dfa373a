#include "data/import/xlsx_workbook.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Reads any bytes as a workbook: each either decodes, every sheet's rows ascending, or fails with
// XlsxReadError, within the caps. Inputs starting with 0x01 are not an archive but the XML parts of one (workbook, sheet,
// shared strings, styles, split at two zero bytes), packaged here with correct checksums so the
// fuzzer reaches the XML readers instead of stopping at the zip checks.
namespace {

void appendLe(QByteArray& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The zip checksum, bit by bit: slow, but the parts are small.
std::uint32_t crc32Of(const QByteArray& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<std::uint8_t>(byte);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray storedZip(const std::vector<std::pair<QByteArray, QByteArray>>& entries) {
    QByteArray zip;
    QByteArray directory;
    for (const auto& [name, content] : entries) {
        const std::uint32_t crc = crc32Of(content);
        const auto offset = static_cast<std::uint32_t>(zip.size());
        appendLe(zip, 0x04034b50, 4);
        appendLe(zip, 20, 2);
        appendLe(zip, 0, 2);
        appendLe(zip, 0, 2);  // stored
        appendLe(zip, 0, 4);
        appendLe(zip, crc, 4);
        appendLe(zip, static_cast<std::uint32_t>(content.size()), 4);
        appendLe(zip, static_cast<std::uint32_t>(content.size()), 4);
        appendLe(zip, static_cast<std::uint32_t>(name.size()), 2);
        appendLe(zip, 0, 2);
        zip.append(name).append(content);

        appendLe(directory, 0x02014b50, 4);
        appendLe(directory, 20, 2);
        appendLe(directory, 20, 2);
        appendLe(directory, 0, 2);
        appendLe(directory, 0, 2);
        appendLe(directory, 0, 4);
        appendLe(directory, crc, 4);
        appendLe(directory, static_cast<std::uint32_t>(content.size()), 4);
        appendLe(directory, static_cast<std::uint32_t>(content.size()), 4);
        appendLe(directory, static_cast<std::uint32_t>(name.size()), 2);
        appendLe(directory, 0, 2);
        appendLe(directory, 0, 2);
        appendLe(directory, 0, 2);
        appendLe(directory, 0, 2);
        appendLe(directory, 0, 4);
        appendLe(directory, offset, 4);
        directory.append(name);
    }
    const auto directoryOffset = static_cast<std::uint32_t>(zip.size());
    zip.append(directory);
    appendLe(zip, 0x06054b50, 4);
    appendLe(zip, 0, 2);
    appendLe(zip, 0, 2);
    appendLe(zip, static_cast<std::uint32_t>(entries.size()), 2);
    appendLe(zip, static_cast<std::uint32_t>(entries.size()), 2);
    appendLe(zip, static_cast<std::uint32_t>(directory.size()), 4);
    appendLe(zip, directoryOffset, 4);
    appendLe(zip, 0, 2);
    return zip;
}

QByteArray packageOf(const QByteArray& parts) {
    const QList<QByteArray> pieces = parts.split('\0');
    std::vector<QByteArray> xml;
    QByteArray current;
    // Parts are separated by an empty piece, i.e. two zero bytes in a row.
    for (const QByteArray& piece : pieces) {
        if (piece.isEmpty()) {
            xml.push_back(current);
            current.clear();
        } else {
            if (!current.isEmpty()) current.append('\0');
            current.append(piece);
        }
    }
    xml.push_back(current);
    xml.resize(4);
    const QByteArray type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    return storedZip({
        {"_rels/.rels", "<Relationships><Relationship Id=\"r\" Type=\"" + type + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships><Relationship Id=\"rId1\" Type=\"" + type + "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId2\" Type=\"" + type + "sharedStrings\" Target=\"sharedStrings.xml\"/>"
         "<Relationship Id=\"rId3\" Type=\"" + type + "styles\" Target=\"styles.xml\"/></Relationships>"},
        {"xl/workbook.xml", xml[0]},
        {"xl/worksheets/sheet1.xml", xml[1]},
        {"xl/sharedStrings.xml", xml[2]},
        {"xl/styles.xml", xml[3]},
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (!bytes.isEmpty() && bytes[0] == '\x01') bytes = packageOf(bytes.mid(1));
    XlsxLimits limits;
    limits.maxEntries = 64;
    limits.maxEntryBytes = 4 << 20;
    limits.maxTotalBytes = 16 << 20;
    // Low enough that the fuzzer reaches the cap on what is kept within a part of a few megabytes.
    limits.maxCells = 20'000;
    // Low enough that a part of blanks or unread elements meets the cap on what it inflates to
    // beyond what it keeps before the cap on the part's size.
    limits.partBytesBeyondKept = 1 << 20;
    try {
        const XlsxWorkbook book = readXlsxWorkbook(bytes, limits);
        std::size_t seen = 0;
        for (const XlsxSheet& sheet : book.sheets) {
            int previous = 0;
            for (const XlsxRow& row : sheet.rows) {
                if (row.number <= previous || row.number > 1048576) __builtin_trap();
                previous = row.number;
                for (const XlsxCell& cell : row.cells) {
                    if (cell.column < 0 || cell.column > 16383) __builtin_trap();
                    seen += static_cast<std::size_t>(cell.text.size());
                    if (row.cellAt(cell.column) == nullptr) __builtin_trap();
                    const bool isNumber = cell.kind == XlsxCellKind::Integer || cell.kind == XlsxCellKind::Real;
                    if (isNumber && !std::isfinite(cell.number)) __builtin_trap();
                }
            }
        }
        (void)seen;
    } catch (const XlsxReadError&) {
    }
    return 0;
}

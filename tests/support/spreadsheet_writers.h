#pragma once

#include "support/external_tool.h"

#include <minizip/zip.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <utility>
#include <vector>

// Workbooks written by the programs users really save them with, for the readers' tests.

// Converts each CSV text (UTF-8, comma-separated) with LibreOffice in one run, into `format`
// ("xlsx", or "xls" for the older compound-document format). An empty result means the conversion
// failed; the caller's assertion then shows it.
inline std::vector<QByteArray> convertCsvWithLibreOffice(const std::vector<QByteArray>& csvs,
                                                         const QString& format = QStringLiteral("xlsx")) {
    QTemporaryDir dir;
    QStringList arguments{"-env:UserInstallation=file://" + dir.filePath("profile"), "--headless",
                          "--infilter=CSV:44,34,76,1", "--convert-to", format, "--outdir", dir.filePath("out")};
    for (std::size_t i = 0; i < csvs.size(); ++i) {
        QFile file(dir.filePath(QStringLiteral("statement%1.csv").arg(i)));
        file.open(QIODevice::WriteOnly);
        file.write(csvs[i]);
        arguments << file.fileName();
    }
    runTool("soffice", arguments);
    std::vector<QByteArray> workbooks;
    for (std::size_t i = 0; i < csvs.size(); ++i) {
        QFile file(dir.filePath(QStringLiteral("out/statement%1.%2").arg(i).arg(format)));
        workbooks.push_back(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return workbooks;
}

// Runs a Python script with Debian's python3 (which has openpyxl); the script writes its workbook
// to the path in sys.argv[1]. Empty when the script failed.
inline QByteArray workbookFromPython(const QByteArray& script) {
    QTemporaryDir dir;
    const QString path = dir.filePath("book.xlsx");
    const ToolResult result = runTool("/usr/bin/python3", {"-c", QString::fromUtf8(script), path});
    if (result.exitCode != 0) return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A zip archive of the given entries (name, content), deflated, written with minizip's writer.
inline QByteArray zipOf(const std::vector<std::pair<QByteArray, QByteArray>>& entries) {
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("archive.zip"));
    zipFile zip = zipOpen64(path.constData(), APPEND_STATUS_CREATE);
    if (!zip) return {};
    for (const auto& [name, content] : entries) {
        zip_fileinfo info{};
        zipOpenNewFileInZip64(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, 0);
        zipWriteInFileInZip(zip, content.constData(), static_cast<unsigned>(content.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
    QFile file(QString::fromLocal8Bit(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The smallest package a spreadsheet reader accepts: one sheet named "Sheet1" holding
// `sheetData` (the inside of <sheetData>), with optional shared strings and styles parts.
inline std::vector<std::pair<QByteArray, QByteArray>> minimalWorkbookParts(const QByteArray& sheetData,
                                                                           const QByteArray& sharedStrings = {},
                                                                           const QByteArray& styles = {},
                                                                           const QByteArray& workbookPr = {}) {
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const QByteArray relNs = "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    const QByteArray relType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    std::vector<std::pair<QByteArray, QByteArray>> parts{
        {"_rels/.rels",
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" + relType + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<?xml version=\"1.0\"?><workbook " + ns + " " + relNs + ">" + workbookPr +
                                "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" + relType + "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId2\" Type=\"" + relType + "sharedStrings\" Target=\"sharedStrings.xml\"/>"
         "<Relationship Id=\"rId3\" Type=\"" + relType + "styles\" Target=\"styles.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml",
         "<?xml version=\"1.0\"?><worksheet " + ns + "><sheetData>" + sheetData + "</sheetData></worksheet>"},
    };
    if (!sharedStrings.isEmpty()) parts.push_back({"xl/sharedStrings.xml", sharedStrings});
    if (!styles.isEmpty()) parts.push_back({"xl/styles.xml", styles});
    return parts;
}

inline QByteArray minimalWorkbook(const QByteArray& sheetData, const QByteArray& sharedStrings = {},
                                  const QByteArray& styles = {}, const QByteArray& workbookPr = {}) {
    return zipOf(minimalWorkbookParts(sheetData, sharedStrings, styles, workbookPr));
}

// A workbook of a few hundred kilobytes whose one sheet inflates to `rows` rows of `perRow` cells
// holding 1, with no reference: as many cells as the file can make its reader keep.
inline QByteArray workbookOfBareCells(int rows, int perRow) {
    const QByteArray row = "<row>" + QByteArray("<c><v>1</v></c>").repeated(perRow) + "</row>";
    return minimalWorkbook(row.repeated(rows));
}

// A workbook whose one sheet has `rows` rows, each naming the shared string `text` in every one
// of `cells` columns: a few bytes a cell, however long the string.
inline QByteArray workbookNamingOneSharedString(int rows, int cells, const QByteArray& text) {
    QByteArray sheet;
    for (int row = 1; row <= rows; ++row) sheet += "<row>" + QByteArray("<c t=\"s\"><v>0</v></c>").repeated(cells) + "</row>";
    return minimalWorkbook(sheet, "<sst><si><t>" + text + "</t></si></sst>");
}

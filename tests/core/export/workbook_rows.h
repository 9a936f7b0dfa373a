/*
 * Turns workbook bytes into text rows by way of LibreOffice and splits such a row into cells. The
 * rows from workbookRows are meant to go one at a time to csvCells. They are cut at each newline
 * before quotes are looked at, so a cell with a line break in it spreads over several rows.
 */
#pragma once

#include "support/external_tool.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The cells of one comma-separated row, quotes undone, without the empty cells that pad it to
// the widest row.
inline QStringList csvCells(const QString& row) {
    // Starting with one cell keeps back() valid and makes an empty row yield one empty cell.
    QStringList cells{QString()};
    bool quoted = false;
    for (int i = 0; i < row.size(); ++i) {
        const QChar c = row[i];
        // Tested before the lone quote, or a doubled one would toggle quoted twice and vanish: "a
        // ""b""" gives a "b".
        if (quoted && c == u'"' && i + 1 < row.size() && row[i + 1] == u'"') {
            cells.back() += u'"';
            ++i;
        } else if (c == u'"') {
            quoted = !quoted;
        } else if (c == u',' && !quoted) {
            cells << QString();
        } else {
            cells.back() += c;
        }
    }
    while (cells.size() > 1 && cells.back().isEmpty()) cells.removeLast();
    return cells;
}

// LibreOffice's reading of the workbook, as UTF-8 comma-separated rows.
inline QStringList workbookRows(const QByteArray& xlsx, const QTemporaryDir& dir) {
    QFile file(dir.filePath("report.xlsx"));
    file.open(QIODevice::WriteOnly);
    file.write(xlsx);
    // Closing flushes the bytes before the other process reads them.
    file.close();
    const ToolResult result = runTool("soffice", {"-env:UserInstallation=file://" + dir.filePath("profile"), "--headless",
                                                  "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir",
                                                  dir.path(), dir.filePath("report.xlsx")});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    QFile csv(dir.filePath("report.csv"));
    EXPECT_TRUE(csv.open(QIODevice::ReadOnly));
    return QString::fromUtf8(csv.readAll()).split('\n');
}

#pragma once

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <utility>
#include <vector>

// A workbook of text cells written by libxlsxwriter: each sheet by name, each row from row 1, an
// empty text leaving its cell out. What a user's spreadsheet program saves, for the import tests.
inline QByteArray textWorkbook(const std::vector<std::pair<QString, std::vector<QStringList>>>& sheets) {
    QTemporaryDir dir;
    const QByteArray path = dir.filePath("book.xlsx").toUtf8();
    lxw_workbook* workbook = workbook_new(path.constData());
    for (const auto& [name, rows] : sheets) {
        lxw_worksheet* sheet = workbook_add_worksheet(workbook, name.toUtf8().constData());
        for (std::size_t r = 0; r < rows.size(); ++r) {
            for (int c = 0; c < rows[r].size(); ++c) {
                if (rows[r][c].isEmpty()) continue;
                worksheet_write_string(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), rows[r][c].toUtf8().constData(), nullptr);
            }
        }
    }
    workbook_close(workbook);
    QFile file(QString::fromUtf8(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

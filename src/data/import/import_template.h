#pragma once

#include <QByteArray>
#include <QStringList>

// The empty import workbook a user saves and fills in: the instructions, then one sheet per
// import sheet holding only its row of bilingual headers.
class ImportTemplate {
public:
    // The xlsx bytes; empty when the writer produced nothing. Touches no database.
    static QByteArray build();

    // The instruction sheet's lines, one per row from the first.
    static const QStringList& instructionLines();
    static QString instructionsSheetName() { return QStringLiteral("Instructions"); }
};

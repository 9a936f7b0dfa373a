#pragma once

#include "support/external_tool.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

// What a PDF reader finds in a document: pdftotext's text, with Arabic presentation forms folded
// back by NFKC and the bidi marks it wraps around right-to-left runs removed.
inline QString pdfText(const QString& pdfPath) {
    const ToolResult result = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdfPath,
                                                                     QStringLiteral("-")});
    QString text = QString::fromUtf8(result.out).normalized(QString::NormalizationForm_KC);
    for (const char16_t mark : {u'\u200E', u'\u200F', u'\u202A', u'\u202B', u'\u202C', u'\u202D', u'\u202E', u'\u2066',
                                u'\u2067', u'\u2068', u'\u2069'}) {
        text.remove(QChar(mark));
    }
    return text;
}

inline QString pdfTextOfBytes(const QByteArray& bytes, const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("document.pdf"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    file.close();
    return pdfText(path);
}

#pragma once

#include "core/export/pdf_pages.h"
#include "core/export/report_table.h"
#include "core/export/pdf_text.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

// 2 cm, the margin every document of the program keeps on each side of an A4 page.
constexpr qreal kDocumentMarginPoints = 56.69;

// The parts of a text a reader must find whole. A text in Latin letters is read as written. In a
// text with Arabic letters, or with none, pdftotext guesses the visual order of the figures and
// punctuation between right-to-left words from the page and often moves them (a slash, a colon, a
// bracket or the parts of a date go to the other side), so such a text is read as its runs of
// letters and its groups of digits, each of which must come back whole and in its own order:
// "رقم الفاتورة / Invoice No: 7" gives "رقم الفاتورة", "Invoice No" and "7".
inline QStringList readingRuns(const QString& text) {
    const auto arabic = [](QChar c) { return c.script() == QChar::Script_Arabic && c.isLetter(); };
    const auto latin = [](QChar c) { return c.script() == QChar::Script_Latin && c.isLetter(); };
    if (!std::any_of(text.begin(), text.end(), arabic) && std::any_of(text.begin(), text.end(), latin)) return {text};
    QStringList runs;
    QString run;
    int runKind = 0;  // 1 Arabic words, 2 Latin words, 3 digits
    for (const QChar c : text) {
        const int kind = arabic(c) ? 1 : latin(c) ? 2 : c.isDigit() ? 3 : c.isSpace() && runKind != 3 ? runKind : 0;
        if (kind != runKind && !run.trimmed().isEmpty()) runs << run.trimmed();
        if (kind != runKind) run.clear();
        runKind = kind;
        if (kind != 0) run += c;
    }
    if (!run.trimmed().isEmpty()) runs << run.trimmed();
    return runs;
}

// A document as its reader and its printer get it: every text the program drew reads back whole
// and in its logical order, no Arabic letter is drawn apart from its neighbours, and at 300 dpi
// nothing is printed past the margins. With KELVARO_SCREENSHOT_DIR set, the 300-dpi pages are kept
// there as `name`-1.png, `name`-2.png…, to be looked at.
inline void expectPrintedWell(const QString& pdfPath, const QStringList& drawnTexts, const QString& name) {
    SCOPED_TRACE(name.toStdString());
    const QString text = pdfText(pdfPath);
    for (const QString& drawn : drawnTexts) {
        for (const QString& run : readingRuns(drawn)) {
            EXPECT_TRUE(text.contains(run)) << "missing or out of order: " << run.toStdString() << " (of " << drawn.toStdString() << ")\n"
                                            << text.toStdString();
        }
    }
    const QStringList apart = unjoinedArabicWords(pdfRawText(pdfPath));
    EXPECT_TRUE(apart.isEmpty()) << "Arabic drawn letter by letter: " << apart.join(QStringLiteral(", ")).toStdString();

    QTemporaryDir pages;
    const std::vector<InkPastMargin> stray = inkPastMargins(pdfPath, pages.path(), kDocumentMarginPoints);
    EXPECT_TRUE(stray.empty()) << describe(stray);
    if (const QByteArray shots = qgetenv("KELVARO_SCREENSHOT_DIR"); !shots.isEmpty()) {
        const QStringList files = QDir(pages.path()).entryList({QStringLiteral("page-*.png")}, QDir::Files, QDir::Name);
        for (int i = 0; i < files.size(); ++i) {
            const QString target = QDir(QString::fromUtf8(shots)).filePath(QStringLiteral("%1-%2.png").arg(name).arg(i + 1));
            QFile::remove(target);
            QFile::copy(QDir(pages.path()).filePath(files[i]), target);
        }
    }
}

inline void expectPrintedWell(const QByteArray& pdf, const QStringList& drawnTexts, const QString& name) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("document.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pdf);
    file.close();
    expectPrintedWell(path, drawnTexts, name);
}

// Every text an exported report draws: its own texts, and on each page the footer in the report's
// language with the moment it was made, `generated`.
inline QStringList reportDrawnTexts(const ReportTable& table, int pages, bool arabic, const QString& generated) {
    QStringList texts{table.companyName, table.title, table.periodText};
    texts << table.headers;
    for (const QStringList& row : table.rows) texts << row;
    if (table.totals) texts << *table.totals;
    texts.removeAll(QString());
    for (int page = 1; page <= pages; ++page) {
        texts << (arabic ? QStringLiteral("أنشئ في %1 — صفحة %2 من %3") : QStringLiteral("Generated %1 — page %2 of %3"))
                     .arg(generated)
                     .arg(page)
                     .arg(pages);
    }
    return texts;
}

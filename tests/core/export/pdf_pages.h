#pragma once

#include "support/external_tool.h"

#include <QDir>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cmath>

// Where a rendered page carries ink beyond the margins the document promises to keep.
struct InkPastMargin {
    int page = 0;       // from 1
    QRect ink;          // the bounds of the stray ink, in pixels at `dpi`
    QSize pageSize;     // the page, in pixels
};

// Renders every page of `pdfPath` as a printer would see it (`dpi` dots per inch, grey) with
// pdftoppm and gives each page with ink outside the box `marginPoints` in from every edge. Frame
// lines drawn on the margin itself stand half their width outside it, so ink within
// `tolerancePoints` of the box is allowed. The page images stay in `folder` to be looked at.
inline std::vector<InkPastMargin> inkPastMargins(const QString& pdfPath, const QString& folder, qreal marginPoints,
                                                 qreal tolerancePoints = 1.0, int dpi = 300) {
    const QString prefix = QDir(folder).filePath(QStringLiteral("page"));
    const ToolResult rendered = runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-gray"), QStringLiteral("-r"),
                                                                     QString::number(dpi), pdfPath, prefix});
    std::vector<InkPastMargin> found;
    if (rendered.exitCode != 0) {
        found.push_back({-1, {}, {}});
        return found;
    }
    QStringList pages = QDir(folder).entryList({QStringLiteral("page-*.png")}, QDir::Files, QDir::Name);
    // pdftoppm pads page numbers to the width of the last one, so names sort in page order.
    for (int i = 0; i < pages.size(); ++i) {
        const QImage image = QImage(QDir(folder).filePath(pages[i])).convertToFormat(QImage::Format_Grayscale8);
        const int inset = static_cast<int>(std::floor((marginPoints - tolerancePoints) * dpi / 72.0));
        const QRect allowed(inset, inset, image.width() - 2 * inset, image.height() - 2 * inset);
        QRect stray;
        for (int y = 0; y < image.height(); ++y) {
            const uchar* line = image.constScanLine(y);
            for (int x = 0; x < image.width(); ++x) {
                // Anything darker than a faint anti-aliasing fringe counts as ink.
                if (line[x] < 200 && !allowed.contains(x, y)) stray = stray.united(QRect(x, y, 1, 1));
            }
        }
        if (!stray.isNull()) found.push_back({i + 1, stray, image.size()});
    }
    return found;
}

inline std::string describe(const std::vector<InkPastMargin>& found) {
    std::string text;
    for (const InkPastMargin& ink : found) {
        if (ink.page < 0) return "pdftoppm could not render the document";
        text += "page " + std::to_string(ink.page) + ": ink at x " + std::to_string(ink.ink.left()) + "–" +
                std::to_string(ink.ink.right()) + ", y " + std::to_string(ink.ink.top()) + "–" + std::to_string(ink.ink.bottom()) +
                " of a " + std::to_string(ink.pageSize.width()) + "×" + std::to_string(ink.pageSize.height()) + " page\n";
    }
    return text;
}

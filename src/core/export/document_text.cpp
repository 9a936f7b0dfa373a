#include "core/export/document_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <QTextOption>

#include <algorithm>
#include <limits>

namespace {

// Figures joined by hyphens, colons, slashes or points ("2025-03-07", "09:05") kept in their written
// order. After an Arabic letter the bidi algorithm takes each group of digits as an Arabic number
// that a hyphen does not bind, and a date would print as 07-03-2025; a left-to-right mark before it makes
// its digits European ones that the separators bind, and being a format character it draws nothing.
QString figuresInWrittenOrder(const QString& text) {
    const bool hasArabic = std::any_of(text.begin(), text.end(), [](QChar c) { return c.script() == QChar::Script_Arabic && c.isLetter(); });
    if (!hasArabic) return text;
    // A figure on its own: digits inside a code such as INV/2024/0007 belong to the code's own run.
    static const QRegularExpression figure(QStringLiteral("(?<![\\p{L}\\d/.:,_-])\\d+(?:[-:/.,]\\d+)+(?![\\p{L}\\d/_])"));
    QString kept;
    qsizetype from = 0;
    for (auto match = figure.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        kept += text.mid(from, m.capturedStart() - from) + QChar(0x200E) + m.captured();
        from = m.capturedEnd();
    }
    return kept + text.mid(from);
}

// The text's runs outside Arabic script, drawn without shaping.
QList<QTextLayout::FormatRange> unshapedRuns(const QString& text, const QFont& font) {
    QFont plain = font;
    plain.setStyleStrategy(QFont::PreferNoShaping);
    QTextCharFormat format;
    format.setFont(plain);
    QList<QTextLayout::FormatRange> ranges;
    int start = -1;
    for (int i = 0; i <= text.size(); ++i) {
        const bool arabic = i < text.size() && text[i].script() == QChar::Script_Arabic;
        const bool end = i == text.size();
        if (!arabic && !end && start < 0) start = i;
        if ((arabic || end) && start >= 0) {
            ranges.push_back({start, i - start, format});
            start = -1;
        }
    }
    return ranges;
}

void layOut(QTextLayout& layout, const QFont& font, qreal width, Qt::Alignment alignment, Qt::LayoutDirection direction,
            QTextOption::WrapMode wrap, qreal* height) {
    QTextOption option(alignment);
    option.setTextDirection(direction);
    option.setWrapMode(wrap);
    // Advances from the font's design, not rounded to the small pixel sizes the scaled painter
    // works in, so joined letters meet and measured widths match what is drawn.
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.setFormats(unshapedRuns(layout.text(), font));
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    if (height) *height = std::max(y, QFontMetricsF(font).height());
}

}  // namespace

DocumentText::DocumentText(const QString& text, const QFont& font, qreal width, Qt::Alignment alignment,
                           Qt::LayoutDirection direction)
    : layout_(std::make_unique<QTextLayout>(figuresInWrittenOrder(text), font)) {
    layOut(*layout_, font, std::max<qreal>(width, 1), alignment | Qt::AlignAbsolute, direction,
           QTextOption::WrapAtWordBoundaryOrAnywhere, &height_);
}

DocumentText::~DocumentText() = default;

void DocumentText::draw(QPainter& painter, qreal left, qreal top) const { layout_->draw(&painter, QPointF(left, top)); }

qreal DocumentText::naturalWidth(const QString& text, const QFont& font) {
    QTextLayout layout(figuresInWrittenOrder(text), font);
    layOut(layout, font, std::numeric_limits<qreal>::max() / 4, Qt::AlignLeft | Qt::AlignAbsolute, Qt::LayoutDirectionAuto,
           QTextOption::NoWrap, nullptr);
    qreal width = 0;
    for (int i = 0; i < layout.lineCount(); ++i) width = std::max(width, layout.lineAt(i).naturalTextWidth());
    return width;
}

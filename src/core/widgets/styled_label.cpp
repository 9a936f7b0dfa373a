#include "core/widgets/styled_label.h"

#include "core/localization/bidi_isolate.h"
#include "core/theme/app_theme.h"
#include "core/widgets/ui_scope.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>
#include <memory>
#include <optional>

namespace {

// Beyond any text a label shows: the width of a line that is never wrapped.
constexpr qreal kUnwrapped = 1.0e6;

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

bool hasRightToLeft(const QString& text) {
    for (const QChar c : text) {
        const QChar::Direction d = c.direction();
        if (d == QChar::DirR || d == QChar::DirAL) return true;
    }
    return false;
}

// The widest digit: every digit is given its room.
qreal digitCell(const QFontMetricsF& metrics) {
    qreal widest = 0;
    for (char c = '0'; c <= '9'; ++c) widest = std::max(widest, metrics.horizontalAdvance(QChar(c)));
    return widest;
}

}  // namespace

struct StyledLabel::Laid {
    struct Line {
        QTextLine line;
        qreal pitch = 0;
    };
    std::vector<std::unique_ptr<QTextLayout>> paragraphs;
    std::vector<Line> lines;
    // For a text set in digit cells: its one line's ascent and descent.
    std::optional<std::pair<qreal, qreal>> cells;
    qreal width = 0;
    qreal height = 0;
};

StyledLabel::StyledLabel(StylePicker picker, QWidget* parent) : QLabel(parent), picker_(std::move(picker)) {
    // What a label shows is mostly a name or a sentence holding one, typed by a user: left to
    // guess, the label would draw `<i>Cheap</i> & Sons` in italics without its tags, and load the
    // picture an `<img>` names. A label that is rich on purpose says so, and escapes what it inserts.
    setTextFormat(Qt::PlainText);
    restyle();
}

StyledLabel::StyledLabel(const QString& text, StylePicker picker, QWidget* parent)
    : StyledLabel(std::move(picker), parent) {
    setText(text);
}

void StyledLabel::setStylePicker(StylePicker picker) {
    picker_ = std::move(picker);
    restyle();
}

void StyledLabel::restyle() {
    if (!picker_) return;
    const AppTheme& theme = AppTheme::of(this);
    const TextStyle style = picker_(theme);
    const bool layoutChanges = style.lineHeight != style_.lineHeight || style.tabularFigures != style_.tabularFigures;
    style_ = style;
    memo_.sizes.clear();
    setFont(style.font());
    if (layoutChanges) updateGeometry();
    QPalette p = palette();
    p.setColor(QPalette::WindowText, style.color);
    p.setColor(QPalette::Disabled, QPalette::WindowText, style.color);
    // A selectable label's selection in the theme's colours, not the platform's.
    p.setColor(QPalette::Highlight, theme.scheme().primary);
    p.setColor(QPalette::HighlightedText, theme.scheme().onPrimary);
    setPalette(p);
}

void StyledLabel::alignToLayout() {
    // A label of its own would align a Latin name to the left even in a right-to-left window;
    // text placed at the start follows the window's direction instead. Centred or trailing
    // labels keep what they were given.
    const Qt::Alignment horizontal = alignment() & (Qt::AlignHorizontal_Mask | Qt::AlignAbsolute);
    const bool atStart = horizontal == Qt::AlignLeft || horizontal == (Qt::AlignLeft | Qt::AlignAbsolute) ||
                         horizontal == (Qt::AlignRight | Qt::AlignAbsolute);
    if (!atStart || (horizontal != Qt::AlignLeft && !alignsToLayout_)) return;
    alignsToLayout_ = true;
    const Qt::Alignment start = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    QLabel::setAlignment(start | Qt::AlignAbsolute | (alignment() & Qt::AlignVertical_Mask));
}

void StyledLabel::setAlignment(Qt::Alignment alignment) {
    alignsToLayout_ = false;
    QLabel::setAlignment(alignment);
    alignToLayout();
}

bool StyledLabel::laysOutByStyle() const {
    // Wrapped text too: the label's own wrapping measured an Arabic paragraph in one way and drew it
    // in another, so its longest lines ran past the label's edge and were cut there.
    if (!style_.lineHeight && !style_.tabularFigures && !wordWrap()) return false;
    const QString shown = text();
    if (shown.isEmpty() || !pixmap().isNull() || movie()) return false;
    if (textFormat() == Qt::RichText || textFormat() == Qt::MarkdownText) return false;
    if (textFormat() == Qt::AutoText && Qt::mightBeRichText(shown)) return false;
    if (textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable)) return false;
    // A mnemonic is drawn underlined by the label itself.
    if (buddy() && shown.contains(u'&')) return false;
    return true;
}

qreal StyledLabel::linePitch(qreal natural) const {
    if (!style_.lineHeight) return natural;
    // The style's height, unless a line's glyphs (an Arabic fallback's, say) need more: never clipped.
    return std::max(*style_.lineHeight * style_.size, natural);
}

bool StyledLabel::usesDigitCells() const {
    const QString shown = text();
    return style_.tabularFigures && !wordWrap() && !shown.contains(u'\n') && !hasRightToLeft(shown);
}

const StyledLabel::Laid& StyledLabel::laidForPaint(qreal width) {
    const QString shown = text();
    const QFont shownFont = font();
    if (!painted_.laid || painted_.width != width || painted_.text != shown || painted_.font != shownFont ||
        painted_.wordWrap != wordWrap() || painted_.direction != layoutDirection()) {
        painted_ = {shown, shownFont, wordWrap(), layoutDirection(), width, std::make_shared<Laid>(layOut(width, true))};
    }
    return *painted_.laid;
}

bool StyledLabel::drawsKeptLine() const {
    // A rich, selectable or mnemonic text, a picture, a wrapped text and a disabled label are the
    // label's own; so is one the style sheet styles, whose colours the label takes from it.
    if (!pixmap().isNull() || movie() || !picture().isNull() || wordWrap() || !isEnabled()) return false;
    if (testAttribute(Qt::WA_StyleSheetTarget)) return false;
    const QString shown = text();
    if (textFormat() == Qt::RichText || textFormat() == Qt::MarkdownText) return false;
    if (textFormat() == Qt::AutoText && Qt::mightBeRichText(shown)) return false;
    if (textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable)) return false;
    if (buddy() && shown.contains(u'&')) return false;
    return KeptLine::canKeep(shown, int(alignment()) | Qt::TextForceLeftToRight);
}

void StyledLabel::paintKeptLine() {
    QPainter painter(this);
    drawFrame(&painter);
    // Where the label would put its text: inside its margin and indent, in the text's own direction.
    const Qt::LayoutDirection direction = text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    const int align = QStyle::visualAlignment(direction, alignment());
    QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    int inset = indent();
    if (inset < 0 && frameWidth()) inset = fontMetrics().horizontalAdvance(u'x') / 2 - margin();
    if (inset > 0) {
        if (align & Qt::AlignLeft) room.setLeft(room.left() + inset);
        if (align & Qt::AlignRight) room.setRight(room.right() - inset);
        if (align & Qt::AlignTop) room.setTop(room.top() + inset);
        if (align & Qt::AlignBottom) room.setBottom(room.bottom() - inset);
    }
    painter.setPen(QPen(palette().brush(foregroundRole()), painter.pen().widthF()));
    keptLine_.draw(painter, room, align | (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft), text());
}

StyledLabel::Laid StyledLabel::layOut(qreal width, bool keepsGlyphs) const {
    Laid laid;
    const QFont shownFont = font();
    const QString shown = text();
    if (usesDigitCells()) {
        const QFontMetricsF metrics(shownFont);
        const qreal cell = digitCell(metrics);
        for (const QChar c : shown) laid.width += isDigit(c) ? cell : metrics.horizontalAdvance(c);
        laid.cells = std::make_pair(metrics.ascent(), metrics.descent());
        laid.height = linePitch(metrics.ascent() + metrics.descent());
        return laid;
    }
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setWrapMode(width >= 0 && wordWrap() ? QTextOption::WordWrap : QTextOption::NoWrap);
    const qreal lineWidth = width >= 0 && wordWrap() ? width : kUnwrapped;
    for (const QString& paragraph : shown.split(u'\n')) {
        option.setTextDirection(readingDirection(paragraph, layoutDirection()));
        auto layout = std::make_unique<QTextLayout>(paragraph, shownFont);
        layout->setTextOption(option);
        layout->setCacheEnabled(keepsGlyphs);
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(lineWidth);
            const qreal pitch = linePitch(line.ascent() + line.descent());
            laid.lines.push_back({line, pitch});
            laid.width = std::max(laid.width, line.naturalTextWidth());
            laid.height += pitch;
        }
        layout->endLayout();
        laid.paragraphs.push_back(std::move(layout));
    }
    return laid;
}

QSize StyledLabel::sizeFor(int width) const {
    const QString shown = text();
    const QFont shownFont = font();
    if (memo_.text != shown || memo_.font != shownFont || memo_.wordWrap != wordWrap() || memo_.direction != layoutDirection()) {
        memo_ = {shown, shownFont, wordWrap(), layoutDirection(), {}};
    }
    for (const auto& [asked, size] : memo_.sizes) {
        if (asked == width) return size;
    }
    // As the label works out its own: a wrapped text tries a comfortable width first, then
    // narrower ones while it stays short.
    int w = width;
    if (minimumWidth() > 0) w = std::max(w, minimumWidth());
    const QMargins margins = contentsMargins();
    const int extra = 2 * margin();
    const bool tryWidth = w < 0 && wordWrap();
    if (tryWidth) w = std::min(QFontMetrics(shownFont).averageCharWidth() * 80, maximumWidth());
    const qreal room = std::max(0, w - extra - margins.left() - margins.right());
    Laid laid = layOut(w < 0 ? -1 : room);
    if (tryWidth) {
        const qreal line = linePitch(QFontMetricsF(shownFont).height());
        if (laid.height < 4 * line && laid.width > room / 2) laid = layOut(room / 2);
        if (laid.height < 2 * line && laid.width > room / 4) laid = layOut(room / 4);
    }
    const QSize size = QSize(static_cast<int>(std::ceil(laid.width)) + extra + margins.left() + margins.right(),
                             static_cast<int>(std::ceil(laid.height)) + extra + margins.top() + margins.bottom())
                           .expandedTo(minimumSize());
    if (memo_.sizes.size() >= 8) memo_.sizes.erase(memo_.sizes.begin());
    memo_.sizes.emplace_back(width, size);
    return size;
}

QSize StyledLabel::sizeHint() const {
    if (!laysOutByStyle()) return QLabel::sizeHint();
    ensurePolished();
    return sizeFor(-1);
}

QSize StyledLabel::minimumSizeHint() const {
    if (!laysOutByStyle()) return QLabel::minimumSizeHint();
    ensurePolished();
    const QSize preferred = sizeFor(-1);
    // As narrow as the longest word allows, as high as one unwrapped line.
    QSize least(sizeFor(0).width(), sizeFor(QWIDGETSIZE_MAX).height());
    if (preferred.height() < least.height()) least.setHeight(preferred.height());
    return least;
}

int StyledLabel::heightForWidth(int width) const {
    if (!laysOutByStyle()) return QLabel::heightForWidth(width);
    return sizeFor(width).height();
}

void StyledLabel::paintEvent(QPaintEvent* event) {
    if (!laysOutByStyle()) {
        if (drawsKeptLine()) {
            paintKeptLine();
        } else {
            QLabel::paintEvent(event);
        }
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const Laid& laid = laidForPaint(room.width());
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, foregroundRole()));
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    qreal top = room.top();
    if (align & Qt::AlignBottom) {
        top = room.bottom() + 1 - laid.height;
    } else if (align & Qt::AlignVCenter) {
        top = room.top() + (room.height() - laid.height) / 2;
    }
    const auto startOf = [&](qreal lineWidth) {
        if (align & Qt::AlignRight) return room.right() + 1 - lineWidth;
        if (align & Qt::AlignHCenter) return room.left() + (room.width() - lineWidth) / 2;
        return qreal(room.left());
    };
    if (laid.cells) {
        // A figure keeps its left-to-right order in both languages; each digit sits in the middle of its cell.
        const auto [ascent, descent] = *laid.cells;
        const QFontMetricsF metrics(font());
        const qreal cell = digitCell(metrics);
        const qreal baseline = std::round(top + (laid.height - ascent - descent) / 2 + ascent);
        qreal x = startOf(laid.width);
        for (const QChar c : text()) {
            const qreal advance = metrics.horizontalAdvance(c);
            if (isDigit(c)) {
                painter.drawText(QPointF(x + (cell - advance) / 2, baseline), QString(c));
                x += cell;
            } else {
                painter.drawText(QPointF(x, baseline), QString(c));
                x += advance;
            }
        }
        return;
    }
    for (const Laid::Line& line : laid.lines) {
        // Half of the room the line height adds goes above the glyphs and half below.
        const qreal glyphTop = std::round(top + (line.pitch - line.line.ascent() - line.line.descent()) / 2);
        line.line.draw(&painter, QPointF(startOf(line.line.naturalTextWidth()) - line.line.x(), glyphTop - line.line.y()));
        top += line.pitch;
    }
}

bool StyledLabel::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent || event->type() == QEvent::ParentChange) {
        restyle();
        alignToLayout();
    }
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::Polish) alignToLayout();
    return QLabel::event(event);
}

namespace TextStyles {

StyledLabel::StylePicker body() {
    return [](const AppTheme& t) { return t.typography().body; };
}
StyledLabel::StylePicker bodyStrong() {
    return [](const AppTheme& t) {
        TextStyle s = t.typography().body;
        s.weight = 600;
        return s;
    };
}
StyledLabel::StylePicker secondary() {
    return [](const AppTheme& t) { return t.typography().secondary; };
}
StyledLabel::StylePicker heading() {
    return [](const AppTheme& t) { return t.textTheme().titleLarge; };
}
StyledLabel::StylePicker labelMedium() {
    return [](const AppTheme& t) { return t.textTheme().labelMedium; };
}
StyledLabel::StylePicker labelSmall() {
    return [](const AppTheme& t) { return t.textTheme().labelSmall; };
}
StyledLabel::StylePicker danger() {
    return [](const AppTheme& t) { return t.typography().body.withColor(t.semantic().danger); };
}

}  // namespace TextStyles

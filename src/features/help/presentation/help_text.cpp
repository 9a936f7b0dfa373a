#include "features/help/presentation/help_text.h"

#include "core/theme/app_theme.h"
#include "core/widgets/ui_scope.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace {

// Beyond any text shown here: the width of a line that is never wrapped.
constexpr qreal kUnwrapped = 1.0e6;
// How many widths' sizes are kept; a layout settles within a few.
constexpr std::size_t kKeptWidths = 6;

}  // namespace

// The text shaped once, one layout per line of the text, kept shaped while its lines are broken
// again for another width; with the widths already measured.
struct HelpText::Shaped {
    std::vector<std::unique_ptr<QTextLayout>> paragraphs;
    // The width the lines are broken for now, and each line's distance to the next.
    qreal brokenFor = -1;
    std::vector<qreal> pitches;
    // Width asked, widest line and height.
    std::vector<std::pair<qreal, QSizeF>> sizes;
};

HelpText::HelpText(StyledLabel::StylePicker picker, QWidget* parent) : QWidget(parent), picker_(std::move(picker)) {
    restyle();
}

HelpText::HelpText(const QString& text, StyledLabel::StylePicker picker, QWidget* parent) : HelpText(std::move(picker), parent) {
    text_ = text;
}

HelpText::~HelpText() = default;

void HelpText::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    forget();
}

void HelpText::setStylePicker(StyledLabel::StylePicker picker) {
    picker_ = std::move(picker);
    restyle();
}

void HelpText::restyle() {
    if (!picker_) return;
    const TextStyle style = picker_(AppTheme::of(this));
    const QFont font = style.font();
    const bool relayout = font != font_ || style.lineHeight != style_.lineHeight || style.size != style_.size;
    style_ = style;
    font_ = font;
    if (relayout) {
        forget();
    } else {
        update();
    }
}

void HelpText::forget() {
    shaped_.reset();
    updateGeometry();
    update();
}

qreal HelpText::linePitch(qreal natural) const {
    if (!style_.lineHeight) return natural;
    return std::max(*style_.lineHeight * style_.size, natural);
}

HelpText::Shaped& HelpText::brokenFor(qreal width) const {
    if (!shaped_) {
        shaped_ = std::make_unique<Shaped>();
        QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
        option.setTextDirection(layoutDirection());
        option.setWrapMode(QTextOption::WordWrap);
        for (const QString& paragraph : text_.split(u'\n')) {
            auto layout = std::make_unique<QTextLayout>(paragraph, font_);
            layout->setTextOption(option);
            // Keeps the glyphs between line breakings, so a new width does not shape the text again.
            layout->setCacheEnabled(true);
            shaped_->paragraphs.push_back(std::move(layout));
        }
    }
    Shaped& shaped = *shaped_;
    if (shaped.brokenFor == width) return shaped;
    shaped.brokenFor = width;
    shaped.pitches.clear();
    for (const auto& layout : shaped.paragraphs) {
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(width);
            shaped.pitches.push_back(linePitch(line.ascent() + line.descent()));
        }
        layout->endLayout();
    }
    return shaped;
}

QSizeF HelpText::sizeFor(qreal width) const {
    if (shaped_) {
        for (const auto& [asked, size] : shaped_->sizes) {
            if (asked == width) return size;
        }
    }
    Shaped& shaped = brokenFor(width);
    qreal widest = 0;
    for (const auto& layout : shaped.paragraphs) {
        for (int i = 0; i < layout->lineCount(); ++i) widest = std::max(widest, layout->lineAt(i).naturalTextWidth());
    }
    qreal height = 0;
    for (const qreal pitch : shaped.pitches) height += pitch;
    if (shaped.sizes.size() >= kKeptWidths) shaped.sizes.erase(shaped.sizes.begin());
    shaped.sizes.emplace_back(width, QSizeF(widest, height));
    return shaped.sizes.back().second;
}

QSize HelpText::sizeHint() const {
    // A hint only, worked out from the unwrapped text rather than laid out again: about eighty
    // characters a line, or the text's own width when shorter, and as many lines as that takes.
    // The height the text really needs comes from heightForWidth.
    const QSizeF line = sizeFor(kUnwrapped);
    const qreal comfortable = std::min(QFontMetricsF(font_).averageCharWidth() * 80, line.width());
    const qreal lines = comfortable > 0 ? std::ceil(line.width() / comfortable) : 1;
    return QSize(static_cast<int>(std::ceil(comfortable)), static_cast<int>(std::ceil(line.height() * lines)));
}

QSize HelpText::minimumSizeHint() const {
    // As high as the unwrapped text. Any width a help column can have holds the longest word, so
    // the text never asks for more than a few words' room.
    const QSizeF line = sizeFor(kUnwrapped);
    const qreal few = std::min(QFontMetricsF(font_).averageCharWidth() * 10, line.width());
    return QSize(static_cast<int>(std::ceil(few)), static_cast<int>(std::ceil(line.height())));
}

int HelpText::heightForWidth(int width) const {
    return static_cast<int>(std::ceil(sizeFor(std::max(0, width)).height()));
}

void HelpText::paintEvent(QPaintEvent*) {
    const QRect room = contentsRect();
    const Shaped& shaped = brokenFor(room.width());
    QPainter painter(this);
    painter.setFont(font_);
    painter.setPen(style_.color);
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    qreal top = room.top();
    std::size_t index = 0;
    for (const auto& layout : shaped.paragraphs) {
        for (int i = 0; i < layout->lineCount(); ++i, ++index) {
            const QTextLine line = layout->lineAt(i);
            const qreal pitch = shaped.pitches[index];
            // Half of the room the line height adds goes above the glyphs and half below.
            const qreal glyphTop = std::round(top + (pitch - line.ascent() - line.descent()) / 2);
            const qreal start = rightToLeft ? room.right() + 1 - line.naturalTextWidth() : room.left();
            line.draw(&painter, QPointF(start - line.x(), glyphTop - line.y()));
            top += pitch;
        }
    }
}

bool HelpText::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::LayoutDirectionChange:
        forget();
        break;
    case QEvent::ParentChange:
        restyle();
        break;
    default:
        if (event->type() == kUiScopeChangedEvent) restyle();
        break;
    }
    return QWidget::event(event);
}

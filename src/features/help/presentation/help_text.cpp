#include "features/help/presentation/help_text.h"

#include "core/theme/app_theme.h"
#include "core/widgets/ui_scope.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// Beyond any text shown here: the width of a line that is never wrapped.
constexpr qreal kUnwrapped = 1.0e6;
// How many widths' sizes a text keeps: the layouts around a text ask for a dozen widths while they
// settle, the same ones each time the tab opens.
constexpr std::size_t kKeptSizes = 24;
// How many widths a text keeps its lines broken for, glyphs and all, ready to draw.
constexpr std::size_t kKeptBreakings = 2;

}  // namespace

KeptTextLayouts::Key HelpText::layoutKey() const {
    return {text_, font_.key() + u'|' + font_.families().join(u','), layoutDirection() == Qt::RightToLeft, style_.lineHeight,
            style_.size};
}

std::shared_ptr<KeptTextLayouts::Shaped> HelpText::shapedText() const {
    if (const UiScope* scope = UiScope::of(this)) return scope->keptTextLayouts().shaped(layoutKey());
    // Outside a window the text keeps what it works out to itself.
    return std::make_shared<KeptTextLayouts::Shaped>();
}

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

const KeptTextLayouts::Breaking& HelpText::brokenFor(qreal width) const {
    if (!shaped_) shaped_ = shapedText();
    std::vector<KeptTextLayouts::Breaking>& breakings = shaped_->breakings;
    const auto found = std::find_if(breakings.begin(), breakings.end(), [&](const KeptTextLayouts::Breaking& b) { return b.width == width; });
    if (found != breakings.end()) return *found;
    if (breakings.size() >= kKeptBreakings) breakings.erase(breakings.begin());
    KeptTextLayouts::Breaking& breaking = breakings.emplace_back();
    breaking.width = width;
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setTextDirection(layoutDirection());
    option.setWrapMode(QTextOption::WordWrap);
    for (const QString& paragraph : text_.split(u'\n')) {
        auto layout = std::make_unique<QTextLayout>(paragraph, font_);
        layout->setTextOption(option);
        // Keeps the glyphs for drawing.
        layout->setCacheEnabled(true);
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(width);
            breaking.pitches.push_back(linePitch(line.ascent() + line.descent()));
        }
        layout->endLayout();
        breaking.paragraphs.push_back(std::move(layout));
    }
    return breaking;
}

QSizeF HelpText::sizeFor(qreal width) const {
    if (!shaped_) shaped_ = shapedText();
    for (const auto& [asked, size] : shaped_->sizes) {
        if (asked == width) return size;
    }
    const KeptTextLayouts::Breaking& breaking = brokenFor(width);
    qreal widest = 0;
    for (const auto& layout : breaking.paragraphs) {
        for (int i = 0; i < layout->lineCount(); ++i) widest = std::max(widest, layout->lineAt(i).naturalTextWidth());
    }
    qreal height = 0;
    for (const qreal pitch : breaking.pitches) height += pitch;
    std::vector<std::pair<qreal, QSizeF>>& sizes = shaped_->sizes;
    if (sizes.size() >= kKeptSizes) sizes.erase(sizes.begin());
    sizes.emplace_back(width, QSizeF(widest, height));
    return sizes.back().second;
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
    const KeptTextLayouts::Breaking& shaped = brokenFor(room.width());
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
        // Another window keeps its own layouts.
        shaped_.reset();
        restyle();
        break;
    default:
        if (event->type() == kUiScopeChangedEvent) restyle();
        break;
    }
    return QWidget::event(event);
}

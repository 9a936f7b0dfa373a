#include "core/widgets/figure_text.h"

#include "core/theme/app_theme.h"
#include "core/widgets/ui_scope.h"

#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QSvgRenderer>

#include <algorithm>

namespace {

const QString kRiyalSignPicture = QStringLiteral(":/images/currency/saudi_riyal.svg");

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The widest digit, so every digit takes the same room: tabular figures by placement.
qreal digitCell(const QFontMetricsF& metrics) {
    qreal widest = 0;
    for (char c = '0'; c <= '9'; ++c) widest = std::max(widest, metrics.horizontalAdvance(QChar(c)));
    return widest;
}

}  // namespace

FigureText::FigureText(Money money, QWidget* parent, std::optional<TextStyle> style, bool colorBySign, bool emphasize,
                       Qt::Alignment textAlign)
    : QWidget(parent), money_(std::move(money)), style_(std::move(style)), colorBySign_(colorBySign),
      emphasize_(emphasize), textAlign_(textAlign) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void FigureText::setMoney(Money money) {
    money_ = std::move(money);
    updateGeometry();
    update();
}

void FigureText::setAlignedWidth(int width) {
    if (width == alignedWidth_) return;
    alignedWidth_ = width;
    updateGeometry();
    update();
}

void FigureText::lineUpIn(QWidget* root) {
    QList<FigureText*> figures = root->findChildren<FigureText*>();
    // Rows taken away are hidden until they are deleted: their figures no longer count. Rows just
    // added are not shown yet either, but they were never hidden on purpose.
    figures.removeIf([root](const QWidget* widget) {
        for (; widget && widget != root; widget = widget->parentWidget()) {
            if (widget->testAttribute(Qt::WA_WState_ExplicitShowHide) && widget->testAttribute(Qt::WA_WState_Hidden)) return true;
        }
        return false;
    });
    int widest = 0;
    for (FigureText* figure : figures) {
        figure->setAlignedWidth(0);
        widest = std::max(widest, figure->sizeHint().width());
    }
    for (FigureText* figure : figures) figure->setAlignedWidth(widest);
}

bool FigureText::isRiyalSymbol(const QString& symbol) {
    return symbol == QLatin1String("SAR") || symbol == QString(QChar(0x20C1)) || symbol == QStringLiteral("ر.س") ||
           symbol == QStringLiteral("ر.س.");
}

bool FigureText::drawsRiyalSign() const { return isRiyalSymbol(money_.symbol()); }

QString FigureText::displayedText() const { return drawsRiyalSign() ? money_.formatNumberOnly() : money_.format(); }

TextStyle FigureText::baseStyle() const {
    if (style_) return *style_;
    const AppTypography& typography = AppTheme::of(this).typography();
    return emphasize_ ? typography.figureLarge : typography.figure;
}

void FigureText::setDanger(bool danger) {
    if (danger == danger_) return;
    danger_ = danger;
    update();
}

QColor FigureText::chosenColor() const {
    const TextStyle base = baseStyle();
    if (danger_) return AppTheme::of(this).semantic().danger;
    if (colorBySign_ && !money_.isZero()) {
        const AppSemanticColors& semantic = AppTheme::of(this).semantic();
        return money_.minorUnits() < 0 ? semantic.danger : semantic.success;
    }
    if (base.color.isValid()) return base.color;
    const QColor surrounding = palette().color(QPalette::WindowText);
    return surrounding.isValid() ? surrounding : QColor(Qt::black);
}

qreal FigureText::fontSize() const {
    const qreal size = baseStyle().size;
    return size > 0 ? size : 14;
}

qreal FigureText::signWidth() const {
    if (!drawsRiyalSign()) return 0;
    const qreal height = 0.85 * fontSize();
    QSvgRenderer renderer(kRiyalSignPicture);
    const QSizeF natural = renderer.defaultSize();
    const qreal width = natural.height() > 0 ? height * natural.width() / natural.height() : height;
    return width + 0.15 * fontSize();
}

qreal FigureText::textWidth(const QFont& font) const {
    const QFontMetricsF metrics(font);
    const qreal cell = digitCell(metrics);
    qreal width = 0;
    for (const QChar c : displayedText()) width += isDigit(c) ? cell : metrics.horizontalAdvance(c);
    return width;
}

QSize FigureText::sizeHint() const {
    const QFont font = baseStyle().font();
    const QFontMetricsF metrics(font);
    const qreal lineHeight = baseStyle().lineHeight.value_or(1.0) * fontSize();
    const int own = static_cast<int>(std::ceil(signWidth() + textWidth(font))) + 1;
    return QSize(std::max(own, alignedWidth_),
                 static_cast<int>(std::ceil(std::max(metrics.height(), lineHeight))));
}

void FigureText::paintEvent(QPaintEvent*) {
    const TextStyle base = baseStyle();
    const QFont font = base.font();
    const QFontMetricsF metrics(font);
    const QColor color = chosenColor();
    const qreal contentWidth = signWidth() + textWidth(font);

    // A figure keeps its left-to-right order in both languages; only its place in the row follows
    // the alignment.
    qreal x = 0;
    const Qt::Alignment horizontal = QStyle::visualAlignment(layoutDirection(), textAlign_) & Qt::AlignHorizontal_Mask;
    if (horizontal & Qt::AlignRight) x = width() - contentWidth;
    if (horizontal & Qt::AlignHCenter) x = (width() - contentWidth) / 2;
    const qreal baseline = (height() - metrics.height()) / 2 + metrics.ascent();

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (drawsRiyalSign()) {
        const qreal signHeight = 0.85 * fontSize();
        const qreal signW = signWidth() - 0.15 * fontSize();
        const qreal dpr = devicePixelRatioF();
        QImage tinted(QSize(std::ceil(signW * dpr), std::ceil(signHeight * dpr)), QImage::Format_ARGB32_Premultiplied);
        tinted.fill(Qt::transparent);
        {
            QPainter ip(&tinted);
            QSvgRenderer(kRiyalSignPicture).render(&ip);
            ip.setCompositionMode(QPainter::CompositionMode_SourceIn);
            ip.fillRect(tinted.rect(), color);
        }
        tinted.setDevicePixelRatio(dpr);
        const qreal top = baseline - metrics.capHeight() + (metrics.capHeight() - signHeight) / 2;
        p.drawImage(QPointF(x, top), tinted);
        x += signWidth();
    }
    p.setFont(font);
    p.setPen(color);
    const qreal cell = digitCell(metrics);
    for (const QChar c : displayedText()) {
        const qreal advance = metrics.horizontalAdvance(c);
        if (isDigit(c)) {
            p.drawText(QPointF(x + (cell - advance) / 2, baseline), QString(c));
            x += cell;
        } else {
            p.drawText(QPointF(x, baseline), QString(c));
            x += advance;
        }
    }
}

bool FigureText::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) {
        updateGeometry();
        update();
    }
    return QWidget::event(event);
}

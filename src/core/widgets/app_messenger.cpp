#include "core/widgets/app_messenger.h"

#include "core/theme/app_theme.h"
#include "core/widgets/ui_scope.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
constexpr int kMargin = 16;
constexpr int kPaddingH = 18;
constexpr int kPaddingV = 12;
constexpr int kMaxWidth = 640;
}  // namespace

AppMessenger::AppMessenger(QWidget* window) : QWidget(window) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    hideTimer_.setSingleShot(true);
    connect(&hideTimer_, &QTimer::timeout, this, &AppMessenger::hideCurrent);
    window->installEventFilter(this);
}

void AppMessenger::showMessage(const QString& text) {
    hideCurrent();
    text_ = text;
    place();
    show();
    raise();
    hideTimer_.start(kDisplayMs);
}

void AppMessenger::hideCurrent() {
    hideTimer_.stop();
    hide();
}

AppMessenger* AppMessenger::of(const QWidget* widget) {
    const UiScope* scope = UiScope::of(widget);
    return scope ? scope->messenger() : nullptr;
}

void AppMessenger::place() {
    const QWidget* window = parentWidget();
    if (!window) return;
    setFont(AppTheme::of(this).typography().body.font());
    const QFontMetricsF metrics(font());
    const int available = std::max(120, std::min(kMaxWidth, window->width() - 2 * kMargin));
    // The text's advance is fractional; rounded to the nearest pixel it can fall short of what
    // the elision measures, which would cut a notice that fits. Round up instead.
    const int advance = static_cast<int>(std::ceil(metrics.horizontalAdvance(text_)));
    const int textWidth = std::min(advance, available - 2 * kPaddingH);
    const int w = textWidth + 2 * kPaddingH;
    const int h = static_cast<int>(std::ceil(metrics.height())) + 2 * kPaddingV;
    setGeometry((window->width() - w) / 2, window->height() - h - kMargin, w, h);
}

void AppMessenger::paintEvent(QPaintEvent*) {
    const AppTheme& theme = AppTheme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p.fillPath(path, theme.panel());
    p.setPen(QPen(theme.scheme().outline, 1));
    p.drawPath(path);
    p.setPen(theme.scheme().onSurface);
    p.setFont(font());
    p.drawText(textRect(), Qt::AlignVCenter | Qt::AlignHCenter | Qt::TextSingleLine, shownText());
}

QRect AppMessenger::textRect() const { return rect().adjusted(kPaddingH, 0, -kPaddingH, 0); }

QString AppMessenger::shownText() const {
    return QFontMetrics(font()).elidedText(text_, Qt::ElideRight, textRect().width());
}

bool AppMessenger::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) place();
    return QWidget::eventFilter(watched, event);
}

bool AppMessenger::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent && isVisible()) {
        place();
        update();
    }
    return QWidget::event(event);
}

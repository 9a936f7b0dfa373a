#include "core/widgets/app_messenger.h"

#include "core/theme/app_theme.h"
#include "core/widgets/ui_scope.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <limits>
#include <vector>

namespace {
constexpr int kMargin = 16;
constexpr int kPaddingH = 18;
constexpr int kPaddingV = 12;
constexpr int kMaxWidth = 640;

// The parts of `window` where a control the user may need stands: every button, field and
// drop-down, as much of each as can be seen (a control scrolled out of its area counts only for
// what shows).
std::vector<QRect> controlsIn(const QWidget* window, const QWidget* messenger) {
    std::vector<QRect> taken;
    for (const QWidget* child : window->findChildren<QWidget*>()) {
        if (child == messenger || !child->isVisible() || !child->isEnabled()) continue;
        const bool isControl = qobject_cast<const QAbstractButton*>(child) || qobject_cast<const QLineEdit*>(child) ||
                               qobject_cast<const QComboBox*>(child) || qobject_cast<const QAbstractSpinBox*>(child);
        if (!isControl) continue;
        const QRect shown = child->visibleRegion().boundingRect();
        if (shown.isEmpty()) continue;
        taken.push_back(shown.translated(child->mapTo(window, QPoint(0, 0))));
    }
    return taken;
}

int coveredArea(const QRect& place, const std::vector<QRect>& controls) {
    int area = 0;
    for (const QRect& control : controls) {
        const QRect both = place & control;
        area += both.width() * both.height();
    }
    return area;
}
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
    // Near the bottom edge, in the middle when that hides no control; else at the end or the start
    // of the bottom edge, or at the top, whichever first leaves every control in sight. A notice
    // must never stand over the buttons the user is about to press.
    const int bottom = window->height() - h - kMargin;
    const int middle = (window->width() - w) / 2;
    const int right = window->width() - w - kMargin;
    const bool isRightToLeft = window->layoutDirection() == Qt::RightToLeft;
    const int end = isRightToLeft ? kMargin : right;
    const int start = isRightToLeft ? right : kMargin;
    const QRect places[] = {QRect(middle, bottom, w, h), QRect(end, bottom, w, h), QRect(start, bottom, w, h),
                            QRect(middle, kMargin, w, h), QRect(end, kMargin, w, h), QRect(start, kMargin, w, h)};
    const std::vector<QRect> controls = controlsIn(window, this);
    QRect chosen = places[0];
    int least = std::numeric_limits<int>::max();
    for (const QRect& place : places) {
        const int covered = coveredArea(place, controls);
        if (covered >= least) continue;
        least = covered;
        chosen = place;
        if (covered == 0) break;
    }
    setGeometry(chosen);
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

#include "core/widgets/app_messenger.h"

#include "core/theme/app_theme.h"
#include "core/widgets/ui_scope.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {
constexpr int kMargin = 16;
constexpr int kPaddingH = 18;
constexpr int kPaddingV = 12;
constexpr int kMaxWidth = 640;
// A notice is never narrowed below this to get out of the way.
constexpr int kNarrowest = 220;

// `text` with every word wider than `width` shortened in its middle to fit: a notice wraps
// between words, and one word longer than a line (a file's name) would otherwise run past both
// edges of a centred line. Both ends of the word stay, which tell one file from another.
QString wordsFitted(const QString& text, const QFont& font, int width) {
    const QFontMetrics metrics(font);
    QStringList words = text.split(u' ');
    for (QString& word : words) {
        if (metrics.horizontalAdvance(word) > width) word = metrics.elidedText(word, Qt::ElideMiddle, width);
    }
    return words.join(u' ');
}

int widestWord(const QString& text, const QFont& font) {
    const QFontMetricsF metrics(font);
    qreal widest = 0;
    for (const QString& word : text.split(u' ')) widest = std::max(widest, metrics.horizontalAdvance(word));
    return static_cast<int>(std::ceil(widest));
}

int oneLineHeight(const QFont& font) { return static_cast<int>(std::ceil(QFontMetricsF(font).height())) + 2 * kPaddingV; }

// What a notice must leave in sight: every button, field and drop-down, enabled or not (a button
// greyed while some work runs comes back when it ends), and every text, such as the words of a
// row. For each, as much of it as can be seen (a widget scrolled out of its area counts only for
// what shows).
struct Content {
    std::vector<QRect> controls;
    std::vector<QRect> texts;
};

Content contentOf(const QWidget* window, const QWidget* messenger) {
    Content content;
    for (const QWidget* child : window->findChildren<QWidget*>()) {
        if (child == messenger || !child->isVisible()) continue;
        const bool isControl = qobject_cast<const QAbstractButton*>(child) || qobject_cast<const QLineEdit*>(child) ||
                               qobject_cast<const QComboBox*>(child) || qobject_cast<const QAbstractSpinBox*>(child);
        const auto* label = qobject_cast<const QLabel*>(child);
        const bool isText = label && !label->text().isEmpty();
        if (!isControl && !isText) continue;
        const QRect shown = child->visibleRegion().boundingRect();
        if (shown.isEmpty()) continue;
        (isControl ? content.controls : content.texts).push_back(shown.translated(child->mapTo(window, QPoint(0, 0))));
    }
    return content;
}

// A strip along the window's foot (a bar of key hints, say) that notices float above carries
// this property, true.
const char* const kFootProperty = "keepsNoticesAbove";

// How far down a notice may reach in `window`: to its bottom edge, or above the strips shown
// along its foot.
int floorOf(const QWidget* window) {
    int floor = window->height();
    for (const QWidget* child : window->findChildren<QWidget*>()) {
        if (!child->property(kFootProperty).toBool() || !child->isVisible()) continue;
        floor = std::min(floor, child->mapTo(window, QPoint(0, 0)).y());
    }
    return floor;
}

int coveredArea(const QRect& place, const std::vector<QRect>& parts) {
    int area = 0;
    for (const QRect& part : parts) {
        const QRect both = place & part;
        area += both.width() * both.height();
    }
    return area;
}

// How much a notice at `place` hides: controls weigh before any text.
std::pair<int, int> hiddenBy(const QRect& place, const Content& content) {
    return {coveredArea(place, content.controls), coveredArea(place, content.texts)};
}

// Sent to the messenger when what lies under the window's widgets may have changed.
const QEvent::Type kContentChanged = static_cast<QEvent::Type>(QEvent::registerEventType());

// While a notice shows, the screen under it goes on living: a row's buttons come back when its
// work ends, a card's buttons return after a refusal, a list is read again and its rows move. This
// watches the window's widgets for being shown, hidden, moved, resized or enabled, and once such
// a burst is over lets the messenger look again at what it hides.
class ContentWatch : public QObject {
public:
    explicit ContentWatch(QWidget* messenger) : QObject(messenger), messenger_(messenger) {
        settle_.setSingleShot(true);
        settle_.setInterval(0);
        connect(&settle_, &QTimer::timeout, this, [this] {
            QEvent changed(kContentChanged);
            QCoreApplication::sendEvent(messenger_, &changed);
        });
        messenger->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == messenger_) {
            // Every event of the program passes through here only while a notice shows.
            if (event->type() == QEvent::Show) qApp->installEventFilter(this);
            if (event->type() == QEvent::Hide) {
                qApp->removeEventFilter(this);
                settle_.stop();
            }
            return false;
        }
        switch (event->type()) {
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::EnabledChange:
                break;
            default:
                return false;
        }
        if (!watched->isWidgetType() || settle_.isActive()) return false;
        const QWidget* window = messenger_->parentWidget();
        if (window && window->isAncestorOf(static_cast<QWidget*>(watched))) settle_.start();
        return false;
    }

private:
    QWidget* messenger_;
    QTimer settle_;
};
}  // namespace

AppMessenger::AppMessenger(QWidget* window) : QWidget(window) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    hideTimer_.setSingleShot(true);
    connect(&hideTimer_, &QTimer::timeout, this, &AppMessenger::hideCurrent);
    window->installEventFilter(this);
    new ContentWatch(this);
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
    // A notice wider than the widest one wraps there rather than losing its end, which is where
    // a refusal says what to do; a word longer than a line is shortened in its middle.
    const QFontMetrics wrapping(font());
    const auto wrappedHeight = [&](int width) {
        return wrapping.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, wordsFitted(text_, font(), width)).height() + 2 * kPaddingV;
    };
    const int h = advance > textWidth ? wrappedHeight(textWidth) : oneLineHeight(font());
    // Near the bottom edge, in the middle when that hides nothing; else at the end or the start of
    // the bottom edge, or at the top, whichever first leaves every control and text in sight. Where
    // one line hides something at every edge, the notice narrows and wraps, to fit a free corner
    // beside the content, never narrower than its longest word; where nothing fits, it hides the
    // least (controls first). A notice must never stand over the buttons the user is about to
    // press, nor over the rows they are reading.
    const int longestWord = widestWord(text_, font());
    std::vector<QSize> sizes{QSize(w, h)};
    for (const int narrower : {w * 3 / 4, w / 2}) {
        const int lineWidth = narrower - 2 * kPaddingH;
        if (narrower < kNarrowest || textWidth <= lineWidth || longestWord > lineWidth) continue;
        sizes.emplace_back(narrower, wrappedHeight(lineWidth));
    }
    const bool isRightToLeft = window->layoutDirection() == Qt::RightToLeft;
    std::vector<QRect> places;
    const int floor = floorOf(window);
    for (const QSize& size : sizes) {
        const int bottom = floor - size.height() - kMargin;
        const int middle = (window->width() - size.width()) / 2;
        const int right = window->width() - size.width() - kMargin;
        const int end = isRightToLeft ? kMargin : right;
        const int start = isRightToLeft ? right : kMargin;
        for (const QPoint& corner : {QPoint(middle, bottom), QPoint(end, bottom), QPoint(start, bottom), QPoint(middle, kMargin),
                                     QPoint(end, kMargin), QPoint(start, kMargin)}) {
            places.emplace_back(corner, size);
        }
    }
    const Content content = contentOf(window, this);
    QRect chosen = places[0];
    std::pair<int, int> least{std::numeric_limits<int>::max(), std::numeric_limits<int>::max()};
    for (const QRect& place : places) {
        const std::pair<int, int> hidden = hiddenBy(place, content);
        if (hidden >= least) continue;
        least = hidden;
        chosen = place;
        if (hidden == std::pair<int, int>{0, 0}) break;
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
    // A sentence runs in its own script's direction whatever the window's: an Arabic notice starts
    // at the right and ends with its full stop at the left.
    p.setLayoutDirection(text_.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    const bool wraps = height() > oneLineHeight(font());
    p.drawText(textRect(), Qt::AlignVCenter | Qt::AlignHCenter | (wraps ? Qt::TextWordWrap : Qt::TextSingleLine), shownText());
}

QRect AppMessenger::textRect() const { return rect().adjusted(kPaddingH, 0, -kPaddingH, 0); }

QString AppMessenger::shownText() const {
    // A notice narrowed to get out of the way, or longer than the widest, wraps and shows all its
    // words, a word longer than a line shortened in its middle.
    if (height() > oneLineHeight(font())) return wordsFitted(text_, font(), textRect().width());
    return QFontMetrics(font()).elidedText(text_, Qt::ElideRight, textRect().width());
}

bool AppMessenger::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) place();
    return QWidget::eventFilter(watched, event);
}

bool AppMessenger::event(QEvent* event) {
    if (event->type() == kContentChanged) {
        // Moves only when something now lies under the notice, so it does not wander.
        if (isVisible() && parentWidget() &&
            (hiddenBy(geometry(), contentOf(parentWidget(), this)) != std::pair<int, int>{0, 0} || geometry().bottom() >= floorOf(parentWidget())))
            place();
        return true;
    }
    if (event->type() == kUiScopeChangedEvent && isVisible()) {
        place();
        update();
    }
    return QWidget::event(event);
}

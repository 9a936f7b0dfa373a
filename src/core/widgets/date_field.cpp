#include "core/widgets/date_field.h"

#include "core/widgets/drop_down_chevron.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Year first, in Western digits, as every screen writes a day.
const QString kDisplayFormat = QStringLiteral("yyyy-MM-dd");

// The frame, padding and drop-down arrow the application's style sheet gives a date field.
constexpr int kFrameAndPadding = 2 * (2 + 9);
constexpr int kDropDown = 22;

}  // namespace

DateField::DateField(const QDate& day, const QString& objectName, QWidget* parent, const QDate& lastDay) : QDateEdit(parent) {
    setObjectName(objectName);
    // The field reverses the order of the format's parts when it is right to left at the moment the
    // format is set, so the format is set left to right, and only then does the field take its
    // screen's direction (the drop-down arrow at the line's end, as on every drop-down beside it).
    // The day keeps reading year first in Western digits in both languages.
    setLayoutDirection(Qt::LeftToRight);
    setLocale(QLocale::c());
    setDisplayFormat(kDisplayFormat);
    unsetLayoutDirection();
    alignToReadingStart();
    setCalendarPopup(true);
    setDateRange(QDate(2000, 1, 1), lastDay);
    setDate(day);
}

void DateField::changeEvent(QEvent* event) {
    QDateEdit::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) alignToReadingStart();
}

void DateField::paintEvent(QPaintEvent* event) {
    QDateEdit::paintEvent(event);
    QPainter painter(this);
    paintDropDownChevron(painter, *this);
}

// A day holds only digits, which a line edit would otherwise set at the left whatever the screen's
// direction; it stands at the start of the line instead, like the text of the drop-downs beside it.
void DateField::alignToReadingStart() {
    setAlignment((isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter);
    // Set at the right, the line's text ends two pixels short of where a drop-down's choice ends;
    // taken those two pixels further out, the day lines up with the drop-downs around it.
    lineEdit()->setTextMargins(0, 0, isRightToLeft() ? -2 : 0, 0);
}

QValidator::State DateField::validate(QString& input, int& pos) const {
    const QString typed = input;
    const QValidator::State state = QDateEdit::validate(input, pos);
    if (state != QValidator::Acceptable || !namesADayThatDoesNotExist(typed)) return state;
    // Left as typed and not taken.
    input = typed;
    return QValidator::Intermediate;
}

// The toolkit's mending would move the day to the month's last; left alone, leaving the field puts
// back the day it held before.
void DateField::fixup(QString& input) const {
    if (!namesADayThatDoesNotExist(input)) QDateEdit::fixup(input);
}

bool DateField::namesADayThatDoesNotExist(const QString& text) {
    // Whole sections only: a day still being typed is for the toolkit to judge.
    static const QRegularExpression wholeDay(QStringLiteral("^\\s*(\\d{4})-(\\d{2})-(\\d{2})\\s*$"));
    const QRegularExpressionMatch day = wholeDay.match(text);
    return day.hasMatch() && !QDate::isValid(day.captured(1).toInt(), day.captured(2).toInt(), day.captured(3).toInt());
}

QSize DateField::minimumSizeHint() const {
    const QSize own = QDateEdit::minimumSizeHint();
    // The widest day the format can show: eight of the widest digit and two hyphens, in the field's own font.
    const QFontMetrics metrics = fontMetrics();
    int digit = 0;
    for (char c = '0'; c <= '9'; ++c) digit = std::max(digit, metrics.horizontalAdvance(QChar(c)));
    const int text = 8 * digit + 2 * metrics.horizontalAdvance(u'-') + 2;
    return QSize(std::max(own.width(), text + kFrameAndPadding + kDropDown), own.height());
}

QSize DateField::sizeHint() const {
    const QSize own = QDateEdit::sizeHint();
    return QSize(std::max(own.width(), minimumSizeHint().width()), own.height());
}

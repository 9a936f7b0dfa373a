#pragma once

#include <QDate>
#include <QDateEdit>

// The one field for a calendar day on every screen: the day as year-month-day digits, read year
// first in both languages, typed digit by digit or picked from the calendar that drops down, within
// 1 January 2000 to 1 January 2100 unless the screen narrows that.
class DateField : public QDateEdit {
    Q_OBJECT

public:
    DateField(const QDate& day, const QString& objectName, QWidget* parent, const QDate& lastDay = QDate(2100, 1, 1));

    // Never narrower than the whole day and the drop-down arrow, however little room a row leaves it.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void alignToReadingStart();
};

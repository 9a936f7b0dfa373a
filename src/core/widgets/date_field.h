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
    // The drop-down's chevron, drawn as every drop-down's is.
    void paintEvent(QPaintEvent* event) override;
    // Refuses to take a day its month does not have ("2023-02-29") rather than let the toolkit
    // move it to the month's last day: the day shown and kept is always the day typed.
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

private:
    void alignToReadingStart();
    static bool namesADayThatDoesNotExist(const QString& text);
};

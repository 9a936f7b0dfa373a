#pragma once

#include <QProxyStyle>

// The program's style: the platform's own, except that a control's words (a button's, a tab's, a
// check box's, a menu's) read in the direction of the window they stand in. Qt's styles draw them
// in the application's direction, which stays left to right while only the window turns to
// Arabic: "استيراد CSV أو Excel…" came out with its words in left-to-right order and the
// ellipsis of "إنشاء مستند…" at its start. Words in Latin letters alone still read left to right
// on an Arabic screen, as a label's do.
class TextDirectionStyle : public QProxyStyle {
public:
    TextDirectionStyle();

    // Makes this the style of the whole application, as the program and every screen test start.
    static void install();

    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled, const QString& text,
                      QPalette::ColorRole textRole = QPalette::NoRole) const override;

    // Text typed in a field stands on the line Latin text stands on, whatever its script. Qt
    // centres a field's line by the height of the faces its text uses: Arabic letters and
    // Arabic-Indic digits, drawn from the taller Arabic face, were lifted by half the difference.
    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

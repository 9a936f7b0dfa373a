#pragma once

#include <QTimer>
#include <QWidget>

// The window's one snack-bar messenger: a notice floating above the content near the bottom edge,
// on one line unless it is wider than the widest notice, or elsewhere along the edges (narrowed
// and wrapped if need be) where it would hide a button, field or text there, moving again if one
// comes under it while it shows. A new notice replaces the one on screen; each closes by itself
// after a while.
class AppMessenger : public QWidget {
    Q_OBJECT

public:
    static constexpr int kDisplayMs = 4000;

    // Floats over `window`, following its size.
    explicit AppMessenger(QWidget* window);

    void showMessage(const QString& text);
    void hideCurrent();
    // The notice now on screen, or empty.
    QString currentText() const { return isVisible() ? text_ : QString(); }
    // The notice as it is drawn: every word of it, elided only where a single line is narrower than
    // the notice and cannot wrap.
    QString shownText() const;
    // Where the text is drawn inside the notice, between its paddings.
    QRect textRect() const;

    // The messenger of the window holding `widget`, or none.
    static AppMessenger* of(const QWidget* widget);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void place();

    QString text_;
    QTimer hideTimer_;
};

#pragma once

#include <QWidget>

class StyledLabel;

// What a tab shows while the screen of its kind is not part of the program yet: its title and a
// sentence saying so.
class PlaceholderScreen : public QWidget {
    Q_OBJECT

public:
    PlaceholderScreen(QString englishTitle, QString arabicTitle, QWidget* parent);

    QString title() const;

protected:
    bool event(QEvent* event) override;

private:
    void retranslate();

    QString englishTitle_;
    QString arabicTitle_;
    StyledLabel* title_;
    StyledLabel* note_;
};

#pragma once

#include <QWidget>

#include <exception>

class StyledLabel;

// A failed load told as one sentence: an error-outline mark in the danger colour and the error's
// sentence in the language of the window, centred in the space given.
class ErrorState : public QWidget {
    Q_OBJECT

public:
    ErrorState(std::exception_ptr error, QWidget* parent);

    QString message() const;

protected:
    bool event(QEvent* event) override;

private:
    void retranslate();

    std::exception_ptr error_;
    StyledLabel* text_;
};

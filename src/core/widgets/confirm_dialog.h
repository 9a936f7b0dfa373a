#pragma once

#include <QDialog>

#include <functional>

class QPushButton;
class StyledLabel;

// A question with two answers: Cancel, and the action it asks about. Anything but the action's
// button (Cancel, Escape, closing the window) is a no.
class ConfirmDialog : public QDialog {
    Q_OBJECT

public:
    ConfirmDialog(const QString& message, const QString& cancelText, const QString& confirmText, QWidget* parent);

    QString message() const;
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* confirmButton() const { return confirm_; }

    // Opens the question over the window of `parent` without blocking, and runs `onConfirm` only
    // when the action's button is chosen. The dialog deletes itself when it closes.
    static ConfirmDialog* ask(QWidget* parent, const QString& message, const QString& cancelText,
                              const QString& confirmText, std::function<void()> onConfirm);

protected:
    void showEvent(QShowEvent* event) override;

private:
    StyledLabel* message_;
    QPushButton* cancel_;
    QPushButton* confirm_;
};

#pragma once

#include <QDialog>

#include <functional>

class QPushButton;
class StyledLabel;

// A question with two answers: Cancel, and the action it asks about. Anything but the action's
// button (Cancel, Escape, closing the window) is a no. Enter and Space press the focused answer.
class ConfirmDialog : public QDialog {
    Q_OBJECT

public:
    // The answer the keyboard focus starts on, and so what an Enter at once gives.
    enum class StartAt {
        // The safe answer, for a question whose action deletes, reverses, restores, deactivates,
        // overrides a warning or cannot be undone: an Enter pressed a moment too soon does nothing.
        cancel,
        // The action, for a question that confirms an ordinary step the user has just chosen, and
        // for a notice whose Cancel is hidden.
        action,
    };

    ConfirmDialog(const QString& message, const QString& cancelText, const QString& confirmText, QWidget* parent,
                  StartAt startAt = StartAt::cancel);

    QString message() const;
    // A short question drawn bold above the message, as the dialog's title; hidden while empty.
    void setTitle(const QString& title);
    StyledLabel* titleLabel() const { return title_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* confirmButton() const { return confirm_; }

    // Opens the question over the window of `parent` without blocking, and runs `onConfirm` only
    // when the action's button is chosen. The dialog deletes itself when it closes.
    static ConfirmDialog* ask(QWidget* parent, const QString& message, const QString& cancelText,
                              const QString& confirmText, std::function<void()> onConfirm, StartAt startAt = StartAt::cancel);
    // The same, with `title` as the question in bold and `message` explaining it below.
    static ConfirmDialog* ask(QWidget* parent, const QString& title, const QString& message, const QString& cancelText,
                              const QString& confirmText, std::function<void()> onConfirm, StartAt startAt = StartAt::cancel);

protected:
    void showEvent(QShowEvent* event) override;

private:
    StartAt startAt_;
    StyledLabel* message_;
    StyledLabel* title_;
    QPushButton* cancel_;
    QPushButton* confirm_;
};

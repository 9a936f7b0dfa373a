#pragma once

#include <QObject>

class QKeyEvent;

// Enter, Return and the keypad's Enter press a focused push or tool button exactly as Space does:
// the button goes down with the key and is clicked when the key comes up, once however long the
// key is held, on a screen and in a dialog alike. Qt alone lets only an auto-default button inside
// a dialog take Enter, and hands Enter on any other button to the dialog's default button, which
// may be another one altogether. Check boxes and radio buttons keep Qt's own keys (Space toggles,
// Enter belongs to the form around them), and Enter in a text field keeps each form's own rule.
class EnterPressesButtons : public QObject {
public:
    // Watches the keys of the whole application for as long as `owner` lives: whatever dresses a
    // window installs it. Installed twice, the first to see a key takes it and the other sees Space.
    static void install(QObject* owner);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit EnterPressesButtons(QObject* owner) : QObject(owner) {}
    // Whether `key`, reaching `watched`, is an Enter that a button takes as Space.
    static bool isEnterForButton(const QObject* watched, const QKeyEvent* key);
};

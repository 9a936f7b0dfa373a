/*
 * Drives SecretPassphraseDialog with key events sent straight to its fields, then checks focus,
 * the problem text, the dialog result and what ask() returns. Each test builds its own
 * TestAppWindow and shows it first, because the dialogs use it as their parent. Tests that hold a
 * dialog themselves call open(), which does not block, and wait for the passphrase field to gain
 * focus before typing. The ask() test has to queue its typing on a timer beforehand. The last test
 * only produces pictures, one for every mix of theme, language and mode.
 */
#include "app/secret_passphrase_dialog.h"
#include "core/preferences/locale_controller.h"
#include "core/preferences/theme_mode_controller.h"
#include "support/eventually.h"
#include "support/test_app_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextLayout>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Sends one click per QChar with the character as the event's text. The line edit inserts that
// text, so Qt::Key_unknown is enough and Arabic letters or spaces need no key code of their own.
void typeKeys(QWidget* field, const QString& text) {
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

TEST(SecretPassphraseDialogTest, ChoosingAPassphraseTakesTheSameTextTwice) {
    TestAppWindow run;
    run.show();
    // The second argument chooses the mode: true gives a repeat field, while false leaves
    // repeatField() null, as the ask() test checks.
    SecretPassphraseDialog dialog(AppLanguage::english, true, &run.window());
    dialog.open();
    // Focus arrives through the event loop after open(), so it is waited for rather than checked
    // at once.
    ASSERT_EVENTUALLY(dialog.passphraseField()->hasFocus());
    EXPECT_EQ(dialog.passphraseField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.repeatField()->echoMode(), QLineEdit::Password);

    QTest::keyClick(dialog.passphraseField(), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.problemText(), "Enter the passphrase.");

    typeKeys(dialog.passphraseField(), "correct horse");
    QTest::keyClick(dialog.passphraseField(), Qt::Key_Tab);
    ASSERT_EVENTUALLY(dialog.repeatField()->hasFocus());
    // One letter short of the first text, so both fields are filled and only the comparison can
    // refuse them.
    typeKeys(dialog.repeatField(), "correct hose");
    QTest::keyClick(dialog.repeatField(), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.problemText(), "The two passphrases differ. Type the same one twice.");
    run.shoot("secret_passphrase_choose_mismatch_en_dark", &dialog);

    // Typed keys add to what the field holds; without clearing, it would read "correct hosecorrect
    // horse" and still differ.
    dialog.repeatField()->clear();
    typeKeys(dialog.repeatField(), "correct horse");
    QTest::keyClick(dialog.repeatField(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.passphraseField()->text(), "correct horse");
}

// Enter after the first field goes on to the repeat field; an empty repeat is called missing, in
// the user's language, and "differ" is kept for two typed texts that differ.
TEST(SecretPassphraseDialogTest, AnEmptyRepeatIsMissingNotDifferent) {
    struct Case {
        AppLanguage language;
        const char* missing;
    };
    const Case cases[] = {
        {AppLanguage::english, "Type the passphrase again in the second field."},
        {AppLanguage::arabic, "اكتب عبارة المرور مرة أخرى في الحقل الثاني."},
    };
    TestAppWindow run;
    run.show();
    for (const Case& c : cases) {
        // A new dialog for each language, so no text or problem message carries over from the
        // previous case.
        SecretPassphraseDialog dialog(c.language, true, &run.window());
        dialog.open();
        ASSERT_EVENTUALLY(dialog.passphraseField()->hasFocus());
        typeKeys(dialog.passphraseField(), "abc");
        QTest::keyClick(dialog.passphraseField(), Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.problemText(), QString());
        ASSERT_EVENTUALLY(dialog.repeatField()->hasFocus());

        QTest::keyClick(dialog.repeatField(), Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.problemText(), QString::fromUtf8(c.missing));
        EXPECT_TRUE(dialog.repeatField()->hasFocus()) << "the missing text is typed where it is missing";

        typeKeys(dialog.repeatField(), "abc");
        QTest::keyClick(dialog.repeatField(), Qt::Key_Return);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
}

TEST(SecretPassphraseDialogTest, AskGivesThePassphraseOrNothingWhenCancelled) {
    TestAppWindow run;
    run.show();
    // The answer is typed once the dialog is up, as the user would.
    QTimer::singleShot(50, [] {
        auto* dialog = qobject_cast<SecretPassphraseDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->repeatField(), nullptr);
        EXPECT_EQ(dialog->layoutDirection(), Qt::RightToLeft);
        EXPECT_EQ(dialog->windowTitle(), "فتح أسرار الفوترة الإلكترونية");
        typeKeys(dialog->passphraseField(), "عبارة سرية");
        QTest::keyClick(dialog->passphraseField(), Qt::Key_Return);
    });
    EXPECT_EQ(SecretPassphraseDialog::ask(AppLanguage::arabic, false, &run.window()), QStringLiteral("عبارة سرية"));

    QTimer::singleShot(50, [] {
        auto* dialog = qobject_cast<SecretPassphraseDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Text is entered before Escape to show that cancelling yields nullopt even when the field
        // is not empty.
        typeKeys(dialog->passphraseField(), "typed then abandoned");
        QTest::keyClick(dialog->passphraseField(), Qt::Key_Escape);
    });
    EXPECT_EQ(SecretPassphraseDialog::ask(AppLanguage::english, false, &run.window()), std::nullopt);
}

// "e-invoicing" stays one word wherever the explanation wraps: no line ends on "e-" with the rest
// of the word on the next line, at the dialog's width or any narrower one.
TEST(SecretPassphraseDialogTest, TheExplanationNeverBreaksEInvoicingAtItsHyphen) {
    TestAppWindow run;
    run.show();
    for (const bool creating : {true, false}) {
        SecretPassphraseDialog dialog(AppLanguage::english, creating, &run.window());
        dialog.open();
        ASSERT_EVENTUALLY(dialog.passphraseField()->hasFocus());
        const QLabel* explanation = nullptr;
        // Searches for "invoicing" without its prefix, so the label is found whichever hyphen
        // character joins the word.
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            if (label->wordWrap() && label->text().contains(QStringLiteral("invoicing"))) explanation = label;
        }
        ASSERT_NE(explanation, nullptr) << creating;
        const QString text = explanation->text();
        // The character just before "invoicing" is the joining mark. This needs the word to have
        // something in front of it, since the index is one less than where it starts.
        EXPECT_TRUE(QFontMetricsF(explanation->font()).inFont(text.at(text.indexOf(QStringLiteral("invoicing")) - 1)))
            << "the mark joining the word is drawn by the label's own font";
        // Wraps the text again off screen with the label's own font, from the real width down to
        // 120 in steps of 3, so a break that appears only at some widths is caught too.
        for (int width = explanation->contentsRect().width(); width >= 120; width -= 3) {
            QTextLayout layout(text, explanation->font());
            QTextOption option;
            option.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                // The width must be set before the line's start and length are read, since it
                // decides how much text the line takes. createLine() returns an invalid line once
                // the text is used up, which ends the loop.
                line.setLineWidth(width);
                // A wrapped line can keep its trailing space, which would hide a hyphen from
                // endsWith.
                const QString shown = text.mid(line.textStart(), line.textLength()).trimmed();
                // Checks the plain hyphen and the non-breaking one, U+2011, so swapping one for
                // the other cannot hide a bad break.
                EXPECT_FALSE(shown.endsWith(QStringLiteral("e-")) ||
                             shown.endsWith(QStringLiteral("e\u2011")))
                    << "width " << width << ": " << shown.toStdString();
            }
            layout.endLayout();
        }
    }
}

TEST(SecretPassphraseDialogTest, Screenshots) {
    TestAppWindow run;
    run.show();
    // The flag only names the picture; the theme itself changes through toggle() at the end of
    // each pass. The order true, false therefore relies on the window starting dark.
    for (const bool dark : {true, false}) {
        for (const AppLanguage language : {AppLanguage::english, AppLanguage::arabic}) {
            for (const bool creating : {true, false}) {
                SecretPassphraseDialog dialog(language, creating, &run.window());
                dialog.open();
                ASSERT_EVENTUALLY(dialog.passphraseField()->hasFocus());
                typeKeys(dialog.passphraseField(), "abc");
                QTest::keyClick(dialog.passphraseField(), Qt::Key_Return);
                // Builds names such as secret_passphrase_choose_en_dark, distinct for each of the
                // eight combinations, so no picture overwrites another.
                run.shoot(QStringLiteral("secret_passphrase_%1_%2_%3")
                              .arg(creating ? "choose" : "unlock", language == AppLanguage::english ? "en" : "ar", dark ? "dark" : "light"),
                          &dialog);
                dialog.reject();
            }
        }
        run.context().themeMode().toggle();
        // The window blends into the new theme before the next shots are taken.
        QTest::qWait(600);
    }
}

}  // namespace

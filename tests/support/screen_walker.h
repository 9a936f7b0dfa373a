#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class AppTheme;
class QAbstractButton;
class QWidget;

// Walks the visible widgets of a screen, or of a dialog, and reports what a reviewer would find by
// eye: text that needs more room than it is given, English words left on an Arabic screen, and
// parts of an Arabic screen laid out left to right. Each finding is one line naming the widget
// (class, object name or the chain of its parents), its text, and the room it needed and had.
class ScreenWalker {
public:
    enum class Language { english, arabic };

    // The language `subject` speaks: its window's catalogue, or Arabic wherever the window is laid
    // out right to left (a dialog that takes its language from its caller, say).
    static Language languageOf(const QWidget* subject);

    // The findings for `subject` at the size it has now.
    static QStringList walkAsItStands(QWidget* subject, Language language);
    // The findings for `subject` as it stands and again with its window made as narrow as a user
    // can reasonably make it; the window gets its size back afterwards.
    static QStringList walk(QWidget* subject, Language language);
    // The width `window` is narrowed to, or its own width when it cannot be made narrower.
    static int narrowWidthFor(const QWidget* window);

    // Whether an Arabic screen may show `text` as it is: it holds no Latin-letter word beyond names
    // of products, companies, currencies, keys, files and units, the data the tests type, and the
    // fixed wording some screens keep.
    static bool isAcceptableInArabic(const QString& text);

    // Where `subject` would draw markup instead of the text a user typed: a label that reads its
    // text as rich text (a tag, or "&lt;", in its first line), unless it is one of the few labels
    // reviewed as rich on purpose, and then only if it inserts a typed text unescaped; a tool tip
    // that shows a typed text holding markup as rich text; and a button, tab, group title or
    // label with a buddy that takes a typed ampersand for the mark of a shortcut key. Typed texts
    // are those the test told the walker of. Windows of their own (dialogs) are walked apart.
    static QStringList markupFindings(QWidget* subject);

    // Tells the walker that the test typed `text`, which the screens may then show as data.
    static void rememberTypedText(const QString& text);
    static void forgetTypedTexts();

    // The buttons of `screen` (a screen, or a dialog) that Enter does not press. Tab is pressed,
    // from wherever the focus is, until the focus comes round again; every enabled and visible push
    // or tool button inside `screen` that Tab reaches is sent an Enter press alone, twice, and takes
    // Enter when it goes down with each, as with Space. It is then let up without the key's release,
    // so nothing is clicked; an Enter the button leaves is kept from its parents, so no dialog's
    // default button or form acts either. A control that keeps Tab for itself is stepped over. One
    // finding per button, naming it and its text; none when every button takes Enter. `screen`
    // must stand in the active window; the focus is put back where it was.
    static QStringList enterFindings(QWidget* screen);
    // The same walk's findings, and every control inside `screen` that Tab reaches but that does
    // not stand whole in the view of the scroll areas around it, or draws no focus ring: its look
    // with the focus, taken as Tab reaches it, does not differ from its look once Tab has left it
    // along the four sides of a box (an outline, a ring, a filled highlight). Every stop is judged
    // on its own; one whose insides take the focus next (a scroll area, a panel) is judged by what
    // it draws itself, without them.
    static QStringList keyboardFindings(QWidget* screen);
    // Whether `control` stands whole in the view of every scroll area around it, or fills that
    // view where it is larger.
    static bool standsInView(const QWidget* control);

    // Where `subject`, drawn first in `before` and now in `now`, still holds a colour of the theme
    // before: a widget's own style sheet naming a colour of `before` (at any opacity) that `now` has
    // nowhere. A widget that set its colours once, when it was built, keeps them after a theme
    // switch. (Palettes are not judged: a theme's palette takes a few colours of the other theme on
    // purpose, for tool tips, and the toolkit fills the roles nobody set.) One finding per widget
    // and colour, naming both.
    static QStringList staleThemeFindings(QWidget* subject, const AppTheme& before, const AppTheme& now);
};

// Walks `subject` (as it stands and narrowed, and for markup) and fails the running test with one
// line per finding. `point` names the moment, e.g. the picture's name.
void expectSoundScreen(QWidget* subject, const QString& point);

// Fails the running test with one line per button of `screen` that Enter does not press (see
// ScreenWalker::enterFindings). `point` names the moment, e.g. the screen's name.
void expectEnterPressesEveryButton(QWidget* screen, const QString& point);

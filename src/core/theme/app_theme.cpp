#include "core/theme/app_theme.h"

#include "core/theme/app_color_tokens.h"
#include "core/widgets/ui_scope.h"

#include <QWidget>

namespace {

QString css(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

TextStyle archivo(qreal size, int weight, qreal lineHeight, const QColor& color) {
    return {kArchivo, size, weight, archivoSpacing(size), lineHeight, false, color};
}

TextStyle manrope(qreal size, int weight, qreal spacing, std::optional<qreal> lineHeight, const QColor& color) {
    return {kManrope, size, weight, spacing, lineHeight, false, color};
}

}  // namespace

QColor withOpacity(QColor color, double opacity) { return AppColorTokens::faded(color, opacity); }

AppTheme AppTheme::light() {
    const AppColorScheme scheme{QColor(0xA97C4F), QColor(Qt::white), QColor(0xF3ECE2), QColor(0x7C5730),
                                QColor(0xA5453A), QColor(Qt::white), QColor(Qt::white), QColor(0x17181C),
                                AppColorTokens::lightTextSecondary(), AppColorTokens::lightBorder(),
                                QColor(Qt::white), QColor(Qt::black)};
    return build(false, scheme, scheme.secondary, QColor(0xF4F5F7), QColor(0xE4E5E9), AppSemanticColors::light());
}

AppTheme AppTheme::dark() {
    // Text on the light tan primary is the dark ink, as on the error colour: white on it read at
    // about 2.5:1.
    const AppColorScheme scheme{QColor(0xC99B6A), QColor(0x0D0E11), QColor(0x332A1F), QColor(0xD9B48B),
                                QColor(0xE08A7F), QColor(0x0D0E11), QColor(0x1B1D22), QColor(0xF1F0EC),
                                AppColorTokens::darkTextSecondary(), AppColorTokens::darkBorder(),
                                QColor(0x121212), QColor(Qt::white)};
    return build(true, scheme, scheme.secondary, QColor(0x141519), QColor(0x0D0E11), AppSemanticColors::dark());
}

AppTheme AppTheme::build(bool isDark, const AppColorScheme& scheme, const QColor& tint, const QColor& panel,
                         const QColor& windowBackground, const AppSemanticColors& semantic) {
    AppTheme theme;
    theme.isDark_ = isDark;
    theme.scheme_ = scheme;
    theme.tint_ = tint;
    theme.panel_ = panel;
    theme.windowBackground_ = windowBackground;
    theme.semantic_ = semantic;
    theme.typography_ = AppTypography::standard(scheme.onSurface, scheme.onSurfaceVariant);
    theme.textTheme_ = textThemeFor(scheme.onSurface, scheme.onSurfaceVariant, theme.typography_);
    return theme;
}

AppTextTheme AppTheme::textThemeFor(const QColor& primaryText, const QColor& secondaryText,
                                    const AppTypography& typography) {
    AppTextTheme t;
    t.displayLarge = archivo(40, 800, 1.15, primaryText);
    t.displayMedium = archivo(32, 800, 1.2, primaryText);
    t.displaySmall = archivo(28, 700, 1.2, primaryText);
    t.headlineLarge = archivo(24, 700, 1.25, primaryText);
    t.headlineMedium = archivo(22, 700, 1.25, primaryText);
    t.headlineSmall = archivo(20, 600, 1.3, primaryText);
    t.titleLarge = typography.heading;
    t.titleMedium = archivo(16, 600, 1.3, primaryText);
    t.titleSmall = archivo(14, 600, 1.3, primaryText);
    t.bodyLarge = manrope(16, 400, 0, 1.4, primaryText);
    t.bodyMedium = typography.body;
    t.bodySmall = manrope(12, 400, 0, 1.35, secondaryText);
    t.labelLarge = manrope(14, 600, 0.1, std::nullopt, primaryText);
    t.labelMedium = typography.secondary;
    t.labelSmall = manrope(11, 600, 0.16, std::nullopt, secondaryText);
    return t;
}

AppTheme AppTheme::lerp(const AppTheme& a, const AppTheme& b, double t) {
    auto mix = [t](const QColor& x, const QColor& y) { return lerpColor(x, y, t); };
    AppTheme out = t < 0.5 ? a : b;
    const AppColorScheme& s = a.scheme_;
    const AppColorScheme& o = b.scheme_;
    out.scheme_ = {mix(s.primary, o.primary), mix(s.onPrimary, o.onPrimary), mix(s.secondary, o.secondary),
                   mix(s.onSecondary, o.onSecondary), mix(s.error, o.error), mix(s.onError, o.onError),
                   mix(s.surface, o.surface), mix(s.onSurface, o.onSurface),
                   mix(s.onSurfaceVariant, o.onSurfaceVariant), mix(s.outline, o.outline),
                   mix(s.background, o.background), mix(s.onBackground, o.onBackground)};
    out.tint_ = mix(a.tint_, b.tint_);
    out.panel_ = mix(a.panel_, b.panel_);
    out.windowBackground_ = mix(a.windowBackground_, b.windowBackground_);
    out.typography_ = a.typography_.lerp(&b.typography_, t);
    out.semantic_ = a.semantic_.lerp(&b.semantic_, t);
    out.textTheme_ = textThemeFor(out.scheme_.onSurface, out.scheme_.onSurfaceVariant, out.typography_);
    return out;
}

const AppTheme& AppTheme::of(const QWidget* widget) {
    if (const UiScope* scope = UiScope::of(widget)) return scope->theme();
    static const AppTheme fallback = light();
    return fallback;
}

QPalette AppTheme::palette() const {
    QPalette p;
    const QColor text = scheme_.onSurface;
    const QColor secondaryText = scheme_.onSurfaceVariant;
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, windowBackground_);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, scheme_.surface);
        p.setColor(group, QPalette::AlternateBase, panel_);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Button, scheme_.surface);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::Highlight, scheme_.primary);
        p.setColor(group, QPalette::HighlightedText, scheme_.onPrimary);
        p.setColor(group, QPalette::PlaceholderText, secondaryText);
        p.setColor(group, QPalette::ToolTipBase, panel_);
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::Link, scheme_.primary);
        p.setColor(group, QPalette::Mid, scheme_.outline);
    }
    p.setColor(QPalette::Disabled, QPalette::Window, windowBackground_);
    p.setColor(QPalette::Disabled, QPalette::Base, scheme_.surface);
    p.setColor(QPalette::Disabled, QPalette::Button, scheme_.surface);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, secondaryText);
    }
    p.setColor(QPalette::Disabled, QPalette::Highlight, withOpacity(scheme_.primary, 0.5));
    return p;
}

QString AppTheme::styleSheet() const {
    const AppColorScheme& s = scheme_;
    const QString primary = css(s.primary);
    const QString text = css(s.onSurface);
    const QString secondaryText = css(s.onSurfaceVariant);
    const QString border = css(s.outline);
    const QString surface = css(s.surface);
    const QString panel = css(panel_);
    QString q;
    q += QStringLiteral("QWidget#kelvaroRoot { background: %1; }\n").arg(css(windowBackground_));
    q += QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }\n");
    // A list the keyboard scrolls by itself (no row of it takes the focus) is a Tab stop, and shows
    // the focus by a ring in the room a transparent one keeps at rest.
    q += QStringLiteral("QScrollArea[keyboardScrolled=\"true\"] { border: 2px solid transparent; border-radius: 6px; }\n"
                        "QScrollArea[keyboardScrolled=\"true\"]:focus { border: 2px solid %1; }\n")
             .arg(primary);
    // The sheet keeps a window's font from reaching the controls inside it: what is typed, picked
    // or listed would be drawn in the platform's face beside labels in the program's own. Each
    // kind of control takes the body's face here; its size stays the control's.
    q += QStringLiteral(
             "QLineEdit, QAbstractSpinBox, QComboBox, QAbstractItemView, QPlainTextEdit, QTextEdit, QCheckBox,"
             " QRadioButton, QTabBar { font-family: \"%1\", \"Noto Sans Arabic\"; }\n")
             .arg(typography_.body.family);
    // Text fields: filled with the surface, a border that turns primary and 2 px when focused.
    // A masked field shows the body face's own bullet (U+2022) for each character: the face has no
    // large circle, and the one borrowed from another face ran four marks together into a bar. At
    // the body's size the bullet is a speck that reads as a full stop, so a masked field draws in a
    // larger size, its line held to a plain field's height so it stands no taller than its neighbours.
    q += QStringLiteral(
             "QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 9px; padding: 6px 9px;"
             " selection-background-color: %4; selection-color: %5; min-height: 22px; lineedit-password-character: 8226; }\n"
             "QLineEdit:focus { border: 2px solid %4; padding: 5px 8px; }\n"
             "QLineEdit[echoMode=\"2\"] { font-size: 20px; max-height: 22px; }\n"
             "QLineEdit[error=\"true\"] { border: 1px solid %6; }\n"
             "QLineEdit[error=\"true\"]:focus { border: 2px solid %6; }\n"
             "QLineEdit:disabled { border: 1px solid %7; color: %8; }\n")
             .arg(surface, text, border, primary, css(s.onPrimary), css(s.error), css(withOpacity(s.outline, s.outline.alphaF() * 0.5)), secondaryText);
    // Date and number fields share the text field's look.
    q += QStringLiteral(
             "QAbstractSpinBox { background: %1; color: %2; border: 1px solid %3; border-radius: 9px; padding: 6px 9px;"
             " selection-background-color: %4; min-height: 22px; }\n"
             "QAbstractSpinBox:focus { border: 2px solid %4; padding: 5px 8px; }\n"
             "QAbstractSpinBox::up-button, QAbstractSpinBox::down-button { width: 0px; border: none; }\n"
             "QDateEdit::drop-down, QDateTimeEdit::drop-down { border: none; width: 22px; subcontrol-origin: padding;"
             " subcontrol-position: center right; }\n"
             // A day field draws its chevron as a drop-down does (see DateField), and its line, which
             // keeps two pixels of its own before the text, starts two pixels sooner: the day then
             // stands where a drop-down's choice does.
             "QDateEdit::down-arrow, QDateTimeEdit::down-arrow { image: none; width: 0px; height: 0px; }\n"
             "QDateEdit, QDateTimeEdit { padding: 6px 7px; }\n"
             "QDateEdit:focus, QDateTimeEdit:focus { padding: 5px 6px; }\n")
             .arg(surface, text, border, primary);
    // Drop-downs share the field look; their lists are raised panels. A list opens under its field
    // (or over it where the screen leaves no room below) and shows ten entries before it scrolls:
    // the style's other way laid the list over the field around the chosen entry, between the
    // platform's scroll bars, with as few rows as the room above and below that entry allowed.
    q += QStringLiteral(
             "QComboBox { background: %1; color: %2; border: 1px solid %3; border-radius: 9px; padding: 6px 9px;"
             " min-height: 22px; combobox-popup: 0; }\n"
             "QComboBox:focus { border: 2px solid %4; padding: 5px 8px; }\n"
             "QComboBox:disabled { color: %5; }\n"
             "QComboBox[quiet=\"true\"] { color: %5; }\n"
             "QComboBox::drop-down { border: none; width: 22px; }\n"
             "QComboBox QAbstractItemView { background: %6; color: %2; border: 1px solid %3; outline: none;"
             " selection-background-color: %7; selection-color: %2; padding: 4px; }\n")
             .arg(surface, text, border, primary, secondaryText, panel, css(s.secondary));
    // The ledger picker's panel of matches: a raised panel like a drop-down's list, over the window.
    // Its entries start where the field's typed text does: the panel's border and padding and the
    // entry's own 4 pixels stand where the field's border, padding and text margin do.
    q += QStringLiteral(
             "QListWidget#ledgerPickerPanel { background: %1; color: %2; border: 1px solid %3; border-radius: 12px;"
             " outline: none; padding: 4px; }\n"
             "QListWidget#ledgerPickerPanel::item { padding: 4px 4px; border-radius: 6px; }\n"
             "QListWidget#ledgerPickerPanel::item:hover { background: %4; }\n"
             "QListWidget#ledgerPickerPanel::item:selected { background: %5; color: %2; }\n")
             .arg(panel, text, border, css(withOpacity(s.secondary, 0.6)), css(s.secondary));
    // Buttons: filled (the main action), outlined and text. One that cannot be pressed keeps only a
    // wash of the primary colour, opaque, under a greyed ink: plainly idle, still read at 4.5:1 and
    // more (the faded primary under faded ink read at about 3:1 on the dark theme).
    const QColor disabledFill = lerpColor(s.surface, s.primary, 0.16);
    // Buttons: filled (the main action), outlined and text.
    q += QStringLiteral(
             // The border shows the focus; the style's own box around the label, drawn after a Tab, would be a second one.
             // Every button is as tall as a field, 36 pixels, whatever its look and its script: the
             // filled one's thicker border comes out of its padding, and the Arabic letters' tall
             // line box is not let to stretch it. A button that is the page's one action is tall.
             "QPushButton { background: %1; color: %2; border: 2px solid %1; border-radius: 9px; padding: 5px 15px;"
             " font-family: \"Manrope\", \"Noto Sans Arabic\"; font-weight: 600; min-height: 22px; max-height: 22px; outline: none; }\n"
             "QPushButton[tall=\"true\"] { min-height: 30px; max-height: 30px; }\n"
             "QPushButton:hover { background: %3; border-color: %3; }\n"
             "QPushButton:focus { border: 2px solid %4; }\n"
             "QPushButton:disabled { background: %5; border-color: %5; color: %6; }\n")
             .arg(primary, css(s.onPrimary), css(lerpColor(s.primary, s.surface, 0.08)), css(s.onSurface),
                  css(disabledFill), css(lerpColor(disabledFill, withOpacity(s.onSurface, 1.0), 0.7)));
    // A button's drop-down arrow stands on its label's line at the far end, in the label's colour;
    // the style's own sat in the bottom corner.
    const QString menuArrow = s.onPrimary.lightness() > 127 ? QStringLiteral(":/images/icons/chevron_down_white.svg")
                                                            : QStringLiteral(":/images/icons/chevron_down_ink.svg");
    q += QStringLiteral("QPushButton::menu-indicator { image: url(%1); subcontrol-origin: padding;"
                        " subcontrol-position: center right; width: 12px; height: 12px; right: 8px; }\n")
             .arg(menuArrow);
    q += QStringLiteral(
             "QPushButton[variant=\"outlined\"] { background: transparent; color: %1; border: 1px solid %2;"
             " padding: 6px 16px; }\n"
             "QPushButton[variant=\"outlined\"]:hover, QPushButton[variant=\"outlined\"]:focus {"
             " background: %3; border: 1.5px solid %4; }\n"
             "QPushButton[variant=\"outlined\"]:disabled { color: %5; border-color: %2; background: transparent; }\n"
             "QPushButton[variant=\"text\"] { background: transparent; color: %4; border: 1px solid transparent;"
             " padding: 6px 10px; }\n"
             "QPushButton[variant=\"text\"]:hover { background: %3; }\n"
             // A chip whose panel is open keeps a thin outline while the keyboard is in the panel; the
             // chip with the focus has the 2 px ring of every other button, out of its padding, so
             // the two are told apart and neither moves its label.
             "QPushButton[variant=\"text\"][open=\"true\"] { background: %3; border: 1px solid %4; }\n"
             "QPushButton[variant=\"text\"]:focus { background: %3; border: 2px solid %4; padding: 5px 9px; }\n"
             "QPushButton[variant=\"text\"]:disabled { color: %5; background: transparent; }\n"
             // A segment of a switch reads as text until it is the chosen one, which is filled. The
             // chosen one's thicker border comes out of its padding, so choosing keeps its size. A
             // switch stands beside fields: its padding and border match theirs, so it is as tall.
             "QPushButton[variant=\"segment\"] { background: transparent; color: %4; border: 1px solid transparent;"
             " padding: 6px 11px; max-height: 22px; }\n"
             "QPushButton[variant=\"segment\"]:hover { background: %3; }\n"
             "QPushButton[variant=\"segment\"]:focus { border: 1px solid %4; }\n"
             "QPushButton[variant=\"segment\"]:checked { background: %4; color: %6; border: 2px solid %4; padding: 5px 10px; }\n"
             "QPushButton[variant=\"segment\"]:checked:focus { border: 2px solid %1; }\n")
             .arg(text, border, css(withOpacity(tint_, 0.7)), primary, secondaryText, css(s.onPrimary));
    // Tick boxes: an outlined square on the surface, filled with the primary colour when ticked.
    // One that cannot be changed loses its colour, as disabled text does: ticked, its square takes
    // the disabled text's grey, opaque, under a tick as light or as dark as the surface (white on
    // the light theme's grey, the dark ink on the dark theme's lighter grey), so the tick reads
    // at 3:1 at least; unticked, it keeps only its outline.
    const QColor disabledTickSquare = lerpColor(s.surface, withOpacity(s.onSurfaceVariant, 1.0), s.onSurfaceVariant.alphaF());
    const QString disabledTick = s.surface.lightness() > 127 ? QStringLiteral(":/images/icons/check.svg")
                                                             : QStringLiteral(":/images/icons/check_ink.svg");
    // The label's colour is the sheet's own: the style-sheet style manages a check box's palette and
    // gave a box made inside an already styled window the platform's black.
    // The unticked square's outline is two whole pixels of an opaque colour, the secondary text's as
    // it shows on the surface: a faint, translucent outline of a pixel and a half was painted twice
    // where the rounded corners meet the sides, and looked dotted.
    const QColor untickedOutline = lerpColor(s.surface, withOpacity(s.onSurfaceVariant, 1.0), s.onSurfaceVariant.alphaF());
    q += QStringLiteral(
             "QCheckBox { outline: none; color: %7; }\n"
             "QCheckBox:disabled { color: %8; }\n"
             "QCheckBox::indicator { width: 16px; height: 16px; border: 2px solid %9; border-radius: 4px; background: %2; }\n"
             "QCheckBox::indicator:focus { border: 2px solid %3; }\n"
             "QCheckBox::indicator:checked { background: %3; border: 1.5px solid %3; image: url(:/images/icons/check.svg); }\n"
             "QCheckBox::indicator:checked:focus { border: 2px solid %4; }\n"
             "QCheckBox::indicator:disabled { border: 1.5px solid %1; background: transparent; }\n"
             "QCheckBox::indicator:checked:disabled { border: 1.5px solid %5; background: %5; image: url(%6); }\n")
             .arg(border, surface, primary, text, css(disabledTickSquare), disabledTick, text, secondaryText)
             .arg(css(untickedOutline));
    q += QStringLiteral(
             "QToolTip { background: %1; color: %2; border: 1px solid %3; padding: 6px 8px; }\n"
             "QDialog { background: %1; }\n"
             "QMenu { background: %1; color: %2; border: 1px solid %3; }\n"
             "QMenu::item:selected { background: %4; }\n")
             .arg(panel, text, border, css(s.secondary));
    q += QStringLiteral(
             "QScrollBar:vertical { width: 8px; background: transparent; margin: 0; }\n"
             "QScrollBar:horizontal { height: 8px; background: transparent; margin: 0; }\n"
             "QScrollBar::handle { background: %1; border-radius: 4px; min-height: 24px; min-width: 24px; }\n"
             "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }\n"
             "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }\n")
             .arg(css(withOpacity(s.onSurfaceVariant, s.onSurfaceVariant.alphaF() * 0.4)));
    // Sliders and progress bars: a faint track, filled up to the value in the primary colour, with
    // a round primary handle; the platform's own accent would be the only blue in the window.
    const QString track = css(withOpacity(s.onSurfaceVariant, s.onSurfaceVariant.alphaF() * 0.25));
    q += QStringLiteral(
             "QSlider { min-height: 20px; }\n"
             "QSlider::groove:horizontal { height: 4px; background: %1; border-radius: 2px; }\n"
             "QSlider::sub-page:horizontal { background: %2; border-radius: 2px; }\n"
             "QSlider::add-page:horizontal { background: %1; border-radius: 2px; }\n"
             "QSlider::handle:horizontal { background: %2; border: 2px solid %3; width: 12px; height: 12px;"
             " margin: -6px 0; border-radius: 8px; }\n"
             "QSlider::handle:horizontal:focus { border: 2px solid %4; }\n"
             "QSlider::sub-page:horizontal:disabled, QSlider::handle:horizontal:disabled { background: %5; }\n"
             // The sheet's sub-page is the part left of the handle whatever the direction; a
             // right-to-left slider starts at the right, so there the part right of it is filled.
             "QSlider[layoutDirection=\"RightToLeft\"]::sub-page:horizontal { background: %1; }\n"
             "QSlider[layoutDirection=\"RightToLeft\"]::add-page:horizontal { background: %2; }\n"
             "QSlider[layoutDirection=\"RightToLeft\"]::add-page:horizontal:disabled { background: %5; }\n"
             "QProgressBar { background: %1; color: %4; border: none; border-radius: 3px; text-align: center; }\n"
             "QProgressBar::chunk { background: %2; border-radius: 3px; }\n")
             .arg(track, primary, surface, text, secondaryText);
    // A rule across the page is one pixel high; a rule between two columns one pixel wide and as
    // tall as its layout makes it (held to one pixel high it would be a stray dot mid-page).
    q += QStringLiteral("QFrame[divider=\"true\"] { background: %1; border: none; max-height: 1px; min-height: 1px; }\n"
                        "QFrame[divider=\"vertical\"] { background: %1; border: none; max-width: 1px; min-width: 1px; }\n")
             .arg(border);
    // Icon buttons: no frame of their own, a faint wash when hovered or pressed.
    // The focus draws a primary ring in the room a transparent one keeps at rest, so the button
    // does not move when the focus arrives.
    q += QStringLiteral("QToolButton { background: transparent; border: 2px solid transparent; border-radius: 6px; padding: 2px; }\n"
                        "QToolButton:hover, QToolButton:pressed { background: %1; }\n"
                        "QToolButton:focus { border: 2px solid %2; }\n")
             .arg(css(withOpacity(s.onSurface, 0.08)), primary);
    return q;
}

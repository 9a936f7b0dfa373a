/*
 * Runs the root window, which shows one screen at a time and keeps language, theme and screen in
 * step with the context. Change signals from the context's controllers lead to applyLocale,
 * applyTheme or refreshGates, and the constructor calls the same code once for the opening state.
 * The screen follows from two facts: whether a company is open and whether an operator is signed
 * in. Theme changes pass through paintTheme, either at once or as a series of blended steps.
 */
#include "app/kelvaro_app.h"

#include "app/app_context.h"
#include "app/window_placement.h"
#include "core/keyboard/enter_presses_buttons.h"
#include "core/keyboard/focus_keeper.h"
#include "core/preferences/locale_controller.h"
#include "core/preferences/theme_mode_controller.h"
#include "core/theme/app_fonts.h"
#include "core/theme/text_direction_style.h"
#include "core/widgets/app_messenger.h"
#include "data/providers/active_company_controller.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "features/company/presentation/company_setup_screen.h"
#include "features/operators/presentation/operator_login_screen.h"
#include "features/shell/presentation/app_shell.h"

#include <QScreen>
#include <QVBoxLayout>

namespace {

// Any mode other than dark gives the light theme.
AppTheme themeFor(ThemeMode mode) { return mode == ThemeMode::dark ? AppTheme::dark() : AppTheme::light(); }

}  // namespace

KelvaroApp::KelvaroApp(AppContext& context)
    : context_(context), theme_(themeFor(context.themeMode().mode())),
      localizations_(lookupAppLocalizations(context.locale().locale())) {
    registerBundledFonts();
    TextDirectionStyle::install();
    setObjectName(QStringLiteral("kelvaroRoot"));
    // A subclass of QWidget paints a style sheet's background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    resize(kUsualSize);
    setMinimumSize(kMinimumSize);
    // Every screen and dialog of the program is keyboard-first: Enter presses the focused button.
    EnterPressesButtons::install(this);
    // And the focus stays where the user can follow it.
    FocusKeeper::install(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    content_ = new QWidget(this);
    auto* contentLayout = new QVBoxLayout(content_);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
    messenger_ = new AppMessenger(this);

    themeChange_.setDuration(kThemeChangeMs);
    // The animated value is the share of the new theme: 0.0 paints themeFrom_, 0.5 an even blend
    // and 1.0 themeTo_.
    themeChange_.setStartValue(0.0);
    themeChange_.setEndValue(1.0);
    connect(&themeChange_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& t) { paintTheme(AppTheme::lerp(themeFrom_, themeTo_, t.toDouble())); });

    applyLocale();
    paintTheme(theme_);

    connect(&context_.locale(), &LocaleController::changed, this, &KelvaroApp::applyLocale);
    connect(&context_.themeMode(), &ThemeModeController::changed, this, [this] { applyTheme(true); });
    connect(&context_.activeCompany(), &ActiveCompanyController::changed, this, &KelvaroApp::refreshGates);
    connect(&context_.operatorSession(), &OperatorSessionController::changed, this, &KelvaroApp::refreshGates);
    // The signals connected above tell only of later changes, so the first screen has to be asked
    // for here.
    refreshGates();
    context_.uncaughtErrors().attach(this);
}

KelvaroApp::~KelvaroApp() = default;

void KelvaroApp::showOnItsScreen() {
    const QScreen* on = screen();
    // Without a screen an empty rectangle is passed as the available area.
    const WindowPlacement placement = openingPlacement(kUsualSize, kMinimumSize, on ? on->availableGeometry() : QRect());
    setGeometry(placement.geometry);
    // The geometry holds where no window manager maximises (a bare X server), and is the size the
    // window returns to when the user restores it.
    if (placement.maximised) showMaximized();
    else show();
}

void KelvaroApp::applyLocale() {
    const QLocale locale = context_.locale().locale();
    localizations_ = lookupAppLocalizations(locale);
    setLocale(locale);
    // Every language other than English is laid out from right to left.
    setLayoutDirection(localizations_.isEnglish() ? Qt::LeftToRight : Qt::RightToLeft);
    setWindowTitle(localizations_.text("Kelvaro", "كلفارو"));
    notifyUiScopeChanged(this);
}

void KelvaroApp::applyTheme(bool animate) {
    const AppTheme target = themeFor(context_.themeMode().mode());
    // A change still running is stopped first, or its next step would paint over the theme set
    // below.
    themeChange_.stop();
    // A hidden window takes the new theme at once, as nobody would see the blend.
    if (!animate || !isVisible()) {
        paintTheme(target);
        return;
    }
    // theme_ holds whatever was painted last, which may itself be a blend. If the user switches
    // back when a change from light to dark has reached 0.4, the new one starts from that 40% mix
    // instead of jumping to full dark.
    themeFrom_ = theme_;
    themeTo_ = target;
    themeChange_.start();
}

// Also called for each step of an animation, so theme_ is at times a blend and not one of the two
// plain themes.
void KelvaroApp::paintTheme(const AppTheme& theme) {
    theme_ = theme;
    setPalette(theme_.palette());
    setFont(theme_.typography().body.font());
    setStyleSheet(theme_.styleSheet());
    notifyUiScopeChanged(this);
}

void KelvaroApp::refreshGates() {
    CompanyScope* scope = context_.activeCompany().scope();
    // The company is checked first: with none open the gateway is shown, even if an operator is
    // still signed in.
    const Page wanted = !scope ? Page::gateway : (context_.operatorSession().isSignedIn() ? Page::shell : Page::login);
    // The scope is compared as well as the page, because login and shell screens are built on one
    // company's scope. Going from one open company straight to another keeps Page::shell but still
    // needs a new screen. A signal that changes neither leaves the current screen and its state
    // alone.
    if (screen_ && wanted == page_ && scope == screenScope_) return;

    // The screen going away may be the one whose action led here: it is hidden now and deleted
    // once control is back in the event loop, before the old company's connection is closed.
    if (screen_) {
        content_->layout()->removeWidget(screen_);
        screen_->hide();
        screen_->deleteLater();
    }
    page_ = wanted;
    screenScope_ = scope;
    screen_ = buildScreen(wanted, scope);
    content_->layout()->addWidget(screen_);
    screen_->show();
}

// The login and shell cases dereference scope, so it may be null only for the gateway;
// refreshGates picks the other two only when a company is open. The new screen is a child of
// content_, which deletes it if it is still there when the window goes.
QWidget* KelvaroApp::buildScreen(Page page, CompanyScope* scope) {
    switch (page) {
    case Page::gateway:
        return new CompanySetupScreen(context_, content_);
    case Page::login:
        return new OperatorLoginScreen(context_, *scope, content_);
    case Page::shell:
        return new AppShell(context_, *scope, content_);
    }
    return nullptr;
}

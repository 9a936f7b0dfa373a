/*
 * Builds the screen on which a company is picked, opened or created. The watched company list
 * arrives in showCompanies, which rebuilds the cards, refreshes the open form's parent choices and
 * ends in retranslate, where the texts are set. Picking a card or pressing the back button leads
 * to openCompany, which loads the year and its database in a registry job and then makes the
 * company active through the context. showForm swaps the new-company card for the form and back.
 * The keyboard is placed by focusCard, which waits until the screen is visible and has cards, so
 * it is tried both when the list arrives and when the screen is shown.
 */
#include "features/company/presentation/company_setup_screen.h"

#include "app/app_context.h"
#include "core/localization/bidi_isolate.h"
#include "core/theme/app_theme.h"
#include "core/widgets/card_box.h"
#include "core/widgets/keyboard_row.h"
#include "core/widgets/literal_text.h"
#include "core/widgets/product_header.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/scrolled_column.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/db/app_database.h"
#include "data/providers/active_company_controller.h"
#include "data/providers/previous_session_controller.h"
#include "data/repositories/company_repository.h"
#include "features/company/presentation/card_grid.h"
#include "features/company/presentation/create_company_form.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kColumnWidth = 640;

// A plus mark for the new-company card.
class PlusMark : public QWidget {
public:
    // The fixed 20 by 20 size matches the coordinates in paintEvent: the strokes cross at (10, 10)
    // and run from 3 to 17, which leaves room for the round caps of the 2.2 wide pen.
    explicit PlusMark(QWidget* parent) : QWidget(parent) { setFixedSize(20, 20); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppTheme::of(this).scheme().primary, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10, 3), QPointF(10, 17));
        p.drawLine(QPointF(3, 10), QPointF(17, 10));
    }
};

// Rethrowing is the way to reach the message inside an exception_ptr. The pointer must not be
// null, so retranslate checks for an error before it calls this.
QString errorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// A back arrow in the given colour, pointing to the start of the line.
QIcon backArrow(const QColor& color, bool rightToLeft) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Translating by 32 and then flipping maps x to 32 - x, so the tip drawn at 7 lands at 25 and
    // the arrow points right, which is the start of a right-to-left line.
    if (rightToLeft) p.translate(32, 0), p.scale(-1, 1);
    p.setPen(QPen(color, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(7, 16), QPointF(25, 16));
    p.drawPolyline(QPolygonF({{14, 9}, {7, 16}, {14, 23}}));
    return QIcon(pixmap);
}

}  // namespace

CompanySetupScreen::CompanySetupScreen(AppContext& context, QWidget* parent) : QWidget(parent), context_(context) {
    column_ = addScrolledColumn(this, kColumnWidth, QMargins(24, 40, 24, 40), ColumnPlacement::centred);

    auto* layout = new QVBoxLayout(column_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    back_ = new QPushButton(column_);
    back_->setProperty("variant", QStringLiteral("outlined"));
    back_->setIconSize(QSize(16, 16));
    back_->hide();
    layout->addWidget(back_, 0, Qt::AlignLeading);

    layout->addWidget(new ProductHeader(column_));

    prompt_ = new StyledLabel([](const AppTheme& t) { return t.typography().body.withColor(t.scheme().onSurfaceVariant); },
                              column_);
    layout->addWidget(prompt_);
    layout->addSpacing(8);

    // The ring is visible from the start, while failure_ and grid_ begin hidden; showCompanies
    // puts it away on the first result or the first error.
    loading_ = new ProgressRing(column_);
    layout->addWidget(loading_, 0, Qt::AlignHCenter);
    failure_ = new StyledLabel(TextStyles::body(), column_);
    failure_->setWordWrap(true);
    failure_->hide();
    layout->addWidget(failure_);
    grid_ = new CardGrid(column_);
    grid_->hide();
    layout->addWidget(grid_);

    divider_ = new QFrame(column_);
    divider_->setProperty("divider", true);
    divider_->hide();
    layout->addSpacing(8);
    layout->addWidget(divider_);
    // The stretch stays last in the column. showForm inserts the form directly after the divider,
    // and so above this stretch.
    layout->addStretch();

    connect(back_, &QPushButton::clicked, this, [this] {
        // The note is read at the moment of the click, so the button opens the company named by
        // the current note even if it changed after the screen was built.
        if (const auto& note = context_.previousSession().note()) openCompany(note->companyId);
    });
    connect(&context_.previousSession(), &PreviousSessionController::changed, this,
            &CompanySetupScreen::retranslate);

    // Watching starts after the widgets exist, because both callbacks run showCompanies, which
    // uses loading_, failure_ and grid_.
    context_.companies().watchCompanies(this, companies_.onResult([this] { showCompanies(); }),
                                        companies_.onError([this] { showCompanies(); }));
    retranslate();
}

// Sets the texts anew from the current language, note and list state, so it can be called again at
// any time. It runs on a scope change, on a change of the previous session and at the end of
// showCompanies. The arrow is redrawn too, since its colour comes from the theme and its direction
// from the layout.
void CompanySetupScreen::retranslate() {
    const AppLocalizations& l = AppLocalizations::require(this);
    const auto& note = context_.previousSession().note();
    back_->setVisible(note.has_value());
    // A push button reads an ampersand as the mark of a shortcut letter, so a name such as "A & B"
    // goes through mnemonicFree. The isolation keeps a name in one script from reordering the
    // words of the other around it.
    if (note) back_->setText(l.text("Back to ", "العودة إلى ") + literal_text::mnemonicFree(isolatedIn(l.language(), note->companyName)));
    back_->setIcon(backArrow(AppTheme::of(this).scheme().onSurface, layoutDirection() == Qt::RightToLeft));
    prompt_->setText(l.text("Choose a company to open.", "اختر شركة لفتحها."));
    // The label exists only while the new-company card is in the grid, so it is looked up by
    // object name instead of being kept in a member.
    if (auto* label = grid_->findChild<QLabel*>(QStringLiteral("newCompanyLabel"))) {
        label->setText(l.text("New company", "شركة جديدة"));
    }
    if (companies_.error()) failure_->setText(l.text("Could not load companies: ", "تعذر تحميل الشركات: ") + errorText(companies_.error()));
}

// Handles results and errors alike, and is also called by showForm, because the set of cards
// depends on whether the form is open.
void CompanySetupScreen::showCompanies() {
    loading_->hide();
    failure_->setVisible(companies_.error() != nullptr);
    grid_->setVisible(companies_.isLoaded());
    if (companies_.isLoaded()) {
        // Cards rebuilt under the keyboard hand it to the same card anew.
        const QWidget* focused = QApplication::focusWidget();
        // Where the keyboard is must be read before setCards replaces the cards. With no focused
        // widget isAncestorOf returns false, so the property is not read from a null pointer.
        const bool wasOnCard = grid_->isAncestorOf(focused);
        const QVariant focusedCompany = wasOnCard ? focused->property("companyId") : QVariant();
        QList<QWidget*> cards;
        for (const Company& company : *companies_) cards.append(companyCard(company));
        // While the form is open its card is left out; showForm changes form_ first and then calls
        // this method to add or drop it.
        if (!form_) cards.append(newCompanyCard());
        grid_->setCards(cards);
        // The first focusing has usually cleared the flag by now, and focusCard does nothing
        // without it. Setting it again lets the rebuilt card take the keyboard back.
        if (wasOnCard) isFocusPending_ = true;
        focusCard(wasOnCard ? std::optional(focusedCompany) : companyLeftLast());
    }
    if (form_) form_->setCompanies(companies_.value());
    retranslate();
}

QWidget* CompanySetupScreen::companyCard(const Company& company) {
    auto* box = new CardBox(nullptr);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(2);
    auto* name = new StyledLabel(TextStyles::bodyStrong(), box);
    // The name is cut to 260 pixels for display; the tool tip and the accessible name below are
    // given the full one.
    name->setText(name->fontMetrics().elidedText(company.name, Qt::ElideRight, 260));
    name->setToolTip(literal_text::toolTip(company.name));
    auto* code = new StyledLabel(company.baseCurrencyIsoCode, TextStyles::labelSmall(), box);
    layout->addStretch();
    layout->addWidget(name);
    layout->addWidget(code);
    layout->addStretch();
    // The id is copied so that the click handler does not hold on to an element of the watched
    // list, which a later result may replace.
    const std::int64_t id = company.id;
    auto* card = new KeyboardRow(box, [this, id] { openCompany(id); }, false, nullptr);
    card->setObjectName(QStringLiteral("companyCard"));
    // focusCard finds the card by this property. It is stored as qlonglong, the same type
    // companyLeftLast returns, so that the two variants compare equal.
    card->setProperty("companyId", QVariant::fromValue<qlonglong>(id));
    card->setAccessibleName(company.name);
    return card;
}

// This card gets no "companyId", so reading the property gives an invalid variant. That is how
// showCompanies remembers that the keyboard was here and focusCard finds the card again.
QWidget* CompanySetupScreen::newCompanyCard() {
    auto* box = new CardBox(nullptr);
    auto* layout = new QHBoxLayout(box);
    layout->addStretch();
    layout->addWidget(new PlusMark(box), 0, Qt::AlignVCenter);
    auto* label = new StyledLabel(TextStyles::bodyStrong(), box);
    label->setObjectName(QStringLiteral("newCompanyLabel"));
    label->setText(AppLocalizations::require(this).text("New company", "شركة جديدة"));
    layout->addWidget(label, 0, Qt::AlignVCenter);
    layout->addStretch();
    auto* card = new KeyboardRow(box, [this] { showForm(true); }, false, nullptr);
    card->setObjectName(QStringLiteral("newCompanyCard"));
    return card;
}

void CompanySetupScreen::showForm(bool shown) {
    // Asking for the state already in place does nothing, so a second request to show cannot
    // create a second form.
    if (shown == (form_ != nullptr)) return;
    if (shown) {
        form_ = new CreateCompanyForm(context_, [this] { showForm(false); }, column_);
        form_->setCompanies(companies_.value());
        auto* layout = static_cast<QVBoxLayout*>(column_->layout());
        layout->insertWidget(layout->indexOf(divider_) + 1, form_);
        divider_->show();
        form_->show();
    } else {
        form_->hide();
        // Cancelling arrives here from the click of the form's own button. Deleting the form at
        // once would destroy that button while its signal is still being delivered, so deletion
        // waits for the event loop.
        form_->deleteLater();
        form_ = nullptr;
        divider_->hide();
    }
    // This must follow the change of form_, which decides whether the new-company card is built;
    // the lookup below relies on that card being back.
    showCompanies();
    if (!shown) {
        if (QWidget* card = grid_->findChild<QWidget*>(QStringLiteral("newCompanyCard"))) card->setFocus();
    }
}

// Loads everything in one job and activates the company only after all of it has succeeded. A
// failure in any step goes to the context's uncaught error handler, and the active company is not
// set.
void CompanySetupScreen::openCompany(std::int64_t companyId) {
    CompanyRepository& companies = context_.companies();
    // Taken before the job starts, since inside the job the current thread may be a different one.
    QThread* home = thread();
    struct Opened {
        Company company;
        FiscalYear year;
        std::shared_ptr<AppDatabase> database;
    };
    context_.registry().submit<std::shared_ptr<Opened>>(
        this,
        [&companies, companyId, home] {
            const FiscalYear year = companies.getActiveFiscalYear(companyId);
            std::optional<Company> company;
            for (Company& c : companies.companies()) {
                if (c.id == companyId) company = std::move(c);
            }
            // Checked before the database is opened, so an id without a company ends the job with
            // nothing to close.
            if (!company) throw std::logic_error("Bad state: the company is not in the list (no element)");
            std::unique_ptr<AppDatabase> database = companies.openFiscalYear(year);
            // Qt lets an object be pushed to another thread only from the thread it lives in, so
            // the move is made here in the job and not in the result callback.
            database->moveToThread(home);
            return std::make_shared<Opened>(Opened{*company, year, std::shared_ptr<AppDatabase>(database.release())});
        },
        [this](std::shared_ptr<Opened> opened) {
            context_.activeCompany().setActive(opened->company.id, opened->company.name, opened->database,
                                               FiscalPeriod{opened->year.startDate, opened->year.endDate},
                                               opened->year.id);
        },
        context_.uncaughtErrors().handler());
}

std::optional<QVariant> CompanySetupScreen::companyLeftLast() const {
    const auto& note = context_.previousSession().note();
    if (!note) return std::nullopt;
    return QVariant::fromValue<qlonglong>(note->companyId);
}

void CompanySetupScreen::focusCard(const std::optional<QVariant>& companyId) {
    // Returning here leaves the request pending. If the list comes before the screen is visible,
    // showEvent completes it; if the screen is shown first, showCompanies does.
    if (!isFocusPending_ || !isVisible() || grid_->cards().isEmpty()) return;
    const QWidget* focused = QApplication::focusWidget();
    // Focus inside the grid does not count as held, because the cards may just have been rebuilt
    // and the wanted one still has to be focused.
    const bool screenHasIt = focused && focused->isVisible() && isAncestorOf(focused) && !grid_->isAncestorOf(focused);
    if (!companyId) {
        // A first start, with no company left: no card is focused when the screen opens, and the
        // screen itself keeps the keyboard, so that the window, when it is activated, does not hand
        // it to the first card on its own. The first Tab reaches the first card.
        isFocusPending_ = false;
        if (!screenHasIt) setFocus(Qt::OtherFocusReason);
        return;
    }
    // Cleared even when another control keeps the keyboard, so a later update of the list does not
    // pull it away.
    isFocusPending_ = false;
    if (screenHasIt) return;
    const QList<QWidget*>& cards = grid_->cards();
    // With cards for companies 3 and 7 and the new-company card, a wanted 7 gets the second card.
    // If 7 is gone, the search reaches the end and the card of 3 is taken.
    const auto wanted = std::find_if(cards.begin(), cards.end(), [&](const QWidget* card) {
        return companyId && card->property("companyId") == *companyId;
    });
    (wanted != cards.end() ? *wanted : cards.first())->setFocus(Qt::OtherFocusReason);
}

void CompanySetupScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Covers the case where the cards were ready before the screen became visible.
    focusCard(companyLeftLast());
}

bool CompanySetupScreen::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) retranslate();
    return QWidget::event(event);
}

/*
 * Drives the currency screen with key presses against the fixture's database and checks both the
 * shown texts and the stored rows. A test opens the screen, fetches a form by its object name,
 * fills its fields and submits with Return. Refusals of typed text can be read at once, while
 * anything that reaches the database comes back later and must be waited for. A closed form's
 * pointer is stale, so it is fetched again after each reopening. For the in-flight state of a
 * save, a blocking job is queued on the database worker first, which keeps the write pending while
 * the widgets are inspected.
 */
#include "core/theme/app_theme.h"
#include "core/widgets/choice_box.h"
#include "core/widgets/date_field.h"
#include "core/widgets/progress_ring.h"
#include "data/repositories/currency_repository.h"
#include "features/currency/presentation/currency_screen.h"
#include "features/ledgers/masters_screens_fixture.h"
#include "support/drawn_icon_button.h"
#include "support/vertical_dividers.h"
#include "support/visual_order.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <atomic>
#include <future>

namespace {

class CurrencyScreenTest : public MastersScreensFixture {
protected:
    // Gives null when no line edit has that object name, and callers use the result unchecked, so
    // the names must match those the screen sets.
    QLineEdit* field(QWidget* form, const char* name) { return form->findChild<QLineEdit*>(QString::fromLatin1(name)); }
    // An absent label and a hidden one both give an empty string, so empty means no refusal is on
    // show. isHidden looks at the label's own state, not at whether its window is visible.
    QString errorOf(QWidget* form) {
        auto* label = form->findChild<QLabel*>(QStringLiteral("error"));
        return label && !label->isHidden() ? label->text() : QString();
    }
    // Goes through the keyboard: Space acts on the focused button, and a disabled button ignores
    // it.
    static void click(QPushButton* button) {
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
    }
    // Clears each field before typing, because typed text would otherwise join what the last case
    // left. An empty argument leaves the field blank; one made of spaces is still typed.
    void fill(QWidget* form, const QString& iso, const QString& symbol, const QString& places) {
        for (const auto& [name, text] : {std::pair{"isoCode", iso}, std::pair{"symbol", symbol}, std::pair{"decimalPlaces", places}}) {
            field(form, name)->clear();
            if (!text.isEmpty()) typeInto(field(form, name), text);
        }
    }
};

}  // namespace

TEST_F(CurrencyScreenTest, AddsCurrenciesAfterCheckingWhatIsTyped) {
    auto* screen = open<CurrencyScreen>();
    EXPECT_EQ(screen->currencyTexts(), QStringList({"SAR (SAR) BASE"}));
    // With SAR alone there is nothing to quote a rate for, so the form shows a hint.
    click(screen->newRateButton());
    QWidget* rateForm = screen->form("createExchangeRateForm");
    ASSERT_NE(rateForm, nullptr);
    EXPECT_NE(rateForm->findChild<QLabel*>("nonBaseHint"), nullptr);  // only the base currency so far
    // The same button closes the form it opened, which leaves the pane idle before the currency
    // form is tried.
    click(screen->newRateButton());

    click(screen->newCurrencyButton());
    QWidget* form = screen->form("createCurrencyForm");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(screen->newCurrencyButton()->text(), "Cancel");
    struct Case {
        QString iso, symbol, places, error;
    };
    // Each row breaks one rule just past its limit where there is one: two letters for three, nine
    // symbol characters for eight, 7 places for at most 6. Two spaces count as no symbol.
    const std::vector<Case> refused = {
        {"US", "$", "", "A 3-letter ISO code and symbol are required"},
        {"USD", "  ", "", "A 3-letter ISO code and symbol are required"},
        {"USD", "ABCDEFGHI", "", "A symbol can be at most 8 characters."},
        {"USD", "$", "7", "Decimal places must be a whole number from 0 to 6."},
        {"USD", "$", "two", "Decimal places must be a whole number from 0 to 6."},
        {"USD", "$", "-1", "Decimal places must be a whole number from 0 to 6."},
    };
    // One form serves all the cases, so a refusal must leave it open and replace the previous
    // message.
    for (const Case& c : refused) {
        fill(form, c.iso, c.symbol, c.places);
        QTest::keyClick(field(form, "isoCode"), Qt::Key_Return);
        // Read straight after the key press: these checks happen on the form, before any write is
        // sent.
        EXPECT_EQ(errorOf(form), c.error) << c.iso.toStdString() << "/" << c.places.toStdString();
    }
    // Still the base currency alone, so no refused case reached the table.
    EXPECT_EQ(db().currencies().select().size(), 1u);
    shoot(QStringLiteral("currencies_create_error_en_light"));

    // The code field takes three characters; a lower-case code is stored upper-cased.
    fill(form, "usd", " $ ", "");
    QTest::keyClick(field(form, "isoCode"), Qt::Key_Return);
    // The form closing and the list gaining its row are waited for separately, as neither proves
    // the other has happened.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->form("createCurrencyForm") == nullptr; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->currencyTexts().size() == 2; }, 10000));
    const Currency usd = db().currencies().selectSingle(QStringLiteral("WHERE iso_code = 'USD'"));
    // The places field was left blank, so 2 is the default; the symbol below was typed with a
    // space on either side and is stored trimmed.
    EXPECT_EQ(usd.decimalPlaces, 2);
    EXPECT_EQ(usd.symbol, "$");
    EXPECT_EQ(screen->newCurrencyButton()->text(), "New Currency");

    // 0 and 6 places pass; a code already present gets the generic sentence and the form stays.
    click(screen->newCurrencyButton());
    // The earlier form was closed by its save, so the old pointer must not be used.
    form = screen->form("createCurrencyForm");
    fill(form, "JPY", "¥", "0");
    QTest::keyClick(field(form, "isoCode"), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->currencyTexts().size() == 3; }, 10000));
    click(screen->newCurrencyButton());
    form = screen->form("createCurrencyForm");
    // Typed in lower case, it still collides with the stored USD, because the code is upper-cased
    // before it is written.
    fill(form, "usd", "US$", "6");
    QTest::keyClick(field(form, "isoCode"), Qt::Key_Return);
    // Unlike the checks on typed text, this refusal comes from the failed write, hence the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !errorOf(form).isEmpty(); }, 10000));
    EXPECT_EQ(errorOf(form), "Something went wrong. Please try again.");
    // What was typed survives the failure, so the user can correct it without starting over.
    EXPECT_EQ(field(form, "symbol")->text(), "US$");
    // SAR, USD and JPY; the duplicate added nothing.
    EXPECT_EQ(db().currencies().select().size(), 3u);
}

TEST_F(CurrencyScreenTest, EditsSymbolsAndRecordsRatesAsOfTheMomentTheFormOpened) {
    // Both are created before the screen opens, so their rows and edit buttons are there from the
    // first load.
    const std::int64_t usd = scope().currencies().createCurrency(2, QStringLiteral("USD"), QStringLiteral("$"));
    const std::int64_t eur = scope().currencies().createCurrency(2, QStringLiteral("EUR"), QStringLiteral("€"));
    auto* screen = open<CurrencyScreen>();
    // Each row's edit button is a drawn pencil, as clear as the program's other icon buttons.
    for (const Currency& currency : db().currencies().select()) EXPECT_TRUE(isDrawnIconButton(screen->editButton(currency.id)));

    // Opening the editor on a second row closes the first unsaved.
    click(screen->editButton(usd));
    QWidget* editor = screen->form("editSymbolForm");
    ASSERT_NE(editor, nullptr);
    // Typed but never submitted: the row must show the stored $ again once the other editor opens.
    typeInto(field(editor, "symbol"), QStringLiteral("XX"));
    click(screen->editButton(eur));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->currencyTexts().contains("USD ($)"); }));
    editor = screen->form("editSymbolForm");
    QLineEdit* symbol = field(editor, "symbol");
    // Here the field itself stops at eight characters, whereas the create form accepts a ninth and
    // refuses it on submit.
    EXPECT_EQ(symbol->maxLength(), 8);
    symbol->clear();
    QTest::keyClick(symbol, Qt::Key_Return);
    // The message is found as the last label in the editor, so a label added after it would break
    // this check.
    EXPECT_EQ(editor->findChildren<QLabel*>().last()->text(), "Enter a symbol.");
    typeInto(symbol, QStringLiteral("EU€"));
    QTest::keyClick(symbol, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->currencyTexts().contains("EUR (EU€)"); }, 10000))
        << screen->currencyTexts().join(", ").toStdString();
    EXPECT_EQ(db().currencies().selectSingle(QStringLiteral("WHERE id = ?"), {eur}).isoCode, "EUR");

    click(screen->newRateButton());
    QWidget* form = screen->form("createExchangeRateForm");
    ASSERT_NE(form, nullptr);
    auto* currency = form->findChild<ChoiceBox*>("currency");
    EXPECT_EQ(currency->count(), 2);  // the non-base currencies only
    // The day is the same field as on every other screen: year-month-day, typed or picked.
    auto* asOf = form->findChild<DateField*>("asOf");
    ASSERT_NE(asOf, nullptr);
    EXPECT_EQ(asOf->text(), "2025-06-15");
    // Zero and a negative are not positive and abc is no number. The last is 3.75 in Arabic-Indic
    // digits with the Arabic decimal separator, which is refused as well.
    for (const QString& bad : {QStringLiteral("0"), QStringLiteral("-3"), QStringLiteral("abc"), QStringLiteral("٣٫٧٥")}) {
        field(form, "rate")->clear();
        typeInto(field(form, "rate"), bad);
        QTest::keyClick(field(form, "rate"), Qt::Key_Return);
        EXPECT_EQ(errorOf(form), "A currency and a positive rate are required") << bad.toStdString();
    }
    field(form, "rate")->clear();
    typeInto(field(form, "rate"), QStringLiteral("3.75"));
    EXPECT_EQ(errorOf(form), "") << "the refusal goes once the rate is typed again";
    shoot(QStringLiteral("currencies_rate_form_en_light"));
    QTest::keyClick(field(form, "rate"), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rateTexts().size() == 1; }, 10000));
    // No currency is picked in the test, so the rate goes to the one the form preselects, USD.
    EXPECT_EQ(screen->rateTexts().first(), "USD 2025-06-15  ·  3.75");
    const auto rates = db().exchangeRates().select();
    ASSERT_EQ(rates.size(), 1u);
    EXPECT_EQ(rates[0].rateDate, QDateTime(QDate(2025, 6, 15), QTime(10, 0)));  // the present time of day
    // A whole rate keeps one decimal place instead of shrinking to a bare 1.
    EXPECT_EQ(CurrencyScreen::rateText(1.0), "1.0");

    // The arguments turn on Arabic and the dark theme, both off when left out. The earlier screen
    // and its forms are not used after this.
    screen = open<CurrencyScreen>(true);
    shoot(QStringLiteral("currencies_ar_light"));
    EXPECT_TRUE(dividersRunTheirColumnsHeight(screen)) << "Arabic";
    // In the Arabic screen each code keeps its symbol after it, on its right, as in English.
    for (const auto& [code, symbol] : {std::pair{"USD", "$"}, std::pair{"EUR", "EU€"}}) {
        const QString row = QStringLiteral("%1 (%2)").arg(QLatin1String(code), QString::fromUtf8(symbol));
        QLabel* name = nullptr;
        for (QLabel* label : screen->findChildren<QLabel*>()) {
            // The label wraps its text in directional isolates, U+2066 and U+2069. They are
            // removed only for this comparison; the order checks below use the text as drawn.
            if (QString(label->text()).remove(QChar(0x2066)).remove(QChar(0x2069)) == row) name = label;
        }
        ASSERT_NE(name, nullptr) << row.toStdString();
        // Right-to-left is the harder case: brackets have no direction of their own and would swap
        // sides without the isolates.
        for (const Qt::LayoutDirection direction : {Qt::LayoutDirectionAuto, Qt::RightToLeft}) {
            EXPECT_TRUE(standsLeftOf(name->text(), QString::fromLatin1(code), QString::fromUtf8(symbol), name->font(), direction))
                << row.toStdString() << ", direction " << int(direction);
            EXPECT_TRUE(standsLeftOf(name->text(), QStringLiteral("("), QStringLiteral(")"), name->font(), direction)) << row.toStdString();
        }
    }
    screen = open<CurrencyScreen>(false, true);
    click(screen->newCurrencyButton());
    shoot(QStringLiteral("currencies_en_dark"));
    EXPECT_TRUE(dividersRunTheirColumnsHeight(screen)) << "English";
}

namespace {

// Keeps the company's worker busy until released (at the latest when it goes), so a write sent
// meanwhile stays in flight.
class HeldWorker {
public:
    // Returns once the blocking job is actually running, so a write sent afterwards has to queue
    // behind it.
    HeldWorker(AppDatabase& db, QObject* context) {
        // A shared future can be copied into the job, and the job's copy keeps the state alive
        // apart from this object.
        std::shared_future<void> released = release_.get_future().share();
        db.submit<bool>(context, [this, released] {
            held_ = true;
            released.wait();
            return true;
        }, [](bool) {});
        EXPECT_TRUE(QTest::qWaitFor([this] { return held_.load(); }, 5000));
    }
    // Releases even when a failed assertion leaves the test early; otherwise the worker would wait
    // for good.
    ~HeldWorker() { release(); }
    void release() {
        // Setting a promise twice throws, so an explicit release followed by the destructor must
        // do the work once.
        if (released_) return;
        released_ = true;
        release_.set_value();
    }

private:
    std::promise<void> release_;
    // Set on the worker and read on the test's thread, hence atomic.
    std::atomic<bool> held_{false};
    bool released_ = false;
};

// A header toggle is the pane's main action while it offers a new entry; once it reads Cancel above
// the form's own Create, it steps back to the quiet look of every other Cancel, and comes back when
// the form closes.
TEST_F(CurrencyScreenTest, AHeaderToggleReadingCancelLooksLikeEveryOtherCancel) {
    // One flag sets both language and theme, giving English light and Arabic dark.
    for (const bool arabic : {false, true}) {
        auto* screen = open<CurrencyScreen>(arabic, arabic);
        const QColor primary = AppTheme::of(screen).scheme().primary;
        // Samples one pixel at mid-width, 4 pixels below the top edge and so above the caption,
        // scaled because the grabbed image is in device pixels. The three channel differences are
        // summed: 8, 8 and 7 make 23 and pass, 8 each make 24 and fail.
        const auto filled = [&](QPushButton* toggle) {
            QApplication::processEvents();
            const QImage drawn = toggle->grab().toImage();
            const QColor ground = drawn.pixelColor(QPoint(toggle->width() / 2, 4) * drawn.devicePixelRatio());
            return std::abs(ground.red() - primary.red()) + std::abs(ground.green() - primary.green()) + std::abs(ground.blue() - primary.blue()) < 24;
        };
        for (QPushButton* toggle : {screen->newCurrencyButton(), screen->newRateButton()}) {
            const std::string name = toggle->objectName().toStdString() + (arabic ? " ar" : " en");
            const QString idle = toggle->text();
            // The pane's title stays level with its twin's whichever look the toggle has.
            QLabel* title = toggle->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly).value(0);
            ASSERT_NE(title, nullptr) << name;
            // Measures the label's vertical middle in the screen's coordinates, so a shift of any
            // layout in between shows up.
            const auto titleTop = [&] {
                QApplication::processEvents();
                return title->mapTo(screen, QPoint(0, title->height() / 2)).y();
            };
            const int levelTop = titleTop();
            EXPECT_TRUE(filled(toggle)) << name;
            // An unset variant and an empty one both count as the main look.
            EXPECT_FALSE(toggle->property("variant").isValid() && !toggle->property("variant").toString().isEmpty()) << name;
            click(toggle);
            EXPECT_EQ(toggle->text(), arabic ? QStringLiteral("إلغاء") : QStringLiteral("Cancel")) << name;
            EXPECT_EQ(toggle->property("variant").toString(), "text") << name;
            EXPECT_FALSE(filled(toggle)) << name;
            EXPECT_EQ(titleTop(), levelTop) << name << ": the title moved with the quiet toggle";
            click(toggle);
            EXPECT_EQ(toggle->text(), idle) << name;
            EXPECT_TRUE(filled(toggle)) << name;
        }
    }
}

TEST_F(CurrencyScreenTest, TheSymbolEditorShowsItsProgressWhileSavingAndItsFailureAfter) {
    const std::int64_t usd = scope().currencies().createCurrency(2, QStringLiteral("USD"), QStringLiteral("$"));
    auto* screen = open<CurrencyScreen>();
    click(screen->editButton(usd));
    QWidget* editor = screen->form("editSymbolForm");
    ASSERT_NE(editor, nullptr);
    auto* save = editor->findChild<QPushButton*>("save");
    auto* ring = editor->findChild<ProgressRing*>("saving");
    ASSERT_NE(ring, nullptr);
    // isVisibleTo asks about the ring relative to the editor, whatever the state of the window
    // around it.
    EXPECT_FALSE(ring->isVisibleTo(editor));
    EXPECT_EQ(save->text(), "✓");
    QLineEdit* symbol = field(editor, "symbol");
    // The code before the field is centred on the input it names, not on the input and its label.
    const QList<QLabel*> captions = editor->findChildren<QLabel*>();
    const auto caption = std::find_if(captions.begin(), captions.end(), [](QLabel* l) { return l->text().startsWith(QStringLiteral("USD:")); });
    ASSERT_NE(caption, captions.end());
    const QImage shown = editor->grab().toImage();
    const QRect place((*caption)->mapTo(editor, QPoint(0, 0)), (*caption)->size());
    // The bounds start crossed, so the first inked pixel sets both, and a label without ink leaves
    // top below bottom for the assertion to catch.
    int top = place.bottom(), bottom = place.top();
    // The label's corner pixel stands for the background; only pixels over 60 grey levels away
    // from it count as ink, which skips the faint edges of letters.
    const QRgb ground = shown.pixel(place.topLeft());
    for (int y = place.top(); y <= place.bottom(); ++y)
        for (int x = place.left(); x <= place.right(); ++x)
            if (std::abs(qGray(shown.pixel(x, y)) - qGray(ground)) > 60) top = std::min(top, y), bottom = std::max(bottom, y);
    ASSERT_LE(top, bottom) << "the code shows no ink";
    const QRect input(symbol->mapTo(editor, QPoint(0, 0)), symbol->size());
    // Compares middles: ink from 10 to 21 has its middle at 15.5, which passes for an input
    // centred at 17.
    EXPECT_NEAR((top + bottom) / 2.0, input.center().y(), 2.5) << "ink " << top << "-" << bottom << ", input " << input.top() << "-" << input.bottom();

    // In flight: the button is disabled and turns a ring in place of its tick; Enter again starts nothing.
    {
        // The save can finish only after this block ends and the worker is released, so the
        // in-flight checks must stay inside it.
        HeldWorker held(db(), screen);
        symbol->selectAll();
        typeInto(symbol, QStringLiteral("US$"));
        QApplication::processEvents();
        // Taken before the save, to show that swapping the tick for the ring does not resize the
        // button.
        const QSize idle = save->size();
        QTest::keyClick(symbol, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_FALSE(save->isEnabled());
        EXPECT_TRUE(ring->isVisibleTo(editor));
        EXPECT_TRUE(save->text().isEmpty());
        EXPECT_EQ(save->size(), idle);
        // A second save here would leave a second audit row, which the count after the block would
        // reveal.
        QTest::keyClick(symbol, Qt::Key_Return);
        shoot(QStringLiteral("currencies_symbol_saving_en_light"));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->currencyTexts().contains("USD (US$)"); }, 10000));
    EXPECT_EQ(screen->form("editSymbolForm"), nullptr);
    EXPECT_EQ(count(QStringLiteral("audit_compliance_log WHERE action = 'update_symbol'")), 1);

    // A save whose audit row cannot be written changes nothing and gives the editor back.
    db().customStatement(QStringLiteral("CREATE TEMP TRIGGER refuse_audit BEFORE INSERT ON main.audit_compliance_log "
                                        "BEGIN SELECT RAISE(ABORT, 'audit refused'); END"));
    // The audit insert now aborts, so this save fails inside the database after the form has
    // accepted the text.
    click(screen->editButton(usd));
    editor = screen->form("editSymbolForm");
    ASSERT_NE(editor, nullptr);
    symbol = field(editor, "symbol");
    symbol->selectAll();
    typeInto(symbol, QStringLiteral("USD$"));
    QTest::keyClick(symbol, Qt::Key_Return);
    save = editor->findChild<QPushButton*>("save");
    // The button coming back enabled marks the end of the failed save; the tick, ring and message
    // are read only after that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return save->isEnabled(); }, 10000));
    EXPECT_EQ(save->text(), "✓");
    EXPECT_FALSE(editor->findChild<ProgressRing*>("saving")->isVisibleTo(editor));
    EXPECT_EQ(editor->findChildren<QLabel*>().last()->text(), "Something went wrong. Please try again.");
    // The symbol change and its audit row stand or fall together, so the earlier US$ is still
    // stored.
    EXPECT_EQ(db().currencies().selectSingle(QStringLiteral("WHERE id = ?"), {usd}).symbol, "US$");
    db().customStatement(QStringLiteral("DROP TRIGGER temp.refuse_audit"));
}

}  // namespace

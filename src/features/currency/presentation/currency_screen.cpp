/*
 * Shows a company's currencies beside its exchange rates, with forms to add either and an in-row
 * editor for a currency's symbol. Two watches feed the lists: each result or error rebuilds the
 * rows from scratch, and a change in the currencies redraws the rates too, because a rate row
 * takes its ISO code from them. The forms check their input, submit the write to the database and,
 * on success, call the close callback they were given; they never touch the lists themselves. The
 * screen keeps the open forms and the edited currency's id, and a null form pointer means closed.
 * Widgets are replaced from within their own signals, so they are hidden at once and deleted
 * later.
 */
#include "features/currency/presentation/currency_screen.h"

#include "app/app_context.h"
#include "core/errors/friendly_error_message.h"
#include "core/localization/bidi_isolate.h"
#include "core/theme/app_theme.h"
#include "core/widgets/choice_box.h"
#include "core/widgets/date_field.h"
#include "core/widgets/error_state.h"
#include "core/widgets/form_field.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/screen_parts.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "core/widgets/user_edits.h"
#include "data/audit/json_text.h"
#include "data/db/app_database.h"
#include "data/providers/company_scope.h"
#include "data/repositories/currency_repository.h"
#include "features/hr/presentation/hr_context.h"
#include "features/shell/presentation/shell_icons.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <cmath>
#include <functional>
#include <utility>

namespace {

// Shared by the create form, which refuses a longer symbol with a message, and the editor, whose
// input also stops typing at the limit. Both messages spell out the 8, so they have to change with
// it.
constexpr int kMaxSymbolLength = 8;

const AppLocalizations& texts(const QWidget* widget) { return AppLocalizations::require(widget); }

// The language is looked up when the failure arrives, not when the write was submitted.
QString failureText(const QWidget* widget, std::exception_ptr error) {
    return friendlyErrorMessage(texts(widget).language(), error);
}

// Starts hidden and takes no room in the form until setErrorLine() gives it a text.
StyledLabel* errorLine(QWidget* parent) {
    auto* label = new StyledLabel(TextStyles::danger(), parent);
    label->setObjectName(QStringLiteral("error"));
    label->setWordWrap(true);
    label->hide();
    return label;
}

// An empty text also hides the line, which is how the forms clear an old error.
void setErrorLine(StyledLabel* label, const QString& text) {
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

// The end of a form: its error line, then its create button at the trailing edge.
void addErrorAndCreate(QVBoxLayout* layout, QWidget* form, StyledLabel*& error, QPushButton*& create) {
    // Both widgets are handed back through the reference parameters, so a form has to call this
    // before its setBusy(), which writes to the create button.
    error = errorLine(form);
    layout->addWidget(error);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    create = new QPushButton(form);
    create->setObjectName(QStringLiteral("create"));
    // Return is already handled through the fields' returnPressed; as an auto-default button in a
    // dialog this one would answer the same key.
    create->setAutoDefault(false);
    actions->addWidget(create);
    layout->addLayout(actions);
}

// The form that adds a currency: ISO code, symbol and decimal places.
class CreateCurrencyForm : public QFrame {
public:
    // The form does not close itself: onClose is the owner's way to take it off the screen, and it
    // is called after a successful write.
    CreateCurrencyForm(CompanyScope& scope, std::function<void()> onClose, QWidget* parent)
        : QFrame(parent), scope_(scope), onClose_(std::move(onClose)) {
        setObjectName(QStringLiteral("createCurrencyForm"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
        const AppLocalizations& l = texts(parent);
        iso_ = new QLineEdit(this);
        iso_->setObjectName(QStringLiteral("isoCode"));
        // Caps the length from above; a shorter code is caught in create().
        iso_->setMaxLength(3);
        auto* isoBox = new FormField(iso_, this);
        isoBox->setLabel(l.text("ISO code (e.g. USD)", "رمز الأيزو (مثال: USD)"));
        layout->addWidget(isoBox);
        auto* row = new QHBoxLayout;
        symbol_ = new QLineEdit(this);
        symbol_->setObjectName(QStringLiteral("symbol"));
        auto* symbolBox = new FormField(symbol_, this);
        symbolBox->setLabel(l.text("Symbol (e.g. $)", "الرمز (مثال: $)"));
        row->addWidget(symbolBox);
        // The field starts at 2, and create() falls back to the same 2 when it is emptied.
        places_ = new QLineEdit(QStringLiteral("2"), this);
        places_->setObjectName(QStringLiteral("decimalPlaces"));
        // This only suggests a keyboard to input methods; it blocks no characters, so create()
        // still has to parse and check the text.
        places_->setInputMethodHints(Qt::ImhDigitsOnly);
        auto* placesBox = new FormField(places_, this);
        placesBox->setLabel(l.text("Decimal places", "عدد الخانات العشرية"));
        row->addWidget(placesBox);
        layout->addLayout(row);
        addErrorAndCreate(layout, this, error_, create_);
        // Gives the button its first caption, so it has to follow the call that creates the
        // button.
        setBusy(false);
        for (QLineEdit* field : {iso_, symbol_, places_}) connect(field, &QLineEdit::returnPressed, this, [this] { create(); });
        connect(create_, &QPushButton::clicked, this, [this] { create(); });
        onUserEdits(this, this, [this] { setErrorLine(error_, {}); });
    }

    // Takes the keyboard on the first show only. A later show, such as after the window was
    // hidden, leaves the focus where the user had it.
    void showEvent(QShowEvent* event) override {
        QFrame::showEvent(event);
        if (focusPending_) iso_->setFocus(Qt::OtherFocusReason);
        focusPending_ = false;
    }

private:
    // The flag and the disabled button go together: the button stops clicks, while the flag stops
    // Return, which reaches create() from the fields regardless of the button.
    void setBusy(bool busy) {
        busy_ = busy;
        create_->setEnabled(!busy);
        create_->setText(busy ? texts(this).text("Creating…", "جارٍ الإنشاء…") : texts(this).text("Create", "إنشاء"));
    }

    // Checks run from the code to the decimal places, and the first failure is the one shown.
    // Nothing is submitted until all of them pass.
    void create() {
        if (busy_) return;
        const AppLocalizations& l = texts(this);
        // Trimming comes before the length check, so " us" becomes "US", counts two characters and
        // is refused, while "usd" is stored as "USD".
        const QString iso = iso_->text().trimmed().toUpper();
        const QString symbol = symbol_->text().trimmed();
        if (iso.size() != 3 || symbol.isEmpty()) {
            return setErrorLine(error_, l.text("A 3-letter ISO code and symbol are required", "يلزم رمز أيزو من ثلاثة أحرف ورمز العملة"));
        }
        if (symbol.size() > kMaxSymbolLength) {
            return setErrorLine(error_, l.text("A symbol can be at most 8 characters.", "يجب ألا يتجاوز الرمز 8 أحرف."));
        }
        // An empty field means 2. Otherwise the text must parse as a whole number within 0 to 6:
        // "0" and "6" pass, while "7", "-1" and "2.5" are refused.
        std::int64_t places = 2;
        if (const QString typed = places_->text().trimmed(); !typed.isEmpty()) {
            bool isWhole = false;
            places = typed.toLongLong(&isWhole);
            if (!isWhole || places < 0 || places > 6) {
                return setErrorLine(error_, l.text("Decimal places must be a whole number from 0 to 6.",
                                                   "يجب أن تكون المنازل العشرية عددًا صحيحًا من 0 إلى 6."));
            }
        }
        // Set before the submit so that a second Return finds the form busy. Success never resets
        // it, since the form is then closed; failure does, leaving the typed values in place for
        // another try.
        setBusy(true);
        setErrorLine(error_, {});
        // The submitted job captures the repository and copies of the values, not the form, so it
        // reads no widget while it runs. The result callbacks are the part that uses the form.
        const CurrencyRepository& currencies = scope_.currencies();
        scope_.database().submit<std::int64_t>(
            this, [&currencies, places, iso, symbol] { return currencies.createCurrency(places, iso, symbol); },
            [this](std::int64_t) { onClose_(); },
            [this](std::exception_ptr error) {
                setBusy(false);
                setErrorLine(error_, failureText(this, error));
            });
    }

    CompanyScope& scope_;
    // May run from inside this form's own callbacks, so the owner must not delete the form
    // directly in it; the screen uses discard(), which defers the deletion.
    std::function<void()> onClose_;
    QLineEdit* iso_;
    QLineEdit* symbol_;
    QLineEdit* places_;
    StyledLabel* error_;
    QPushButton* create_;
    bool busy_ = false;
    bool focusPending_ = true;
};

// A currency's row while its symbol is being changed.
class EditSymbolForm : public QWidget {
public:
    // Built anew by showCurrencies() each time the rows are rebuilt, starting from the stored
    // symbol. onClose serves both a finished save and Cancel.
    EditSymbolForm(CompanyScope& scope, const Currency& currency, std::function<void()> onClose, QWidget* parent)
        : QWidget(parent), scope_(scope), currencyId_(currency.id), onClose_(std::move(onClose)) {
        setObjectName(QStringLiteral("editSymbolForm"));
        const AppLocalizations& l = texts(parent);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 4, 0, 4);
        // The code names the input, so it stands on the input's line, below the input's own label
        // and above any hint under it: it follows the input wherever the field lays it out.
        code_ = new StyledLabel(currency.isoCode + QStringLiteral(":  "), TextStyles::bodyStrong(), this);
        code_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        layout->addWidget(code_, 0, Qt::AlignTop);
        symbol_ = new QLineEdit(currency.symbol, this);
        symbol_->setObjectName(QStringLiteral("symbol"));
        symbol_->setMaxLength(kMaxSymbolLength);
        box_ = new FormField(symbol_, this);
        // The field may move its input whenever its label or hint changes the layout; watching the
        // input itself catches each such move, and eventFilter() then realigns the code.
        symbol_->installEventFilter(this);
        box_->setLabel(l.text("Symbol", "الرمز"));
        layout->addWidget(box_, 1);
        save_ = new QPushButton(QStringLiteral("✓"), this);
        save_->setObjectName(QStringLiteral("save"));
        save_->setToolTip(l.text("Save", "حفظ"));
        save_->setAutoDefault(false);
        save_->setProperty("variant", QStringLiteral("outlined"));
        // While saving, a small ring turns where the tick was; the button keeps its size.
        saving_ = new ProgressRing(save_, 14);
        saving_->setObjectName(QStringLiteral("saving"));
        // A layout inside the button centres the ring over the place of the tick. The ring stays
        // hidden until setBusy(true) shows it.
        auto* inside = new QHBoxLayout(save_);
        inside->setContentsMargins(0, 0, 0, 0);
        inside->addWidget(saving_, 0, Qt::AlignCenter);
        saving_->hide();
        layout->addWidget(save_, 0, Qt::AlignBottom);
        auto* cancel = new QPushButton(QStringLiteral("✕"), this);
        cancel->setObjectName(QStringLiteral("cancel"));
        cancel->setToolTip(l.text("Cancel", "إلغاء"));
        cancel->setAutoDefault(false);
        cancel->setProperty("variant", QStringLiteral("outlined"));
        layout->addWidget(cancel, 0, Qt::AlignBottom);
        // The hint under the input doubles as the error line. textEdited fires for the user's
        // typing and not for setText(), so a hint disappears once the user starts correcting the
        // symbol.
        connect(symbol_, &QLineEdit::textEdited, this, [this] { box_->setHint({}); });
        connect(symbol_, &QLineEdit::returnPressed, this, [this] { save(); });
        connect(save_, &QPushButton::clicked, this, [this] { save(); });
        connect(cancel, &QPushButton::clicked, this, [this] { onClose_(); });
        symbol_->setFocus(Qt::OtherFocusReason);
    }

    // Keeps the code centred on the input's line. Both the code and the field start at the top of
    // the row, so the input's offset within the field becomes the label's top margin. With the
    // field at y 4 and a 30 pixel high input at y 26, the margin is 22 and the label 52 high,
    // which centres the text in its lower 30 pixels.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == symbol_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
            const int top = symbol_->mapTo(this, QPoint(0, 0)).y() - box_->y();
            code_->setContentsMargins(0, top, 0, 0);
            code_->setFixedHeight(top + symbol_->height());
        }
        // The event is only observed; passing it on lets the input carry out its own move or
        // resize.
        return QWidget::eventFilter(watched, event);
    }

    // Taken on every show, unlike in the create forms: the editor exists for one edit, and its
    // input is where the user is working.
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        symbol_->setFocus(Qt::OtherFocusReason);
    }

private:
    // Problems with the symbol and failures of the write both appear as the field's hint. The
    // editor stays open until a write succeeds or the user cancels.
    void save() {
        if (busy_) return;
        const AppLocalizations& l = texts(this);
        const QString symbol = symbol_->text().trimmed();
        if (symbol.isEmpty()) return box_->setHint(l.text("Enter a symbol.", "أدخل الرمز."));
        if (symbol.size() > kMaxSymbolLength) {
            return box_->setHint(l.text("A symbol can be at most 8 characters.", "يجب ألا يتجاوز الرمز 8 أحرف."));
        }
        setBusy(true);
        box_->setHint({});
        const CurrencyRepository& currencies = scope_.currencies();
        // Copied so that the job does not have to reach back into the editor for it.
        const std::int64_t id = currencyId_;
        // The update has no result of interest, yet submit<bool> needs a value: the comma operator
        // runs the update and then yields true. An exception skips that and goes to the error
        // callback.
        scope_.database().submit<bool>(
            this, [&currencies, id, symbol] { return currencies.updateSymbol(id, symbol), true; }, [this](bool) { onClose_(); },
            [this](std::exception_ptr error) {
                setBusy(false);
                box_->setHint(failureText(this, error));
            });
    }

    // As in the create forms, the flag covers Return and the disabled button covers clicks.
    void setBusy(bool busy) {
        busy_ = busy;
        // The button keeps the size it has with its tick while the ring stands in for it.
        if (busy) {
            // Must come before the text is emptied below, because it freezes the size the button
            // has while it still shows its tick.
            save_->setFixedSize(save_->size());
        } else {
            // A fixed size sets both the minimum and the maximum, so both are put back to Qt's
            // defaults for the layout to size the button freely again.
            save_->setMinimumSize(0, 0);
            save_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
        save_->setEnabled(!busy);
        save_->setText(busy ? QString() : QStringLiteral("✓"));
        saving_->setVisible(busy);
    }

    CompanyScope& scope_;
    std::int64_t currencyId_;
    std::function<void()> onClose_;
    StyledLabel* code_;
    QLineEdit* symbol_;
    FormField* box_;
    QPushButton* save_;
    ProgressRing* saving_;
    bool busy_ = false;
};

// The form that records a rate of a non-base currency as of a moment.
class CreateExchangeRateForm : public QFrame {
public:
    // nonBase is read here to fill the choice and is not kept, so an open form offers the
    // currencies that existed when it was opened.
    CreateExchangeRateForm(CompanyScope& scope, const std::vector<Currency>& nonBase, QDateTime now,
                           std::function<void()> onClose, QWidget* parent)
        : QFrame(parent), scope_(scope), chosenDate_(std::move(now)), onClose_(std::move(onClose)) {
        setObjectName(QStringLiteral("createExchangeRateForm"));
        const AppLocalizations& l = texts(parent);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
        // With nothing to choose from, the form is just this hint. The input pointers stay null
        // and no signal is connected, so create() and setBusy() are not reached.
        if (nonBase.empty()) {
            auto* hint = new StyledLabel(l.text("Create a non-base currency first.", "أنشئ عملة غير أساسية أولاً."),
                                         TextStyles::secondary(), this);
            hint->setObjectName(QStringLiteral("nonBaseHint"));
            layout->addWidget(hint);
            return;
        }
        currency_ = new ChoiceBox(this);
        currency_->setObjectName(QStringLiteral("currency"));
        // The item shows the code but carries the id, which create() reads back with toLongLong().
        for (const Currency& c : nonBase) currency_->addItem(c.isoCode, QVariant::fromValue<qlonglong>(c.id));
        auto* currencyBox = new FormField(currency_, this);
        currencyBox->setLabel(l.text("Currency", "العملة"));
        layout->addWidget(currencyBox);
        auto* row = new QHBoxLayout;
        rate_ = new QLineEdit(this);
        rate_->setObjectName(QStringLiteral("rate"));
        rate_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        auto* rateBox = new FormField(rate_, this);
        rateBox->setLabel(l.text("Rate to base", "السعر مقابل الأساسية"));
        row->addWidget(rateBox, 1);
        // The field shows the local day of the opening moment. It is given its date before
        // dateChanged is connected, so this first value does not replace the time of day.
        date_ = new DateField(chosenDate_.toLocalTime().date(), QStringLiteral("asOf"), this);
        auto* dateBox = new FormField(date_, this);
        dateBox->setLabel(l.text("As of", "بتاريخ"));
        row->addWidget(dateBox);
        layout->addLayout(row);
        addErrorAndCreate(layout, this, error_, create_);
        setBusy(false);
        connect(rate_, &QLineEdit::returnPressed, this, [this] { create(); });
        connect(create_, &QPushButton::clicked, this, [this] { create(); });
        // Until a day is chosen the rate keeps the moment the form was opened; a chosen day counts
        // from its local midnight.
        connect(date_, &QDateEdit::dateChanged, this, [this](const QDate& day) { chosenDate_ = QDateTime(day, QTime(0, 0)); });
        onUserEdits(this, this, [this] { setErrorLine(error_, {}); });
    }

    void showEvent(QShowEvent* event) override {
        QFrame::showEvent(event);
        // The check on the choice covers the form that shows the hint alone.
        if (focusPending_ && currency_) currency_->setFocus(Qt::OtherFocusReason);
        focusPending_ = false;
    }

private:
    void setBusy(bool busy) {
        busy_ = busy;
        create_->setEnabled(!busy);
        create_->setText(busy ? texts(this).text("Creating…", "جارٍ الإنشاء…") : texts(this).text("Create", "إنشاء"));
    }

    // All invalid input gets the same message, whichever part of the check failed.
    void create() {
        if (busy_) return;
        const QString typed = rate_->text().trimmed();
        bool isNumber = false;
        const double rate = typed.toDouble(&isNumber);
        // Refuses any character outside ASCII, so digits of other scripts are turned down whatever
        // the parser makes of them.
        const bool isWestern = std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.unicode() < 128; });
        // The finite check is needed beside the sign check: the parser takes "inf" and "nan" as
        // numbers, infinity is positive, and a comparison with nan is false, so neither would be
        // stopped by rate <= 0.
        if (currency_->currentIndex() < 0 || !isNumber || !isWestern || !std::isfinite(rate) || rate <= 0) {
            return setErrorLine(error_, texts(this).text("A currency and a positive rate are required", "يلزم اختيار عملة وسعر موجب"));
        }
        setBusy(true);
        setErrorLine(error_, {});
        const CurrencyRepository& currencies = scope_.currencies();
        const std::int64_t currencyId = currency_->currentData().toLongLong();
        const QDateTime date = chosenDate_;
        scope_.database().submit<std::int64_t>(
            this, [&currencies, currencyId, date, rate] { return currencies.createExchangeRate(currencyId, date, rate); },
            [this](std::int64_t) { onClose_(); },
            [this](std::exception_ptr error) {
                setBusy(false);
                setErrorLine(error_, failureText(this, error));
            });
    }

    CompanyScope& scope_;
    QDateTime chosenDate_;
    std::function<void()> onClose_;
    // This and the widgets below remain null when the company has no currency besides its base
    // one.
    ChoiceBox* currency_ = nullptr;
    QLineEdit* rate_ = nullptr;
    DateField* date_ = nullptr;
    StyledLabel* error_ = nullptr;
    QPushButton* create_ = nullptr;
    bool busy_ = false;
    bool focusPending_ = true;
};

// One pane: its title and toggle, the slot of its form and its list filling the rest. A list whose
// rows hold buttons leaves Tab to them; a list of text alone is a Tab stop of its own, drawn with
// the ring, so that the keyboard can scroll it.
QWidget* pane(QWidget* parent, StyledLabel*& title, QPushButton*& toggle, QVBoxLayout*& formSlot, QWidget*& list,
              QVBoxLayout*& rows, const QString& toggleName, bool rowsHoldButtons) {
    // Everything the screen needs later goes back through the reference parameters. The form slot
    // starts empty and takes no form until the toggle opens one.
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* header = new QHBoxLayout;
    title = new StyledLabel(TextStyles::bodyStrong(), box);
    header->addWidget(title);
    header->addStretch();
    toggle = new QPushButton(box);
    toggle->setObjectName(toggleName);
    toggle->setAutoDefault(false);
    header->addWidget(toggle);
    layout->addLayout(header);
    formSlot = new QVBoxLayout;
    formSlot->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(formSlot);
    auto* scroll = new QScrollArea(box);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    // The rows' buttons are already Tab stops, so the scroll area would only be an extra stop
    // before them.
    if (rowsHoldButtons) {
        scroll->setFocusPolicy(Qt::NoFocus);
    } else {
        scroll->setProperty("keyboardScrolled", true);
    }
    list = new QWidget(scroll);
    list->setAutoFillBackground(false);
    rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    // Holds the rows at the top. clearRows() removes it with the rest, so each rebuild has to add
    // its own at the end.
    rows->addStretch();
    // The list has to have its layout before it is handed over; a layout added afterwards would
    // leave the content without its proper size.
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);
    return box;
}

// A form closed: gone from the screen now, deleted once control is back in the event loop.
void discard(QWidget*& form) {
    // A null form is accepted and left as it is.
    if (form) {
        form->hide();
        form->deleteLater();
    }
    // The parameter is a reference, so this clears the owner's own pointer, which the toggles and
    // retranslate() read as "closed".
    form = nullptr;
}

// Reads the property instead of the labels. The stretch, the progress ring, an error and the
// symbol editor carry no rowText and are passed over, so a currency being edited is missing from
// the result.
QStringList rowTextsOf(const QVBoxLayout* rows) {
    QStringList texts;
    for (int i = 0; i < rows->count(); ++i) {
        if (QWidget* row = rows->itemAt(i)->widget(); row && row->property("rowText").isValid()) {
            texts << row->property("rowText").toString();
        }
    }
    return texts;
}

// Empties the layout completely, its stretch included. takeAt() hands over the item but not its
// widget, so the two are disposed of separately. The widget is deleted later because the rebuild
// may come from a click on a button in that very row, and hidden now so that old and new rows are
// not seen together.
void clearRows(QVBoxLayout* rows) {
    while (rows->count() > 0) {
        QLayoutItem* item = rows->takeAt(0);
        if (item->widget()) {
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
}

}  // namespace

// The panes are built before the watches start, because the watch callbacks write into their row
// layouts.
CurrencyScreen::CurrencyScreen(AppContext& context, CompanyScope& scope, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope) {
    setObjectName(QStringLiteral("currencyScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 24);
    layout->setSpacing(16);
    title_ = new StyledLabel(TextStyles::heading(), this);
    layout->addWidget(title_);
    auto* panes = new QHBoxLayout;
    panes->setSpacing(16);
    panes->addWidget(pane(this, currenciesTitle_, currencyToggle_, currencyFormSlot_, currencyList_, currencyRows_,
                          QStringLiteral("newCurrency"), true),
                     1);
    auto* divider = new QFrame(this);
    divider->setProperty("divider", QStringLiteral("vertical"));
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedWidth(1);
    panes->addWidget(divider);
    panes->addWidget(pane(this, ratesTitle_, rateToggle_, rateFormSlot_, rateList_, rateRows_, QStringLiteral("newRate"), false), 1);
    layout->addLayout(panes, 1);

    connect(currencyToggle_, &QPushButton::clicked, this, &CurrencyScreen::toggleCurrencyForm);
    connect(rateToggle_, &QPushButton::clicked, this, &CurrencyScreen::toggleRateForm);
    scope_.currencies().watchCurrencies(this, currencies_.onResult([this] {
                                            showCurrencies();
                                            showRates();
                                        }),
                                        currencies_.onError([this] {
                                            showCurrencies();
                                            showRates();
                                        }));
    // A new rate changes nothing in the currency list, so only the rates are redrawn here, unlike
    // in the watch above.
    scope_.currencies().watchExchangeRates(this, rates_.onResult([this] { showRates(); }), rates_.onError([this] { showRates(); }));
    retranslate();
    // Draws the starting state, which is a progress ring in each pane as long as the watches have
    // not delivered.
    showCurrencies();
    showRates();
}

CurrencyScreen::~CurrencyScreen() = default;

QString CurrencyScreen::rateText(double rate) { return QString::fromStdString(JsonText::realText(rate)); }

// Looks a form up by its object name and returns null when that form is closed. The editor is kept
// apart from the other two because it lives among the currency rows.
QWidget* CurrencyScreen::form(const QString& name) const {
    for (QWidget* form : {currencyForm_, rateForm_}) {
        if (form && form->objectName() == name) return form;
    }
    return name == QLatin1String("editSymbolForm") ? editor_.data() : nullptr;
}

QStringList CurrencyScreen::currencyTexts() const { return rowTextsOf(currencyRows_); }

QStringList CurrencyScreen::rateTexts() const { return rowTextsOf(rateRows_); }

// Finds the pencil by the name showCurrencies() gives it; editSymbol() builds the same name, so
// the prefix has to stay equal in all three.
QPushButton* CurrencyScreen::editButton(std::int64_t currencyId) const {
    return currencyList_->findChild<QPushButton*>(QStringLiteral("edit-") + QString::number(currencyId));
}

// One button opens and closes the form; the pointer decides which. The form gets
// closeCurrencyForm() as its callback, so a successful create and a click on Cancel end the same
// way.
void CurrencyScreen::toggleCurrencyForm() {
    if (currencyForm_) return closeCurrencyForm();
    currencyForm_ = new CreateCurrencyForm(scope_, [this] { closeCurrencyForm(); }, this);
    currencyFormSlot_->addWidget(currencyForm_);
    // The toggle's caption and look depend on whether the form is open, so both are refreshed
    // after each change of the pointer.
    retranslate();
}

void CurrencyScreen::closeCurrencyForm() {
    // The keyboard goes back to the button that opened the form.
    const bool giveKeyboard = screen_parts::keyboardLeavesWith(this, currencyForm_);
    // Whether the form holds the keyboard has to be asked before this, since hiding the form moves
    // the focus and clears the pointer.
    discard(currencyForm_);
    retranslate();
    if (giveKeyboard) currencyToggle_->setFocus(Qt::OtherFocusReason);
}

void CurrencyScreen::toggleRateForm() {
    if (rateForm_) return closeRateForm();
    // Without the currencies it is not known which ones are non-base, so the click does nothing
    // until they have loaded.
    if (!currencies_.isLoaded()) return;
    std::vector<Currency> nonBase;
    for (const Currency& currency : *currencies_) {
        if (!currency.isBaseCurrency) nonBase.push_back(currency);
    }
    rateForm_ = new CreateExchangeRateForm(scope_, nonBase, context_.now(), [this] { closeRateForm(); }, this);
    rateFormSlot_->addWidget(rateForm_);
    retranslate();
}

void CurrencyScreen::closeRateForm() {
    // Same order as in closeCurrencyForm(): ask about the focus, discard, restyle, then hand the
    // focus over.
    const bool giveKeyboard = screen_parts::keyboardLeavesWith(this, rateForm_);
    discard(rateForm_);
    retranslate();
    if (giveKeyboard) rateToggle_->setFocus(Qt::OtherFocusReason);
}

// An id opens the editor in that currency's row, replacing an editor open elsewhere; nullopt
// closes it. The previous id is kept aside first, because the rebuild reads the new one and the
// pencil to focus is found by the old one.
void CurrencyScreen::editSymbol(std::optional<std::int64_t> currencyId) {
    const std::optional<std::int64_t> edited = editingId_;
    const bool giveKeyboard = screen_parts::keyboardLeavesWith(this, editor_);
    editingId_ = currencyId;
    showCurrencies();
    // The editor closed hands the keyboard back to the pencil that opened it.
    if (!currencyId && edited && giveKeyboard) screen_parts::focusShownChild(currencyList_, QStringLiteral("edit-") + QString::number(*edited));
}

// Rebuilds the pane for one of three states: an error, still loading, or the rows. Each branch
// adds its own closing stretch.
void CurrencyScreen::showCurrencies() {
    // Rows rebuilt under the keyboard give it to the same control of the same row anew.
    const QWidget* focus = QApplication::focusWidget();
    // The name is copied before the rows are cleared, because hiding them takes the focus away. It
    // stays empty when the focus is outside this list.
    const QString focusedName = focus && currencyList_->isAncestorOf(focus) ? focus->objectName() : QString();
    clearRows(currencyRows_);
    // The editor was one of the rows just cleared; it is set again below if its currency is still
    // in the list.
    editor_ = nullptr;
    // A scope guard, so that it runs once the new rows are in place and on the early returns too.
    // A focus on "edit-7" goes to the new button of that name.
    const auto refocus = qScopeGuard([this, focusedName] { screen_parts::focusShownChild(currencyList_, focusedName); });
    if (currencies_.error()) {
        currencyRows_->addWidget(new ErrorState(currencies_.error(), currencyList_));
        currencyRows_->addStretch();
        return;
    }
    if (!currencies_.isLoaded()) {
        currencyRows_->addWidget(new ProgressRing(currencyList_), 0, Qt::AlignHCenter);
        currencyRows_->addStretch();
        return;
    }
    const AppLocalizations& l = texts(this);
    const AppTheme& theme = AppTheme::of(this);
    for (const Currency& currency : *currencies_) {
        // An empty optional equals no id, so with nothing being edited each currency gets its
        // plain row.
        if (editingId_ == currency.id) {
            editor_ = new EditSymbolForm(scope_, currency, [this] { editSymbol(std::nullopt); }, currencyList_);
            currencyRows_->addWidget(editor_);
            continue;
        }
        auto* row = new QWidget(currencyList_);
        const QString text = currency.isoCode + QStringLiteral(" (") + currency.symbol + u')';
        // This text carries no direction marks, and its BASE stays the same in both languages,
        // unlike the badge: a base currency reads "USD ($) BASE" in currencyTexts().
        row->setProperty("rowText", currency.isBaseCurrency ? text + QStringLiteral(" BASE") : text);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(4, 4, 4, 4);
        // The code and its symbol read left to right in both languages, as one isolate: in an
        // Arabic row a symbol without letters ("$", "€") otherwise went to the code's other side.
        auto* name = new StyledLabel(leftToRightIsolate(text), TextStyles::body(), row);
        name->setObjectName(QStringLiteral("currencyName"));
        rowLayout->addWidget(name);
        if (currency.isBaseCurrency) {
            auto* badge = new StyledLabel(l.text("BASE", "الأساسية"), TextStyles::labelSmall(), row);
            badge->setObjectName(QStringLiteral("baseBadge"));
            // The one argument fills both places marked %1, so the border and the text share the
            // theme's primary colour.
            badge->setStyleSheet(QStringLiteral("QLabel#baseBadge { border: 1px solid %1; border-radius: 4px; padding: 1px 6px; "
                                                "color: %1; font-weight: 700; }")
                                     .arg(theme.scheme().primary.name()));
            rowLayout->addWidget(badge);
        }
        rowLayout->addStretch();
        // A drawn pencil: the character came out as a faint speck.
        auto* edit = new QPushButton(row);
        edit->setIcon(shellIcon(ShellIcon::edit, theme.scheme().primary));
        edit->setObjectName(QStringLiteral("edit-") + QString::number(currency.id));
        edit->setToolTip(l.text("Edit symbol", "تعديل الرمز"));
        // The button shows an icon and no text, so a screen reader gets its name from the tooltip.
        edit->setAccessibleName(edit->toolTip());
        edit->setAutoDefault(false);
        edit->setProperty("variant", QStringLiteral("text"));
        // The id is copied for the click handler, which outlives this loop and the list it walks.
        const std::int64_t id = currency.id;
        connect(edit, &QPushButton::clicked, this, [this, id] { editSymbol(id); });
        rowLayout->addWidget(edit);
        currencyRows_->addWidget(row);
    }
    currencyRows_->addStretch();
}

// Needs both watches, as a rate holds a currency id and the code shown comes from the currency
// list.
void CurrencyScreen::showRates() {
    clearRows(rateRows_);
    // The rates' own error comes first; a failure of the currencies alone also replaces the list,
    // since the codes could not be shown.
    const std::exception_ptr error = rates_.error() ? rates_.error() : currencies_.error();
    if (error) {
        rateRows_->addWidget(new ErrorState(error, rateList_));
        rateRows_->addStretch();
        return;
    }
    if (!rates_.isLoaded() || !currencies_.isLoaded()) {
        rateRows_->addWidget(new ProgressRing(rateList_), 0, Qt::AlignHCenter);
        rateRows_->addStretch();
        return;
    }
    for (const ExchangeRate& rate : *rates_) {
        // The dash stands when no listed currency has the rate's id, so the rate is still shown.
        QString iso = QStringLiteral("—");
        for (const Currency& currency : *currencies_) {
            if (currency.id == rate.currencyId) iso = currency.isoCode;
        }
        // The stored moment is turned into local time before its day is taken, matching the form,
        // where a chosen day starts at local midnight.
        const QString detail = rate.rateDate.toLocalTime().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("  ·  ") + rateText(rate.rateToBase);
        auto* row = new QWidget(rateList_);
        row->setProperty("rowText", iso + u' ' + detail);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(4, 6, 4, 6);
        rowLayout->addWidget(new StyledLabel(iso, TextStyles::bodyStrong(), row));
        rowLayout->addStretch();
        // Keeps the date before the rate in an Arabic row as well; rowText above goes without this
        // treatment.
        rowLayout->addWidget(new StyledLabel(leftToRightRun(detail), TextStyles::body(), row));
        rateRows_->addWidget(row);
    }
    rateRows_->addStretch();
}

// Runs on a language change and after each form opens or closes, so it has to give the same result
// when repeated in the same state.
void CurrencyScreen::retranslate() {
    const AppLocalizations& l = texts(this);
    title_->setText(l.text("Currencies & Exchange Rates", "العملات وأسعار الصرف"));
    currenciesTitle_->setText(l.text("Currencies", "العملات"));
    currencyToggle_->setText(currencyForm_ ? l.text("Cancel", "إلغاء") : l.text("New Currency", "عملة جديدة"));
    ratesTitle_->setText(l.text("Exchange Rates", "أسعار الصرف"));
    rateToggle_->setText(rateForm_ ? l.text("Cancel", "إلغاء") : l.text("New Rate", "سعر جديد"));
    // Reading Cancel, a toggle steps back to the quiet look of every other Cancel, leaving the
    // form's Create the one filled button.
    for (const auto& [toggle, open] : {std::pair{currencyToggle_, currencyForm_ != nullptr}, std::pair{rateToggle_, rateForm_ != nullptr}}) {
        // The quiet look is shorter than the filled one; the toggle keeps the filled height so the
        // pane's title stays level with its twin's and the form does not start higher.
        // Restyling sets the sheet's least height again, so the filled height is put back after.
        const bool wasFilled = toggle->property("variant").toString().isEmpty();
        // Measured before the restyling. If the filled button is 36 high and the quiet one 30,
        // opening stores 36 as the minimum; a language change while the form is open reads that 36
        // back instead of taking the quiet button's 30.
        const int filledHeight = wasFilled ? toggle->sizeHint().height() : toggle->minimumHeight();
        hr_ui::setVariant(toggle, open ? "text" : "");
        if (open) toggle->setMinimumHeight(filledHeight);
    }
}

// Titles and toggles are refreshed in place, while currency rows are rebuilt because their badge,
// tooltips and pencil colour are fixed when a row is made. Rate rows hold no translated text and
// are left alone.
bool CurrencyScreen::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) {
        retranslate();
        // Skipped during an edit: a rebuild would make a new editor from the stored symbol and
        // lose what the user has typed.
        if (currencies_.isLoaded() && editingId_ == std::nullopt) showCurrencies();
    }
    return QWidget::event(event);
}

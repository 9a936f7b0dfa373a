/*
 * Shows the register of fixed assets as tiles with book value, depreciation due and history, and
 * lets the user add an asset, post its depreciation or dispose of it. Changes of the assets or the
 * books lead to recompute(), which reads all figures on the database worker and stores them in
 * register_; showList() then rebuilds every tile from that. What must outlive a rebuild is kept
 * outside the tiles: open histories in expanded_, running postings in posting_, and the place of
 * the keyboard in keptFocus_. Repository writes also run on the worker, and their answers come
 * back as callbacks on the screen or the form.
 */
#include "features/reports/presentation/fixed_assets_screen.h"

#include "app/app_context.h"
#include "core/localization/bidi_isolate.h"
#include "core/theme/app_theme.h"
#include "core/widgets/choice_box.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/error_state.h"
#include "core/widgets/figure_text.h"
#include "core/widgets/form_field.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/screen_parts.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "core/widgets/user_edits.h"
#include "data/assets/depreciation_calculation_engine.h"
#include "data/db/app_database.h"
#include "data/db/books_revision.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/repositories/approval_required_exception.h"
#include "data/repositories/currency_repository.h"
#include "data/repositories/fixed_asset_repository.h"
#include "data/repositories/ledger_repository.h"
#include "features/hr/presentation/hr_context.h"
#include "features/ledgers/presentation/chart_order.h"
#include "features/shell/presentation/shell_icons.h"
#include "l10n/app_localizations.h"

#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>

namespace {

// Takes the day as the moment carries it, with no move to local time first.
QString formatDate(const QDateTime& dateTime) { return dateTime.date().toString(QStringLiteral("yyyy-MM-dd")); }

QString methodLabel(const AppLocalizations& l, DepreciationMethod method) {
    return method == DepreciationMethod::straightLine ? l.text("Straight-line", "القسط الثابت") : l.text("Written-down value", "القسط المتناقص");
}

// Registers a new asset; the repository refuses a method without its life or rate.
class CreateAssetForm : public QFrame {
public:
    // The ledgers are read only here, to fill the three boxes, so the reference need not outlive
    // the constructor. onClose gets the new asset's id, or nothing when the user cancels.
    CreateAssetForm(CompanyScope& scope, const std::vector<Ledger>& ledgers, std::optional<Currency> base, QDateTime openedAt,
                    std::function<void(std::optional<std::int64_t>)> onClose, QWidget* parent)
        : QFrame(parent), scope_(scope), base_(std::move(base)), openedAt_(std::move(openedAt)), onClose_(std::move(onClose)) {
        screen_parts::outlineForm(this, QStringLiteral("createAssetForm"));
        const AppLocalizations& l = AppLocalizations::require(parent);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
        const auto field = [this](QWidget* input, const QString& label, QHBoxLayout* row, int stretch = 1) {
            auto* box = new FormField(input, this);
            box->setLabel(label);
            row->addWidget(box, stretch);
        };
        const auto text = [this](const char* name, const QString& initial = {}) {
            auto* edit = new QLineEdit(initial, this);
            edit->setObjectName(QLatin1String(name));
            return edit;
        };
        // Each of the three boxes offers every ledger, whatever its kind. The blank first entry
        // carries an invalid QVariant, by which create() knows that nothing was chosen.
        const auto ledgerBox = [&](const char* name) {
            auto* box = new ChoiceBox(this);
            box->setObjectName(QLatin1String(name));
            box->addItem(QString(), QVariant());
            for (const Ledger& ledger : ledgers) box->addItem(ledger.name, QVariant::fromValue<qlonglong>(ledger.id));
            return box;
        };
        auto* first = new QHBoxLayout;
        name_ = text("name");
        field(name_, l.text("Asset name", "اسم الأصل"), first, 2);
        date_ = hr_ui::dateField(openedAt_.date(), QStringLiteral("acquisitionDate"), this);
        field(date_, l.text("Acquisition date", "تاريخ الاقتناء"), first);
        layout->addLayout(first);
        auto* second = new QHBoxLayout;
        assetLedger_ = ledgerBox("assetLedger");
        field(assetLedger_, l.text("Asset ledger", "حساب الأصل"), second);
        expenseLedger_ = ledgerBox("expenseLedger");
        field(expenseLedger_, l.text("Depreciation expense ledger", "حساب مصروف الإهلاك"), second);
        accumulatedLedger_ = ledgerBox("accumulatedLedger");
        field(accumulatedLedger_, l.text("Accumulated depreciation ledger", "حساب مجمّع الإهلاك"), second);
        layout->addLayout(second);
        auto* third = new QHBoxLayout;
        cost_ = text("cost");
        field(cost_, l.text("Acquisition cost", "تكلفة الاقتناء"), third);
        salvage_ = text("salvage", QStringLiteral("0"));
        field(salvage_, l.text("Salvage value", "القيمة التخريدية"), third);
        // The order of the two entries matters: index 0 is straight-line and index 1 written-down
        // value, both in create() and in the handler that swaps the life and rate fields.
        method_ = new ChoiceBox(this);
        method_->setObjectName(QStringLiteral("method"));
        method_->addItem(methodLabel(l, DepreciationMethod::straightLine));
        method_->addItem(methodLabel(l, DepreciationMethod::writtenDownValue));
        field(method_, l.text("Method", "الطريقة"), third);
        life_ = text("life");
        lifeBox_ = new FormField(life_, this);
        lifeBox_->setLabel(l.text("Useful life (years)", "العمر الإنتاجي (بالسنوات)"));
        third->addWidget(lifeBox_, 1);
        rate_ = text("rate");
        rateBox_ = new FormField(rate_, this);
        rateBox_->setLabel(l.text("Annual rate (%)", "المعدل السنوي (٪)"));
        third->addWidget(rateBox_, 1);
        // The handler that swaps the fields is connected further down, so the starting state for
        // index 0 is set by hand.
        rateBox_->hide();
        layout->addLayout(third);
        error_ = screen_parts::addFormError(layout, this);
        create_ = screen_parts::addFormActions(layout, this, l.text("Cancel", "إلغاء"), [this] { onClose_(std::nullopt); }, QStringLiteral("create"));
        // Also gives the button its first caption, which addFormActions was not passed.
        setBusy(false);
        connect(method_, &QComboBox::currentIndexChanged, this, [this](int index) {
            lifeBox_->setVisible(index == 0);
            rateBox_->setVisible(index == 1);
        });
        // Any change counts for good: a user who picks another day and then returns to the first
        // has still picked a date, and create() will use midnight.
        connect(date_, &QDateEdit::dateChanged, this, [this] { datePicked_ = true; });
        // Enter in a text field does the same as the button; create() itself turns away a second
        // call while the first is running.
        for (QLineEdit* edit : {name_, cost_, salvage_, life_, rate_}) connect(edit, &QLineEdit::returnPressed, this, [this] { create(); });
        connect(create_, &QPushButton::clicked, this, [this] { create(); });
        // A message speaks of the input as it was, so the first edit after it takes it away.
        onUserEdits(this, this, [this] { setError({}); });
    }

    // Takes the keyboard on the first showing alone. Later ones, as when the user comes back to
    // the screen, leave the focus where it was.
    void showEvent(QShowEvent* event) override {
        QFrame::showEvent(event);
        if (focusPending_) name_->setFocus(Qt::OtherFocusReason);
        focusPending_ = false;
    }

private:
    // While busy the button is disabled, but Enter in a field still reaches create(), which is why
    // the flag is kept as well.
    void setBusy(bool busy) {
        busy_ = busy;
        create_->setEnabled(!busy);
        const AppLocalizations& l = AppLocalizations::require(this);
        create_->setText(busy ? l.text("Creating…", "جارٍ الإنشاء…") : l.text("Create", "إنشاء"));
    }
    void setError(const QString& text) { screen_parts::setFormError(error_, text); }
    // Checks run from the top and stop at the first failure with one message, before anything is
    // sent. Without a base currency nothing happens, as the amounts could not be turned into minor
    // units.
    void create() {
        if (busy_ || !base_) return;
        const AppLocalizations& l = AppLocalizations::require(this);
        NewFixedAsset asset;
        asset.name = name_->text().trimmed();
        const QVariant assetLedger = assetLedger_->currentData();
        const QVariant expenseLedger = expenseLedger_->currentData();
        const QVariant accumulatedLedger = accumulatedLedger_->currentData();
        if (asset.name.isEmpty() || !assetLedger.isValid() || !expenseLedger.isValid() || !accumulatedLedger.isValid()) {
            return setError(l.text("Fill in the name and all three ledgers", "أدخل الاسم والحسابات الثلاثة"));
        }
        asset.assetLedgerId = assetLedger.toLongLong();
        asset.depreciationExpenseLedgerId = expenseLedger.toLongLong();
        asset.accumulatedDepreciationLedgerId = accumulatedLedger.toLongLong();
        // The currency's decimal places fix the scale: with two places, 1250.50 is stored as
        // 125050 minor units. Only the cost is checked here; the salvage value goes to the
        // repository as read.
        asset.acquisitionCostMinor = Money::fromMajorUnitsText(cost_->text(), base_->symbol, base_->decimalPlaces).minorUnits();
        asset.salvageValueMinor = Money::fromMajorUnitsText(salvage_->text(), base_->symbol, base_->decimalPlaces).minorUnits();
        if (asset.acquisitionCostMinor <= 0) return setError(l.text("Enter a positive acquisition cost", "أدخل تكلفة اقتناء موجبة"));
        // A date left as it was keeps the moment the form opened; a picked one starts at midnight.
        asset.acquisitionDate = datePicked_ ? QDateTime(date_->date(), QTime(0, 0)) : openedAt_;
        asset.depreciationMethod = method_->currentIndex() == 0 ? DepreciationMethod::straightLine : DepreciationMethod::writtenDownValue;
        const QString couldNotSave = l.text("Could not save: ", "تعذّر الحفظ: ");
        if (asset.depreciationMethod == DepreciationMethod::straightLine) {
            bool whole = false;
            // QString::toLongLong knows only the digits 0 to 9, so the text goes through
            // westernNumerals first. Text such as 5.5 is not a whole number and leaves the life
            // unset, which the repository then refuses.
            const qlonglong life = Money::westernNumerals(life_->text().trimmed()).toLongLong(&whole);
            if (whole) asset.usefulLifeYears = life;
        } else {
            bool number = false;
            // The rate is a percentage as typed, so 12.5 stays 12.5 and is not divided by 100.
            const double rate = Money::westernNumerals(rate_->text().trimmed()).toDouble(&number);
            if (!number) return setError(couldNotSave + QStringLiteral("FormatException: Invalid double"));
            asset.depreciationRatePercent = rate;
        }
        // Set before the job is sent, so that a second Enter cannot create the asset twice. After
        // success it stays set, because onClose_ takes the form away.
        setBusy(true);
        setError({});
        // The job holds its own copy of the asset and touches no widget, since it runs off the
        // interface's thread.
        const FixedAssetRepository& assets = scope_.fixedAssets();
        scope_.database().submit<std::int64_t>(
            this, [&assets, asset] { return assets.create(asset); }, [this](std::int64_t created) { onClose_(created); },
            [this, couldNotSave](std::exception_ptr error) {
                // The form stays open with everything typed still in it, ready for another try.
                setBusy(false);
                try {
                    // An exception_ptr cannot be read directly; it is thrown again here to reach
                    // its message.
                    std::rethrow_exception(error);
                } catch (const std::exception& e) {
                    setError(couldNotSave + QString::fromUtf8(e.what()));
                } catch (...) {
                    setError(couldNotSave);
                }
            });
    }

    CompanyScope& scope_;
    // Empty when no base currency is set up.
    std::optional<Currency> base_;
    QDateTime openedAt_;
    // Called from inside the form's own handlers, so the receiver must not delete the form on the
    // spot; closeForm uses deleteLater.
    std::function<void(std::optional<std::int64_t>)> onClose_;
    QLineEdit* name_;
    QDateEdit* date_;
    ChoiceBox* assetLedger_;
    ChoiceBox* expenseLedger_;
    ChoiceBox* accumulatedLedger_;
    QLineEdit* cost_;
    QLineEdit* salvage_;
    ChoiceBox* method_;
    QLineEdit* life_;
    QLineEdit* rate_;
    FormField* lifeBox_;
    FormField* rateBox_;
    StyledLabel* error_;
    QPushButton* create_;
    bool busy_ = false;
    // Set by dateChanged; decides between the opening moment and midnight of the chosen day.
    bool datePicked_ = false;
    bool focusPending_ = true;
};

}  // namespace

FixedAssetsScreen::FixedAssetsScreen(AppContext& context, CompanyScope& scope, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope) {
    setObjectName(QStringLiteral("fixedAssetsScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 24);
    layout->setSpacing(12);
    const screen_parts::Header header = screen_parts::addHeader(layout, this, QStringLiteral("newAsset"));
    title_ = header.title;
    explanation_ = header.explanation;
    new_ = header.action;
    formSlot_ = new QVBoxLayout;
    layout->addLayout(formSlot_);
    rows_ = screen_parts::addScrolledList(layout, this);
    // The tiles need the scrolled widget as parent, and addScrolledList returns only its layout.
    list_ = rows_->parentWidget();

    connect(new_, &QPushButton::clicked, this, &FixedAssetsScreen::openForm);
    scope_.currencies().watchCurrencies(this, currencies_.onResult([this] { showList(); }), currencies_.onError([this] { showList(); }));
    // No redraw follows, because the tiles do not show ledgers; openForm is what reads them.
    scope_.ledgers().watchLedgers(this, ledgers_.onResult([] {}), ledgers_.onError([] {}));
    // The assets delivered here are dropped. The watch serves as a signal, and recompute() reads
    // them again together with their due amounts and postings. The constructor makes no direct
    // call to recompute(), so the first read also starts from these signals.
    scope_.fixedAssets().watchAll(this, [this](std::vector<FixedAsset>) { recompute(); }, [this](std::exception_ptr) { recompute(); });
    connect(&scope_.booksRevision(), &BooksRevision::changed, this, [this] { recompute(); });
    // The header's texts are set before the first showList(), which shows a progress ring until
    // the results arrive.
    retranslate();
    showList();
}

FixedAssetsScreen::~FixedAssetsScreen() = default;

// Gathers the figures of all assets in one job, so the list is replaced as a whole and not tile by
// tile. The clock is copied into the job, and the repository is used there by reference.
void FixedAssetsScreen::recompute() {
    const FixedAssetRepository& assets = scope_.fixedAssets();
    const Clock clock = scope_.clock();
    scope_.database().submit<std::vector<AssetFigures>>(
        this,
        [&assets, clock] {
            std::vector<AssetFigures> figures;
            // Read once before the loop, so that all book values are worked out for the same
            // moment.
            const QDateTime now = clock();
            for (FixedAsset& asset : assets.all()) {
                const DepreciationResult result = DepreciationCalculationEngine::calculate(asset, now);
                // Taken out first because the braces below move the asset away before the id is
                // used.
                const std::int64_t id = asset.id;
                figures.push_back({std::move(asset), result.bookValueMinor, assets.depreciationDue(id), assets.postingsFor(id)});
            }
            return figures;
        },
        register_.onResult([this] { showList(); }), register_.onError([this] { showList(); }));
}

// Does nothing while a form is open or before ledgers and currencies have loaded, since the form
// copies both when it is made. Ledgers added later appear the next time it opens.
void FixedAssetsScreen::openForm() {
    if (form_ || !ledgers_.isLoaded() || !currencies_.isLoaded()) return;
    form_ = new CreateAssetForm(scope_, *ledgers_, baseCurrencyOf(*currencies_), scope_.clock()(),
                                [this](std::optional<std::int64_t> created) { closeForm(created); }, this);
    formSlot_->addWidget(form_);
}

// Runs for both endings: with an id after a successful create, with nothing after Cancel.
void FixedAssetsScreen::closeForm(std::optional<std::int64_t> created) {
    // Must be asked before the form is hidden, because hiding a widget that holds the focus makes
    // Qt move the focus elsewhere.
    const bool giveKeyboard = form_ && screen_parts::keyboardLeavesWith(this, form_);
    if (form_) {
        form_->hide();
        // The call comes from a handler of the form itself, which must still exist when that
        // handler returns.
        form_->deleteLater();
    }
    // Lets openForm() make the next form; the old one may still be waiting for its deletion.
    form_ = nullptr;
    if (!giveKeyboard) return;
    // The keyboard goes on with the user: to the new asset's tile once the list shows it, and
    // meanwhile, or when cancelled, to the button that opened the form.
    new_->setFocus(Qt::OtherFocusReason);
    // The tile does not exist yet, so its name is left with keptFocus_ for a later showList() to
    // find.
    if (created) keptFocus_.expect(historyOf(*created));
}

// Joins the object names that tile() gives the frame and its history button, as in
// assetTile/history-7 for asset 7. Change one and the other must follow, or the focus has no
// target.
QString FixedAssetsScreen::historyOf(std::int64_t assetId) {
    return QStringLiteral("assetTile/history-%1").arg(assetId);
}

QStringList FixedAssetsScreen::rowTexts() const { return screen_parts::rowTexts(rows_); }

// Rebuilds everything below the header and the form. The order of the tests matters: amounts need
// a base currency, so currency errors, loading and a missing base are settled before the register
// is looked at.
void FixedAssetsScreen::showList() {
    // Must come before the clear, while the widget holding the focus still exists.
    keptFocus_.remember(list_, new_);
    // The guard runs on every way out, including the early returns below, so the keyboard is put
    // back whichever state is shown.
    const auto refocus = qScopeGuard([this] { keptFocus_.restore(list_, new_); });
    screen_parts::clear(rows_);
    const AppLocalizations& l = AppLocalizations::require(this);
    const auto centred = [this](QWidget* widget) { rows_->addWidget(widget, 1, Qt::AlignCenter); };
    if (currencies_.error()) return centred(new ErrorState(currencies_.error(), list_));
    if (!currencies_.isLoaded()) return centred(new ProgressRing(list_));
    const std::optional<Currency> base = baseCurrencyOf(*currencies_);
    if (!base) return centred(new StyledLabel(l.text("No currencies configured yet", "لم يتم إعداد أي عملات بعد"), TextStyles::secondary(), list_));
    if (register_.error()) return centred(new ErrorState(register_.error(), list_));
    if (!register_.isLoaded()) return centred(new ProgressRing(list_));
    if (register_->empty()) {
        auto* empty = new StyledLabel(l.text("No fixed assets yet", "لا توجد أصول ثابتة بعد"), TextStyles::secondary(), list_);
        empty->setObjectName(QStringLiteral("emptyText"));
        return centred(empty);
    }
    for (const AssetFigures& figures : *register_) rows_->addWidget(tile(figures, *base));
    // Takes the spare height, so that a few tiles stand together at the top instead of spreading
    // out.
    rows_->addStretch();
}

// Builds one tile from the figures and the two sets expanded_ and posting_. Handlers copy what
// they need from the figures, because register_ may hold a new set by the time they run.
QWidget* FixedAssetsScreen::tile(const AssetFigures& figures, const Currency& base) {
    const AppLocalizations& l = AppLocalizations::require(this);
    const FixedAsset& asset = figures.asset;
    const auto money = [&](const BigInt& minor) { return Money(minor, base.decimalPlaces, base.symbol); };
    const bool inUse = !asset.disposalDate;
    // A disposed asset offers no posting whatever the repository reports as due, and neither does
    // an amount of zero or less.
    const bool hasDue = inUse && figures.dueMinor > 0;

    auto* box = new QFrame(list_);
    box->setObjectName(QStringLiteral("assetTile"));
    // The selector names the frame, so the border does not spread to the labels and buttons inside
    // it.
    box->setStyleSheet(QStringLiteral("QFrame#assetTile { border: 1px solid %1; border-radius: 8px; }").arg(AppTheme::of(this).scheme().outline.name(QColor::HexArgb)));
    // Three parts in a fixed order: name, book value, amount due. With nothing due the last part
    // is a dash, so the number of parts does not change.
    box->setProperty("rowText", QStringList{asset.name, money(figures.bookValueMinor).format(),
                                            hasDue ? money(figures.dueMinor).format() : QStringLiteral("-")}
                                    .join(QStringLiteral(" | ")));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(6);

    auto* first = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(new StyledLabel(asset.name, TextStyles::bodyStrong(), box));
    QString line = methodLabel(l, asset.depreciationMethod) + QStringLiteral(" · acquired ") + formatDate(asset.acquisitionDate);
    if (asset.disposalDate) line += QStringLiteral(" · disposed ") + formatDate(*asset.disposalDate);
    names->addWidget(new StyledLabel(line, TextStyles::secondary(), box));
    first->addLayout(names, 1);
    auto* value = new QVBoxLayout;
    value->setSpacing(2);
    auto* caption = new StyledLabel(l.text("Book value", "القيمة الدفترية"), TextStyles::labelSmall(), box);
    caption->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    value->addWidget(caption);
    value->addWidget(new FigureText(money(figures.bookValueMinor), box), 0, Qt::AlignTrailing);
    first->addLayout(value);
    // A disposed asset keeps the button's room, hidden, so that its book value stands where every
    // other tile's does.
    auto* dispose = new QPushButton(box);
    const AppTheme& theme = AppTheme::of(this);
    dispose->setIcon(shellIcon(ShellIcon::archive, theme.scheme().primary));
    dispose->setToolTip(l.text("Dispose asset", "استبعاد الأصل"));
    dispose->setAccessibleName(dispose->toolTip());
    dispose->setProperty("variant", QStringLiteral("text"));
    dispose->setAutoDefault(false);
    first->addWidget(dispose, 0, Qt::AlignTop);
    if (inUse) {
        // Named by asset id, which keeps the button recognisable after a rebuild has replaced the
        // widget.
        dispose->setObjectName(QStringLiteral("dispose-%1").arg(asset.id));
        connect(dispose, &QPushButton::clicked, this, [this, asset] { confirmDispose(asset); });
    } else {
        QSizePolicy kept = dispose->sizePolicy();
        kept.setRetainSizeWhenHidden(true);
        dispose->setSizePolicy(kept);
        dispose->hide();
    }
    layout->addLayout(first);

    if (hasDue) {
        auto* dueRow = new QHBoxLayout;
        dueRow->addWidget(new StyledLabel(QStringLiteral("New depreciation to accrue: ") + money(figures.dueMinor).format(),
                                          [](const AppTheme& t) { return t.typography().body.withColor(t.semantic().warning); }, box),
                          1);
        // The set, and not the button, remembers a running posting: a rebuild caused by something
        // else in the meantime still draws the button disabled.
        const bool posting = posting_.contains(asset.id);
        auto* post = new QPushButton(posting ? l.text("Posting…", "جارٍ الترحيل…") : l.text("Post Depreciation", "ترحيل الإهلاك"), box);
        post->setObjectName(QStringLiteral("post-%1").arg(asset.id));
        post->setEnabled(!posting);
        post->setAutoDefault(false);
        const std::int64_t currencyId = base.id;
        connect(post, &QPushButton::clicked, this, [this, asset, currencyId] { confirmPost(asset, currencyId); });
        dueRow->addWidget(post);
        layout->addLayout(dueRow);
    }

    const bool open = expanded_.contains(asset.id);
    auto* history = new QPushButton(l.text("Depreciation history", "سجل الإهلاك") + (open ? QStringLiteral(" ▴") : QStringLiteral(" ▾")), box);
    history->setObjectName(QStringLiteral("history-%1").arg(asset.id));
    history->setProperty("variant", QStringLiteral("text"));
    history->setAutoDefault(false);
    const std::int64_t id = asset.id;
    connect(history, &QPushButton::clicked, this, [this, id] {
        // erase returns the number of entries removed: 0 means the history was closed, so the id
        // is added and it opens; 1 means it was open and is now closed.
        if (!expanded_.erase(id)) expanded_.insert(id);
        showList();
    });
    layout->addWidget(history, 0, Qt::AlignLeading);
    if (open) {
        if (figures.postings.empty()) {
            layout->addWidget(new StyledLabel(l.text("No depreciation has been posted for this asset yet.", "لم يُرحَّل أي إهلاك لهذا الأصل بعد."),
                                              TextStyles::secondary(), box));
        }
        // The amounts are running totals, not the share of each posting: lines of 100.00 and then
        // 250.00 mean that the second added 150.00.
        for (const AssetDepreciationPosting& posting : figures.postings) {
            const QString date = formatDate(posting.asOfDate);
            const QString amount = money(posting.cumulativeDepreciationMinor).format();
            layout->addWidget(new StyledLabel(l.text(QStringLiteral("As at %1: cumulative depreciation %2").arg(date, amount),
                                                     QStringLiteral("حتى %1: الإهلاك المتراكم %2").arg(date, amount)),
                                              TextStyles::secondary(), box));
        }
    }
    return box;
}

// Asks first and posts on the answer. Id and currency are copied into the handler, because the
// tile and its figures may be replaced while the question is open.
void FixedAssetsScreen::confirmPost(const FixedAsset& asset, std::int64_t currencyId) {
    const AppLocalizations& l = AppLocalizations::require(this);
    const QString question = l.text(QStringLiteral("Post depreciation for \"%1\"?").arg(asset.name),
                                    QStringLiteral("ترحيل إهلاك \"%1\"؟").arg(asset.name));
    const QString explanation = l.text("This posts a real journal voucher — Dr Depreciation Expense / Cr Accumulated Depreciation.",
                                       "يُرحّل هذا قيد يومية حقيقياً — من ح/ مصروف الإهلاك إلى ح/ مجمّع الإهلاك.");
    const std::int64_t id = asset.id;
    // Posting the depreciation the user has just asked for is an ordinary step, reversed like any voucher.
    ConfirmDialog::ask(this, question, explanation, l.text("Cancel", "إلغاء"), l.text("Post", "ترحيل"), [this, id, currencyId] {
        // Read when the user confirms and not when the question opens, so the posting goes under
        // whoever is signed in at that moment. With nobody signed in nothing is posted.
        const std::optional<std::int64_t> operatorId = context_.operatorSession().operatorId();
        if (!operatorId) return;
        // Marked before showList(), which then draws the button disabled and with its waiting
        // caption.
        posting_.insert(id);
        // The button goes while the posting runs and does not come back: the asset's history,
        // which stays, holds the keyboard.
        keptFocus_.expect(historyOf(id));
        showList();
        FixedAssetRepository& assets = scope_.fixedAssets();
        const std::int64_t signedIn = *operatorId;
        scope_.database().submit<std::int64_t>(
            this, [&assets, id, currencyId, signedIn] { return assets.postDepreciation(id, currencyId, signedIn); },
            [this, id](std::int64_t) {
                // No showList() here: the waiting button stays until recompute() brings new
                // figures or another redraw comes first. Drawing at once would offer the old due
                // amount for posting again.
                posting_.erase(id);
                recompute();
            },
            [this, id](std::exception_ptr error) {
                posting_.erase(id);
                // Nothing was posted, so the figures still hold, and a redraw alone brings the
                // button back for another try.
                showList();
                try {
                    // Sorts the failures: a posting held for approval gets a notice of its own and
                    // returns, while anything else falls out of the empty catch to the report
                    // below.
                    std::rethrow_exception(error);
                } catch (const ApprovalRequiredException& held) {
                    // A notice with one answer: the question's Cancel has nothing to cancel here.
                    ConfirmDialog* notice = ConfirmDialog::ask(this, hr_ui::heldForApproval(this, held.approvalRequestId()), QString(),
                                                               AppLocalizations::require(this).text("OK", "حسناً"), [] {},
                                                               ConfirmDialog::StartAt::action);
                    notice->cancelButton()->hide();
                    return;
                } catch (...) {
                }
                context_.uncaughtErrors().report(error);
            });
    }, ConfirmDialog::StartAt::action);
}

// Records the disposal date and nothing more. Unlike confirmPost it does not ask for the dialog to
// start at the action button.
void FixedAssetsScreen::confirmDispose(const FixedAsset& asset) {
    const AppLocalizations& l = AppLocalizations::require(this);
    const QString question =
        l.text(QStringLiteral("Dispose \"%1\"?").arg(asset.name), QStringLiteral("استبعاد \"%1\"؟").arg(asset.name));
    const QString explanation =
        l.text("This stops the asset from accruing any further depreciation as of today. It does not post a disposal or gain/loss "
               "journal entry — do that separately if needed.",
               "يوقف هذا استمرار الأصل في تكوين إهلاك اعتباراً من اليوم. ولا يُرحّل قيد استبعاد أو ربح/خسارة — نفّذ ذلك بشكل منفصل عند الحاجة.");
    const std::int64_t id = asset.id;
    ConfirmDialog::ask(this, question, explanation, l.text("Cancel", "إلغاء"), l.text("Dispose", "استبعاد"), [this, id] {
        // A disposed asset keeps its tile but loses the button: the keyboard stays on the tile.
        keptFocus_.expect(historyOf(id));
        const FixedAssetRepository& assets = scope_.fixedAssets();
        // Fixed on confirmation, before the job is queued, so a wait on the worker does not shift
        // the disposal moment.
        const QDateTime now = scope_.clock()();
        // The job ends in `true` only because submit<bool> needs a value to hand back. The success
        // handler is empty: the tile changes through the watches set up in the constructor.
        scope_.database().submit<bool>(
            this, [&assets, id, now] { return assets.dispose(id, now), true; }, [](bool) {},
            [this](std::exception_ptr error) { context_.uncaughtErrors().report(error); });
    });
}

// Covers the texts that stay in place between rebuilds; the tiles get theirs in showList(). It
// looks the language up afresh, so it can run any number of times.
void FixedAssetsScreen::retranslate() {
    const AppLocalizations& l = AppLocalizations::require(this);
    title_->setText(l.text("Fixed Assets", "الأصول الثابتة"));
    explanation_->setText(l.text("Track a depreciable asset and post its depreciation as a real journal entry — straight-line or "
                                 "written-down value, computed fresh, never automatically.",
                                 "تتبّع أصلاً قابلاً للإهلاك ورحّل إهلاكه كقيد يومية حقيقي — بالقسط الثابت أو المتناقص، يُحتسب من جديد في كل مرة، ولا يتم تلقائياً أبداً."));
    new_->setText(withLeadingPlus(l.text("New Asset", "أصل جديد")));
}

bool FixedAssetsScreen::event(QEvent* event) {
    // Both calls are needed: retranslate() renews the header, and showList() makes the tiles
    // again, whose texts, border and icon colours were fixed when they were built.
    if (event->type() == kUiScopeChangedEvent) {
        retranslate();
        showList();
    }
    return QWidget::event(event);
}

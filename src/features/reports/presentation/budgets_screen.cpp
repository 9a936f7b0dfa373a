/*
 * Lets the user set, compare and delete monthly budget targets per ledger group. The month shown
 * is the central state: changing it replaces the watch, clears the old comparison and starts a new
 * one. Changes to the books and to the month's budgets lead to recompute, which fetches the rows,
 * the budgets and the right to delete in one background job; its answer lands in showList, which
 * rebuilds the tiles from scratch. Keyboard focus and the export toolbar are carried across those
 * rebuilds. The form for a new target lives in its own slot above the list, so a rebuild does not
 * disturb what is being typed.
 */
#include "features/reports/presentation/budgets_screen.h"

#include "core/export/report_export_service.h"

#include "app/app_context.h"
#include "core/errors/friendly_error_message.h"
#include "core/localization/accounting_labels.h"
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
#include "data/db/app_database.h"
#include "data/db/books_revision.h"
#include "data/providers/company_scope.h"
#include "data/rbac/access_guard.h"
#include "data/repositories/currency_repository.h"
#include "data/repositories/ledger_repository.h"
#include "features/ledgers/presentation/chart_order.h"
#include "l10n/app_localizations.h"

#include <QDate>
#include <QFrame>
#include <QHBoxLayout>

#include <algorithm>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>

namespace {

// Sets one group's target for the month the screen shows when Save is pressed.
class SetBudgetForm : public QFrame {
public:
    // The currency and the month are passed as functions rather than values, because both can
    // change while the form is open; they are asked when Save is pressed. The close callback
    // receives the saved group's id, or nothing when the form is cancelled.
    SetBudgetForm(CompanyScope& scope, std::vector<LedgerGroup> groups, std::function<std::optional<Currency>()> baseCurrency,
                  std::function<std::pair<int, int>()> monthShown, std::function<void(std::optional<std::int64_t>)> onClose, QWidget* parent)
        : QFrame(parent), scope_(scope), baseCurrency_(std::move(baseCurrency)), monthShown_(std::move(monthShown)),
          onClose_(std::move(onClose)) {
        screen_parts::outlineForm(this, QStringLiteral("setBudgetForm"));
        const AppLocalizations& l = AppLocalizations::require(parent);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
        // Without groups there is nothing to set, so the constructor ends before the fields exist.
        // The amount, error and save pointers then stay null.
        if (groups.empty()) {
            layout->addWidget(new StyledLabel(l.text("Create an Income or Expense ledger group first.", "أنشئ مجموعة حسابات إيرادات أو مصروفات أولاً."),
                                              TextStyles::secondary(), this));
            return;
        }
        auto* fields = new QHBoxLayout;
        group_ = new ChoiceBox(this);
        group_->setObjectName(QStringLiteral("group"));
        for (const LedgerGroup& group : groups) {
            // The id travels as the item's data and is read back from it in save, so the displayed
            // name and nature can be translated freely.
            group_->addItem(ledgerGroupDisplayName(l.language(), group) + QStringLiteral(" (") + ledgerNatureLabel(l.language(), group.natureType) + QStringLiteral(")"),
                            QVariant::fromValue<qlonglong>(group.id));
        }
        auto* groupBox = new FormField(group_, this);
        groupBox->setLabel(l.text("Ledger group", "مجموعة الحسابات"));
        fields->addWidget(groupBox, 2);
        amount_ = new QLineEdit(this);
        amount_->setObjectName(QStringLiteral("amount"));
        amount_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        auto* amountBox = new FormField(amount_, this);
        amountBox->setLabel(l.text("Monthly target", "الهدف الشهري"));
        fields->addWidget(amountBox, 1);
        layout->addLayout(fields);
        error_ = screen_parts::addFormError(layout, this);
        save_ = screen_parts::addFormActions(layout, this, l.text("Cancel", "إلغاء"), [this] { onClose_(std::nullopt); }, QStringLiteral("save"));
        // Gives the button its text as well as its enabled state, so it has to follow the creation
        // of save_.
        setSaving(false);
        connect(amount_, &QLineEdit::returnPressed, this, [this] { save(); });
        connect(save_, &QPushButton::clicked, this, [this] { save(); });
    }

    void showEvent(QShowEvent* event) override {
        QFrame::showEvent(event);
        // The flag limits this to the first time the form is shown, so showing it again does not
        // pull the focus away from another field. The null check covers the form without groups.
        if (focusPending_ && amount_) amount_->setFocus(Qt::OtherFocusReason);
        focusPending_ = false;
    }

private:
    // Keeps the flag, the button and its caption in step; going through here rather than setting
    // the flag directly avoids a button stuck on "Saving…".
    void setSaving(bool saving) {
        saving_ = saving;
        save_->setEnabled(!saving);
        save_->setText(AppLocalizations::require(this).text(saving ? QStringLiteral("Saving…") : QStringLiteral("Save"),
                                                            saving ? QStringLiteral("جارٍ الحفظ…") : QStringLiteral("حفظ")));
    }
    void setError(const QString& text) { screen_parts::setFormError(error_, text); }
    void save() {
        // Disabling the button does not stop Enter in the amount field, so the flag is what
        // prevents a second save while one is running.
        if (saving_) return;
        const std::optional<Currency> base = baseCurrency_();
        // The target cannot be turned into minor units without a base currency, so the press has
        // no effect until one is known.
        if (!base) return;
        // The stored target is in minor units: with two decimal places, 150.50 is kept as 15050.
        const BigInt amount = Money::fromMajorUnitsText(amount_->text(), base->symbol, base->decimalPlaces).minorUnits();
        const AppLocalizations& l = AppLocalizations::require(this);
        // Checked before the form enters its saving state, so it stays editable after a refused
        // amount.
        if (amount <= 0) return setError(l.text("Enter a positive amount", "أدخل مبلغاً موجباً"));
        setSaving(true);
        setError({});
        // The month is read now, so a form opened in March and saved after moving on to April sets
        // April's target. The job gets copies, and a later change of month cannot affect it.
        const auto [month, year] = monthShown_();
        const std::int64_t groupId = group_->currentData().toLongLong();
        const BudgetRepository& budgets = scope_.budgets();
        // setBudget is followed by a comma and true because the job has to return a bool. The form
        // is the context of the callbacks, and the value itself carries no meaning.
        scope_.database().submit<bool>(
            this, [&budgets, amount, groupId, month, year] { return budgets.setBudget(amount, groupId, month, year), true; },
            [this, groupId](bool) { onClose_(groupId); },
            [this](std::exception_ptr error) {
                // A failure makes the form usable again with the entered values still in place, so
                // the user can retry.
                setSaving(false);
                setError(friendlyErrorMessage(AppLocalizations::require(this).language(), error));
            });
    }

    // Held by reference, so the scope must outlive the form.
    CompanyScope& scope_;
    std::function<std::optional<Currency>()> baseCurrency_;
    std::function<std::pair<int, int>()> monthShown_;
    std::function<void(std::optional<std::int64_t>)> onClose_;
    ChoiceBox* group_ = nullptr;
    QLineEdit* amount_ = nullptr;
    StyledLabel* error_ = nullptr;
    QPushButton* save_ = nullptr;
    bool saving_ = false;
    bool focusPending_ = true;
};

// The colour follows the flag and not the sign of the variance, because whether a difference is
// bad is decided by the row, not here.
StyledLabel* varianceLabel(const Money& variance, bool adverse, QWidget* parent) {
    auto* label = new StyledLabel(variance.format(), [adverse](const AppTheme& t) {
        TextStyle s = t.typography().body;
        s.weight = 600;
        s.tabularFigures = true;
        return s.withColor(adverse ? t.semantic().danger : t.semantic().success);
    }, parent);
    // AlignAbsolute keeps the text at the right in a right-to-left layout too, where Qt would
    // otherwise mirror the alignment.
    label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    return label;
}

QWidget* figureColumn(const QString& caption, QWidget* figure, QWidget* parent) {
    auto* column = new QWidget(parent);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // Caption and figure stand at the column's right in either direction: a figure ends by its last
    // digit there, under the figures of the tiles above it, and the right is where an Arabic
    // caption starts.
    auto* label = new StyledLabel(caption, TextStyles::labelSmall(), column);
    label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    // The caption and its figure keep together at the middle of the tile. Otherwise the room an
    // Arabic name adds to the tile goes to whichever parts may grow: to the caption over a drawn
    // figure, but to the caption and the variance's text alike, which then stands higher than the
    // other figures of its row. Stretches would do the same but let the tile grow as tall as the list.
    layout->setAlignment(Qt::AlignVCenter);
    layout->addWidget(label);
    // Adding the figure to this layout makes the column its parent, whichever widget it was
    // created under.
    layout->addWidget(figure, 0, Qt::AlignRight | Qt::AlignAbsolute);
    return column;
}

}  // namespace

// The order matters here: the widgets and layouts are created first, because the watches
// registered afterwards call showList, which needs the list and its slot. The month's own watch
// starts last, once the labels have their texts.
BudgetsScreen::BudgetsScreen(AppContext& context, CompanyScope& scope, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope) {
    setObjectName(QStringLiteral("budgetsScreen"));
    exports_ = ReportExportService::toolbarExports(this);
    // The scope's clock supplies the starting month, so the screen follows that clock rather than
    // reading the system date itself.
    const QDate today = scope_.clock()().date();
    year_ = today.year();
    month_ = today.month();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 24);
    layout->setSpacing(12);
    const screen_parts::Header header = screen_parts::addHeader(layout, this, QStringLiteral("setBudget"));
    title_ = header.title;
    explanation_ = header.explanation;
    set_ = header.action;

    auto* monthBar = new QHBoxLayout;
    previous_ = new QPushButton(this);
    previous_->setObjectName(QStringLiteral("previousMonth"));
    previous_->setAutoDefault(false);
    monthBar->addWidget(previous_);
    monthText_ = new StyledLabel(TextStyles::bodyStrong(), this);
    monthText_->setObjectName(QStringLiteral("monthLabel"));
    monthBar->addWidget(monthText_);
    next_ = new QPushButton(this);
    next_->setObjectName(QStringLiteral("nextMonth"));
    next_->setAutoDefault(false);
    monthBar->addWidget(next_);
    monthBar->addStretch();
    // An empty holder that reserves the end of the month bar until there are rows to export and
    // showList creates the toolbar.
    toolbarSlot_ = new QWidget(this);
    auto* toolbarLayout = new QHBoxLayout(toolbarSlot_);
    toolbarLayout->setContentsMargins(0, 0, 0, 0);
    monthBar->addWidget(toolbarSlot_);
    layout->addLayout(monthBar);

    formSlot_ = new QVBoxLayout;
    layout->addLayout(formSlot_);
    rows_ = screen_parts::addScrolledList(layout, this);
    list_ = rows_->parentWidget();

    connect(set_, &QPushButton::clicked, this, &BudgetsScreen::openForm);
    connect(previous_, &QPushButton::clicked, this, [this] { shiftMonth(-1); });
    connect(next_, &QPushButton::clicked, this, [this] { shiftMonth(1); });
    scope_.currencies().watchCurrencies(this, currencies_.onResult([this] { showList(); }), currencies_.onError([this] { showList(); }));
    // A failed read of the groups is ignored, since the list can do without them: groupText falls
    // back to the name in the row. The form, however, does not open until the groups are loaded.
    scope_.ledgers().watchGroups(this, groups_.onResult([this] { showList(); }), groups_.onError([] {}));
    // The actual figures depend on what is posted, so they have to be computed again when the
    // books change, even if no budget was touched.
    connect(&scope_.booksRevision(), &BooksRevision::changed, this, [this] { recompute(); });
    retranslate();
    watchMonth();
}

BudgetsScreen::~BudgetsScreen() = default;

void BudgetsScreen::shiftMonth(int months) {
    // Counts months from year 0 so that a step can cross a year end. January 2025 with -1 gives
    // 2025 * 12 + 1 - 1 - 1 = 24299, which divides into year 2024 with remainder 11, that is
    // December 2024.
    const int t = year_ * 12 + month_ - 1 + months;
    year_ = t / 12;
    month_ = t % 12 + 1;
    monthText_->setText(monthLabel());
    watchMonth();
}

QString BudgetsScreen::monthLabel() const {
    return longMonthName(AppLocalizations::require(this).language(), month_) + QLatin1Char(' ') + QString::number(year_);
}

void BudgetsScreen::watchMonth() {
    // A new context per month: the old month's watch and any answer still on its way go with it.
    delete monthWatch_;
    monthWatch_ = new QObject(this);
    // Forgets the old month's figures, so showList displays the progress ring instead of old
    // amounts under a new month name.
    comparison_ = WatchedValue<Comparison>();
    showList();
    // The budgets delivered here are not used. A result and an error alike start recompute, and
    // what the user sees is the outcome of that query.
    scope_.budgets().watchBudgets(month_, year_, monthWatch_, [this](std::vector<Budget>) { recompute(); },
                                  [this](std::exception_ptr) { recompute(); });
}

void BudgetsScreen::recompute() {
    // The signal for changed books is connected before the first month's watch exists, and without
    // that object there would be no context to tie the answer to.
    if (!monthWatch_) return;
    const BudgetRepository& budgets = scope_.budgets();
    const AccessGuard& guard = scope_.accessGuard();
    // Copied for the job, which must not read members that the screen may change in the meantime.
    const int month = month_;
    const int year = year_;
    scope_.database().submit<Comparison>(
        monthWatch_,
        [&budgets, &guard, month, year] {
            // The role is fetched along with the figures, so showList can decide on the delete
            // buttons without a query of its own.
            const OperatorRole role = guard.role();
            return Comparison{budgets.budgetVsActual(month, year), budgets.budgetsFor(month, year),
                              role == OperatorRole::manager || role == OperatorRole::owner};
        },
        comparison_.onResult([this] { showList(); }), comparison_.onError([this] { showList(); }));
}

void BudgetsScreen::openForm() {
    // Allows one form at a time, and none before the groups are known, as an empty offer would
    // wrongly say that there are no suitable groups.
    if (form_ || !groups_.isLoaded()) return;
    std::vector<LedgerGroup> offered;
    for (const LedgerGroup& group : *groups_) {
        // Assets, liabilities and the like are left out: a monthly target is offered for income
        // and expense groups alone.
        if (group.natureType == LedgerNature::income || group.natureType == LedgerNature::expense) offered.push_back(group);
    }
    form_ = new SetBudgetForm(
        scope_, std::move(offered),
        [this]() -> std::optional<Currency> { return currencies_.isLoaded() ? baseCurrencyOf(*currencies_) : std::nullopt; },
        [this] { return std::pair{month_, year_}; }, [this](std::optional<std::int64_t> savedGroup) { closeForm(savedGroup); }, this);
    formSlot_->addWidget(form_);
}

void BudgetsScreen::closeForm(std::optional<std::int64_t> savedGroup) {
    // This has to be determined before the form is hidden, because hiding it moves the focus
    // elsewhere and the answer would be lost.
    const bool giveKeyboard = form_ && screen_parts::keyboardLeavesWith(this, form_);
    if (form_) {
        form_->hide();
        // Deletion is deferred because this runs from a callback of the form itself, which must
        // still exist when the call returns to it.
        form_->deleteLater();
    }
    // Clearing the pointer is what allows openForm to open a new form.
    form_ = nullptr;
    if (!giveKeyboard) return;
    // The keyboard goes on with the user: to the group's row once the list shows its target, and
    // meanwhile, or when cancelled, to the button that opened the form.
    set_->setFocus(Qt::OtherFocusReason);
    // The path has to match the object names showList gives the tile and its delete button. For
    // group 7 that is "budgetRow/delete-7".
    if (savedGroup) keptFocus_.expect(QStringLiteral("budgetRow/delete-%1").arg(*savedGroup));
}

QStringList BudgetsScreen::rowTexts() const { return screen_parts::rowTexts(rows_); }

ReportTable BudgetsScreen::exportTable() const {
    const AppLocalizations& l = AppLocalizations::require(this);
    ReportTable table;
    table.language = l.language();
    table.companyName = scope_.state().companyName.value_or(QString());
    table.title = l.text("Budget vs Actual", "الميزانية مقابل الفعلي");
    table.periodText = monthLabel();
    table.headers = {l.text("Group", "المجموعة"), l.text("Budgeted", "المُقدَّر"), l.text("Actual", "الفعلي"), l.text("Variance", "الانحراف")};
    const std::optional<Currency> base = currencies_.isLoaded() ? baseCurrencyOf(*currencies_) : std::nullopt;
    // Amounts cannot be formatted without a base currency, so until that and the comparison are
    // there, the table has headers and no rows.
    if (!base || !comparison_.isLoaded()) return table;
    const auto money = [&](const BigInt& minor) { return Money(minor, base->decimalPlaces, base->symbol).format(); };
    for (const BudgetVsActualRow& row : comparison_->rows) {
        table.rows.push_back({groupText(row), money(row.budgetedMinor), money(row.actualMinor), money(row.varianceMinor())});
    }
    return table;
}

// The old toolbar was built with the previous exports, so it is discarded; showList then creates
// one with the new set as soon as there are rows.
void BudgetsScreen::setExports(ReportExportToolbar::Exports exports) {
    exports_ = std::move(exports);
    if (toolbar_) {
        toolbar_->hide();
        toolbar_->deleteLater();
    }
    toolbar_ = nullptr;
    showList();
}

void BudgetsScreen::showList() {
    // Focus is noted before the tiles are destroyed and restored by a guard, so the early returns
    // below restore it as well.
    keptFocus_.remember(list_, set_);
    const auto refocus = qScopeGuard([this] { keptFocus_.restore(list_, set_); });
    screen_parts::clear(rows_);
    // The toolbar stays the same one while the list is read again, so the keyboard on an export
    // button stays there; it is shown only beside rows to export.
    bool hasRows = false;
    // Guards run in reverse order of creation, so the toolbar's visibility is settled before the
    // focus is restored. That matters because a hidden button cannot take the keyboard.
    const auto showToolbar = qScopeGuard([this, &hasRows] {
        if (toolbar_) toolbar_->setVisible(hasRows);
    });

    const AppLocalizations& l = AppLocalizations::require(this);
    const auto centred = [this](QWidget* widget) { rows_->addWidget(widget, 1, Qt::AlignCenter); };
    // The states are checked in order of dependence: amounts need a currency, so its error,
    // loading and absence come before those of the comparison. What follows may dereference both.
    if (currencies_.error()) return centred(new ErrorState(currencies_.error(), list_));
    if (!currencies_.isLoaded()) return centred(new ProgressRing(list_));
    const std::optional<Currency> base = baseCurrencyOf(*currencies_);
    if (!base) return centred(new StyledLabel(l.text("No currencies configured yet", "لم يتم إعداد أي عملات بعد"), TextStyles::secondary(), list_));
    if (comparison_.error()) return centred(new ErrorState(comparison_.error(), list_));
    if (!comparison_.isLoaded()) return centred(new ProgressRing(list_));
    if (comparison_->rows.empty()) {
        auto* empty = new StyledLabel(l.text(QStringLiteral("No budgets set for %1 yet.").arg(monthLabel()),
                                             QStringLiteral("لا توجد ميزانيات محددة لـ %1 بعد.").arg(monthLabel())),
                                      TextStyles::secondary(), list_);
        empty->setObjectName(QStringLiteral("emptyText"));
        return centred(empty);
    }
    // The toolbar keeps to its buttons' width at the far end of the month bar: left to stretch, it
    // would share the bar's room with the stretch before it and stand in the middle.
    hasRows = true;
    // Created on the first list with rows and reused afterwards; without exports none is made.
    if (exports_ && !toolbar_) {
        // The table is requested through a function, so an export takes the month and figures
        // current at that moment, not those from when the toolbar was created.
        toolbar_ = new ReportExportToolbar([this] { return exportTable(); }, *exports_, toolbarSlot_);
        toolbarSlot_->layout()->addWidget(toolbar_);
        toolbarSlot_->layout()->setAlignment(toolbar_, Qt::AlignTrailing | Qt::AlignVCenter);
    }

    const auto money = [&](const BigInt& minor) { return Money(minor, base->decimalPlaces, base->symbol); };
    for (const BudgetVsActualRow& row : comparison_->rows) {
        auto* tile = new QFrame(list_);
        tile->setObjectName(QStringLiteral("budgetRow"));
        tile->setStyleSheet(QStringLiteral("QFrame#budgetRow { border: 1px solid %1; border-radius: 8px; }")
                                .arg(AppTheme::of(this).scheme().outline.name(QColor::HexArgb)));
        const Money variance = money(row.varianceMinor());
        // A plain-text copy of the tile, for example "Rent | 100.00 | 120.00 | 20.00 | adverse",
        // with the last part standing in for the colour. The words adverse and ok are not
        // translated.
        tile->setProperty("rowText", QStringList{groupText(row), money(row.budgetedMinor).format(), money(row.actualMinor).format(),
                                                 variance.format(), row.isAdverse() ? QStringLiteral("adverse") : QStringLiteral("ok")}
                                         .join(QStringLiteral(" | ")));
        auto* tileLayout = new QHBoxLayout(tile);
        tileLayout->setContentsMargins(12, 10, 12, 10);
        tileLayout->setSpacing(16);
        auto* names = new QVBoxLayout;
        names->setSpacing(2);
        names->addWidget(new StyledLabel(groupText(row), TextStyles::bodyStrong(), tile));
        names->addWidget(new StyledLabel(ledgerNatureLabel(l.language(), row.nature), TextStyles::secondary(), tile));
        tileLayout->addLayout(names, 2);
        tileLayout->addWidget(figureColumn(l.text("Budgeted", "المُقدَّر"), new FigureText(money(row.budgetedMinor), tile), tile), 1);
        tileLayout->addWidget(figureColumn(l.text("Actual", "الفعلي"), new FigureText(money(row.actualMinor), tile), tile), 1);
        tileLayout->addWidget(figureColumn(l.text("Variance", "الانحراف"), varianceLabel(variance, row.isAdverse(), tile), tile), 1);
        std::optional<std::int64_t> budgetId;
        // The comparison rows name their group but not the budget's id, so the id is looked up by
        // group; should several match, the last one is taken.
        for (const Budget& budget : comparison_->budgets) {
            if (budget.ledgerGroupId == row.ledgerGroupId) budgetId = budget.id;
        }
        // No button appears for a role that may not delete, nor for a row whose budget was not
        // found.
        if (comparison_->mayDelete && budgetId) {
            auto* remove = new QPushButton(QStringLiteral("✕"), tile);
            // Named after the group rather than the budget, so closeForm can find it knowing just
            // the group that was saved.
            remove->setObjectName(QStringLiteral("delete-%1").arg(row.ledgerGroupId));
            remove->setToolTip(l.text("Delete this budget", "حذف هذه الموازنة"));
            remove->setProperty("variant", QStringLiteral("text"));
            remove->setAutoDefault(false);
            // The handler gets its own copy because the comparison may be replaced by a newer one
            // before the button is clicked.
            const BudgetVsActualRow copy = row;
            const std::int64_t id = *budgetId;
            connect(remove, &QPushButton::clicked, this, [this, copy, id] { confirmDelete(copy, id); });
            tileLayout->addWidget(remove);
        }
        rows_->addWidget(tile);
    }
    rows_->addStretch();
}

QString BudgetsScreen::groupText(const BudgetVsActualRow& row) const {
    // The group's own record gives a name in the current language. Until the groups are loaded, or
    // if the group is not among them, the name delivered with the row is used.
    if (groups_.isLoaded()) {
        const auto group = std::find_if(groups_->begin(), groups_->end(), [&](const LedgerGroup& g) { return g.id == row.ledgerGroupId; });
        if (group != groups_->end()) return ledgerGroupDisplayName(AppLocalizations::require(this).language(), *group);
    }
    return row.groupName;
}

// The texts are composed when the question opens, while the deletion captures the budget's id, so
// moving to another month meanwhile cannot redirect it.
void BudgetsScreen::confirmDelete(const BudgetVsActualRow& row, std::int64_t budgetId) {
    const AppLocalizations& l = AppLocalizations::require(this);
    const QString group = groupText(row);
    // The month and its year wrap together, should the question need two lines.
    const QString month = monthLabel().replace(QLatin1Char(' '), QChar::Nbsp);
    const QString question = l.text(QStringLiteral("Delete the %1 budget for %2?").arg(group, month),
                                    QStringLiteral("حذف موازنة %1 لشهر %2؟").arg(group, month));
    const QString explanation =
        l.text("Only the budget figure is removed. Posted vouchers, and so the actual figure, are not affected.",
               "يُحذف رقم الموازنة فقط. لا تتأثر المستندات المرحَّلة، ولا يتأثر بذلك الرقم الفعلي.");
    ConfirmDialog::ask(this, question, explanation, l.text("Cancel", "إلغاء"), l.text("Delete", "حذف"), [this, budgetId] {
        const BudgetRepository& budgets = scope_.budgets();
        // Success has no handler of its own: the list is redrawn through the watches, not from
        // here. A failure goes to the application's error reporting and leaves the list as it is.
        scope_.database().submit<bool>(
            this, [&budgets, budgetId] { return budgets.deleteBudget(budgetId), true; }, [](bool) {},
            [this](std::exception_ptr error) { context_.uncaughtErrors().report(error); });
    });
}

// Covers the texts that showList does not rebuild. It runs once during construction and again when
// the interface scope changes.
void BudgetsScreen::retranslate() {
    const AppLocalizations& l = AppLocalizations::require(this);
    title_->setText(l.text("Budgets", "الميزانيات"));
    explanation_->setText(l.text("A monthly target per ledger group — Income or Expense — compared against what was actually posted, "
                                 "recomputed fresh every time you open this.",
                                 "هدف شهري لكل مجموعة حسابات — إيرادات أو مصروفات — مقارناً بما رُحّل فعلياً، ويُعاد احتسابه من جديد كلما فتحت هذه الشاشة."));
    set_->setText(withLeadingPlus(l.text("Set Budget", "تحديد ميزانية")));
    // The chevrons point the way the months run in the reading direction.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    previous_->setText(rtl ? QStringLiteral("›") : QStringLiteral("‹"));
    next_->setText(rtl ? QStringLiteral("‹") : QStringLiteral("›"));
    previous_->setToolTip(l.text("Previous month", "الشهر السابق"));
    next_->setToolTip(l.text("Next month", "الشهر التالي"));
    monthText_->setText(monthLabel());
}

bool BudgetsScreen::event(QEvent* event) {
    // The tiles hold translated texts and a border colour taken from the theme, so they have to be
    // rebuilt along with the fixed labels. The event is still passed on to QWidget.
    if (event->type() == kUiScopeChangedEvent) {
        retranslate();
        showList();
    }
    return QWidget::event(event);
}

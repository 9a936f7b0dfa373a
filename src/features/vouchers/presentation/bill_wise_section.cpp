/*
 * Lets a voucher line open a new bill, stay on account or be spread over its ledger's open bills,
 * and turns that choice into signed posting amounts. The choices live in a BillSettlement owned by
 * the caller and edited here by reference, while the bill widgets are thrown away and rebuilt from
 * it. Settling loads the ledger's bills, and the answer redraws the list; ticks and typed amounts
 * go back into the settlement, and the summary is worked out again from there. No bills can load
 * until showLedger has named a ledger.
 */
#include "features/vouchers/presentation/bill_wise_section.h"

#include "core/localization/bidi_isolate.h"
#include "core/money/money.h"
#include "core/theme/app_theme.h"
#include "core/widgets/literal_text.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "l10n/app_localizations.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <algorithm>

// Allocations are held as typed text without a sign, so the sign is put on here: an amount read as
// 1250 minor units is posted as 1250 on a debit line and as -1250 on a credit line.
BillPostingInputs billPostingInputs(const BillSettlement& settlement, bool ledgerKeepsBills, bool isDebit,
                                    std::int64_t decimalPlaces) {
    // Comes before the mode is looked at, because the settlement outlives a change of ledger and
    // may still hold a mode and allocations chosen for another one.
    if (!ledgerKeepsBills) return {};
    switch (settlement.mode) {
    case BillSettlementMode::newBill: return {};
    // Allocations typed earlier may still be in the settlement; they are left out here, not
    // erased, so they are back when the mode returns to settling.
    case BillSettlementMode::onAccount: return {.allocations = {}, .isNewBillReference = false};
    case BillSettlementMode::againstBills: break;
    }
    BillPostingInputs inputs{.allocations = {}, .isNewBillReference = false};
    for (const auto& [billId, text] : settlement.allocations) {
        // A text that does not parse, such as a half-typed amount, counts as zero; its bill still
        // gets an entry.
        const BigInt amount = ::Money::tryParseMinorUnits(text, decimalPlaces).value_or(BigInt(0));
        inputs.allocations.push_back({.billReferenceId = billId, .amountMinor = isDebit ? amount : BigInt(-amount)});
    }
    return inputs;
}

// The open amount may carry either sign and only its size counts. With a line of 1000 and 700
// allocated, a bill open at -500 gets the remaining 300. With all 1000 allocated nothing remains,
// so the full 500 is proposed and the summary then shows the excess as an error.
BigInt proposedAllocation(const BigInt& lineAmount, const BigInt& alreadyAllocated, const BigInt& openAmount) {
    const BigInt remaining = lineAmount - alreadyAllocated;
    const BigInt open = openAmount < 0 ? BigInt(-openAmount) : openAmount;
    return remaining > 0 && remaining < open ? remaining : open;
}


// Keeps a reference to the settlement, which must therefore outlive the section. The bills area is
// not built here: it first appears when rebuildBills runs in the settling mode.
BillWiseSection::BillWiseSection(BillSettlement& settlement, AmountFormat base, std::function<QString()> lineAmountText,
                                 BillLoader loader, QWidget* parent)
    : QFrame(parent), settlement_(settlement), base_(std::move(base)), lineAmountText_(std::move(lineAmountText)),
      loader_(std::move(loader)) {
    setObjectName(QStringLiteral("billWiseSection"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(6);
    title_ = new StyledLabel(TextStyles::bodyStrong(), this);
    title_->setObjectName(QStringLiteral("billWiseTitle"));
    layout->addWidget(title_);

    auto* modes = new QHBoxLayout;
    modes->setSpacing(0);
    newBill_ = new QPushButton(this);
    settle_ = new QPushButton(this);
    onAccount_ = new QPushButton(this);
    const std::pair<QPushButton*, BillSettlementMode> segments[] = {
        {newBill_, BillSettlementMode::newBill}, {settle_, BillSettlementMode::againstBills}, {onAccount_, BillSettlementMode::onAccount}};
    for (const auto& [segment, mode] : segments) {
        segment->setCheckable(true);
        // Keeps Enter in a surrounding dialog from pressing a mode button.
        segment->setAutoDefault(false);
        // The theme fills the chosen mode; the others read as plain text.
        segment->setProperty("variant", QStringLiteral("segment"));
        modes->addWidget(segment);
        // Listens to clicked, not toggled: setChecked does not emit clicked, so setMode and
        // retranslate can set the checked states without calling setMode again.
        connect(segment, &QPushButton::clicked, this, [this, mode] { setMode(mode); });
    }
    newBill_->setObjectName(QStringLiteral("billModeNew"));
    settle_->setObjectName(QStringLiteral("billModeSettle"));
    onAccount_->setObjectName(QStringLiteral("billModeOnAccount"));
    modes->addStretch();
    layout->addLayout(modes);

    // An empty slot that keeps the bills below the mode buttons; rebuildBills puts each new area
    // in it.
    billsLayout_ = new QVBoxLayout;
    billsLayout_->setSpacing(4);
    layout->addLayout(billsLayout_);
    retranslate();
}

QPushButton* BillWiseSection::modeButton(BillSettlementMode mode) const {
    switch (mode) {
    case BillSettlementMode::newBill: return newBill_;
    case BillSettlementMode::againstBills: return settle_;
    case BillSettlementMode::onAccount: return onAccount_;
    }
    return newBill_;
}

// Searches the current area only, so boxes of a dropped area awaiting deletion are not found. The
// boxes come in the order they were created, which is the order of bills_; rebuildBills relies on
// this to match them by index.
QList<QCheckBox*> BillWiseSection::billChecks() const {
    return billsArea_ ? billsArea_->findChildren<QCheckBox*>(QStringLiteral("billCheck")) : QList<QCheckBox*>{};
}

// Only ticked bills have a field, so an unticked or unknown bill gives null.
QLineEdit* BillWiseSection::allocationField(std::int64_t billReferenceId) const {
    for (const auto& [id, field] : fields_) {
        if (id == billReferenceId) return field;
    }
    return nullptr;
}

// Empty while no summary is on screen: in the other modes, during a load, after a failed one, or
// when the ledger has no open bills.
QString BillWiseSection::summaryText() const { return summary_ ? summary_->text() : QString(); }

// A call with the same ledger refreshes the title and keeps the bills already read. The
// allocations in the settlement are left alone in either case.
void BillWiseSection::showLedger(std::int64_t ledgerId, const QString& ledgerName) {
    const bool other = ledgerId_ != ledgerId;
    ledgerId_ = ledgerId;
    ledgerName_ = ledgerName;
    retranslate();
    if (other) {
        bills_.reset();
        billsError_ = nullptr;
        if (settlement_.mode == BillSettlementMode::againstBills) reloadBills();
        rebuildBills();
    }
}

void BillWiseSection::setMode(BillSettlementMode mode) {
    settlement_.mode = mode;
    // The buttons are in no exclusive group, so a click on the chosen one would untick it; setting
    // all three puts that right.
    for (QPushButton* segment : {newBill_, settle_, onAccount_}) segment->setChecked(segment == modeButton(mode));
    // Bills already read are used again, an empty list included. After a failed load bills_ is
    // still unset, so pressing the settle button again retries.
    if (mode == BillSettlementMode::againstBills && !bills_ && !loading_) reloadBills();
    rebuildBills();
}

// Draws nothing itself: its callers run rebuildBills afterwards, which shows the progress bar
// while loading_ is set.
void BillWiseSection::reloadBills() {
    if (!ledgerId_ || !loader_) return;
    // Set before the loader is called, so that an answer given during the call itself can clear it
    // for good.
    loading_ = true;
    billsError_ = nullptr;
    // Each load takes a new number. If load 1 is still out when load 2 starts, the answer carrying
    // 1 no longer matches loadSerial_ and is ignored.
    const int serial = ++loadSerial_;
    const std::int64_t ledgerId = *ledgerId_;
    // Turns null when the section is destroyed, so a late answer can tell; the callbacks test it
    // before reading any member.
    QPointer<BillWiseSection> self(this);
    loader_(
        ledgerId, this,
        [self, serial](std::vector<OutstandingBill> bills) {
            // An answer for a ledger chosen before is dropped.
            if (!self || serial != self->loadSerial_) return;
            self->loading_ = false;
            self->bills_ = std::move(bills);
            self->rebuildBills();
        },
        [self, serial](std::exception_ptr error) {
            // A superseded load's failure must not end the loading state of the newer one.
            if (!self || serial != self->loadSerial_) return;
            self->loading_ = false;
            self->billsError_ = error;
            self->rebuildBills();
        });
}

// Builds the area anew from the settlement and the load state. A running load takes precedence
// over an error, and an error over the bills.
void BillWiseSection::rebuildBills() {
    // The bill line holding the focus keeps it across the rebuild (a tick, a new language), so
    // Space can go on down the list.
    std::optional<std::pair<std::int64_t, bool>> focused;
    // Read before the old area and fields_ go. The flag is true for a tick box and false for an
    // amount field.
    if (billsArea_ && bills_) {
        const QList<QCheckBox*> checks = billChecks();
        for (int i = 0; i < checks.size() && i < static_cast<int>(bills_->size()); ++i) {
            if (checks[i]->hasFocus()) focused = std::pair{(*bills_)[i].billReferenceId, true};
        }
        for (const auto& [id, field] : fields_) {
            if (field->hasFocus()) focused = std::pair{id, false};
        }
    }
    if (billsArea_) {
        billsArea_->hide();
        // Deleted later, not at once, because a tick box inside this area may be the sender of the
        // signal that led here. It is hidden first so that it does not show beside its
        // replacement.
        billsArea_->deleteLater();
        billsArea_ = nullptr;
    }
    // The summary and the fields are children of the dropped area, so these pointers must not
    // outlast it; refreshSummary can be called at any time and checks summary_.
    summary_ = nullptr;
    fields_.clear();
    if (settlement_.mode != BillSettlementMode::againstBills) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    billsArea_ = new QWidget(this);
    auto* area = new QVBoxLayout(billsArea_);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(4);
    billsLayout_->addWidget(billsArea_);
    // Shown once built, with all it holds, rather than at the event loop's next turn: until then
    // the box is laid out without its bills, the list of lines shrinks and its scroll offset is cut
    // to the shorter list.
    const auto showArea = qScopeGuard([area = billsArea_] { area->show(); });
    if (loading_) {
        auto* bar = new QProgressBar(billsArea_);
        // An empty range makes the bar a busy indicator, as the load reports no progress.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedHeight(3);
        area->addWidget(bar);
        return;
    }
    if (billsError_) {
        area->addWidget(new StyledLabel(l.text("Could not load open bills.", "تعذّر تحميل الفواتير المفتوحة."), TextStyles::danger(), billsArea_));
        return;
    }
    if (!bills_) return;
    if (bills_->empty()) {
        area->addWidget(new StyledLabel(l.text("No open bills for ", "لا توجد فواتير مفتوحة لحساب ") + ledgerName_ + QStringLiteral("."),
                                        TextStyles::secondary(), billsArea_));
        return;
    }
    for (const OutstandingBill& bill : *bills_) {
        auto* line = new QHBoxLayout;
        auto* check = new QCheckBox(billsArea_);
        check->setObjectName(QStringLiteral("billCheck"));
        const BigInt open = bill.openAmountMinor < 0 ? BigInt(-bill.openAmountMinor) : bill.openAmountMinor;
        // The pieces of a bill line are the same in both languages. In the English screen a
        // reference typed in Arabic stands in its own isolate, so it does not turn the line around.
        QString text = (l.isEnglish() ? isolatedWhereRightToLeft(bill.billReference) : bill.billReference) + QStringLiteral(" — ") + format(open) + QStringLiteral(" open");
        if (bill.dueDate) text += QStringLiteral(", due ") + bill.dueDate->date().toString(QStringLiteral("yyyy-MM-dd"));
        // The label names the tick box it stands for, so an ampersand in a typed reference would
        // mark a shortcut key: it is doubled to be shown.
        auto* label = new StyledLabel(literal_text::mnemonicFree(text), TextStyles::body(), billsArea_);
        label->setBuddy(check);
        check->setAccessibleName(text);
        const auto held = std::find_if(settlement_.allocations.begin(), settlement_.allocations.end(),
                                       [&bill](const auto& allocation) { return allocation.first == bill.billReferenceId; });
        // Set before toggled is connected below; otherwise restoring a tick would call tick and
        // start another rebuild from inside this loop.
        check->setChecked(held != settlement_.allocations.end());
        line->addWidget(check);
        line->addWidget(label, 1);
        if (held != settlement_.allocations.end()) {
            auto* field = new QLineEdit(held->second, billsArea_);
            field->setObjectName(QStringLiteral("billAllocation"));
            field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            field->setFixedWidth(120);
            // An amount reads left to right and stands at the right of its field in both
            // languages, as the line's own amount does.
            field->setLayoutDirection(Qt::LeftToRight);
            field->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
            field->setAccessibleName(l.text("Amount", "المبلغ"));
            const std::int64_t id = bill.billReferenceId;
            // Looks the allocation up by id on each edit, since ticking and unticking move the
            // vector's entries. Only the summary is refreshed: a rebuild would replace the field
            // being typed in.
            connect(field, &QLineEdit::textChanged, this, [this, id](const QString& typed) {
                for (auto& allocation : settlement_.allocations) {
                    if (allocation.first == id) allocation.second = typed;
                }
                refreshSummary();
            });
            line->addWidget(field);
            fields_.emplace_back(bill.billReferenceId, field);
        }
        area->addLayout(line);
        // The handler keeps its own copy because bills_ can be replaced while the tick box still
        // exists.
        const OutstandingBill copy = bill;
        connect(check, &QCheckBox::toggled, this, [this, copy](bool ticked) { tick(copy, ticked); });
    }
    summary_ = new StyledLabel(TextStyles::body(), billsArea_);
    summary_->setObjectName(QStringLiteral("billSummary"));
    area->addWidget(summary_);
    refreshSummary();
    if (!focused) return;
    // The guard would show the area only on return, after the focus has been set, so it is shown
    // here first.
    billsArea_->show();
    // If the field that had the focus is gone, the loop below falls back to the tick box of the
    // same bill.
    QWidget* target = focused->second ? nullptr : allocationField(focused->first);
    const QList<QCheckBox*> checks = billChecks();
    for (int i = 0; !target && i < checks.size(); ++i) {
        if ((*bills_)[i].billReferenceId == focused->first) target = checks[i];
    }
    if (target) target->setFocus(Qt::OtherFocusReason);
}

// Changes the settlement first, then redraws from it. Unticking discards the typed amount, so
// ticking the bill again brings a fresh proposal.
void BillWiseSection::tick(const OutstandingBill& bill, bool ticked) {
    auto& allocations = settlement_.allocations;
    const auto held = std::find_if(allocations.begin(), allocations.end(),
                                   [&bill](const auto& allocation) { return allocation.first == bill.billReferenceId; });
    if (!ticked) {
        if (held != allocations.end()) allocations.erase(held);
    } else if (held == allocations.end()) {
        // The total is taken before this bill is added. On a line of 1000, a first bill open at
        // 800 gets 800 and a second open at 500 gets the remaining 200.
        const BigInt proposal = proposedAllocation(lineAmount(), allocatedTotal(), bill.openAmountMinor);
        allocations.emplace_back(bill.billReferenceId, ::Money(proposal, base_.decimalPlaces, base_.symbol).toPlainText());
    }
    rebuildBills();
}

// Sums the texts afresh on each call, so an edit counts at once. It covers every allocation held,
// whether or not its bill is in the list shown.
BigInt BillWiseSection::allocatedTotal() const {
    BigInt total = 0;
    for (const auto& allocation : settlement_.allocations) {
        total += ::Money::fromMajorUnitsText(allocation.second, base_.symbol, base_.decimalPlaces).minorUnits();
    }
    return total;
}

// Asks the owner for the amount's text each time instead of keeping a copy; without a callback an
// empty text is read.
BigInt BillWiseSection::lineAmount() const {
    return ::Money::fromMajorUnitsText(lineAmountText_ ? lineAmountText_() : QString(), base_.symbol, base_.decimalPlaces).minorUnits();
}

QString BillWiseSection::format(const BigInt& minor) const { return ::Money(minor, base_.decimalPlaces, base_.symbol).format(); }

void BillWiseSection::refreshSummary() {
    if (!summary_) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    const BigInt allocated = allocatedTotal();
    const BigInt amount = lineAmount();
    summary_->setText(l.text("Allocated ", "تم تخصيص ") + format(allocated) + l.text(" of ", " من ") + format(amount));
    // Equal amounts are not enough: 0 of 0 is still an error, while 1000 of 1000 is not.
    summaryError_ = !(allocated == amount && amount > 0);
    summary_->setStylePicker(summaryError_ ? TextStyles::danger() : TextStyles::body());
}

// Covers the parts that survive a rebuild: border, title and mode buttons. The checked states come
// from the settlement, so a line that already had a mode shows it from the start.
void BillWiseSection::retranslate() {
    const AppLocalizations& l = AppLocalizations::require(this);
    // The rule names this object because labels are frames too, and a plain QFrame rule would draw
    // the border around each label inside.
    setStyleSheet(QStringLiteral("QFrame#billWiseSection { border: 1px solid %1; border-radius: 8px; }")
                      .arg(AppTheme::of(this).scheme().outline.name(QColor::HexArgb)));
    title_->setText(l.text("Bill-wise details — ", "تفاصيل فاتورة بفاتورة — ") + isolatedIn(l.language(), ledgerName_));
    newBill_->setText(l.text("New Bill", "فاتورة جديدة"));
    settle_->setText(l.text("Settle Bills", "تسوية الفواتير"));
    onAccount_->setText(l.text("On Account", "على الحساب"));
    for (QPushButton* segment : {newBill_, settle_, onAccount_}) segment->setChecked(segment == modeButton(settlement_.mode));
}

// Rebuilding here loses no typed amounts, since they are kept in the settlement and not in the
// fields.
bool BillWiseSection::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) {
        retranslate();
        // The texts of the bill lines and the summary are built in the language of the moment.
        if (settlement_.mode == BillSettlementMode::againstBills) rebuildBills();
    }
    return QFrame::event(event);
}

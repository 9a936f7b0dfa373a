/*
 * Takes a new order or note from typed fields to a posted voucher. Three watches feed the choice
 * boxes, and the form is hidden, not destroyed, whenever one of them fails or has not loaded, so
 * what was typed survives. Line rows are widgets kept in step with rows_, which holds at least one
 * from the constructor on. Posting checks the fields on the spot, copies them out, and hands the
 * copies to a database task whose answer either resets the form for the next voucher or shows the
 * error above Post.
 */
#include "features/vouchers/presentation/reference_voucher_entry_screen.h"

#include "app/app_context.h"
#include "core/errors/friendly_error_message.h"
#include "core/localization/accounting_labels.h"
#include "core/money/digit_count.h"
#include "core/money/money.h"
#include "core/widgets/card_box.h"
#include "core/widgets/choice_box.h"
#include "core/widgets/error_state.h"
#include "core/widgets/form_field.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/screen_parts.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "core/widgets/user_edits.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/repositories/currency_repository.h"
#include "data/repositories/ledger_repository.h"
#include "data/repositories/reference_voucher_repository.h"
#include "data/repositories/voucher_numbering.h"
#include "data/repositories/voucher_repository.h"
#include "features/hr/presentation/hr_context.h"
#include "features/vouchers/presentation/voucher_form_support.h"
#include "l10n/app_localizations.h"

#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A whole number greater than zero, written in ASCII digits only.
std::optional<BigInt> wholeQuantity(const QString& text) {
    const QString trimmed = text.trimmed();
    // Signs are refused before parsing, so +5 fails although it is positive; zero fails the check
    // after it. Surrounding spaces are dropped first, so " 12 " gives 12. More than 30 characters
    // are refused whatever they are.
    if (trimmed.isEmpty() || trimmed.size() > 30 || trimmed.front() == u'+' || trimmed.front() == u'-') return std::nullopt;
    const std::optional<BigInt> value = signedWholeNumber(trimmed);
    if (!value || *value <= 0) return std::nullopt;
    return value;
}

}  // namespace

ReferenceVoucherEntryScreen::ReferenceVoucherEntryScreen(AppContext& context, CompanyScope& scope, VoucherType type, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope), type_(type), voucherDate_(scope.clock()()) {
    setObjectName(QStringLiteral("referenceVoucherEntryScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 24);
    build();
    layout->addWidget(form_, 1);
    status_ = new ProgressRing(this);
    layout->addWidget(status_, 1, Qt::AlignCenter);

    const auto refresh = [this] { showState(); };
    scope_.ledgers().watchLedgers(this, ledgers_.onResult(refresh), ledgers_.onError(refresh));
    scope_.referenceVouchers().watchStockItems(this, items_.onResult(refresh), items_.onError(refresh));
    scope_.referenceVouchers().watchGodowns(this, godowns_.onResult(refresh), godowns_.onError(refresh));
    // The first line exists before retranslate, so its labels are registered in labels_ and get
    // their text there. showState then swaps the ring for whatever the watches allow.
    addRow();
    retranslate();
    showState();
    suggestNumber();
}

ReferenceVoucherEntryScreen::~ReferenceVoucherEntryScreen() = default;

void ReferenceVoucherEntryScreen::build() {
    form_ = new QWidget(this);
    auto* layout = new QVBoxLayout(form_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    title_ = new StyledLabel(TextStyles::heading(), form_);
    layout->addWidget(title_);

    auto* top = new QHBoxLayout;
    number_ = new QLineEdit(form_);
    number_->setObjectName(QStringLiteral("number"));
    top->addWidget(labelled(number_, "Number", "الرقم"), 1);
    date_ = hr_ui::dateField(voucherDate_.date(), QStringLiteral("date"), form_);
    // A picked day is stored at midnight; until one is picked, voucherDate_ keeps the moment the
    // clock gave the constructor.
    connect(date_, &QDateEdit::dateChanged, this, [this](const QDate& day) { voucherDate_ = QDateTime(day, QTime(0, 0)); });
    top->addWidget(labelled(date_, "Date", "التاريخ"), 1);
    party_ = new ChoiceBox(form_);
    party_->setObjectName(QStringLiteral("party"));
    top->addWidget(labelled(party_, "Party (optional)", "الجهة (اختياري)"), 1);
    layout->addLayout(top);

    narration_ = new QLineEdit(form_);
    narration_->setObjectName(QStringLiteral("narration"));
    layout->addWidget(labelled(narration_, "Narration", "البيان"));

    auto* header = new QHBoxLayout;
    itemsHeader_ = new StyledLabel(TextStyles::bodyStrong(), form_);
    header->addWidget(itemsHeader_, 1);
    addItem_ = new QPushButton(form_);
    addItem_->setObjectName(QStringLiteral("addItem"));
    addItem_->setAutoDefault(false);
    connect(addItem_, &QPushButton::clicked, this, [this] { addRow(); });
    header->addWidget(addItem_);
    layout->addLayout(header);
    auto* divider = new QFrame(form_);
    divider->setFrameShape(QFrame::HLine);
    divider->setProperty("divider", true);
    layout->addWidget(divider);

    noItems_ = new StyledLabel(TextStyles::secondary(), form_);
    noItems_->setWordWrap(true);
    layout->addWidget(noItems_);
    auto* scroll = new QScrollArea(form_);
    scroll->setFrameShape(QFrame::NoFrame);
    // Its rows' controls take Tab, and the area scrolls to each; it is no stop of its own.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    linesArea_ = new QWidget(scroll);
    lines_ = new QVBoxLayout(linesArea_);
    lines_->setContentsMargins(0, 0, 0, 0);
    // This stretch stays the last item: addRow inserts each line just before it, which keeps the
    // lines at the top.
    lines_->addStretch();
    scroll->setWidget(linesArea_);
    layout->addWidget(scroll, 1);

    error_ = new StyledLabel(TextStyles::danger(), form_);
    error_->setObjectName(QStringLiteral("error"));
    error_->setWordWrap(true);
    error_->hide();
    layout->addWidget(error_);
    post_ = new QPushButton(form_);
    post_->setObjectName(QStringLiteral("post"));
    post_->setAutoDefault(false);
    connect(post_, &QPushButton::clicked, this, [this] { postVoucher(); });
    layout->addWidget(post_, 0, Qt::AlignLeading);
    // The line rows watch themselves as they are added.
    onUserEdits(form_, this, [this] { setError({}); });
}

// Wraps a field in a FormField and registers how to set its label, so retranslate and addRow can
// relabel everything. The two texts are kept as bare pointers and must be string literals. The
// QPointer turns null when a removed line takes its fields along, and the entry then does nothing.
QWidget* ReferenceVoucherEntryScreen::labelled(QWidget* field, const char* english, const char* arabic) {
    auto* box = new FormField(field, field->parentWidget());
    labels_.push_back([box = QPointer<FormField>(box), english, arabic](const AppLocalizations& l) {
        if (box) box->setLabel(l.text(QString::fromUtf8(english), QString::fromUtf8(arabic)));
    });
    return box;
}

QString ReferenceVoucherEntryScreen::errorText() const { return error_->isVisible() ? error_->text() : QString(); }

// Runs after every watch answer and UI scope change and decides between an error, the ring and the
// form. After it returns, status_ is null exactly when the form is shown.
void ReferenceVoucherEntryScreen::showState() {
    std::exception_ptr failure = ledgers_.error() ? ledgers_.error() : items_.error() ? items_.error() : godowns_.error();
    if (status_) {
        status_->hide();
        status_->deleteLater();
        status_ = nullptr;
    }
    if (failure || !isLoaded()) {
        form_->hide();
        status_ = failure ? static_cast<QWidget*>(new ErrorState(failure, this)) : new ProgressRing(this);
        layout()->addWidget(status_);
        layout()->setAlignment(status_, Qt::AlignCenter);
        return;
    }
    const AppLocalizations& l = AppLocalizations::require(this);
    {
        const QVariant chosen = party_->currentData();
        QSignalBlocker block(party_);
        party_->clear();
        party_->addItem(l.text("None", "بدون"), QVariant());
        for (const Ledger& ledger : *ledgers_) party_->addItem(ledger.name, QVariant::fromValue<qint64>(ledger.id));
        // The chosen party is found again by id, as its position may have moved. findData gives -1
        // for a ledger no longer listed, and max(0, -1) falls back to None. Signals are blocked,
        // so refilling does not pass for a choice by the user.
        party_->setCurrentIndex(chosen.isValid() ? std::max(0, party_->findData(chosen)) : 0);
    }
    refreshRowChoices();
    const bool hasItems = !items_->empty();
    addItem_->setEnabled(hasItems);
    noItems_->setVisible(!hasItems);
    // The scroll area puts linesArea_ in its viewport, so the area itself is two parents up.
    linesArea_->parentWidget()->parentWidget()->setVisible(hasItems);
    form_->show();
}

void ReferenceVoucherEntryScreen::refreshRowChoices() {
    if (!isLoaded()) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    for (LineRow& row : rows_) {
        {
            const QVariant chosen = row.item->currentData();
            QSignalBlocker block(row.item);
            row.item->clear();
            for (const StockItem& item : *items_) row.item->addItem(item.name, QVariant::fromValue<qint64>(item.id));
            // The item box has no None entry, so a new line, or one whose item is gone, gets -1
            // and stays unchosen, which postVoucher skips; the godown below falls back to its None
            // at 0.
            row.item->setCurrentIndex(chosen.isValid() ? row.item->findData(chosen) : -1);
        }
        const QVariant chosen = row.godown->currentData();
        QSignalBlocker block(row.godown);
        row.godown->clear();
        row.godown->addItem(l.text("None", "بدون"), QVariant());
        for (const Godown& godown : *godowns_) row.godown->addItem(godown.name, QVariant::fromValue<qint64>(godown.id));
        row.godown->setCurrentIndex(chosen.isValid() ? std::max(0, row.godown->findData(chosen)) : 0);
    }
}

void ReferenceVoucherEntryScreen::addRow() {
    LineRow row;
    // A card of the theme's, quiet in both themes, rather than the platform's panel frame.
    row.box = new CardBox(linesArea_);
    row.box->setObjectName(QStringLiteral("line"));
    auto* grid = new QVBoxLayout(row.box);
    grid->setContentsMargins(10, 8, 10, 8);
    auto* first = new QHBoxLayout;
    row.item = new ChoiceBox(row.box);
    row.item->setObjectName(QStringLiteral("item"));
    first->addWidget(labelled(row.item, "Stock item", "الصنف"), 1);
    row.remove = new QPushButton(QStringLiteral("✕"), row.box);
    row.remove->setObjectName(QStringLiteral("removeLine"));
    row.remove->setProperty("variant", QStringLiteral("text"));
    row.remove->setAutoDefault(false);
    QWidget* box = row.box;
    connect(row.remove, &QPushButton::clicked, this, [this, box] { removeRow(box); });
    first->addWidget(row.remove, 0, Qt::AlignBottom);
    grid->addLayout(first);
    auto* second = new QHBoxLayout;
    row.godown = new ChoiceBox(row.box);
    row.godown->setObjectName(QStringLiteral("godown"));
    second->addWidget(labelled(row.godown, "Godown (optional)", "المستودع (اختياري)"), 1);
    row.quantity = new QLineEdit(row.box);
    row.quantity->setObjectName(QStringLiteral("quantity"));
    row.quantity->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    second->addWidget(labelled(row.quantity, "Quantity", "الكمية"), 1);
    row.rate = new QLineEdit(row.box);
    row.rate->setObjectName(QStringLiteral("rate"));
    row.rate->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    second->addWidget(labelled(row.rate, "Rate (optional)", "السعر (اختياري)"), 1);
    grid->addLayout(second);
    lines_->insertWidget(lines_->count() - 1, row.box);
    rows_.push_back(row);
    onUserEdits(row.box, row.box, [this] { setError({}); });
    for (LineRow& r : rows_) r.remove->setVisible(rows_.size() > 1);
    refreshRowChoices();
    if (const AppLocalizations* l = AppLocalizations::of(this)) {
        for (const auto& relabel : labels_) relabel(*l);
    }
    // Only a line added to others takes the focus, not the one the constructor makes.
    if (rows_.size() > 1) row.item->setFocus();
}

void ReferenceVoucherEntryScreen::removeRow(QWidget* box) {
    // The last line cannot be removed, which postVoucher's reset relies on when it takes
    // rows_.front().
    if (rows_.size() <= 1) return;
    const auto at = std::find_if(rows_.begin(), rows_.end(), [box](const LineRow& r) { return r.box == box; });
    if (at == rows_.end()) return;
    // The keyboard in the line taken away goes to the line in its place, or the one before the
    // last: hidden, the line would pass it on along the chain, past the form's end to Post.
    QWidget* focused = window()->focusWidget();
    // Lines use the same object names for their controls, so the name is enough to find the
    // counterpart in another line: from a quantity field the focus goes to the neighbour's
    // quantity.
    const QString keyboardOn = focused && box->isAncestorOf(focused) ? focused->objectName() : QString();
    const std::size_t index = std::size_t(at - rows_.begin());
    rows_.erase(at);
    for (LineRow& r : rows_) r.remove->setVisible(rows_.size() > 1);
    if (!keyboardOn.isEmpty()) {
        // The index was taken before the erase, so it now points at the line that moved up. With
        // three lines, removing index 2 leaves size 2 and min(2, 1) picks the new last one;
        // removing index 0 picks the former second.
        const LineRow& neighbour = rows_[std::min(index, rows_.size() - 1)];
        screen_parts::focusSameControlIn(neighbour.box, keyboardOn, neighbour.item);
    }
    box->hide();
    // The call can come from the clicked signal of a button inside this box, so the box must
    // outlive the handler.
    box->deleteLater();
}

void ReferenceVoucherEntryScreen::suggestNumber() {
    AppDatabase& db = scope_.database();
    const VoucherType type = type_;
    // The number is worked out in the database task and may arrive after the user has started
    // typing, so it goes only into an empty field. A failure is left silent: the field stays as it
    // is, and postVoucher asks for a number if it is empty.
    db.submit<QString>(
        this, [&db, type] { return VoucherNumbering(db).next(type); },
        [this](QString suggestion) {
            if (number_->text().isEmpty()) number_->setText(suggestion);
        },
        [](std::exception_ptr) {});
}

void ReferenceVoucherEntryScreen::setError(const QString& text) {
    error_->setText(text);
    error_->setVisible(!text.isEmpty());
}

// retranslate also calls this with the current value, so the button keeps the right wording when
// the language changes during a posting.
void ReferenceVoucherEntryScreen::setPosting(bool posting) {
    posting_ = posting;
    const AppLocalizations& l = AppLocalizations::require(this);
    post_->setEnabled(!posting);
    post_->setText(posting ? l.text("Posting…", "جارٍ الترحيل…") : l.text("Post", "ترحيل"));
}

// Checks run from items to quantities to the number, and the first of these to fail is shown and
// ends the attempt. posting_ is set only after they pass and turns away a second call until the
// answer arrives.
void ReferenceVoucherEntryScreen::postVoucher() {
    if (posting_) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    setError({});
    struct Picked {
        std::int64_t item;
        std::optional<std::int64_t> godown;
        QString quantity;
        QString rate;
    };
    std::vector<Picked> picked;
    for (const LineRow& row : rows_) {
        if (!row.item->currentData().isValid()) continue;
        const QVariant godown = row.godown->currentData();
        picked.push_back({row.item->currentData().toLongLong(),
                          godown.isValid() ? std::optional<std::int64_t>(godown.toLongLong()) : std::nullopt, row.quantity->text(),
                          row.rate->text()});
    }
    if (picked.empty()) return setError(l.text("Add at least one item", "أضف صنفاً واحداً على الأقل"));
    for (const Picked& p : picked) {
        // The task parses the same copied text again and dereferences the result, which works only
        // because every quantity has passed here.
        if (!wholeQuantity(p.quantity)) {
            return setError(l.text("Every item needs a quantity greater than zero", "يلزم لكل صنف كمية أكبر من صفر"));
        }
    }
    const QString number = number_->text().trimmed();
    if (number.isEmpty()) return setError(l.text("Enter a voucher number.", "أدخل رقم المستند."));
    if (VoucherRepository::isReservedVoucherNumber(number)) {
        return setError(l.text("Voucher numbers starting with REV- are kept for reversals. Choose another number.",
                               "أرقام المستندات التي تبدأ بـ REV- محجوزة للمستندات العكسية. اختر رقمًا آخر."));
    }
    const std::optional<std::int64_t> operatorId = context_.operatorSession().operatorId();
    if (!operatorId) return;
    // Disabling the pressed Post passes the focus on along the window's chain: where the keyboard
    // was is remembered for the answer.
    keyboardHere_ = form_->isAncestorOf(window()->focusWidget());
    setPosting(true);

    const QString narration = narration_->text().trimmed();
    const QVariant party = party_->currentData();
    const std::optional<std::int64_t> partyId = party.isValid() ? std::optional<std::int64_t>(party.toLongLong()) : std::nullopt;
    const QDateTime date = voucherDate_;
    const VoucherType type = type_;
    const CurrencyRepository& currencies = scope_.currencies();
    ReferenceVoucherRepository& repo = scope_.referenceVouchers();
    // The task works on copies of the field values and on repositories of the scope, not on
    // widgets. An exception thrown in it, such as the one for a missing base currency, reaches the
    // error callback at the end.
    scope_.database().submit<std::int64_t>(
        this,
        [&currencies, &repo, picked, narration, partyId, date, number, type, operatorId] {
            const std::optional<Currency> base = baseCurrencyOf(currencies.currencies());
            if (!base) throw std::runtime_error("No currency is set up");
            std::vector<ReferenceVoucherLineInput> lines;
            for (const Picked& p : picked) {
                // lineOrder is the count of lines before this one, so it runs 0, 1, 2 without
                // gaps: with only the first and third rows filled, the third gets 1.
                ReferenceVoucherLineInput line{.stockItemId = p.item, .quantityMinor = *wholeQuantity(p.quantity), .godownId = p.godown,
                                               .lineOrder = std::int64_t(lines.size())};
                // A blank rate leaves rateMinor unset, which is different from zero and shows as a
                // dash in the detail view. A rate is scaled by the base currency's decimal places:
                // 12.50 with two places becomes 1250.
                if (!p.rate.trimmed().isEmpty()) {
                    line.rateMinor = Money::tryParseMinorUnits(p.rate.trimmed(), base->decimalPlaces).value_or(BigInt(0));
                }
                lines.push_back(std::move(line));
            }
            return repo.postReferenceVoucher(lines, narration.isEmpty() ? std::nullopt : std::optional<QString>(narration), *operatorId,
                                             partyId, date, number, type);
        },
        [this](std::int64_t) {
            const AppLocalizations& l = AppLocalizations::require(this);
            while (rows_.size() > 1) removeRow(rows_.back().box);
            LineRow& row = rows_.front();
            row.item->setCurrentIndex(-1);
            row.godown->setCurrentIndex(0);
            row.quantity->clear();
            row.rate->clear();
            narration_->clear();
            // Has to be empty before suggestNumber answers, which only fills an empty field. The
            // date is not reset and carries over to the next voucher.
            number_->clear();
            party_->setCurrentIndex(0);
            setPosting(false);
            // The next order starts where this one did, on the fresh form's first item.
            if (keyboardHere_) row.item->setFocus(Qt::OtherFocusReason);
            const QString title = voucherScreenTitle(l.language(), type_);
            hr_ui::snack(this, l.text(title + QStringLiteral(" posted"), QStringLiteral("تم ترحيل ") + title));
            suggestNumber();
        },
        [this](std::exception_ptr error) {
            // Post has to be enabled again first, as a disabled button refuses the focus. It gets
            // the focus only if the keyboard was in the form at the press and has left it since.
            // The fields are untouched, so the user can correct them and post again.
            setPosting(false);
            if (keyboardHere_ && !form_->isAncestorOf(window()->focusWidget())) post_->setFocus(Qt::OtherFocusReason);
            setError(friendlyErrorMessage(AppLocalizations::require(this).language(), error));
        });
}

void ReferenceVoucherEntryScreen::retranslate() {
    const AppLocalizations& l = AppLocalizations::require(this);
    title_->setText(voucherScreenTitle(l.language(), type_));
    itemsHeader_->setText(l.text("Items", "الأصناف"));
    addItem_->setText(l.text("Add item", "إضافة صنف"));
    noItems_->setText(l.text("No stock items yet — create one from Masters first.",
                             "لا توجد أصناف مخزون بعد — أنشئ صنفاً من البيانات الرئيسية أولاً."));
    for (const auto& relabel : labels_) relabel(l);
    setPosting(posting_);
}

bool ReferenceVoucherEntryScreen::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) {
        // showState follows because the None entries of the choice boxes are worded there and in
        // refreshRowChoices, not in retranslate.
        retranslate();
        showState();
    }
    return QWidget::event(event);
}

/*
 * Builds the pane that turns a posted sale or credit note into an e-invoice. Currencies,
 * invoiceable vouchers, the onboarding record and the chosen voucher's draft are watched, and
 * their arrivals call render(), which drops the shown content and builds it anew from the present
 * state. Fields that hold typed text outlive that content: they are taken back to the form before
 * it goes and lent to the next one. The draft decides the body: lines from the voucher, lines
 * typed by hand, or a refusal. Both generate paths check the form first and pass generate() a
 * builder, which runs on the company's worker with the freshly read record.
 */
#include "features/zatca/presentation/zatca_generate_invoice_form.h"

#include "app/app_context.h"
#include "core/errors/friendly_error_message.h"
#include "core/localization/accounting_labels.h"
#include "core/money/money.h"
#include "core/theme/app_theme.h"
#include "core/widgets/choice_box.h"
#include "core/widgets/error_state.h"
#include "core/widgets/form_field.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/db/app_database.h"
#include "data/db/sql/table_watch.h"
#include "data/providers/company_scope.h"
#include "data/refusal/refused_state.h"
#include "data/repositories/currency_repository.h"
#include "data/repositories/zatca/zatca_credential_store.h"
#include "data/repositories/zatca/zatca_invoice_repository.h"
#include "data/repositories/zatca/zatca_stored_signing_credentials.h"
#include "features/reports/presentation/report_view_parts.h"
#include "features/zatca/presentation/typed_invoice_line.h"
#include "features/zatca/presentation/zatca_onboarding_record_watch.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <set>

namespace {

// A page with a folded corner and two lines of writing: the typed lines stand in for the voucher's.
class EditNoteIcon : public QWidget {
public:
    // The strokes are drawn at fixed coordinates within a square of 22 by 22, so the widget's size
    // is fixed to match. The pen's colour is asked of the theme at each paint.
    explicit EditNoteIcon(QWidget* parent) : QWidget(parent) { setFixedSize(22, 22); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(AppTheme::of(this).scheme().primary, 1.6));
        painter.drawRoundedRect(QRectF(4, 3, 13, 16), 2, 2);
        painter.drawLine(QPointF(7, 8), QPointF(14, 8));
        painter.drawLine(QPointF(7, 12), QPointF(12, 12));
        painter.drawLine(QPointF(13, 17), QPointF(19, 11));
    }
};

// Gives a picker instead of a finished style, so the heavier weight is laid over the body style of
// whichever theme the picker is called with.
StyledLabel::StylePicker strongBody() {
    return [](const AppTheme& t) {
        TextStyle s = t.typography().body;
        s.weight = 700;
        return s;
    };
}

// One total: its label, and its amount in the grid's last column, where the amounts of every
// total share one width and end by their last digit on one line in both languages.
void addTotalsRow(QGridLayout* grid, QWidget* parent, const QString& label, StyledLabel* value, bool emphasis) {
    // The count grows as widgets are added, so each call lands below the one before. A new grid
    // layout already counts one row, so the first total stands in row 1 and row 0 stays empty.
    const int row = grid->rowCount();
    grid->addWidget(new StyledLabel(label, emphasis ? strongBody() : TextStyles::labelSmall(), parent), row, 0);
    value->setStylePicker(emphasis ? strongBody() : TextStyles::labelSmall());
    value->setAlignment(report_parts::kFigureColumnAlignment | Qt::AlignVCenter);
    grid->addWidget(value, row, 1);
}

// The widget moves out of a layout that is about to go, keeping what it holds.
void rescue(QWidget* widget, QWidget* keeper) {
    if (!widget) return;
    // A widget belongs to its Qt parent and is deleted with it. With the form as parent again, the
    // field survives the old content and keeps its text; it stays hidden until field() puts it
    // into a new box.
    widget->hide();
    widget->setParent(keeper);
}

// The field is made hidden because it is a child of the form without a place in any layout yet,
// and would otherwise be drawn over the form's corner. field() shows it once it has a box.
QLineEdit* makeEdit(const QString& name, QWidget* parent, const QString& text = {}) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    edit->hide();
    return edit;
}

FormField* field(QWidget* edit, const QString& label, QWidget* parent) {
    auto* box = new FormField(edit, parent);
    box->setLabel(label);
    // Undoes the hide() of makeEdit() and rescue(). A widget hidden explicitly does not come back
    // with its new parent, so without this a reused field would leave its box empty.
    edit->show();
    return box;
}

}  // namespace

// The fields of one typed line. The pointers do not own them: the fields belong to their Qt
// parent, so erasing a row from typedRows_ leaves them alive, and removeTypedRow() has to delete
// them itself.
struct ZatcaGenerateInvoiceForm::TypedRowEdits {
    QLineEdit* description;
    QLineEdit* quantity;
    QLineEdit* unitPrice;
    QLineEdit* vatRate;

    // Reads the texts as they are at the call; nothing is cached. The values fill TypedInvoiceLine
    // in the order of its members, and as all four are strings, a swapped pair would still compile
    // and put, say, the price into the quantity.
    TypedInvoiceLine line() const {
        return {description->text(), quantity->text(), unitPrice->text(), vatRate->text()};
    }
    QList<QLineEdit*> edits() const { return {description, quantity, unitPrice, vatRate}; }
};

QString zatcaDraftRefusalMessage(const AppLocalizations& l, ZatcaDraftRefusal refusal) {
    switch (refusal) {
        case ZatcaDraftRefusal::notASaleOrCreditNote:
            return l.text("Only a posted sale or credit note can be e-invoiced.",
                          "لا تُصدر الفاتورة الإلكترونية إلا لسند مبيعات أو إشعار دائن مرحّل.");
        case ZatcaDraftRefusal::purchaseTreatmentOnSale:
            return l.text("This voucher has an import or reverse-charge line. Those are purchase treatments and cannot go on "
                          "a sales invoice. Correct the voucher first.",
                          "في هذا السند بند استيراد أو احتساب عكسي. هذه معاملات مشتريات ولا تُدرج في فاتورة مبيعات. صحّح السند "
                          "أولاً.");
        case ZatcaDraftRefusal::vatWithoutTaxableLine:
            return l.text("This voucher has VAT at a treatment or rate that none of its taxable lines carries. Correct the "
                          "voucher first.",
                          "في هذا السند ضريبة بمعاملة أو نسبة لا يحملها أي بند خاضع للضريبة. صحّح السند أولاً.");
        case ZatcaDraftRefusal::nothingTaxable:
            return l.text("This voucher has no taxable line to invoice.", "لا يوجد في هذا السند بند خاضع للضريبة لإصدار فاتورة به.");
        case ZatcaDraftRefusal::linesDoNotAgree:
            return l.text("The lines of this voucher do not agree: part of the sale has no VAT treatment, or the VAT posted "
                          "is not the amount at its rate. Enter the invoice lines by hand, or correct the voucher with a "
                          "credit note and a new sale.",
                          "سطور هذا المستند غير متسقة: جزء من البيع بلا معالجة ضريبية، أو الضريبة المرحّلة ليست المبلغ بنسبته. "
                          "أدخل سطور الفاتورة يدويًا، أو صحّح المستند بإشعار دائن وبيع جديد.");
        // This refusal has no sentence, so the result is empty: render() answers it with the
        // section for typed lines and does not ask for a message.
        case ZatcaDraftRefusal::vatDetailNotRecorded:
            break;
    }
    return {};
}

QString zatcaPlainNumber(double value) {
    // Whole values are written without decimals: 15.0 equals its whole part and gives "15", while
    // 2.5 differs from 2 and falls through to the shortest decimal text, "2.5".
    if (value == static_cast<double>(static_cast<long long>(value))) return QString::number(static_cast<long long>(value));
    // The shortest text that reads back as the same number.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// The kept fields, the first typed row and contentLayout_ are made before the watches are
// registered, because the watches' results call selectVoucher() and render(), which use them. The
// render() at the end fills the pane from whatever has arrived by then, which may be no more than
// a progress ring.
ZatcaGenerateInvoiceForm::ZatcaGenerateInvoiceForm(AppContext& context, CompanyScope& scope,
                                                   ZatcaOnboardingRecordWatch& record,
                                                   std::function<void(std::int64_t)> onGenerated,
                                                   std::function<void()> onCancel, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope), record_(record), onGenerated_(std::move(onGenerated)),
      onCancel_(std::move(onCancel)) {
    setObjectName(QStringLiteral("zatcaGenerateInvoiceForm"));
    voucherBox_ = new ChoiceBox(this);
    voucherBox_->setObjectName(QStringLiteral("voucher"));
    voucherBox_->hide();
    invoiceNumber_ = makeEdit(QStringLiteral("invoiceNumber"), this);
    sellerVatNumber_ = makeEdit(QStringLiteral("sellerVatNumber"), this);
    buyerName_ = makeEdit(QStringLiteral("buyerName"), this);
    buyerVatNumber_ = makeEdit(QStringLiteral("buyerVatNumber"), this);
    originalInvoiceNumber_ = makeEdit(QStringLiteral("originalInvoiceNumber"), this);
    creditNoteReason_ = makeEdit(QStringLiteral("creditNoteReason"), this);
    connect(voucherBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // render() empties and refills this drop-down, and each of those steps can change the
        // current index. The flag keeps such changes from being taken for a choice by the user,
        // which would reset the invoice number and the chosen reasons and queue another render().
        // An index below zero means no entry is current.
        if (syncingVoucherBox_ || !vouchers_.isLoaded() || index < 0) return;
        const std::int64_t id = voucherBox_->itemData(index).toLongLong();
        // The entry holds only the voucher's id, so the voucher itself is looked up in the current
        // list. An id that is no longer there changes nothing.
        for (const Voucher& voucher : *vouchers_) {
            if (voucher.id != id) continue;
            selectVoucher(voucher);
            // The drop-down is still delivering its signal: the form is rebuilt once it has.
            QMetaObject::invokeMethod(this, [this] { render(); }, Qt::QueuedConnection);
            return;
        }
    });
    for (QLineEdit* edit : {buyerName_, buyerVatNumber_}) connect(edit, &QLineEdit::textChanged, this, [this] { updateTypedTotals(); });
    addTypedRow();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The form's fields take Tab, and the area scrolls to each; it is no stop of its own.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* holder = new QWidget(scroll);
    holder->setAutoFillBackground(false);
    contentLayout_ = new QVBoxLayout(holder);
    contentLayout_->setContentsMargins(20, 16, 20, 16);
    scroll->setWidget(holder);
    outer->addWidget(scroll);

    connect(&record_, &ZatcaOnboardingRecordWatch::changed, this, [this] { render(); });
    scope_.currencies().watchCurrencies(this, currencies_.onResult([this] { render(); }), currencies_.onError([this] { render(); }));
    ZatcaInvoiceRepository& invoices = scope_.zatcaInvoices();
    watchQuery<std::vector<Voucher>>(
        scope_.database(), {QStringLiteral("vouchers"), QStringLiteral("zatca_invoices")}, this,
        [&invoices] { return invoices.invoiceableVouchers(); },
        vouchers_.onResult([this] {
            // A refreshed list leaves a selection that is still in it untouched, so the edited
            // invoice number, the reasons and any error text stay, and selected_ remains the copy
            // taken when it was chosen. A selection that has gone gives way to the first voucher
            // of the list, and an empty list clears it, so that the next voucher to appear counts
            // as another one and gets its own draft.
            const bool stillListed = selected_ && std::any_of(vouchers_->begin(), vouchers_->end(),
                                                              [this](const Voucher& v) { return v.id == selected_->id; });
            if (!stillListed && !vouchers_->empty()) selectVoucher(vouchers_->front());
            if (vouchers_->empty()) selected_.reset();
            render();
        }),
        vouchers_.onError([this] { render(); }));
    render();
}

// Defined here because typedRows_ holds unique pointers to TypedRowEdits, and destroying them
// needs the full type, which is defined in this file.
ZatcaGenerateInvoiceForm::~ZatcaGenerateInvoiceForm() = default;

std::optional<std::int64_t> ZatcaGenerateInvoiceForm::selectedVoucherId() const {
    return selected_ ? std::optional<std::int64_t>(selected_->id) : std::nullopt;
}

QString ZatcaGenerateInvoiceForm::errorText() const { return error_; }

// False while nothing is selected. It decides both whether render() shows the two credit note
// fields and whether generate() demands them, so the two stay in step.
bool ZatcaGenerateInvoiceForm::isCreditNote() const { return selected_ && selected_->voucherType == VoucherType::creditNote; }

// Takes a copy of the voucher and proposes its number as the invoice number. The reasons and the
// out-of-scope texts are keyed by a line's index in the draft, so they would land on the wrong
// lines of another voucher and are dropped. The typed rows and the buyer, seller and credit note
// texts stay. Nothing is redrawn here: the caller has to follow with render().
void ZatcaGenerateInvoiceForm::selectVoucher(const Voucher& voucher) {
    const bool another = !selected_ || selected_->id != voucher.id;
    selected_ = voucher;
    invoiceNumber_->setText(voucher.voucherNumber);
    chosenReasons_.clear();
    for (QLineEdit* edit : outOfScopeEdits_) edit->deleteLater();
    outOfScopeEdits_.clear();
    // Clears only the stored text. A label already in view keeps the old message until the
    // render() that follows builds a new one from error_.
    error_.clear();
    if (another) watchDraft();
}

// Starts reading the draft of selected_, which must be set. The query is tied to draftWatch_, an
// object made for this one selection, and the former object is deleted first so that the former
// voucher's watch goes with it. Resetting draft_ makes render() show a progress ring and
// generateFromDraft() return at once until the new draft is in, so one voucher's lines cannot be
// invoiced under another.
void ZatcaGenerateInvoiceForm::watchDraft() {
    delete draftWatch_;
    draft_ = WatchedValue<DraftState>();
    draftWatch_ = new QObject(this);
    AppDatabase& db = scope_.database();
    // The id is copied into the query, which therefore stays with this voucher even if selected_
    // changes while it is being read.
    const std::int64_t voucherId = selected_->id;
    watchQuery<DraftState>(
        db,
        {QStringLiteral("vouchers"), QStringLiteral("voucher_entries"), QStringLiteral("voucher_inventory_lines"),
         QStringLiteral("ledgers"), QStringLiteral("party_tax_profiles")},
        draftWatch_,
        [&db, voucherId] {
            DraftState state;
            // A refusal is an ordinary result here: render() turns it into a sentence or into the
            // typed lines. Other exceptions are not caught, so they do not pass for a refusal. A
            // finished state holds either a draft or a refusal, and render() relies on that when
            // it reads the refusal without a test.
            try {
                state.draft = ZatcaVoucherInvoiceMapper(db).draft(voucherId);
            } catch (const ZatcaDraftRefusedException& refused) {
                state.refusal = refused.refusal();
            }
            return state;
        },
        draft_.onResult([this] { render(); }), draft_.onError([this] { render(); }));
}

// Formats an amount in the base currency, or in the first one if none is flagged. The list must be
// loaded and not empty, since front() has no value otherwise; render() makes sure of that before
// it builds the draft section.
QString ZatcaGenerateInvoiceForm::money(const BigInt& minor) const {
    const Currency* base = nullptr;
    for (const Currency& c : *currencies_) {
        if (c.isBaseCurrency) {
            base = &c;
            break;
        }
    }
    if (!base) base = &currencies_->front();
    return Money(minor, base->decimalPlaces, base->symbol).format();
}

// Chooses the currency as money() does and needs the same loaded, non-empty list, but sets the
// symbol directly before the plain text of the amount. The running totals of the typed lines use
// it.
QString ZatcaGenerateInvoiceForm::plainMoney(const BigInt& minor) const {
    const Currency* base = &currencies_->front();
    for (const Currency& c : *currencies_) {
        if (c.isBaseCurrency) {
            base = &c;
            break;
        }
    }
    return base->symbol + Money(minor, base->decimalPlaces, base->symbol).toPlainText();
}

// The text is kept in error_ as well as in the label, because render() discards the label and
// buildActions() fills the next one from error_. There is no label while the pane shows no action
// row, for instance during loading, and then the text waits for the next one.
void ZatcaGenerateInvoiceForm::setError(const QString& text) {
    error_ = text;
    if (errorLabel_) {
        errorLabel_->setText(text);
        errorLabel_->setVisible(!text.isEmpty());
    }
}

// Rebuilds everything visible. The order matters: the kept fields leave the old content, the
// content is let go, the pointers into it are cleared, and only then is new content built. A field
// that is added to the form and shown in the content has to be rescued here as well, or it is
// deleted with the content while its pointer lives on. Handlers of widgets inside the content
// queue this call, so that their signal has been delivered before the content goes.
void ZatcaGenerateInvoiceForm::render() {
    // Hiding a field takes the keyboard from it, so the focused widget is noted before the fields
    // are moved and gets the focus back in finish(). The pointer turns null by itself if that
    // widget is deleted.
    QPointer<QWidget> focused = QApplication::focusWidget();
    for (QWidget* w : std::initializer_list<QWidget*>{voucherBox_, invoiceNumber_, sellerVatNumber_, buyerName_, buyerVatNumber_,
                                                      originalInvoiceNumber_, creditNoteReason_})
        rescue(w, this);
    for (const auto& row : typedRows_)
        for (QLineEdit* edit : row->edits()) rescue(edit, this);
    for (QLineEdit* edit : outOfScopeEdits_) rescue(edit, this);
    // The old content is deleted only when control returns to the event loop, so it is hidden
    // first; otherwise it would stand in the layout beside the new content until then.
    if (content_) {
        content_->hide();
        content_->deleteLater();
    }
    // These point into the content that is going. setError(), updateZeroRatedWarning() and
    // updateTypedTotals() test them for null, which makes those calls harmless while the matching
    // section is not shown.
    errorLabel_ = nullptr;
    generateButton_ = nullptr;
    zeroRatedWarning_ = nullptr;
    for (StyledLabel*& total : typedTotals_) total = nullptr;
    typedLinesShown_ = false;

    content_ = new QWidget(contentLayout_->parentWidget());
    contentLayout_->addWidget(content_);
    auto* layout = new QVBoxLayout(content_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    const AppLocalizations& l = AppLocalizations::require(this);
    // Runs last on each way out of render(). The stretch takes the spare height below the content,
    // which keeps a form at the top and, with the stretch that alone() puts above, centres a lone
    // sentence. The focus goes back only to a widget that still exists, is in this window and is
    // visible, so a field this state does not show is passed over.
    const auto finish = [&] {
        layout->addStretch(1);
        if (focused && focused->window() == window() && focused->isVisible()) focused->setFocus();
    };
    const auto centred = [&](QWidget* w) { layout->addWidget(w, 0, Qt::AlignCenter); };
    // A sentence in place of the form stands in the middle of the pane, as the invoice list's own
    // empty sentence does beside it.
    const auto alone = [&](const QString& text, const QString& name) {
        auto* sentence = new StyledLabel(text, TextStyles::labelSmall(), content_);
        sentence->setObjectName(name);
        sentence->setWordWrap(true);
        sentence->setAlignment(Qt::AlignCenter);
        layout->addStretch(1);
        layout->addWidget(sentence);
        finish();
    };

    // The currencies are settled before anything else because the sections below format amounts
    // with them and take the first one without a test. In these returns the comma runs finish()
    // after the widget has been added, so its stretch comes below the widget.
    if (currencies_.error()) return layout->addWidget(new ErrorState(currencies_.error(), content_)), finish();
    if (!currencies_.isLoaded()) return centred(new ProgressRing(content_)), finish();
    if (currencies_->empty()) return alone(l.text("No currencies configured yet", "لم يتم إعداد أي عملات بعد"), QStringLiteral("noCurrencies"));
    if (vouchers_.error()) return layout->addWidget(new ErrorState(vouchers_.error(), content_)), finish();
    if (!vouchers_.isLoaded()) return centred(new ProgressRing(content_)), finish();
    if (vouchers_->empty())
        return alone(l.text("No posted Sales or Credit Note vouchers are available to invoice.",
                            "لا توجد مستندات مبيعات أو إشعارات دائن مرحّلة متاحة للفوترة."),
                     QStringLiteral("noVouchers"));

    layout->addWidget(new StyledLabel(l.text("Generate Invoice", "إنشاء فاتورة"), TextStyles::heading(), content_));
    syncingVoucherBox_ = true;
    voucherBox_->clear();
    for (const Voucher& voucher : *vouchers_) {
        voucherBox_->addItem(voucher.voucherNumber + QStringLiteral(" · ") + voucher.voucherDate.toLocalTime().date().toString(Qt::ISODate),
                             QVariant::fromValue<qlonglong>(voucher.id));
        // The refilled list has lost its current entry, so the selected voucher is found again by
        // its id. Its position may have changed with the list.
        if (selected_ && voucher.id == selected_->id) voucherBox_->setCurrentIndex(voucherBox_->count() - 1);
    }
    syncingVoucherBox_ = false;
    layout->addWidget(field(voucherBox_, l.text("Voucher", "المستند"), content_));
    layout->addWidget(field(invoiceNumber_, l.text("Invoice Number", "رقم الفاتورة"), content_));
    if (isCreditNote()) {
        layout->addWidget(field(originalInvoiceNumber_, l.text("Original invoice number", "رقم الفاتورة الأصلية"), content_));
        layout->addWidget(field(creditNoteReason_, l.text("Reason for the credit note", "سبب إشعار الدائن"), content_));
    }
    // With an onboarded company the seller is shown as plain text, because generate() takes name
    // and VAT number from the record and ignores the typed number. Without one, the typed VAT
    // number is used together with the company's own name.
    if (record_.isOnboarded()) {
        const ZatcaSellerIdentity& seller = record_.record()->seller;
        auto* sellerText = new StyledLabel(l.text("Seller: ", "البائع: ") + seller.name + l.text(", VAT ", "، الرقم الضريبي ") +
                                               seller.vatNumber +
                                               l.text(". Taken from this company's ZATCA onboarding.", ". مأخوذ من ربط هذه الشركة بزاتكا."),
                                           TextStyles::labelSmall(), content_);
        sellerText->setObjectName(QStringLiteral("sellerFromOnboarding"));
        sellerText->setWordWrap(true);
        layout->addWidget(sellerText);
    } else {
        layout->addWidget(field(sellerVatNumber_, l.text("Seller VAT number", "الرقم الضريبي للبائع"), content_));
        auto* unsigned_ = new StyledLabel(l.text("This company is not onboarded with ZATCA, so the invoice will be generated "
                                                 "without a signature and cannot be submitted later.",
                                                 "هذه الشركة غير مرتبطة بزاتكا، لذا ستُنشأ الفاتورة دون توقيع ولن يمكن إرسالها لاحقًا."),
                                          TextStyles::labelSmall(), content_);
        unsigned_->setWordWrap(true);
        layout->addWidget(unsigned_);
    }

    // An error or a refusal still gets the action row, with Generate disabled, so the user can
    // leave with Cancel. While the draft is being read there is only the ring. The last branch is
    // reached with a loaded state that has no draft, so its refusal is set.
    if (draft_.error()) {
        layout->addWidget(new ErrorState(draft_.error(), content_));
        buildActions(layout, l, false);
    } else if (!draft_.isLoaded()) {
        centred(new ProgressRing(content_));
    } else if (draft_->draft) {
        buildDraftSection(layout, l, *draft_->draft);
    } else if (draft_->refusal == ZatcaDraftRefusal::vatDetailNotRecorded) {
        buildTypedLinesSection(layout, l);
    } else {
        auto* refusal = new StyledLabel(zatcaDraftRefusalMessage(l, *draft_->refusal), TextStyles::danger(), content_);
        refusal->setObjectName(QStringLiteral("draftRefusal"));
        refusal->setWordWrap(true);
        layout->addWidget(refusal);
        buildActions(layout, l, false);
    }
    finish();
}

// Shows the voucher's lines as fixed text and asks only for what a line still lacks: an exemption
// reason, or the words for an out-of-scope line. Such a line takes a second grid row, so the grid
// row is counted in `row`, apart from the line index `i` that keys the answers. With two lines of
// which the first needs a reason, the lines stand in rows 1 and 3 and the totals start at row 4.
void ZatcaGenerateInvoiceForm::buildDraftSection(QVBoxLayout* layout, const AppLocalizations& l, const ZatcaVoucherDraft& draft) {
    QString buyer;
    if (!draft.buyerName) {
        buyer = l.text("No customer on this voucher, so this is a simplified invoice.", "لا يوجد عميل على هذا السند، لذا هذه فاتورة مبسطة.");
    } else if (draft.isSimplified()) {
        buyer = l.text("Buyer: ", "المشتري: ") + *draft.buyerName +
                l.text(". No VAT number on file, so this is a simplified invoice.", ". لا يوجد رقم ضريبي مسجل، لذا هذه فاتورة مبسطة.");
    } else {
        // Here the VAT number is read without a test, so this branch depends on isSimplified()
        // being true whenever the buyer has no number.
        buyer = l.text("Buyer: ", "المشتري: ") + *draft.buyerName + l.text(", VAT ", "، الرقم الضريبي ") +
                draft.buyerVatNumber->trimmed() + l.text(". A standard tax invoice.", ". فاتورة ضريبية قياسية.");
    }
    auto* buyerText = new StyledLabel(buyer, TextStyles::body(), content_);
    buyerText->setObjectName(QStringLiteral("buyerSentence"));
    buyerText->setWordWrap(true);
    layout->addWidget(buyerText);
    layout->addWidget(new StyledLabel(l.text("Buyer details come from the customer's ledger. Change them there.",
                                             "بيانات المشتري مأخوذة من حساب العميل. عدّلها هناك."),
                                      TextStyles::labelSmall(), content_));
    layout->addWidget(new StyledLabel(l.text("Lines from the posted voucher", "البنود من السند المرحّل"), TextStyles::bodyStrong(), content_));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    const int stretches[5] = {3, 1, 2, 1, 2};
    for (int c = 0; c < 5; ++c) grid->setColumnStretch(c, stretches[c]);
    const QString headers[5] = {l.text("Description", "الوصف"), l.text("Qty", "الكمية"), l.text("Unit Price", "سعر الوحدة"),
                                l.text("VAT %", "ضريبة القيمة المضافة %"), l.text("VAT", "الضريبة")};
    const auto cell = [&](const QString& text, StyledLabel::StylePicker style, int row, int column) {
        auto* label = new StyledLabel(text, std::move(style), content_);
        // Quantities, prices, rates and amounts, and their heads, stand at the right of their cells
        // in both languages: an Arabic head left to itself goes to the left end of its cell, away
        // from the figures under it.
        if (column > 0) label->setAlignment(report_parts::kFigureColumnAlignment | Qt::AlignTop);
        label->setWordWrap(column == 0);
        grid->addWidget(label, row, column);
        return label;
    };
    for (int c = 0; c < 5; ++c) cell(headers[c], TextStyles::labelSmall(), 0, c);
    int row = 1;
    // These sums feed only the tax-inclusive total at the foot of the grid; the other two totals
    // are asked of the draft itself.
    BigInt net = 0;
    BigInt vat = 0;
    for (int i = 0; i < draft.lines.size(); ++i) {
        const ZatcaDraftLine& line = draft.lines[i];
        net += line.lineTotalMinor;
        vat += line.vatMinor;
        auto* description = new QWidget(content_);
        auto* descriptionLayout = new QVBoxLayout(description);
        descriptionLayout->setContentsMargins(0, 0, 0, 0);
        descriptionLayout->setSpacing(0);
        auto* text = new StyledLabel(line.description, TextStyles::body(), description);
        text->setWordWrap(true);
        descriptionLayout->addWidget(text);
        descriptionLayout->addWidget(new StyledLabel(vatTreatmentLabel(l.language(), line.vatTreatment), TextStyles::labelSmall(), description));
        grid->addWidget(description, row, 0);
        cell(zatcaPlainNumber(line.quantity), TextStyles::body(), row, 1);
        cell(money(line.unitPriceMinor), TextStyles::body(), row, 2);
        cell(zatcaPlainNumber(line.vatRatePercent) + QStringLiteral("%"), TextStyles::body(), row, 3);
        cell(money(line.vatMinor), TextStyles::body(), row, 4);
        ++row;
        if (line.category == ZatcaVatCategory::outOfScope) {
            // The first visit inserts an empty entry, and the reference stores the new field in
            // it. Later renders find the same field with its text, until selectVoucher() empties
            // the map. The form is its first parent, so it does not depend on the content.
            QLineEdit*& edit = outOfScopeEdits_[i];
            if (!edit) edit = makeEdit(QStringLiteral("outOfScope-%1").arg(i), this);
            grid->addWidget(field(edit, l.text("Why it is out of scope", "سبب كونه خارج النطاق"), content_), row++, 0, 1, 5);
        } else if (!line.allowedReasons.isEmpty()) {
            auto* reasons = new ChoiceBox(content_);
            reasons->setObjectName(QStringLiteral("reason-%1").arg(i));
            reasons->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            reasons->setMinimumContentsLength(20);
            // This box is built anew at each render, so the choice lives in chosenReasons_, not in
            // the box. What the user picked comes before the line's default, and
            // generateFromDraft() applies the same order, so the reason shown is the reason used.
            const std::optional<ZatcaExemptionReason> value =
                chosenReasons_.contains(i) ? std::optional(chosenReasons_.value(i)) : line.defaultReason();
            for (ZatcaExemptionReason reason : line.allowedReasons) {
                const QString entry = zatcaReasonCode(reason) + QStringLiteral(" · ") + zatcaReasonText(reason).value_or(QString());
                reasons->addItem(entry, static_cast<int>(reason));
                reasons->setItemData(reasons->count() - 1, entry, Qt::ToolTipRole);
                if (value == reason) reasons->setCurrentIndex(reasons->count() - 1);
            }
            // A combo box makes the first item it is given current by itself. Without a choice or
            // a default the box is set back to none, so it does not show a reason that
            // generateFromDraft() would then report as missing.
            if (!value) reasons->setCurrentIndex(-1);
            // Connected after the box is filled, so that preselecting the default is not recorded
            // as a choice of the user. A new reason affects only the warning, so nothing is
            // rebuilt and the box keeps the focus.
            connect(reasons, &QComboBox::currentIndexChanged, this, [this, reasons, i](int index) {
                if (index < 0) return;
                chosenReasons_[i] = static_cast<ZatcaExemptionReason>(reasons->itemData(index).toInt());
                updateZeroRatedWarning();
            });
            grid->addWidget(field(reasons, l.text("Exemption reason", "سبب الإعفاء"), content_), row++, 0, 1, 5);
        }
    }
    layout->addLayout(grid);

    // The totals close the lines' grid, each under the VAT column, so they end where its figures end.
    const auto total = [&](const QString& label, const BigInt& amount, bool emphasis, const QString& name) {
        const StyledLabel::StylePicker style = emphasis ? strongBody() : TextStyles::labelSmall();
        // The label spans the first four columns and leaves the fifth, the VAT column, to the
        // amount.
        grid->addWidget(new StyledLabel(label, style, content_), row, 0, 1, 4);
        auto* value = new StyledLabel(money(amount), style, content_);
        value->setObjectName(name);
        value->setAlignment(report_parts::kFigureColumnAlignment | Qt::AlignVCenter);
        grid->addWidget(value, row++, 4);
    };
    total(l.text("Tax-exclusive total", "الإجمالي قبل الضريبة"), draft.taxExclusiveMinor(), false, QStringLiteral("taxExclusiveTotal"));
    total(l.text("VAT total", "إجمالي الضريبة"), draft.vatTotalMinor(), false, QStringLiteral("vatTotal"));
    total(l.text("Tax-inclusive total", "الإجمالي شامل الضريبة"), net + vat, true, QStringLiteral("taxInclusiveTotal"));

    zeroRatedWarning_ = new StyledLabel(l.text("Zero-rated lines with different exemption reasons: ZATCA accepts this invoice with "
                                               "warning BR-Z-08. To avoid the warning, invoice each reason separately.",
                                               "بنود بنسبة صفرية بأسباب إعفاء مختلفة: تقبل هيئة الزكاة هذه الفاتورة مع التحذير BR-Z-08. "
                                               "ولتجنّب التحذير، أصدر فاتورة مستقلة لكل سبب."),
                                        TextStyles::labelSmall(), content_);
    zeroRatedWarning_->setObjectName(QStringLiteral("zeroRatedWarning"));
    zeroRatedWarning_->setWordWrap(true);
    layout->addWidget(zeroRatedWarning_);
    updateZeroRatedWarning();
    buildActions(layout, l, true);
}

// Shows the warning when the zero-rated lines carry more than one distinct reason. The set merges
// equal ones: two lines with the same reason count as one and keep it hidden, two different
// reasons make two and show it. A line with neither a choice nor a default adds nothing. The
// warning is for information and does not hold back the generation.
void ZatcaGenerateInvoiceForm::updateZeroRatedWarning() {
    if (!zeroRatedWarning_ || !draft_.isLoaded() || !draft_->draft) return;
    std::set<ZatcaExemptionReason> reasons;
    const ZatcaVoucherDraft& draft = *draft_->draft;
    for (int i = 0; i < draft.lines.size(); ++i) {
        if (draft.lines[i].category != ZatcaVatCategory::zeroRated) continue;
        if (chosenReasons_.contains(i)) reasons.insert(chosenReasons_.value(i));
        else if (const auto only = draft.lines[i].defaultReason()) reasons.insert(*only);
    }
    zeroRatedWarning_->setVisible(reasons.size() > 1);
}

void ZatcaGenerateInvoiceForm::buildTypedLinesSection(QVBoxLayout* layout, const AppLocalizations& l) {
    // Set before buildActions() runs at the end of this section, since the Generate button takes
    // from this flag which of the two generate paths it starts.
    typedLinesShown_ = true;
    auto* note = new QFrame(content_);
    note->setObjectName(QStringLiteral("typedLinesNote"));
    // A style sheet also reaches the widgets inside the one it is set on. Naming the frame in the
    // selector keeps the border to the note itself.
    note->setStyleSheet(QStringLiteral("QFrame#typedLinesNote { border: 1px solid %1; border-radius: 8px; }")
                            .arg(AppTheme::of(this).scheme().outline.name(QColor::HexArgb)));
    auto* noteLayout = new QHBoxLayout(note);
    noteLayout->setContentsMargins(12, 10, 12, 10);
    noteLayout->addWidget(new EditNoteIcon(note), 0, Qt::AlignTop);
    auto* noteText = new StyledLabel(l.text("This voucher was posted before VAT treatment was recorded on its lines, so type the "
                                            "invoice lines below. They are not checked against the voucher.",
                                            "رُحّل هذا السند قبل تسجيل المعاملة الضريبية على بنوده، لذا أدخل بنود الفاتورة أدناه. لا "
                                            "تُطابَق مع السند."),
                                     TextStyles::body(), note);
    noteText->setWordWrap(true);
    noteLayout->addWidget(noteText, 1);
    layout->addWidget(note);

    auto* buyer = new QHBoxLayout;
    buyer->addWidget(field(buyerName_, l.text("Buyer name (optional)", "اسم المشتري (اختياري)"), content_), 1);
    buyer->addWidget(field(buyerVatNumber_, l.text("Buyer VAT number (optional)", "الرقم الضريبي للمشتري (اختياري)"), content_), 1);
    layout->addLayout(buyer);

    auto* heading = new QHBoxLayout;
    heading->addWidget(new StyledLabel(l.text("Line Items", "بنود الفاتورة"), TextStyles::labelSmall(), content_), 1);
    auto* add = new QPushButton(l.text("Add Line", "إضافة بند"), content_);
    add->setObjectName(QStringLiteral("addLine"));
    add->setProperty("variant", QStringLiteral("text"));
    add->setAutoDefault(false);
    connect(add, &QPushButton::clicked, this, [this] {
        addTypedRow();
        // The pointer to the new field is taken now, because the row is the last one at this
        // moment. The focus has to wait for render(): until then the field is hidden and cannot
        // take it, and finish() would hand the focus back to the widget that had it before.
        QLineEdit* focus = typedRows_.back()->description;
        QMetaObject::invokeMethod(this, [this, focus] {
            render();
            focus->setFocus();
        }, Qt::QueuedConnection);
    });
    heading->addWidget(add);
    layout->addLayout(heading);

    for (int i = 0; i < static_cast<int>(typedRows_.size()); ++i) {
        const TypedRowEdits& edits = *typedRows_[i];
        auto* row = new QHBoxLayout;
        row->addWidget(field(edits.description, l.text("Description", "الوصف"), content_), 3);
        row->addWidget(field(edits.quantity, l.text("Qty", "الكمية"), content_), 1);
        row->addWidget(field(edits.unitPrice, l.text("Unit Price", "سعر الوحدة"), content_), 1);
        row->addWidget(field(edits.vatRate, l.text("VAT %", "ضريبة القيمة المضافة %"), content_), 1);
        // A single line has no remove button, in keeping with removeTypedRow(), which refuses to
        // take the last one.
        if (typedRows_.size() >= 2) {
            auto* remove = new QPushButton(QStringLiteral("✕"), content_);
            remove->setObjectName(QStringLiteral("removeLine-%1").arg(i));
            remove->setProperty("variant", QStringLiteral("text"));
            remove->setAutoDefault(false);
            remove->setFixedWidth(32);
            remove->setToolTip(l.text("Remove line", "حذف البند"));
            // The index is the row's place at this render. A removal renders again, and that gives
            // the remaining buttons their new indexes.
            connect(remove, &QPushButton::clicked, this, [this, i] {
                QMetaObject::invokeMethod(this, [this, i] { removeTypedRow(i); }, Qt::QueuedConnection);
            });
            row->addWidget(remove, 0, Qt::AlignBottom);
        }
        layout->addLayout(row);
    }

    const QString names[3] = {QStringLiteral("taxExclusiveTotal"), QStringLiteral("vatTotal"), QStringLiteral("taxInclusiveTotal")};
    const QString labels[3] = {l.text("Tax-exclusive total", "الإجمالي قبل الضريبة"), l.text("VAT total", "إجمالي الضريبة"),
                               l.text("Tax-inclusive total", "الإجمالي شامل الضريبة")};
    auto* totals = new QGridLayout;
    totals->setContentsMargins(0, 0, 0, 0);
    totals->setHorizontalSpacing(12);
    totals->setVerticalSpacing(layout->spacing());
    totals->setColumnStretch(0, 1);
    for (int i = 0; i < 3; ++i) {
        typedTotals_[i] = new StyledLabel(TextStyles::labelSmall(), content_);
        typedTotals_[i]->setObjectName(names[i]);
        addTotalsRow(totals, content_, labels[i], typedTotals_[i], i == 2);
    }
    layout->addLayout(totals);
    // The labels were made without text, so this call fills them for the first time. From here on,
    // each change to a typed field updates them in place without a render().
    updateTypedTotals();
    buildActions(layout, l, true);
}

// Adds the fields of one more line with the defaults of TypedInvoiceLine: quantity 1, price 0 and
// rate 15, which can be read and add nothing to the totals. The texts are set before the signals
// are connected, so making a row triggers no recount. The fields stay hidden until the caller
// renders.
void ZatcaGenerateInvoiceForm::addTypedRow() {
    auto row = std::make_unique<TypedRowEdits>();
    const int n = static_cast<int>(typedRows_.size());
    const TypedInvoiceLine start;
    row->description = makeEdit(QStringLiteral("lineDescription-%1").arg(n), this, start.description);
    row->quantity = makeEdit(QStringLiteral("lineQuantity-%1").arg(n), this, start.quantity);
    row->unitPrice = makeEdit(QStringLiteral("lineUnitPrice-%1").arg(n), this, start.unitPrice);
    row->vatRate = makeEdit(QStringLiteral("lineVatRate-%1").arg(n), this, start.vatRate);
    for (QLineEdit* edit : row->edits()) connect(edit, &QLineEdit::textChanged, this, [this] { updateTypedTotals(); });
    typedRows_.push_back(std::move(row));
}

// Removes one typed line but never the last one, and ignores an index outside the list. It must
// not run inside the click of the row's own button, as it renders at once; the button therefore
// queues it.
void ZatcaGenerateInvoiceForm::removeTypedRow(int index) {
    if (typedRows_.size() < 2 || index < 0 || index >= static_cast<int>(typedRows_.size())) return;
    for (QLineEdit* edit : typedRows_[index]->edits()) {
        edit->hide();
        edit->deleteLater();
    }
    // The row leaves the list before render(), so its fields, already marked for deletion, are not
    // rescued and lent to the new content.
    typedRows_.erase(typedRows_.begin() + index);
    // Names follow the rows' places, so the n-th row is always found under n.
    for (int i = 0; i < static_cast<int>(typedRows_.size()); ++i) {
        typedRows_[i]->description->setObjectName(QStringLiteral("lineDescription-%1").arg(i));
        typedRows_[i]->quantity->setObjectName(QStringLiteral("lineQuantity-%1").arg(i));
        typedRows_[i]->unitPrice->setObjectName(QStringLiteral("lineUnitPrice-%1").arg(i));
        typedRows_[i]->vatRate->setObjectName(QStringLiteral("lineVatRate-%1").arg(i));
    }
    render();
    // The focus goes to the line that moved into the gap, or to the last one if there is none:
    // after removing index 2 of three lines, two are left and the smaller of 2 and 1 gives index
    // 1. It comes after render(), which has hidden and shown the fields again.
    typedRows_[std::min<int>(index, static_cast<int>(typedRows_.size()) - 1)]->description->setFocus();
}

// Keeps the running totals in step with the typing. It returns at once when the typed section is
// not shown, as the first label is then null, or when there is no currency to count in.
void ZatcaGenerateInvoiceForm::updateTypedTotals() {
    if (!typedTotals_[0] || !currencies_.isLoaded() || currencies_->empty()) return;
    const Currency* base = &currencies_->front();
    for (const Currency& c : *currencies_) {
        if (c.isBaseCurrency) {
            base = &c;
            break;
        }
    }
    BigInt net = 0;
    BigInt vat = 0;
    for (const auto& row : typedRows_) {
        const TypedInvoiceLine line = row->line();
        // Net and VAT are read apart, so a line with a good price and a half-typed rate still adds
        // its net. Quantity 2 at 50.00 and 15 percent adds 10000 and 1500 minor units with two
        // decimals, for an inclusive total of 11500. generateFromTypedLines() is strict where this
        // is lenient and refuses such a line.
        net += line.lineTotalMinor(base->decimalPlaces).value_or(0);
        vat += line.vatAmountMinor(base->decimalPlaces).value_or(0);
    }
    typedTotals_[0]->setText(plainMoney(net));
    typedTotals_[1]->setText(plainMoney(vat));
    typedTotals_[2]->setText(plainMoney(net + vat));
}

// Closes a section with the error line and the two buttons. Text and state come from error_ and
// generating_, so a render in the middle of a run brings back the same message and a Generate
// button that is still disabled.
void ZatcaGenerateInvoiceForm::buildActions(QVBoxLayout* layout, const AppLocalizations& l, bool canGenerate) {
    errorLabel_ = new StyledLabel(error_, TextStyles::danger(), content_);
    errorLabel_->setObjectName(QStringLiteral("error"));
    errorLabel_->setWordWrap(true);
    errorLabel_->setVisible(!error_.isEmpty());
    layout->addWidget(errorLabel_);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = new QPushButton(l.text("Cancel", "إلغاء"), content_);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setProperty("variant", QStringLiteral("text"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, [this] {
        // The form goes with the panel: it is let go once the click has been delivered.
        QMetaObject::invokeMethod(this, [this] { onCancel_(); }, Qt::QueuedConnection);
    });
    row->addWidget(cancel);
    generateButton_ = new QPushButton(generating_ ? l.text("Generating…", "جارٍ الإنشاء…") : l.text("Generate", "إنشاء"), content_);
    generateButton_->setObjectName(QStringLiteral("generate"));
    generateButton_->setAutoDefault(false);
    generateButton_->setEnabled(canGenerate && !generating_);
    // The flag is copied into the handler, so the button keeps to the path of the section it was
    // built for.
    const bool typed = typedLinesShown_;
    connect(generateButton_, &QPushButton::clicked, this, [this, typed] { typed ? generateFromTypedLines() : generateFromDraft(); });
    row->addWidget(generateButton_);
    layout->addLayout(row);
}

// Collects an answer for each draft line that needs one and stops at the first line without it.
// That happens before generating_ is raised, so after the message the form can be corrected and
// tried again.
void ZatcaGenerateInvoiceForm::generateFromDraft() {
    if (generating_ || !draft_.isLoaded() || !draft_->draft) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    // Works on a copy, because the watch may replace draft_ while the worker is still building the
    // invoice from these lines.
    const ZatcaVoucherDraft draft = *draft_->draft;
    QMap<int, QString> outOfScopeTexts;
    QMap<int, ZatcaExemptionReason> reasons;
    const QString pickReason = l.text("Pick the exemption reason for each zero-rated or exempt line, and say why each out-of-scope "
                                      "line is out of scope.",
                                      "اختر سبب الإعفاء لكل بند خاضع للنسبة الصفرية أو معفى، واذكر سبب كون كل بند خارج النطاق.");
    for (int i = 0; i < draft.lines.size(); ++i) {
        const ZatcaDraftLine& line = draft.lines[i];
        if (line.allowedReasons.isEmpty()) continue;
        if (line.category == ZatcaVatCategory::outOfScope) {
            QLineEdit*& edit = outOfScopeEdits_[i];
            if (!edit) edit = makeEdit(QStringLiteral("outOfScope-%1").arg(i), this);
            const QString text = edit->text().trimmed();
            if (text.isEmpty()) return setError(pickReason);
            outOfScopeTexts.insert(i, text);
            continue;
        }
        const std::optional<ZatcaExemptionReason> reason = chosenReasons_.contains(i) ? std::optional(chosenReasons_.value(i)) : line.defaultReason();
        if (!reason) return setError(pickReason);
        // Only these two reasons call for the buyer's national ID, so it is checked once the
        // line's reason is known. An ID made of blanks counts as none.
        if ((*reason == ZatcaExemptionReason::privateEducationToCitizen || *reason == ZatcaExemptionReason::privateHealthcareToCitizen) &&
            draft.buyerNationalId.value_or(QString()).trimmed().isEmpty()) {
            return setError(l.text("Private education or healthcare to a citizen needs the buyer's national ID. Add it on the "
                                   "customer's ledger.",
                                   "يتطلب التعليم أو الرعاية الصحية الخاصة للمواطن رقم الهوية الوطنية للمشتري. أضفه في حساب العميل."));
        }
        reasons.insert(i, *reason);
    }
    // Field texts and company name are read here, on the form's thread, and copied into the
    // builder. The builder runs on the worker, where widgets must not be touched.
    const QString invoiceNumber = invoiceNumber_->text().trimmed();
    const QString companyName = scope_.state().companyName.value_or(QString());
    generate([draft, reasons, outOfScopeTexts, invoiceNumber, companyName](const std::optional<ZatcaSellerIdentity>& seller,
                                                                          const QString& sellerVatNumber,
                                                                          const std::optional<std::pair<QString, QString>>& note) {
        ZatcaVoucherDraft::Seller s;
        s.invoiceNumber = invoiceNumber;
        // An onboarded seller is named by the record, and its registration number and address come
        // along. Otherwise the company's name stands in and both stay unset.
        s.sellerName = seller ? seller->name : companyName;
        s.sellerVatNumber = sellerVatNumber;
        if (seller) {
            s.sellerCrn = seller->crn;
            s.sellerAddress = seller->address;
        }
        // The pair is the original invoice number and then the reason, in the order generate()
        // puts them. It is there only for a credit note.
        if (note) {
            s.billingReferenceId = note->first;
            s.adjustmentReason = note->second;
        }
        s.reasonChoices = reasons;
        s.outOfScopeTexts = outOfScopeTexts;
        return draft.toInput(s);
    });
}

// Builds the invoice from the lines typed by hand. One line that cannot be read stops the whole
// generation, and the amounts use the same readings as the running totals, so the figures on
// screen are the ones that go into the invoice.
void ZatcaGenerateInvoiceForm::generateFromTypedLines() {
    if (generating_ || !selected_ || !currencies_.isLoaded() || currencies_->empty()) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    const Currency* base = &currencies_->front();
    for (const Currency& c : *currencies_) {
        if (c.isBaseCurrency) {
            base = &c;
            break;
        }
    }
    const std::int64_t d = base->decimalPlaces;
    QList<ZatcaInvoiceLineInput> lines;
    BigInt net = 0;
    BigInt vat = 0;
    for (const auto& row : typedRows_) {
        const TypedInvoiceLine typed = row->line();
        // The VAT exists only if quantity, price and rate could all be read and are in range. This
        // one test therefore covers the four values that are taken below without a check.
        const std::optional<BigInt> vatAmount = typed.vatAmountMinor(d);
        if (!vatAmount) {
            return setError(l.text("Enter each line with a quantity above zero, a unit price such as 50 or 50.25, and a VAT rate "
                                   "from 0 to 100.",
                                   "أدخل لكل سطر كمية أكبر من صفر، وسعر وحدة مثل 50 أو 50.25، ونسبة ضريبة من 0 إلى 100."));
        }
        ZatcaInvoiceLineInput line;
        line.description = typed.description.trimmed();
        // Quantity 1.5 is held as 1500000 millionths and becomes 1.5 again here. The line total
        // does not depend on this floating-point value; it is worked out from the millionths.
        line.quantity = static_cast<double>(*typed.quantityMillionths()) / 1000000.0;
        line.unitPriceMinor = *typed.unitPriceMinor(d);
        line.lineTotalMinor = *typed.lineTotalMinor(d);
        line.vatRatePercent = *typed.vatRatePercent();
        line.vatMinor = *vatAmount;
        line.category = ZatcaVatCategory::standard;
        // The totals add up the amounts as already rounded for each line, so they agree with the
        // lines to the last minor unit.
        net += line.lineTotalMinor;
        vat += line.vatMinor;
        lines.push_back(line);
    }
    const QString buyerName = buyerName_->text().trimmed();
    const QString buyerVat = buyerVatNumber_->text().trimmed();
    if (!buyerVat.isEmpty() && buyerName.isEmpty()) {
        return setError(l.text("A buyer with a VAT number needs a name: that makes it a standard invoice, which has to name the buyer.",
                               "المشتري صاحب الرقم الضريبي يحتاج إلى اسم: فذلك يجعلها فاتورة ضريبية، ويجب أن تذكر المشتري."));
    }
    const Voucher voucher = *selected_;
    const QString invoiceNumber = invoiceNumber_->text().trimmed();
    const QString companyName = scope_.state().companyName.value_or(QString());
    // The copying capture takes only the locals used inside. Naming a member of the form here
    // would capture the form as well, and the worker would then read it while the user goes on
    // typing.
    generate([=](const std::optional<ZatcaSellerIdentity>& seller, const QString& sellerVatNumber,
                 const std::optional<std::pair<QString, QString>>& note) {
        ZatcaInvoiceInput input;
        input.voucherId = voucher.id;
        input.invoiceNumber = invoiceNumber;
        input.issueDateTime = voucher.voucherDate;
        input.supplyDate = voucher.voucherDate;
        // The VAT number alone decides this: a buyer with only a name still gets a simplified
        // invoice. A number without a name was refused above, so a standard invoice has a named
        // buyer here.
        input.isSimplified = buyerVat.isEmpty();
        input.documentType = note ? ZatcaDocumentType::creditNote : ZatcaDocumentType::invoice;
        if (note) {
            input.billingReferenceId = note->first;
            input.adjustmentReason = note->second;
        }
        input.sellerName = seller ? seller->name : companyName;
        input.sellerVatNumber = sellerVatNumber;
        if (seller) {
            input.sellerCrn = seller->crn;
            input.sellerAddress = seller->address;
        }
        if (!buyerName.isEmpty()) input.buyerName = buyerName;
        if (!buyerVat.isEmpty()) input.buyerVatNumber = buyerVat;
        input.lines = lines;
        input.taxExclusiveMinor = net;
        input.vatTotalMinor = vat;
        input.taxInclusiveMinor = net + vat;
        return input;
    });
}

// The common end of both paths. It checks the credit note's texts, raises generating_, and hands
// the work to the company's worker, which reads the record, builds the input, picks the signer and
// stores the invoice. The new id or the failure then comes back to one of the two handlers at the
// end.
void ZatcaGenerateInvoiceForm::generate(InputBuilder buildInput) {
    const AppLocalizations& l = AppLocalizations::require(this);
    std::optional<std::pair<QString, QString>> note;
    if (isCreditNote()) {
        const QString original = originalInvoiceNumber_->text().trimmed();
        const QString reason = creditNoteReason_->text().trimmed();
        if (original.isEmpty() || reason.isEmpty()) {
            return setError(l.text("A credit note needs the original invoice number and a reason.",
                                   "يحتاج إشعار الدائن إلى رقم الفاتورة الأصلية وسبب الإشعار."));
        }
        note = std::make_pair(original, reason);
    }
    // Raised before the work is handed over. Both generate methods return while it is set, so a
    // second click cannot start a second invoice for the same voucher.
    generating_ = true;
    setError({});
    if (generateButton_) {
        generateButton_->setEnabled(false);
        generateButton_->setText(l.text("Generating…", "جارٍ الإنشاء…"));
    }
    // The record is read afresh beside the generation, on the company's worker: what signs the
    // invoice is what the secret store holds at that moment, not what the form last showed.
    ZatcaCredentialStore& store = context_.zatcaCredentials();
    // The store and the repository are captured by reference and used on the worker, so context
    // and scope must keep them alive until the work has ended. The texts go along as copies.
    ZatcaInvoiceRepository& invoices = scope_.zatcaInvoices();
    const std::optional<std::int64_t> companyId = scope_.state().companyId;
    const QString typedSellerVat = sellerVatNumber_->text().trimmed();
    scope_.database().submit<std::int64_t>(
        this,
        [&store, &invoices, companyId, typedSellerVat, note, buildInput]() -> std::int64_t {
            // Without a company id there is no record, and a record at another stage than
            // onboarded is treated likewise: the seller's number is the typed one and no signer is
            // made.
            std::optional<ZatcaOnboardingRecord> record = companyId ? store.read(*companyId) : std::nullopt;
            const bool onboarded = record && record->stage == ZatcaOnboardingStage::onboarded;
            const std::optional<ZatcaSellerIdentity> seller = onboarded ? std::optional(record->seller) : std::nullopt;
            // The input is built before the checks on the record, because they need to know
            // whether the invoice is simplified.
            const ZatcaInvoiceInput input = buildInput(seller, seller ? seller->vatNumber : typedSellerVat, note);
            std::optional<ZatcaSigner> signer;
            if (onboarded) {
                // The record has to allow the kind at hand: a simplified invoice asks
                // issuesSimplified(), a standard one issuesStandard(). The exceptions thrown here
                // leave the task before anything is stored and reach the user through the error
                // handler below.
                if (input.isSimplified ? !record->issuesSimplified() : !record->issuesStandard())
                    throw RefusedState(QStringLiteral("Not onboarded for this kind of invoice"), RefusalReason::eInvoiceTypeNotOnboarded);
                if (!record->productionCsid)
                    throw RefusedState(QStringLiteral("Not onboarded for production"), RefusalReason::eInvoiceNeedsOnboarding);
                signer = ZatcaStoredSigningCredentials::signerOf(*record);
            }
            // For a company that is not onboarded the signer is empty, and the invoice is
            // generated without a signature, as the sentence under the seller's VAT field says.
            return invoices.generateAndPersistInvoice(input, signer);
        },
        // The generating flag stays set: the form is leaving the screen.
        [this](std::int64_t id) { onGenerated_(id); },
        [this](std::exception_ptr error) {
            // Lowers the flag so that the user can correct the form and try again; without it both
            // generate methods would go on returning at once. The localizations are asked for
            // again here, since the language may have changed during the run.
            generating_ = false;
            setError(friendlyErrorMessage(AppLocalizations::require(this).language(), error));
            // A render() during the run may have replaced the button or left none, so the member
            // is tested now instead of a pointer being kept from the start.
            if (generateButton_) {
                generateButton_->setEnabled(true);
                generateButton_->setText(AppLocalizations::require(this).text("Generate", "إنشاء"));
            }
        });
}

bool ZatcaGenerateInvoiceForm::event(QEvent* event) {
    // Texts are put into the labels and buttons when they are built, so a change of the UI scope
    // is met by building everything again. What the user typed stays, because render() keeps the
    // fields. The event still goes on to the base class.
    if (event->type() == kUiScopeChangedEvent) render();
    return QWidget::event(event);
}

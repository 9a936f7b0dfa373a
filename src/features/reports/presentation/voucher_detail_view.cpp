/*
 * Shows one voucher with its lines, the vouchers it is linked to by reversal, its attachments and
 * the actions open to it. One database job fills a `Data` snapshot, and its result or error leads
 * to redraw(), which clears the body and builds it anew from that snapshot. Reversing and making
 * an invoice follow the same path: a flag goes up, a redraw shows it, a job runs, and the flag
 * goes down with another redraw. Widgets inside the body thus live only until the next redraw,
 * while the attachments section below stays and is hidden or shown.
 */
#include "features/reports/presentation/voucher_detail_view.h"

#include "app/app_context.h"
#include "core/errors/friendly_error_message.h"
#include "core/export/invoice_pdf_service.h"
#include "core/export/report_export_service.h"
#include "core/localization/accounting_labels.h"
#include "core/localization/bidi_isolate.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_messenger.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/error_state.h"
#include "core/widgets/figure_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/screen_parts.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "core/widgets/wrap_layout.h"
#include "data/db/app_database.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/rbac/access_guard.h"
#include "data/repositories/company_profile_repository.h"
#include "data/repositories/currency_repository.h"
#include "data/repositories/invoice/invoice_repository.h"
#include "data/repositories/ledger_repository.h"
#include "data/repositories/reports_repository.h"
#include "data/repositories/voucher_repository.h"
#include "features/ledgers/presentation/chart_order.h"
#include "features/reports/presentation/cell_columns.h"
#include "features/reports/presentation/drill_view_parts.h"
#include "features/reports/presentation/view_recompute.h"
#include "features/reports/presentation/voucher_attachments_section.h"
#include "features/reports/presentation/voucher_audit_history_dialog.h"
#include "features/shell/presentation/shell_icons.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include <map>

namespace {

// The name is more than a style hook: redraw() notes it and refocus() finds the new button by it,
// so it must be unique within the content. Auto default is off so that Enter in a surrounding
// dialog does not press the button.
QPushButton* outlined(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setProperty("variant", QStringLiteral("outlined"));
    button->setAutoDefault(false);
    return button;
}

// The ledger's name, or a dash for a ledger no longer in the chart.
QString ledgerName(const std::map<std::int64_t, QString>& names, std::int64_t id) {
    const auto found = names.find(id);
    return found == names.end() ? QStringLiteral("—") : found->second;
}

}  // namespace

// The context and the scope are kept by reference and used by later callbacks, so both must
// outlive the view.
VoucherDetailView::VoucherDetailView(AppContext& context, CompanyScope& scope, std::int64_t voucherId, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope), voucherId_(voucherId) {
    setObjectName(QStringLiteral("voucherDetailView"));
    // The screen holds the keyboard itself where none of its controls takes it (its keys work from
    // there), but is never a Tab stop: it has no look of its own to show the focus by.
    setFocusPolicy(Qt::ClickFocus);
    invoiceOutput_ = [this](const InvoicePdfDocument& document, bool print) {
        if (print) {
            InvoicePdfService::printInvoice(document, this);
        } else {
            InvoicePdfService::exportInvoice(document, nativeSaveAsDialog(this));
        }
    };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 8);
    layout->setSpacing(0);
    auto* bodyBox = new QWidget(this);
    body_ = new QVBoxLayout(bodyBox);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(0);
    layout->addWidget(bodyBox, 1);
    attachments_ = new VoucherAttachmentsSection(context_, scope_, voucherId_, this);
    layout->addWidget(attachments_);
    // Kept out of sight until redraw() has built a voucher to stand under; errors, loading and a
    // missing base currency hide it again.
    attachments_->hide();

    auto* history = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H), this);
    // Answers only while the focus is on the view or inside it, so two views in one window do not
    // both claim the keys. This is why showEvent() takes the focus and refocus() does not let it
    // go.
    history->setContext(Qt::WidgetWithChildrenShortcut);
    connect(history, &QShortcut::activated, this, [this] { openAuditHistory(); });

    // Uses `body_` and `attachments_`, so both are set by now; it puts up the loading state before
    // the first read can answer.
    redraw();
    recompute_ = new ViewRecompute(this, scope_, [this] { recompute(); });
}

VoucherDetailView::~VoucherDetailView() = default;

int VoucherDetailView::recomputeCount() const { return recompute_ ? recompute_->count() : 0; }

// The toolbar takes its exports when it is built, so new ones need a new toolbar.
void VoucherDetailView::setExports(ReportExportToolbar::Exports exports) {
    exports_ = std::move(exports);
    redraw();
}

// No redraw here: the output is looked up when a document is ready, so the new one serves from the
// next document on.
void VoucherDetailView::setInvoiceOutput(InvoiceOutput output) { invoiceOutput_ = std::move(output); }

QDialog* VoucherDetailView::openAuditHistory() { return showVoucherAuditHistory(scope_, voucherId_, this); }

void VoucherDetailView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The view holds the keyboard from the start, so Ctrl+Shift+H works without a click.
    if (!focusTaken_) {
        // Later shows leave the focus alone, wherever the user has put it.
        focusTaken_ = true;
        setFocus(Qt::OtherFocusReason);
    }
}

void VoucherDetailView::recompute() {
    CompanyScope* scope = &scope_;
    const std::int64_t id = voucherId_;
    // Everything the view shows is read in one job, so a figure is never shown half updated.
    scope_.database().submit<Data>(
        this,
        [scope, id] {
            ReportsRepository& reports = scope->reports();
            Data data;
            // These four reads have no guard: the view cannot stand without them, so a failure in
            // one fails the job and shows the error state.
            data.currencies = scope->currencies().currencies();
            data.voucher = reports.voucherById(id);
            data.lines = reports.voucherLines(id);
            data.ledgers = scope->ledgers().ledgers();
            // The links and the refusal only add to the view: when they cannot be read they are left out.
            try {
                if (data.voucher.reversalOfVoucherId) data.reversesNumber = reports.voucherById(*data.voucher.reversalOfVoucherId).voucherNumber;
            } catch (const std::exception&) {
            }
            try {
                if (const std::optional<Voucher> reversal = reports.reversalOf(id)) data.reversedByNumber = reversal->voucherNumber;
            } catch (const std::exception&) {
            }
            try {
                // The flag is set after the call has returned. An empty refusal means the voucher
                // may be reversed, so without the flag a check that failed would look like leave
                // to reverse, and reverseButton() would offer it.
                data.refusal = scope->vouchers().reversalRefusal(data.voucher);
                data.refusalKnown = true;
            } catch (const std::exception&) {
            }
            const AccessGuard& guard = scope->accessGuard();
            data.maySeeReversal = guard.signedInOperatorId().has_value() && guard.role() != OperatorRole::viewer;
            return data;
        },
        data_.onResult([this] { redraw(); }), data_.onError([this] { redraw(); }));
}

// Serves the tooltip of a disabled button and the message after a refused posting. The switch has
// no default, so a compiler can warn of a reason added without its sentence; the empty text at the
// end is for a value outside the list.
QString VoucherDetailView::reversalRefusalText(AppLanguage language, ReversalRefusal refusal) {
    const bool en = language == AppLanguage::english;
    switch (refusal) {
    case ReversalRefusal::notPosted:
        return en ? QStringLiteral("Only a posted voucher can be reversed.") : QStringLiteral("لا يمكن عكس إلا مستند مرحَّل.");
    case ReversalRefusal::isReversal:
        return en ? QStringLiteral("This voucher is itself a reversal. To restore the original, post it again as a new voucher.")
                  : QStringLiteral("هذا المستند نفسه مستند عكسي. لإعادة الأصل، رحِّله مرة أخرى كمستند جديد.");
    case ReversalRefusal::alreadyReversed:
        return en ? QStringLiteral("This voucher has already been reversed.") : QStringLiteral("عُكس هذا المستند من قبل.");
    case ReversalRefusal::carriesStock:
        return en ? QStringLiteral("This voucher moves stock, so it cannot be reversed. A credit note or debit note corrects the amount. "
                                   "Those notes do not move stock yet, so put the quantity right with a physical stock count.")
                  : QStringLiteral("يحرّك هذا المستند مخزونًا، لذا لا يمكن عكسه. يصحّح الإشعار الدائن أو المدين المبلغ. "
                                   "هذه الإشعارات لا تحرّك المخزون بعد، فصحّح الكمية بجرد مخزون فعلي.");
    case ReversalRefusal::submittedToZatca:
        return en ? QStringLiteral("This invoice has been issued to ZATCA, so it cannot be reversed. Issue a credit note instead.")
                  : QStringLiteral("صدرت هذه الفاتورة إلى هيئة الزكاة والضريبة والجمارك، لذا لا يمكن عكسها. أصدِر إشعارًا دائنًا بدلًا من ذلك.");
    case ReversalRefusal::noLedgerEntries:
        return en ? QStringLiteral("This document posts no ledger entries, so there is nothing to reverse.")
                  : QStringLiteral("هذا المستند لا يرحّل قيودًا إلى الحسابات، فلا يوجد ما يُعكس.");
    }
    return {};
}

QString VoucherDetailView::titleText() const {
    const auto* title = findChild<StyledLabel*>(QStringLiteral("voucherTitle"));
    return title ? title->text() : QString();
}

// Finds the labels by their shared name in the order they were made: the date, the reversal links,
// then the narration. `content_` is null while no voucher is shown, and the list is then empty.
QStringList VoucherDetailView::detailTexts() const {
    QStringList texts;
    if (!content_) return texts;
    for (const StyledLabel* label : content_->findChildren<StyledLabel*>(QStringLiteral("detailLine"))) texts << label->text();
    return texts;
}

QStringList VoucherDetailView::lineTexts() const { return lines_ ? screen_parts::rowTexts(lines_) : QStringList(); }

// Reached through a callback handed to the toolbar, so it reads the data as it stands when the
// table is asked for. It stops as soon as something is missing: language, company and headers
// alone before the data is loaded, title and date but no rows without a base currency.
ReportTable VoucherDetailView::exportTable() const {
    const AppLocalizations& l = AppLocalizations::require(this);
    ReportTable table;
    table.language = l.language();
    table.companyName = scope_.state().companyName.value_or(QString());
    table.headers = {l.text("Ledger", "الحساب"), l.text("Amount", "المبلغ")};
    if (!data_.isLoaded()) return table;
    const Voucher& v = data_->voucher;
    table.title = voucherTypeLabel(l.language(), v.voucherType) + QLatin1Char(' ') + v.voucherNumber;
    table.periodText = report_view::dayText(v.voucherDate);
    const std::optional<Currency> display = baseCurrencyOf(data_->currencies);
    if (!display) return table;
    std::map<std::int64_t, QString> names;
    for (const Ledger& ledger : data_->ledgers) names[ledger.id] = ledger.name;
    for (const VoucherEntry& line : data_->lines) {
        table.rows.push_back({ledgerName(names, line.ledgerId), report_view::money(line.amountMinor, *display).format()});
    }
    return table;
}

void VoucherDetailView::redraw() {
    // The control of the view the window's focus is on (or comes back to when a question over it
    // closes), named with the actions before it: the view is built anew below.
    QWidget* windowFocus = window()->focusWidget();
    // Focus outside the content, for example in the attachments, is not disturbed by the rebuild
    // and is left alone.
    const bool hadFocus = content_ && windowFocus && content_->isAncestorOf(windowFocus);
    QStringList focusedAndBefore;
    if (hadFocus) {
        const QList<QPushButton*> buttons = content_->findChildren<QPushButton*>();
        // Prepending puts the focused button first and the ones before it nearest first. With the
        // focus on `reverseVoucher` of a posted sales voucher the names run `reverseVoucher`,
        // `exportInvoice`, `printInvoice`, `auditHistory`, then those found in the toolbar.
        for (QPushButton* button : buttons) {
            focusedAndBefore.prepend(button->objectName());
            if (button == windowFocus) break;
        }
        // With the focus on something other than a button, such as the list of lines, the loop
        // runs to its end and the first name is that of the last button. Looking that name up
        // gives a widget other than the focused one, so the names are dropped and refocus() falls
        // back to the view.
        if (!focusedAndBefore.isEmpty() && content_->findChild<QPushButton*>(focusedAndBefore.first()) != windowFocus) focusedAndBefore.clear();
    }
    screen_parts::clear(body_);
    // These pointed into the body just cleared. The states below that show no voucher leave them
    // null, which detailTexts() and lineTexts() test for.
    content_ = nullptr;
    lines_ = nullptr;
    reverse_ = audit_ = printInvoice_ = exportInvoice_ = nullptr;
    QWidget* box = body_->parentWidget();
    const AppLocalizations& l = AppLocalizations::require(this);
    if (data_.error()) {
        attachments_->hide();
        return report_view::showError(body_, box, data_.error());
    }
    if (!data_.isLoaded()) {
        attachments_->hide();
        return report_view::showLoading(body_, box);
    }
    const std::optional<Currency> display = baseCurrencyOf(data_->currencies);
    if (!display) {
        attachments_->hide();
        report_view::showSentence(body_, box, l.text("No currencies configured yet", "لم يتم إعداد أي عملات بعد"));
        return;
    }
    const Voucher& v = data_->voucher;
    content_ = new QWidget(box);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* title = new StyledLabel(voucherTypeLabel(l.language(), v.voucherType) + QStringLiteral(" · ") + isolatedIn(l.language(), v.voucherNumber),
                                  TextStyles::heading(), content_);
    title->setObjectName(QStringLiteral("voucherTitle"));
    column->addWidget(title);
    const auto detail = [&](const QString& text) {
        auto* label = new StyledLabel(text, TextStyles::secondary(), content_);
        label->setObjectName(QStringLiteral("detailLine"));
        column->addWidget(label);
    };
    detail(report_view::dayText(v.voucherDate));
    // A voucher number such as J-9 keeps its written order inside an Arabic sentence.
    const auto number = [&l](const QString& text) { return isolatedIn(l.language(), text); };
    const auto reversalOf = [&l, &number](const QString& of) { return l.text("Reversal of ", "عكسٌ للمستند ") + number(of); };
    if (data_->reversesNumber) detail(reversalOf(*data_->reversesNumber));
    if (data_->reversedByNumber) detail(l.text("Reversed by ", "عُكس بالمستند ") + number(*data_->reversedByNumber));
    column->addSpacing(8);
    column->addWidget(actions(*display));
    if (v.narration) {
        column->addSpacing(8);
        // The narration the program wrote on a reversal reads in the screen's language; one a
        // person typed stays as typed.
        const bool isWrittenForReversal =
            data_->reversesNumber && *v.narration == VoucherRepository::reversalNarration(*data_->reversesNumber);
        // The match is with the exact text the repository writes for that number, so a narration
        // that differs by one character is shown as stored. So is one whose reversed voucher could
        // not be read.
        auto* narration = new StyledLabel(isWrittenForReversal ? reversalOf(*data_->reversesNumber) : *v.narration, TextStyles::body(), content_);
        narration->setObjectName(QStringLiteral("detailLine"));
        narration->setTextFormat(Qt::PlainText);
        narration->setWordWrap(true);
        column->addWidget(narration);
    }
    column->addSpacing(24);
    column->addWidget(report_view::divider(content_));
    auto* scroll = new QScrollArea(content_);
    scroll->setObjectName(QStringLiteral("voucherLines"));
    // Its rows take no focus: Tab stops on the list, whose arrows and page keys scroll it.
    scroll->setProperty("keyboardScrolled", true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto* linesBox = new QWidget(scroll);
    lines_ = new QVBoxLayout(linesBox);
    lines_->setContentsMargins(0, 0, 0, 0);
    lines_->setSpacing(0);
    std::map<std::int64_t, QString> names;
    for (const Ledger& ledger : data_->ledgers) names[ledger.id] = ledger.name;
    // One set of columns for all lines, so an amount wider than the others moves every amount with it.
    const auto columns = std::make_shared<report_view::CellColumns>();
    for (const VoucherEntry& line : data_->lines) {
        report_view::CellRow row(linesBox, columns);
        row.text(ledgerName(names, line.ledgerId), TextStyles::body(), 1);
        row.figure(report_view::money(line.amountMinor, *display), true);
        lines_->addWidget(row.widget());
    }
    lines_->addStretch();
    scroll->setWidget(linesBox);
    column->addWidget(scroll, 1);
    column->addWidget(report_view::divider(content_));
    body_->addWidget(content_, 1);
    attachments_->show();
    // Comes last, since refocus() looks for the new buttons by name. Focus that was elsewhere is
    // not pulled over here.
    if (hadFocus) refocus(focusedAndBefore);
}

void VoucherDetailView::refocus(const QStringList& focusedAndBefore) {
    // The same action where it is still there to press, else the nearest one before it (after a
    // reversal, its button goes), else the view itself: never nothing.
    for (const QString& name : focusedAndBefore) {
        QPushButton* button = content_ && !name.isEmpty() ? content_->findChild<QPushButton*>(name) : nullptr;
        // Being there is not enough: while a reversal is posted its button stands disabled, and a
        // disabled widget takes no focus, so the focus moves to the action before it.
        if (button && button->isEnabled()) {
            button->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    setFocus(Qt::OtherFocusReason);
}

QWidget* VoucherDetailView::actions(const Currency& display) {
    const AppLocalizations& l = AppLocalizations::require(this);
    auto* row = new QWidget(content_);
    // The actions wrap onto more lines in a narrow window, 8 px apart both ways.
    auto* layout = new WrapLayout(row, 8);
    const ReportExportToolbar::Exports exports = exports_ ? *exports_ : ReportExportService::toolbarExports(this);
    auto* toolbar = new ReportExportToolbar([this] { return exportTable(); }, exports, row);
    toolbar->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    layout->addWidget(toolbar);
    audit_ = outlined(l.text("Audit history", "سجل التدقيق") + QStringLiteral("  (Ctrl+Shift+H)"),
                      QStringLiteral("auditHistory"), row);
    // Drawn in the colour and at the size of the export buttons' icons beside it.
    audit_->setIcon(shellIcon(ShellIcon::history, AppTheme::of(this).scheme().onSurface, 16));
    audit_->setIconSize(QSize(16, 16));
    connect(audit_, &QPushButton::clicked, this, [this] { openAuditHistory(); });
    layout->addWidget(audit_);
    const Voucher& v = data_->voucher;
    if (v.voucherType == VoucherType::sales && v.status == VoucherStatus::posted) layout->addWidget(invoiceActions());
    if (QPushButton* reverse = reverseButton(row)) layout->addWidget(reverse);
    // The actions stand as one row of equal buttons: an Arabic label's fallback glyphs ask for a
    // taller line than a Latin one, and the export buttons keep the height a Latin label gives.
    toolbar->pdfButton()->ensurePolished();
    const int buttonHeight = toolbar->pdfButton()->sizeHint().height();
    // Searches the whole row, the buttons inside the toolbar and the invoice box included, so it
    // must come after the last action has been added.
    for (QPushButton* button : row->findChildren<QPushButton*>()) button->setMaximumHeight(buttonHeight);
    Q_UNUSED(display);
    return row;
}

QWidget* VoucherDetailView::invoiceActions() {
    const AppLocalizations& l = AppLocalizations::require(this);
    auto* box = new QWidget(content_);
    box->setObjectName(QStringLiteral("invoiceActions"));
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    if (invoicing_) {
        layout->addSpacing(12);
        layout->addWidget(new ProgressRing(box, 18));
        layout->addSpacing(12);
        return box;
    }
    printInvoice_ = outlined(l.text("Print Invoice", "طباعة الفاتورة"), QStringLiteral("printInvoice"), box);
    exportInvoice_ = outlined(l.text("Export Invoice", "تصدير الفاتورة"), QStringLiteral("exportInvoice"), box);
    connect(printInvoice_, &QPushButton::clicked, this, [this] { runInvoice(true); });
    connect(exportInvoice_, &QPushButton::clicked, this, [this] { runInvoice(false); });
    layout->addWidget(printInvoice_);
    layout->addWidget(exportInvoice_);
    return box;
}

QPushButton* VoucherDetailView::reverseButton(QWidget* parent) {
    // A check that could not be made counts as no leave to reverse: the button is left out, not
    // shown disabled.
    if (!data_->maySeeReversal || !data_->refusalKnown) return nullptr;
    const AppLocalizations& l = AppLocalizations::require(this);
    const std::optional<ReversalRefusal> refusal = data_->refusal;
    // Two refusals keep the button, disabled with the reason; the rest hide it. A voucher already
    // reversed shows none, one that carries stock shows it greyed with the advice to post a note
    // and count the stock.
    if (refusal && *refusal != ReversalRefusal::carriesStock && *refusal != ReversalRefusal::submittedToZatca) return nullptr;
    reverse_ = outlined((reversing_ ? l.text("Posting…", "جارٍ الترحيل…") : l.text("Reverse voucher", "عكس المستند")),
                        QStringLiteral("reverseVoucher"), parent);
    if (refusal) {
        // Shown but disabled, so the user learns why this voucher cannot be reversed.
        reverse_->setEnabled(false);
        reverse_->setToolTip(reversalRefusalText(l.language(), *refusal));
    } else {
        reverse_->setEnabled(!reversing_);
        connect(reverse_, &QPushButton::clicked, this, [this] { confirmAndReverse(); });
    }
    return reverse_;
}

// Asks, posts in a database job, then reports. The flag goes up only once the user has confirmed,
// so a cancelled question leaves nothing to undo, and both outcomes of the job go through `done`,
// which takes it down.
void VoucherDetailView::confirmAndReverse() {
    if (reversing_ || !data_.isLoaded()) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    const QString number = data_->voucher.voucherNumber;
    // Voucher J-9 gives REV-J-9. It is made once, so the number in the question, in the books and
    // in the message is the same.
    const QString reversalNumber = QStringLiteral("REV-") + number;
    // The numbers stand in isolates of their own in the Arabic sentences, each read as it was typed.
    const QString question = l.text(QStringLiteral("Reverse %1?").arg(number), QStringLiteral("عكس %1؟").arg(isolatedIn(l.language(), number)));
    const QString explanation =
        l.text(QStringLiteral("This posts a new voucher, %1, dated today, with every line of this one negated. This voucher stays in the "
                              "books unchanged; the two together net to zero.")
                   .arg(reversalNumber),
               QStringLiteral("يُرحَّل مستند جديد، %1، بتاريخ اليوم، بكل أسطر هذا المستند معكوسة. يبقى هذا المستند في الدفاتر دون تغيير، "
                              "ومجموع المستندين صفر.")
                   .arg(isolatedIn(l.language(), reversalNumber)));
    ConfirmDialog::ask(this, question, explanation, l.text("Cancel", "إلغاء"), l.text("Reverse", "عكس"), [this, reversalNumber] {
        const std::optional<std::int64_t> operatorId = context_.operatorSession().operatorId();
        // Looked at here, not when the button was pressed, because the question may stand open for
        // a while: the operator may have signed out or a reversal may have begun since.
        if (!operatorId || reversing_) return;
        reversing_ = true;
        redraw();
        VoucherRepository& vouchers = scope_.vouchers();
        const std::int64_t id = voucherId_;
        const std::int64_t op = *operatorId;
        // The scope's clock gives the day and the time is cut off: 14:37 on 7 March is posted as 7
        // March at 00:00.
        const QDateTime today(scope_.clock()().date(), QTime(0, 0));
        const auto done = [this](const QString& message) {
            reversing_ = false;
            redraw();
            if (AppMessenger* messenger = AppMessenger::of(this)) messenger->showMessage(message);
        };
        scope_.database().submit<std::int64_t>(
            this, [&vouchers, op, id, today, reversalNumber] { return vouchers.reverseVoucher(op, id, today, reversalNumber); },
            [this, done, reversalNumber](std::int64_t) {
                // The language is asked for when the job ends, as it may have changed since the
                // question.
                done(AppLocalizations::require(this).text(QStringLiteral("Posted reversal %1.").arg(reversalNumber),
                                                          QStringLiteral("رُحِّل المستند العكسي %1.").arg(reversalNumber)));
            },
            [this, done](std::exception_ptr error) {
                const AppLanguage language = AppLocalizations::require(this).language();
                try {
                    // Throwing it again is how a held exception is told apart by type. A refusal
                    // can come even though the button was live, when the voucher changed after the
                    // last read; it gets its own sentence, and whatever else is caught falls
                    // through to the general one.
                    std::rethrow_exception(error);
                } catch (const VoucherReversalRefusedException& refused) {
                    return done(reversalRefusalText(language, refused.refusal()));
                } catch (...) {
                }
                done(friendlyErrorMessage(language, error));
            });
    });
}

void VoucherDetailView::runInvoice(bool print) {
    // One flag covers both actions: an export asked for while a print is being made is ignored, as
    // is a second print.
    if (invoicing_) return;
    invoicing_ = true;
    redraw();
    CompanyScope* scope = &scope_;
    const std::int64_t id = voucherId_;
    // Read here so that the job needs nothing from the view; it is empty when no company name is
    // set.
    const QString seller = scope_.state().companyName.value_or(QString());
    const auto finish = [this] {
        invoicing_ = false;
        redraw();
    };
    report_view::runThenAct<InvoicePdfDocument>(
        scope_.database(), this, context_.uncaughtErrors(),
        [scope, id, seller] {
            return InvoiceRepository::applySellerProfile(scope->invoices().buildInvoiceForVoucher(id, seller), scope->companyProfile().get());
        },
        [this, print](InvoicePdfDocument document) { invoiceOutput_(document, print); }, finish);
}

// Texts and the history icon's colour are fixed when they are built, so a change of language or
// theme calls for a full redraw.
bool VoucherDetailView::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) redraw();
    return QWidget::event(event);
}

// `parent` must not be null, as its reading direction and localizations are read. The context and
// the scope must outlive the dialog, whose view keeps references to both.
QDialog* showVoucherDetail(AppContext& context, CompanyScope& scope, std::int64_t voucherId, QWidget* parent) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("voucherDetailDialog"));
    // A window of its own takes the application's direction, which stays left to right while only
    // the main window turns for Arabic; the dialog reads as the screen that opened it.
    dialog->setLayoutDirection(parent->layoutDirection());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const int windowHeight = parent && parent->window() ? parent->window()->height() : 1000;
    // A window 600 px high gives 510; one of 1000 would give 850 and is held to 620.
    dialog->resize(820, std::min(620, int(windowHeight * 0.85)));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(8, 8, 8, 8);
    auto* close = new QPushButton(QStringLiteral("✕"), dialog);
    close->setObjectName(QStringLiteral("closeDetail"));
    close->setToolTip(AppLocalizations::require(parent).text("Close", "إغلاق"));
    close->setProperty("variant", QStringLiteral("text"));
    // Without this Enter could press the button and close the dialog.
    close->setAutoDefault(false);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignTrailing);
    layout->addWidget(new VoucherDetailView(context, scope, voucherId, dialog), 1);
    // Shows the dialog without waiting for it; the pointer returned is good until it is closed and
    // deleted.
    dialog->open();
    return dialog;
}

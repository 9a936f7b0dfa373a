/*
 * Shows the current and the coming fiscal year, warns of what stands in the way of a close, and
 * carries the close out after a confirmation. The watched year, the draft count and the flags
 * confirming_, closing_ and offerLeaveBehind_ make up the state; handlers change it and call
 * refresh, which derives the texts and visibility from it. A close goes from the button to the
 * confirmation panel and then to closeYear, which ends either in its fail handler, back on this
 * screen, or in setActive with the new year's database. A list of the company's years sits at the
 * foot of the page.
 */
#include "features/company/presentation/year_end_closing_screen.h"

#include "app/app_context.h"
#include "core/errors/friendly_error_message.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_messenger.h"
#include "core/widgets/line_mark.h"
#include "core/widgets/scrolled_column.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/db/app_database.h"
#include "data/db/books_revision.h"
#include "data/db/registry/app_registry_database.h"
#include "data/providers/active_company_controller.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/rbac/access_guard.h"
#include "data/repositories/backup_repository.h"
#include "data/repositories/company_repository.h"
#include "data/repositories/fiscal_year_repository.h"
#include "features/company/presentation/fiscal_years_list.h"
#include "l10n/app_localizations.h"

#include <QFrame>
#include <QPointer>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kColumnWidth = 560;

QString day(const QDate& date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }
// Goes by the local calendar day, so what is shown agrees with the local dates that refresh and
// closeYear reckon with.
QString day(const QDateTime& date) { return day(date.toLocalTime().date()); }

// A box bordered in the colour `colourOf` picks from the theme, picked again whenever the theme
// changes.
QFrame* box(const QString& name, QColor (*colourOf)(const AppTheme&), QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    // The selector carries the object name so that frames nested in the box do not take the border
    // too, which means each box needs a name of its own. HexArgb keeps the colour's transparency.
    followUiScope(frame, [frame, colourOf] {
        frame->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: 8px; }")
                                 .arg(frame->objectName(), colourOf(AppTheme::of(frame)).name(QColor::HexArgb)));
    });
    return frame;
}

QColor outlineColour(const AppTheme& theme) { return theme.scheme().outline; }
QColor dangerColour(const AppTheme& theme) { return theme.semantic().danger; }
QColor primaryColour(const AppTheme& theme) { return theme.scheme().primary; }

}  // namespace

// Builds every widget once, in page order, and leaves it to refresh to fill, show or hide them.
// closer may be null: the page then still informs, but its close button stays disabled.
YearEndClosingScreen::YearEndClosingScreen(AppContext& context, CompanyScope& scope, QWidget* parent, YearCloser* closer)
    : QWidget(parent), context_(context), scope_(scope), closer_(closer) {
    setObjectName(QStringLiteral("yearEndClosingScreen"));
    column_ = addScrolledColumn(this, kColumnWidth, QMargins(24, 20, 24, 32), ColumnPlacement::start);
    auto* outer = new QVBoxLayout(column_);
    outer->setContentsMargins(0, 0, 0, 0);
    // The gate and the page are siblings so that refresh can show one without the other. Before
    // the year is loaded, a manager or owner sees neither.
    gate_ = new StyledLabel(TextStyles::body(), column_);
    gate_->setObjectName(QStringLiteral("roleGate"));
    gate_->setWordWrap(true);
    outer->addWidget(gate_);
    page_ = new QWidget(column_);
    outer->addWidget(page_);
    outer->addStretch();

    auto* layout = new QVBoxLayout(page_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    title_ = new StyledLabel(TextStyles::heading(), page_);
    layout->addWidget(title_);
    companyName_ = new StyledLabel(TextStyles::labelMedium(), page_);
    layout->addWidget(companyName_);

    // Adds a titled card at the current end of the page and stores its two labels in the members
    // passed by reference. The order of these calls is therefore the order on the page.
    const auto infoCard = [&](const QString& name, StyledLabel*& cardTitle, StyledLabel*& body) {
        QFrame* card = box(name, outlineColour, page_);
        auto* cardLayout = new QVBoxLayout(card);
        cardLayout->setContentsMargins(12, 10, 12, 10);
        cardTitle = new StyledLabel(TextStyles::labelMedium(), card);
        body = new StyledLabel(TextStyles::bodyStrong(), card);
        cardLayout->addWidget(cardTitle);
        cardLayout->addWidget(body);
        layout->addWidget(card);
    };
    // Returns the whole card, since refresh must hide the mark and the border along with the
    // sentence. It starts hidden because nothing is known to be wrong before the first read.
    const auto warningCard = [&](const QString& name, StyledLabel*& text) -> QWidget* {
        QFrame* card = box(name, dangerColour, page_);
        auto* cardLayout = new QHBoxLayout(card);
        cardLayout->setContentsMargins(12, 10, 12, 10);
        // The mark takes the card's height and stands level with the sentence's first line.
        auto* mark = new LineMark(LineMark::Shape::warning, [](const AppTheme& t) { return t.semantic().danger; }, card);
        cardLayout->addWidget(mark);
        text = new StyledLabel(TextStyles::body(), card);
        text->setWordWrap(true);
        cardLayout->addWidget(text, 1);
        mark->standBeside(text);
        layout->addWidget(card);
        card->hide();
        return card;
    };
    infoCard(QStringLiteral("currentYearCard"), currentTitle_, current_);
    closedWarning_ = warningCard(QStringLiteral("closedWarning"), closedText_);
    draftWarning_ = warningCard(QStringLiteral("draftWarning"), draftText_);
    infoCard(QStringLiteral("newYearCard"), newTitle_, newYear_);
    notEndedWarning_ = warningCard(QStringLiteral("notEndedWarning"), notEndedText_);
    explanation_ = new StyledLabel(TextStyles::labelMedium(), page_);
    explanation_->setWordWrap(true);
    layout->addWidget(explanation_);
    message_ = new StyledLabel(TextStyles::danger(), page_);
    message_->setObjectName(QStringLiteral("message"));
    message_->setWordWrap(true);
    layout->addWidget(message_);
    eInvoiceNote_ = new StyledLabel(TextStyles::labelMedium(), page_);
    eInvoiceNote_->setWordWrap(true);
    layout->addWidget(eInvoiceNote_);
    leaveBehind_ = new QPushButton(page_);
    leaveBehind_->setObjectName(QStringLiteral("leaveBehind"));
    leaveBehind_->setProperty("variant", QStringLiteral("text"));
    leaveBehind_->setAutoDefault(false);
    layout->addWidget(leaveBehind_, 0, Qt::AlignLeading);
    close_ = new QPushButton(page_);
    close_->setObjectName(QStringLiteral("closeYear"));
    // The page's one action, taller than the buttons beside fields.
    close_->setProperty("tall", true);
    close_->setAutoDefault(false);
    layout->addWidget(close_);

    QFrame* panel = box(QStringLiteral("confirmPanel"), primaryColour, page_);
    confirmPanel_ = panel;
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(12, 10, 12, 10);
    question_ = new StyledLabel(TextStyles::body(), panel);
    question_->setWordWrap(true);
    panelLayout->addWidget(question_);
    auto* answers = new QHBoxLayout;
    answers->addStretch();
    cancel_ = new QPushButton(panel);
    cancel_->setObjectName(QStringLiteral("cancelClose"));
    cancel_->setProperty("variant", QStringLiteral("text"));
    cancel_->setAutoDefault(false);
    answers->addWidget(cancel_);
    confirm_ = new QPushButton(panel);
    confirm_->setObjectName(QStringLiteral("confirmClose"));
    confirm_->setAutoDefault(false);
    answers->addWidget(confirm_);
    panelLayout->addLayout(answers);
    layout->addWidget(panel);

    layout->addSpacing(12);
    // A child of page_, so an operator without the role does not see the list of years either.
    years_ = new FiscalYearsList(context_, scope_, page_);
    layout->addWidget(years_);

    // Closes nothing yet, but swaps the button for the question. refresh comes first so that the
    // panel is up when Cancel takes the keyboard, which puts a stray key press on the harmless
    // answer.
    connect(close_, &QPushButton::clicked, this, [this] {
        confirming_ = true;
        refresh();
        cancel_->setFocus();
    });
    connect(cancel_, &QPushButton::clicked, this, [this] {
        confirming_ = false;
        refresh();
        // The question is gone with the button that had the keyboard: back to the one that asked it.
        close_->setFocus(Qt::OtherFocusReason);
    });
    // Records the choice to close despite unfinished e-invoices, then goes through the same
    // question as the ordinary button. The offer and the refusal that led to it are cleared, as
    // the question takes their place.
    connect(leaveBehind_, &QPushButton::clicked, this, [this] {
        leaveEInvoicesBehind_ = true;
        offerLeaveBehind_ = false;
        messageText_.clear();
        confirming_ = true;
        refresh();
        cancel_->setFocus();
    });
    connect(confirm_, &QPushButton::clicked, this, &YearEndClosingScreen::closeYear);
    // Signing in or out can change the role, which refresh reads afresh, so the page opens or
    // shuts without being rebuilt.
    connect(&context_.operatorSession(), &OperatorSessionController::changed, this, &YearEndClosingScreen::refresh);
    // Posting or deleting a draft elsewhere changes the count that holds the button back, so it is
    // counted again with each change in the books.
    connect(&scope_.booksRevision(), &BooksRevision::changed, this, &YearEndClosingScreen::readDrafts);
    // Both reads report back through refresh. The direct call after them gives the labels their
    // texts before any result has come.
    readYear();
    readDrafts();
    refresh();
}

YearEndClosingScreen::~YearEndClosingScreen() = default;

// Uses the open year's own repository as the closer, which is what lets the close button be
// enabled. The caller's parent owns the screen.
YearEndClosingScreen* YearEndClosingScreen::withYearClose(AppContext& context, CompanyScope& scope, QWidget* parent) {
    return new YearEndClosingScreen(context, scope, parent, &scope.fiscalYears());
}

// Without a company or a year there is nothing to watch, year_ stays unloaded and refresh keeps
// the page hidden.
void YearEndClosingScreen::readYear() {
    const ActiveCompanyState& state = scope_.state();
    if (!state.companyId || !state.fiscalYearId) return;
    // Followed, not read once: a close made elsewhere (another window, another screen) shows here.
    try {
        scope_.fiscalYears().watchYear(*state.companyId, *state.fiscalYearId, this, year_.onResult([this] { refresh(); }),
                                       year_.onError([this] { refresh(); }));
    } catch (...) {
        // onError makes a handler, which is called on the spot, so a failure to start watching
        // ends up in year_ just like one reported later.
        year_.onError([this] { refresh(); })(std::current_exception());
    }
}

// Counts in the open year's database. Until the first count arrives, refresh shows neither the
// close button nor the question.
void YearEndClosingScreen::readDrafts() {
    AppDatabase& db = scope_.database();
    db.submit<std::int64_t>(this, [&db] { return draftVoucherCount(db); }, drafts_.onResult([this] { refresh(); }),
                            drafts_.onError([this] { refresh(); }));
}

// Turns a refusal into a sentence, both for the standing warnings and for a close that was turned
// down. count matters to the counted cases alone and lastDay to notYetEnded alone, so other
// callers pass 0 and an empty text.
QString YearEndClosingScreen::refusalText(const AppLocalizations& l, YearCloseRefusal refusal, int count, const QString& lastDay) {
    // The singular is a phrase of its own, as Arabic changes the words and not just the number: 1
    // gives "1 draft voucher", 3 gives "3 draft vouchers".
    const bool one = count == 1;
    const QString n = QString::number(count);
    switch (refusal) {
    case YearCloseRefusal::alreadyClosed: return l.text("This year is already closed.", "هذه السنة مقفلة من قبل.");
    case YearCloseRefusal::notYetEnded:
        // The date is set as a left-to-right run so that its digits and dashes keep their order
        // inside the Arabic sentence.
        return l.text("This year runs to ", "تستمر هذه السنة حتى ") + leftToRightRun(lastDay) +
               l.text(". It can be closed from the day after.", ". يمكن إقفالها من اليوم التالي.");
    case YearCloseRefusal::newYearMustFollow:
        return l.text("The new year must start the day after this one ends.", "يجب أن تبدأ السنة الجديدة في اليوم التالي لنهاية هذه السنة.");
    case YearCloseRefusal::newYearEndsBeforeItStarts:
        return l.text("The new year must end after it starts.", "يجب أن تنتهي السنة الجديدة بعد بدايتها.");
    case YearCloseRefusal::draftVouchers:
        return (one ? l.text("1 draft voucher", "مستند مسودة واحد") : n + l.text(" draft vouchers", " مستندات مسودة")) +
               l.text(" must be posted or deleted before this year can be closed.", " يجب ترحيلها أو حذفها قبل إقفال هذه السنة.");
    case YearCloseRefusal::approvalsPending:
        return (one ? l.text("1 voucher is", "مستند واحد ينتظر") : n + l.text(" vouchers are", " مستندات تنتظر")) +
               l.text(" waiting for approval. Approve or reject them in Approvals before closing the year.",
                      " الاعتماد. اعتمدها أو ارفضها من شاشة الاعتمادات قبل إقفال السنة.");
    case YearCloseRefusal::ledgerBalanceMismatch:
        return (one ? l.text("1 ledger has", "حساب واحد رصيده") : n + l.text(" ledgers have", " حسابات أرصدتها")) +
               l.text(" a balance that does not match its postings. Run the Data Integrity Audit and fix it before closing "
                      "the year.",
                      " لا يطابق قيوده. شغّل فحص سلامة البيانات وأصلحه قبل إقفال السنة.");
    case YearCloseRefusal::booksDoNotBalance:
        return l.text("The trial balance does not balance. Open the Trial Balance and the Data Integrity Audit to find the "
                      "difference before closing the year.",
                      "ميزان المراجعة غير متوازن. افتح ميزان المراجعة وفحص سلامة البيانات لمعرفة الفرق قبل إقفال السنة.");
    case YearCloseRefusal::stockOversold:
        return (one ? l.text("1 stock item was", "صنف مخزون واحد بيع") : n + l.text(" stock items were", " أصناف مخزون بيعت")) +
               l.text(" sold before being bought and show a negative quantity. Enter the purchases, or record a stock count, "
                      "before closing the year.",
                      " قبل شرائها وتظهر بكمية سالبة. أدخل المشتريات، أو سجّل جرد مخزون، قبل إقفال السنة.");
    // This refusal and the next are the two for which closeYear offers to leave the documents
    // behind.
    case YearCloseRefusal::eInvoicesUnsent:
        return (one ? l.text("1 signed e-invoice has", "فاتورة إلكترونية موقّعة واحدة لم تُرسل")
                    : n + l.text(" signed e-invoices have", " فواتير إلكترونية موقّعة لم تُرسل")) +
               l.text(" not been sent to ZATCA. Send them from e-Invoicing before closing: a closed year cannot send anything.",
                      " إلى الهيئة. أرسلها من شاشة الفوترة الإلكترونية قبل الإقفال: السنة المقفلة لا ترسل شيئًا.");
    case YearCloseRefusal::salesWithoutEInvoice:
        return (one ? l.text("1 sale or credit note has", "مستند مبيعات أو إشعار دائن واحد بلا")
                    : n + l.text(" sales and credit notes have", " مستندات مبيعات وإشعارات دائنة بلا")) +
               l.text(" no e-invoice. Make and send them from e-Invoicing before closing: a closed year cannot issue any.",
                      " فاتورة إلكترونية. أنشئها وأرسلها من شاشة الفوترة الإلكترونية قبل الإقفال: السنة المقفلة لا تصدر شيئًا.");
    }
    // The switch has no default, so a compiler that checks enum switches can point out a refusal
    // added without a sentence. This return serves a value outside the enum.
    return {};
}

// The one place that turns the state into what is seen. It starts no reads and can be called after
// any change, including one of language. Texts are set on hidden labels as well, so that showing
// one later never brings up an old wording.
void YearEndClosingScreen::refresh() {
    const AppLocalizations& l = AppLocalizations::require(this);
    const OperatorRole role = scope_.accessGuard().role();
    const bool allowed = role == OperatorRole::manager || role == OperatorRole::owner;
    gate_->setText(l.text("Only a manager or owner can close the fiscal year.", "لا يمكن إقفال السنة المالية إلا لمدير أو مالك."));
    gate_->setVisible(!allowed);
    // Needs the role and a loaded year together, because the cards would otherwise stand empty.
    page_->setVisible(allowed && year_.isLoaded());

    title_->setText(l.text("Year-End Closing", "إقفال نهاية السنة"));
    companyName_->setText(scope_.state().companyName.value_or(QString()));
    currentTitle_->setText(l.text("Current fiscal year", "السنة المالية الحالية"));
    newTitle_->setText(l.text("New fiscal year", "السنة المالية الجديدة"));
    explanation_->setText(l.text(
        "Closing locks this year read-only for good. The new year opens with every asset, liability and equity balance, "
        "the stock on hand, the bills still open and all your settings. Income and expenses start again at nil, and this "
        "year's profit or loss goes to Retained Earnings. It cannot be undone, so take a backup first.",
        "الإقفال يجعل هذه السنة للقراءة فقط نهائيًا. تفتح السنة الجديدة بأرصدة الأصول والالتزامات وحقوق الملكية، والمخزون "
        "المتوفر، والفواتير التي ما زالت مفتوحة، وكل إعداداتك. تبدأ الإيرادات والمصروفات من الصفر، ويذهب ربح هذه السنة أو "
        "خسارتها إلى الأرباح المبقاة. لا يمكن التراجع عنه، فخذ نسخة احتياطية أولًا."));
    eInvoiceNote_->setText(l.text(
        "If the company no longer issues e-invoices, or these cannot be finished, the year can still be closed. They then "
        "stay in the closed year for good, unsent and unissued, and the audit trail records that you chose this.",
        "إذا لم تعد الشركة تصدر فواتير إلكترونية، أو تعذّر إنهاء هذه، فيمكن إقفال السنة مع ذلك. تبقى عندئذ في السنة المقفلة "
        "نهائيًا، غير مرسلة وغير مُصدرة، ويسجّل سجل التدقيق أنك اخترت ذلك."));
    leaveBehind_->setText(l.text("Close the year and leave them behind", "أقفل السنة واتركها"));
    close_->setText(l.text("Close Year…", "إقفال السنة…"));
    question_->setText(l.text("This cannot be undone. Close the year now?", "لا يمكن التراجع عن هذا. إقفال السنة الآن؟"));
    cancel_->setText(l.text("Cancel", "إلغاء"));
    // While the close runs both answers are disabled, and the changed caption is the sign that
    // work is going on.
    confirm_->setText(closing_ ? l.text("Closing…", "جارٍ الإقفال…") : l.text("Yes, close the year", "نعم، أقفل السنة"));
    cancel_->setEnabled(!closing_);
    confirm_->setEnabled(!closing_);
    // Everything below reads through year_, which holds no value before this point is passed.
    if (!year_.isLoaded()) return;

    // closeYear works out the next year from this same local date, so the new year shown here is
    // the one that will be opened.
    const QDate end = year_->endDate.toLocalTime().date();
    const NextYear next = nextFiscalYear(end);
    current_->setText(dateRangeText(day(year_->startDate), day(year_->endDate)));
    // Closed meanwhile by someone else: nothing is left to close here.
    const bool closed = year_->isClosed;
    closedText_->setText(refusalText(l, YearCloseRefusal::alreadyClosed, 0, {}));
    closedWarning_->setVisible(closed);
    // A question left open over a year that someone else has closed is withdrawn. During our own
    // close the panel stays, since the watched year may turn closed before the screen is replaced.
    if (closed && !closing_) confirming_ = false;
    newYear_->setText(dateRangeText(day(next.start), day(next.end)));
    // Strictly after the last day: a year ending 2025-12-31 cannot be closed on that date, but can
    // on 2026-01-01.
    const bool over = context_.now().date() > end;
    notEndedText_->setText(refusalText(l, YearCloseRefusal::notYetEnded, 0, day(end)));
    notEndedWarning_->setVisible(!over);
    const bool draftsKnown = drafts_.isLoaded();
    // An unknown count stands as 0 for the lines below. That does not open the way to a close,
    // because the button is hidden until the count is known.
    const std::int64_t drafts = draftsKnown ? *drafts_ : 0;
    draftText_->setText(refusalText(l, YearCloseRefusal::draftVouchers, static_cast<int>(drafts), {}));
    draftWarning_->setVisible(draftsKnown && drafts > 0);
    message_->setText(messageText_);
    message_->setVisible(!messageText_.isEmpty());
    eInvoiceNote_->setVisible(offerLeaveBehind_);
    leaveBehind_->setVisible(offerLeaveBehind_);
    close_->setVisible(draftsKnown && !confirming_);
    // Without a way to close, the button cannot do anything yet.
    close_->setEnabled(closer_ != nullptr && drafts == 0 && over && !closed);
    // The panel and the close button exclude each other through confirming_, and both wait for the
    // draft count.
    confirmPanel_->setVisible(draftsKnown && confirming_);
}

// Runs after the question was answered with yes. closing_ bars a second run and is set before
// refresh so that the panel shows it. The work itself is put off to the event loop, so this
// returns before the year is closed.
void YearEndClosingScreen::closeYear() {
    if (closing_ || !closer_ || !year_.isLoaded()) return;
    closing_ = true;
    messageText_.clear();
    refresh();
    // A copy, unlike in readYear: the delayed step still needs the company's name after this call
    // has ended.
    const ActiveCompanyState state = scope_.state();
    const NextYear next = nextFiscalYear(year_->endDate.toLocalTime().date());
    // Both dates become local midnight, so the period's end is the start of its last day: a year
    // ending 2026-12-31 gives 2026-12-31 00:00.
    const QDateTime start(next.start, QTime(0, 0));
    const QDateTime end(next.end, QTime(0, 0));
    const QString lastDay = day(year_->endDate);
    const std::optional<std::int64_t> operatorId = context_.operatorSession().operatorId();
    // Shared by the check below and the delayed step, so each failure leaves the screen in the
    // same state. It captures lastDay by value because it can run after closeYear has returned.
    const auto fail = [this, lastDay](std::exception_ptr error) {
        const AppLocalizations& l = AppLocalizations::require(this);
        closing_ = false;
        // Thrown again to sort it by type: a refusal has a reason and a count to explain, anything
        // else gets the general friendly sentence.
        try {
            std::rethrow_exception(error);
        } catch (const YearCloseRefusedException& refused) {
            // A refusal would only be repeated, so the question goes away and the page shows the
            // reason instead.
            confirming_ = false;
            // Leaving e-invoices behind must be chosen anew after a refusal, and is offered only
            // if e-invoices were the reason. Another refusal, such as one for drafts, takes the
            // offer away.
            leaveEInvoicesBehind_ = false;
            offerLeaveBehind_ = refused.refusal() == YearCloseRefusal::eInvoicesUnsent ||
                                refused.refusal() == YearCloseRefusal::salesWithoutEInvoice;
            messageText_ = refusalText(l, refused.refusal(), refused.count(), lastDay);
        } catch (...) {
            // The panel stays up for another try or a cancel.
            messageText_ = friendlyErrorMessage(l.language(), error);
        }
        refresh();
    };
    // Checked after closing_ is set, so it must leave through fail, which clears the flag and
    // enables the answers again. A bare return would leave the panel stuck on "Closing…".
    if (!state.companyId || !state.fiscalYearId || !operatorId) {
        fail(std::make_exception_ptr(std::logic_error("No company year or operator to close")));
        return;
    }
    const std::int64_t companyId = *state.companyId;
    const std::int64_t yearId = *state.fiscalYearId;
    const std::int64_t operatorIdValue = *operatorId;
    // The close builds and opens the new year's file; its connection must belong to this thread.
    // It runs once "Closing…" has been painted.
    QTimer::singleShot(0, this, [this, state, companyId, yearId, operatorIdValue, start, end, fail] {
        // Declared outside the try so that the opened database is still held when it is handed on
        // below.
        OpenedYear opened;
        try {
            opened = closer_->closeYear(companyId, yearId, leaveEInvoicesBehind_, end, start, operatorIdValue);
        } catch (...) {
            // Nothing has been made active yet, so the old year is still the open one and the
            // operator stays on this screen.
            fail(std::current_exception());
            return;
        }
        // The messenger and the sentence are fetched while this screen still exists. After
        // setActive it may be gone, so the last line uses these two locals and no member; the
        // QPointer turns null if the messenger went too.
        QPointer<AppMessenger> messenger = AppMessenger::of(this);
        const QString done = AppLocalizations::require(this).text("Fiscal year closed. The new year is now open.",
                                                                  "أُقفلت السنة المالية. السنة الجديدة مفتوحة الآن.");
        // This screen goes with the year it showed: the operator signs in again to the new one.
        context_.activeCompany().setActive(companyId, state.companyName.value_or(QString()), opened.database,
                                           FiscalPeriod{start, end}, opened.fiscalYearId);
        if (messenger) messenger->showMessage(done);
    });
}

QString YearEndClosingScreen::currentYearText() const { return current_->text(); }
QString YearEndClosingScreen::newYearText() const { return newYear_->text(); }
// Empty while the label is hidden, so that a text no longer shown is not reported.
QString YearEndClosingScreen::message() const { return message_->isVisibleTo(this) ? message_->text() : QString(); }

// Asks each card's visibility relative to page_, so the answer does not depend on the window being
// shown. The order is that of the cards on the page.
QStringList YearEndClosingScreen::warnings() const {
    QStringList shown;
    if (closedWarning_->isVisibleTo(page_)) shown << closedText_->text();
    if (draftWarning_->isVisibleTo(page_)) shown << draftText_->text();
    if (notEndedWarning_->isVisibleTo(page_)) shown << notEndedText_->text();
    return shown;
}

// A change of language or theme rewrites the texts from the state already held. The base class
// still gets the event afterwards.
bool YearEndClosingScreen::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) refresh();
    return QWidget::event(event);
}

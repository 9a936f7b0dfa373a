/*
 * Shows the result of the continuous audit as a scrolling column of cards and keeps it in step
 * with the books and the signed-in operator. recompute submits the calculation to the database,
 * and both of its outcomes lead to rebuild, which empties the column and draws one state: error,
 * progress ring, refusal or review. Finding cards are made in pages: rebuild makes the first, and
 * followScrolling asks showMoreFindings for another as the scroll bar moves or its range changes.
 * The members findings_ and nextFinding_ carry the place reached between those calls, so rebuild
 * resets them before it draws.
 */
#include "features/insights/presentation/continuous_audit_screen.h"

#include "app/app_context.h"
#include "core/localization/accounting_labels.h"
#include "core/localization/bidi_isolate.h"
#include "core/localization/engine_message_text.h"
#include "core/theme/app_theme.h"
#include "core/widgets/card_box.h"
#include "core/widgets/error_state.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/screen_parts.h"
#include "core/widgets/scrolled_column.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "core/widgets/wrap_layout.h"
#include "data/db/app_database.h"
#include "data/db/books_revision.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/rbac/access_guard.h"
#include "features/reports/presentation/voucher_detail_view.h"
#include "l10n/app_localizations.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

constexpr int kColumnWidth = 880;
// Finding cards made at a time: several screens' worth.
constexpr std::size_t kFindingsPerPage = 100;

// Low risk leaves the switch and shares the last return with a value outside the enumeration, so a
// badge is never left without words.
QString riskLabel(const AppLocalizations& l, AuditRisk risk) {
    switch (risk) {
    case AuditRisk::high: return l.text("Worth investigating", "يستحق التحقيق");
    case AuditRisk::medium: return l.text("Worth a look", "يستحق النظر");
    case AuditRisk::low: break;
    }
    return l.text("For information", "للعلم");
}

QColor riskColour(const AppTheme& theme, AuditRisk risk) {
    switch (risk) {
    case AuditRisk::high: return theme.semantic().danger;
    case AuditRisk::medium: return theme.semantic().warning;
    case AuditRisk::low: break;
    }
    // A scheme may leave onSurfaceVariant unset; an invalid QColor would give a meaningless border
    // and text colour, so the plain surface colour stands in.
    return theme.scheme().onSurfaceVariant.isValid() ? theme.scheme().onSurfaceVariant : theme.scheme().onSurface;
}

// The short name of the voucher type a splitting finding names, or the stored text itself.
QString voucherTypeName(const AppLocalizations& l, const QString& stored) {
    // Stored text that matches no enumerator gives an empty optional, and the sentence then shows
    // that text untranslated instead of losing the type.
    const std::optional<VoucherType> type = enumFromName<VoucherType>(stored);
    return type ? voucherTypeLabel(l.language(), *type) : stored;
}

QString sentence(const AppLocalizations& l, const ContinuousFinding& finding) {
    // In Arabic a voucher code or a figure stands in its own isolate so that it keeps its order.
    const auto value = [&](const char* key) { return isolatedIn(l.language(), finding.detail(QString::fromLatin1(key))); };
    // The details are read by key whatever the check is; the switch below then uses only those
    // that its wording needs.
    const QString n = value("voucherNumber");
    const QString d = value("daysBackdated");
    const QString c = value("count");
    const QString w = value("windowDays");
    // The hour and its ":00" read together as one time of day, never as "00:22".
    const QString hour = finding.detail(QStringLiteral("hour"));
    // There is no default label, so a compiler can warn when a new check has no sentence here.
    switch (finding.check) {
    case ContinuousCheck::approvalLimitSplitting: {
        const QString type = voucherTypeName(l, finding.detail(QStringLiteral("voucherType")));
        return l.isEnglish() ? c + QLatin1Char(' ') + type + QStringLiteral(" vouchers to one party sat just under the approval limit within ") + w +
                                   QStringLiteral(" days.")
                             : c + QStringLiteral(" من قيود ") + type + QStringLiteral(" لجهة واحدة جاءت أقل بقليل من حد الاعتماد خلال ") + w +
                                   QStringLiteral(" يومًا.");
    }
    case ContinuousCheck::roundNumberJournal:
        return l.text(QStringLiteral("Journal ") + n + QStringLiteral(" is an exact round figure."),
                      QStringLiteral("القيد ") + n + QStringLiteral(" بمبلغ مُدوَّر تمامًا."));
    case ContinuousCheck::backdatedEntry:
        return l.text(QStringLiteral("Voucher ") + n + QStringLiteral(" was posted ") + d + QStringLiteral(" days after its document date."),
                      QStringLiteral("رُحِّل القيد ") + n + QStringLiteral(" بعد ") + d + QStringLiteral(" يومًا من تاريخ المستند."));
    case ContinuousCheck::postedOutsideBusinessHours:
        // With hour "22" the English sentence ends in "22:00.". The Arabic one isolates the joined
        // "22:00", which is why hour was read without an isolate of its own.
        return l.text(QStringLiteral("Voucher ") + n + QStringLiteral(" was posted at ") + hour + QStringLiteral(":00."),
                      QStringLiteral("رُحِّل القيد ") + n + QStringLiteral(" في الساعة ") + isolatedIn(l.language(), hour + QStringLiteral(":00")) +
                          QStringLiteral("."));
    case ContinuousCheck::weekendPosting:
        return l.text(QStringLiteral("Voucher ") + n + QStringLiteral(" was posted at the weekend."),
                      QStringLiteral("رُحِّل القيد ") + n + QStringLiteral(" في عطلة نهاية الأسبوع."));
    case ContinuousCheck::sequentialCreditNotes:
        return l.text("Three or more credit notes were raised to this party within a month.",
                      "صدرت ثلاثة إشعارات دائنة أو أكثر لهذه الجهة خلال شهر.");
    case ContinuousCheck::duplicatePayment:
        return l.text("The same amount was paid to this party twice within five days.", "دُفع المبلغ نفسه لهذه الجهة مرتين خلال خمسة أيام.");
    }
    // Reached only by a value outside the enumeration; the card would then have an empty sentence.
    return {};
}

// The style rule selects by object name because QLabel is itself a QFrame: a bare QFrame rule
// would draw the border round the labels inside the card too. The name must therefore be usable as
// a style sheet identifier. HexArgb keeps the alpha of the border colour.
QFrame* cardFrame(QWidget* parent, const QColor& border, const QString& name) {
    auto* box = new QFrame(parent);
    box->setObjectName(name);
    box->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: 8px; }").arg(name, border.name(QColor::HexArgb)));
    return box;
}

}  // namespace

ContinuousAuditScreen::ContinuousAuditScreen(AppContext& context, CompanyScope& scope, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope) {
    setObjectName(QStringLiteral("continuousAuditScreen"));
    QWidget* column = addScrolledColumn(this, kColumnWidth, QMargins(24, 20, 24, 32), ColumnPlacement::start);
    body_ = new QVBoxLayout(column);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(12);
    // The scroll area is found among this widget's children, so addScrolledColumn has to run
    // first; the pointer is used without a null check.
    scrolling_ = findChild<QScrollArea*>()->verticalScrollBar();
    // Moving through the cards by keyboard scrolls them into view as well.
    connect(scrolling_, &QScrollBar::valueChanged, this, [this] { followScrolling(); });
    // The range changes when cards are laid out or the window is resized. Listening to it fills a
    // tall window page after page without the reader having to scroll.
    connect(scrolling_, &QScrollBar::rangeChanged, this, [this] { followScrolling(); });
    connect(&scope_.booksRevision(), &BooksRevision::changed, this, [this] { recompute(); });
    // Who may read the review follows the operator signed in now.
    connect(&context_.operatorSession(), &OperatorSessionController::changed, this, [this] { recompute(); });
    // body_ and scrolling_ must be set by now, because the outcome of this call is drawn through
    // rebuild. The direct rebuild that follows gives the column its content until the answer
    // comes.
    recompute();
    rebuild();
}

void ContinuousAuditScreen::recompute() {
    // The submitted work holds references to the database and the guard, and asks for the role
    // when it runs, not when it is submitted. An empty optional in the result means that this role
    // may not read the review, which rebuild tells apart from an error.
    AppDatabase& db = scope_.database();
    const AccessGuard& guard = scope_.accessGuard();
    // The guard answers viewer when nobody is signed in or the year is only open to look at.
    db.submit<std::optional<ContinuousAuditView>>(
        this, [&db, &guard] { return ContinuousAuditView::compute(db, guard.role()); }, view_.onResult([this] { rebuild(); }),
        view_.onError([this] { rebuild(); }));
}

// Draws the whole column again from view_ alone, so it can be called at any time after
// construction. A rebuild goes back to the first page of findings, however many had been shown.
void ContinuousAuditScreen::rebuild() {
    screen_parts::clear(body_);
    // The cards' layout goes with the cleared widgets. A null pointer here stops followScrolling
    // from adding to it while the column is being filled again.
    findings_ = nullptr;
    nextFinding_ = 0;
    texts_.clear();
    findingTexts_.clear();
    closingTexts_.clear();
    // These are plain pointers to buttons that the clearing above removed, so the list must not
    // outlive them.
    links_.clear();
    QWidget* host = body_->parentWidget();
    // Points at the list that add records into. It is switched once the findings' place is passed,
    // so that texts() keeps the order on screen even though later pages still append to
    // findingTexts_.
    QStringList* shownTexts = &texts_;
    const auto add = [&](QWidget* widget) {
        body_->addWidget(widget);
        if (auto* label = qobject_cast<QLabel*>(widget)) *shownTexts << label->text();
    };
    // The error is tested before the loaded state, so a failed calculation shows its message and
    // not a ring that would turn for ever.
    if (view_.error()) {
        auto* error = new ErrorState(view_.error(), host);
        body_->addWidget(error);
        texts_ << error->message();
        return;
    }
    if (!view_.isLoaded()) {
        body_->addWidget(new ProgressRing(host), 1, Qt::AlignCenter);
        return;
    }
    const AppLocalizations& l = AppLocalizations::require(this);
    const AppTheme& theme = AppTheme::of(this);
    // The first dereference reaches the optional inside view_; when that is empty the role was
    // refused. Below this block a second dereference reaches the review itself, which is valid
    // only after this test.
    if (!*view_) {
        auto* refused = new StyledLabel(l.text("Continuous Audit is available to managers and owners only, because its findings can concern the "
                                               "people reading them.",
                                               "التدقيق المستمر متاح للمدير والمالك فقط، لأن نتائجه قد تتعلق بمن يقرؤها."),
                                        TextStyles::body(), host);
        refused->setObjectName(QStringLiteral("auditRefused"));
        refused->setWordWrap(true);
        add(refused);
        body_->addStretch();
        return;
    }
    const ContinuousAuditView& view = **view_;
    const ContinuousAuditReport& report = view.report;
    auto* title = new StyledLabel(l.text("Behavioural review", "مراجعة سلوكية"), [](const AppTheme& t) { return t.textTheme().headlineSmall; }, host);
    add(title);
    auto* note = new StyledLabel(l.text("Every pattern below has an innocent explanation. These are prompts to look, not findings of wrongdoing.",
                                        "لكل نمط أدناه تفسير بريء. هذه دعوات للنظر، وليست إثباتًا لمخالفة."),
                                 TextStyles::labelSmall(), host);
    note->setWordWrap(true);
    add(note);

    const QString n = QString::number(report.vouchersExamined);
    // No findings means something only when vouchers were examined. With 250 examined and none
    // flagged the reader is told that nothing unusual was found in 250; with 0 examined a warning
    // card says that nothing was checked.
    if (report.vouchersExamined > 0) {
        add(new StyledLabel(l.text(n + QStringLiteral(" vouchers examined"), QStringLiteral("تم فحص ") + n + QStringLiteral(" قيد")), TextStyles::secondary(),
                            host));
        if (report.findings.empty()) {
            auto* clean = new StyledLabel(l.text(QStringLiteral("Nothing unusual was found in the ") + n + QStringLiteral(" vouchers examined."),
                                                 QStringLiteral("لم يُعثَر على شيء غير معتاد في ") + n + QStringLiteral(" قيد تم فحصها.")),
                                          TextStyles::body(), host);
            clean->setObjectName(QStringLiteral("nothingUnusual"));
            add(clean);
        }
        if (!report.findings.empty()) {
            // The cards get a widget and layout of their own, so that pages added later land above
            // the closing section and not after it. The spacing is copied from body_ to make the
            // two layouts look like one.
            auto* cards = new QWidget(host);
            findings_ = new QVBoxLayout(cards);
            findings_->setContentsMargins(0, 0, 0, 0);
            findings_->setSpacing(body_->spacing());
            body_->addWidget(cards);
            // Needs findings_ set and nextFinding_ at zero, both done above; it makes the first
            // page straight away.
            showMoreFindings();
        }
        shownTexts = &closingTexts_;
    } else {
        QFrame* warning = cardFrame(host, theme.semantic().warning, QStringLiteral("nothingExamined"));
        auto* layout = new QVBoxLayout(warning);
        layout->setContentsMargins(14, 12, 14, 12);
        auto* text = new StyledLabel(l.text("No posted vouchers fall in this period, so nothing was examined. This is not a clean result.",
                                            "لا توجد قيود مُرحَّلة في هذه الفترة، فلم يُفحَص شيء. هذه ليست نتيجة سليمة."),
                                     TextStyles::body(), warning);
        text->setWordWrap(true);
        layout->addWidget(text);
        body_->addWidget(warning);
        // add records the text of labels only, and this label sits inside a frame, so its text is
        // recorded by hand.
        texts_ << text->text();
        shownTexts = &closingTexts_;
    }

    // Stands outside the branches above, so the checks that could not run are named even when no
    // voucher was examined.
    if (!report.unavailableChecks.empty()) {
        add(new StyledLabel(l.text("Checks that could not run", "فحوصات تعذّر تشغيلها"), TextStyles::bodyStrong(), host));
        // The two posting-time checks share one reason: one line for it.
        std::vector<EngineMessage> reasons;
        for (const auto& [check, reason] : report.unavailableChecks) {
            // A linear search keeps the reasons in the order in which they first appear.
            if (std::find(reasons.begin(), reasons.end(), reason) == reasons.end()) reasons.push_back(reason);
        }
        for (const EngineMessage& reason : reasons) {
            auto* line = new StyledLabel(QStringLiteral("• ") + engineMessageText(l.language(), reason), TextStyles::body(), host);
            line->setWordWrap(true);
            add(line);
        }
    }
    body_->addStretch();
}

// Call only while findings_ is set and view_ holds a review, since neither is tested here; rebuild
// and followScrolling both make sure of it.
void ContinuousAuditScreen::showMoreFindings() {
    const ContinuousAuditView& view = **view_;
    const std::vector<ContinuousFinding>& findings = view.report.findings;
    // The end is capped by the number of findings: with 250 of them, successive calls stop at 100,
    // 200 and 250.
    const std::size_t end = std::min(findings.size(), nextFinding_ + kFindingsPerPage);
    for (; nextFinding_ < end; ++nextFinding_) findings_->addWidget(findingRow(findings[nextFinding_], view.voucherNumbers, findings_->parentWidget()));
}

void ContinuousAuditScreen::followScrolling() {
    // Nothing is added while an error, the ring or a refusal is shown, when no cards were made, or
    // once the last finding has its card.
    if (!findings_ || !view_.isLoaded() || !*view_ || nextFinding_ >= (*view_)->report.findings.size()) return;
    // Within a screen's height of the end of what is shown, the next page is made.
    if (scrolling_->value() + 2 * scrolling_->pageStep() < scrolling_->maximum()) return;
    // What lies below the view is maximum minus value, so this is reached at two page steps or
    // less. With a page step of 600 and a maximum of 5000 it starts at value 3800. The taller
    // column changes the range, which calls this method again until enough lies below.
    showMoreFindings();
}

// Besides building the card it appends to links_ and findingTexts_, so it must be called once for
// each finding and in their order.
QWidget* ContinuousAuditScreen::findingRow(const ContinuousFinding& finding, const std::map<std::int64_t, QString>& numbers, QWidget* host) {
    const AppLocalizations& l = AppLocalizations::require(this);
    const AppTheme& theme = AppTheme::of(this);
    auto* card = new CardBox(host);
    card->setObjectName(QStringLiteral("auditFinding"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    const QColor colour = riskColour(theme, finding.risk);
    auto* badge = new StyledLabel(riskLabel(l, finding.risk), [colour](const AppTheme& t) { return t.textTheme().labelSmall.withColor(colour); }, card);
    badge->setObjectName(QStringLiteral("risk-") + enumName(finding.risk));
    badge->setStyleSheet(QStringLiteral("QLabel { border: 1px solid %1; border-radius: 4px; padding: 1px 6px; }").arg(colour.name()));
    top->addWidget(badge, 0, Qt::AlignTop);
    auto* text = new StyledLabel(sentence(l, finding), TextStyles::body(), card);
    text->setWordWrap(true);
    top->addWidget(text, 1);
    layout->addLayout(top);

    auto* linksRow = new QWidget(card);
    auto* links = new WrapLayout(linksRow, 8);
    QStringList linkTexts;
    for (const std::int64_t id : finding.voucherIds) {
        const auto known = numbers.find(id);
        // A voucher missing from the map still gets a working link, labelled by its id, for
        // example "#42".
        const QString label = known != numbers.end() ? known->second : QStringLiteral("#") + QString::number(id);
        auto* link = new QPushButton(label, linksRow);
        link->setObjectName(QStringLiteral("voucherLink"));
        link->setProperty("variant", QStringLiteral("text"));
        // Keeps Enter from pressing a link by default when the screen is shown inside a dialog.
        link->setAutoDefault(false);
        link->setCursor(Qt::PointingHandCursor);
        QFont font = link->font();
        font.setUnderline(true);
        link->setFont(font);
        // The id is captured by value because the loop variable is gone by the time of the click.
        connect(link, &QPushButton::clicked, this, [this, id] { showVoucherDetail(context_, scope_, id, this); });
        links->addWidget(link);
        links_ << link;
        linkTexts << label;
    }
    layout->addWidget(linksRow);
    findingTexts_ << badge->text() + QStringLiteral(" | ") + text->text() + QStringLiteral(" | ") + linkTexts.join(QStringLiteral(", "));
    return card;
}

bool ContinuousAuditScreen::event(QEvent* event) {
    // A change of language or theme needs only a redraw, because findings are kept as data and
    // worded when their cards are made. The audit is not run again.
    if (event->type() == kUiScopeChangedEvent) rebuild();
    return QWidget::event(event);
}

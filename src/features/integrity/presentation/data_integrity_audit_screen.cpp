/*
 * Runs the integrity audit on the database and shows its findings grouped by severity, with links
 * to their vouchers and a button where a finding can be fixed. run numbers each request, submits
 * the audit and stores the answer in shown_ or error_; rebuild then draws the body from those two
 * members. Opening the screen, the refresh button, a change of the books or of the operator, and a
 * finished fix can all start a run, and only the latest one's answer is used. The last findings
 * are also kept in the company scope, so that a screen opened later can show them at once.
 */
#include "features/integrity/presentation/data_integrity_audit_screen.h"

#include "features/vouchers/presentation/voucher_form_support.h"

#include "app/app_context.h"
#include "core/localization/bidi_isolate.h"
#include "core/localization/integrity_labels.h"
#include "core/theme/app_theme.h"
#include "core/widgets/card_box.h"
#include "core/widgets/error_state.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/screen_parts.h"
#include "core/widgets/scrolled_column.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/db/app_database.h"
#include "data/db/books_revision.h"
#include "data/integrity/data_integrity_auditor.h"
#include "data/providers/company_scope.h"
#include "data/repositories/currency_repository.h"
#include "data/providers/operator_session_controller.h"
#include "data/rbac/access_guard.h"
#include "features/reports/presentation/voucher_detail_view.h"
#include "features/vouchers/presentation/voucher_form_support.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace {

constexpr int kColumnWidth = 880;

QColor severityColour(const AppTheme& theme, IntegritySeverity severity) {
    switch (severity) {
    case IntegritySeverity::critical: return theme.semantic().danger;
    case IntegritySeverity::warning: return theme.semantic().warning;
    case IntegritySeverity::info: break;
    }
    // Info leaves the switch and shares this colour with a value outside the enumeration.
    return theme.semantic().accent;
}

QString severityLabel(const AppLocalizations& l, IntegritySeverity severity) {
    switch (severity) {
    case IntegritySeverity::critical: return l.text("Critical", "حرج");
    case IntegritySeverity::warning: return l.text("Warning", "تحذير");
    case IntegritySeverity::info: break;
    }
    return l.text("Info", "معلومة");
}

// A card with a bar in its severity's colour along its left edge, in either reading direction.
class FindingCard : public CardBox {
public:
    FindingCard(IntegritySeverity severity, QWidget* parent) : CardBox(parent), severity_(severity) {}

protected:
    // The base class paints first, so that the bar lies on top of the card's background. The
    // colour is looked up at each paint and so follows a change of theme without a new card.
    void paintEvent(QPaintEvent* event) override {
        CardBox::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(severityColour(AppTheme::of(this), severity_));
        // The radius is half the width of 5, which gives the bar round ends. Painter coordinates
        // are not mirrored for right-to-left layouts, so x = 0 stays at the left.
        p.drawRoundedRect(QRectF(0, 0, 5, height()), 2.5, 2.5);
    }

private:
    IntegritySeverity severity_;
};

// The label is left to the caller. The variant property is set before the button is first shown,
// so that a style sheet selecting on it applies from the start.
QPushButton* button(const QString& name, const QString& variant, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setProperty("variant", variant);
    button->setAutoDefault(false);
    return button;
}

// A circle turning back on itself, in `color`: run again.
QIcon runAgainIcon(const QColor& color) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QRectF ring(6, 6, 20, 20);
    // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock. The arc starts
    // at 60 degrees and runs 290 on to 350, which leaves a gap of 70 degrees.
    p.drawArc(ring, 60 * 16, 290 * 16);
    // The arrow head at the arc's open end, pointing on round the circle.
    const QPointF end(16 + 10 * 0.5, 16 - 10 * 0.866);
    // The tip is the arc's start at 60 degrees: cosine 0.5 and sine 0.866 times the radius of 10,
    // with y taken away because it grows downwards, give about (21, 7.3). The two strokes run from
    // there to about (14, 6.3) and (20, 14.3).
    p.drawLine(end, end + QPointF(-7, -1));
    p.drawLine(end, end + QPointF(-1, 7));
    return QIcon(pixmap);
}

// Decides only whether the Fix button is enabled; the fix itself is handed the access guard when
// it runs.
bool mayFix(OperatorRole role) { return OperatorPermissions::canManageCompanySettings(role); }

// A link names its voucher as the user knows it, by number and date: two vouchers that share a
// number are told apart by their dates. One no longer on file keeps its id.
QString voucherLinkText(const AppLocalizations& l, const IntegrityFinding::VoucherName& name, std::int64_t id) {
    // An empty number marks a voucher without a known name, and its link then reads, for example,
    // "Open voucher #17".
    if (name.number.isEmpty()) return l.text("Open voucher #", "فتح المستند رقم ") + QString::number(id);
    const QString number = isolatedIn(l.language(), name.number);
    const QString date = isolatedIn(l.language(), name.date.toString(QStringLiteral("yyyy-MM-dd")));
    // Both values go into a single arg call, which replaces the markers in one pass. Chained calls
    // would also replace a "%2" that happened to stand inside a voucher number.
    return l.text(QStringLiteral("Open %1 of %2").arg(number, date), QStringLiteral("فتح المستند %1 بتاريخ %2").arg(number, date));
}

}  // namespace

DataIntegrityAuditScreen::DataIntegrityAuditScreen(AppContext& context, CompanyScope& scope, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope) {
    setObjectName(QStringLiteral("dataIntegrityAuditScreen"));
    QWidget* column = addScrolledColumn(this, kColumnWidth, QMargins(24, 20, 24, 32), ColumnPlacement::start);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    title_ = new StyledLabel(TextStyles::heading(), column);
    titles->addWidget(title_);
    subtitle_ = new StyledLabel(TextStyles::secondary(), column);
    subtitle_->setWordWrap(true);
    titles->addWidget(subtitle_);
    header->addLayout(titles, 1);
    // A framed square with a drawn mark: a bare character was small, unframed and hard to hit.
    refresh_ = button(QStringLiteral("runAuditAgain"), QStringLiteral("outlined"), column);
    refresh_->setIconSize(QSize(18, 18));
    // Passing true leaves the present findings or error on screen until the new answer replaces
    // them.
    connect(refresh_, &QPushButton::clicked, this, [this] { run(true); });
    header->addWidget(refresh_, 0, Qt::AlignTop);
    layout->addLayout(header);

    body_ = new QVBoxLayout;
    body_->setSpacing(16);
    layout->addLayout(body_);
    layout->addStretch();

    // After each change of the books the quick check of the file keeps the audit within a tenth
    // of a second on a year of 50,000 vouchers; SQLite's full check, which also compares every
    // index with its table, costs several times that and runs when the tab opens and on request.
    connect(&scope_.booksRevision(), &BooksRevision::changed, this, [this] { run(false, DataIntegrityAuditor::FileCheck::quick); });
    // A new operator does not change the findings, so they stay; the role that enables the Fix
    // buttons arrives with the answer.
    connect(&context_.operatorSession(), &OperatorSessionController::changed, this, [this] { run(true); });
    // The title, subtitle and refresh button were made without text and get it here.
    retranslate();
    // The findings last made stay on screen until this run replaces them, unless the books moved since.
    const auto& kept = scope_.keptIntegrityFindings();
    // The kept findings describe the books at one revision, so they are reused only when that
    // number is still the current one.
    const bool keepShown = kept && kept->revision == scope_.booksRevision().value();
    // The kept findings carry no role. Viewer holds the Fix buttons disabled until the run below
    // brings the operator's real role.
    if (keepShown) shown_ = Run{kept->findings, OperatorRole::viewer, kept->decimalPlaces};
    run(keepShown);
}

void DataIntegrityAuditScreen::run(bool keepShown, DataIntegrityAuditor::FileCheck fileCheck) {
    // Each run takes a new number, and both callbacks compare theirs with the latest. If run 5
    // starts while run 4 is still at work, the answer of 4 is dropped whether it succeeded or
    // failed.
    const int request = ++requested_;
    // applyFix reads this flag to tell whether a run is already on its way.
    waiting_ = true;
    if (!keepShown) {
        // With both members empty rebuild shows the progress ring, so findings about older books
        // are not left on screen.
        shown_.reset();
        error_ = nullptr;
    }
    rebuild();
    DataIntegrityAuditor& auditor = scope_.integrityAuditor();
    const AccessGuard& guard = scope_.accessGuard();
    // Read before the audit is submitted. Should the books move while it works, its findings are
    // kept under the older number and are not taken for current ones later.
    const int revision = scope_.booksRevision().value();
    scope_.database().submit<Run>(
        this,
        [&auditor, &guard, &currencies = scope_.currencies(), fileCheck] {
            // Amounts in the findings are written with the base currency's decimal places, or with
            // 2 when there is no base currency. The role is read in the same work, so findings and
            // role arrive together.
            const std::optional<Currency> base = baseCurrencyOf(currencies.currencies());
            return Run{auditor.runAudit(fileCheck), guard.role(), base ? base->decimalPlaces : 2};
        },
        [this, request, revision](Run answer) {
            if (request != requested_) return;  // a later run is on its way
            waiting_ = false;
            error_ = nullptr;
            // The copy for the scope has to be made before answer is moved from on the next line.
            scope_.keptIntegrityFindings() = CompanyScope::KeptIntegrityFindings{revision, answer.findings, answer.decimalPlaces};
            shown_ = std::move(answer);
            rebuild();
        },
        [this, request](std::exception_ptr error) {
            if (request != requested_) return;
            waiting_ = false;
            // Findings kept on screen during the run are dropped too, so that the error is not set
            // beside an older result.
            shown_.reset();
            error_ = std::move(error);
            rebuild();
        });
}

// Gives an empty string unless the error view is on screen, since rebuild resets errorView_ before
// it draws.
QString DataIntegrityAuditScreen::errorText() const {
    const auto* view = qobject_cast<const ErrorState*>(errorView_);
    return view ? view->message() : QString();
}

void DataIntegrityAuditScreen::retranslate() {
    const AppLocalizations& l = AppLocalizations::require(this);
    title_->setText(l.text("Data Integrity Audit", "تدقيق سلامة البيانات"));
    subtitle_->setText(l.text("Every check below recomputes a real figure from scratch and compares it against what's stored — nothing "
                              "here is guessed, and nothing leaves this device.",
                              "تعيد كل عملية تحقق أدناه احتساب رقم حقيقي من الصفر وتقارنه بما هو مسجّل، فلا شيء هنا مأخوذ على عِلّاته."));
    refresh_->setToolTip(l.text("Run audit again", "إعادة تشغيل التدقيق"));
    // The button shows only an icon, so its words have to reach screen readers by this name.
    refresh_->setAccessibleName(refresh_->toolTip());
    refresh_->setIcon(runAgainIcon(AppTheme::of(this).scheme().onSurface));
    // As tall as the screen's other framed buttons with a word of this language on them, and square.
    refresh_->ensurePolished();
    // The words are set only to measure the height that a button with text takes in this language,
    // then removed again. ensurePolished comes first because the size hint depends on the style
    // sheet being applied.
    refresh_->setText(refresh_->toolTip());
    const int side = refresh_->sizeHint().height();
    refresh_->setText(QString());
    refresh_->setFixedSize(side, side);
}

void DataIntegrityAuditScreen::rebuild() {
    // The focus has to be read before the body is cleared, because the focused control may be
    // removed with it. The refresh button is left out: it lives in the header and keeps its focus.
    QWidget* focused = focusWidget();
    const bool focusInBody = focused && focused != refresh_ && isAncestorOf(focused);
    screen_parts::clear(body_);
    allClear_ = nullptr;
    progress_ = nullptr;
    errorView_ = nullptr;
    headings_.clear();
    findingTexts_.clear();
    fixButtons_.clear();
    voucherButtons_.clear();
    // The column that holds the header also holds body_, so the refresh button's parent is the
    // right parent for new widgets.
    QWidget* host = refresh_->parentWidget();
    // The order of the branches matters: past the first two there is no error, so shown_ must be
    // set and may be dereferenced.
    if (!shown_ && !error_) {
        progress_ = new ProgressRing(host);
        body_->addWidget(progress_, 0, Qt::AlignCenter);
    } else if (error_) {
        errorView_ = new ErrorState(error_, host);
        body_->addWidget(errorView_);
    } else if (shown_->findings.empty()) {
        const AppLocalizations& l = AppLocalizations::require(this);
        allClear_ = new QWidget(host);
        allClear_->setObjectName(QStringLiteral("allClear"));
        auto* block = new QVBoxLayout(allClear_);
        block->setSpacing(8);
        auto* mark = new StyledLabel(QStringLiteral("✓"), [](const AppTheme& t) {
            TextStyle style = t.textTheme().headlineSmall.withColor(t.semantic().success);
            style.size = 44;
            return style;
        }, allClear_);
        auto* heading = new StyledLabel(l.text("No issues found", "لم يُعثر على أي مشاكل"), TextStyles::bodyStrong(), allClear_);
        auto* line = new StyledLabel(l.text("Every check passed against this company's current data.",
                                            "اجتازت كل عمليات التحقق بيانات هذه الشركة الحالية."),
                                     TextStyles::secondary(), allClear_);
        for (StyledLabel* label : {mark, heading, line}) {
            label->setAlignment(Qt::AlignCenter);
            block->addWidget(label, 0, Qt::AlignHCenter);
        }
        body_->addSpacing(40);
        body_->addWidget(allClear_);
    } else {
        // One pass for each severity fixes the order of the groups and keeps the auditor's order
        // within them. Findings of warning, critical, warning give "Critical (1)" and then
        // "Warning (2)"; a severity without findings gets no heading.
        for (const IntegritySeverity severity : {IntegritySeverity::critical, IntegritySeverity::warning, IntegritySeverity::info}) {
            // The pointers refer into shown_->findings and are used only during this rebuild, so
            // they do not outlast a replaced shown_.
            std::vector<const IntegrityFinding*> ofSeverity;
            for (const IntegrityFinding& finding : shown_->findings) {
                if (finding.severity == severity) ofSeverity.push_back(&finding);
            }
            if (!ofSeverity.empty()) body_->addWidget(group(severity, ofSeverity));
        }
    }
    if (!focusInBody) return;
    // The focus was on a control that has gone: it goes to the next thing to act on.
    QWidget* next = nullptr;
    // A disabled button cannot take the focus, so the first enabled Fix is looked for. Without
    // one, as for a role that may not fix, the refresh button gets it.
    for (QPushButton* fix : fixButtons_) {
        if (fix->isEnabled()) {
            next = fix;
            break;
        }
    }
    (next ? next : refresh_)->setFocus();
}

QWidget* DataIntegrityAuditScreen::group(IntegritySeverity severity, const std::vector<const IntegrityFinding*>& findings) {
    const AppLocalizations& l = AppLocalizations::require(this);
    auto* box = new QWidget(refresh_->parentWidget());
    box->setObjectName(QStringLiteral("group-") + enumName(severity));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    const QString heading = severityLabel(l, severity) + QStringLiteral(" (") + QString::number(findings.size()) + u')';
    headings_ << heading;
    layout->addWidget(new StyledLabel(heading, TextStyles::bodyStrong(), box));
    for (const IntegrityFinding* finding : findings) layout->addWidget(card(*finding));
    return box;
}

// Must be called with shown_ set, since the decimal places and the role come from it. It also
// appends to findingTexts_, voucherButtons_ and fixButtons_, which therefore follow the order of
// the cards.
QWidget* DataIntegrityAuditScreen::card(const IntegrityFinding& finding) {
    const AppLocalizations& l = AppLocalizations::require(this);
    auto* card = new FindingCard(finding.severity, refresh_->parentWidget());
    card->setObjectName(QStringLiteral("finding-") + QString::fromLatin1(integrityCheckKey(finding.check)));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(20, 14, 16, 14);
    row->setSpacing(16);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    const QString titleText = integrityTitle(l.language(), finding);
    const QString detailText = integrityDetail(l.language(), finding, shown_->decimalPlaces);
    findingTexts_ << titleText + QStringLiteral(" | ") + detailText;
    auto* title = new StyledLabel(titleText, TextStyles::bodyStrong(), card);
    title->setWordWrap(true);
    texts->addWidget(title);
    auto* detail = new StyledLabel(detailText, TextStyles::secondary(), card);
    detail->setWordWrap(true);
    texts->addWidget(detail);
    if (!finding.voucherIds.empty()) {
        auto* links = new QHBoxLayout;
        links->setSpacing(8);
        for (std::size_t i = 0; i < finding.voucherIds.size(); ++i) {
            const std::int64_t voucherId = finding.voucherIds[i];
            QPushButton* open = button(QStringLiteral("openVoucher-%1").arg(voucherId), QStringLiteral("text"), card);
            // The list of names may be shorter than that of ids. An id without a name gets an
            // empty one, which voucherLinkText turns into a label by id.
            open->setText(voucherLinkText(l, i < finding.voucherNames.size() ? finding.voucherNames[i] : IntegrityFinding::VoucherName{},
                                          voucherId));
            connect(open, &QPushButton::clicked, this, [this, voucherId] { showVoucherDetail(context_, scope_, voucherId, this); });
            links->addWidget(open);
            voucherButtons_ << open;
        }
        links->addStretch();
        texts->addLayout(links);
    }
    row->addLayout(texts, 1);
    // The fix is a callable that may be empty; a finding without one gets no button at all,
    // whatever the role.
    if (finding.fix) {
        const bool allowed = mayFix(shown_->role);
        QPushButton* fix = button(QStringLiteral("fix"), QStringLiteral("outlined"), card);
        fix->setText(l.text("Fix", "إصلاح"));
        fix->setEnabled(allowed);
        fix->setToolTip(mayFix(shown_->role) ? QString() : l.text("Only a manager or owner can apply fixes", "لا يمكن تطبيق الإصلاحات إلا لمدير أو مالك"));
        // The finding is captured by copy, because shown_ may be replaced while the card is still
        // waiting for a click.
        connect(fix, &QPushButton::clicked, this, [this, finding, fix] { applyFix(finding, fix); });
        row->addWidget(fix, 0, Qt::AlignVCenter);
        fixButtons_ << fix;
    }
    return card;
}

void DataIntegrityAuditScreen::applyFix(const IntegrityFinding& finding, QPushButton* button) {
    // Stops a fix when nobody is signed in any more, or when the button was disabled by its role
    // or by a fix already running.
    if (!context_.operatorSession().operatorId() || !button->isEnabled()) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    button->setText(l.text("Fixing…", "جارٍ الإصلاح…"));
    button->setEnabled(false);
    // A rebuild during the fix deletes the button. The QPointer then turns null, and done leaves
    // it alone instead of touching freed memory.
    QPointer<QPushButton> busy(button);
    const AccessGuard& guard = scope_.accessGuard();
    // The finding passed in belongs to the button's click connection and goes with it, so the
    // submitted work carries its own copy of the fix.
    const IntegrityFinding::Fix fix = finding.fix;
    const auto done = [this, busy] {
        if (busy) {
            busy->setText(AppLocalizations::require(this).text("Fix", "إصلاح"));
            busy->setEnabled(true);
        }
    };
    scope_.database().submit<bool>(
        this, [fix, &guard] { return fix(guard), true; },
        [this, done](bool) {
            // The button is restored first, so that it is usable again even if the new run finds
            // the same problem still there.
            done();
            // The fix's own write has the books revision start a run already, unless nothing was written.
            if (!waiting_) run(true);
        },
        [this, done](std::exception_ptr error) {
            // After a failure the findings stay as they are and the button is enabled again, so
            // the user can try once more; no new run is started from here.
            done();
            context_.uncaughtErrors().report(error);
        });
}

bool DataIntegrityAuditScreen::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) {
        // The header is not part of rebuild, so it is translated separately. The findings are
        // worded anew from shown_, and no audit is run.
        retranslate();
        rebuild();
    }
    return QWidget::event(event);
}

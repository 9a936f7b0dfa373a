/*
 * Draws one match as a card and carries out the decisions taken on it. build() lays out the texts
 * and then hands the last row to buildActions(), which is also run alone when busy_ changes. A
 * press on Accept, Flag or Undo goes through decide() or undo() to record(), which marks the card
 * busy, submits the work to the database and clears busy_ once afterDecision has called back.
 * previous_ is worked out once in the constructor, so a new decision shows through the rerun that
 * afterDecision starts, not through this card changing its own state.
 */
#include "features/reconciliation/presentation/match_card.h"

#include "core/errors/friendly_error_message.h"
#include "core/localization/bidi_isolate.h"
#include "core/theme/app_theme.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/figure_text.h"
#include "core/widgets/line_mark.h"
#include "core/widgets/literal_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/screen_parts.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/db/app_database.h"
#include "data/providers/company_scope.h"
#include "data/reconciliation/bank_reconciliation_repository.h"
#include "features/intelligence/presentation/intelligence_widgets.h"
#include "features/reconciliation/presentation/reconciliation_texts.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using intelligence_ui::OutlinedBadge;
using intelligence_ui::OutlinedCard;

namespace {

// Returns a function of the theme, not a fixed colour, so the colour is read from whichever theme
// is passed in when the badge asks for it.
OutlinedCard::ColourPicker tierColour(MatchTier tier) {
    switch (tier) {
    case MatchTier::exactReference:
    case MatchTier::highConfidence: return [](const AppTheme& t) { return t.semantic().success; };
    case MatchTier::split: return [](const AppTheme& t) { return t.semantic().warning; };
    case MatchTier::unmatched: return [](const AppTheme& t) { return t.semantic().danger; };
    // Leaves the switch for the neutral colour below, so a recorded match looks neither good nor
    // bad.
    case MatchTier::recorded: break;
    }
    // onSurface stands in when the theme leaves onSurfaceVariant unset, which shows as an invalid
    // colour.
    return [](const AppTheme& t) { return t.scheme().onSurfaceVariant.isValid() ? t.scheme().onSurfaceVariant : t.scheme().onSurface; };
}

StyledLabel::StylePicker warningStyle() {
    return [](const AppTheme& t) { return t.typography().body.withColor(t.semantic().warning); };
}

// The name becomes the object name, and decide() and undo() store the same strings in
// lastPressed_, so both places have to change together. With auto-default off, the button does not
// become the one Enter presses when the card sits inside a dialog.
QPushButton* compactButton(const QString& name, const QString& variant, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setProperty("variant", variant);
    button->setAutoDefault(false);
    return button;
}

// Every line of the match has a stored decision: the first line's, else none.
std::optional<ReconciledBankLine> previousOf(const ReconciliationMatch& match, const std::map<QString, ReconciledBankLine>& decisions) {
    for (const BankStatementLine& line : match.lines) {
        // One undecided line is enough to treat the whole match as open: with three lines and two
        // stored decisions the card offers Accept and Flag again.
        if (!decisions.contains(BankReconciliationMatcher::lineKey(line))) return std::nullopt;
    }
    // at() throws on a missing key, but the loop has already found the keys of the match's lines,
    // and statementLine() is one of them.
    return decisions.at(BankReconciliationMatcher::lineKey(match.statementLine()));
}

}  // namespace

// previousOf() reads the member match_, because the parameter has been moved from by then. This
// works only while match_ is declared before previous_ in the class, since members are initialised
// in declaration order.
MatchCard::MatchCard(CompanyScope& scope, ReconciliationMatch match, Currency currency, std::int64_t ledgerId,
                     const std::map<QString, ReconciledBankLine>& previousDecisions, Actions actions, QWidget* parent)
    : CardBox(parent),
      scope_(scope),
      match_(std::move(match)),
      currency_(std::move(currency)),
      ledgerId_(ledgerId),
      previous_(previousOf(match_, previousDecisions)),
      actions_(std::move(actions)) {
    setObjectName(QStringLiteral("matchCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(6);
    build();
}

// The chip's text is kept apart from texts_ because buildActions() can replace the chip without
// build() filling texts_ again.
QStringList MatchCard::shownTexts() const {
    QStringList texts = texts_;
    if (!chipText_.isEmpty()) texts << chipText_;
    return texts;
}

// Starts from an empty layout each time, so it serves both the constructor and a later change of
// theme or language. The cast relies on the constructor having installed a QVBoxLayout.
void MatchCard::build() {
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    // takeAt() hands the item over to the caller, and the widgets belong to the card and not to
    // the layout, so both have to be disposed of here.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // deleteLater() waits for the event loop; without hide() the old widgets would stay on
            // view over the new ones until then.
            widget->hide();
            widget->deleteLater();
        }
        // Rows are cleared one level deep, which is enough because the rows added below hold
        // widgets and stretches, not further layouts.
        if (QLayout* inner = item->layout()) {
            while (QLayoutItem* innerItem = inner->takeAt(0)) {
                if (QWidget* widget = innerItem->widget()) {
                    widget->hide();
                    widget->deleteLater();
                }
                delete innerItem;
            }
        }
        // For a row the item is the layout itself, so this also frees the old actionRow_. That
        // pointer must not be used again until it is set near the end of build().
        delete item;
    }
    texts_.clear();
    const AppLocalizations& l = AppLocalizations::require(this);
    const AppLanguage language = l.language();
    const auto money = [this](const BigInt& minor) { return intelligence_ui::money(minor, currency_); };

    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    auto* badge = new OutlinedBadge(reconciliation_text::tierBadge(language, match_.tier), tierColour(match_.tier), this);
    badge->setObjectName(QStringLiteral("tierBadge"));
    head->addWidget(badge, 0, Qt::AlignVCenter);
    QString title;
    // A single line gives the card its own description as title, or a placeholder when it is
    // empty. Several lines give a count instead: three lines read "3 statement lines drawing down
    // one voucher".
    if (match_.lines.size() == 1) {
        title = match_.statementLine().description.isEmpty() ? l.text("(no description)", "(بدون وصف)") : match_.statementLine().description;
    } else {
        title = QString::number(match_.lines.size()) + l.text(" statement lines drawing down one voucher", " أسطر كشف تسدد مستندًا واحدًا");
    }
    auto* titleLabel = new ElidedLabel(title, TextStyles::bodyStrong(), this);
    titleLabel->setObjectName(QStringLiteral("title"));
    titleLabel->setToolTip(literal_text::toolTip(title));
    head->addWidget(titleLabel, 1);
    const BigInt total = match_.statementTotalMinor();
    // AlignAbsolute keeps the figure on the right in Arabic too, where a plain AlignRight would be
    // mirrored to the left.
    head->addWidget(new FigureText(money(total), this, std::nullopt, true, false, Qt::AlignRight | Qt::AlignAbsolute), 0, Qt::AlignVCenter);
    layout->addLayout(head);
    texts_ << badge->text() << title + QStringLiteral(" | ") + money(total).format();

    for (const BankStatementLine& line : match_.lines) {
        QStringList details;
        // With a single line the description is already the title, so it is repeated here only
        // when the match has several lines.
        const bool described = match_.lines.size() > 1 && !line.description.isEmpty();
        if (described) details << line.description;
        if (line.reference) details << l.text("Ref ", "مرجع ") + *line.reference;
        if (line.balanceMinor) details << l.text("Bank balance ", "رصيد البنك ") + money(BigInt(*line.balanceMinor)).format();
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        auto* date = new StyledLabel(reconciliation_text::day(line.date), TextStyles::labelMedium(), this);
        row->addWidget(date);
        // A description that opens a line of several pieces stands in an isolate, so it does not
        // turn the line around: an Arabic one in English, a Latin one in Arabic.
        if (described && details.size() > 1) details.front() = isolatedIn(l.language(), details.front());
        const QString joined = details.join(QStringLiteral(" · "));
        auto* detail = new ElidedLabel(joined, TextStyles::secondary(), this);
        detail->setToolTip(literal_text::toolTip(joined));
        row->addWidget(detail, 1);
        layout->addLayout(row);
        // A line with no description, reference or balance to show is listed by its date alone,
        // without a trailing separator.
        texts_ << (joined.isEmpty() ? date->text() : date->text() + QStringLiteral(" | ") + joined);
    }

    // The reverse case of the title above: one payment covering several vouchers, so two
    // candidates read "One statement line settling 2 vouchers".
    if (match_.candidates.size() > 1) {
        const QString settling = l.text("One statement line settling ", "سطر كشف واحد يسدد ") + QString::number(match_.candidates.size()) +
                                 l.text(" vouchers", " مستندًا");
        layout->addWidget(new StyledLabel(settling, TextStyles::secondary(), this));
        texts_ << settling;
    }
    // A match without candidates simply adds no rows here.
    for (const LedgerCandidate& candidate : match_.candidates) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        // The mark takes the row's height and stands level with the words' first line.
        auto* link = new LineMark(LineMark::Shape::link, [](const AppTheme& t) { return t.typography().secondary.color; }, this);
        row->addWidget(link);
        const QString matched = l.text("Matched to voucher ", "مطابَقة بالمستند ") + isolatedIn(l.language(), candidate.voucherNumber);
        // Where the row is narrow the words wrap before the number, which is never cut: it is
        // what the user looks the voucher up by.
        auto* matchedLabel = new StyledLabel(matched, TextStyles::body(), this);
        matchedLabel->setWordWrap(true);
        row->addWidget(matchedLabel, 1);
        link->standBeside(matchedLabel);
        const QString date = reconciliation_text::day(candidate.voucherDate);
        row->addWidget(new StyledLabel(date, TextStyles::labelMedium(), this));
        row->addWidget(new FigureText(money(candidate.amountMinor), this, std::nullopt, true, false, Qt::AlignRight | Qt::AlignAbsolute));
        layout->addLayout(row);
        texts_ << matched + QStringLiteral(" | ") + date + QStringLiteral(" | ") + money(candidate.amountMinor).format();
    }

    // Split is the one tier that gets a caution, since its candidates were found by their sum
    // alone.
    if (match_.tier == MatchTier::split) {
        const QString caution = l.text("Amounts sum, but nothing else corroborates this — check it before accepting.",
                                       "المبالغ تتطابق في مجموعها فقط، ولا يوجد ما يؤكدها — راجعها قبل القبول.");
        auto* warning = new StyledLabel(caution, warningStyle(), this);
        warning->setWordWrap(true);
        layout->addWidget(warning);
        texts_ << caution;
    }

    // The action row is a layout of its own at the bottom, so buildActions() can empty and refill
    // it without touching the rows above. It has to exist before that call.
    actionRow_ = new QHBoxLayout;
    actionRow_->setSpacing(8);
    layout->addLayout(actionRow_);
    buildActions();
}

// Shows one of three states: a stored decision with Undo and a chip, a running decision with a
// progress ring, or an open match with its buttons. previous_ is tested before busy_, so a running
// undo keeps the chip and only loses its button.
void MatchCard::buildActions() {
    while (QLayoutItem* item = actionRow_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            // The deletion must be deferred: record() calls this from inside the clicked signal of
            // a button in this row, and deleting that button at once would destroy the sender
            // while it is still emitting.
            widget->deleteLater();
        }
        delete item;
    }
    // The old buttons still exist until the event loop deletes them, so the pointers are cleared
    // here to keep the accessors' promise of a shown button or null.
    accept_ = flag_ = undo_ = createVoucher_ = nullptr;
    chipText_.clear();
    const AppLocalizations& l = AppLocalizations::require(this);
    actionRow_->addStretch();
    if (previous_) {
        if (!busy_) {
            undo_ = compactButton(QStringLiteral("undo"), QStringLiteral("text"), this);
            undo_->setText(l.text("Undo", "تراجع"));
            connect(undo_, &QPushButton::clicked, this, &MatchCard::undo);
            actionRow_->addWidget(undo_);
        }
        // Whatever is stored other than accepted reads as flagged.
        const bool accepted = previous_->decision == ReconciliationDecision::accepted;
        auto* chip = new OutlinedBadge(accepted ? l.text("Reconciled", "مطابَق") : l.text("Flagged", "معلَّم"),
                                       accepted ? OutlinedCard::ColourPicker([](const AppTheme& t) { return t.semantic().success; })
                                                : OutlinedCard::ColourPicker([](const AppTheme& t) { return t.semantic().warning; }),
                                       this);
        chip->setObjectName(QStringLiteral("statusChip"));
        actionRow_->addWidget(chip);
        chipText_ = chip->text();
        return;
    }
    if (busy_) {
        actionRow_->addWidget(new ProgressRing(this, 18));
        return;
    }
    // An unmatched line gets Create voucher in addition to Flag and Accept, not in their place.
    if (match_.tier == MatchTier::unmatched) {
        createVoucher_ = compactButton(QStringLiteral("createVoucher"), QStringLiteral("outlined"), this);
        createVoucher_->setText(l.text("Create voucher…", "إنشاء مستند…"));
        connect(createVoucher_, &QPushButton::clicked, this, [this] {
            // Calling an empty std::function throws, so a card built without this action ignores
            // the press.
            if (actions_.createVoucher) actions_.createVoucher(match_.statementLine());
        });
        actionRow_->addWidget(createVoucher_);
    }
    flag_ = compactButton(QStringLiteral("flag"), QStringLiteral("outlined"), this);
    flag_->setText(l.text("Flag", "تعليم"));
    connect(flag_, &QPushButton::clicked, this, [this] { decide(ReconciliationDecision::rejected); });
    actionRow_->addWidget(flag_);
    accept_ = compactButton(QStringLiteral("accept"), QStringLiteral("outlined"), this);
    accept_->setText(l.text("Accept", "قبول"));
    connect(accept_, &QPushButton::clicked, this, [this] { decide(ReconciliationDecision::accepted); });
    actionRow_->addWidget(accept_);
}

// Flag is stored as rejected. The job gets copies of the ledger id and the match, so it never
// reads the card's members from another thread. The repository is captured by reference and must
// outlive the job.
void MatchCard::decide(ReconciliationDecision decision) {
    lastPressed_ = decision == ReconciliationDecision::accepted ? QStringLiteral("accept") : QStringLiteral("flag");
    const BankReconciliationRepository& repository = scope_.bankReconciliation();
    const std::int64_t ledgerId = ledgerId_;
    const ReconciliationMatch match = match_;
    record([&repository, decision, ledgerId, match](std::int64_t operatorId) {
        repository.recordMatchDecision(decision, ledgerId, match, operatorId);
    });
}

void MatchCard::undo() {
    lastPressed_ = QStringLiteral("undo");
    const BankReconciliationRepository& repository = scope_.bankReconciliation();
    const std::int64_t ledgerId = ledgerId_;
    const std::vector<BankStatementLine> lines = match_.lines;
    // Line after line, each in a transaction of its own: a failure keeps the lines undone before it.
    record([&repository, ledgerId, lines](std::int64_t operatorId) {
        for (const BankStatementLine& line : lines) repository.undoDecision(ledgerId, line, operatorId);
    });
}

// The common path of decide() and undo(). Without an acting operator, or while another decision
// runs, the call does nothing. busy_ is set before the job is submitted, so a second press cannot
// start a second job.
void MatchCard::record(std::function<void(std::int64_t operatorId)> action) {
    const std::optional<std::int64_t> operatorId = scope_.actingOperatorId();
    if (!operatorId || busy_) return;
    busy_ = true;
    // The pressed button goes while the decision runs: the keyboard waits on the card meanwhile.
    setFocus(Qt::OtherFocusReason);
    buildActions();
    // afterDecision may replace this card before it calls finish. The QPointer turns null when the
    // card is destroyed, and finish then does nothing.
    QPointer<MatchCard> self(this);
    const auto finish = [self] {
        if (!self) return;
        self->busy_ = false;
        self->buildActions();
    };
    // The action has no result of its own, so the job returns true just to give submit a value. An
    // exception from the action arrives in the last callback instead.
    scope_.database().submit<bool>(
        this,
        [action = std::move(action), id = *operatorId] {
            action(id);
            return true;
        },
        [this, finish](bool) {
            // The card stays busy until the rerun calls finish, so its buttons do not come back
            // between the stored decision and the new matching.
            if (actions_.afterDecision) {
                actions_.afterDecision(finish);
            } else {
                finish();
            }
        },
        [this, finish](std::exception_ptr error) {
            const QString sentence = friendlyErrorMessage(AppLocalizations::require(this).language(), error);
            if (actions_.showMessage) actions_.showMessage(sentence);
            // Part of an undo may have gone through: the screen matches again to show what is stored.
            if (actions_.afterDecision) {
                actions_.afterDecision(finish);
            } else {
                finish();
            }
        });
}

bool MatchCard::event(QEvent* event) {
    // Rebuilding is enough to take on the new texts. busy_ and previous_ are members and survive
    // it, so a card rebuilt in the middle of a decision still shows it as running. The event then
    // goes on to the base class.
    if (event->type() == kUiScopeChangedEvent) build();
    return CardBox::event(event);
}

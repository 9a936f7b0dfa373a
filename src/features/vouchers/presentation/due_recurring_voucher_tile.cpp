/*
 * Shows one due template with a Post button and carries a posting from the click to its outcome. A
 * click loads the template's lines through the database's submit, the reply opens a dialog with
 * their amounts, and accepting it starts postWith, which calls itself again after each warning the
 * user accepts. Every end of that chain goes through setPosting(false), which frees the button.
 * posting_ blocks a new start meanwhile, while keyboardOnPost_ remembers that Post had the focus.
 * A list that rebuilds its tiles calls keyboardPlace before and handKeyboardOn after.
 */
#include "features/vouchers/presentation/due_recurring_voucher_tile.h"

#include "app/app_context.h"
#include "core/errors/friendly_error_message.h"
#include "core/localization/accounting_labels.h"
#include "core/money/money.h"
#include "core/theme/app_theme.h"
#include "core/widgets/figure_text.h"
#include "core/widgets/literal_text.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/repositories/approval_required_exception.h"
#include "features/hr/presentation/hr_context.h"
#include "data/intelligence/commercial_warnings.h"
#include "features/vouchers/presentation/posting_warnings.h"
#include "l10n/app_localizations.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

DueRecurringVoucherTile::DueRecurringVoucherTile(AppContext& context, CompanyScope& scope, RecurringVoucherTemplate tmpl,
                                                 Currency currency, QWidget* parent)
    : QFrame(parent), context_(context), scope_(scope), template_(std::move(tmpl)), currency_(std::move(currency)) {
    // The name must be set before retranslate, whose style sheet selects the frame by it: id 7
    // gives "dueTile-7" and the selector "QFrame#dueTile-7". Selecting by name also keeps the
    // border off frames inside the tile.
    setObjectName(QStringLiteral("dueTile-%1").arg(template_.id));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    name_ = new StyledLabel(template_.name, TextStyles::bodyStrong(), this);
    texts->addWidget(name_);
    subtitle_ = new StyledLabel(TextStyles::secondary(), this);
    subtitle_->setObjectName(QStringLiteral("subtitle"));
    texts->addWidget(subtitle_);
    layout->addLayout(texts, 1);
    post_ = new QPushButton(this);
    post_->setObjectName(QStringLiteral("postTemplate"));
    post_->setAutoDefault(false);
    connect(post_, &QPushButton::clicked, this, [this] { confirm(); });
    layout->addWidget(post_, 0, Qt::AlignVCenter);
    // Comes last because it writes to the subtitle and the button, which must exist by then.
    retranslate();
}

void DueRecurringVoucherTile::retranslate() {
    const AppLocalizations& l = AppLocalizations::require(this);
    // Set again at each change of the window's scope, so the border follows a theme switched while
    // the tile is shown.
    setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: 8px; }")
                      .arg(objectName(), AppTheme::of(this).semantic().warning.name()));
    // The date has the same form in both languages: 5 March 2025 reads 2025-03-05.
    subtitle_->setText(voucherTypeLabel(l.language(), template_.voucherType) + QStringLiteral(" · due ") +
                       template_.nextDueDate.date().toString(QStringLiteral("yyyy-MM-dd")));
    // Passing the current state renews the button's text in the new language without ending a
    // posting under way.
    setPosting(posting_);
}

bool DueRecurringVoucherTile::holdsKeyboard() const {
    // The window's focusWidget is the child that last took the focus there, so this also holds
    // while another window, such as a dialog, is active.
    QWidget* focused = window()->focusWidget();
    return keyboardOnPost_ || (focused && isAncestorOf(focused));
}

std::optional<std::size_t> DueRecurringVoucherTile::keyboardPlace(const Tiles& tiles) {
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        // A QPointer turns null once its tile is deleted, so such entries are skipped but still
        // count in the index.
        if (tiles[i] && tiles[i]->holdsKeyboard()) return i;
    }
    return std::nullopt;
}

void DueRecurringVoucherTile::handKeyboardOn(std::size_t place, const Tiles& tiles, QWidget* fallback) {
    // With place 3 and two tiles left, min(3, 1) picks index 1, the last one. The empty test must
    // come first, as size() - 1 on an unsigned zero would wrap round.
    DueRecurringVoucherTile* tile = tiles.empty() ? nullptr : tiles[std::min(place, tiles.size() - 1)].data();
    // A deleted tile's null pointer ends here as well as an empty list, so `fallback` must not be
    // null in either case.
    if (!tile) return fallback->setFocus(Qt::OtherFocusReason);
    // A tile just added is shown on the next turn of the event loop: it takes the keyboard now.
    tile->show();
    tile->post_->setFocus(Qt::OtherFocusReason);
}

void DueRecurringVoucherTile::setPosting(bool posting) {
    // While posting is true the condition at the end stops before std::exchange, so a retranslate
    // in mid-posting leaves keyboardOnPost_ set for the real end.
    posting_ = posting;
    const AppLocalizations& l = AppLocalizations::require(this);
    post_->setEnabled(!posting);
    post_->setText(posting ? l.text("Posting…", "جارٍ الترحيل…") : l.text("Post", "ترحيل"));
    // Posted, declined or refused, Post takes back the keyboard it had when the posting began.
    if (!posting && std::exchange(keyboardOnPost_, false) && isVisible()) post_->setFocus(Qt::OtherFocusReason);
}

void DueRecurringVoucherTile::confirm() {
    if (posting_) return;
    const RecurringVoucherRepository& repo = scope_.recurringVouchers();
    // The work captures the id by value and not `this`, so it reads nothing from the tile, which
    // may be gone by then. It does hold the repository by reference, so that must outlive the
    // work.
    const std::int64_t id = template_.id;
    // Replies reach only a tile that still exists: `this` is the context of every answer.
    scope_.database().submit<std::vector<RecurringVoucherTemplateLine>>(
        this, [&repo, id] { return repo.linesFor(id); },
        [this](std::vector<RecurringVoucherTemplateLine> lines) {
            const AppLocalizations& l = AppLocalizations::require(this);
            auto* dialog = new QDialog(this);
            dialog->setObjectName(QStringLiteral("confirmTemplatePost"));
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->setModal(true);
            const QString title = l.text(QStringLiteral("Post \"%1\" now?").arg(template_.name),
                                         QStringLiteral("ترحيل \"%1\" الآن؟").arg(template_.name));
            dialog->setWindowTitle(literal_text::windowTitle(title));
            auto* layout = new QVBoxLayout(dialog);
            layout->setContentsMargins(20, 18, 20, 16);
            layout->addWidget(new StyledLabel(title, TextStyles::heading(), dialog));
            // One figure for each line, made from minor units: 12550 with two decimal places
            // stands for 125.50. A template without lines still gets its dialog, with the title
            // and buttons alone.
            for (const RecurringVoucherTemplateLine& line : lines) {
                layout->addWidget(new FigureText(Money(line.amountMinor, currency_.decimalPlaces, currency_.symbol), dialog, std::nullopt,
                                                 true, false));
            }
            auto* buttons = new QHBoxLayout;
            buttons->addStretch();
            auto* cancel = new QPushButton(l.text("Cancel", "إلغاء"), dialog);
            cancel->setObjectName(QStringLiteral("cancel"));
            cancel->setProperty("variant", QStringLiteral("text"));
            connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
            buttons->addWidget(cancel);
            auto* accept = new QPushButton(l.text("Post", "ترحيل"), dialog);
            accept->setObjectName(QStringLiteral("accept"));
            accept->setDefault(true);
            connect(accept, &QPushButton::clicked, dialog, &QDialog::accept);
            buttons->addWidget(accept);
            layout->addLayout(buttons);
            // Runs for Cancel and Escape too, which is why the result is tested before anything is
            // posted.
            connect(dialog, &QDialog::finished, this, [this](int result) {
                if (result != QDialog::Accepted) return;
                const std::optional<std::int64_t> operatorId = context_.operatorSession().operatorId();
                // With no operator in the session nothing is posted, and Post stays enabled since
                // posting_ was not yet set.
                if (!operatorId) return;
                // The dialog has gone but the window's focus is still on Post, the answer's button.
                keyboardOnPost_ = window()->focusWidget() == post_;
                // Must follow the focus test above: disabling a button that has the focus makes Qt
                // move it elsewhere.
                setPosting(true);
                postWith({}, *operatorId);
            });
            dialog->open();
            // Posting the template the user has just chosen is an ordinary step: Enter confirms it.
            accept->setFocus(Qt::OtherFocusReason);
        },
        [this](std::exception_ptr error) { context_.uncaughtErrors().report(error); });
}

// Each try ends in one of four ways: posted, warned, held for approval or failed. Only an accepted
// warning leads to another try, with the same operator id that was read at the first confirmation.
void DueRecurringVoucherTile::postWith(PostingAcknowledgements acknowledgements, std::int64_t operatorId) {
    RecurringVoucherRepository& repo = scope_.recurringVouchers();
    const std::int64_t id = template_.id;
    scope_.database().submit<std::int64_t>(
        this, [&repo, acknowledgements, operatorId, id] { return repo.postFromTemplate(acknowledgements, operatorId, id); },
        [this](std::int64_t) { setPosting(false); },
        [this, acknowledgements, operatorId](std::exception_ptr error) {
            const AppLocalizations& l = AppLocalizations::require(this);
            try {
                std::rethrow_exception(error);
            } catch (const PostingWarningException& warning) {
                // Builds on the acknowledgements already sent, so the answers given earlier go
                // along with the next try.
                const PostingAcknowledgements next = accepting(acknowledgements, warning);
                // posting_ stays true while the question is open, so Post cannot start a second
                // posting beside it. Declining is what frees it here.
                confirmPostingWarning(this, warning, currency_, [this, next, operatorId](bool postAnyway) {
                    if (postAnyway) return postWith(next, operatorId);
                    setPosting(false);
                });
            } catch (const ApprovalRequiredException& held) {
                // Post is freed before the notice appears, so the focus is back on it by the time
                // the dialog opens.
                setPosting(false);
                showSubmittedForApproval(this, held, {});
            } catch (...) {
                setPosting(false);
                hr_ui::snack(this, l.text("This voucher could not be posted — ", "تعذر ترحيل المستند — ") +
                                       friendlyErrorMessage(l.language(), error));
            }
        });
}

bool DueRecurringVoucherTile::event(QEvent* event) {
    // Only this event triggers retranslate, so the style change that retranslate itself causes
    // does not call it again. The base class still receives the event afterwards.
    if (event->type() == kUiScopeChangedEvent) retranslate();
    return QFrame::event(event);
}

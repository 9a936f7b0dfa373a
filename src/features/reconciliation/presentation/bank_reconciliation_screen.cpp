/*
 * Matches the lines of a bank statement, read from a file or pasted, against the vouchers of a
 * chosen ledger, and shows the matches as cards beside the vouchers that no line accounts for.
 * Parsing and matching go to the database as submitted jobs; their callbacks store the answer in
 * members, and refreshAll redraws the widgets from those. generation_ rises with a new ledger, an
 * imported file or a run, and a callback holding an older number drops its answer. resultVersion_
 * rises whenever result_ changes, which is what makes the cards be built again. Decisions,
 * accept-all and posted vouchers lead to refreshPreviousDecisions, which matches the same lines
 * once more.
 */
#include "features/reconciliation/presentation/bank_reconciliation_screen.h"

#include "app/app_context.h"
#include "core/errors/friendly_error_message.h"
#include "core/localization/bidi_isolate.h"
#include "core/localization/reconciliation_labels.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_messenger.h"
#include "core/widgets/card_box.h"
#include "core/widgets/choice_box.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/error_state.h"
#include "core/widgets/figure_text.h"
#include "core/widgets/file_dialogs.h"
#include "core/widgets/form_field.h"
#include "core/widgets/line_mark.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/screen_parts.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "core/widgets/wrap_layout.h"
#include "data/db/app_database.h"
#include "data/db/books_revision.h"
#include "data/db/sql/table_watch.h"
#include "data/providers/company_scope.h"
#include "data/reconciliation/bank_reconciliation_repository.h"
#include "data/repositories/currency_repository.h"
#include "data/repositories/ledger_repository.h"
#include "features/intelligence/presentation/intelligence_widgets.h"
#include "features/reconciliation/presentation/match_card.h"
#include "features/reconciliation/presentation/quick_voucher_dialog.h"
#include "features/reconciliation/presentation/reconciliation_texts.h"
#include "l10n/app_localizations.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextOption>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>
#include <set>
#include <stdexcept>

namespace {

// Amounts stand right-aligned at one shared width in every pane, so they line up by place in both
// languages (at the row's left end in Arabic a figure only as wide as itself would not).
constexpr Qt::Alignment kFigureAlignment = Qt::AlignRight | Qt::AlignAbsolute;

// Fixed, so that a long history scrolls inside its panel and does not push the two panes below it
// down.
constexpr int kHistoryHeight = 220;
// A cap on the reasons alone: the count of skipped rows above them is always the full one.
constexpr std::size_t kSkipReasonsListed = 8;

// Gives the chosen path with the whole content of the file, nothing when the dialog is cancelled,
// and throws when the file cannot be opened. The constructor installs it as pickFile_, and
// importFile turns the exception into the error line.
std::optional<std::pair<QString, QByteArray>> chooseStatement(QWidget* parent) {
    const AppLocalizations& l = AppLocalizations::require(parent);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString filter = l.text("Bank statement", "كشف حساب بنكي") + QStringLiteral(" (*.csv *.tsv *.txt *.xls *.xlsx)");
    const QString path = askFileToOpen(parent, folder, filter);
    if (path.isEmpty()) return std::nullopt;
    QFile file(path);
    // toStdString encodes as UTF-8 and importFile decodes what() with fromUtf8, so a system
    // message in Arabic comes through whole.
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
    return std::make_pair(path, file.readAll());
}

// The picker remembers which colour to take, not the colour itself, so it answers with the colour
// of whatever theme it is called with.
StyledLabel::StylePicker colouredBody(QColor AppSemanticColors::* colour) {
    return [colour](const AppTheme& t) { return t.typography().body.withColor(t.semantic().*colour); };
}

// The same lookup in the smaller label style, for the decision words in the history.
StyledLabel::StylePicker colouredLabel(QColor AppSemanticColors::* colour) {
    return [colour](const AppTheme& t) { return t.textTheme().labelMedium.withColor(t.semantic().*colour); };
}

// The button is made without a text: refreshToolbar and refreshResultBar set it, since it depends
// on the language and on what is running. An empty variant leaves the property unset.
QPushButton* button(const QString& name, const QString& variant, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    if (!variant.isEmpty()) button->setProperty("variant", variant);
    button->setAutoDefault(false);
    return button;
}

// Also made without a text, which the callers set afterwards. Word wrap lets long sentences grow
// downwards where a single line would force the window wider.
StyledLabel* wrapped(StyledLabel::StylePicker style, QWidget* parent) {
    auto* label = new StyledLabel(std::move(style), parent);
    label->setWordWrap(true);
    return label;
}

// A scroll area with no frame whose rows stack from the top. Rows holding controls leave Tab to
// them; a list of text alone is a Tab stop of its own, drawn with the ring, so that the keyboard
// can scroll it.
QScrollArea* scrolledRows(QWidget* parent, QVBoxLayout*& rows, bool rowsHoldControls) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    if (rowsHoldControls) {
        scroll->setFocusPolicy(Qt::NoFocus);
    } else {
        scroll->setProperty("keyboardScrolled", true);
    }
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget(scroll);
    inner->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    // The rows get a layout of their own inside the padded one, so that clearing them leaves the
    // stretch below in place. Callers reach the inner widget, the parent for new rows, through
    // parentWidget() of this layout.
    rows = new QVBoxLayout;
    rows->setSpacing(8);
    layout->addLayout(rows);
    layout->addStretch();
    scroll->setWidget(inner);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

// A pane of the screen: its title above a bordered box holding the body.
CardBox* pane(QWidget* parent, StyledLabel*& title, QVBoxLayout*& outer) {
    // The outer layout has no parent yet; the caller must add it to the row of panes, where it
    // also gives it its share of the width. The body goes into the box through box->layout().
    outer = new QVBoxLayout;
    outer->setSpacing(8);
    title = new StyledLabel(TextStyles::bodyStrong(), parent);
    outer->addWidget(title);
    auto* box = new CardBox(parent);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(4, 4, 4, 4);
    outer->addWidget(box, 1);
    return box;
}

// The statement text field. Its example lines are drawn in the reading direction of the screen:
// the field's own placeholder is laid out left to right, which scrambles the Arabic examples.
class PastedStatementField : public QPlainTextEdit {
public:
    explicit PastedStatementField(QWidget* parent) : QPlainTextEdit(parent) {}

    void setExamples(const QString& text) {
        examples_ = text;
        // Painted text is invisible to a screen reader, so the examples are handed over as the
        // description too.
        setAccessibleDescription(text);
        viewport()->update();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        // The field paints itself first, then the examples go on top while the document is empty.
        // One typed or pasted character is enough to make them disappear.
        QPlainTextEdit::paintEvent(event);
        if (!document()->isEmpty() || examples_.isEmpty()) return;
        QPainter p(viewport());
        p.setPen(palette().color(QPalette::PlaceholderText));
        // visualAlignment turns the leading edge into an absolute side, right for Arabic and left
        // for English, so the text direction set next does not mirror it a second time.
        QTextOption option(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeading) | Qt::AlignTop);
        option.setTextDirection(layoutDirection());
        option.setWrapMode(QTextOption::WordWrap);
        // Inset by the document's own margin, so the examples keep the same distance from the edge
        // as typed text.
        const int margin = int(document()->documentMargin());
        p.drawText(QRectF(viewport()->rect()).adjusted(margin, margin, -margin, -margin), examples_, option);
    }

private:
    QString examples_;
};

}  // namespace

// Backslashes become slashes first, because QFileInfo takes a backslash for a separator on Windows
// alone. D:\books\april.csv thus gives april.csv on every platform.
QString BankReconciliationScreen::statementFileName(const QString& path) {
    QString normalised = path;
    normalised.replace(u'\\', u'/');
    return QFileInfo(normalised).fileName();
}

// Keeps the ledgers whose group, or a group above it, is marked as cash or bank. For a ledger in
// group 7 whose parent 3 carries the mark, the walk looks at 7, then at 3, and keeps the ledger.
std::vector<Ledger> BankReconciliationScreen::ledgersToReconcile(const std::vector<Ledger>& ledgers,
                                                                 const std::vector<LedgerGroup>& groups) {
    // Holds pointers into the caller's vector, which is enough for the length of this call.
    std::map<std::int64_t, const LedgerGroup*> byId;
    for (const LedgerGroup& group : groups) byId[group.id] = &group;
    const auto underCashOrBank = [&byId](std::int64_t groupId) {
        // Ends the walk if the parents form a circle: with 4 under 5 and 5 under 4, meeting 4
        // again stops the loop and the ledger does not count as cash or bank.
        std::set<std::int64_t> seen;
        for (std::optional<std::int64_t> at = groupId; at && !seen.contains(*at);) {
            seen.insert(*at);
            const auto found = byId.find(*at);
            // A group id that is not in the list ends the walk the same way as a top group without
            // the mark.
            if (found == byId.end()) return false;
            if (found->second->isCashOrBank) return true;
            at = found->second->parentGroupId;
        }
        return false;
    };
    std::vector<Ledger> offered;
    for (const Ledger& ledger : ledgers) {
        if (underCashOrBank(ledger.groupId)) offered.push_back(ledger);
    }
    // With no cash or bank ledger at all, every ledger is offered. The result is therefore empty
    // only when the company has no ledgers, which is what the noLedgers_ sentence in
    // refreshToolbar states.
    return offered.empty() ? ledgers : offered;
}

// Builds the widgets once and without texts, joins up the signals, then starts the watches on
// currencies, ledgers and groups. What the widgets say and which of them are visible is left to
// refreshAll.
BankReconciliationScreen::BankReconciliationScreen(AppContext&, CompanyScope& scope, QWidget* parent)
    : QWidget(parent), scope_(scope), pickFile_(chooseStatement) {
    setObjectName(QStringLiteral("bankReconciliationScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 20);
    outer->setSpacing(0);

    // blocking_ and content_ share the window's space, and refreshAll shows exactly one of them: a
    // notice or the working screen.
    blocking_ = new QWidget(this);
    blockingLayout_ = new QVBoxLayout(blocking_);
    outer->addWidget(blocking_, 1);
    content_ = new QWidget(this);
    outer->addWidget(content_, 1);
    auto* layout = new QVBoxLayout(content_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    // The toolbar: the title, then the ledger and the three actions, wrapping on a narrow window.
    title_ = new StyledLabel(TextStyles::heading(), content_);
    layout->addWidget(title_);
    auto* bar = new QWidget(content_);
    auto* barLayout = new WrapLayout(bar, 10);
    ledgerField_ = new QWidget(bar);
    auto* fieldLayout = new QVBoxLayout(ledgerField_);
    fieldLayout->setContentsMargins(0, 0, 0, 0);
    fieldLayout->setSpacing(4);
    ledgerLabel_ = new StyledLabel(TextStyles::labelMedium(), ledgerField_);
    fieldLayout->addWidget(ledgerLabel_);
    ledgerBox_ = new ChoiceBox(ledgerField_);
    ledgerBox_->setObjectName(QStringLiteral("ledger"));
    ledgerBox_->setMinimumWidth(260);
    fieldLayout->addWidget(ledgerBox_);
    barLayout->addWidget(ledgerField_);
    // Stands in the place of the ledger field when there is nothing to choose; refreshToolbar
    // shows one or the other.
    noLedgers_ = wrapped(colouredBody(&AppSemanticColors::warning), bar);
    noLedgers_->setObjectName(QStringLiteral("noLedgers"));
    noLedgers_->setMaximumWidth(560);
    barLayout->addWidget(noLedgers_);
    import_ = button(QStringLiteral("importStatement"), QStringLiteral("outlined"), bar);
    run_ = button(QStringLiteral("runReconciliation"), QString(), bar);
    history_ = button(QStringLiteral("decisionHistory"), QStringLiteral("outlined"), bar);
    // The buttons stand level with the drop-down, below the ledger's caption.
    for (QPushButton* action : {import_, run_, history_}) {
        barLayout->addWidget(action);
        barLayout->setAlignment(action, Qt::AlignBottom);
    }
    layout->addWidget(bar);

    historyPanel_ = new CardBox(content_);
    historyPanel_->setObjectName(QStringLiteral("historyPanel"));
    historyPanel_->setFixedHeight(kHistoryHeight);
    auto* historyLayout = new QVBoxLayout(historyPanel_);
    historyLayout->setContentsMargins(4, 4, 4, 4);
    // The history rows hold text alone, so the list itself is the Tab stop.
    historyLayout->addWidget(scrolledRows(historyPanel_, historyRows_, false));
    layout->addWidget(historyPanel_);

    summary_ = new QWidget(content_);
    summaryRows_ = new QVBoxLayout(summary_);
    summaryRows_->setContentsMargins(0, 0, 0, 0);
    summaryRows_->setSpacing(4);
    layout->addWidget(summary_);

    resultBar_ = new QWidget(content_);
    auto* resultLayout = new QHBoxLayout(resultBar_);
    resultLayout->setContentsMargins(0, 0, 0, 0);
    counts_ = new StyledLabel(TextStyles::bodyStrong(), resultBar_);
    counts_->setObjectName(QStringLiteral("counts"));
    counts_->setWordWrap(true);
    resultLayout->addWidget(counts_, 1);
    acceptAll_ = button(QStringLiteral("acceptAllHighConfidence"), QString(), resultBar_);
    resultLayout->addWidget(acceptAll_);
    acceptProgress_ = new ProgressRing(resultBar_, 20);
    resultLayout->addWidget(acceptProgress_);
    layout->addWidget(resultBar_);

    auto* panes = new QHBoxLayout;
    panes->setSpacing(16);
    QVBoxLayout* statementOuter = nullptr;
    CardBox* statementBox = pane(content_, statementTitle_, statementOuter);
    // The paste field and the card list share this box. rebuildCards shows the field while there
    // is no result and the cards once there is one.
    pasteBox_ = new QWidget(statementBox);
    auto* pasteLayout = new QVBoxLayout(pasteBox_);
    pasteLayout->setContentsMargins(10, 8, 10, 10);
    pasteLayout->setSpacing(6);
    pasteLabel_ = new StyledLabel(TextStyles::labelMedium(), pasteBox_);
    pasteLayout->addWidget(pasteLabel_);
    paste_ = new PastedStatementField(pasteBox_);
    paste_->setObjectName(QStringLiteral("pastedStatement"));
    // Tab moves on to the next control; a pasted statement keeps its TABs.
    paste_->setTabChangesFocus(true);
    pasteLayout->addWidget(paste_, 1);
    pasteHint_ = wrapped(TextStyles::secondary(), pasteBox_);
    pasteLayout->addWidget(pasteHint_);
    statementBox->layout()->addWidget(pasteBox_);
    cardsScroll_ = scrolledRows(statementBox, cardRows_, true);
    cardsScroll_->setObjectName(QStringLiteral("matchCards"));
    statementBox->layout()->addWidget(cardsScroll_);
    panes->addLayout(statementOuter, 3);

    QVBoxLayout* ledgerOuter = nullptr;
    CardBox* ledgerBox = pane(content_, ledgerPaneTitle_, ledgerOuter);
    ledgerBox->layout()->addWidget(scrolledRows(ledgerBox, ledgerRows_, false));
    panes->addLayout(ledgerOuter, 2);
    layout->addLayout(panes, 1);

    // Meant for the user's choice: when refreshToolbar moves the index it blocks the box's signals
    // first.
    connect(ledgerBox_, &QComboBox::currentIndexChanged, this, &BankReconciliationScreen::chooseLedger);
    connect(import_, &QPushButton::clicked, this, &BankReconciliationScreen::importFile);
    connect(run_, &QPushButton::clicked, this, &BankReconciliationScreen::runMatch);
    connect(history_, &QPushButton::clicked, this, [this] {
        historyShown_ = !historyShown_;
        refreshAll();
    });
    connect(acceptAll_, &QPushButton::clicked, this, &BankReconciliationScreen::acceptAllHighConfidence);

    // Runs for any of the three lists, whether it brings values or an error, and in whatever order
    // they arrive. The offered ledgers need both ledgers and groups, so they are worked out once
    // the two are there.
    const auto refreshLists = [this] {
        if (ledgers_.isLoaded() && groups_.isLoaded()) offered_ = ledgersToReconcile(*ledgers_, *groups_);
        refreshAll();
    };
    scope_.currencies().watchCurrencies(this, currencies_.onResult(refreshLists), currencies_.onError(refreshLists));
    scope_.ledgers().watchLedgers(this, ledgers_.onResult(refreshLists), ledgers_.onError(refreshLists));
    scope_.ledgers().watchGroups(this, groups_.onResult(refreshLists), groups_.onError(refreshLists));
    // A decision, an accept-all, a posted voucher or a change made in another tab: match again.
    connect(&scope_.booksRevision(), &BooksRevision::changed, this, [this] { refreshPreviousDecisions(); });
    // Gives the widgets their first texts even if no list has arrived yet, in which case the
    // screen starts with the progress ring.
    refreshAll();
}

std::optional<Currency> BankReconciliationScreen::baseCurrency() const {
    if (!currencies_.isLoaded()) return std::nullopt;
    return intelligence_ui::displayCurrency(*currencies_);
}

// Goes to the statement parser along with the bytes or the text. Until the currencies are loaded
// there is no base to ask, and 2 is taken.
int BankReconciliationScreen::baseDecimalPlaces() const {
    const std::optional<Currency> base = baseCurrency();
    return base ? int(base->decimalPlaces) : 2;
}

// Hands out pointers, not copies. A caller that needs the matches beyond the next change of
// result_ has to copy them, as acceptAllHighConfidence does.
std::vector<const ReconciliationMatch*> BankReconciliationScreen::undecidedSureMatches() const {
    if (!result_) return {};
    return BankReconciliationRepository::undecidedSureMatches(*result_, previous_);
}

// isHidden reads the bar's own flag, so the answer does not depend on whether the window around it
// is on show.
QString BankReconciliationScreen::summaryText() const { return resultBar_->isHidden() ? QString() : counts_->text(); }

QString BankReconciliationScreen::errorText() const { return error_; }

QString BankReconciliationScreen::noticeText() const { return notice_; }

QStringList BankReconciliationScreen::importSummaryTexts() const { return summaryTexts_; }

QString BankReconciliationScreen::blockingText() const {
    if (blocking_->isHidden()) return QString();
    // The error is looked for first, because findChild searches at every depth and a label inside
    // it could otherwise answer in its place.
    if (auto* error = blocking_->findChild<ErrorState*>()) return error->message();
    if (auto* label = blocking_->findChild<StyledLabel*>()) return label->text();
    return QString();
}

// Keeps the text in lastMessage_ whichever way it is shown. In the fallback it replaces the error
// that stood there and stays until error_ is next set or cleared.
void BankReconciliationScreen::showMessage(const QString& text) {
    lastMessage_ = text;
    if (AppMessenger* messenger = AppMessenger::of(this)) {
        messenger->showMessage(text);
    } else {
        // Outside a main window there is no snack bar: the sentence takes the error line.
        error_ = text;
        refreshSummary();
    }
}

void BankReconciliationScreen::chooseLedger(int index) {
    // The index is -1 when the box has no current entry.
    if (index < 0 || index >= int(offered_.size())) return;
    const std::int64_t id = offered_[std::size_t(index)].id;
    // Choosing the same ledger again must not throw away the result on show.
    if (chosenLedger_ == id) return;
    chosenLedger_ = id;
    ++generation_;
    // The result belongs to the former ledger and goes. statement_ stays, so the next run matches
    // the same lines against the new ledger without another import.
    result_.reset();
    ++resultVersion_;
    // A run for the former ledger is now out of date and its callback returns before it touches
    // matching_, so the flag is lowered here; otherwise the run button would stay disabled.
    matching_ = false;
    watchHistory();
    refreshAll();
}

// Points the decision history at the chosen ledger. The old watch is deleted first so that there
// is never more than one, and decisions_ goes back to not loaded, so the panel shows a ring and
// not the rows of the former ledger.
void BankReconciliationScreen::watchHistory() {
    delete historyWatch_;
    historyWatch_ = nullptr;
    decisions_ = {};
    if (!chosenLedger_) return;
    const std::int64_t ledgerId = *chosenLedger_;
    historyWatch_ = scope_.bankReconciliation().watchHistory(
        ledgerId, this,
        [this, ledgerId](std::vector<ReconciledBankLine> rows) {
            // Rows that still arrive for a ledger no longer chosen are dropped.
            if (chosenLedger_ != ledgerId) return;
            // The follow-up function is empty because refreshHistory is called right below: new
            // decisions change the history panel alone, so a full refreshAll is not needed.
            decisions_.onResult([] {})(std::move(rows));
            refreshHistory();
        },
        [this, ledgerId](std::exception_ptr error) {
            if (chosenLedger_ != ledgerId) return;
            decisions_.onError([] {})(std::move(error));
            refreshHistory();
        });
}

// Picks a file, has it parsed by a submitted job and keeps the parsed statement; matching it is a
// separate step, runMatch. If reading fails, the statement loaded before stays as it was.
void BankReconciliationScreen::importFile() {
    const AppLocalizations& l = AppLocalizations::require(this);
    const QString couldNotRead = l.text("That file could not be read as a bank statement.", "تعذّرت قراءة هذا الملف ككشف حساب بنكي.");
    std::optional<std::pair<QString, QByteArray>> picked;
    try {
        picked = pickFile_(this);
    } catch (const std::exception& failure) {
        error_ = couldNotRead + QStringLiteral(" (") + QString::fromUtf8(failure.what()) + u')';
        refreshAll();
        return;
    }
    // Cancelling the dialog leaves the statement, the result and the messages untouched.
    if (!picked) return;
    const QString name = statementFileName(picked->first);
    const QByteArray bytes = picked->second;
    // Worked out before the job is submitted: the job's lambda takes copies and uses no member of
    // the screen.
    const int decimals = baseDecimalPlaces();
    const int generation = ++generation_;
    reading_ = true;
    refreshAll();
    scope_.database().submit<BankStatementImport>(
        this, [bytes, decimals, name] { return BankStatementParser::parseBytes(bytes, decimals, name); },
        [this, generation, name](BankStatementImport statement) {
            if (generation != generation_) return;
            reading_ = false;
            const AppLocalizations& l = AppLocalizations::require(this);
            statement_ = std::move(statement);
            sourceName_ = name;
            // runMatch prefers pasted text to a file, so text left in the field would win over the
            // file just read.
            paste_->clear();
            // The matches and their earlier decisions belonged to the former statement. Raising
            // resultVersion_ makes rebuildCards take the old cards away.
            result_.reset();
            previous_.clear();
            ++resultVersion_;
            // A statement without lines is still kept, because refreshSummary lists from it why
            // its rows were skipped.
            error_ = statement_->lines.empty() ? l.text("No parseable transaction lines found", "لم يُعثر على أسطر معاملات قابلة للقراءة")
                                               : QString();
            notice_.clear();
            refreshAll();
            // Running the match is the next step. It comes after refreshAll, since the button was
            // disabled while reading and a disabled button cannot take the keyboard.
            run_->setFocus();
        },
        [this, generation, couldNotRead](std::exception_ptr failure) {
            if (generation != generation_) return;
            reading_ = false;
            const AppLanguage language = AppLocalizations::require(this).language();
            try {
                // Thrown again so that its type can choose the sentence: an unreadable statement
                // explains its own reason, another std::exception adds its text in brackets, and
                // anything else gets the general sentence.
                std::rethrow_exception(failure);
            } catch (const UnreadableStatementException& unreadable) {
                error_ = reconciliation_text::unreadable(language, unreadable.reason(), unreadable.workbookRefusal());
                if (unreadable.detail()) error_ += QStringLiteral(" (") + *unreadable.detail() + u')';
            } catch (const std::exception& other) {
                error_ = couldNotRead + QStringLiteral(" (") + QString::fromUtf8(other.what()) + u')';
            } catch (...) {
                error_ = friendlyErrorMessage(language, failure);
            }
            refreshAll();
        });
}

// Matches the statement against the chosen ledger. Pasted text has priority over a loaded file,
// and without a ledger or any lines it stops with a sentence in the error line.
void BankReconciliationScreen::runMatch() {
    const AppLocalizations& l = AppLocalizations::require(this);
    // No run starts while another one, or an import, is under way.
    if (matching_ || reading_) return;
    if (!chosenLedger_) {
        error_ = l.text("Select a ledger first", "اختر حساباً أولاً");
        refreshAll();
        return;
    }
    const QString noLines = l.text("No parseable transaction lines found", "لم يُعثر على أسطر معاملات قابلة للقراءة");
    const QString pasted = paste_->toPlainText();
    // Spaces and empty lines alone do not count as pasted text, so a loaded file is still used
    // then.
    const bool fromPaste = !pasted.trimmed().isEmpty();
    if (!fromPaste && (!statement_ || statement_->lines.empty())) {
        error_ = noLines;
        refreshAll();
        return;
    }
    // Tells the job what to do: a file was parsed when it was imported and is passed on as it is,
    // while an empty value means that the pasted text has still to be parsed.
    const std::optional<BankStatementImport> loaded = fromPaste ? std::nullopt : statement_;
    const int decimals = baseDecimalPlaces();
    const std::int64_t ledgerId = *chosenLedger_;
    // If this run gets number 5 and another ledger is chosen meanwhile, generation_ becomes 6 and
    // the answer for 5 is dropped when it arrives.
    const int generation = ++generation_;
    matching_ = true;
    error_.clear();
    notice_.clear();
    refreshAll();
    AppDatabase& db = scope_.database();
    const BankReconciliationRepository& repository = scope_.bankReconciliation();
    db.submit<RunAnswer>(
        this,
        [&db, &repository, loaded, pasted, decimals, ledgerId] {
            RunAnswer answer{loaded ? *loaded : BankStatementParser::parseText(pasted, decimals), std::nullopt, {}};
            // The result stays empty here, which the callback reads as "no lines found". The
            // statement still goes back with it, so the skipped rows can be shown.
            if (answer.statement.lines.empty()) return answer;
            answer.result = BankReconciliationMatcher::match(db, ledgerId, answer.statement.skippedRows, answer.statement.lines);
            answer.previous = repository.previousDecisions(ledgerId, answer.statement.lines);
            return answer;
        },
        [this, generation, fromPaste, noLines](RunAnswer answer) {
            if (generation != generation_) return;
            matching_ = false;
            // Without a file name refreshSummary gives the paste field as the source of the lines.
            if (fromPaste) sourceName_.reset();
            statement_ = std::move(answer.statement);
            if (!answer.result) {
                error_ = noLines;
            } else {
                result_ = std::move(answer.result);
                previous_ = std::move(answer.previous);
                // Without a new version rebuildCards would take the cards on show for current and
                // keep them.
                ++resultVersion_;
            }
            refreshAll();
            // Comes after refreshAll, which enables or disables accept-all and builds the cards.
            // The keyboard goes to accept-all when there are sure matches to accept, otherwise to
            // the first button of the first card if it has one.
            if (result_ && acceptAll_->isEnabled()) {
                acceptAll_->setFocus();
            } else if (QPushButton* first = cards_.isEmpty() ? nullptr : cards_.front()->findChild<QPushButton*>()) {
                first->setFocus();
            }
        },
        [this, generation, fromPaste](std::exception_ptr failure) {
            if (generation != generation_) return;
            matching_ = false;
            const AppLanguage language = AppLocalizations::require(this).language();
            try {
                std::rethrow_exception(failure);
            } catch (const UnreadableStatementException& unreadable) {
                error_ = reconciliation_text::unreadable(language, unreadable.reason());
            } catch (...) {
                error_ = friendlyErrorMessage(language, failure);
            }
            if (fromPaste) sourceName_.reset();
            refreshAll();
        });
}

// Matches the shown lines again and reads their decisions anew, then calls done. One refresh runs
// at a time: requests made during it raise refreshAgain_, so three of them lead to one further
// refresh, not three. The waiting callbacks are called after the last one, when the screen shows
// the state they were waiting for.
void BankReconciliationScreen::refreshPreviousDecisions(std::function<void()> done) {
    if (done) refreshWaiters_.push_back(std::move(done));
    // With nothing to match, or a full run already on its way, the waiters are called at once. If
    // a refresh is still running they are left for its finish.
    if (!chosenLedger_ || !result_ || matching_) {
        if (!refreshing_) {
            // exchange empties the list before the first call, so a waiter that asks for another
            // refresh adds to a new list and not to the one being walked.
            for (const auto& waiter : std::exchange(refreshWaiters_, {})) waiter();
        }
        return;
    }
    if (refreshing_) {
        refreshAgain_ = true;
        return;
    }
    std::vector<BankStatementLine> lines;
    if (statement_) {
        lines = statement_->lines;
    } else {
        // The matches carry their statement lines, so these can be gathered from the result when
        // there is no statement.
        for (const ReconciliationMatch& match : result_->matches) lines.insert(lines.end(), match.lines.begin(), match.lines.end());
    }
    refreshing_ = true;
    refreshAgain_ = false;
    // Read but not raised: a refresh becomes out of date through a new run, import or ledger, and
    // does not itself make any other job out of date.
    const int generation = generation_;
    const std::int64_t ledgerId = *chosenLedger_;
    AppDatabase& db = scope_.database();
    const BankReconciliationRepository& repository = scope_.bankReconciliation();
    // Copied for the job and handed to the matcher again, so that the new result keeps the skipped
    // rows of the old one.
    const std::vector<SkippedStatementRow> skipped = result_->skippedRows;
    const auto finish = [this] {
        refreshing_ = false;
        // A change came in while this refresh was running and its answer may not include it. The
        // waiters stay in the list for the next round; if there is nothing left to match by then,
        // the check at the top of refreshPreviousDecisions calls them.
        if (refreshAgain_) {
            refreshPreviousDecisions();
            return;
        }
        for (const auto& waiter : std::exchange(refreshWaiters_, {})) waiter();
    };
    db.submit<RunAnswer>(
        this,
        [&db, &repository, lines, skipped, ledgerId] {
            RunAnswer answer;
            answer.result = BankReconciliationMatcher::match(db, ledgerId, skipped, lines);
            answer.previous = repository.previousDecisions(ledgerId, lines);
            return answer;
        },
        [this, generation, finish](RunAnswer answer) {
            // An answer for a former ledger or statement is not shown, but finish still has to
            // run: otherwise refreshing_ would stay raised, and later refreshes would wait for
            // ever.
            if (generation == generation_) {
                result_ = std::move(answer.result);
                previous_ = std::move(answer.previous);
                ++resultVersion_;
                refreshAll();
            }
            finish();
        },
        [this, generation, finish](std::exception_ptr failure) {
            // The shown result stays; the sentence tells why it may be out of date.
            if (generation == generation_) {
                error_ = friendlyErrorMessage(AppLocalizations::require(this).language(), failure);
                refreshAll();
            }
            finish();
        });
}

// Records an acceptance for every sure match that has no decision yet, then matches again and
// tells how many were accepted. Nothing happens without a result, a ledger and an acting operator,
// or while an earlier accept-all is still running.
void BankReconciliationScreen::acceptAllHighConfidence() {
    const std::optional<std::int64_t> operatorId = scope_.actingOperatorId();
    if (!result_ || !chosenLedger_ || !operatorId || acceptingAll_) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    std::vector<ReconciliationMatch> sure;
    // Copied, because a change in the books can make refreshPreviousDecisions replace result_
    // while the job is still recording.
    for (const ReconciliationMatch* match : undecidedSureMatches()) sure.push_back(*match);
    // The count on the button can be out of date by the time it is pressed, so an empty list gets
    // a sentence of its own.
    if (sure.empty()) {
        notice_ = nothingToAcceptNotice(l.language());
        refreshAll();
        return;
    }
    // Makes refreshResultBar put the progress ring in the place of the button.
    acceptingAll_ = true;
    notice_.clear();
    refreshAll();
    const BankReconciliationRepository& repository = scope_.bankReconciliation();
    const std::int64_t ledgerId = *chosenLedger_;
    // One match after another, each in its own transaction: a failure keeps those recorded before it.
    scope_.database().submit<std::size_t>(
        this,
        [&repository, sure, ledgerId, id = *operatorId] {
            for (const ReconciliationMatch& match : sure) repository.recordMatchDecision(ReconciliationDecision::accepted, ledgerId, match, id);
            return sure.size();
        },
        [this](std::size_t count) {
            QPointer<BankReconciliationScreen> self(this);
            // acceptingAll_ is lowered after the new match and not before it, so the button does
            // not come back with the count from before the acceptances.
            refreshPreviousDecisions([self, count] {
                if (!self) return;
                self->acceptingAll_ = false;
                self->notice_ = acceptedMatchesNotice(AppLocalizations::require(self).language(), count);
                self->refreshAll();
                // The accept-all button was hidden during the work and could not keep the
                // keyboard, so the run button takes it.
                if (!self->cards_.isEmpty()) self->run_->setFocus();
            });
        },
        [this](std::exception_ptr failure) {
            acceptingAll_ = false;
            showMessage(friendlyErrorMessage(AppLocalizations::require(this).language(), failure));
            refreshAll();
            // Shows what was recorded before the failure: if the third of five matches fails, the
            // first two are already accepted and their cards must say so.
            refreshPreviousDecisions();
        });
}

// Opens the dialog for a voucher made from this statement line. open() returns at once, so the
// rest happens in the finished handler: a posted voucher leads to a new match, in which it can be
// found for the line, and then to the notice.
void BankReconciliationScreen::quickCreateVoucher(const BankStatementLine& line) {
    if (!chosenLedger_) return;
    auto* dialog = new QuickVoucherDialog(scope_, *chosenLedger_, line, baseCurrency(), ledgers_.value().value_or(std::vector<Ledger>{}),
                                          groups_.value().value_or(std::vector<LedgerGroup>{}), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<BankReconciliationScreen> self(this);
    connect(dialog, &QDialog::finished, this, [self, dialog] {
        // The dialog is still there to be asked for its number, since deletion on close waits for
        // the event loop to come round again.
        if (!self) return;
        const std::optional<QString> number = dialog->postedNumber();
        // No number means that the dialog was closed without posting, so there is nothing to match
        // again.
        if (!number) return;
        self->refreshPreviousDecisions([self, number] {
            // Checked a second time, because this part runs later still, after the submitted match
            // has answered.
            if (!self) return;
            self->notice_ = AppLocalizations::require(self).text("Posted voucher ", "تم ترحيل المستند ") + *number;
            self->refreshAll();
        });
    });
    dialog->open();
}

// Redraws the screen from the members and decides first whether a notice has to take the place of
// the content. It is called after changes of state as well as for a new language or theme, so it
// must not change the state it draws.
void BankReconciliationScreen::refreshAll() {
    const AppLocalizations& l = AppLocalizations::require(this);
    screen_parts::clear(blockingLayout_);
    QWidget* notice = nullptr;
    // The order matters: the currencies come first because no amount can be shown without one, and
    // their list is looked into after the first two cases have ruled out that it is missing or
    // failed.
    if (!currencies_.isLoaded() && !currencies_.error()) {
        notice = new ProgressRing(blocking_);
    } else if (currencies_.error()) {
        notice = new ErrorState(currencies_.error(), blocking_);
    } else if (currencies_->empty()) {
        auto* label = new StyledLabel(l.text("No currencies configured yet", "لم يتم إعداد أي عملات بعد"), TextStyles::secondary(), blocking_);
        label->setAlignment(Qt::AlignCenter);
        notice = label;
    } else if (ledgers_.error() || groups_.error()) {
        // If both lists failed, the error of the ledgers is the one shown.
        notice = new ErrorState(ledgers_.error() ? ledgers_.error() : groups_.error(), blocking_);
    } else if (!ledgers_.isLoaded() || !groups_.isLoaded()) {
        notice = new ProgressRing(blocking_);
    }
    if (notice) blockingLayout_->addWidget(notice, 1, Qt::AlignCenter);
    blocking_->setVisible(notice != nullptr);
    content_->setVisible(notice == nullptr);

    // These texts are set even under a notice, so that they are in the right language when the
    // content comes back.
    title_->setText(l.text("Bank Reconciliation", "مطابقة البنك"));
    statementTitle_->setText(l.text("Bank statement", "كشف الحساب البنكي"));
    ledgerPaneTitle_->setText(l.text("Unreconciled vouchers", "مستندات غير مطابَقة"));
    pasteLabel_->setText(l.text("Or paste the statement text", "أو الصق نص كشف الحساب"));
    // Each Arabic date and amount is isolated: after Arabic letters a date's hyphens and an amount's
    // minus would otherwise be reordered.
    static_cast<PastedStatementField*>(paste_)->setExamples(
        l.text("2026-04-01, ACME SUPPLIES, -5000.00\n2026-04-02, Customer Payment, 12000.00",
               "\u20662026-04-01\u2069، شركة الإمداد، \u2066-5000.00\u2069\n\u20662026-04-02\u2069، دفعة عميل، \u206612000.00\u2069"));
    // The colours are written into the style sheet as values, so it has to be put together again
    // for a new theme.
    const AppTheme& theme = AppTheme::of(this);
    // Border and padding add up to 5 pixels in both states, 1 + 4 without the keyboard and 2 + 3
    // with it, so the text does not move when the field takes focus.
    paste_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 9px; padding: 4px; "
                                         "selection-background-color: %4; selection-color: %5; }"
                                         "QPlainTextEdit:focus { border: 2px solid %4; padding: 3px; }")
                              .arg(theme.scheme().surface.name(QColor::HexArgb), theme.scheme().onSurface.name(QColor::HexArgb),
                                   theme.scheme().outline.name(QColor::HexArgb), theme.scheme().primary.name(QColor::HexArgb),
                                   theme.scheme().onPrimary.name(QColor::HexArgb)));
    ledgerBox_->setPlaceholderText(l.text("Select a ledger first", "اختر حساباً أولاً"));
    pasteHint_->setText(l.text("One transaction per line: date, description, amount (comma or tab separated). A CSV or Excel file with a "
                               "header row is read by column name instead.",
                               "معاملة واحدة في كل سطر: التاريخ، الوصف، المبلغ (مفصولة بفاصلة أو مسافة جدولة). أما ملف CSV أو Excel الذي "
                               "يحتوي صف عناوين فتُقرأ أعمدته بأسمائها."));
    // Below this line ledgers, groups and at least one currency are there. refreshHistory and
    // rebuildLedgerPane count on it when they use the base currency without a check.
    if (notice) return;
    refreshToolbar();
    refreshHistory();
    refreshSummary();
    refreshResultBar();
    rebuildCards();
    rebuildLedgerPane();
}

void BankReconciliationScreen::refreshToolbar() {
    const AppLocalizations& l = AppLocalizations::require(this);
    ledgerLabel_->setText(l.text("Ledger (Bank/Cash)", "الحساب (بنك/نقد)"));
    noLedgers_->setText(l.text("No ledgers exist in this company yet. Create a bank or cash ledger first — there is nothing to reconcile a "
                               "statement against.",
                               "لا توجد حسابات في هذه الشركة بعد. أنشئ حسابًا بنكيًا أو نقديًا أولًا — إذ لا يوجد ما تُطابَق عليه أسطر كشف "
                               "الحساب."));
    const bool hasLedgers = !offered_.empty();
    ledgerField_->setVisible(hasLedgers);
    noLedgers_->setVisible(!hasLedgers);
    {
        // clear, addItem and setCurrentIndex all change the index. Unblocked, those signals would
        // reach chooseLedger, which drops the result and starts another refreshAll.
        const QSignalBlocker quiet(ledgerBox_);
        // The box is filled again only if the number of ledgers, a name or an id differs, so an
        // unchanged list is left alone, however often refreshAll runs.
        bool same = ledgerBox_->count() == int(offered_.size());
        int chosenIndex = -1;
        for (std::size_t i = 0; i < offered_.size(); ++i) {
            if (same && (ledgerBox_->itemText(int(i)) != offered_[i].name || ledgerBox_->itemData(int(i)).toLongLong() != offered_[i].id)) {
                same = false;
            }
            // An unset chosenLedger_ equals no id. The index then stays at -1, which shows the
            // placeholder, and so it does when the chosen ledger is no longer offered.
            if (offered_[i].id == chosenLedger_) chosenIndex = int(i);
        }
        if (!same) {
            ledgerBox_->clear();
            for (const Ledger& ledger : offered_) ledgerBox_->addItem(ledger.name, QVariant::fromValue(ledger.id));
        }
        if (ledgerBox_->currentIndex() != chosenIndex) ledgerBox_->setCurrentIndex(chosenIndex);
    }
    import_->setText(l.text("Import CSV or Excel…", "استيراد CSV أو Excel…"));
    import_->setEnabled(!reading_);
    run_->setText(matching_ ? l.text("Matching…", "جارٍ المطابقة…") : l.text("Run Reconciliation", "تشغيل المطابقة"));
    run_->setEnabled(!matching_ && !reading_);
    history_->setText(historyShown_ ? l.text("Hide history", "إخفاء السجل") : l.text("Decision history", "سجل القرارات"));
    history_->setEnabled(chosenLedger_.has_value());
    history_->setToolTip(chosenLedger_ ? QString() : l.text("Select a ledger first", "اختر حساباً أولاً"));
}

// Fills the history panel from decisions_. Called by refreshAll, and directly by the history watch
// when rows or an error arrive. historyTexts_ follows the rows as plain text and is emptied along
// with them.
void BankReconciliationScreen::refreshHistory() {
    screen_parts::clear(historyRows_);
    historyTexts_.clear();
    const bool shown = historyShown_ && chosenLedger_;
    historyPanel_->setVisible(shown);
    if (!shown) return;
    // For a layout inside another one, parentWidget() is the widget of the outer layout: here the
    // inner widget of the scroll area.
    QWidget* host = historyRows_->parentWidget();
    const AppLocalizations& l = AppLocalizations::require(this);
    if (decisions_.error()) {
        historyRows_->addWidget(new ErrorState(decisions_.error(), host));
        return;
    }
    if (!decisions_.isLoaded()) {
        historyRows_->addWidget(new ProgressRing(host), 0, Qt::AlignCenter);
        return;
    }
    if (decisions_->empty()) {
        const QString none = l.text("No statement lines have been decided for this ledger yet.",
                                    "لم يُتخذ قرار بشأن أي سطر من كشف الحساب لهذا الحساب بعد.");
        auto* label = wrapped(TextStyles::secondary(), host);
        label->setText(none);
        historyRows_->addWidget(label);
        historyTexts_ << none;
        return;
    }
    const std::optional<Currency> currency = baseCurrency();
    for (const ReconciledBankLine& row : *decisions_) {
        auto* line = new QWidget(host);
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(6, 2, 6, 2);
        layout->setSpacing(12);
        const QString date = reconciliation_text::day(row.statementDate.date());
        layout->addWidget(new StyledLabel(date, TextStyles::labelMedium(), line));
        layout->addWidget(new ElidedLabel(row.statementDescription, TextStyles::body(), line), 1);
        const Money amount = intelligence_ui::money(row.statementAmountMinor, *currency);
        layout->addWidget(new FigureText(amount, line, std::nullopt, true, false, kFigureAlignment));
        const bool accepted = row.decision == ReconciliationDecision::accepted;
        const QString decision = accepted ? l.text("Accepted", "مقبول") : l.text("Rejected", "مرفوض");
        auto* status = new StyledLabel(decision, colouredLabel(accepted ? &AppSemanticColors::success : &AppSemanticColors::danger), line);
        // Keeps one width for the shorter and the longer word, as long as both fit in it, so that
        // the amounts before them stand in one column.
        status->setMinimumWidth(70);
        layout->addWidget(status);
        historyRows_->addWidget(line);
        historyTexts_ << date + QStringLiteral(" | ") + row.statementDescription + QStringLiteral(" | ") + amount.format() +
                             QStringLiteral(" | ") + decision;
    }
    // Done after the loop, because the shared width depends on all the figures together.
    FigureText::lineUpIn(historyRows_->parentWidget());
}

// Builds the lines under the toolbar anew: the ring while a file is read, then the error, the
// notice, what was read and what was skipped. summaryTexts_ takes up just the statement's own
// lines; the error and the notice have their own getters.
void BankReconciliationScreen::refreshSummary() {
    screen_parts::clear(summaryRows_);
    summaryTexts_.clear();
    const AppLocalizations& l = AppLocalizations::require(this);
    const auto add = [this](const QString& text, StyledLabel::StylePicker style, const QString& name = {}) {
        auto* label = wrapped(std::move(style), summary_);
        label->setText(text);
        if (!name.isEmpty()) label->setObjectName(name);
        summaryRows_->addWidget(label);
    };
    if (reading_) summaryRows_->addWidget(new ProgressRing(summary_, 18), 0, Qt::AlignLeading);
    if (!error_.isEmpty()) add(error_, TextStyles::danger(), QStringLiteral("error"));
    if (!notice_.isEmpty()) add(notice_, colouredBody(&AppSemanticColors::success), QStringLiteral("notice"));
    // A statement without lines gets no "Read 0 transactions"; its skipped rows below are shown
    // all the same.
    if (statement_ && !statement_->lines.empty()) {
        const QString source = sourceName_ ? *sourceName_ : l.text("Or paste the statement text", "أو الصق نص كشف الحساب");
        const QString read = l.text("Read ", "تمت قراءة ") + QString::number(statement_->lines.size()) +
                             l.text(" transactions from ", " عملية من ") + source;
        add(read, TextStyles::bodyStrong());
        summaryTexts_ << read;
        const QString columns = statement_->headerFound
                                    ? l.text("Columns were read from the file’s header row.", "تمت قراءة الأعمدة من صف العناوين في الملف.")
                                    : l.text("No header row was found, so the columns were worked out from what they hold. Check the first "
                                             "lines against your statement.",
                                             "لا يوجد صف عناوين، فحُدِّدت الأعمدة من محتواها. راجع السطور الأولى على كشف حسابك.");
        add(columns, TextStyles::secondary());
        summaryTexts_ << columns;
        if (statement_->noSignWarning) {
            const QString noSign = l.text(
                "No amount in this file carries a sign, and it has no balance or debit and credit column, so every line was read as "
                "money coming in. If some are withdrawals, mark them with a minus or add a Withdrawal column, and import again.",
                "لا يحمل أي مبلغ في هذا الملف إشارة، وليس فيه رصيد ولا عمود مدين ودائن، فقُرئ كل سطر على أنه مال وارد. إذا كان بعضها "
                "مسحوبات فضع أمامها إشارة سالب أو أضف عمود سحب، ثم استورد مرة أخرى.");
            add(noSign, colouredBody(&AppSemanticColors::warning));
            summaryTexts_ << noSign;
        }
    }
    if (statement_ && !statement_->skippedRows.empty()) {
        const QString skipped = l.isEnglish() ? QString::number(statement_->skippedRows.size()) + QStringLiteral(" rows were skipped")
                                              : QStringLiteral("تم تخطي ") + QString::number(statement_->skippedRows.size()) +
                                                    QStringLiteral(" صفًا");
        add(skipped, colouredBody(&AppSemanticColors::warning));
        summaryTexts_ << skipped;
        // With 20 skipped rows the first 8 reasons are listed under the count of 20; with 3, all
        // 3.
        const std::size_t listed = std::min(statement_->skippedRows.size(), kSkipReasonsListed);
        for (std::size_t i = 0; i < listed; ++i) {
            const QString reason = QStringLiteral("• ") + reconciliation_text::skipReason(l.language(), statement_->skippedRows[i]);
            add(reason, colouredBody(&AppSemanticColors::warning));
            summaryTexts_ << reason;
        }
    }
    // Hidden when empty, because a visible empty widget would still cost the layout's spacing of
    // 12.
    summary_->setVisible(summaryRows_->count() > 0);
}

void BankReconciliationScreen::refreshResultBar() {
    resultBar_->setVisible(result_.has_value());
    if (!result_) return;
    const AppLanguage language = AppLocalizations::require(this).language();
    counts_->setText(reconciliationSummary(language, *result_));
    // The same count labels the button and enables it, so at 0 it stays in view but cannot be
    // pressed.
    const std::size_t sure = undecidedSureMatches().size();
    acceptAll_->setText(acceptAllHighConfidenceLabel(language, sure));
    acceptAll_->setEnabled(sure > 0);
    // The button and the ring swap places: one of them is visible as long as the bar is.
    acceptAll_->setVisible(!acceptingAll_);
    acceptProgress_->setVisible(acceptingAll_);
}

// Builds one card for each match, but only for a result it has not built yet. While version 7 is
// on show, a refresh for a mere notice finds 7 in cardsBuiltFor_ and leaves the cards, with the
// keyboard among them, as they are.
void BankReconciliationScreen::rebuildCards() {
    if (cardsBuiltFor_ == resultVersion_) return;
    // Noted before the early returns below, so that a version without a result counts as dealt
    // with too.
    cardsBuiltFor_ = resultVersion_;
    // The keyboard stays on the same card, and on the same button of it where that is still there.
    int focusedCard = -1;
    QString focusedButton;
    for (int i = 0; i < cards_.size(); ++i) {
        QWidget* focused = focusWidget();
        if (focused && (focused == cards_[i] || cards_[i]->isAncestorOf(focused))) {
            focusedCard = i;
            // When the card itself holds the keyboard and none of its buttons does, the button
            // pressed last tells where to go back to.
            focusedButton = focused == cards_[i] ? cards_[i]->lastPressed() : focused->objectName();
        }
    }
    // The old cards go after the focus has been noted, since their buttons and names go with them.
    screen_parts::clear(cardRows_);
    cards_.clear();
    pasteBox_->setVisible(!result_);
    cardsScroll_->setVisible(result_.has_value());
    if (!result_ || !chosenLedger_) return;
    const std::optional<Currency> currency = baseCurrency();
    if (!currency) return;
    // Each card gets a copy of these actions and may call one after waiting for its own work. The
    // QPointer turns such a call into nothing if the screen is gone by then.
    QPointer<BankReconciliationScreen> self(this);
    MatchCard::Actions actions{
        [self](std::function<void()> done) {
            if (self) self->refreshPreviousDecisions(std::move(done));
        },
        [self](const BankStatementLine& line) {
            if (self) self->quickCreateVoucher(line);
        },
        [self](const QString& text) {
            if (self) self->showMessage(text);
        },
    };
    QWidget* host = cardRows_->parentWidget();
    for (const ReconciliationMatch& match : result_->matches) {
        auto* card = new MatchCard(scope_, match, *currency, *chosenLedger_, previous_, actions, host);
        cardRows_->addWidget(card);
        cards_ << card;
    }
    FigureText::lineUpIn(host);
    if (focusedCard >= 0 && !cards_.isEmpty()) {
        // The card at the same place takes over, or the last one if the list has become shorter:
        // with the fifth card focused and four left, index 4 becomes 3.
        MatchCard* card = cards_[std::min<int>(focusedCard, int(cards_.size()) - 1)];
        QPushButton* same = focusedButton.isEmpty() ? nullptr : card->findChild<QPushButton*>(focusedButton);
        QPushButton* accept = card->acceptButton();
        QPushButton* any = card->findChild<QPushButton*>();
        // Falls back step by step: the button of the same name, the card's accept button, any
        // button on it, and at last the run button, so that the keyboard is not lost with the old
        // cards.
        if (same) {
            same->setFocus();
        } else if (accept) {
            accept->setFocus();
        } else if (any) {
            any->setFocus();
        } else {
            run_->setFocus();
        }
    }
}

// Lists the vouchers on the ledger that no statement line accounts for. With no result, or with
// none left over, one sentence stands in place of the list. Unlike the cards, these rows hold no
// controls, so they are built again at every refresh.
void BankReconciliationScreen::rebuildLedgerPane() {
    screen_parts::clear(ledgerRows_);
    ledgerPaneTexts_.clear();
    const AppLocalizations& l = AppLocalizations::require(this);
    QWidget* host = ledgerRows_->parentWidget();
    const auto sentence = [this, host](const QString& text) {
        auto* label = wrapped(TextStyles::secondary(), host);
        label->setText(text);
        ledgerRows_->addWidget(label);
        ledgerPaneTexts_ << text;
    };
    if (!result_) {
        sentence(l.text("No statement loaded yet.", "لم يتم تحميل كشف حساب بعد."));
        return;
    }
    if (result_->unmatchedCandidates.empty()) {
        sentence(l.text("Every posted voucher on this ledger is accounted for.", "كل مستند مُرحَّل على هذا الحساب مُبرَّر."));
        return;
    }
    sentence(l.text("These have no statement line to record a decision against — post/verify them directly on the ledger instead.",
                    "هذه ليس لها سطر في كشف الحساب لتسجيل قرار بشأنه — رحّلها أو تحقق منها مباشرة على الحساب بدلاً من ذلك."));
    const std::optional<Currency> currency = baseCurrency();
    for (const LedgerCandidate& candidate : result_->unmatchedCandidates) {
        // The number and the date stacked, so that a narrow pane never cuts the number.
        auto* row = new QWidget(host);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(4, 0, 4, 0);
        layout->setSpacing(8);
        // The mark takes the row's height and stands level with the name's first line.
        auto* mark = new LineMark(LineMark::Shape::question, [](const AppTheme& t) { return t.semantic().warning; }, row);
        layout->addWidget(mark);
        auto* names = new QVBoxLayout;
        names->setSpacing(0);
        // The voucher number is isolated so that its digits and hyphens keep their order inside an
        // Arabic sentence.
        const QString name = l.text("Voucher ", "المستند ") + isolatedIn(l.language(), candidate.voucherNumber);
        auto* nameLabel = new StyledLabel(name, TextStyles::body(), row);
        nameLabel->setWordWrap(true);
        names->addWidget(nameLabel);
        mark->standBeside(nameLabel);
        const QString date = reconciliation_text::day(candidate.voucherDate);
        names->addWidget(new StyledLabel(date, TextStyles::labelMedium(), row));
        layout->addLayout(names, 1);
        const Money amount = intelligence_ui::money(candidate.amountMinor, *currency);
        layout->addWidget(new FigureText(amount, row, std::nullopt, true, false, kFigureAlignment), 0, Qt::AlignTop);
        ledgerRows_->addWidget(row);
        ledgerPaneTexts_ << name + QStringLiteral(" | ") + date + QStringLiteral(" | ") + amount.format();
    }
    FigureText::lineUpIn(ledgerRows_->parentWidget());
}

bool BankReconciliationScreen::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) {
        // Gives the new language or theme to what this screen draws itself. The cards are not
        // built again by it, because resultVersion_ has not changed.
        refreshAll();
        // The cards draw themselves again for the new language or theme once this event reaches
        // them too: their amounts are lined up again after that.
        QPointer<QWidget> cards(cardRows_->parentWidget());
        // Queued, so that it runs once the handling of the present event is over. The pointer is
        // checked because the list may be gone by the time it does.
        QMetaObject::invokeMethod(this, [cards] { if (cards) FigureText::lineUpIn(cards); }, Qt::QueuedConnection);
    }
    // Passed on in every case, so that QWidget still does its own handling of the event.
    return QWidget::event(event);
}

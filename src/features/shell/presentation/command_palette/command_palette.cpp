/*
 * Filters the registered commands as the operator types and runs the chosen one; when no command
 * matches, the text is parsed as a question and offered as a single suggestion. Each change of the
 * query goes through refresh(), which recomputes the matches, rebuilds the rows and fits the
 * dialog to them. Enter and clicks end in the same two methods, and both close the palette before
 * they act. Matches are kept as indexes into the registry's command list, so that list must keep
 * its order while a palette is open.
 */
#include "features/shell/presentation/command_palette/command_palette.h"

#include "app/app_context.h"
#include "core/localization/accounting_labels.h"
#include "core/theme/app_theme.h"
#include "core/widgets/keyboard_row.h"
#include "core/widgets/styled_label.h"
#include "data/providers/pending_voucher_narration_controller.h"
#include "features/shell/presentation/command_palette/command_registry.h"
#include "features/shell/presentation/shell_icons.h"
#include "features/shell/presentation/workspace/workspace_controller.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The dim layer over the window while the palette is open.
class Barrier : public QWidget {
public:
    // Lets the mouse through, since it only darkens. It is raised above the window's existing
    // children and shown explicitly, because a child added to a visible parent stays hidden until
    // then.
    explicit Barrier(QWidget* window) : QWidget(window) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(window->rect());
        raise();
        show();
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 138)); }
};

// Builds the content of one row. An absent trailing text or subtitle adds no label at all, so it
// leaves no gap.
QWidget* lineWidget(const QString& title, const std::optional<QString>& trailing, const std::optional<QString>& subtitle,
                    bool withSearchMark, QWidget* parent) {
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(12, 5, 12, 5);
    row->setSpacing(10);
    if (withSearchMark) {
        auto* mark = new QLabel(line);
        mark->setPixmap(shellIcon(ShellIcon::search, AppTheme::of(parent).scheme().primary).pixmap(18, 18));
        row->addWidget(mark);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = new StyledLabel(title, TextStyles::body(), line);
    // Ignoring the title's own width keeps a long label from forcing the row wider than the
    // palette; the title takes what the trailing text leaves.
    titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(titleLabel);
    if (subtitle) texts->addWidget(new StyledLabel(*subtitle, TextStyles::secondary(), line));
    row->addLayout(texts, 1);
    if (trailing) {
        row->addWidget(new StyledLabel(*trailing, [](const AppTheme& t) {
            return t.textTheme().labelSmall.withColor(t.scheme().onSurfaceVariant);
        }, line));
    }
    return line;
}

}  // namespace

CommandPalette::CommandPalette(AppContext& context, CompanyScope& scope, QWidget* host)
    : QDialog(host, Qt::Dialog | Qt::FramelessWindowHint), context_(context), scope_(scope), host_(host) {
    setObjectName(QStringLiteral("commandPalette"));
    // The window is a plain rectangle; without this the corners outside the rounded box of
    // paintEvent() would not be see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    const AppTheme& theme = AppTheme::of(host);
    const AppLocalizations& l = AppLocalizations::require(host);
    // A dialog is a window of its own, and Qt does not pass palette, font or layout direction from
    // a parent to a child window, so all three are taken from the host here.
    setPalette(theme.palette());
    setFont(theme.typography().body.font());
    setLayoutDirection(host->layoutDirection());
    setMaximumSize(kMaxWidth, kMaxHeight);

    auto* layout = new QVBoxLayout(this);
    // One free pixel on each side keeps the children off the outline that paintEvent() draws.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("commandPaletteSearchField"));
    search_->setPlaceholderText(l.text("Type a command…", "اكتب أمرًا…"));
    search_->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; padding: 12px 14px; }"));
    // The query reads in the lines' own size, and starts where typing starts in the palette's
    // direction, whatever its script: a Latin query in an Arabic palette stood at the far left.
    search_->setFont(theme.typography().body.font());
    // Relies on the layout direction set above. AlignAbsolute is needed because Qt otherwise
    // mirrors AlignRight in a right-to-left widget, which would put the text back on the left.
    search_->setAlignment((layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute |
                          Qt::AlignVCenter);
    layout->addWidget(search_);
    auto* divider = new QFrame(this);
    divider->setProperty("divider", true);
    layout->addWidget(divider);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("commandPaletteList"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    list_ = new QWidget(scroll_);
    list_->setAutoFillBackground(false);
    lines_ = new QVBoxLayout(list_);
    // The highlighted line keeps a little room from the palette's sides.
    lines_->setContentsMargins(4, 4, 4, 4);
    lines_->setSpacing(0);
    scroll_->setWidget(list_);
    layout->addWidget(scroll_, 1);

    if (QWidget* window = host->window()) barrier_ = new Barrier(window);
    connect(search_, &QLineEdit::textChanged, this, &CommandPalette::refresh);
    // Fills the list for the empty query, before the first keystroke.
    refresh();
}

CommandPalette::~CommandPalette() {
    // The barrier is a child of the window, not of the palette, so it would stay over the window
    // if it were not removed here.
    if (barrier_) barrier_->deleteLater();
}

// Gives the same lines refresh() shows. A suggestion exists only when no command matched, so the
// two never mix.
QStringList CommandPalette::lineTexts() const {
    QStringList texts;
    const auto& commands = context_.commandRegistry().commands();
    if (suggestion_) return {suggestion_->summary};
    for (int index : shownCommands_) texts << commands[static_cast<std::size_t>(index)].label;
    return texts;
}

void CommandPalette::refresh() {
    const QString query = search_->text();
    const auto& commands = context_.commandRegistry().commands();
    shownCommands_.clear();
    for (std::size_t i = 0; i < commands.size(); ++i) {
        if (commands[i].matches(query)) shownCommands_.push_back(static_cast<int>(i));
    }
    suggestion_.reset();
    // A query of spaces alone gets no suggestion, and neither does one the parser cannot place;
    // the list is then left empty.
    if (shownCommands_.empty() && !query.trimmed().isEmpty()) {
        SemanticQueryResult parsed = SemanticQueryParser::parse(query);
        if (parsed.intent != SemanticIntent::unknown) suggestion_ = std::move(parsed);
    }

    // takeAt() hands over the layout item but does not delete its widget, so both are disposed of
    // here. Rows are hidden at once because deleteLater() waits for the event loop, and old rows
    // would otherwise show among the new ones. The closing stretch has no widget, only an item.
    while (QLayoutItem* old = lines_->takeAt(0)) {
        if (QWidget* w = old->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete old;
    }
    const AppLocalizations& l = AppLocalizations::require(this->parentWidget());
    // Lines answer clicks only: the focus stays in the search field, and there is no cursor.
    // The first line, which Enter runs, is drawn as a focused one.
    const auto addLine = [this](QWidget* content, const QString& name, std::function<void()> run) {
        auto* line = new KeyboardRow(content, std::move(run), false, list_);
        line->setObjectName(name);
        line->setFocusPolicy(Qt::NoFocus);
        // True for the first row only, as the row is not yet in the layout when the count is read.
        // This depends on the layout having been emptied above.
        line->setProperty("current", lines_->count() == 0);
        lines_->addWidget(line);
    };
    if (suggestion_) {
        const bool draft = suggestion_->intent == SemanticIntent::draftVoucher;
        // The question is copied into the callback, so the row does not depend on suggestion_,
        // which the next refresh resets.
        addLine(lineWidget(suggestion_->summary, std::nullopt,
                           draft ? l.text("Draft new voucher", "إنشاء مسودة مستند") : l.text("Search", "بحث"), true, list_),
                QStringLiteral("nlqSuggestionTile"), [this, question = *suggestion_] { runQuestion(question); });
    } else {
        for (int index : shownCommands_) {
            const PaletteCommand& command = commands[static_cast<std::size_t>(index)];
            // Captures the registry index, not the row's position: if only commands 2 and 5 match,
            // the second row runs command 5.
            addLine(lineWidget(command.label, command.shortcut, std::nullopt, false, list_), QStringLiteral("paletteCommand"),
                    [this, index] { invokeCommand(index); });
        }
    }
    // Keeps the rows together at the top when there is height to spare.
    lines_->addStretch();
    // Shrinks to its content, within the largest size.
    int listHeight = 8;
    // The starting 8 is the list's top and bottom margin of 4 each, so five rows of 30 pixels ask
    // for 158. The stretch is skipped, having no widget.
    for (int i = 0; i < lines_->count(); ++i) {
        if (QWidget* w = lines_->itemAt(i)->widget()) listHeight += w->sizeHint().height();
    }
    // A list taller than the room left under the search field keeps this height and scrolls.
    scroll_->setFixedHeight(qMin(listHeight, kMaxHeight - search_->sizeHint().height() - 3));
    adjustSize();
    // Before the first show there is nothing to move; showEvent() places the palette then.
    if (isVisible()) place();
}

// Follows the order in which refresh() fills the list, so Enter runs the row drawn as current.
// With no rows it does nothing and the palette stays open.
void CommandPalette::runFirst() {
    if (!shownCommands_.empty()) {
        invokeCommand(shownCommands_.front());
    } else if (suggestion_) {
        runQuestion(*suggestion_);
    }
}

void CommandPalette::invokeCommand(int index) {
    // The palette closes first; what the command opens then gets the focus.
    const std::function<void()> action = context_.commandRegistry().commands()[static_cast<std::size_t>(index)].action;
    done(QDialog::Accepted);
    if (action) action();
}

// Members can still be used after done(): delete-on-close schedules the deletion for the event
// loop instead of doing it at once. A draft question without a voucher type falls through to the
// search results.
void CommandPalette::runQuestion(const SemanticQueryResult& question) {
    done(QDialog::Accepted);
    if (question.intent == SemanticIntent::draftVoucher && question.voucherType) {
        // Set before the tab opens, so that a screen created by that call can already find the
        // narration.
        if (question.narration) context_.pendingNarration().set(*question.narration);
        const AppLocalizations& l = AppLocalizations::require(host_ ? host_.data() : parentWidget());
        context_.workspace().openNewTab(voucherScreenTitle(l.language(), *question.voucherType),
                                        workspaceTabTypeFor(*question.voucherType));
        return;
    }
    if (host_) showVoucherQueryResults(context_, scope_, host_, question);
}

// Works in global coordinates, since the palette is a window of its own and not positioned inside
// the host.
void CommandPalette::place() {
    QWidget* window = host_ ? host_->window() : nullptr;
    if (!window) return;
    const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
    const int width = qMin(kMaxWidth, area.width() - 32);
    // Has to precede the computation of the top edge, which reads the new height.
    resize(width, sizeHint().height());
    // Centred from side to side, its middle a quarter of the way down.
    const int top = qMax(area.top() + 16, area.top() + area.height() / 4 - height() / 2);
    // With a window 800 high whose top is at 0, a palette of 300 starts at 200 - 150 = 50. One of
    // 400 would start at 0 and is held at 16.
    move(area.left() + (area.width() - width) / 2, top);
}

void CommandPalette::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    place();
    search_->setFocus(Qt::OtherFocusReason);
}

void CommandPalette::keyPressEvent(QKeyEvent* event) {
    // Enter belongs to the search field; the dialog's default button would otherwise take it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        runFirst();
        return;
    }
    // Other keys keep the dialog's behaviour, such as Esc closing it.
    QDialog::keyPressEvent(event);
}

void CommandPalette::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppTheme& theme = AppTheme::of(parentWidget());
    QPainterPath box;
    // The half-pixel inset centres the one-pixel outline on whole pixels, so it stays sharp and is
    // not cut off at the edge.
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(box, theme.scheme().surface);
    p.setPen(QPen(theme.scheme().outline, 1));
    p.drawPath(box);
}

// Returns at once, as open() does not wait for the dialog to finish. The palette deletes itself
// after closing, so a caller must not keep the plain pointer beyond that.
CommandPalette* showCommandPalette(AppContext& context, CompanyScope& scope, QWidget* host) {
    auto* palette = new CommandPalette(context, scope, host);
    palette->setAttribute(Qt::WA_DeleteOnClose);
    palette->open();
    return palette;
}

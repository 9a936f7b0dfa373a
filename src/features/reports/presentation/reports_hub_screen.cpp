/*
 * Shows a searchable menu of reports and, above it, a stack of frames for the report opened and
 * whatever is drilled into from there. Static tables describe the sections and reports;
 * rebuildMenu() filters them by the hub's search text and draws quick tiles, section cards and
 * recent reports. A chosen card leads through openReport() to push(), which builds the body and
 * adds a frame; pop() removes the top one and gives the keyboard back. frames_ and stack_ must
 * change together, with the menu as the bottom frame throughout, and refreshHeader() has to follow
 * each change. The e-invoicing card differs: it opens a workspace tab and adds no frame.
 */
#include "features/reports/presentation/reports_hub_screen.h"

#include "app/app_context.h"
#include "core/theme/app_theme.h"
#include "core/widgets/keyboard_row.h"
#include "core/widgets/screen_parts.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "features/reports/presentation/balance_sheet_view.h"
#include "features/reports/presentation/cash_bank_summary_view.h"
#include "features/reports/presentation/consolidated_summary_view.h"
#include "features/reports/presentation/cost_centre_summary_view.h"
#include "features/reports/presentation/hub_report_bodies.h"
#include "features/reports/presentation/profit_and_loss_view.h"
#include "features/reports/presentation/ratio_analysis_view.h"
#include "features/reports/presentation/report_hub_search_query.h"
#include "features/reports/presentation/trial_balance_view.h"
#include "features/shell/presentation/workspace/workspace_controller.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLayout>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Ties a report to its section. The order on screen comes from sections(), not from the order of
// these values.
enum class Section { financialStatements, receivablesPayables, operations, statutory };

// The texts are UTF-8 literals, so they have to be read with QString::fromUtf8 before they are
// shown.
struct SectionInfo {
    Section section;
    const char* english;
    const char* arabic;
    QRgb accent;
};

// The list is built once and lives until the program ends, so rebuildMenu() can keep plain
// pointers to its elements.
const std::vector<SectionInfo>& sections() {
    static const std::vector<SectionInfo> list{
        {Section::financialStatements, "Financial Statements", "البيانات المالية", 0xFF3B6EA5},
        {Section::receivablesPayables, "Receivables & Payables", "الذمم المدينة والدائنة", 0xFF4F7A52},
        {Section::operations, "Inventory & Operations", "المخزون والعمليات", 0xFFB06A3C},
        {Section::statutory, "Statutory — Saudi", "الالتزامات النظامية — السعودية", 0xFF2F8F83},
    };
    return list;
}

QRgb accentOf(Section section) {
    for (const SectionInfo& info : sections()) {
        if (info.section == section) return info.accent;
    }
    // Reached only if a section has no entry in sections(); the fallback equals the accent of the
    // financial statements.
    return 0xFF3B6EA5;
}

// `id` is the key that joins the parts of the hub: entryFor() and reportBody() compare it,
// recents_ stores it, and the object names of the tiles are made from it. It is read as Latin-1,
// unlike the titles and the icon, which are UTF-8.
struct ReportEntry {
    const char* id;
    const char* english;
    const char* arabic;
    const char* icon;
    Section section;
};

// Every report of the hub, in the order of the cards within each section.
const std::vector<ReportEntry>& catalogue() {
    // A new entry also needs its own branch in reportBody(), which otherwise answers with the VAT
    // return. The list is static, so pointers to its entries, such as the one held by a frame's
    // title, stay valid.
    static const std::vector<ReportEntry> list{
        {"trialBalance", "Trial Balance", "ميزان المراجعة", "⚖", Section::financialStatements},
        {"profitAndLoss", "Profit & Loss", "الأرباح والخسائر", "↗", Section::financialStatements},
        {"balanceSheet", "Balance Sheet", "الميزانية العمومية", "⌂", Section::financialStatements},
        {"consolidatedSummary", "Consolidated summary", "الملخص الموحد", "⋔", Section::financialStatements},
        {"dayBook", "Day Book", "دفتر اليومية", "▤", Section::financialStatements},
        {"outstandingBills", "Outstanding Receivables / Payables", "الذمم المدينة والدائنة القائمة", "❞", Section::receivablesPayables},
        {"voucherRegister", "Sales / Purchase Register", "سجل المبيعات والمشتريات", "≣", Section::receivablesPayables},
        {"ordersDeliveryNotes", "Orders & Delivery Notes", "الأوامر وإذون التسليم", "⇄", Section::receivablesPayables},
        {"stockSummary", "Stock Summary", "ملخص المخزون", "▣", Section::operations},
        {"stockAgeing", "Stock Ageing", "أعمار المخزون", "⌛", Section::operations},
        {"batchExpiry", "Batch & Expiry", "الدفعات وتواريخ الصلاحية", "⊘", Section::operations},
        {"costCentreSummary", "Cost Centre Summary", "ملخص مراكز التكلفة", "◔", Section::operations},
        {"cashBankSummary", "Cash & Bank Summary", "ملخص النقد والبنك", "◫", Section::operations},
        {"ratioAnalysis", "Ratio Analysis", "تحليل النسب", "∑", Section::operations},
        {"vatReturn", "VAT Return", "إقرار ضريبة القيمة المضافة", "▦", Section::statutory},
    };
    return list;
}

// Each id here must exist in catalogue(): rebuildMenu() dereferences what entryFor() finds for it
// without a check.
const char* const kQuickIds[] = {"trialBalance", "profitAndLoss", "balanceSheet", "dayBook"};
// Kept out of catalogue(), so entryFor() gives null for it. The menu draws its card separately,
// and the recent list recognises it by that null.
const QString kZatcaId = QStringLiteral("zatca");
constexpr QRgb kZatcaAccent = 0xFF2F8F83;

// Null for an id that is not in the catalogue, which includes kZatcaId.
const ReportEntry* entryFor(const QString& id) {
    for (const ReportEntry& entry : catalogue()) {
        if (id == QLatin1String(entry.id)) return &entry;
    }
    return nullptr;
}

QString titleOf(const AppLocalizations& l, const ReportEntry& entry) {
    return l.text(QString::fromUtf8(entry.english), QString::fromUtf8(entry.arabic));
}

QString zatcaTitle(const AppLocalizations& l) {
    return l.text(QStringLiteral("e-Invoicing (ZATCA)"), QStringLiteral("الفوترة الإلكترونية (زاتكا)"));
}

// Items in lines that wrap, 8 px apart, running from the reading side.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    // A layout has to delete the items it still holds. takeAt(0) gives null once the list is
    // empty, which ends the loop; the widgets themselves belong to their parent and are not
    // deleted here.
    ~FlowLayout() override {
        while (QLayoutItem* item = takeAt(0)) delete item;
    }
    void addItem(QLayoutItem* item) override { items_.append(item); }
    int count() const override { return items_.size(); }
    // Qt walks a layout by raising the index until it gets null, so an index out of range must be
    // answered and not asserted on; value() does that.
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override { return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr; }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    // Runs the same arrangement without moving anything, so the height promised for a width
    // matches what setGeometry() later uses.
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }
    QSize sizeHint() const override { return minimumSize(); }
    // The widest and the tallest item taken together, so the layout may shrink until one item
    // stands on each line. The height for several lines comes from heightForWidth().
    QSize minimumSize() const override {
        QSize size;
        for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
        return size;
    }

private:
    static constexpr int kGap = 8;
    // Fills lines from left to right and returns the height used; items are moved only when
    // `place` is set. In a width of 500, three items of 220 by 52 start at x 0, 228 and 456; the
    // third would end at 676, so it wraps to x 0, y 60, and the height is 112.
    int arrange(const QRect& rect, bool place) const {
        const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
        int x = rect.x(), y = rect.y(), lineHeight = 0;
        for (QLayoutItem* item : items_) {
            const QSize hint = item->sizeHint();
            // right() is the last pixel inside the rectangle, hence the + 1. A lineHeight of 0
            // means that the line is still empty: an item wider than the whole rectangle then
            // stays on it instead of leaving a blank line above.
            if (x + hint.width() > rect.right() + 1 && lineHeight > 0) {
                x = rect.x();
                y += lineHeight + kGap;
                lineHeight = 0;
            }
            if (place) {
                QRect box(QPoint(x, y), hint);
                // Mirrors the finished box within the rectangle, so the wrapping is the same in
                // both directions. In a rectangle from 0 to 499, a box from 0 to 219 moves to 280
                // and ends at 499.
                if (rtl) box.moveLeft(rect.x() + rect.right() - box.right());
                item->setGeometry(box);
            }
            x += hint.width() + kGap;
            lineHeight = std::max(lineHeight, hint.height());
        }
        // A gap is added to y only on wrapping, so none is counted below the last line.
        return y + lineHeight - rect.y();
    }
    QList<QLayoutItem*> items_;
};

StyledLabel::StylePicker sectionStyle() {
    return [](const AppTheme& t) {
        TextStyle s = t.textTheme().labelSmall;
        s.letterSpacing = 0.8;
        return s;
    };
}

// A glyph in the entry's accent colour; with `boxed`, centred in a 36 px square tinted with it.
QWidget* iconOf(const char* glyph, QRgb accent, bool boxed, QWidget* parent) {
    auto* icon = new StyledLabel(QString::fromUtf8(glyph), [accent](const AppTheme& t) {
        TextStyle s = t.typography().body;
        s.size = 18;
        return s.withColor(QColor::fromRgba(accent));
    }, parent);
    icon->setAlignment(Qt::AlignCenter);
    if (!boxed) return icon;
    icon->setFixedSize(36, 36);
    QColor tint = QColor::fromRgba(accent);
    tint.setAlphaF(0.12);
    // HexArgb writes the alpha into the colour; the default form of name() drops it and would give
    // a solid square.
    icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;").arg(tint.name(QColor::HexArgb)));
    return icon;
}

// The name must be unique within the menu, since pop() looks up the control to focus by it. The
// prefixes "quick-", "card-" and "recent-" keep apart the tiles of one report that appears in
// several places.
KeyboardRow* tile(QWidget* content, const QString& name, std::function<void()> open, QWidget* parent) {
    auto* row = new KeyboardRow(content, std::move(open), false, parent);
    row->setObjectName(name);
    return row;
}

}  // namespace

// The order matters towards the end: the menu's layout and its frame must exist before
// rebuildMenu() and refreshHeader() run, as the first fills menuLayout_ and the second reads the
// last frame.
ReportsHubScreen::ReportsHubScreen(AppContext& context, CompanyScope& scope, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope) {
    setObjectName(QStringLiteral("reportsHub"));
    // The hub holds the keyboard itself where its frame has none to take it (Escape goes back from
    // there), but is never a Tab stop: it has no look of its own to show the focus by.
    setFocusPolicy(Qt::ClickFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    header_ = new QWidget(this);
    auto* headerLayout = new QHBoxLayout(header_);
    headerLayout->setContentsMargins(16, 12, 24, 4);
    back_ = new QToolButton(header_);
    back_->setObjectName(QStringLiteral("back"));
    back_->setAutoRaise(true);
    back_->setFocusPolicy(Qt::TabFocus);
    headerLayout->addWidget(back_);
    title_ = new StyledLabel([](const AppTheme& t) { return t.textTheme().titleLarge; }, header_);
    title_->setObjectName(QStringLiteral("frameTitle"));
    headerLayout->addWidget(title_, 1);
    layout->addWidget(header_);
    connect(back_, &QToolButton::clicked, this, [this] { pop(); });

    stack_ = new QStackedWidget(this);
    layout->addWidget(stack_, 1);

    auto* menuArea = new QScrollArea(stack_);
    menuArea->setObjectName(QStringLiteral("reportsMenu"));
    menuArea->setFrameShape(QFrame::NoFrame);
    menuArea->setFocusPolicy(Qt::NoFocus);
    // The column takes the width of the viewport, which is what makes the cards wrap when the
    // window narrows; with horizontal scrolling off, there is no other way to reach what does not
    // fit.
    menuArea->setWidgetResizable(true);
    menuArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    menuArea->viewport()->setAutoFillBackground(false);
    auto* column = new QWidget(menuArea);
    column->setAutoFillBackground(false);
    menuLayout_ = new QVBoxLayout(column);
    menuLayout_->setContentsMargins(24, 20, 24, 24);
    menuArea->setWidget(column);
    // Lets eventFilter() see the menu area's resizes, which decide where the side column stands.
    menuArea->installEventFilter(this);
    menu_ = menuArea;
    stack_->addWidget(menu_);
    // The bottom frame, which pop() leaves in place, so frames_.back() is valid from here on.
    // Titles are stored as functions so that they can be asked for again after a change of
    // language.
    frames_.push_back({[](const AppLocalizations& l) { return l.text(QStringLiteral("Reports"), QStringLiteral("التقارير")); }, menu_, {}});

    // Escape passes up from whatever holds the focus inside the hub and goes back one frame; at
    // the menu it is taken and does nothing, so it never reaches the shell from in here.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { pop(); });

    connect(&context_.reportHubSearch(), &ReportHubSearchQuery::changed, this, [this] { onQueryChanged(); });
    rebuildMenu();
    refreshHeader();
}

ReportsHubScreen::~ReportsHubScreen() = default;

// Builds the title anew at each call, in the language now in force.
QString ReportsHubScreen::frameTitle() const { return frames_.back().title(AppLocalizations::require(this)); }

QWidget* ReportsHubScreen::topBody() const { return frames_.back().body; }

// Builds a body with stack_ as its parent, puts it on top and remembers where the keyboard was. A
// caller passes `focusBeforeName` when the control that opened the frame will be replaced
// meanwhile, as openReport() does; with an empty name the control focused now is taken.
void ReportsHubScreen::push(TitleBuilder title, BodyBuilder body, QString focusBeforeName) {
    // The control named by the caller held the keyboard before; otherwise the one holding it now.
    QWidget* before = focusBeforeName.isEmpty() ? QApplication::focusWidget() : nullptr;
    // Focus outside the hub is not remembered, so going back does not move the keyboard out of it.
    if (before && !isAncestorOf(before)) before = nullptr;
    // The name is kept beside the pointer as a second way back, for when that very control can no
    // longer be shown.
    if (before) focusBeforeName = before->objectName();
    // Runs after the focus was read, because the new body may take the keyboard while it is being
    // built.
    QWidget* widget = body(stack_);
    frames_.push_back({std::move(title), widget, before, std::move(focusBeforeName)});
    stack_->addWidget(widget);
    stack_->setCurrentWidget(widget);
    refreshHeader();
    // The body keeps the focus it chose for itself; otherwise the hub holds it, so Escape still works.
    if (!widget->isAncestorOf(QApplication::focusWidget())) setFocus(Qt::OtherFocusReason);
}

// Goes back one frame; at the menu it does nothing.
void ReportsHubScreen::pop() {
    if (frames_.size() <= 1) return;
    // A copy, because pop_back() destroys the frame while its body and focus details are still
    // needed below.
    Frame top = frames_.back();
    frames_.pop_back();
    // The frame below is made current before the top one is removed, so that the stack does not
    // choose a page by itself.
    stack_->setCurrentWidget(frames_.back().body);
    stack_->removeWidget(top.body);
    // removeWidget() leaves the body a child of the stack, so it is hidden at once. Deleting it
    // later lets an event that is still running inside it finish first.
    top.body->hide();
    top.body->deleteLater();
    refreshHeader();
    // Tries the remembered control, then a control of the remembered name in the frame now shown,
    // and at last the hub itself, so that Escape keeps working.
    if (top.focusBefore && top.focusBefore->isVisible()) {
        top.focusBefore->setFocus(Qt::OtherFocusReason);
    } else if (!screen_parts::focusShownChild(frames_.back().body, top.focusBeforeName)) {
        setFocus(Qt::OtherFocusReason);
    }
}

// Moves `id` to the front without ever listing it twice: with a, b, c in the list, remembering c
// gives c, a, b. Beyond kMaxRecents the oldest drop out. The menu is rebuilt at once, which
// replaces the tile that was just pressed.
void ReportsHubScreen::remember(const QString& id) {
    recents_.removeAll(id);
    recents_.prepend(id);
    while (recents_.size() > kMaxRecents) recents_.removeLast();
    rebuildMenu();
}

// Opens a catalogue report as a new frame; an unknown id is ignored and does not enter the recent
// list.
void ReportsHubScreen::openReport(const QString& id) {
    const ReportEntry* entry = entryFor(id);
    if (!entry) return;
    // The menu is rebuilt to list the report among the recent ones: the card that opened it is
    // found again by its name on the way back.
    const QWidget* opener = QApplication::focusWidget();
    // Must be read before remember(), which hides the old menu and with it the focused card. The
    // name stays empty if the focus was outside the hub.
    const QString openerName = opener && isAncestorOf(opener) ? opener->objectName() : QString();
    remember(id);
    // The title holds a pointer into the static catalogue and the body a copy of the id, so
    // neither depends on the card that was pressed.
    push([entry](const AppLocalizations& l) { return titleOf(l, *entry); }, [this, id](QWidget* parent) { return reportBody(id, parent); },
         openerName);
}

// Counts as recently viewed like a report, but opens in a workspace tab, so the hub's own frames
// stay as they are.
void ReportsHubScreen::openZatca() {
    remember(kZatcaId);
    context_.workspace().openNewTab(zatcaTitle(AppLocalizations::require(this)), WorkspaceTabType::zatcaInvoicing);
}

// Adds a frame above the report, whose vouchers can add one more: menu, report, ledger and voucher
// make four frames, and each pop() goes back by one. The ledger's name is copied, and only the
// words after it follow the language.
void ReportsHubScreen::drillToLedger(std::int64_t ledgerId, const QString& ledgerName) {
    push([ledgerName](const AppLocalizations& l) { return ledgerName + l.text(QStringLiteral(" — Vouchers"), QStringLiteral(" — المستندات")); },
         [this, ledgerId](QWidget* parent) {
             return makeLedgerVoucherListBody(context_, scope_, ledgerId, [this](std::int64_t id) { drillToVoucher(id); }, parent);
         });
}

void ReportsHubScreen::drillToVoucher(std::int64_t voucherId) {
    push([](const AppLocalizations& l) { return l.text(QStringLiteral("Voucher"), QStringLiteral("مستند")); },
         [this, voucherId](QWidget* parent) { return makeVoucherDetailBody(context_, scope_, voucherId, parent); });
}

// The title comes ready from the browser, so it stays as given when the language changes.
void ReportsHubScreen::drillToReferenceVoucher(std::int64_t voucherId, const QString& title) {
    push([title](const AppLocalizations&) { return title; },
         [this, voucherId](QWidget* parent) { return makeReferenceVoucherDetailBody(context_, scope_, voucherId, parent); });
}

// Maps a catalogue id to its view. Ids arrive here already checked by openReport(); the last line
// serves "vatReturn" and whatever has no branch above it.
QWidget* ReportsHubScreen::reportBody(const QString& id, QWidget* parent) {
    // These hold `this`, which outlives the views they are given to: push() makes the views
    // children of the hub's own stack.
    const auto toLedger = [this](std::int64_t ledgerId, const QString& name) { drillToLedger(ledgerId, name); };
    const auto toVoucher = [this](std::int64_t voucherId) { drillToVoucher(voucherId); };
    if (id == QLatin1String("trialBalance")) return new TrialBalanceView(context_, scope_, toLedger, parent);
    if (id == QLatin1String("profitAndLoss")) return new ProfitAndLossView(context_, scope_, toLedger, parent);
    if (id == QLatin1String("balanceSheet")) return new BalanceSheetView(context_, scope_, toLedger, parent);
    if (id == QLatin1String("consolidatedSummary")) return new ConsolidatedSummaryView(context_, scope_, parent);
    if (id == QLatin1String("dayBook")) return makeDayBookBody(context_, scope_, toVoucher, parent);
    if (id == QLatin1String("outstandingBills")) {
        return makeOutstandingBillsBody(context_, scope_, [toLedger](std::int64_t ledgerId, QString name) { toLedger(ledgerId, name); }, parent);
    }
    if (id == QLatin1String("voucherRegister")) return makeVoucherRegisterBody(context_, scope_, toVoucher, parent);
    if (id == QLatin1String("ordersDeliveryNotes")) {
        return makeReferenceVoucherBrowserBody(context_, scope_,
                                               [this](std::int64_t voucherId, QString title) { drillToReferenceVoucher(voucherId, title); },
                                               parent);
    }
    if (id == QLatin1String("stockSummary")) return makeStockSummaryBody(context_, scope_, parent);
    if (id == QLatin1String("stockAgeing")) return makeStockAgeingBody(context_, scope_, parent);
    if (id == QLatin1String("batchExpiry")) return makeBatchExpiryBody(context_, scope_, parent);
    if (id == QLatin1String("costCentreSummary")) return new CostCentreSummaryView(context_, scope_, parent);
    if (id == QLatin1String("cashBankSummary")) return new CashBankSummaryView(context_, scope_, parent);
    if (id == QLatin1String("ratioAnalysis")) return new RatioAnalysisView(context_, scope_, parent);
    return makeVatReturnBody(context_, scope_, toVoucher, parent);
}

void ReportsHubScreen::onQueryChanged() {
    // A search from the top bar while a report is open goes straight back to the filtered menu.
    if (!context_.reportHubSearch().text().trimmed().isEmpty()) {
        while (frames_.size() > 1) pop();
    }
    // Runs for an emptied search too. An open report then stays in front, while the menu behind it
    // shows its full list again on the way back.
    rebuildMenu();
}

// Call after a change of frames_, language or theme. The header is hidden at the menu, which has a
// headline of its own.
void ReportsHubScreen::refreshHeader() {
    const AppLocalizations& l = AppLocalizations::require(this);
    header_->setVisible(frames_.size() > 1);
    title_->setText(frameTitle());
    // Back points towards the side where reading starts, so the arrow turns with the layout
    // direction.
    back_->setText(layoutDirection() == Qt::RightToLeft ? QStringLiteral("→") : QStringLiteral("←"));
    back_->setStyleSheet(QStringLiteral("QToolButton { font-size: 18px; color: %1; padding: 2px 6px; }")
                             .arg(AppTheme::of(this).scheme().onSurface.name()));
    back_->setToolTip(l.text(QStringLiteral("Back (Esc)"), QStringLiteral("رجوع (Esc)")));
}

// Draws the whole menu anew from the search text, the language, the theme and recents_; nothing is
// updated in place, so widgets from an earlier run must not be relied on afterwards.
void ReportsHubScreen::rebuildMenu() {
    const AppLocalizations& l = AppLocalizations::require(this);
    if (menuContent_) {
        menuContent_->hide();
        // Often runs from a click on a tile inside this very content. Deleting it later keeps the
        // tile, and the id held by its action, alive until that click has been handled.
        menuContent_->deleteLater();
    }
    QWidget* column = menuLayout_->parentWidget();
    menuContent_ = new QWidget(column);
    menuLayout_->addWidget(menuContent_);
    auto* layout = new QVBoxLayout(menuContent_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Emptied here and filled along with the widgets below, so that it describes exactly what this
    // run draws.
    menuState_ = MenuState();

    // The text as typed is kept for the message; only the lowered copy is compared.
    const QString typed = context_.reportHubSearch().text().trimmed();
    const QString q = typed.toLower();
    // Looks for the query anywhere in the title in the current language, ignoring case; an empty
    // query matches all. In English, "bal" leaves Trial Balance and Balance Sheet, both as quick
    // tiles and as cards.
    const auto matches = [&q](const QString& title) { return q.isEmpty() || title.toLower().contains(q); };

    auto* headline = new StyledLabel(l.text(QStringLiteral("Reports"), QStringLiteral("التقارير")),
                                     [](const AppTheme& t) { return t.textTheme().headlineSmall; }, menuContent_);
    layout->addWidget(headline);

    // The quick tiles.
    std::vector<const ReportEntry*> quick;
    for (const char* id : kQuickIds) {
        const ReportEntry* entry = entryFor(QString::fromLatin1(id));
        if (matches(titleOf(l, *entry))) quick.push_back(entry);
    }
    // The sections' cards.
    std::vector<std::pair<const SectionInfo*, std::vector<const ReportEntry*>>> shown;
    // Not part of the catalogue, so the loop over the entries below cannot find it.
    const bool zatcaMatches = matches(zatcaTitle(l));
    for (const SectionInfo& info : sections()) {
        std::vector<const ReportEntry*> cards;
        for (const ReportEntry& entry : catalogue()) {
            if (entry.section == info.section && matches(titleOf(l, entry))) cards.push_back(&entry);
        }
        // A section without matching cards is left out, except the statutory one when the
        // e-invoicing title matches: "zatca" finds no catalogue entry in English, yet its section
        // must appear to hold that card.
        if (!cards.empty() || (info.section == Section::statutory && zatcaMatches)) shown.emplace_back(&info, std::move(cards));
    }

    if (quick.empty() && shown.empty()) {
        menuState_.noMatch = l.text(QStringLiteral("No report name contains \"%1\".").arg(typed),
                                    QStringLiteral("لا يوجد تقرير يحتوي اسمه على «%1».").arg(typed));
        auto* none = new StyledLabel(menuState_.noMatch, TextStyles::secondary(), menuContent_);
        none->setObjectName(QStringLiteral("noMatch"));
        none->setWordWrap(true);
        layout->addWidget(none);
    }
    if (!quick.empty()) {
        layout->addWidget(new StyledLabel(l.text(QStringLiteral("Quick reports"), QStringLiteral("تقارير سريعة")), TextStyles::labelSmall(),
                                          menuContent_));
        auto* tiles = new QWidget(menuContent_);
        auto* flow = new FlowLayout(tiles);
        for (const ReportEntry* entry : quick) {
            auto* content = new QWidget(tiles);
            auto* row = new QHBoxLayout(content);
            row->setContentsMargins(10, 6, 12, 6);
            row->setSpacing(8);
            row->addWidget(iconOf(entry->icon, accentOf(entry->section), false, content));
            row->addWidget(new StyledLabel(titleOf(l, *entry), TextStyles::bodyStrong(), content));
            const QString id = QString::fromLatin1(entry->id);
            auto* card = tile(content, QStringLiteral("quick-") + id, [this, id] { openReport(id); }, tiles);
            card->setProperty("card", true);
            flow->addWidget(card);
            menuState_.quick << titleOf(l, *entry);
        }
        layout->addWidget(tiles);
    }

    // Sections and the side column; placed side by side or one below the other by width.
    auto* split = new QWidget(menuContent_);
    // Kept as a member so that placeSideColumn() can turn it on a later resize; each rebuild
    // points it at the new layout.
    split_ = new QBoxLayout(QBoxLayout::LeftToRight, split);
    split_->setContentsMargins(0, 8, 0, 0);
    split_->setSpacing(24);
    auto* sectionsColumn = new QWidget(split);
    auto* sectionsLayout = new QVBoxLayout(sectionsColumn);
    sectionsLayout->setContentsMargins(0, 0, 0, 0);
    sectionsLayout->setSpacing(8);
    for (const auto& [info, cards] : shown) {
        MenuSection state{l.text(QString::fromUtf8(info->english), QString::fromUtf8(info->arabic)).toUpper(), {}};
        sectionsLayout->addWidget(new StyledLabel(state.title, sectionStyle(), sectionsColumn));
        auto* grid = new QWidget(sectionsColumn);
        auto* flow = new FlowLayout(grid);
        // Captures this pass's grid, flow and state by reference, so it must not be kept beyond
        // the pass. Each call adds the card and notes its title in `state`.
        const auto addCard = [&](const char* glyph, QRgb accent, const QString& title, const QString& name, std::function<void()> open) {
            auto* content = new QWidget(grid);
            // One width for all the cards makes the wrapped lines stand in columns; a long title
            // wraps inside its card instead.
            content->setFixedWidth(220);
            auto* row = new QHBoxLayout(content);
            row->setContentsMargins(8, 8, 8, 8);
            row->setSpacing(10);
            row->addWidget(iconOf(glyph, accent, true, content));
            auto* label = new StyledLabel(title, TextStyles::body(), content);
            label->setWordWrap(true);
            row->addWidget(label, 1);
            flow->addWidget(tile(content, name, std::move(open), grid));
            state.cards << title;
        };
        if (info->section == Section::statutory && zatcaMatches) {
            addCard("⛨", kZatcaAccent, zatcaTitle(l), QStringLiteral("card-zatca"), [this] { openZatca(); });
        }
        for (const ReportEntry* entry : cards) {
            const QString id = QString::fromLatin1(entry->id);
            addCard(entry->icon, info->accent, titleOf(l, *entry), QStringLiteral("card-") + id, [this, id] { openReport(id); });
        }
        sectionsLayout->addWidget(grid);
        sectionsLayout->addSpacing(8);
        // Moved only after the last addCard(), which writes into it.
        menuState_.sections.push_back(std::move(state));
    }
    sectionsLayout->addStretch();

    auto* side = new QWidget(split);
    side->setObjectName(QStringLiteral("sideColumn"));
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->setSpacing(8);
    // Gives an empty bordered box with a vertical layout, which the callers fill through layout().
    // The style names the object, so the border does not spread to the frames and labels inside.
    const auto panel = [side]() {
        auto* box = new QFrame(side);
        box->setObjectName(QStringLiteral("hubPanel"));
        box->setStyleSheet(QStringLiteral("QFrame#hubPanel { border: 1px solid %1; border-radius: 10px; }")
                               .arg(AppTheme::of(side).scheme().outline.name(QColor::HexArgb)));
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(10, 10, 10, 10);
        boxLayout->setSpacing(2);
        return box;
    };
    sideLayout->addWidget(new StyledLabel(l.text(QStringLiteral("RECENTLY VIEWED"), QStringLiteral("شوهد مؤخراً")), sectionStyle(), side));
    QFrame* recentPanel = panel();
    if (recents_.isEmpty()) {
        auto* empty = new StyledLabel(l.text(QStringLiteral("Reports you open will show up here."), QStringLiteral("ستظهر هنا التقارير التي تفتحها.")),
                                      TextStyles::secondary(), recentPanel);
        empty->setWordWrap(true);
        recentPanel->layout()->addWidget(empty);
    }
    for (const QString& id : recents_) {
        // recents_ is filled by openReport(), with catalogue ids only, and by openZatca(); a null
        // entry therefore means the latter.
        const ReportEntry* entry = entryFor(id);
        const QString title = entry ? titleOf(l, *entry) : zatcaTitle(l);
        auto* content = new QWidget(recentPanel);
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(6, 4, 6, 4);
        row->setSpacing(8);
        auto* icon = new StyledLabel(QStringLiteral("⟲"), [](const AppTheme& t) {
            TextStyle s = t.typography().secondary;
            s.size = 15;
            return s;
        }, content);
        row->addWidget(icon);
        auto* label = new StyledLabel(title, TextStyles::body(), content);
        label->setMinimumWidth(0);
        // Ignoring the text's width lets a long title be cut off instead of widening the side
        // column; the tooltip still gives it in full.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        label->setText(title);
        label->setToolTip(title);
        row->addWidget(label, 1);
        recentPanel->layout()->addWidget(tile(content, QStringLiteral("recent-") + id, [this, id] {
            // openReport() would ignore this id, as the catalogue does not have it.
            if (id == kZatcaId) return openZatca();
            openReport(id);
        }, recentPanel));
    }
    sideLayout->addWidget(recentPanel);
    sideLayout->addSpacing(8);
    sideLayout->addWidget(new StyledLabel(l.text(QStringLiteral("SCHEDULED REPORTS"), QStringLiteral("التقارير المجدولة")), sectionStyle(), side));
    QFrame* scheduled = panel();
    auto* note = new StyledLabel(l.text(QStringLiteral("Scheduled reports aren't available yet. Use a report's own PDF, Print or Excel "
                                                       "buttons to produce it now."),
                                        QStringLiteral("الجدولة التلقائية للتقارير غير متاحة بعد. استخدم أزرار PDF أو الطباعة أو إكسل "
                                                       "الخاصة بكل تقرير لإنشائه الآن.")),
                                 TextStyles::secondary(), scheduled);
    note->setWordWrap(true);
    scheduled->layout()->addWidget(note);
    sideLayout->addWidget(scheduled);
    sideLayout->addStretch();

    split_->addWidget(sectionsColumn, 2);
    split_->addWidget(side, 1);
    layout->addWidget(split);
    layout->addStretch();
    // The new layout starts out side by side whatever the width, so it is placed once here without
    // waiting for a resize. Both columns must have been added by now, as they are addressed by
    // index.
    placeSideColumn();
}

// Puts the side column beside the sections from kWideLayout upwards and below them otherwise. What
// counts is the width inside the margins: a menu 1000 px wide offers 1000 - 24 - 24 = 952.
void ReportsHubScreen::placeSideColumn() {
    // The event filter is installed before the first rebuildMenu(), so a resize could come before
    // there is anything to place.
    if (!split_) return;
    const QMargins margins = menuLayout_->contentsMargins();
    const int available = menu_->width() - margins.left() - margins.right();
    const bool wide = available >= kWideLayout;
    menuState_.sideBeside = wide;
    split_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Side by side, the two share the width 2 to 1. One below the other, a stretch would share out
    // the height instead, so it is set to 0.
    split_->setStretch(0, wide ? 2 : 0);
    split_->setStretch(1, wide ? 1 : 0);
}

bool ReportsHubScreen::event(QEvent* event) {
    // The menu's texts and the panel borders are fixed when they are built, so a change of
    // language or theme needs a rebuild; open report bodies are left to handle the change
    // themselves.
    if (event->type() == kUiScopeChangedEvent) {
        rebuildMenu();
        refreshHeader();
    }
    return QWidget::event(event);
}

bool ReportsHubScreen::eventFilter(QObject* watched, QEvent* event) {
    // Only watches: the resize is passed on, and the scroll area still handles it.
    if (watched == menu_ && event->type() == QEvent::Resize) placeSideColumn();
    return QWidget::eventFilter(watched, event);
}

void ReportsHubScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Later showings, such as a return to the hub's tab, leave the focus alone.
    if (shownOnce_) return;
    shownOnce_ = true;
    // The hub takes the keyboard when it first appears, once the shell has placed it.
    QMetaObject::invokeMethod(this, [this] {
        // By the time this queued call runs, the hub may be hidden again or a control inside it
        // may hold the keyboard; in both cases the focus stays where it is.
        if (isVisible() && !isAncestorOf(QApplication::focusWidget())) setFocus(Qt::OtherFocusReason);
    }, Qt::QueuedConnection);
}

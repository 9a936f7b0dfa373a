#include "features/vouchers/presentation/voucher_entry_screen.h"

#include "app/app_context.h"
#include "core/errors/friendly_error_message.h"
#include "core/localization/accounting_labels.h"
#include "core/money/money.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_messenger.h"
#include "core/widgets/choice_box.h"
#include "core/widgets/date_field.h"
#include "core/widgets/drop_down_chevron.h"
#include "core/widgets/error_state.h"
#include "core/widgets/figure_text.h"
#include "core/widgets/form_field.h"
#include "core/widgets/literal_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/db/app_database.h"
#include "data/db/tables/ledger_groups_table.h"
#include "data/hr/employee_repository.h"
#include "data/intelligence/commercial_warnings.h"
#include "data/providers/company_scope.h"
#include "data/providers/pending_voucher_narration_controller.h"
#include "data/repositories/approval_required_exception.h"
#include "data/repositories/bill_repository.h"
#include "data/repositories/cost_centre_repository.h"
#include "data/repositories/currency_repository.h"
#include "data/repositories/inventory_repository.h"
#include "data/repositories/ledger_repository.h"
#include "data/repositories/vat_return/percent_of.h"
#include "data/repositories/voucher_numbering.h"
#include "data/repositories/voucher_repository.h"
#include "features/reports/presentation/cell_columns.h"
#include "features/vouchers/presentation/bill_wise_section.h"
#include "features/vouchers/presentation/ledger_picker.h"
#include "features/vouchers/presentation/stock_rows_section.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {

// The grid's columns, in reading order.
constexpr int kLedgerColumn = 0;
constexpr int kSideColumn = 1;
constexpr int kAmountColumn = 2;
constexpr int kCloseColumn = 3;
constexpr int kCloseWidth = 32;
constexpr int kColumnSpacing = 8;

// A line's ledger: typed into, it offers ledgers in a panel below, so it carries a drop-down's
// chevron at its end, drawn as every drop-down's is, with its text kept clear of it.
class LedgerField : public QLineEdit {
public:
    explicit LedgerField(QWidget* parent) : QLineEdit(parent) { keepTextClearOfChevron(); }

protected:
    void paintEvent(QPaintEvent* event) override {
        QLineEdit::paintEvent(event);
        QPainter painter(this);
        paintDropDownChevron(painter, *this);
    }
    void changeEvent(QEvent* event) override {
        QLineEdit::changeEvent(event);
        if (event->type() == QEvent::LayoutDirectionChange) keepTextClearOfChevron();
    }

private:
    // Past the frame and padding, room for the chevron and a gap before it.
    static constexpr int kChevronRoom = 16;

    void keepTextClearOfChevron() {
        const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
        setTextMargins(rightToLeft ? kChevronRoom : 0, 0, rightToLeft ? 0 : kChevronRoom, 0);
    }
};

// A cell of a line: its fields stand at its top, so a line as tall as its tallest cell (an amount
// with its foreign equivalent under it) keeps its fields on one row.
QWidget* lineCell(QWidget* parent, QLayout* fields) {
    auto* cell = new QWidget(parent);
    auto* layout = new QVBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(fields);
    layout->addStretch();
    return cell;
}

// The totals line: the total nearest the amounts ends by its last digit where the amounts above
// it end, at the amount column's right edge in both directions, since a figure reads left to
// right in Arabic too. The totals reach back over the side column, empty on this line, as far as
// they need; they never stand out past the amounts into the remove buttons' column. The error on
// the line gives way to them first; where even the whole line beside the amounts is too narrow for
// both totals side by side, the credit total goes under the debit total and the line grows a row.
// The error wraps in the room the totals leave, and the line grows as tall as its lines need: a
// refusal is read whole, never cut short.
class TotalsRail : public QWidget {
public:
    TotalsRail(std::shared_ptr<report_view::CellColumns> columns, QWidget* parent)
        : QWidget(parent), columns_(std::move(columns)) {}

    // `group` holds the debit label and total and the credit label and total, which the rail lays
    // out itself.
    void setTotals(QWidget* group, QWidget* debitLabel, QWidget* debitTotal, QWidget* creditLabel, QWidget* creditTotal) {
        group_ = group;
        cells_ = {debitLabel, debitTotal, creditLabel, creditTotal};
        group_->installEventFilter(this);
    }
    void setError(QLabel* error) { error_ = error; }
    // Puts the totals under the amount column as the columns now stand, and the error in the room
    // the totals leave on the line.
    void place() {
        if (!group_) return;
        const std::vector<report_view::CellColumns::Place> places = columns_->place(width());
        if (int(places.size()) <= kAmountColumn) return;
        const report_view::CellColumns::Place amount = places[std::size_t(kAmountColumn)];
        const QRect column = QStyle::visualRect(layoutDirection(), rect(), QRect(amount.x, 0, amount.width, height()));
        const bool isRightToLeft = layoutDirection() == Qt::RightToLeft;
        // The amounts' last digits stand at the column's right edge in either direction.
        const int digitsEnd = std::clamp(column.right() + 1, 0, width());
        // A right-to-left line puts the credit total (both totals, once stacked) at the group's
        // left end: the group starts that total's width before the digits' end and reaches on to
        // the right, but never starts left of the amount column.
        const auto rightToLeftStart = [&](bool stacked) {
            const int total = stacked ? std::max(wide(1), wide(3)) : wide(3);
            return std::max(std::clamp(column.left(), 0, width()), digitsEnd - total);
        };
        const int rowRoom = isRightToLeft ? width() - rightToLeftStart(false) : digitsEnd;
        const bool stacks = inRowWidth() > rowRoom;
        if (stacks != stacks_) {
            stacks_ = stacks;
            updateGeometry();
        }
        const int groupWidth = std::min(stacks_ ? stackedWidth() : inRowWidth(), width());
        const int groupHeight = std::min(height(), totalsHeight());
        // Only a line too narrow for even one total lets the totals pass the amounts' end; they
        // stay whole on the line then.
        const int left = isRightToLeft ? std::min(rightToLeftStart(stacks_), width() - groupWidth) : std::max(0, digitsEnd - groupWidth);
        const QRect group(left, (height() - groupHeight) / 2, groupWidth, groupHeight);
        group_->setGeometry(group);
        placeCells(group.size());
        if (!error_) return;
        // Hardly any room follows the totals (only the remove buttons' column), so the error takes
        // the line's start side up to a gap before them, where the ledger and side columns stand.
        const QRect room = isRightToLeft
                               ? QRect(std::min(width(), group.right() + 1 + kErrorGap), 0, std::max(0, width() - group.right() - 1 - kErrorGap), height())
                               : QRect(0, 0, std::max(0, group.left() - kErrorGap), height());
        error_->setGeometry(room);
        // The line is as tall as the error's wrapped lines at that width.
        const int errorHeight = error_->isHidden() || error_->text().isEmpty() || room.width() <= 0 ? 0 : error_->heightForWidth(room.width());
        if (errorHeight != errorHeight_) {
            errorHeight_ = errorHeight;
            updateGeometry();
        }
    }
    QSize sizeHint() const override {
        const int groupHeight = group_ ? totalsHeight() : 0;
        return {0, std::max(groupHeight, errorHeight_)};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        place();
    }
    bool event(QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) updateGeometry();
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::LayoutDirectionChange) place();
        return QWidget::event(event);
    }
    // A label of the totals changed its text or look: the group has no layout of its own to
    // follow it, so the rail lays the totals out again.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == group_ && event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            place();
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    static constexpr int kErrorGap = 24;
    static constexpr int kLabelGap = 6;   // between a label and its total
    static constexpr int kPairGap = 24;   // between the debit total and the credit label
    static constexpr int kRowGap = 4;     // between the debit and credit rows when they stack

    int wide(int cell) const { return cells_[std::size_t(cell)]->sizeHint().width(); }
    int rowHeight() const {
        int tallest = 0;
        for (const QWidget* cell : cells_) tallest = std::max(tallest, cell->sizeHint().height());
        return tallest;
    }
    int inRowWidth() const { return wide(0) + kLabelGap + wide(1) + kPairGap + wide(2) + kLabelGap + wide(3); }
    // Stacked, the labels share one column and the totals another, so both totals end together.
    int labelsWidth() const { return std::max(wide(0), wide(2)); }
    int stackedWidth() const { return labelsWidth() + kLabelGap + std::max(wide(1), wide(3)); }
    int totalsHeight() const { return stacks_ ? 2 * rowHeight() + kRowGap : rowHeight(); }

    // Lays the labels and totals out in `size`, in reading order, mirrored in a right-to-left line.
    void placeCells(QSize size) {
        const QRect inside(QPoint(0, 0), size);
        const int tall = rowHeight();
        auto put = [&](int cell, QRect logical) {
            cells_[std::size_t(cell)]->setGeometry(QStyle::visualRect(layoutDirection(), inside, logical));
        };
        if (stacks_) {
            const int labels = labelsWidth();
            const int totals = std::max(0, size.width() - labels - kLabelGap);
            for (int row = 0; row < 2; ++row) {
                const int y = row * (tall + kRowGap);
                put(2 * row, QRect(0, y, labels, tall));
                put(2 * row + 1, QRect(labels + kLabelGap, y, totals, tall));
            }
            return;
        }
        int x = 0;
        for (int cell = 0; cell < 4; ++cell) {
            put(cell, QRect(x, 0, wide(cell), tall));
            x += wide(cell) + (cell == 1 ? kPairGap : kLabelGap);
        }
    }

    std::shared_ptr<report_view::CellColumns> columns_;
    QWidget* group_ = nullptr;
    std::array<QWidget*, 4> cells_{};
    QLabel* error_ = nullptr;
    // The height the error's lines need at the width it was last given.
    int errorHeight_ = 0;
    bool stacks_ = false;
};

bool isVatVoucher(VoucherType type) {
    return type == VoucherType::sales || type == VoucherType::purchase || type == VoucherType::creditNote ||
           type == VoucherType::debitNote;
}

// The line's VAT rate by its treatment: none where no VAT applies, zero for the zero-rated kinds,
// else `rate` (the rate taken for the line).
std::optional<double> vatRateFor(std::optional<VatTreatment> treatment, std::optional<double> rate) {
    if (!treatment) return std::nullopt;
    switch (*treatment) {
    case VatTreatment::exempt:
    case VatTreatment::outOfScope: return std::nullopt;
    case VatTreatment::zeroRated:
    case VatTreatment::export_:
    case VatTreatment::citizenHealthOrEducation: return 0.0;
    default: return rate;
    }
}

// The types whose vouchers move stock, and which way: purchases and goods coming back add, sales
// and goods going back take away.
std::optional<int> stockDirection(VoucherType type) {
    switch (type) {
    case VoucherType::purchase:
    case VoucherType::creditNote: return 1;
    case VoucherType::sales:
    case VoucherType::debitNote: return -1;
    default: return std::nullopt;
    }
}

bool producesTax(std::optional<VatTreatment> treatment) {
    return treatment == VatTreatment::standardRated || treatment == VatTreatment::importPaidAtCustoms;
}

// A rate in its shortest form with at least one decimal: 15 is "15.0", 2.5 is "2.5".
QString rateText(double rate) {
    QString text = QString::number(rate, 'g', 12);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
    return text;
}

}  // namespace

struct VoucherEntryScreen::Row {
    QWidget* widget = nullptr;
    QLineEdit* ledger = nullptr;
    QLineEdit* amount = nullptr;
    StyledLabel* hint = nullptr;
    QPushButton* debit = nullptr;
    QPushButton* credit = nullptr;
    QPushButton* close = nullptr;
    StyledLabel* caption = nullptr;
    LedgerPicker* picker = nullptr;
    QVBoxLayout* under = nullptr;
    QFrame* creator = nullptr;

    std::optional<std::int64_t> ledgerId;
    bool isDebit = true;
    std::optional<std::int64_t> currencyId;
    double exchangeRate = 1.0;
    std::optional<VatTreatment> vatTreatment;
    std::optional<double> vatRatePercent;
    std::optional<std::int64_t> costCentreId;
    // The row the tax button made for this one, and whether this row is such a row.
    Row* taxRow = nullptr;
    bool isTaxRow = false;
    ChoiceBox* vat = nullptr;
    FormField* vatBox = nullptr;
    QPushButton* tax = nullptr;
    BillSettlement bills;
    BillWiseSection* billSection = nullptr;
    ChoiceBox* costCentre = nullptr;
    FormField* costCentreBox = nullptr;
    int costCentresShown = -1;
};

VoucherEntryScreen::VoucherEntryScreen(AppContext& context, CompanyScope& scope, VoucherType type, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope), type_(type),
      voucherDate_(QDateTime(context.now().date(), QTime(0, 0))) {
    setObjectName(QStringLiteral("voucherEntryScreen"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(24, 20, 24, 20);
    layout_->setSpacing(10);

    // The voucher's own keys run before the shell's: Ctrl+Enter posts, Alt+C creates a ledger.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &VoucherEntryScreen::requestPost);
    }
    auto* create = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_C), this);
    create->setContext(Qt::WidgetWithChildrenShortcut);
    connect(create, &QShortcut::activated, this, [this] {
        const int index = indexOf(focusWidget());
        if (index >= 0 && rows_[index]->ledger == focusWidget()) openCreator(*rows_[index]);
    });

    if (const std::optional<QString>& pending = context_.pendingNarration().narration()) takenNarration_ = *pending;
    scope_.currencies().watchCurrencies(this, currencies_.onResult([this] { showState(); }),
                                        currencies_.onError([this] { showState(); }));
    scope_.ledgers().watchLedgers(this, ledgers_.onResult([this] {
        refreshLedgerModel();
        showState();
    }),
                                  ledgers_.onError([this] { showState(); }));
    if (isVatVoucher(type_)) {
        scope_.ledgers().watchGroups(this, groups_.onResult([this] {
            if (form_) showState();
        }),
                                     groups_.onError([this] {
                                         if (form_) showState();
                                     }));
    }
    scope_.costCentres().watchAll(this, costCentres_.onResult([this] {
        ++costCentresRevision_;
        for (auto& row : rows_) refreshCostCentrePicker(*row);
    }),
                                  costCentres_.onError([this] {
                                      for (auto& row : rows_) refreshCostCentrePicker(*row);
                                  }));
    if (stockDirection(type_)) {
        scope_.inventory().watchStockItems(this, stockItems_.onResult([this] { refreshStockMasters(); }),
                                           stockItems_.onError([this] { refreshStockMasters(); }));
        scope_.inventory().watchGodowns(this, godowns_.onResult([this] { refreshStockMasters(); }),
                                        godowns_.onError([this] { refreshStockMasters(); }));
    }
    if (type_ == VoucherType::sales || type_ == VoucherType::creditNote) {
        scope_.employees().watchEmployees(this, employees_.onResult([this] { refreshSalesperson(); }),
                                          employees_.onError([this] { refreshSalesperson(); }));
    }
    showState();
}

VoucherEntryScreen::~VoucherEntryScreen() = default;

const Currency& VoucherEntryScreen::baseCurrency() const {
    for (const Currency& currency : *currencies_) {
        if (currency.isBaseCurrency) return currency;
    }
    return currencies_->front();
}

const Ledger* VoucherEntryScreen::ledgerFor(std::optional<std::int64_t> id) const {
    if (!id || !ledgers_.isLoaded()) return nullptr;
    for (const Ledger& ledger : *ledgers_) {
        if (ledger.id == *id) return &ledger;
    }
    return nullptr;
}

void VoucherEntryScreen::showState() {
    if (form_) {
        // A later load failure keeps the form: what is typed is worth more than a fresh list.
        for (auto& row : rows_) refreshRow(*row);
        retotal();
        return;
    }
    if (state_) {
        state_->hide();
        state_->deleteLater();
        state_ = nullptr;
    }
    const AppLocalizations& l = AppLocalizations::require(this);
    if (currencies_.error() || ledgers_.error()) {
        state_ = new ErrorState(currencies_.error() ? currencies_.error() : ledgers_.error(), this);
    } else if (currencies_.isLoaded() && currencies_->empty()) {
        auto* empty = new StyledLabel(l.text("No currencies configured yet", "لم يتم تهيئة أي عملة بعد"), TextStyles::secondary(), this);
        empty->setAlignment(Qt::AlignCenter);
        state_ = empty;
    } else if (!currencies_.isLoaded() || !ledgers_.isLoaded()) {
        state_ = new ProgressRing(this);
    } else {
        buildForm();
        return;
    }
    layout_->addWidget(state_, 1, Qt::AlignCenter);
}

void VoucherEntryScreen::buildForm() {
    form_ = new QWidget(this);
    auto* form = new QVBoxLayout(form_);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(10);

    // The title, the voucher's own fields and the grid's headers stay in place; only the lines
    // (and the stock section after them) scroll, below the headers and above the totals.
    title_ = new StyledLabel(TextStyles::heading(), form_);
    form->addWidget(title_);

    auto* header = new QHBoxLayout;
    number_ = new QLineEdit(form_);
    number_->setObjectName(QStringLiteral("voucherNumber"));
    header->addWidget(new FormField(number_, form_), 2);
    date_ = new DateField(voucherDate_.date(), QStringLiteral("voucherDate"), form_);
    connect(date_, &QDateEdit::dateChanged, this, [this](const QDate& date) { voucherDate_ = QDateTime(date, QTime(0, 0)); });
    header->addWidget(new FormField(date_, form_), 1);
    form->addLayout(header);
    narration_ = new QLineEdit(form_);
    narration_->setObjectName(QStringLiteral("narration"));
    form->addWidget(new FormField(narration_, form_));
    salesperson_ = new ChoiceBox(form_);
    salesperson_->setObjectName(QStringLiteral("salesperson"));
    salespersonField_ = new FormField(salesperson_, form_);
    salespersonField_->hide();
    connect(salesperson_, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        const QVariant id = salesperson_->itemData(index);
        salespersonId_ = id.isValid() ? std::optional<std::int64_t>(id.toLongLong()) : std::nullopt;
    });
    form->addWidget(salespersonField_);

    // The headers, every line and the totals share one set of columns, so each header stands over
    // its column and the totals under the amounts, in both directions and at any width.
    columns_ = std::make_shared<report_view::CellColumns>(kColumnSpacing);
    columns_->declare(kLedgerColumn, 2, 0);
    columns_->declare(kSideColumn, 0, 0);
    columns_->declare(kAmountColumn, 1, 0);
    columns_->declare(kCloseColumn, 0, kCloseWidth);
    auto* band = new QWidget(form_);
    headerBand_ = new QStackedLayout(band);
    headerBand_->setContentsMargins(0, 0, 0, 0);
    columnHeaders_ = new QWidget(band);
    columnHeaders_->setObjectName(QStringLiteral("columnHeaders"));
    auto* headers = new CellColumnsLayout(columnHeaders_, columns_);
    headers->setContentsMargins(0, 0, 0, 0);
    ledgerHeader_ = new StyledLabel(TextStyles::labelMedium(), columnHeaders_);
    sideHeader_ = new StyledLabel(TextStyles::labelMedium(), columnHeaders_);
    amountHeader_ = new StyledLabel(TextStyles::labelMedium(), columnHeaders_);
    // Amounts stand at the right of their column in both languages, and so does their header.
    amountHeader_->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    headers->addCell(ledgerHeader_, 1, false);
    headers->addCell(sideHeader_, 1, true);
    headers->addCell(amountHeader_, 1, false);
    headers->skipColumn();
    headerBand_->addWidget(columnHeaders_);
    // The header gives way while the stock cards fill the list, and the stock section's heading
    // takes its place: the band keeps its room, so the list under it does not grow and shift as it
    // scrolls, and the room is not left empty.
    if (stockDirection(type_)) {
        stockHeading_ = new StyledLabel(TextStyles::labelMedium(), band);
        stockHeading_->setObjectName(QStringLiteral("stockHeading"));
        headerBand_->addWidget(stockHeading_);
    }
    headerBand_->setCurrentWidget(columnHeaders_);
    form->addWidget(band);
    auto* topRule = new QFrame(form_);
    topRule->setProperty("divider", true);
    form->addWidget(topRule);

    // One list scrolls: every line with its bill-wise box or pickers, then the stock section. Nothing
    // inside it scrolls on its own, so a box is read whole by scrolling the list.
    lines_ = new QScrollArea(form_);
    lines_->setObjectName(QStringLiteral("voucherLines"));
    lines_->setFrameShape(QFrame::NoFrame);
    // The lines' fields take Tab, and the list scrolls to each; it is no stop of its own.
    lines_->setFocusPolicy(Qt::NoFocus);
    lines_->setWidgetResizable(true);
    lines_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lines_->viewport()->setAutoFillBackground(false);
    lines_->verticalScrollBar()->installEventFilter(this);
    // The ledger columns' header names the lines' fields, not the stock cards' own: it shows while
    // the top of the list holds lines, and gives way once the stock section reaches the top, where
    // the cards carry their own labels.
    connect(lines_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { followScroll(); });
    connect(lines_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { followScroll(); });
    auto* list = new QWidget(lines_);
    rowsLayout_ = new QVBoxLayout(list);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(6);
    if (stockDirection(type_)) {
        rowsLayout_->addSpacing(16);
        stockRows_ = new StockRowsSection(list);
        rowsLayout_->addWidget(stockRows_);
    }
    rowsLayout_->addStretch();
    lines_->setWidget(list);
    form->addWidget(lines_, 1);
    // The field with the focus stays in sight when it gets the focus and when the list grows
    // around it (a ticked bill adds its amount under the box).
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget*) { followFocus(); });
    list->installEventFilter(this);

    footer_ = new QWidget(form_);
    auto* footer = new QVBoxLayout(footer_);
    footer->setContentsMargins(0, 0, 0, 0);
    footer->setSpacing(10);
    auto* bottomRule = new QFrame(footer_);
    bottomRule->setProperty("divider", true);
    footer->addWidget(bottomRule);
    totalsLine_ = new QWidget(footer_);
    totalsLine_->setObjectName(QStringLiteral("totalsLine"));
    auto* totalsCells = new CellColumnsLayout(totalsLine_, columns_);
    totalsCells->setContentsMargins(0, 0, 0, 0);
    auto* rail = new TotalsRail(columns_, totalsLine_);
    auto* group = new QWidget(rail);
    debitLabel_ = new StyledLabel(TextStyles::bodyStrong(), group);
    // Totals are figures as the program draws them everywhere (a riyal total with the riyal
    // sign), standing at the right of their place in both languages, as the amounts above them do.
    const Qt::Alignment atRight = Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter;
    debitTotal_ = new FigureText(Money(BigInt(0), 2, QString()), group, std::nullopt, false, false, atRight);
    debitTotal_->setObjectName(QStringLiteral("debitTotal"));
    creditLabel_ = new StyledLabel(TextStyles::bodyStrong(), group);
    creditTotal_ = new FigureText(Money(BigInt(0), 2, QString()), group, std::nullopt, false, false, atRight);
    creditTotal_->setObjectName(QStringLiteral("creditTotal"));
    rail->setTotals(group, debitLabel_, debitTotal_, creditLabel_, creditTotal_);
    // Why the voucher cannot post ends the totals line, on the same line as the totals it is
    // often about; it wraps where it is too long, as it often says what to do next.
    error_ = new StyledLabel(QString(), TextStyles::danger(), rail);
    error_->setObjectName(QStringLiteral("error"));
    error_->setWordWrap(true);
    error_->hide();
    rail->setError(error_);
    totalsCells->addCell(rail, kCloseColumn + 1, false);
    footer->addWidget(totalsLine_);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    post_ = new QPushButton(footer_);
    post_->setObjectName(QStringLiteral("post"));
    post_->setAutoDefault(false);
    connect(post_, &QPushButton::clicked, this, &VoucherEntryScreen::requestPost);
    actions->addWidget(post_);
    footer->addLayout(actions);
    form->addWidget(footer_);
    layout_->addWidget(form_, 1);

    resetRows();
    refreshStockMasters();
    if (takenNarration_) narration_->setText(*takenNarration_);
    retranslate();
    suggestNumber();
    QTimer::singleShot(0, this, [this] {
        // The narration handed over by the palette belongs to this voucher only.
        if (takenNarration_) context_.pendingNarration().clear();
        focusLedger(false);
    });
}

void VoucherEntryScreen::retranslate() {
    if (!form_) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    title_->setText(voucherScreenTitle(l.language(), type_));
    static_cast<FormField*>(number_->parentWidget())->setLabel(l.text("Voucher Number", "رقم المستند"));
    static_cast<FormField*>(date_->parentWidget())->setLabel(l.text("Date", "التاريخ"));
    static_cast<FormField*>(narration_->parentWidget())->setLabel(l.text("Narration (optional)", "البيان (اختياري)"));
    refreshSalesperson();
    ledgerHeader_->setText(l.text("Ledger", "الحساب"));
    sideHeader_->setText(l.text("Dr", "مدين") + QStringLiteral(" / ") + l.text("Cr", "دائن"));
    amountHeader_->setText(l.text("Amount", "المبلغ"));
    if (stockHeading_) stockHeading_->setText(l.text("Stock Items", "أصناف المخزون"));
    debitLabel_->setText(l.text("Dr", "مدين"));
    creditLabel_->setText(l.text("Cr", "دائن"));
    followDirection();
    for (auto& row : rows_) refreshRow(*row);
    showError();
    setPosting(posting_);
    retotal();
}

void VoucherEntryScreen::followDirection() {
    if (!form_) return;
    const bool isRightToLeft = layoutDirection() == Qt::RightToLeft;
    // A ledger name stands at the start of its field, as the field's label would; a Latin name in
    // an Arabic window otherwise went to the far side, beside the drop-down arrow.
    const Qt::Alignment start = (isRightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter;
    for (auto& row : rows_) row->ledger->setAlignment(start);
    // The lines are narrower by the list's scroll bar while it shows; the header row over them and
    // the totals line under them leave the same room on that side, so their columns stay in line.
    const QScrollBar* bar = lines_->verticalScrollBar();
    const int room = bar->isVisibleTo(lines_) ? bar->width() : 0;
    for (QWidget* aligned : {columnHeaders_, totalsLine_})
        aligned->layout()->setContentsMargins(isRightToLeft ? room : 0, 0, isRightToLeft ? 0 : room, 0);
}

void VoucherEntryScreen::followScroll() {
    if (!columnHeaders_) return;
    const bool stockAtTop = stockRows_ && stockRows_->isVisibleTo(lines_->widget()) &&
                            stockRows_->y() <= lines_->verticalScrollBar()->value();
    headerBand_->setCurrentWidget(stockAtTop && stockHeading_ ? static_cast<QWidget*>(stockHeading_) : columnHeaders_);
}

std::vector<std::pair<std::int64_t, QString>> VoucherEntryScreen::pickerLedgers() const {
    std::vector<std::pair<std::int64_t, QString>> offered;
    if (!ledgers_.isLoaded()) return offered;
    offered.reserve(ledgers_->size());
    for (const Ledger& ledger : *ledgers_) offered.emplace_back(ledger.id, ledger.name);
    return offered;
}

void VoucherEntryScreen::refreshLedgerModel() {
    const auto offered = pickerLedgers();
    for (auto& row : rows_) row->picker->setLedgers(offered);
}

QLineEdit* VoucherEntryScreen::ledgerField(int row) const { return rows_.at(row)->ledger; }
LedgerPicker* VoucherEntryScreen::ledgerPicker(int row) const { return rows_.at(row)->picker; }
QLineEdit* VoucherEntryScreen::amountField(int row) const { return rows_.at(row)->amount; }
bool VoucherEntryScreen::rowIsDebit(int row) const { return rows_.at(row)->isDebit; }
std::optional<std::int64_t> VoucherEntryScreen::rowLedgerId(int row) const { return rows_.at(row)->ledgerId; }
QString VoucherEntryScreen::debitTotalText() const { return debitTotal_ ? debitTotal_->money().format() : QString(); }
QString VoucherEntryScreen::creditTotalText() const { return creditTotal_ ? creditTotal_->money().format() : QString(); }
QString VoucherEntryScreen::errorText() const { return errorText_; }
QWidget* VoucherEntryScreen::ledgerCreator(int row) const { return rows_.at(row)->creator; }
QComboBox* VoucherEntryScreen::vatTreatmentBox(int row) const { return rows_.at(row)->vat; }
QPushButton* VoucherEntryScreen::taxButton(int row) const { return rows_.at(row)->tax; }
bool VoucherEntryScreen::rowIsTaxRow(int row) const { return rows_.at(row)->isTaxRow; }
BillWiseSection* VoucherEntryScreen::billSection(int row) const {
    const Row& at = *rows_.at(row);
    return at.billSection && !at.billSection->isHidden() ? at.billSection : nullptr;
}
QComboBox* VoucherEntryScreen::costCentreBox(int row) const {
    const Row& at = *rows_.at(row);
    return at.costCentreBox && !at.costCentreBox->isHidden() ? at.costCentre : nullptr;
}

bool VoucherEntryScreen::inGrid(const Row* row) const {
    return row && std::any_of(rows_.begin(), rows_.end(), [row](const auto& held) { return held.get() == row; });
}

void VoucherEntryScreen::followFocus() {
    QWidget* focused = QApplication::focusWidget();
    if (!lines_ || !focused) return;
    const QWidget* list = lines_->widget();
    if (list->isAncestorOf(focused)) {
        workedIn_ = focused;
        workedInPart_ = focused;
        while (workedInPart_->parentWidget() != list && !isRowWidget(workedInPart_->parentWidget())) {
            workedInPart_ = workedInPart_->parentWidget();
        }
        bringIntoSight(focused);
    } else if (isAncestorOf(focused)) {
        workedIn_ = nullptr;
        workedInPart_ = nullptr;
    }
}

void VoucherEntryScreen::keepWorkInSight() {
    if (!lines_) return;
    const QWidget* list = lines_->widget();
    QWidget* focused = QApplication::focusWidget();
    if (focused && list->isAncestorOf(focused)) {
        bringIntoSight(focused);
        return;
    }
    if (focused && isAncestorOf(focused)) return;
    // The keyboard is away from this screen: the shell takes it when the language or the theme
    // changes. Arabic lines are taller than English ones, so the offset the list had would leave
    // the box worked in (a bill-wise box, say) below the list's end.
    QWidget* kept = workedIn_ ? workedIn_.data() : workedInPart_.data();
    if (kept && kept->isVisibleTo(list)) bringIntoSight(kept);
}

void VoucherEntryScreen::bringIntoSight(QWidget* field) {
    // The widest box around the field that fits, up to its part of the line: the bill-wise box with
    // its summary, the VAT or cost-centre picker, the stock section, else the one stock row's box.
    const QWidget* list = rowsLayout_->parentWidget();
    QWidget* part = nullptr;
    for (QWidget* at = field->parentWidget(); at && at != list && !isRowWidget(at); at = at->parentWidget()) {
        if (at->height() > lines_->viewport()->height()) break;
        part = at;
    }
    if (part) lines_->ensureWidgetVisible(part, 0, 0);
    lines_->ensureWidgetVisible(field, 0, 12);
}

bool VoucherEntryScreen::isRowWidget(const QWidget* widget) const {
    return std::any_of(rows_.begin(), rows_.end(), [widget](const auto& row) { return row->widget == widget; });
}

int VoucherEntryScreen::indexOf(const QObject* field) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        for (const QObject* at = field; at; at = at->parent()) {
            if (at == rows_[i]->widget) return static_cast<int>(i);
        }
    }
    return -1;
}

void VoucherEntryScreen::resetRows() {
    while (!rows_.empty()) {
        rows_.back()->widget->hide();
        rows_.back()->widget->deleteLater();
        rows_.pop_back();
    }
    insertRow(true);
    insertRow(false);
}

VoucherEntryScreen::Row& VoucherEntryScreen::insertRow(bool isDebit, int position) {
    if (position < 0 || position > rowCount()) position = rowCount();
    auto owned = std::make_unique<Row>();
    Row& row = *owned;
    row.isDebit = isDebit;
    QWidget* list = rowsLayout_->parentWidget();
    row.widget = new QWidget(list);
    auto* outer = new QVBoxLayout(row.widget);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(4);
    auto* lineWidget = new QWidget(row.widget);
    auto* line = new CellColumnsLayout(lineWidget, columns_);
    line->setContentsMargins(0, 0, 0, 0);
    row.ledger = new LedgerField(row.widget);
    row.ledger->setObjectName(QStringLiteral("ledger"));
    // The grid's header names the columns; each field carries its name as a placeholder.
    auto* ledgerColumn = new QVBoxLayout;
    ledgerColumn->addWidget(row.ledger);
    // The hint goes under the whole line, not in the ledger's column: there it made the line taller
    // than its fields, and the side and the amount, centred in it, stood lower than the ledger.
    row.hint = new StyledLabel(TextStyles::labelSmall(), row.widget);
    row.hint->hide();
    line->addCell(lineCell(lineWidget, ledgerColumn), 1, false);

    row.picker = new LedgerPicker(row.ledger);
    row.picker->setLedgers(pickerLedgers());
    Row* at = &row;
    connect(row.picker, &LedgerPicker::chosen, this, [this, at](std::int64_t id) {
        if (const Ledger* ledger = ledgerFor(id)) selectLedger(*at, *ledger);
    });
    connect(row.ledger, &QLineEdit::textEdited, this, [this, at](const QString& text) {
        // A chosen ledger stays only while the field still names it exactly.
        const Ledger* chosen = ledgerFor(at->ledgerId);
        if (at->ledgerId && (!chosen || chosen->name != text)) at->ledgerId.reset();
    });
    connect(row.ledger, &QLineEdit::returnPressed, this, [at] {
        // The picker takes Enter on a highlighted suggestion; here nothing was, so Enter only moves on.
        at->amount->setFocus(Qt::OtherFocusReason);
    });

    auto* side = new QHBoxLayout;
    side->setSpacing(0);
    row.debit = new QPushButton(row.widget);
    row.credit = new QPushButton(row.widget);
    for (QPushButton* segment : {row.debit, row.credit}) {
        segment->setCheckable(true);
        segment->setAutoDefault(false);
        segment->setFocusPolicy(Qt::NoFocus);
        // The theme fills the chosen side; the other reads as plain text.
        segment->setProperty("variant", QStringLiteral("segment"));
        side->addWidget(segment);
    }
    row.debit->setObjectName(QStringLiteral("debit"));
    row.credit->setObjectName(QStringLiteral("credit"));
    connect(row.debit, &QPushButton::clicked, this, [this, at] {
        at->isDebit = true;
        refreshRow(*at);
        retotal();
    });
    connect(row.credit, &QPushButton::clicked, this, [this, at] {
        at->isDebit = false;
        refreshRow(*at);
        retotal();
    });
    // The switch is read whole: its column is as wide as its two segments (or its header).
    line->addCell(lineCell(lineWidget, side), 1, true);

    auto* amountColumn = new QVBoxLayout;
    amountColumn->setSpacing(2);
    row.amount = new QLineEdit(row.widget);
    row.amount->setObjectName(QStringLiteral("amount"));
    row.amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // An amount reads left to right and stands at the right of its column in both languages, over
    // the totals.
    row.amount->setLayoutDirection(Qt::LeftToRight);
    row.amount->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    row.amount->installEventFilter(this);
    row.ledger->installEventFilter(this);
    amountColumn->addWidget(row.amount);
    row.caption = new StyledLabel(TextStyles::labelSmall(), row.widget);
    row.caption->setObjectName(QStringLiteral("foreignEquivalent"));
    row.caption->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    row.caption->hide();
    amountColumn->addWidget(row.caption);
    line->addCell(lineCell(lineWidget, amountColumn), 1, false);
    connect(row.amount, &QLineEdit::textChanged, this, [this, at] {
        refreshRow(*at);
        retotal();
    });
    connect(row.amount, &QLineEdit::returnPressed, this, [this, at] {
        const int index = indexOf(at->widget);
        if (index == rowCount() - 1) {
            addRow();
        } else if (index >= 0) {
            rows_[index + 1]->ledger->setFocus(Qt::OtherFocusReason);
        }
    });

    row.close = new QPushButton(QStringLiteral("✕"), row.widget);
    row.close->setObjectName(QStringLiteral("removeRow"));
    row.close->setProperty("variant", QStringLiteral("text"));
    row.close->setAutoDefault(false);
    row.close->setFocusPolicy(Qt::NoFocus);
    row.close->setFixedWidth(kCloseWidth);
    connect(row.close, &QPushButton::clicked, this, [this, at] { removeRowAt(indexOf(at->widget)); });
    auto* closeColumn = new QVBoxLayout;
    closeColumn->addWidget(row.close);
    line->addCell(lineCell(lineWidget, closeColumn), 1, false);
    outer->addWidget(lineWidget);
    outer->addWidget(row.hint);
    row.under = new QVBoxLayout;
    outer->addLayout(row.under);

    auto* vatLine = new QHBoxLayout;
    row.vat = new ChoiceBox(row.widget);
    row.vat->setObjectName(QStringLiteral("vatTreatment"));
    row.vatBox = new FormField(row.vat, row.widget);
    row.vatBox->hide();
    // The treatment box stands under the ledger field, as wide as it (see eventFilter).
    vatLine->addWidget(row.vatBox);
    row.tax = new QPushButton(row.widget);
    row.tax->setObjectName(QStringLiteral("tax"));
    row.tax->setProperty("variant", QStringLiteral("text"));
    row.tax->setAutoDefault(false);
    row.tax->hide();
    vatLine->addWidget(row.tax, 0, Qt::AlignBottom);
    row.costCentre = new ChoiceBox(row.widget);
    row.costCentre->setObjectName(QStringLiteral("costCentre"));
    row.costCentreBox = new FormField(row.costCentre, row.widget);
    row.costCentreBox->hide();
    vatLine->addWidget(row.costCentreBox, 1);
    connect(row.costCentre, QOverload<int>::of(&QComboBox::activated), this, [at](int index) {
        const QVariant id = at->costCentre->itemData(index);
        at->costCentreId = id.isValid() ? std::optional<std::int64_t>(id.toLongLong()) : std::nullopt;
    });
    vatLine->addStretch(1);
    outer->addLayout(vatLine);
    connect(row.vat, QOverload<int>::of(&QComboBox::activated), this, [this, at](int index) {
        const QVariant value = at->vat->itemData(index);
        chooseVatTreatment(*at, value.isValid() ? std::optional<VatTreatment>(static_cast<VatTreatment>(value.toInt())) : std::nullopt);
    });
    connect(row.tax, &QPushButton::clicked, this, [this, at] { addOrUpdateTaxRow(*at); });

    rowsLayout_->insertWidget(position, row.widget);
    rows_.insert(rows_.begin() + position, std::move(owned));
    followDirection();
    refreshRow(row);
    refreshCloseButtons();
    retotal();
    return row;
}

bool VoucherEntryScreen::showsVatPicker(const Row& row) const {
    const Ledger* ledger = ledgerFor(row.ledgerId);
    if (!isVatVoucher(type_) || row.isTaxRow || !ledger || !groups_.isLoaded()) return false;
    std::optional<LedgerNature> nature;
    for (const LedgerGroup& group : *groups_) {
        if (group.id == ledger->groupId) nature = group.natureType;
    }
    const bool purchaseSide = type_ == VoucherType::purchase || type_ == VoucherType::debitNote;
    return nature == LedgerNature::income || nature == LedgerNature::expense ||
           (purchaseSide && nature == LedgerNature::asset && !ledger->maintainBillWise) || ledger->defaultVatTreatment ||
           ledger->taxRatePercent;
}

void VoucherEntryScreen::chooseVatTreatment(Row& row, std::optional<VatTreatment> treatment) {
    row.vatTreatment = treatment;
    if (!producesTax(treatment) && row.taxRow) {
        // Only the kinds that carry VAT keep a tax row.
        if (inGrid(row.taxRow)) {
            Row* tax = row.taxRow;
            row.taxRow = nullptr;
            row.vatRatePercent.reset();
            const auto it = std::find_if(rows_.begin(), rows_.end(), [tax](const auto& held) { return held.get() == tax; });
            tax->widget->hide();
            tax->widget->deleteLater();
            rows_.erase(it);
            refreshCloseButtons();
        }
    }
    refreshRow(row);
    retotal();
}

void VoucherEntryScreen::addOrUpdateTaxRow(Row& row) {
    const Ledger* ledger = ledgerFor(row.ledgerId);
    if (!ledger || !ledger->taxRatePercent) return;
    const Ledger* taxLedger = ledgerFor(ledger->taxLedgerId);
    if (!taxLedger) return;
    const Currency& base = baseCurrency();
    const BigInt amount = Money::fromMajorUnitsText(row.amount->text(), base.symbol, base.decimalPlaces).minorUnits();
    if (amount == 0) return;
    const double rate = *ledger->taxRatePercent;
    const BigInt tax = percentOf(amount < 0 ? BigInt(-amount) : amount, rate);
    row.vatRatePercent = rate;
    Row* taxRow = inGrid(row.taxRow) ? row.taxRow : nullptr;
    if (!taxRow) {
        const int index = indexOf(row.widget);
        taxRow = &insertRow(row.isDebit, index + 1);
        taxRow->isTaxRow = true;
        row.taxRow = taxRow;
    }
    taxRow->ledgerId = taxLedger->id;
    taxRow->ledger->setText(taxLedger->name);
    taxRow->currencyId = taxLedger->currencyId;
    taxRow->isDebit = row.isDebit;
    taxRow->amount->setText(Money(tax, base.decimalPlaces, base.symbol).toPlainText());
    refreshRow(*taxRow);
    refreshRow(row);
    retotal();
}

void VoucherEntryScreen::focusLedger(bool lastRow) {
    // Only while shown: a screen whose tab was left before this turn of the event loop would
    // otherwise take the keyboard from the tab in front.
    if (rows_.empty() || !isVisible()) return;
    (lastRow ? rows_.back() : rows_.front())->ledger->setFocus(Qt::OtherFocusReason);
}

void VoucherEntryScreen::addRow(bool focus) {
    // Sides alternate: a third row is a debit, a fourth a credit.
    insertRow(rows_.size() % 2 == 0);
    if (!focus) return;
    QTimer::singleShot(0, this, [this] { focusLedger(true); });
}

void VoucherEntryScreen::removeRowAt(int index) {
    if (index < 0 || index >= rowCount() || rowCount() <= 2) return;
    Row* removed = rows_[index].get();
    std::vector<Row*> going{removed};
    // A row's tax row goes with it; a removed tax row leaves its source without one.
    if (inGrid(removed->taxRow)) going.push_back(removed->taxRow);
    // The keyboard working in the line taken away stays on the same field of the line that takes
    // its place, or of the line before it when it was the last; hiding the line alone would pass it
    // on along the window's chain, out of the lines. A click on the line's ✕, which takes no focus,
    // has already handed it to the shell around the screen: the field last worked in tells.
    QWidget* focused = window()->focusWidget();
    if (!focused || !isAncestorOf(focused)) focused = workedIn_;
    const auto holder = std::find_if(going.begin(), going.end(), [focused](Row* row) { return focused && row->widget->isAncestorOf(focused); });
    const bool wasIn = holder != going.end();
    const bool inLedger = wasIn && (focused == (*holder)->ledger || (*holder)->ledger->isAncestorOf(focused));
    for (Row* row : going) {
        for (auto& other : rows_) {
            if (other->taxRow == row) other->taxRow = nullptr;
        }
    }
    for (Row* row : going) {
        const auto it = std::find_if(rows_.begin(), rows_.end(), [row](const auto& held) { return held.get() == row; });
        row->widget->hide();
        row->widget->deleteLater();
        rows_.erase(it);
    }
    while (rows_.size() < 2) insertRow(rows_.size() % 2 == 0);
    refreshCloseButtons();
    retotal();
    if (wasIn) {
        Row& neighbour = *rows_[std::min<std::size_t>(static_cast<std::size_t>(index), rows_.size() - 1)];
        (inLedger ? static_cast<QWidget*>(neighbour.ledger) : neighbour.amount)->setFocus(Qt::OtherFocusReason);
    }
}

void VoucherEntryScreen::removeTrailingBlankRow(int index) {
    if (rowCount() <= 2 || index != rowCount() - 1) return;
    const Row& row = *rows_[index];
    if (!row.ledger->text().isEmpty() || !row.amount->text().isEmpty()) return;
    removeRowAt(index);
    rows_.back()->amount->setFocus(Qt::OtherFocusReason);
}

void VoucherEntryScreen::refreshCloseButtons() {
    for (auto& row : rows_) row->close->setVisible(rows_.size() > 2);
}

void VoucherEntryScreen::refreshRow(Row& row) {
    if (!currencies_.isLoaded() || currencies_->empty()) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    const Currency& base = baseCurrency();
    row.ledger->setPlaceholderText(l.text("Ledger", "الحساب"));
    row.ledger->setAccessibleName(row.ledger->placeholderText());
    const bool first = !rows_.empty() && rows_.front().get() == &row;
    // The Arabic hint opens with the Latin key name: a right-to-left mark keeps it reading from the right.
    row.hint->setText(first ? l.text(QStringLiteral("Alt+C to create a new ledger"), QStringLiteral("\u200FAlt+C لإنشاء حساب جديد")) : QString());
    row.hint->setVisible(first);
    row.debit->setText(l.text("Dr", "مدين"));
    row.credit->setText(l.text("Cr", "دائن"));
    row.debit->setChecked(row.isDebit);
    row.credit->setChecked(!row.isDebit);
    const bool foreign = row.currencyId && *row.currencyId != base.id;
    row.amount->setPlaceholderText(foreign ? l.text("Amount (", "المبلغ (") + base.isoCode + QStringLiteral(")") : l.text("Amount", "المبلغ"));
    row.amount->setAccessibleName(row.amount->placeholderText());
    QString caption;
    if (foreign && !row.amount->text().isEmpty() && row.exchangeRate > 0) {
        const Currency* currency = &base;
        for (const Currency& c : *currencies_) {
            if (c.id == *row.currencyId) currency = &c;
        }
        const double value =
            Money::fromMajorUnitsText(row.amount->text(), base.symbol, base.decimalPlaces).toDisplayDouble() / row.exchangeRate;
        caption = QStringLiteral("≈ ") + QString::number(value, 'f', static_cast<int>(currency->decimalPlaces)) + QStringLiteral(" ") +
                  currency->isoCode + QStringLiteral(" @ ") + QString::number(row.exchangeRate, 'f', 4);
    }
    row.caption->setText(caption);
    row.caption->setVisible(!caption.isEmpty());

    const bool picker = showsVatPicker(row);
    row.vatBox->setVisible(picker);
    if (picker) {
        const QSignalBlocker quiet(row.vat);
        if (row.vat->property("language").toInt() != static_cast<int>(l.language()) || row.vat->count() == 0) {
            row.vat->clear();
            row.vat->addItem(l.text("Not set", "غير محددة"));
            for (const VatTreatment treatment : enumValues<VatTreatment>()) {
                row.vat->addItem(vatTreatmentLabel(l.language(), treatment), static_cast<int>(treatment));
            }
            row.vat->setProperty("language", static_cast<int>(l.language()));
            row.vatBox->setLabel(l.text("VAT treatment", "المعاملة الضريبية"));
        }
        row.vat->setCurrentIndex(row.vatTreatment ? row.vat->findData(static_cast<int>(*row.vatTreatment)) : 0);
    }
    const Ledger* ledger = ledgerFor(row.ledgerId);
    const bool taxes = isVatVoucher(type_) && !row.isTaxRow && ledger && ledger->taxRatePercent && ledger->taxLedgerId &&
                       producesTax(row.vatTreatment);
    row.tax->setVisible(taxes);
    if (taxes) {
        const QString rate = rateText(*ledger->taxRatePercent);
        row.tax->setText(inGrid(row.taxRow) ? l.text("Recalculate tax (", "إعادة احتساب الضريبة (") + rate + l.text("%)", "٪)")
                                            : l.text("Add tax (", "إضافة ضريبة (") + rate + l.text("%)", "٪)"));
    }
    refreshBillSection(row);
    refreshCostCentrePicker(row);
}

void VoucherEntryScreen::refreshBillSection(Row& row) {
    const Ledger* ledger = ledgerFor(row.ledgerId);
    if (!ledger || !ledger->maintainBillWise) {
        if (row.billSection) row.billSection->hide();
        return;
    }
    if (!row.billSection) {
        const Currency& base = baseCurrency();
        Row* at = &row;
        BillRepository& bills = scope_.bills();
        AppDatabase& db = scope_.database();
        row.billSection = new BillWiseSection(
            row.bills, {.symbol = base.symbol, .decimalPlaces = base.decimalPlaces}, [at] { return at->amount->text(); },
            [&bills, &db](std::int64_t ledgerId, QObject* context, BillWiseSection::Loaded loaded, BillWiseSection::Failed failed) {
                db.submit<std::vector<OutstandingBill>>(
                    context, [&bills, ledgerId] { return bills.outstandingBills(std::nullopt, ledgerId); }, std::move(loaded),
                    std::move(failed));
            },
            row.widget);
        row.under->addWidget(row.billSection);
    }
    row.billSection->showLedger(ledger->id, ledger->name);
    row.billSection->refreshSummary();
    row.billSection->show();
}

void VoucherEntryScreen::refreshCostCentrePicker(Row& row) {
    // Nothing to pick while the list is on its way, could not be read, or is empty.
    const bool shows = costCentres_.isLoaded() && !costCentres_.error() && !costCentres_->empty();
    row.costCentreBox->setVisible(shows);
    if (!shows) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    const int language = static_cast<int>(l.language());
    if (row.costCentresShown == costCentresRevision_ && row.costCentre->property("language").toInt() == language) return;
    const QSignalBlocker quiet(row.costCentre);
    row.costCentre->clear();
    row.costCentre->addItem(l.text("None", "بدون"));
    for (const CostCentre& centre : *costCentres_) row.costCentre->addItem(centre.name, QVariant::fromValue<qlonglong>(centre.id));
    const int chosen = row.costCentreId ? row.costCentre->findData(QVariant::fromValue<qlonglong>(*row.costCentreId)) : 0;
    if (chosen < 0) row.costCentreId.reset();
    row.costCentre->setCurrentIndex(std::max(chosen, 0));
    row.costCentre->setProperty("language", language);
    row.costCentreBox->setLabel(l.text("Cost centre (optional)", "مركز التكلفة (اختياري)"));
    row.costCentresShown = costCentresRevision_;
}

void VoucherEntryScreen::refreshStockMasters() {
    // Until both lists are in, the section offers nothing; a failed list offers nothing either.
    if (!stockRows_ || !stockItems_.isLoaded() || !godowns_.isLoaded()) return;
    stockRows_->setMasters(stockItems_.error() ? std::vector<StockItem>{} : *stockItems_,
                           godowns_.error() ? std::vector<Godown>{} : *godowns_);
}

void VoucherEntryScreen::refreshSalesperson() {
    if (!salesperson_) return;
    const bool shows = (type_ == VoucherType::sales || type_ == VoucherType::creditNote) && employees_.isLoaded() &&
                       !employees_.error() && !employees_->empty();
    salespersonField_->setVisible(shows);
    if (!shows) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    const QSignalBlocker quiet(salesperson_);
    salesperson_->clear();
    salesperson_->addItem(l.text("None", "بدون"));
    for (const Employee& employee : *employees_) salesperson_->addItem(employee.name, QVariant::fromValue<qlonglong>(employee.id));
    const int chosen = salespersonId_ ? salesperson_->findData(QVariant::fromValue<qlonglong>(*salespersonId_)) : 0;
    if (chosen < 0) salespersonId_.reset();
    salesperson_->setCurrentIndex(std::max(chosen, 0));
    static_cast<FormField*>(salespersonField_)->setLabel(l.text("Salesperson (optional, for commission)", "مندوب المبيعات (اختياري، لاحتساب العمولة)"));
}

std::pair<BigInt, BigInt> VoucherEntryScreen::totals() const {
    // Read from the fields alone: an amount that does not parse counts as zero.
    const Currency& base = baseCurrency();
    BigInt debit = 0;
    BigInt credit = 0;
    for (const auto& row : rows_) {
        const BigInt amount = Money::tryParseMinorUnits(row->amount->text(), base.decimalPlaces).value_or(BigInt(0));
        (row->isDebit ? debit : credit) += amount;
    }
    return {debit, credit};
}

bool VoucherEntryScreen::isBalanced() const {
    if (!form_) return false;
    const auto [debit, credit] = totals();
    return debit == credit && debit > 0;
}

void VoucherEntryScreen::retotal() {
    if (!form_ || !debitTotal_) return;
    const Currency& base = baseCurrency();
    const auto [debit, credit] = totals();
    const bool balanced = debit == credit && debit > 0;
    debitTotal_->setMoney(Money(debit, base.decimalPlaces, base.symbol));
    creditTotal_->setMoney(Money(credit, base.decimalPlaces, base.symbol));
    // The labels keep their weight either way; only their colour tells whether the voucher balances.
    const StyledLabel::StylePicker strong = balanced ? TextStyles::bodyStrong() : StyledLabel::StylePicker([](const AppTheme& t) {
        return TextStyles::bodyStrong()(t).withColor(t.semantic().danger);
    });
    debitLabel_->setStylePicker(strong);
    creditLabel_->setStylePicker(strong);
    debitTotal_->setDanger(!balanced);
    creditTotal_->setDanger(!balanced);
    post_->setEnabled(balanced && !posting_);
}

void VoucherEntryScreen::selectLedger(Row& row, const Ledger& ledger) {
    row.ledgerId = ledger.id;
    row.ledger->setText(ledger.name);
    row.currencyId = ledger.currencyId;
    row.exchangeRate = 1.0;
    row.vatTreatment = ledger.defaultVatTreatment ? ledger.defaultVatTreatment
                       : ledger.taxRatePercent    ? std::optional<VatTreatment>(VatTreatment::standardRated)
                                                  : std::nullopt;
    if (ledger.currencyId != baseCurrency().id) {
        // The rate of the voucher date at the moment of choosing; a later date change keeps it.
        const CurrencyRepository& currencies = scope_.currencies();
        const std::int64_t currencyId = ledger.currencyId;
        const std::int64_t ledgerId = ledger.id;
        const QDateTime asOf = voucherDate_;
        Row* at = &row;
        scope_.database().submit<std::optional<double>>(
            this, [&currencies, currencyId, asOf] { return currencies.rateToBaseAsOf(currencyId, asOf); },
            [this, at, ledgerId](std::optional<double> rate) {
                for (auto& held : rows_) {
                    if (held.get() == at && at->ledgerId == ledgerId) {
                        at->exchangeRate = rate.value_or(1.0);
                        refreshRow(*at);
                    }
                }
            });
    }
    refreshRow(row);
    row.amount->setFocus(Qt::OtherFocusReason);
}

void VoucherEntryScreen::openCreator(Row& row) {
    if (row.creator) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    row.creator = new QFrame(row.widget);
    row.creator->setObjectName(QStringLiteral("ledgerCreator"));
    row.creator->setStyleSheet(QStringLiteral("QFrame#ledgerCreator { border: 1px solid %1; border-radius: 8px; }")
                                   .arg(AppTheme::of(this).scheme().primary.name()));
    auto* box = new QVBoxLayout(row.creator);
    box->setContentsMargins(12, 10, 12, 10);
    box->addWidget(new StyledLabel(l.text("New ledger", "حساب جديد"), TextStyles::bodyStrong(), row.creator));
    auto* fields = new QHBoxLayout;
    auto* name = new QLineEdit(row.ledger->text(), row.creator);
    name->setObjectName(QStringLiteral("creatorName"));
    auto* nameBox = new FormField(name, row.creator);
    nameBox->setLabel(l.text("Name", "الاسم"));
    fields->addWidget(nameBox, 2);
    auto* group = new ChoiceBox(row.creator);
    group->setObjectName(QStringLiteral("creatorGroup"));
    auto* groupBox = new FormField(group, row.creator);
    groupBox->setLabel(l.text("Group", "المجموعة"));
    fields->addWidget(groupBox, 1);
    box->addLayout(fields);
    auto* error = new StyledLabel(TextStyles::danger(), row.creator);
    error->setObjectName(QStringLiteral("creatorError"));
    error->setWordWrap(true);
    error->hide();
    box->addWidget(error);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* cancel = new QPushButton(l.text("Cancel (Esc)", "إلغاء (Esc)"), row.creator);
    cancel->setProperty("variant", QStringLiteral("text"));
    cancel->setAutoDefault(false);
    auto* create = new QPushButton(l.text("Create (Enter)", "إنشاء (Enter)"), row.creator);
    create->setObjectName(QStringLiteral("creatorCreate"));
    create->setAutoDefault(false);
    actions->addWidget(cancel);
    actions->addWidget(create);
    box->addLayout(actions);
    row.under->addWidget(row.creator);
    name->installEventFilter(this);
    name->setFocus(Qt::OtherFocusReason);

    QPointer<ChoiceBox> groups(group);
    const LedgerRepository& ledgers = scope_.ledgers();
    scope_.database().submit<std::vector<LedgerGroup>>(
        group, [&ledgers] { return ledgers.groups(); },
        [groups](std::vector<LedgerGroup> list) {
            for (const LedgerGroup& g : list) groups->addItem(g.name, QVariant::fromValue<qlonglong>(g.id));
        },
        [error, this](std::exception_ptr failure) {
            error->setText(friendlyErrorMessage(AppLocalizations::require(this).language(), failure));
            error->show();
        });

    Row* at = &row;
    auto busy = std::make_shared<bool>(false);
    auto run = [this, at, name, group, error, create, busy] {
        if (*busy) return;
        const AppLocalizations& l = AppLocalizations::require(this);
        const QString text = name->text().trimmed();
        if (text.isEmpty() || group->currentIndex() < 0) {
            error->setText(l.text("Name and group are required", "الاسم والمجموعة مطلوبان"));
            error->show();
            return;
        }
        *busy = true;
        error->hide();
        create->setEnabled(false);
        create->setText(l.text("Creating…", "جارٍ الإنشاء…"));
        const LedgerRepository& ledgers = scope_.ledgers();
        const std::int64_t currencyId = baseCurrency().id;
        const std::int64_t groupId = group->currentData().toLongLong();
        scope_.database().submit<std::int64_t>(
            at->creator, [&ledgers, currencyId, groupId, text] { return ledgers.createLedger(currencyId, groupId, text); },
            [this, at, text](std::int64_t id) {
                at->ledgerId = id;
                at->ledger->setText(text);
                at->vatTreatment.reset();
                closeCreator(*at);
                at->amount->setFocus(Qt::OtherFocusReason);
            },
            [this, error, create, busy](std::exception_ptr failure) {
                const AppLocalizations& l = AppLocalizations::require(this);
                *busy = false;
                create->setEnabled(true);
                create->setText(l.text("Create (Enter)", "إنشاء (Enter)"));
                error->setText(l.text("Could not create ledger. ", "تعذر إنشاء الحساب. ") + friendlyErrorMessage(l.language(), failure));
                error->show();
            });
    };
    connect(name, &QLineEdit::returnPressed, row.creator, run);
    connect(create, &QPushButton::clicked, row.creator, run);
    connect(cancel, &QPushButton::clicked, row.creator, [this, at] { closeCreator(*at); });
}

void VoucherEntryScreen::closeCreator(Row& row) {
    if (!row.creator) return;
    row.creator->hide();
    row.creator->deleteLater();
    row.creator = nullptr;
    row.ledger->setFocus(Qt::OtherFocusReason);
}

bool VoucherEntryScreen::eventFilter(QObject* watched, QEvent* event) {
    if (lines_ && watched == lines_->widget() && event->type() == QEvent::Resize) {
        // Once the list has its new size: a resize inside a layout pass is not yet where it ends.
        QTimer::singleShot(0, this, [this] {
            keepWorkInSight();
            followScroll();
        });
        return QWidget::eventFilter(watched, event);
    }
    if (lines_ && watched == lines_->verticalScrollBar()) {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide || event->type() == QEvent::Resize) followDirection();
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::Resize) {
        if (const int index = indexOf(watched); index >= 0 && watched == rows_[index]->ledger) {
            rows_[index]->vatBox->setFixedWidth(rows_[index]->ledger->width());
        }
        return QWidget::eventFilter(watched, event);
    }
    const bool isEsc = (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
                       static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
                       static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier;
    if (!isEsc) return QWidget::eventFilter(watched, event);
    // Esc belongs to the field here, before the shell sees it.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    const int index = indexOf(watched);
    if (index < 0) return QWidget::eventFilter(watched, event);
    Row& row = *rows_[index];
    if (watched == row.amount) {
        if (!row.amount->text().isEmpty()) {
            row.amount->clear();
        } else {
            removeTrailingBlankRow(index);
        }
        return true;
    }
    if (row.creator && watched->objectName() == QStringLiteral("creatorName")) {
        closeCreator(row);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void VoucherEntryScreen::suggestNumber() {
    AppDatabase& db = scope_.database();
    const VoucherType type = type_;
    db.submit<QString>(
        this, [&db, type] { return VoucherNumbering(db).next(type); },
        [this](QString number) {
            // A number typed meanwhile is the user's and stays.
            if (number_ && number_->text().isEmpty()) number_->setText(number);
        },
        [](std::exception_ptr) {});
}

void VoucherEntryScreen::setError(const BilingualText& error) {
    errorSource_ = error;
    showError();
}

void VoucherEntryScreen::clearError() {
    errorSource_.reset();
    showError();
}

void VoucherEntryScreen::showError() {
    errorText_ = errorSource_ ? AppLocalizations::require(this).text(*errorSource_) : QString();
    if (!error_) return;
    error_->setText(errorText_);
    error_->setToolTip(literal_text::toolTip(errorText_));
    error_->setVisible(!errorText_.isEmpty());
}

void VoucherEntryScreen::setPosting(bool posting) {
    posting_ = posting;
    if (!post_) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    post_->setText(posting ? l.text("Posting…", "جارٍ الترحيل…") : l.text("Post (Ctrl+Enter)", "ترحيل (Ctrl+Enter)"));
    retotal();
}

void VoucherEntryScreen::requestPost() {
    if (!form_ || posting_ || !isBalanced()) return;
    post({});
}

void VoucherEntryScreen::post(const PostingAcknowledgements& acknowledged) {
    clearError();
    for (const auto& row : rows_) {
        if (!row->ledgerId) {
            return setError({"Every line needs a ledger selected — pick one, or press Alt+C to create it",
                             "كل سطر يحتاج إلى اختيار حساب — اختر واحدًا أو اضغط Alt+C لإنشائه"});
        }
    }
    StockRowsReading stock;
    if (stockRows_) {
        stock = stockRows_->read(*stockDirection(type_), baseCurrency().decimalPlaces);
        if (stock.refusal) return setError(*stock.refusal);
    }
    const QString number = number_->text().trimmed();
    if (number.isEmpty()) return setError({"Enter a voucher number.", "أدخل رقم المستند."});
    if (VoucherRepository::isReservedVoucherNumber(number)) {
        return setError({"Voucher numbers starting with REV- are kept for reversals. Choose another number.",
                         "أرقام المستندات التي تبدأ بـ REV- محجوزة للمستندات العكسية. اختر رقمًا آخر."});
    }
    setPosting(true);

    const Currency base = baseCurrency();
    const bool vat = isVatVoucher(type_);
    NewVoucher voucher{.voucherType = type_,
                       .voucherNumber = number,
                       .voucherDate = voucherDate_,
                       .narration = narration_->text().trimmed().isEmpty() ? std::nullopt
                                                                            : std::optional<QString>(narration_->text().trimmed()),
                       .operatorId = scope_.actingOperatorId().value_or(0),
                       .acknowledgeDuplicateWarning = acknowledged.duplicateWarning,
                       .acknowledgeCreditWarning = acknowledged.creditWarning,
                       .acknowledgeDuplicateInvoiceWarning = acknowledged.duplicateInvoiceWarning,
                       .recordsVatDetail = vat};
    if (type_ == VoucherType::sales || type_ == VoucherType::creditNote) voucher.employeeId = salespersonId_;
    voucher.inventoryLines = std::move(stock.lines);
    for (const auto& row : rows_) {
        const BigInt amount = Money::fromMajorUnitsText(row->amount->text(), base.symbol, base.decimalPlaces).minorUnits();
        VoucherLineInput line{.ledgerId = *row->ledgerId,
                              .amountMinor = row->isDebit ? amount : BigInt(-amount),
                              .currencyId = row->currencyId.value_or(base.id),
                              .exchangeRateSnapshot = row->exchangeRate,
                              .costCentreId = row->costCentreId};
        const Ledger* rowLedger = ledgerFor(row->ledgerId);
        BillPostingInputs bills = billPostingInputs(row->bills, rowLedger && rowLedger->maintainBillWise, row->isDebit, base.decimalPlaces);
        line.billAllocations = std::move(bills.allocations);
        line.isNewBillReference = bills.isNewBillReference;
        if (vat && (row->isTaxRow || row->vatTreatment)) {
            line.vatRole = row->isTaxRow ? VatLineRole::vat : VatLineRole::taxable;
            if (row->isTaxRow) {
                // A tax row takes its treatment and rate from the row whose tax it holds.
                const auto source = std::find_if(rows_.begin(), rows_.end(), [&row](const auto& other) { return other->taxRow == row.get(); });
                if (source != rows_.end()) {
                    line.vatTreatment = (*source)->vatTreatment;
                    line.vatRatePercent = vatRateFor(line.vatTreatment, (*source)->vatRatePercent);
                }
            } else {
                const Ledger* ledger = ledgerFor(row->ledgerId);
                line.vatTreatment = row->vatTreatment;
                line.vatRatePercent =
                    vatRateFor(row->vatTreatment, row->vatRatePercent ? row->vatRatePercent : ledger ? ledger->taxRatePercent : std::nullopt);
            }
        }
        voucher.lines.push_back(std::move(line));
    }

    VoucherRepository& vouchers = scope_.vouchers();
    scope_.database().submit<std::int64_t>(
        this, [&vouchers, voucher] { return vouchers.postVoucher(voucher); },
        [this](std::int64_t) {
            resetAfterPosting();
            QTimer::singleShot(0, this, [this] { focusLedger(false); });
            if (AppMessenger* messenger = AppMessenger::of(this)) {
                messenger->showMessage(AppLocalizations::require(this).text("Voucher posted", "تم ترحيل المستند"));
            }
            suggestNumber();
        },
        [this, acknowledged](std::exception_ptr error) { postingFailed(error, acknowledged); });
}

void VoucherEntryScreen::postingFailed(std::exception_ptr error, const PostingAcknowledgements& acknowledged) {
    try {
        std::rethrow_exception(error);
    } catch (const PostingWarningException& warning) {
        setPosting(false);
        // A declined warning puts the operator back where they were typing.
        QPointer<QWidget> typing = QApplication::focusWidget();
        // The exception lives as long as `error`, which the answer keeps.
        confirmPostingWarning(this, warning, baseCurrency(), [this, error, &warning, acknowledged, typing](bool postAnyway) {
            if (postAnyway) return post(accepting(acknowledged, warning));
            if (typing && isAncestorOf(typing)) typing->setFocus(Qt::OtherFocusReason);
        });
    } catch (const ApprovalRequiredException& held) {
        resetAfterPosting();
        // The fresh form's first line waits for the keyboard behind the notice, as after a posting.
        focusLedger(false);
        showSubmittedForApproval(this, held, [this, error] {
            suggestNumber();
            focusLedger(false);
        });
    } catch (...) {
        setPosting(false);
        setError({QStringLiteral("This voucher could not be posted — ") + friendlyErrorMessage(AppLanguage::english, error),
                  QStringLiteral("تعذر ترحيل المستند — ") + friendlyErrorMessage(AppLanguage::arabic, error)});
    }
}

void VoucherEntryScreen::resetAfterPosting() {
    resetRows();
    if (stockRows_) stockRows_->reset();
    narration_->clear();
    number_->clear();
    setPosting(false);
}

bool VoucherEntryScreen::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) retranslate();
    if (event->type() == QEvent::LayoutDirectionChange) followDirection();
    return QWidget::event(event);
}

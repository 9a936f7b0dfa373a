/*
 * Lists the orders and notes of one voucher type at a time, and shows a single one with its lines
 * and fulfilment state. Both widgets keep the latest answers of their database watches and rebuild
 * a cleared layout from them whenever an answer or error arrives or the UI scope changes. Picking
 * another type replaces the voucher watch, while the ledger watch stays. The detail view watches
 * the fulfilment flag apart from the rest, and its button relies on that watch to show the new
 * state. Keyboard focus is noted before clearing and given back after the rebuild.
 */
#include "features/vouchers/presentation/reference_voucher_browser_view.h"

#include "app/app_context.h"
#include "core/errors/friendly_error_message.h"
#include "core/localization/accounting_labels.h"
#include "core/money/money.h"
#include "core/widgets/error_state.h"
#include "core/widgets/keyboard_row.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/db/sql/table_watch.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/rbac/access_guard.h"
#include "data/repositories/currency_repository.h"
#include "data/repositories/ledger_repository.h"
#include "data/repositories/reference_voucher_repository.h"
#include "data/repositories/reports_repository.h"
#include "features/hr/presentation/hr_context.h"
#include "features/vouchers/presentation/voucher_form_support.h"
#include "l10n/app_localizations.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QVBoxLayout>

#include <optional>

namespace {

// Gives the order of the segments; the enum value doubles as the button id. The type selected at
// the start must be listed, since the constructor looks up its button.
constexpr VoucherType kReferenceTypes[] = {VoucherType::salesOrder, VoucherType::purchaseOrder, VoucherType::deliveryNote,
                                           VoucherType::receiptNote};

QString dayText(const QDateTime& date) { return date.date().toString(QStringLiteral("yyyy-MM-dd")); }

// A row of texts laid out by flex weights.
QWidget* flexRow(QWidget* parent, const std::vector<std::tuple<QString, int, StyledLabel::StylePicker, Qt::Alignment>>& cells) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 8, 8, 8);
    QStringList texts;
    for (const auto& [text, flex, style, align] : cells) {
        auto* label = new StyledLabel(text, style, row);
        label->setAlignment(align | Qt::AlignVCenter);
        label->setMinimumWidth(0);
        // An Ignored width makes the layout disregard the text's own length, so columns line up
        // from row to row. With weights 2, 2, 3 and 3 the first cell gets two tenths of the width
        // left after margins and spacing.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        layout->addWidget(label, flex);
        texts << text;
    }
    row->setProperty("rowText", texts.join(QStringLiteral(" | ")));
    return row;
}

// Rows holding controls leave Tab to them; a list of text alone is a Tab stop of its own, drawn
// with the ring, so that the keyboard can scroll it.
QScrollArea* scrolling(QWidget* parent, QWidget*& content, QVBoxLayout*& layout, bool rowsHoldControls) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    if (rowsHoldControls) {
        scroll->setFocusPolicy(Qt::NoFocus);
    } else {
        scroll->setProperty("keyboardScrolled", true);
    }
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    content = new QWidget(scroll);
    layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(content);
    return scroll;
}

// Reads the texts back from the widgets, in layout order. A flexRow carries the property itself, a
// KeyboardRow is looked into for its first child, and a plain label such as the empty-list message
// gives its own text. Stretches have no widget and are skipped.
QStringList rowTextsOf(QVBoxLayout* layout) {
    QStringList texts;
    for (int i = 0; i < layout->count(); ++i) {
        QWidget* w = layout->itemAt(i)->widget();
        if (!w) continue;
        if (w->property("rowText").isValid()) {
            texts << w->property("rowText").toString();
        } else if (auto* label = qobject_cast<StyledLabel*>(w)) {
            texts << label->text();
        } else if (QWidget* inner = w->findChild<QWidget*>(); inner && inner->property("rowText").isValid()) {
            texts << inner->property("rowText").toString();
        }
    }
    return texts;
}

}  // namespace

ReferenceVoucherBrowserView::ReferenceVoucherBrowserView(AppContext& context, CompanyScope& scope, OpenVoucher onOpenReferenceVoucher,
                                                         QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope), onOpen_(std::move(onOpenReferenceVoucher)) {
    setObjectName(QStringLiteral("referenceVoucherBrowser"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(8);
    auto* selector = new QHBoxLayout;
    segments_ = new QButtonGroup(this);
    for (VoucherType type : kReferenceTypes) {
        auto* segment = new QPushButton(this);
        segment->setObjectName(QStringLiteral("segment-") + enumName(type));
        segment->setCheckable(true);
        segment->setAutoDefault(false);
        segment->setProperty("variant", QStringLiteral("segment"));
        segments_->addButton(segment, int(type));
        selector->addWidget(segment);
    }
    selector->addStretch();
    layout->addLayout(selector);
    segments_->button(int(type_))->setChecked(true);
    connect(segments_, &QButtonGroup::idClicked, this, [this](int id) { selectType(VoucherType(id)); });
    layout->addWidget(scrolling(this, list_, rows_, true), 1);

    scope_.ledgers().watchLedgers(this, ledgers_.onResult([this] { showList(); }), ledgers_.onError([this] { showList(); }));
    watchType();
    retranslate();
    showList();
}

ReferenceVoucherBrowserView::~ReferenceVoucherBrowserView() = default;

void ReferenceVoucherBrowserView::selectType(VoucherType type) {
    if (type == type_) return;
    type_ = type;
    // setChecked does not emit idClicked, so this cannot call selectType again; after a click the
    // segment is already checked.
    segments_->button(int(type))->setChecked(true);
    watchType();
    showList();
}

void ReferenceVoucherBrowserView::watchType() {
    // Answers of the list left behind must not land in the new one: its watch goes with its context.
    if (vouchersWatch_) vouchersWatch_->parent()->deleteLater();
    // The watch is parented to this object rather than to the view, which is what lets one watch
    // end while the view and its ledger watch live on.
    auto* context = new QObject(this);
    // Forgets the former type's vouchers, so isLoaded() turns false and showList draws the ring
    // instead of old rows under the new type's name.
    vouchers_ = {};
    vouchersWatch_ = scope_.referenceVouchers().watchByType(type_, context, vouchers_.onResult([this] { showList(); }),
                                                            vouchers_.onError([this] { showList(); }));
}

QStringList ReferenceVoucherBrowserView::rowTexts() const { return rowTextsOf(rows_); }

// Rebuilds the whole list from the two watched values. A failure comes first, then the ring while
// either value is missing, then the empty text, then one row per voucher.
void ReferenceVoucherBrowserView::showList() {
    // The keyboard on a row stays on the same order's row through the rebuild, or on the row in
    // its place once the order is no longer listed, and on the kind of voucher listed once no row
    // is left.
    keptFocus_.remember(list_, segments_->checkedButton());
    // Taken before the rows are cleared and used further down, so the first row is singled out
    // only when no row's focus is being kept.
    const bool isKeyboardOnRow = keptFocus_.isKeeping();
    // The guard runs on every way out of the function, so the focus is restored after the error,
    // ring, empty and filled cases alike.
    const auto refocus = qScopeGuard([this] { keptFocus_.restore(list_, segments_->checkedButton()); });
    hr_ui::clearLayout(rows_);
    const std::exception_ptr error = ledgers_.error() ? ledgers_.error() : vouchers_.error();
    if (error) {
        rows_->addWidget(new ErrorState(error, list_));
        return;
    }
    if (!isLoaded()) {
        rows_->addWidget(new ProgressRing(list_), 0, Qt::AlignCenter);
        return;
    }
    const AppLocalizations& l = AppLocalizations::require(this);
    const QString label = voucherTypeLabel(l.language(), type_);
    if (vouchers_->empty()) {
        auto* empty = new StyledLabel(l.text("No %1 vouchers yet", "لا يوجد %1 بعد").arg(label), TextStyles::labelMedium(), list_);
        empty->setAlignment(Qt::AlignCenter);
        rows_->addWidget(empty, 1);
        return;
    }
    bool first = true;
    for (const Voucher& v : *vouchers_) {
        QString party = QStringLiteral("—");
        for (const Ledger& ledger : *ledgers_) {
            if (v.partyLedgerId == ledger.id) party = ledger.name;
        }
        QWidget* content = flexRow(list_, {{v.voucherNumber, 2, TextStyles::body(), Qt::AlignLeading},
                                           {dayText(v.voucherDate), 2, TextStyles::secondary(), Qt::AlignLeading},
                                           {party, 3, TextStyles::body(), Qt::AlignLeading},
                                           {v.narration.value_or(QString()), 3, TextStyles::secondary(), Qt::AlignLeading}});
        const std::int64_t id = v.id;
        const QString title = label + QStringLiteral(" ") + v.voucherNumber;
        auto* row = new KeyboardRow(content, [this, id, title] { onOpen_(id, title); }, first && !isKeyboardOnRow, list_);
        row->setObjectName(QStringLiteral("voucherRow"));
        // The property name must match the one given to keptFocus_ in the header, or the focus
        // could not find the order's row again.
        row->setProperty("voucherId", QVariant::fromValue<qint64>(id));
        rows_->addWidget(row);
        first = false;
    }
    rows_->addStretch();
}

void ReferenceVoucherBrowserView::retranslate() {
    const AppLocalizations& l = AppLocalizations::require(this);
    for (VoucherType type : kReferenceTypes) segments_->button(int(type))->setText(voucherTypeLabel(l.language(), type));
}

bool ReferenceVoucherBrowserView::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) {
        retranslate();
        showList();
    }
    return QWidget::event(event);
}

ReferenceVoucherDetailView::ReferenceVoucherDetailView(AppContext& context, CompanyScope& scope, std::int64_t voucherId, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope), voucherId_(voucherId) {
    setObjectName(QStringLiteral("referenceVoucherDetail"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(24, 16, 24, 16);
    layout_->setSpacing(0);
    CompanyScope* s = &scope_;
    const std::int64_t id = voucherId_;
    // The tables listed are the ones whose changes call for another run. The query reads all parts
    // of Data together, so the names and lines in one answer belong to the same run.
    watchQuery<Data>(
        scope_.database(),
        {QStringLiteral("vouchers"), QStringLiteral("reference_voucher_lines"), QStringLiteral("stock_items"), QStringLiteral("godowns"),
         QStringLiteral("currencies")},
        this,
        [s, id] {
            Data data{.currencies = s->currencies().currencies(),
                      .voucher = s->reports().voucherById(id),
                      .items = s->referenceVouchers().stockItems(),
                      .godowns = s->referenceVouchers().godowns(),
                      .lines = s->referenceVouchers().linesFor(id)};
            data.mayMarkOrders = s->accessGuard().signedInOperatorId().has_value() && s->accessGuard().role() != OperatorRole::viewer;
            return data;
        },
        data_.onResult([this] { redraw(); }), data_.onError([this] { redraw(); }));
    // Its answers go to showStatus, which rebuilds only the status row and leaves the line list
    // and its scroll position alone.
    scope_.referenceVouchers().watchFulfilled(voucherId_, this, fulfilled_.onResult([this] { showStatus(); }),
                                              fulfilled_.onError([this] { showStatus(); }));
    redraw();
}

ReferenceVoucherDetailView::~ReferenceVoucherDetailView() = default;

QString ReferenceVoucherDetailView::statusText() const { return status_ ? status_->text() : QString(); }

QStringList ReferenceVoucherDetailView::lineTexts() const { return lines_ ? rowTextsOf(lines_) : QStringList(); }

void ReferenceVoucherDetailView::redraw() {
    // Asked before the clearing, while the old button can still be compared. An earlier true is
    // kept, because the rebuild calls showStatus, which finds no old button and must not lose the
    // answer; it is dropped once the new button takes the focus. window()->focusWidget() also
    // answers while the window is inactive.
    keyboardOnToggle_ = keyboardOnToggle_ || (toggle_ && window()->focusWidget() == toggle_);
    hr_ui::clearLayout(layout_);
    // The widgets behind these pointers went with the layout. Null keeps the accessors from
    // reading dead objects, and makes showStatus return when the flag arrives while there is no
    // status row.
    statusRow_ = nullptr;
    status_ = nullptr;
    toggle_ = nullptr;
    lines_ = nullptr;
    if (data_.error()) {
        layout_->addWidget(new ErrorState(data_.error(), this));
        return;
    }
    if (!data_.isLoaded()) {
        layout_->addWidget(new ProgressRing(this), 0, Qt::AlignCenter);
        return;
    }
    const AppLocalizations& l = AppLocalizations::require(this);
    const Voucher& v = data_->voucher;
    layout_->addWidget(new StyledLabel(voucherTypeLabel(l.language(), v.voucherType) + QStringLiteral(" · ") + v.voucherNumber,
                                       TextStyles::heading(), this));
    layout_->addWidget(new StyledLabel(dayText(v.voucherDate), TextStyles::secondary(), this));
    if (v.narration) {
        layout_->addSpacing(8);
        layout_->addWidget(new StyledLabel(*v.narration, TextStyles::body(), this));
    }
    if (ReferenceVoucherRepository::isOrder(v.voucherType)) {
        layout_->addSpacing(8);
        statusRow_ = new QWidget(this);
        auto* row = new QHBoxLayout(statusRow_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        layout_->addWidget(statusRow_);
        // The flag may have loaded before the voucher, in which case no further answer would come
        // to fill the row.
        showStatus();
    }
    layout_->addSpacing(24);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setProperty("divider", true);
    layout_->addWidget(divider);
    QWidget* content = nullptr;
    layout_->addWidget(scrolling(this, content, lines_, false), 1);
    // Without a base currency the decimal places are unknown, so even a stored rate is shown as a
    // dash. With two decimal places a rateMinor of 1250 stands for 12.50.
    const std::optional<Currency> currency = baseCurrencyOf(data_->currencies);
    for (const ReferenceVoucherLine& line : data_->lines) {
        QString item = QStringLiteral("—");
        for (const StockItem& s : data_->items) {
            if (s.id == line.stockItemId) item = s.name;
        }
        QString location;
        for (const Godown& g : data_->godowns) {
            if (line.godownId == g.id) location = g.name;
        }
        const QString rate = line.rateMinor && currency ? Money(*line.rateMinor, currency->decimalPlaces, currency->symbol).format()
                                                        : QStringLiteral("—");
        // The quantity is printed as the stored integer, unscaled, which matches the entry form:
        // 12 typed there is stored as 12. AlignAbsolute keeps the figures at the right edge in a
        // right-to-left layout too.
        lines_->addWidget(flexRow(content, {{item, 3, TextStyles::body(), Qt::AlignLeading},
                                            {location, 1, TextStyles::secondary(), Qt::AlignLeading},
                                            {line.quantityMinor.str().c_str(), 1, TextStyles::body(), Qt::AlignRight | Qt::AlignAbsolute},
                                            {rate, 1, TextStyles::body(), Qt::AlignRight | Qt::AlignAbsolute}}));
    }
    lines_->addStretch();
}

void ReferenceVoucherDetailView::showStatus() {
    if (!statusRow_) return;
    keyboardOnToggle_ = keyboardOnToggle_ || (toggle_ && window()->focusWidget() == toggle_);
    hr_ui::clearLayout(statusRow_->layout());
    status_ = nullptr;
    toggle_ = nullptr;
    if (!fulfilled_.isLoaded() || !data_.isLoaded()) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    const bool fulfilled = *fulfilled_;
    status_ = new StyledLabel(fulfilled ? l.text("Fulfilled: stays in this year", "مُنفَّذ: يبقى في هذه السنة")
                                        : l.text("Open: carried into the new year when this year is closed",
                                                 "مفتوح: يُنقل إلى السنة الجديدة عند إقفال هذه السنة"),
                              TextStyles::secondary(), statusRow_);
    status_->setObjectName(QStringLiteral("orderStatus"));
    statusRow_->layout()->addWidget(status_);
    // The permission was worked out with the data, whereas the session is asked now, and asked
    // again on the click, since the operator may have signed out in between.
    if (data_->mayMarkOrders && context_.operatorSession().operatorId()) {
        toggle_ = new QPushButton(fulfilled ? l.text("Mark as open again", "إعادته مفتوحًا") : l.text("Mark as fulfilled", "تعليمه كمنفَّذ"),
                                  statusRow_);
        toggle_->setObjectName(QStringLiteral("toggleFulfilled"));
        toggle_->setProperty("variant", QStringLiteral("text"));
        toggle_->setAutoDefault(false);
        // The handler keeps the state the button was drawn with and writes its opposite: drawn
        // while the order is open, it passes true.
        connect(toggle_, &QPushButton::clicked, this, [this, fulfilled] {
            const std::optional<std::int64_t> operatorId = context_.operatorSession().operatorId();
            if (!operatorId) return;
            ReferenceVoucherRepository& repo = scope_.referenceVouchers();
            const std::int64_t id = voucherId_;
            const std::int64_t op = *operatorId;
            // The comma gives the task a bool to return. Success needs no handling here, because
            // the changed flag arrives through the fulfilled_ watch and showStatus then draws the
            // new text and button; a failure shows a message.
            scope_.database().submit<bool>(
                this, [&repo, fulfilled, op, id] { return repo.setFulfilled(!fulfilled, op, id), true; }, [](bool) {},
                [this](std::exception_ptr error) {
                    hr_ui::snack(this, friendlyErrorMessage(AppLocalizations::require(this).language(), error));
                });
        });
        statusRow_->layout()->addWidget(toggle_);
        // Marked, the order keeps the keyboard on the button, which now marks it back.
        if (keyboardOnToggle_) {
            // A child added to a visible parent stays hidden until shown, so the button is shown
            // first for the focus to land on it now.
            toggle_->show();
            toggle_->setFocus(Qt::OtherFocusReason);
            keyboardOnToggle_ = false;
        }
    }
    // redraw gives statusRow_ a QHBoxLayout, which makes the cast valid; the stretch keeps text
    // and button at the leading edge.
    static_cast<QHBoxLayout*>(statusRow_->layout())->addStretch();
}

bool ReferenceVoucherDetailView::event(QEvent* event) {
    // The texts of this view are made in redraw and the showStatus it calls, so this covers a new
    // language.
    if (event->type() == kUiScopeChangedEvent) redraw();
    return QWidget::event(event);
}

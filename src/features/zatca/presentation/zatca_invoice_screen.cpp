/*
 * Shows a company's ZATCA e-invoices as a list with one panel beside it that holds a hint, an
 * invoice's detail, the generate form or the onboarding. Results from the invoice watch end in
 * renderBody, which shows a progress ring or an error until there are invoices to draw. Every
 * opening of a panel goes through setMode, which stores mode_ and selectedId_ before redrawing,
 * and renderPanel then decides whether the present panel is kept or replaced. Submissions run on
 * pool threads and report back on the interface thread, with submissions_ holding their state by
 * invoice id so that a rebuilt detail can show it. Those threads use objects by reference, so the
 * destructor waits for them.
 */
#include "features/zatca/presentation/zatca_invoice_screen.h"

#include "app/app_context.h"
#include "core/errors/friendly_error_message.h"
#include "core/theme/app_theme.h"
#include "core/widgets/error_state.h"
#include "core/widgets/keyboard_row.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/qr_code_view.h"
#include "core/widgets/screen_parts.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/providers/company_scope.h"
#include "data/refusal/refused_state.h"
#include "data/repositories/zatca/zatca_credential_store.h"
#include "features/zatca/presentation/zatca_generate_invoice_form.h"
#include "features/zatca/presentation/zatca_onboarding_panel.h"
#include "features/zatca/presentation/zatca_onboarding_record_watch.h"
#include "features/zatca/presentation/zatca_onboarding_texts.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QFrame>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// A verified mark in the success colour once onboarded, an information mark otherwise.
class OnboardingIcon : public QWidget {
public:
    // The size is tied to the coordinates in paintEvent, which are written for a 22 by 22 square
    // centred on (11, 11); changing one means changing the other.
    explicit OnboardingIcon(QWidget* parent) : QWidget(parent) { setFixedSize(22, 22); }
    void setVerified(bool verified) {
        verified_ = verified;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppTheme& theme = AppTheme::of(this);
        const QColor colour = verified_ ? theme.semantic().success : theme.scheme().onSurfaceVariant;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The pen is centred on the line it draws: 1.8 wide on a circle from 2 to 20, it covers
        // about 1.1 to 20.9 and so stays inside the widget.
        painter.setPen(QPen(colour, 1.8));
        painter.drawEllipse(QRectF(2, 2, 18, 18));
        if (verified_) {
            QPainterPath tick;
            tick.moveTo(6.5, 11.5);
            tick.lineTo(9.8, 14.5);
            tick.lineTo(15.5, 7.5);
            painter.drawPath(tick);
        } else {
            // A flat-ended stem and a dot filled without an outline: round or square ends and an
            // outlined dot reach into each other at this size and the "i" reads as a bar.
            painter.setPen(QPen(colour, 1.8, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(QPointF(11, 10), QPointF(11, 15.5));
            painter.setPen(Qt::NoPen);
            // The brush comes after the circle is drawn, otherwise the ring would be filled too.
            // The dot reaches from 5.3 to 7.9, which leaves a gap before the stem starts at 10.
            painter.setBrush(colour);
            painter.drawEllipse(QPointF(11, 6.6), 1.3, 1.3);
        }
    }

private:
    bool verified_ = false;
};

// A hairline between the list and the panel, in the theme's outline colour toned down.
class VerticalDivider : public QWidget {
public:
    explicit VerticalDivider(QWidget* parent) : QWidget(parent) { setFixedWidth(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QColor colour = AppTheme::of(this).scheme().outline;
        // This replaces the alpha of the theme's colour instead of scaling it, so an outline that
        // is already translucent also ends at 0.35.
        colour.setAlphaF(0.35f);
        QPainter(this).fillRect(rect(), colour);
    }
};

// The two accepted outcomes share the return after the switch. There is no default case, so a
// compiler can warn when a status is added, but until it gets a case here it would be drawn in the
// success colour.
QColor statusColour(const AppTheme& theme, ZatcaClearanceStatus status) {
    switch (status) {
        case ZatcaClearanceStatus::notSubmitted:
            // The muted text colour of the theme in force: the dark theme's token alone would
            // vanish on the light theme's background.
            return theme.typography().secondary.color;
        case ZatcaClearanceStatus::pendingClearance:
            return theme.scheme().primary;
        case ZatcaClearanceStatus::rejected:
            return theme.semantic().danger;
        case ZatcaClearanceStatus::cleared:
        case ZatcaClearanceStatus::reported:
            break;
    }
    return theme.semantic().success;
}

// Used for the pill and for the rowText property of a list row, so both name a status in the same
// words.
QString clearanceStatusText(const AppLocalizations& l, ZatcaClearanceStatus status) {
    switch (status) {
        case ZatcaClearanceStatus::notSubmitted:
            return l.text("Not submitted", "لم يُرسل");
        case ZatcaClearanceStatus::pendingClearance:
            return l.text("Pending clearance", "قيد الاعتماد");
        case ZatcaClearanceStatus::cleared:
            return l.text("Cleared", "معتمدة");
        case ZatcaClearanceStatus::rejected:
            return l.text("Rejected", "مرفوضة");
        case ZatcaClearanceStatus::reported:
            break;
    }
    return l.text("Reported", "مُبلَّغ عنها");
}

// A small label with a thin border, border and text in the colour of the status.
class StatusPill : public QWidget {
public:
    // refit looks up the theme and the texts through this widget while it is being constructed, so
    // both must already be reachable from here at that moment.
    StatusPill(ZatcaClearanceStatus status, QWidget* parent) : QWidget(parent), status_(status) {
        setObjectName(QStringLiteral("statusPill"));
        refit();
    }
    // Worked out on each call instead of being stored, so a change of language needs no more than
    // a new measurement and a repaint.
    QString text() const { return clearanceStatusText(AppLocalizations::require(this), status_); }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppTheme& theme = AppTheme::of(this);
        const QColor colour = statusColour(theme, status_);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colour, 1));
        // The half-pixel inset keeps the 1-wide border whole: a pill of 60 by 20 has its border
        // line from 0.5 to 59.5 across, so no part of the stroke is cut off at the edge. A radius
        // of half the height makes the ends round.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0, height() / 2.0);
        painter.setFont(theme.textTheme().labelSmall.font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
    bool event(QEvent* event) override {
        // A new language changes the text and a new theme can change the font, so the size
        // measured earlier may no longer fit. The event is still passed on to QWidget.
        if (event->type() == kUiScopeChangedEvent) refit();
        return QWidget::event(event);
    }

private:
    // Leaves 9 pixels at each side and 3 above and below: a text 40 wide and 14 high gives a pill
    // of 58 by 20. The explicit update matters when the new size equals the old one but the colour
    // or text has changed.
    void refit() {
        const QFontMetrics metrics(AppTheme::of(this).textTheme().labelSmall.font());
        setFixedSize(metrics.horizontalAdvance(text()) + 18, metrics.height() + 6);
        update();
    }
    ZatcaClearanceStatus status_;
};

// A label over a value the user can select and copy.
QWidget* detailField(const QString& label, const QString& value, bool monospace, const QString& name, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(new StyledLabel(label, TextStyles::labelSmall(), box));
    StyledLabel::StylePicker style = TextStyles::body();
    if (monospace) {
        style = [](const AppTheme& t) {
            // Works on a copy, so the theme's own style is untouched and everything but the family
            // still follows it.
            TextStyle s = t.textTheme().bodySmall;
            s.family = QStringLiteral("monospace");
            return s;
        };
    }
    auto* text = new StyledLabel(value, style, box);
    text->setObjectName(name);
    text->setWordWrap(true);
    // With these flags a QLabel takes the focus on a click but does not become a Tab stop, so the
    // fields do not lengthen the way to the buttons.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(text);
    return box;
}

// Returns a function of the theme and not a finished style, so the colour is read from whichever
// theme is passed in.
StyledLabel::StylePicker warningText() {
    return [](const AppTheme& t) { return t.typography().body.withColor(t.semantic().warning); };
}

// A frameless vertical scroll area over the window's background.
QScrollArea* verticalScrollArea(const QString& name, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(name);
    scroll->setFrameShape(QFrame::NoFrame);
    // The invoices' rows and the detail's buttons take Tab, and the area scrolls to each; it is no
    // stop of its own.
    scroll->setFocusPolicy(Qt::NoFocus);
    // The content follows the width of the viewport, and as there is no horizontal bar, the
    // word-wrapped labels break into more lines when the panel gets narrow.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

// The name is more than decoration: the submit button's handler finds the old error label by the
// name submitError.
StyledLabel* wrapped(const QString& text, StyledLabel::StylePicker style, const QString& name, QWidget* parent) {
    auto* label = new StyledLabel(text, std::move(style), parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// Compares the exact, case-sensitive keys. The key "none" is a recorded answer of its own; an
// empty or unknown key ends in the last sentence instead.
QString zatcaChainLabel(const AppLocalizations& l, const QString& chain) {
    if (chain == QLatin1String("production")) return l.text("Production", "بيئة الإنتاج");
    if (chain == QLatin1String("simulation")) return l.text("Simulation", "بيئة المحاكاة");
    if (chain == QLatin1String("developerPortal")) return l.text("Developer portal (testing only)", "بوابة المطورين (للاختبار فقط)");
    if (chain == QLatin1String("none")) return l.text("None: made without a certificate", "لا شيء: أُنشئت بلا شهادة");
    return l.text("Not recorded: made by an earlier version", "غير مسجّلة: أنشأها إصدار سابق");
}

ZatcaInvoiceScreen::ZatcaInvoiceScreen(AppContext& context, CompanyScope& scope, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope) {
    setObjectName(QStringLiteral("zatcaInvoiceScreen"));
    // The screen holds the keyboard itself where none of its controls takes it (its keys work from
    // there), but is never a Tab stop: it has no look of its own to show the focus by.
    setFocusPolicy(Qt::ClickFocus);
    // Made before anything that reads it: the status bar, the generate form and the submission
    // area all ask this one object whether the company is onboarded.
    record_ = new ZatcaOnboardingRecordWatch(context_, scope_, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    auto* header = new QHBoxLayout;
    title_ = new StyledLabel(TextStyles::heading(), this);
    header->addWidget(title_, 1);
    generate_ = new QPushButton(this);
    generate_->setObjectName(QStringLiteral("generateInvoice"));
    // Inside a QDialog a push button is auto-default unless told otherwise, and Enter pressed in
    // another control could then trigger it.
    generate_->setAutoDefault(false);
    generate_->setToolTip(QStringLiteral("Alt+C"));
    header->addWidget(generate_);
    layout->addLayout(header);

    auto* statusBar = new QHBoxLayout;
    statusBar->setSpacing(10);
    statusIcon_ = new OnboardingIcon(this);
    statusIcon_->setObjectName(QStringLiteral("onboardingIcon"));
    statusBar->addWidget(statusIcon_, 0, Qt::AlignVCenter);
    status_ = new StyledLabel(TextStyles::body(), this);
    status_->setObjectName(QStringLiteral("onboardingStatus"));
    status_->setWordWrap(true);
    statusBar->addWidget(status_, 1);
    onboarding_ = new QPushButton(this);
    onboarding_->setObjectName(QStringLiteral("zatcaOnboarding"));
    onboarding_->setProperty("variant", QStringLiteral("outlined"));
    onboarding_->setAutoDefault(false);
    statusBar->addWidget(onboarding_);
    layout->addLayout(statusBar);

    // This host and body_ below have the same stretch in the same layout. renderBody shows one and
    // hides the other, and as a hidden widget takes no room, the visible one gets the whole space.
    stateHost_ = new QWidget(this);
    stateLayout_ = new QVBoxLayout(stateHost_);
    stateLayout_->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stateHost_, 1);

    body_ = new QWidget(this);
    auto* bodyLayout = new QHBoxLayout(body_);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    QScrollArea* listScroll = verticalScrollArea(QStringLiteral("invoiceList"), body_);
    auto* list = new QWidget(listScroll);
    rows_ = new QVBoxLayout(list);
    rows_->setSpacing(2);
    listScroll->setWidget(list);
    // List and panel share the width 2 to 3: of 1001 pixels the divider takes 1, the list 400 and
    // the panel 600, as long as their minimum sizes allow it.
    bodyLayout->addWidget(listScroll, 2);
    bodyLayout->addWidget(new VerticalDivider(body_));
    auto* panelHost = new QWidget(body_);
    panelLayout_ = new QVBoxLayout(panelHost);
    bodyLayout->addWidget(panelHost, 3);
    // Called by hand once both layouts exist, because a screen created in its final direction need
    // not receive a direction change event.
    keepGapsBesideDivider();
    layout->addWidget(body_, 1);

    // Alt+C belongs to this screen while the focus is anywhere inside it, also inside the form.
    auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_C), this);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, &ZatcaInvoiceScreen::openGenerate);
    connect(generate_, &QPushButton::clicked, this, &ZatcaInvoiceScreen::openGenerate);
    connect(onboarding_, &QPushButton::clicked, this, &ZatcaInvoiceScreen::openOnboarding);
    // The detail is rebuilt by force since its submission area depends on the onboarding record.
    // An open generate form is left alone, so nothing entered there is lost; it was given the
    // record watch itself.
    connect(record_, &ZatcaOnboardingRecordWatch::changed, this, [this] {
        renderStatusBar();
        if (mode_ == PanelMode::detail) renderPanel(true);
    });
    // A value and an error both lead to renderBody, which tells them apart by asking invoices_.
    scope_.zatcaInvoices().watchInvoices(this, invoices_.onResult([this] { renderBody(); }),
                                         invoices_.onError([this] { renderBody(); }));
    retranslate();
    renderBody();
    // Alt+C works while the focus is inside the screen, so the screen takes the focus itself and
    // the key is usable before anything has been clicked.
    setFocus(Qt::OtherFocusReason);
}

// The panel is deleted first because the generate form was given *record_. Left to QObject,
// children go in the order they were made, and the record watch would be gone before the form.
ZatcaInvoiceScreen::~ZatcaInvoiceScreen() {
    delete panel_;
    panel_ = nullptr;
    // The pool threads hold references to the credential store and the invoice repository, so they
    // must end before the screen lets go. This blocks the interface thread until each running
    // submission has returned, including one still waiting for its answer.
    for (QFuture<std::exception_ptr>& running : running_) running.waitForFinished();
}

QString ZatcaInvoiceScreen::statusText() const { return status_->text(); }

// The constructor leaves the title and both buttons without text, so this has to run once before
// the screen is shown and again on each change of language. The status sentence is
// language-dependent too and is therefore redrawn at the end.
void ZatcaInvoiceScreen::retranslate() {
    const AppLocalizations& l = AppLocalizations::require(this);
    title_->setText(l.text("e-Invoicing (ZATCA)", "الفوترة الإلكترونية (زاتكا)"));
    generate_->setText(l.text("Generate Invoice", "إنشاء فاتورة"));
    onboarding_->setText(l.text("ZATCA onboarding", "الربط مع زاتكا"));
    renderStatusBar();
}

void ZatcaInvoiceScreen::renderStatusBar() {
    const AppLocalizations& l = AppLocalizations::require(this);
    // The cast holds because the constructor put an OnboardingIcon there; keep the two in step if
    // the icon's type changes.
    static_cast<OnboardingIcon*>(statusIcon_)->setVerified(record_->isOnboarded());
    // The order matters: the record is read for the summary only after loading and error have been
    // ruled out. While it loads the line stays blank, so no claim about onboarding is made too
    // early.
    if (!record_->isLoaded()) status_->setText({});
    else if (record_->error()) status_->setText(friendlyErrorMessage(l.language(), record_->error()));
    else status_->setText(zatcaOnboardingSummary(l, record_->record()));
}

// Opening the form clears the selection, so no row in the list stays tinted beside it.
void ZatcaInvoiceScreen::openGenerate() { setMode(PanelMode::generate, std::nullopt); }

void ZatcaInvoiceScreen::openOnboarding() { setMode(PanelMode::onboarding, std::nullopt); }

void ZatcaInvoiceScreen::showDetail(std::int64_t id) { setMode(PanelMode::detail, id); }

void ZatcaInvoiceScreen::setMode(PanelMode mode, std::optional<std::int64_t> selected) {
    // Looking at another invoice drops what the last one's button said; a submission still
    // running keeps its entry, so its button stays disabled wherever it shows again.
    if (selected != selectedId_) {
        for (auto it = submissions_.begin(); it != submissions_.end();) {
            // erase returns the entry after the removed one, so the iterator stays valid and must
            // not be advanced again.
            it = it->submitting ? std::next(it) : submissions_.erase(it);
        }
    }
    // Both members are set before drawing, since renderList tints by selectedId_ and renderPanel
    // reads the two together.
    mode_ = mode;
    selectedId_ = selected;
    renderList();
    // Going from one invoice to another keeps the mode at detail, so without force the old invoice
    // would stay on show. The other modes are not forced: pressing Alt+C in an open form leaves
    // the form and its input as they are.
    renderPanel(mode == PanelMode::detail);
}

void ZatcaInvoiceScreen::renderBody() {
    screen_parts::clear(stateLayout_);
    if (invoices_.error() || !invoices_.isLoaded()) {
        // The panel goes, with whatever a form held, but mode_ and selectedId_ stay. When invoices
        // arrive again, renderPanel finds no panel and builds the one for that mode.
        delete panel_;
        panel_ = nullptr;
        body_->hide();
        stateHost_->show();
        // The error is asked for first, so it is shown even when nothing has been loaded yet,
        // where the ring would otherwise turn without end.
        if (invoices_.error()) stateLayout_->addWidget(new ErrorState(invoices_.error(), stateHost_));
        else stateLayout_->addWidget(new ProgressRing(stateHost_), 0, Qt::AlignCenter);
        return;
    }
    stateHost_->hide();
    body_->show();
    renderList();
    // A form or the onboarding keeps what it holds while the list changes beside it.
    renderPanel(mode_ == PanelMode::detail || mode_ == PanelMode::empty);
}

// Rebuilds all rows each time. The focused row is remembered by invoice id, not by pointer or
// position, because the widget is replaced and the order may have changed.
void ZatcaInvoiceScreen::renderList() {
    if (!invoices_.isLoaded()) return;
    QWidget* focused = QApplication::focusWidget();
    std::optional<std::int64_t> focusedId;
    // The property marks a widget as an invoice row, and the ancestor check limits this to rows of
    // this list. It must be read before the rows are cleared below.
    if (focused && focused->property("invoiceId").isValid() && rows_->parentWidget()->isAncestorOf(focused))
        focusedId = focused->property("invoiceId").toLongLong();
    screen_parts::clear(rows_);
    const AppLocalizations& l = AppLocalizations::require(this);
    QWidget* list = rows_->parentWidget();
    if (invoices_->empty()) {
        // Set as the generate form's empty sentence beside it is, so the two read as one kind of line.
        auto* none = new StyledLabel(l.text("No invoices generated yet", "لم تُنشأ أي فاتورة بعد"), TextStyles::labelSmall(), list);
        none->setObjectName(QStringLiteral("noInvoices"));
        none->setAlignment(Qt::AlignCenter);
        rows_->addWidget(none, 1);
        return;
    }
    const AppTheme& theme = AppTheme::of(this);
    for (const ZatcaInvoiceListItem& item : *invoices_) {
        const bool selected = selectedId_ == item.id;
        auto* content = new QWidget(list);
        if (selected) {
            QColor tint = theme.scheme().primary;
            tint.setAlphaF(0.08);
            // A plain QWidget does not paint its palette's window colour by itself; without this
            // the tint would be set but not seen.
            content->setAutoFillBackground(true);
            QPalette palette = content->palette();
            palette.setColor(QPalette::Window, tint);
            content->setPalette(palette);
        }
        auto* rowLayout = new QHBoxLayout(content);
        rowLayout->setContentsMargins(10, 6, 10, 6);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(new StyledLabel(item.voucherNumber, TextStyles::body(), content));
        texts->addWidget(new StyledLabel(QStringLiteral("ICV ") + QString::number(item.icv), TextStyles::labelSmall(), content));
        rowLayout->addLayout(texts, 1);
        rowLayout->addWidget(new StatusPill(item.status, content), 0, Qt::AlignVCenter);
        // Copied out because the handler runs later, when the list that item refers to may have
        // been replaced.
        const std::int64_t id = item.id;
        auto* row = new KeyboardRow(content, [this, id] {
            // The row goes with the list it belongs to: the list is rebuilt once the key is handled.
            QMetaObject::invokeMethod(this, [this, id] { showDetail(id); }, Qt::QueuedConnection);
        }, false, list);
        row->setObjectName(QStringLiteral("invoiceRow-%1").arg(id));
        row->setProperty("invoiceId", QVariant::fromValue<qlonglong>(id));
        // Joins the row's texts into one string: a voucher S-12 with counter 5 that is cleared
        // gives "S-12 / ICV 5 / Cleared" in English.
        row->setProperty("rowText", item.voucherNumber + QStringLiteral(" / ICV ") + QString::number(item.icv) + QStringLiteral(" / ") +
                                        clearanceStatusText(l, item.status));
        rows_->addWidget(row);
        // An empty focusedId equals no id, so a rebuild does not pull the focus into the list when
        // it was elsewhere, for instance in the form.
        if (focusedId == id) row->setFocus();
    }
    // Takes up the remaining height, so a short list stays at the top instead of spreading out.
    rows_->addStretch(1);
}

// Replaces the panel with one for mode_. Without force, a panel that already shows this mode is
// kept, which is how the form and the onboarding survive updates of the list.
void ZatcaInvoiceScreen::renderPanel(bool force) {
    if (!invoices_.isLoaded()) return;
    if (panel_ && !force && panelShown_ == mode_) return;
    QWidget* host = panelLayout_->parentWidget();
    // Must be asked before the panel is hidden, because hiding a widget takes the focus away from
    // it.
    const bool hadFocus = panel_ && panel_->isAncestorOf(QApplication::focusWidget());
    if (panel_) {
        // The call can come from inside the panel itself, as when the form reports an invoice and
        // showDetail runs directly, so deleting it at once would destroy an object whose code is
        // still running. Hiding it keeps the old panel from standing beside the new one until the
        // event loop deletes it.
        panel_->hide();
        panel_->deleteLater();
        panel_ = nullptr;
    }
    panelShown_ = mode_;
    const AppLocalizations& l = AppLocalizations::require(this);
    switch (mode_) {
        case PanelMode::empty: {
            auto* hint = new StyledLabel(l.text("Select an invoice to view its QR code and clearance status.",
                                                "اختر فاتورة لعرض رمزها السريع وحالة اعتمادها."),
                                         TextStyles::secondary(), host);
            hint->setObjectName(QStringLiteral("panelHint"));
            hint->setAlignment(Qt::AlignCenter);
            hint->setWordWrap(true);
            panel_ = hint;
            break;
        }
        case PanelMode::generate:
            // The first callback opens the detail of the invoice id it receives, the second goes
            // back to the hint. Both run within the form's own call and rely on the delayed
            // deletion above.
            panel_ = new ZatcaGenerateInvoiceForm(
                context_, scope_, *record_, [this](std::int64_t id) { showDetail(id); },
                [this] { setMode(PanelMode::empty, selectedId_); }, host);
            break;
        case PanelMode::detail: {
            const ZatcaInvoiceListItem* item = nullptr;
            for (const ZatcaInvoiceListItem& candidate : *invoices_) {
                if (selectedId_ == candidate.id) {
                    item = &candidate;
                    break;
                }
            }
            // An invoice that is selected but no longer in the list gives a blank widget, so
            // panel_ is set on every path and can be added below.
            panel_ = item ? buildDetail(*item) : new QWidget(host);
            break;
        }
        case PanelMode::onboarding:
            panel_ = new ZatcaOnboardingPanel(context_, scope_, [this] {
                // Queued, so the mode changes after the onboarding panel's own handler has
                // returned; selectedId_ is read at that later time.
                QMetaObject::invokeMethod(this, [this] { setMode(PanelMode::empty, selectedId_); }, Qt::QueuedConnection);
            }, host);
            break;
    }
    panelLayout_->addWidget(panel_);
    panel_->show();
    // A rebuilt detail has a new submit button, so a keyboard user who was in the old panel is put
    // on it. When the invoice offers no such button, the focus is not moved here.
    if (hadFocus && mode_ == PanelMode::detail) {
        if (auto* button = panel_->findChild<QPushButton*>(QStringLiteral("submitToZatca"))) button->setFocus();
    }
}

// Builds a snapshot of the item: nothing in it updates itself, apart from what the submit button's
// handler changes in place. New data is shown by building the detail again through renderPanel.
QWidget* ZatcaInvoiceScreen::buildDetail(const ZatcaInvoiceListItem& item) {
    const AppLocalizations& l = AppLocalizations::require(this);
    QScrollArea* scroll = verticalScrollArea(QStringLiteral("invoiceDetail"), panelLayout_->parentWidget());
    auto* column = new QWidget(scroll);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(8, 0, 8, 12);
    layout->setSpacing(12);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(new StyledLabel(item.voucherNumber, TextStyles::heading(), column));
    titleRow->addWidget(new StatusPill(item.status, column), 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    layout->addLayout(titleRow);
    if (item.qrCodeBase64) {
        // Content that cannot be drawn as a code costs just the picture: the error takes its
        // place, and the hash, the counter and the submit button are still built.
        try {
            auto* qr = new QrCodeView(*item.qrCodeBase64, 3, column);
            qr->setObjectName(QStringLiteral("qrCode"));
            layout->addWidget(qr, 0, Qt::AlignHCenter);
        } catch (const std::exception& e) {
            layout->addWidget(wrapped(friendlyErrorMessage(l.language(), e), TextStyles::danger(), QStringLiteral("qrError"), column));
        }
    }
    layout->addWidget(detailField(l.text("ZATCA environment", "بيئة زاتكا"), zatcaChainLabel(l, item.chain), false,
                                  QStringLiteral("chain"), column));
    layout->addWidget(detailField(l.text("Invoice Counter Value (ICV)", "عداد الفواتير (ICV)"), QString::number(item.icv), false,
                                  QStringLiteral("icv"), column));
    layout->addWidget(detailField(l.text("Invoice Hash", "بصمة الفاتورة"), item.invoiceHash, true, QStringLiteral("invoiceHash"), column));
    // The hint is tied to notSubmitted, so it goes away once the invoice has any other status.
    if (item.status == ZatcaClearanceStatus::notSubmitted && item.attemptWithoutAnswer) {
        layout->addWidget(wrapped(l.text("An earlier attempt to send this invoice got no answer from ZATCA, so ZATCA may already have "
                                         "it. Send it again: the same document is sent, not a new one.",
                                         "محاولة سابقة لإرسال هذه الفاتورة لم تتلقَّ ردًّا من زاتكا، فقد تكون لدى زاتكا بالفعل. أرسلها مرة "
                                         "أخرى: يُرسل المستند نفسه لا مستند جديد."),
                                  warningText(), QStringLiteral("attemptWithoutAnswer"), column));
    }
    if (item.status == ZatcaClearanceStatus::notSubmitted) layout->addWidget(buildSubmissionArea(item, l));
    if (item.previouslySubmitted) {
        layout->addWidget(wrapped(l.text("ZATCA answered that it already held this invoice, from an earlier attempt whose answer did not "
                                         "arrive. It is recorded as accepted. For a standard invoice, the stamped copy is the one in the "
                                         "Fatoora portal.",
                                         "ردّت زاتكا بأن هذه الفاتورة لديها بالفعل، من محاولة سابقة لم يصل ردّها. وقد سُجّلت مقبولة. "
                                         "وللفاتورة الضريبية، النسخة المختومة هي الموجودة في بوابة فاتورة."),
                                  TextStyles::labelSmall(), QStringLiteral("heldAlready"), column));
    }
    if (item.status == ZatcaClearanceStatus::rejected) {
        layout->addWidget(wrapped(l.text("ZATCA rejected this document, so it is not an invoice. Put right what the messages below point "
                                         "to, then generate a new e-invoice for the voucher: it is offered again under Generate Invoice.",
                                         "رفضت الهيئة هذا المستند، فهو ليس فاتورة. صحّح ما تشير إليه الرسائل أدناه، ثم أنشئ فاتورة "
                                         "إلكترونية جديدة للمستند: سيُعرض مرة أخرى ضمن إنشاء فاتورة."),
                                  TextStyles::labelSmall(), QStringLiteral("rejected"), column));
    }
    // Not tied to a status: messages are listed whenever there are some, in the order they are
    // held.
    if (!item.messages.empty()) {
        layout->addWidget(new StyledLabel(l.text("ZATCA's messages", "رسائل زاتكا"), TextStyles::labelSmall(), column));
        const StyledLabel::StylePicker small = [](const AppTheme& t) { return t.textTheme().bodySmall; };
        for (const ZatcaValidationMessage& message : item.messages) {
            StyledLabel* text = wrapped(message.text(), small, QStringLiteral("zatcaMessage"), column);
            text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            layout->addWidget(text);
        }
    }
    layout->addStretch(1);
    // Called last because QScrollArea wants the widget's layout to be in place before the widget
    // is handed over.
    scroll->setWidget(column);
    return scroll;
}

// Returns a note or the submit button. The missing signature is checked first, since finishing the
// onboarding would not make an unsigned invoice sendable and the other note would mislead.
QWidget* ZatcaInvoiceScreen::buildSubmissionArea(const ZatcaInvoiceListItem& item, const AppLocalizations& l) {
    // A parent for the time being: when buildDetail adds the result to its layout, the widget
    // moves to the column there.
    QWidget* parent = panelLayout_->parentWidget();
    if (!item.isSigned) {
        return wrapped(l.text("This invoice was generated before the company was onboarded with ZATCA. It carries no signature and "
                              "cannot be submitted.",
                              "أُنشئت هذه الفاتورة قبل ربط الشركة بزاتكا، فهي لا تحمل توقيعًا ولا يمكن إرسالها."),
                       TextStyles::labelSmall(), QStringLiteral("unsignedNote"), parent);
    }
    if (!record_->isOnboarded()) {
        return wrapped(l.text("Finish ZATCA onboarding to submit this invoice.", "أكمل ربط الشركة بزاتكا لإرسال هذه الفاتورة."),
                       TextStyles::labelSmall(), QStringLiteral("finishOnboardingNote"), parent);
    }
    // value() returns a default entry for an unknown id and adds nothing to the map, so merely
    // looking at an invoice leaves no trace.
    const Submission state = submissions_.value(item.id);
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* button = new QPushButton(state.submitting ? l.text("Submitting…", "جارٍ الإرسال…") : l.text("Submit to ZATCA", "إرسال إلى زاتكا"), box);
    button->setObjectName(QStringLiteral("submitToZatca"));
    button->setAutoDefault(false);
    button->setEnabled(!state.submitting);
    const std::int64_t id = item.id;
    connect(button, &QPushButton::clicked, this, [this, id, button] {
        const AppLocalizations& l = AppLocalizations::require(this);
        // The button and the old error are changed in place because submit does not redraw the
        // panel. A later rebuild while the call runs gives the same look from the stored state.
        button->setEnabled(false);
        button->setText(l.text("Submitting…", "جارٍ الإرسال…"));
        if (auto* error = button->parentWidget()->findChild<QWidget*>(QStringLiteral("submitError"))) error->hide();
        submit(id);
    });
    layout->addWidget(button);
    if (!state.error.isEmpty()) layout->addWidget(wrapped(state.error, TextStyles::danger(), QStringLiteral("submitError"), box));
    return box;
}

void ZatcaInvoiceScreen::submit(std::int64_t id) {
    // The disabled button already prevents a second click; this check also holds for any other
    // caller, so one invoice has at most one submission running from this screen.
    if (submissions_.value(id).submitting) return;
    submissions_[id] = Submission{true, {}};
    // The gateway client waits for its answer in an event loop of its own and must stay on the
    // thread that made it, so each submission gets a thread of the pool: the client is made, used
    // once and closed there, while the interface keeps running. Its database work still goes
    // through the company's one worker.
    ZatcaCredentialStore& store = context_.zatcaCredentials();
    ZatcaInvoiceRepository& invoices = scope_.zatcaInvoices();
    const AppContext::ZatcaApiClientFactory factory = context_.zatcaApiClientFactory();
    // Taken now, on the interface thread, so the credentials read later belong to the company that
    // was open at the click. The worker does not capture the screen and touches none of its
    // members.
    const std::optional<std::int64_t> companyId = scope_.state().companyId;
    QFuture<std::exception_ptr> future = QtConcurrent::run([&store, &invoices, factory, companyId, id]() -> std::exception_ptr {
        try {
            // The record is read again on the worker instead of trusting what the panel showed. No
            // company counts the same as no record, and a record without a production CSID is
            // refused before a client is made.
            const std::optional<ZatcaOnboardingRecord> record = companyId ? store.read(*companyId) : std::nullopt;
            if (!record || !record->productionCsid)
                throw RefusedState(QStringLiteral("Not onboarded for production"), RefusalReason::eInvoiceNeedsOnboarding);
            std::unique_ptr<ZatcaApiClient> client = factory(record->environment);
            try {
                invoices.submitToZatca(id, *client, *record->productionCsid);
            } catch (...) {
                // The client is closed on both ways out, here before the exception travels on and
                // below after success. The second close stands outside this inner block, so a
                // failure in it does not lead to closing twice.
                client->close();
                throw;
            }
            client->close();
            return nullptr;
        } catch (...) {
            // The exception is returned as a value because QtConcurrent would wrap one that is not
            // a QException in its own type, and friendlyErrorMessage would no longer get the
            // original.
            return std::current_exception();
        }
    });
    // Kept so that the destructor has something to wait on; the watcher alone would not make it
    // wait.
    running_.push_back(future);
    auto* watcher = new QFutureWatcher<std::exception_ptr>(this);
    connect(watcher, &QFutureWatcher<std::exception_ptr>::finished, this, [this, watcher, id] {
        const std::exception_ptr error = watcher->result();
        watcher->deleteLater();
        // Removes every finished future, this one among them, so the list does not grow with each
        // submission.
        std::erase_if(running_, [](const QFuture<std::exception_ptr>& f) { return f.isFinished(); });
        // The entry is still there, since setMode spares those that are submitting. On success its
        // error stays empty, and the status shown comes from invoices_, not from here.
        Submission& state = submissions_[id];
        state.submitting = false;
        if (error) {
            const AppLocalizations& l = AppLocalizations::require(this);
            state.error = l.text("Submission did not complete. ", "لم يكتمل الإرسال. ") + friendlyErrorMessage(l.language(), error);
        }
        // Redraws just when this invoice is on show; a form or another invoice opened in the
        // meantime is not disturbed.
        if (mode_ == PanelMode::detail && selectedId_ == id) renderPanel(true);
    });
    // The future is set after the connection is made, so even a submission that has already ended
    // cannot finish unnoticed.
    watcher->setFuture(future);
}

// Left to right, the list gets 12 at its right and the panel 12 at its left. Mirrored, the list
// stands on the right, so its 12 moves to the left and the panel's to the right.
void ZatcaInvoiceScreen::keepGapsBesideDivider() {
    // A layout's margins stay on the sides they are given while its items mirror: the list's gap
    // and the panel's gap face the divider between them in either direction.
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    rows_->setContentsMargins(rightToLeft ? 12 : 0, 0, rightToLeft ? 0 : 12, 0);
    panelLayout_->setContentsMargins(rightToLeft ? 0 : 12, 0, rightToLeft ? 12 : 0, 0);
}

bool ZatcaInvoiceScreen::event(QEvent* event) {
    // The check covers a direction change that arrives before the constructor has made the
    // layouts.
    if (event->type() == QEvent::LayoutDirectionChange && rows_) keepGapsBesideDivider();
    if (event->type() == kUiScopeChangedEvent) {
        retranslate();
        // Rows and detail take their texts when they are built, so a new language means building
        // them again. The form and the onboarding are not rebuilt here, as that would discard what
        // they hold.
        renderList();
        if (mode_ == PanelMode::detail || mode_ == PanelMode::empty) renderPanel(true);
    }
    return QWidget::event(event);
}

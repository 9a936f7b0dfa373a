#include "features/vouchers/presentation/ledger_picker.h"

#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>

#include <algorithm>

namespace {

constexpr int kMaximumHeight = 180;
constexpr int kGap = 2;
constexpr int kLedgerIdRole = Qt::UserRole + 1;
constexpr int kNoMatchRole = Qt::UserRole + 2;

}  // namespace

LedgerPicker::LedgerPicker(QLineEdit* field) : QObject(field), field_(field) {
    field_->installEventFilter(this);
    connect(field_, &QLineEdit::textChanged, this, [this] {
        if (isShown()) refill();
    });
}

LedgerPicker::~LedgerPicker() {
    // The panel lives in the window, not in the field: it goes with the field's picker.
    delete panel_.data();
}

void LedgerPicker::setLedgers(std::vector<std::pair<std::int64_t, QString>> ledgers) {
    ledgers_ = std::move(ledgers);
    if (isShown()) refill();
}

bool LedgerPicker::isShown() const { return panel_ && panel_->isVisible(); }

QStringList LedgerPicker::shownTexts() const {
    QStringList texts;
    if (!isShown()) return texts;
    for (int i = 0; i < panel_->count(); ++i) texts << panel_->item(i)->text();
    return texts;
}

bool LedgerPicker::showsNoMatch() const {
    return isShown() && panel_->count() == 1 && panel_->item(0)->data(kNoMatchRole).toBool();
}

std::optional<int> LedgerPicker::highlightedRow() const {
    if (!isShown() || !panel_->currentItem() || !panel_->currentItem()->isSelected()) return std::nullopt;
    return panel_->currentRow();
}

bool LedgerPicker::matches(const QString& name, const QString& typed) {
    const QString query = typed.trimmed().toLower();
    return query.isEmpty() || name.toLower().contains(query);
}

void LedgerPicker::showPanel() {
    QWidget* window = field_->window();
    if (!window || window == field_) return;
    if (panel_ && panel_->parentWidget() != window) delete panel_.data();
    if (!panel_) {
        panel_ = new QListWidget(window);
        panel_->setObjectName(QStringLiteral("ledgerPickerPanel"));
        // The field keeps the keyboard: the panel only shows what Down, Up and Enter walk.
        panel_->setFocusPolicy(Qt::NoFocus);
        panel_->setSelectionMode(QAbstractItemView::SingleSelection);
        panel_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A row holding Arabic is taller than a Latin one: each row takes its own height.
        panel_->setUniformItemSizes(false);
        panel_->setTextElideMode(Qt::ElideRight);
        panel_->viewport()->installEventFilter(this);
        panel_->hide();
    }
    refill();
    place();
    panel_->show();
    panel_->raise();
    followAncestors(true);
}

void LedgerPicker::hidePanel() {
    followAncestors(false);
    if (panel_) panel_->hide();
}

void LedgerPicker::refill() {
    if (!panel_) return;
    const AppTheme& theme = AppTheme::of(field_);
    // The entries read in the field's own type, as a drop-down's list does.
    panel_->setFont(field_->font());
    panel_->setLayoutDirection(field_->layoutDirection());
    panel_->clear();
    const QString typed = field_->text();
    for (const auto& [id, name] : ledgers_) {
        if (!matches(name, typed)) continue;
        auto* item = new QListWidgetItem(name, panel_);
        item->setData(kLedgerIdRole, QVariant::fromValue<qlonglong>(id));
    }
    if (panel_->count() == 0) {
        const AppLocalizations& l = AppLocalizations::require(field_);
        // The Arabic line opens with Arabic words, so the Latin key name keeps its place in it.
        auto* none = new QListWidgetItem(l.text(QStringLiteral("No matches — Alt+C to create"),
                                                QStringLiteral("لا توجد نتائج — Alt+C للإنشاء")),
                                         panel_);
        none->setData(kNoMatchRole, true);
        // A line to read, never to choose.
        none->setFlags(Qt::ItemIsEnabled);
        none->setForeground(theme.scheme().onSurfaceVariant);
    }
    panel_->setCurrentRow(-1);
    panel_->clearSelection();
    panel_->scrollToTop();
    place();
}

void LedgerPicker::place() {
    if (!panel_) return;
    QWidget* window = panel_->parentWidget();
    // Under the theme's style sheet the frame's width already holds the panel's border and its
    // padding, so the entries have as much room below them as above.
    const int frame = 2 * panel_->frameWidth();
    // Every row as tall as its own text needs (Arabic stands taller than Latin), all of them whole
    // where they fit; beyond that the panel keeps its greatest height and scrolls.
    int natural = frame;
    for (int row = 0; row < panel_->count() && natural <= kMaximumHeight; ++row) natural += panel_->sizeHintForRow(row);
    const bool allShown = natural <= kMaximumHeight;
    int height = std::min(kMaximumHeight, natural);
    const QRect field(field_->mapTo(window, QPoint(0, 0)), field_->size());
    int top = field.bottom() + 1 + kGap;
    // Where the window ends below the field and there is more room above, the panel opens upward.
    if (top + height > window->height() && field.top() - kGap - height >= 0) {
        top = field.top() - kGap - height;
    } else if (allShown) {
        height = reachPastCutFields(QRect(field.left(), top, field.width(), height)).height();
    }
    panel_->setGeometry(field.left(), top, field.width(), height);
}

QRect LedgerPicker::reachPastCutFields(QRect at) const {
    QWidget* window = panel_->parentWidget();
    // What of a widget shows: its rect, cut by every container around it (a scrolled list hides
    // the parts of its lines above and below its view).
    const auto shownPart = [window](const QWidget* widget) {
        QRect shown(widget->mapTo(window, QPoint(0, 0)), widget->size());
        for (const QWidget* around = widget->parentWidget(); around && around != window; around = around->parentWidget())
            shown &= QRect(around->mapTo(window, QPoint(0, 0)), around->size());
        return shown;
    };
    // A short panel that would end part-way through a field under it (the next line's ledger, say)
    // reaches on to that field's end: half a field showing under the panel reads as broken.
    for (bool grew = true; grew;) {
        grew = false;
        for (const QWidget* under : window->findChildren<QWidget*>()) {
            const bool isField = qobject_cast<const QLineEdit*>(under) || qobject_cast<const QComboBox*>(under) ||
                                 qobject_cast<const QAbstractButton*>(under);
            if (!isField || under == field_ || !under->isVisible() || panel_->isAncestorOf(under)) continue;
            const QRect shown = shownPart(under);
            if (shown.isEmpty() || shown.right() < at.left() || shown.left() > at.right()) continue;
            if (shown.top() <= at.bottom() && shown.bottom() > at.bottom() && shown.bottom() < window->height()) {
                at.setBottom(shown.bottom());
                grew = true;
            }
        }
    }
    return at;
}

void LedgerPicker::walk(int step) {
    if (!isShown()) showPanel();
    if (!panel_ || showsNoMatch() || panel_->count() == 0) return;
    const std::optional<int> current = highlightedRow();
    int row = current ? *current + step : (step > 0 ? 0 : panel_->count() - 1);
    row = std::clamp(row, 0, panel_->count() - 1);
    panel_->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    panel_->scrollToItem(panel_->item(row));
}

void LedgerPicker::choose(int row) {
    if (!panel_ || row < 0 || row >= panel_->count()) return;
    const QListWidgetItem* item = panel_->item(row);
    if (item->data(kNoMatchRole).toBool()) return;
    const std::int64_t id = item->data(kLedgerIdRole).toLongLong();
    emit chosen(id);
}

void LedgerPicker::followAncestors(bool follow) {
    for (const QPointer<QWidget>& ancestor : ancestors_) {
        if (ancestor) ancestor->removeEventFilter(this);
    }
    ancestors_.clear();
    if (!follow) return;
    // A scrolled grid moves the field without telling it: its containers say so instead.
    for (QWidget* at = field_->parentWidget(); at && at != field_->window(); at = at->parentWidget()) {
        at->installEventFilter(this);
        ancestors_.emplace_back(at);
    }
}

bool LedgerPicker::eventFilter(QObject* watched, QEvent* event) {
    if (panel_ && watched == panel_->viewport() && event->type() == QEvent::MouseButtonPress) {
        // Taken on the press: the release may come after the field has let the panel go.
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton) {
            if (const QListWidgetItem* item = panel_->itemAt(press->position().toPoint())) choose(panel_->row(item));
        }
        return true;
    }
    if (watched != field_) {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
            if (isShown()) place();
        }
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::FocusIn: showPanel(); break;
    case QEvent::FocusOut:
    case QEvent::Hide: hidePanel(); break;
    case QEvent::Move:
    case QEvent::Resize:
        if (isShown()) place();
        break;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() != Qt::NoModifier && key->modifiers() != Qt::KeypadModifier) break;
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
            walk(key->key() == Qt::Key_Down ? 1 : -1);
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && highlightedRow()) {
            choose(*highlightedRow());
            return true;
        }
        break;
    }
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

/*
 * Shows the recorded actions of one voucher in a scrolling dialog and keeps the list current. The
 * constructor builds the frame and draws once, with the ring since nothing is read yet, then makes
 * a ViewRecompute whose callback reads the history in a database job. Its result or error lands in
 * `history_`, and either way redraw() empties the content column and builds one of four states:
 * error, loading, empty or the list. Built entries carry their lines as a dynamic property, from
 * which entryTexts() tells what is on screen.
 */
#include "features/reports/presentation/voucher_audit_history_dialog.h"

#include "core/theme/app_theme.h"
#include "core/widgets/error_state.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/screen_parts.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/db/app_database.h"
#include "data/providers/company_scope.h"
#include "features/reports/presentation/view_recompute.h"
#include "l10n/app_localizations.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

StyledLabel::StylePicker small(std::function<QColor(const AppTheme&)> color = {}) {
    return [color](const AppTheme& t) {
        TextStyle s = t.textTheme().labelSmall;
        return color ? s.withColor(color(t)) : s;
    };
}

// A label of the small style whose text is struck through, in any theme.
class StruckLabel : public StyledLabel {
public:
    using StyledLabel::StyledLabel;

protected:
    // The base class handles the event first, and if the font it leaves has no line through it,
    // the line is put back. Setting the font sends a font change event into this same method; the
    // test finds the line already there and the round ends.
    bool event(QEvent* event) override {
        const bool handled = StyledLabel::event(event);
        if (!font().strikeOut()) {
            QFont struck = font();
            struck.setStrikeOut(true);
            setFont(struck);
        }
        return handled;
    }
};

StyledLabel* smallLabel(const QString& text, QWidget* parent, std::function<QColor(const AppTheme&)> color = {}, bool struck = false) {
    auto* label = struck ? new StruckLabel(text, small(color), parent) : new StyledLabel(text, small(color), parent);
    // Stored names and values may hold characters such as `<`; plain format shows them as they
    // are, where the label would otherwise guess at rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

}  // namespace

VoucherAuditHistoryDialog::VoucherAuditHistoryDialog(CompanyScope& scope, std::int64_t voucherId, QWidget* parent)
    : QDialog(parent), scope_(scope), voucherId_(voucherId) {
    setObjectName(QStringLiteral("voucherAuditHistory"));
    const AppLocalizations& l = AppLocalizations::require(parent);
    // A dialog is a window of its own: it takes the reading direction of the language itself.
    setLayoutDirection(l.isEnglish() ? Qt::LeftToRight : Qt::RightToLeft);
    setWindowTitle(l.text("Voucher audit history", "سجل تدقيق القيد"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    auto* title = new StyledLabel(windowTitle(), TextStyles::heading(), this);
    layout->addWidget(title);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Its rows are text alone: the area is a Tab stop of its own, drawn with the ring, so that the
    // keyboard can scroll it.
    scroll->setProperty("keyboardScrolled", true);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* box = new QWidget(scroll);
    box->setFixedWidth(720);
    content_ = new QVBoxLayout(box);
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(0);
    scroll->setWidget(box);
    // With the horizontal bar off, whatever does not fit is cut. The area is therefore at least 16
    // px wider than the 720 px rows, which leaves the vertical bar a place beside them.
    scroll->setMinimumWidth(720 + 16);
    layout->addWidget(scroll, 1);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    close_ = new QPushButton(l.text("Close", "إغلاق"), this);
    close_->setObjectName(QStringLiteral("close"));
    close_->setProperty("variant", QStringLiteral("text"));
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    actions->addWidget(close_);
    layout->addLayout(actions);
    // The height is 85% of the owner window's, at most 640: a window 700 px high gives 595, one of
    // 800 would give 680 and is held to 640.
    if (parent && parent->window()) resize(720 + 64, std::min(640, int(parent->window()->height() * 0.85)));
    redraw();
    recompute_ = new ViewRecompute(this, scope_, [this] { recompute(); });
}

VoucherAuditHistoryDialog::~VoucherAuditHistoryDialog() = default;

int VoucherAuditHistoryDialog::recomputeCount() const { return recompute_ ? recompute_->count() : 0; }

// The job holds the history and a copy of the id, not the dialog, so it touches no widget while it
// reads; the callbacks alone come back to the dialog.
void VoucherAuditHistoryDialog::recompute() {
    VoucherAuditHistory& history = scope_.auditHistory();
    const std::int64_t id = voucherId_;
    scope_.database().submit<std::vector<VoucherAuditEntry>>(
        this, [&history, id] { return history.forVoucher(id); }, history_.onResult([this] { redraw(); }),
        history_.onError([this] { redraw(); }));
}

// Converts first, since the local day can differ from the stored one: 23:30 UTC on 6 March reads
// 07/03 and 02:30 in a zone three hours ahead. The year is added as a bare number, without the
// zeros `yyyy` would pad it with, so year 987 stays 987.
QString VoucherAuditHistoryDialog::formatTimestamp(const QDateTime& moment) {
    const QDateTime local = moment.toLocalTime();
    return local.toString(QStringLiteral("dd/MM/")) + QString::number(local.date().year()) + local.toString(QStringLiteral(" HH:mm"));
}

// Scalars are answered first, and what is neither scalar nor list is written as a map; nested
// values come back through this method. A list of 1, null and a map with `a` set to true becomes
// `[1, —, {a: true}]`, and an empty list `[]`.
QString VoucherAuditHistoryDialog::renderValue(const Json& value) {
    if (value.is_null()) return QStringLiteral("—");
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_boolean()) return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.is_number()) return QString::fromStdString(value.dump());
    QStringList parts;
    if (value.is_array()) {
        for (const Json& item : value) parts << renderValue(item);
        return QStringLiteral("[") + parts.join(QStringLiteral(", ")) + QStringLiteral("]");
    }
    for (auto it = value.begin(); it != value.end(); ++it) {
        parts << QString::fromStdString(it.key()) + QStringLiteral(": ") + renderValue(it.value());
    }
    return QStringLiteral("{") + parts.join(QStringLiteral(", ")) + QStringLiteral("}");
}

// Builds the widgets and the text lines side by side, in the same order. A line added to one must
// be added to the other, or entryTexts() no longer tells what the dialog shows. The box belongs to
// `parent`; the caller places it in a layout.
QWidget* VoucherAuditHistoryDialog::entry(const VoucherAuditEntry& record, QWidget* parent) {
    const AppLocalizations& l = AppLocalizations::require(this);
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QStringList texts;

    auto* top = new QHBoxLayout;
    auto* action = new StyledLabel(record.action, [](const AppTheme& t) {
        TextStyle s = t.typography().body;
        s.weight = 700;
        return s;
    }, box);
    top->addWidget(action, 1);
    const QString time = formatTimestamp(record.occurredAt);
    top->addWidget(smallLabel(time, box));
    column->addLayout(top);
    texts << record.action + QStringLiteral(" | ") + time;

    column->addSpacing(2);
    if (record.operatorName) {
        column->addWidget(smallLabel(*record.operatorName, box, [](const AppTheme& t) { return t.scheme().onSurfaceVariant; }));
        texts << *record.operatorName;
    } else {
        const QString missing = l.text("Operator not recorded", "لم يُسجَّل المُشغِّل");
        auto* label = smallLabel(missing, box, [](const AppTheme& t) { return t.semantic().warning; });
        label->setObjectName(QStringLiteral("operatorMissing"));
        column->addWidget(label);
        texts << missing;
    }

    column->addSpacing(4);
    // Being first wins over the list of changes: a first record shows the sentence even when it
    // carries changes.
    if (record.isFirst || record.changes.empty()) {
        const QString sentence = record.isFirst ? l.text("First recorded action — there is nothing before it to compare against.",
                                                         "أول إجراء مُسجَّل — لا يوجد ما قبله للمقارنة به.")
                                                : l.text("This action changed no fields.", "لم يُغيّر هذا الإجراء أي حقل.");
        column->addWidget(smallLabel(sentence, box));
        texts << sentence;
    } else {
        for (const FieldChange& change : record.changes) {
            auto* row = new QWidget(box);
            row->setObjectName(QStringLiteral("changeRow"));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 2, 0, 2);
            line->setSpacing(0);
            auto* path = smallLabel(change.path, row);
            path->setFixedWidth(220);
            line->addWidget(path, 0, Qt::AlignTop);
            const QString before = renderValue(change.before);
            const QString after = renderValue(change.after);
            // What was there before is struck through, unless there was nothing.
            auto* old = smallLabel(before, row, [](const AppTheme& t) { return t.semantic().danger; }, change.kind != ChangeKind::added);
            old->setObjectName(QStringLiteral("before"));
            // Both value columns ignore the width their text asks for and share the rest equally,
            // so they line up from row to row: 720 less 220 for the path and 8 between leaves 246
            // each.
            old->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            line->addWidget(old, 1, Qt::AlignTop);
            line->addSpacing(8);
            auto* neu = smallLabel(after, row, [](const AppTheme& t) { return t.semantic().success; });
            neu->setObjectName(QStringLiteral("after"));
            neu->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            line->addWidget(neu, 1, Qt::AlignTop);
            column->addWidget(row);
            texts << change.path + QStringLiteral(" | ") + before + QStringLiteral(" | ") + after;
        }
    }
    box->setProperty("entryText", texts);
    return box;
}

// Walks the layout in drawn order. Spacers hold no widget and are passed over, and a divider
// carries neither property, so it adds nothing; an entry gives several lines, the empty sentence
// one.
QStringList VoucherAuditHistoryDialog::entryTexts() const {
    QStringList texts;
    for (int i = 0; i < content_->count(); ++i) {
        const QWidget* item = content_->itemAt(i)->widget();
        if (!item) continue;
        if (item->property("entryText").isValid()) texts << item->property("entryText").toStringList();
        if (item->property("rowText").isValid()) texts << item->property("rowText").toString();
    }
    return texts;
}

void VoucherAuditHistoryDialog::redraw() {
    screen_parts::clear(content_);
    QWidget* box = content_->parentWidget();
    // An error is looked at before the value, so it would be shown even where an earlier list is
    // still held.
    if (history_.error()) {
        content_->addWidget(new ErrorState(history_.error(), box));
        return;
    }
    if (!history_.isLoaded()) {
        auto* ring = new ProgressRing(box);
        content_->addSpacing(32);
        content_->addWidget(ring, 0, Qt::AlignCenter);
        content_->addSpacing(32);
        return;
    }
    const AppLocalizations& l = AppLocalizations::require(this);
    if (history_->empty()) {
        auto* empty = new StyledLabel(l.text("No actions have been recorded against this voucher.", "لم تُسجَّل أي إجراءات على هذا القيد."),
                                      TextStyles::body(), box);
        empty->setProperty("rowText", empty->text());
        content_->addSpacing(24);
        content_->addWidget(empty);
        content_->addSpacing(24);
        // The sentence stands where the first record would, under the title; the free height
        // stays below it, as it does below a list.
        content_->addStretch();
        return;
    }
    bool first = true;
    for (const VoucherAuditEntry& record : *history_) {
        if (!first) {
            // A divider 24 px tall: the line in the middle of its own space.
            auto* divider = new QFrame(box);
            divider->setFrameShape(QFrame::HLine);
            divider->setProperty("divider", true);
            content_->addSpacing(11);
            content_->addWidget(divider);
            content_->addSpacing(11);
        }
        content_->addWidget(entry(record, box));
        first = false;
    }
    content_->addStretch();
}

// Sentences are written in the language of the moment they are built, so a change of scope builds
// the list anew, with the direction set first. Where the parent leads to no localizations the
// direction stays as it was.
bool VoucherAuditHistoryDialog::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) {
        if (const AppLocalizations* l = AppLocalizations::of(parentWidget())) setLayoutDirection(l->isEnglish() ? Qt::LeftToRight : Qt::RightToLeft);
        redraw();
    }
    return QDialog::event(event);
}

// The returned pointer is good only while the dialog is open: closing it destroys the object, so a
// caller that keeps the pointer needs something like a QPointer.
VoucherAuditHistoryDialog* showVoucherAuditHistory(CompanyScope& scope, std::int64_t voucherId, QWidget* parent) {
    auto* dialog = new VoucherAuditHistoryDialog(scope, voucherId, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

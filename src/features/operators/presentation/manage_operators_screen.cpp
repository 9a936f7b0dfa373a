/*
 * Shows the operators as a list of editable rows above a form that adds one, and keeps the list in
 * step with a watched query. Each result, error or session change runs showOperators, which
 * replaces the list with the failure, waits for data, or lays the rows out again in the order of
 * the query. Row widgets are kept by operator id and reused, so a re-read updates them in place.
 * An added operator's id is held until its row exists, and only then may the keyboard move there.
 */
#include "features/operators/presentation/manage_operators_screen.h"

#include "app/app_context.h"
#include "core/theme/app_theme.h"
#include "core/widgets/error_state.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/scrolled_column.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/repositories/operator_repository.h"
#include "features/operators/presentation/add_operator_form.h"
#include "features/operators/presentation/operator_row.h"
#include "l10n/app_localizations.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kColumnWidth = 760;
}

ManageOperatorsScreen::ManageOperatorsScreen(AppContext& context, CompanyScope& scope, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope) {
    setObjectName(QStringLiteral("manageOperatorsScreen"));
    column_ = addScrolledColumn(this, kColumnWidth, QMargins(24, 20, 24, 32), ColumnPlacement::start);

    auto* layout = new QVBoxLayout(column_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    title_ = new StyledLabel(TextStyles::heading(), column_);
    layout->addWidget(title_);
    explainer_ = new StyledLabel([](const AppTheme& t) { return t.typography().body.withColor(t.scheme().onSurfaceVariant); },
                                 column_);
    explainer_->setWordWrap(true);
    layout->addWidget(explainer_);
    layout->addSpacing(4);

    status_ = new QWidget(column_);
    auto* statusLayout = new QVBoxLayout(status_);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->addWidget(new ProgressRing(status_), 0, Qt::AlignHCenter);
    layout->addWidget(status_);

    auto* listBox = new QWidget(column_);
    list_ = new QVBoxLayout(listBox);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(0);
    layout->addWidget(listBox);

    auto* divider = new QFrame(column_);
    divider->setProperty("divider", true);
    layout->addSpacing(8);
    layout->addWidget(divider);
    layout->addSpacing(8);
    form_ = new AddOperatorForm(context_, scope_, column_);
    layout->addWidget(form_);
    layout->addStretch();

    // The signal and the re-read list can arrive in either order. If the row is already there it
    // takes the keyboard now; otherwise showOperators finishes the job through addedId_.
    connect(form_, &AddOperatorForm::added, this, [this](std::int64_t id) {
        addedId_ = id;
        focusAddedRow();
    });
    // Which row counts as the user's own depends on the session, so a change of sign-in refreshes
    // the rows even when the operators are unchanged. Before the first load this call returns
    // early.
    connect(&context_.operatorSession(), &OperatorSessionController::changed, this, &ManageOperatorsScreen::showOperators);
    scope_.operators().watchAllOperators(this, operators_.onResult([this] { showOperators(); }),
                                         operators_.onError([this] { showOperators(); }));
    retranslate();
}

QList<OperatorRow*> ManageOperatorsScreen::rows() const {
    QList<OperatorRow*> shown;
    for (int i = 0; i < list_->count(); ++i) {
        if (auto* row = qobject_cast<OperatorRow*>(list_->itemAt(i)->widget())) shown.append(row);
    }
    return shown;
}

OperatorRow* ManageOperatorsScreen::rowOf(std::int64_t operatorId) const {
    const auto it = rows_.find(operatorId);
    return it == rows_.end() ? nullptr : it->second;
}

void ManageOperatorsScreen::showOperators() {
    if (operators_.error()) {
        // The failure replaces the list; the rows go with the data they showed.
        for (auto& [id, row] : rows_) row->deleteLater();
        rows_.clear();
        QLayout* statusLayout = status_->layout();
        // takeAt hands over only the layout item, so widget and item are deleted separately. This
        // clears the progress ring, or an earlier error, before the new one goes in.
        while (QLayoutItem* item = statusLayout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        statusLayout->addWidget(new ErrorState(operators_.error(), status_));
        status_->show();
        form_->hide();
        return;
    }
    status_->setVisible(!operators_.isLoaded());
    form_->setVisible(operators_.isLoaded());
    if (!operators_.isLoaded()) return;

    // With nobody signed in the optional is empty and compares unequal to every id, so no row is
    // marked as the user's own.
    const std::optional<std::int64_t> signedIn = context_.operatorSession().operatorId();
    while (list_->count() > 0) delete list_->takeAt(0);
    QWidget* listBox = list_->parentWidget();
    for (const Operator& op : *operators_) {
        const bool isOwn = signedIn == op.id;
        // A reference into the map: an id seen for the first time inserts a null pointer, and
        // assigning the new row below stores it under that id at once. The layout was emptied just
        // before, but that deleted only its items; the row widgets live on under listBox.
        OperatorRow*& row = rows_[op.id];
        if (row) {
            row->setOperator(op, isOwn);
        } else {
            row = new OperatorRow(context_, scope_, op, isOwn, listBox);
        }
        list_->addWidget(row);
        // A widget created under a parent that is already visible starts hidden, so a new row has
        // to be shown explicitly.
        row->show();
    }
    // Tab runs down the list, row by row, and then through the form.
    QWidget* previous = nullptr;
    // Links each control to the one before it; the first call only remembers its control. Two rows
    // and the form make 2 * 3 + 5 = 11 stops. The chain is set on each pass because rows are
    // created after the form, and Qt's default order follows creation.
    auto chain = [&previous](QWidget* next) {
        if (previous) QWidget::setTabOrder(previous, next);
        previous = next;
    };
    for (OperatorRow* row : rows()) {
        chain(row->roleField());
        chain(row->resetPinButton());
        chain(row->activeButton());
    }
    for (QWidget* field : {static_cast<QWidget*>(form_->nameField()), static_cast<QWidget*>(form_->roleField()),
                           static_cast<QWidget*>(form_->pinField()), static_cast<QWidget*>(form_->confirmField()),
                           static_cast<QWidget*>(form_->addButton())}) {
        chain(field);
    }
    // Opened from the keyboard, the screen starts at its first row.
    if (isFocusPending_ && !rows().isEmpty()) {
        isFocusPending_ = false;
        rows().first()->roleField()->setFocus(Qt::OtherFocusReason);
    }
    focusAddedRow();
}

// After an add the form stands empty, where a second Enter would only be refused: the keyboard goes
// on at the new operator's row, unless the user has left the form meanwhile.
void ManageOperatorsScreen::focusAddedRow() {
    if (!addedId_) return;
    OperatorRow* row = rowOf(*addedId_);
    // Not listed yet: the id is kept, and the next showOperators tries again.
    if (!row) return;
    addedId_.reset();
    // The id is dropped before this test, so a user who has moved out of the form is not pulled to
    // the row by a later re-read either.
    if (form_->isAncestorOf(window()->focusWidget())) row->roleField()->setFocus(Qt::OtherFocusReason);
}

void ManageOperatorsScreen::retranslate() {
    const AppLocalizations& l = AppLocalizations::require(this);
    title_->setText(l.text("Manage Operators", "إدارة المشغّلين"));
    explainer_->setText(l.text(
        "Only an owner can add operators, change roles, deactivate an operator or reset a PIN. A viewer can look but "
        "never post. An accountant can post and keep ledgers and stock items. A manager can also approve, change "
        "company settings and run payroll. An owner can do everything.",
        "لا يستطيع إضافة المشغّلين أو تغيير الأدوار أو إيقاف مشغّل أو إعادة تعيين رقم سري إلا المالك. المشاهد يطّلع ولا "
        "يرحّل. المحاسب يرحّل ويدير الحسابات وأصناف المخزون. المدير يعتمد أيضًا ويغيّر إعدادات الشركة ويشغّل الرواتب. "
        "والمالك يفعل كل شيء."));
}

bool ManageOperatorsScreen::event(QEvent* event) {
    // Only the texts are set again; the event still goes on to QWidget.
    if (event->type() == kUiScopeChangedEvent) retranslate();
    return QWidget::event(event);
}

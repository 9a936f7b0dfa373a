/*
 * Holds the helpers the HR sections share: error sentences and message lines, refilling of layouts
 * and ledger pickers, and small widget builders. The functions keep no state; each works on the
 * widget it is given and takes the language from that widget. A section calls resolveSection each
 * time one of its lists arrives or fails, and builds its form only once that returns true.
 */
#include "features/hr/presentation/hr_context.h"

#include "core/errors/friendly_error_message.h"
#include "core/widgets/app_messenger.h"
#include "core/widgets/choice_box.h"
#include "core/widgets/date_field.h"
#include "core/widgets/error_state.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/styled_label.h"
#include "data/db/tables/ledgers_table.h"
#include "l10n/app_localizations.h"

#include <QDateEdit>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLayout>
#include <QSignalBlocker>
#include <QStyle>

namespace hr_ui {

QString errorSentence(const QWidget* widget, std::exception_ptr error) {
    return friendlyErrorMessage(AppLocalizations::require(widget).language(), error);
}

void showMessage(QWidget* label, const QString& text) {
    // The text is set only on a QLabel, but the visibility follows the text for every kind of
    // widget passed.
    if (auto* l = qobject_cast<QLabel*>(label)) l->setText(text);
    label->setVisible(!text.isEmpty());
}

void snack(const QWidget* widget, const QString& text) {
    if (AppMessenger* messenger = AppMessenger::of(widget)) messenger->showMessage(text);
}

void clearLayout(QLayout* layout) {
    // takeAt hands over the item, so each one is deleted here; the widget inside it is a separate
    // object and needs its own removal.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // The widget lives on until control is back in the event loop, so it is hidden at once
            // and its object name is cleared, which keeps a lookup by name from returning it
            // beside its replacement.
            widget->hide();
            widget->setObjectName(QString());
            widget->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            // A nested layout is emptied first and then deleted below, because the layout is
            // itself the item.
            clearLayout(inner);
        }
        delete item;
    }
}

void fillLedgerPicker(ChoiceBox* picker, const std::vector<Ledger>& ledgers) {
    const QVariant chosen = picker->currentData();
    // Clearing and refilling change the current index; with signals blocked, listeners do not take
    // that for a new choice.
    QSignalBlocker block(picker);
    picker->clear();
    for (const Ledger& ledger : ledgers) picker->addItem(ledger.name, QVariant::fromValue<qint64>(ledger.id));
    // findData gives -1 when the chosen ledger is gone, which leaves the picker with nothing
    // selected, as it is when nothing was chosen before.
    picker->setCurrentIndex(chosen.isValid() ? picker->findData(chosen) : -1);
}

static QWidget* sectionStatus(QWidget* parent, std::exception_ptr error, bool hasNoBaseCurrency, bool isLoaded) {
    // The order decides what is shown: an error wins over a missing base currency, and that wins
    // over the ring. Null means that nothing stands in the way.
    if (error) return new ErrorState(error, parent);
    if (hasNoBaseCurrency) {
        auto* empty = new StyledLabel(AppLocalizations::require(parent).text("No currencies configured yet", "لم يتم إعداد أي عملات بعد"),
                                      TextStyles::secondary(), parent);
        empty->setAlignment(Qt::AlignCenter);
        return empty;
    }
    return isLoaded ? nullptr : new ProgressRing(parent);
}

bool resolveSection(QWidget* section, QLayout* layout, QWidget*& status, std::exception_ptr firstError, bool hasNoBaseCurrency,
                    bool isLoaded) {
    if (status) {
        // The old status goes on every call, so at most one is current, and `status` is null when
        // the function returns true.
        status->deleteLater();
        status = nullptr;
    }
    status = sectionStatus(section, firstError, hasNoBaseCurrency, isLoaded);
    if (!status) return true;
    layout->addWidget(status);
    layout->setAlignment(status, Qt::AlignHCenter);
    return false;
}

QString heldForApproval(const QWidget* widget, std::int64_t approvalRequestId) {
    return AppLocalizations::require(widget).text(
        QStringLiteral("Submitted for approval (request #%1); it is over the configured threshold.").arg(approvalRequestId),
        QStringLiteral("أُرسل للاعتماد (الطلب رقم %1)؛ لأنه يتجاوز الحد المعتمد.").arg(approvalRequestId));
}

QDateEdit* dateField(const QDate& date, const QString& name, QWidget* parent) { return new DateField(date, name, parent); }

QWidget* labelledCheckBox(QCheckBox* box, StyledLabel* label, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(box);
    layout->addWidget(label, 1);
    label->setBuddy(box);
    return row;
}

void setVariant(QWidget* button, const char* variant) {
    // Changing a property does not make Qt apply the style sheet's property selectors again;
    // unpolishing and polishing does.
    button->setProperty("variant", QString::fromLatin1(variant));
    button->style()->unpolish(button);
    button->style()->polish(button);
}

QString amountsNotNumbers(const QWidget* widget) {
    return AppLocalizations::require(widget).text("Enter amounts as numbers, such as 8000 or 8000.50.",
                                                  "أدخل المبالغ كأرقام، مثل 8000 أو 8000.50.");
}

}  // namespace hr_ui

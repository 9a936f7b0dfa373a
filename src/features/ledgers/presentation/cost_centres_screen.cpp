/*
 * Lists a company's cost centres, each with a switch for its active flag, and opens a form above
 * the list to add one. A watch set up in the constructor stores each result or error in centres_
 * and calls showList, which builds the list anew. The form and the switches submit their writes to
 * the scope's database and get success or failure back through callbacks. The form ends by calling
 * closeForm, which removes it and passes the keyboard on. Rows and switches are named after the
 * centre's id, so that keptFocus_ can put the focus back after a rebuild.
 */
#include "features/ledgers/presentation/cost_centres_screen.h"

#include "app/app_context.h"
#include "core/errors/friendly_error_message.h"
#include "core/localization/bidi_isolate.h"
#include "core/theme/app_theme.h"
#include "core/widgets/choice_box.h"
#include "core/widgets/error_state.h"
#include "core/widgets/form_field.h"
#include "core/widgets/keyboard_row.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/screen_parts.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/db/app_database.h"
#include "data/providers/company_scope.h"
#include "data/repositories/cost_centre_repository.h"
#include "features/ledgers/presentation/party_details_fields.h"
#include "l10n/app_localizations.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

namespace {

// The object names of the row and of the switch of the cost centre `id`.
QString rowName(std::int64_t id) { return QStringLiteral("costCentre-") + QString::number(id); }
QString switchName(std::int64_t id) { return QStringLiteral("active-") + QString::number(id); }

// A cost centre's row: a Tab stop of its own, drawn with the rows' ring, so that the keyboard can
// rest on a centre without resting on its switch, which Space would turn. Up and Down walk to the
// row above and below; Tab goes on to the row's switch.
class CostCentreRow : public KeyboardRow {
public:
    explicit CostCentreRow(QWidget* parent) : KeyboardRow({}, false, parent) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const bool isStep = (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && event->modifiers() == Qt::NoModifier;
        // Other keys, and arrows held with a modifier, keep the base row's behaviour.
        if (!isStep || !parentWidget()->layout()) return KeyboardRow::keyPressEvent(event);
        // Accepted even when there is no row to go to; otherwise the key would pass up to the
        // scroll area, which scrolls on Up and Down.
        event->accept();
        std::vector<QWidget*> rows;
        const QLayout* list = parentWidget()->layout();
        // The rows are gathered anew at each press, so the order is that of the layout as it
        // stands. The stretch has no widget and the heading is not a CostCentreRow, so the cast
        // gives null and both are passed over.
        for (int i = 0; i < list->count(); ++i) {
            if (auto* row = dynamic_cast<CostCentreRow*>(list->itemAt(i)->widget())) rows.push_back(row);
        }
        const auto at = std::find(rows.begin(), rows.end(), this) - rows.begin();
        const auto to = at + (event->key() == Qt::Key_Down ? 1 : -1);
        // The positions are signed, so Up on the first row gives -1 and is dropped. Down on the
        // last of three rows gives 3, which is dropped as well; the focus does not wrap round.
        if (to >= 0 && to < std::ssize(rows)) rows[size_t(to)]->setFocus(Qt::OtherFocusReason);
    }
};

// The form that adds a cost centre, given the list it may be put under.
class CreateCostCentreForm : public QFrame {
public:
    // Reads `centres` only while building the box of parents, so a form that is already open keeps
    // the choices it started with.
    CreateCostCentreForm(CompanyScope& scope, const std::vector<CostCentre>& centres,
                         std::function<void(std::optional<std::int64_t> created)> onClose,
                         QWidget* parent)
        : QFrame(parent), scope_(scope), onClose_(std::move(onClose)) {
        setObjectName(QStringLiteral("createCostCentreForm"));
        // The rule names this one frame, because a plain QFrame rule would reach the frames inside
        // it as well.
        setStyleSheet(QStringLiteral("QFrame#createCostCentreForm { border: 1px solid %1; border-radius: 8px; }")
                          .arg(AppTheme::of(parent).scheme().primary.name()));
        const AppLocalizations& l = AppLocalizations::require(parent);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
        auto* fields = new QHBoxLayout;
        name_ = new QLineEdit(this);
        name_->setObjectName(QStringLiteral("name"));
        auto* nameBox = new FormField(name_, this);
        nameBox->setLabel(l.text("Name", "الاسم"));
        fields->addWidget(nameBox, 2);
        // With no centres there is nothing to choose, so the box is left out and parent_ stays
        // null, which create() allows for.
        if (!centres.empty()) {
            parent_ = new ChoiceBox(this);
            parent_->setObjectName(QStringLiteral("parent"));
            // The top-level choice carries an invalid QVariant, so no id has to be set aside to
            // mean "no parent".
            parent_->addItem(l.text("None (top-level)", "بدون (مستوى أعلى)"), QVariant());
            for (const CostCentre& centre : centres) parent_->addItem(centre.name, QVariant::fromValue<qlonglong>(centre.id));
            auto* parentBox = new FormField(parent_, this);
            parentBox->setLabel(l.text("Parent (optional)", "المركز الأم (اختياري)"));
            fields->addWidget(parentBox, 1);
        }
        layout->addLayout(fields);
        error_ = new StyledLabel(TextStyles::danger(), this);
        error_->setObjectName(QStringLiteral("error"));
        error_->setWordWrap(true);
        error_->hide();
        layout->addWidget(error_);
        auto* actions = new QHBoxLayout;
        actions->addStretch();
        auto* cancel = new QPushButton(l.text("Cancel", "إلغاء"), this);
        cancel->setProperty("variant", QStringLiteral("text"));
        cancel->setAutoDefault(false);
        actions->addWidget(cancel);
        create_ = new QPushButton(this);
        create_->setObjectName(QStringLiteral("create"));
        create_->setAutoDefault(false);
        actions->addWidget(create_);
        layout->addLayout(actions);
        // Gives the create button its first text as well as its state, so it must come after
        // create_ has been made.
        setBusy(false);
        connect(name_, &QLineEdit::returnPressed, this, [this] { create(); });
        connect(create_, &QPushButton::clicked, this, [this] { create(); });
        connect(cancel, &QPushButton::clicked, this, [this] { onClose_(std::nullopt); });
    }

    // Only the first show takes the keyboard to the name field. A form that is hidden and shown
    // again leaves the focus where it is.
    void showEvent(QShowEvent* event) override {
        QFrame::showEvent(event);
        if (focusPending_) name_->setFocus(Qt::OtherFocusReason);
        focusPending_ = false;
    }

private:
    void setBusy(bool busy) {
        busy_ = busy;
        create_->setEnabled(!busy);
        const AppLocalizations& l = AppLocalizations::require(this);
        create_->setText(busy ? l.text("Creating…", "جارٍ الإنشاء…") : l.text("Create", "إنشاء"));
    }
    void setError(const QString& text) {
        error_->setText(text);
        // An empty text hides the label, so that the form keeps no blank line for it.
        error_->setVisible(!text.isEmpty());
    }
    // Checks the name, locks the form and submits the insert. On success the form stays busy,
    // because onClose_ is about to remove it; only a failure unlocks it.
    void create() {
        // The disabled button cannot get here while a create is running, but Return in the name
        // field still can, and would add the centre twice.
        if (busy_) return;
        // A name of spaces alone becomes empty here and is refused like a missing one.
        const QString name = name_->text().trimmed();
        if (name.isEmpty()) return setError(AppLocalizations::require(this).text("Name is required", "الاسم مطلوب"));
        // Two cases mean top level: there is no parent box, or the chosen item holds no id.
        const std::optional<std::int64_t> parentId =
            parent_ && parent_->currentData().isValid() ? std::optional<std::int64_t>(parent_->currentData().toLongLong()) : std::nullopt;
        setBusy(true);
        // Clears the message of an earlier attempt, so that it does not stand beside "Creating…".
        setError({});
        // The work captures this repository by reference and the name and parent by value. It
        // touches neither the form nor its fields, which may change or go while it runs.
        const CostCentreRepository& centres = scope_.costCentres();
        scope_.database().submit<std::int64_t>(
            this, [&centres, name, parentId] { return centres.create(name, parentId); }, [this](std::int64_t created) { onClose_(created); },
            [this](std::exception_ptr error) {
                // The fields are left as typed, so the user can correct them and try again.
                setBusy(false);
                setError(friendlyErrorMessage(AppLocalizations::require(this).language(), error));
            });
    }

    CompanyScope& scope_;
    std::function<void(std::optional<std::int64_t> created)> onClose_;
    QLineEdit* name_;
    ChoiceBox* parent_ = nullptr;
    StyledLabel* error_;
    QPushButton* create_;
    bool busy_ = false;
    bool focusPending_ = true;
};

}  // namespace

CostCentresScreen::CostCentresScreen(AppContext& context, CompanyScope& scope, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope) {
    setObjectName(QStringLiteral("costCentresScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 24);
    layout->setSpacing(12);
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    title_ = new StyledLabel(TextStyles::heading(), this);
    titles->addWidget(title_);
    explanation_ = new StyledLabel(TextStyles::secondary(), this);
    explanation_->setWordWrap(true);
    titles->addWidget(explanation_);
    header->addLayout(titles, 1);
    new_ = new QPushButton(this);
    new_->setObjectName(QStringLiteral("newCostCentre"));
    new_->setAutoDefault(false);
    header->addWidget(new_, 0, Qt::AlignTop);
    layout->addLayout(header);
    // An empty layout that holds the form's place between the header and the list, so openForm can
    // add the form without looking for a position.
    formSlot_ = new QVBoxLayout;
    layout->addLayout(formSlot_);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Its rows' controls take Tab, and the area scrolls to each; it is no stop of its own.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    list_ = new QWidget(scroll);
    rows_ = new QVBoxLayout(list_);
    rows_->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(list_);
    layout->addWidget(scroll, 1);

    connect(new_, &QPushButton::clicked, this, &CostCentresScreen::openForm);
    // Results and errors lead to the same method, which tells them apart by the state of centres_.
    scope_.costCentres().watchAll(this, centres_.onResult([this] { showList(); }), centres_.onError([this] { showList(); }));
    retranslate();
    // Draws the state as it is now: the progress ring, when no result or error has come yet.
    showList();
}

CostCentresScreen::~CostCentresScreen() = default;

// Returns the texts in the order shown. Only centre rows carry the "rowText" property, so the
// heading, the ring, an error or the empty notice add nothing.
QStringList CostCentresScreen::rowTexts() const {
    QStringList texts;
    for (int i = 0; i < rows_->count(); ++i) {
        if (QWidget* row = rows_->itemAt(i)->widget(); row && row->property("rowText").isValid()) {
            texts << row->property("rowText").toString();
        }
    }
    return texts;
}

void CostCentresScreen::openForm() {
    // Only one form is open at a time, and none before the centres are loaded, since the form
    // needs them for its choice of parent.
    if (form_ || !centres_.isLoaded()) return;
    form_ = new CreateCostCentreForm(scope_, *centres_, [this](std::optional<std::int64_t> created) { closeForm(created); }, this);
    formSlot_->addWidget(form_);
}

// Called by the form when it is cancelled or has created a centre, and by showList on an error.
// Without an open form it changes nothing, as giveKeyboard is then false.
void CostCentresScreen::closeForm(std::optional<std::int64_t> created) {
    // Asked before the form is hidden, because hiding a widget that holds the focus moves the
    // focus away and the answer would be lost.
    const bool giveKeyboard = form_ && screen_parts::keyboardLeavesWith(this, form_);
    if (form_) {
        form_->hide();
        // The call can come from a signal of the form's own button, so the form must live until
        // that handler has returned; deleteLater waits for the event loop.
        form_->deleteLater();
    }
    form_ = nullptr;
    // If the user had already moved to another control, for example while the create was running,
    // the focus stays there.
    if (!giveKeyboard) return;
    // The keyboard goes on with the user: to the row just created once the list shows it, and
    // meanwhile, or when cancelled, to the button that opened the form.
    new_->setFocus(Qt::OtherFocusReason);
    if (!created) return;
    keptFocus_.expect(rowName(*created));
    // The list may show the row already.
    keptFocus_.restore(list_, new_);
}

// Replaces the whole content of the list with one of four: an error, a progress ring, an empty
// notice or the rows. The error is tested first, so it is shown in place of any rows.
void CostCentresScreen::showList() {
    // Rows rebuilt under the keyboard give it to the same row or switch anew.
    keptFocus_.remember(list_, new_);
    // Runs at each of the returns below as well as at the end, once the new widgets exist. The
    // remember() above must come before the clearing, while the old rows are still there to be
    // looked at.
    const auto refocus = qScopeGuard([this] { keptFocus_.restore(list_, new_); });
    screen_parts::clear(rows_);
    if (centres_.error()) {
        closeForm(std::nullopt);
        rows_->addWidget(new ErrorState(centres_.error(), list_));
        return;
    }
    if (!centres_.isLoaded()) {
        rows_->addWidget(new ProgressRing(list_), 0, Qt::AlignCenter);
        return;
    }
    const AppLocalizations& l = AppLocalizations::require(this);
    if (centres_->empty()) {
        auto* empty = new StyledLabel(l.text("No cost centres yet", "لا توجد مراكز تكلفة بعد"), TextStyles::secondary(), list_);
        empty->setAlignment(Qt::AlignCenter);
        rows_->addWidget(empty, 1);
        return;
    }
    // The switches stand in a column of their own at the row ends: it is headed once, and each
    // switch carries the flag and its centre's name for a screen reader.
    const QString activeText = l.text("Active", "نشط");
    screen_parts::addSwitchColumnHeading(rows_, list_, activeText, KeyboardRow::kCornerRadius);
    for (const CostCentre& centre : *centres_) {
        QString parentName;
        // Each row scans all centres for its parent, so the work grows with the square of the
        // list: 50 centres take 2,500 comparisons. A centre whose parent is not found gets no
        // second line.
        for (const CostCentre& other : *centres_) {
            if (centre.parentCostCentreId == other.id) parentName = other.name;
        }
        auto* row = new CostCentreRow(list_);
        row->setObjectName(rowName(centre.id));
        const QString subtitle = parentName.isEmpty() ? QString() : l.text("Under ", "ضمن ") + parentName;
        // In English, a centre "Branch" under "Head Office" gives "Branch / Under Head Office",
        // and a top-level one just its name. rowTexts() reads this property back.
        row->setProperty("rowText", subtitle.isEmpty() ? centre.name : centre.name + QStringLiteral(" / ") + subtitle);
        auto* rowLayout = new QHBoxLayout(row);
        // Clear of the ring's rounded ends, which the focus draws round the row.
        rowLayout->setContentsMargins(KeyboardRow::kCornerRadius, 4, KeyboardRow::kCornerRadius, 4);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(new StyledLabel(centre.name, TextStyles::body(), row));
        if (!subtitle.isEmpty()) texts->addWidget(new StyledLabel(subtitle, TextStyles::secondary(), row));
        rowLayout->addLayout(texts, 1);
        auto* active = new QCheckBox(row);
        active->setObjectName(switchName(centre.id));
        active->setChecked(centre.isActive);
        active->setAccessibleName(activeText + QStringLiteral(": ") + centre.name);
        followThemeText(active);
        // Copied for the handler below, because `centre` refers into the loaded list and a click
        // comes long after this loop, when that list may have been replaced.
        const std::int64_t id = centre.id;
        const bool stored = centre.isActive;
        // clicked fires only for the user's own action, unlike toggled, so putting the switch back
        // with setChecked after a failure does not submit another write.
        connect(active, &QCheckBox::clicked, this, [this, id, stored, active](bool isActive) {
            const CostCentreRepository& centres = scope_.costCentres();
            // The comma discards what setActive returns and yields true, since the submitted work
            // has to return a bool. Success needs no step here, as the click has already turned
            // the switch.
            scope_.database().submit<bool>(
                active, [&centres, id, isActive] { return centres.setActive(id, isActive), true; }, [](bool) {},
                [this, active, stored](std::exception_ptr error) {
                    // The switch keeps showing what is stored; the failure goes to the window's notice.
                    active->setChecked(stored);
                    context_.uncaughtErrors().report(error);
                });
        });
        rowLayout->addWidget(active);
        rows_->addWidget(row);
    }
    // Takes up the spare height, so that a few rows stay together at the top and are not spread
    // over the area.
    rows_->addStretch();
}

// Sets only the texts that outlive a rebuild; those in the list are made in the current language
// by showList.
void CostCentresScreen::retranslate() {
    const AppLocalizations& l = AppLocalizations::require(this);
    title_->setText(l.text("Cost Centres", "مراكز التكلفة"));
    explanation_->setText(l.text(
        "Tag a voucher line with a department, project, or branch — independent of which ledger it's posted to — so Cost "
        "Centre Summary can total spend by tag instead of only by ledger.",
        "اربط سطر المستند بقسم أو مشروع أو فرع — بمعزل عن الحساب الذي يخصه، فتحصل على تقارير لا يوفرها التصنيف بالحساب وحده."));
    new_->setText(withLeadingPlus(l.text("New", "جديد")));
}

bool CostCentresScreen::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) {
        retranslate();
        // The rows hold translated text of their own, so they are built again. Before the centres
        // are loaded there are no rows to renew.
        if (centres_.isLoaded()) showList();
    }
    return QWidget::event(event);
}

/*
 * Signs an operator in to the open company, or creates the first one when the watched list is
 * empty. One area holds a single panel at a time: rebuild empties it and picks the progress ring,
 * the failure, the first-operator form or the grid of names, and choosing a name swaps in the PIN
 * panel. Panels create their controls without texts and register translators, which retranslate
 * then runs. PIN checks and creation run as database jobs whose callbacks either start the session
 * or show an error; busy_ blocks a second submission and holds back rebuilds meanwhile.
 */
#include "features/operators/presentation/operator_login_screen.h"

#include "app/app_context.h"
#include "core/theme/app_theme.h"
#include "core/widgets/card_box.h"
#include "core/widgets/error_state.h"
#include "core/widgets/form_field.h"
#include "core/widgets/keyboard_row.h"
#include "core/widgets/product_header.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/scrolled_column.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/providers/active_company_controller.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/rbac/permission_denied_exception.h"
#include "data/repositories/operator_exceptions.h"
#include "data/repositories/operator_repository.h"
#include "features/company/presentation/card_grid.h"
#include "features/operators/presentation/lock_out.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kColumnWidth = 560;
const QChar kMask(0x2022);

// A rounded square with one letter in it. Theme colours and font are looked up at each paint, so a
// repaint is enough to pick up a changed theme.
class InitialBadge : public QWidget {
public:
    InitialBadge(QString initial, QWidget* parent) : QWidget(parent), initial_(std::move(initial)) {
        setObjectName(QStringLiteral("initialBadge"));
        setFixedSize(36, 36);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppTheme& theme = AppTheme::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme.scheme().secondary);
        p.drawRoundedRect(QRectF(rect()), 9, 9);
        // Centred by its ink, not by its line box: an Arabic letter's box reaches far below its
        // ink and stood the letter low in the badge where a Latin capital sat in the middle.
        QPainterPath letter;
        letter.addText(0, 0, theme.textTheme().titleMedium.font(), initial_);
        // The path starts at baseline origin (0, 0), so it is moved by the difference of the two
        // centres. The badge centre is (18, 18); ink centred at (5, -6) moves by (13, 24).
        letter.translate(QRectF(rect()).center() - letter.boundingRect().center());
        p.setBrush(theme.scheme().onSecondary);
        p.drawPath(letter);
    }

private:
    QString initial_;
};

// The object name matters: field() finds the input by it when a form is submitted.
QLineEdit* pinField(QWidget* parent, const QString& name) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setEchoMode(QLineEdit::Password);
    return field;
}

}  // namespace

QString OperatorLoginScreen::initialOf(const QString& name) {
    const QString trimmed = name.trimmed();
    // " sara " gives "S", and a name of spaces gives "?". Arabic letters have no case, so toUpper
    // leaves them as they are.
    return trimmed.isEmpty() ? QStringLiteral("?") : trimmed.left(1).toUpper();
}

OperatorLoginScreen::OperatorLoginScreen(AppContext& context, CompanyScope& scope, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope) {
    setObjectName(QStringLiteral("operatorLoginScreen"));

    QWidget* column = addScrolledColumn(this, kColumnWidth, QMargins(24, 40, 24, 40), ColumnPlacement::centred);

    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(new ProductHeader(column));
    company_ = new StyledLabel(TextStyles::bodyStrong(), column);
    company_->setText(scope_.state().companyName.value_or(QString()));
    layout->addWidget(company_);
    layout->addSpacing(12);
    area_ = new QWidget(column);
    areaLayout_ = new QVBoxLayout(area_);
    areaLayout_->setContentsMargins(0, 0, 0, 0);
    areaLayout_->setSpacing(12);
    layout->addWidget(area_);
    layout->addStretch();

    scope_.operators().watchOperators(this, operators_.onResult([this] { rebuild(); }), operators_.onError([this] { rebuild(); }));
    // Fills the area at once with what is known so far, instead of leaving it blank until the
    // watch reports.
    rebuild();
}

// Empties the area and drops what belonged to the old panel: cards, translators, error and busy
// state. mode_ and selected_ are left for the caller to set.
void OperatorLoginScreen::clearArea() {
    cards_.clear();
    translators_.clear();
    while (QLayoutItem* item = areaLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            // Deletion is deferred because this often runs inside a signal or callback of one of
            // these very widgets, such as Cancel or a card. They are hidden first, since they
            // exist until control returns to the event loop.
            w->deleteLater();
        }
        delete item;
    }
    error_.clear();
    busy_ = false;
}

void OperatorLoginScreen::rebuild() {
    // Rebuilding here would wipe a half-typed PIN whenever the operators change. If the picked
    // operator is no longer in the list, the code goes on to build the panel that fits the new
    // list.
    if (mode_ == Mode::pin && selected_ && operators_.isLoaded()) {
        // The picked operator stays on the PIN panel while still active.
        for (const Operator& op : *operators_) {
            if (op.id == selected_->id) return;
        }
    }
    // A running sign-in or creation still needs its form: the callbacks enable its button again
    // and write to its error line.
    if (busy_) return;
    clearArea();
    // The error is tested first, so a failed read shows as a failure whatever else is known.
    if (operators_.error()) {
        showFailure();
    } else if (!operators_.isLoaded()) {
        mode_ = Mode::loading;
        areaLayout_->addWidget(new ProgressRing(area_), 0, Qt::AlignHCenter);
    } else if (operators_->empty()) {
        showCreateFirst();
    } else {
        showGrid();
    }
    // The panels above create controls without wording; this call gives them their texts.
    retranslate();
}

void OperatorLoginScreen::showGrid() {
    mode_ = Mode::grid;
    selected_.reset();
    auto* title = new StyledLabel([](const AppTheme& t) { return t.textTheme().titleMedium; }, area_);
    auto* line = new StyledLabel([](const AppTheme& t) { return t.typography().body.withColor(t.scheme().onSurfaceVariant); }, area_);
    line->setWordWrap(true);
    auto* grid = new CardGrid(area_);
    QList<QWidget*> cards;
    for (const Operator& op : *operators_) {
        auto* content = new CardBox(nullptr);
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(14, 8, 14, 8);
        row->setSpacing(12);
        row->addWidget(new InitialBadge(initialOf(op.name), content));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = new StyledLabel(TextStyles::bodyStrong(), content);
        // Names wider than 180 pixels end in an ellipsis. The full name is set as the card's
        // accessible name below, which backToGrid also uses to find the card again.
        name->setText(name->fontMetrics().elidedText(op.name, Qt::ElideRight, 180));
        texts->addWidget(name);
        if (op.lastLoginAt) {
            texts->addWidget(new StyledLabel(QStringLiteral("Last login ") + op.lastLoginAt->toLocalTime().toString("yyyy-MM-dd"),
                                             TextStyles::labelSmall(), content));
        }
        row->addLayout(texts, 1);
        // The callback needs its own copy: it runs long after this loop, when operators_ may hold
        // a new list and a reference to op would dangle.
        const Operator picked = op;
        auto* card = new KeyboardRow(content, [this, picked] { showPinEntry(picked); }, false, nullptr);
        card->setObjectName(QStringLiteral("operatorCard"));
        card->setAccessibleName(op.name);
        cards.append(card);
    }
    grid->setCards(cards);
    cards_ = cards;
    auto* note = new StyledLabel(TextStyles::secondary(), area_);
    note->setWordWrap(true);
    areaLayout_->addWidget(title);
    areaLayout_->addWidget(line);
    areaLayout_->addWidget(grid);
    areaLayout_->addWidget(note);
    // Each entry pairs a target with the lambda that words it. The lambdas hold raw pointers, so
    // they may run only while the guarded target still exists; retranslate checks that.
    translators_ = {
        {title, [title](const AppLocalizations& l) { title->setText(l.text("Who's posting?", "من يقوم بالترحيل؟")); }},
        {line, [line](const AppLocalizations& l) {
             line->setText(l.text("Select your name and enter your PIN to continue.", "اختر اسمك وأدخل رقمك السري للمتابعة."));
         }},
        {note, [note](const AppLocalizations& l) {
             note->setText(l.text("An owner adds operators, in Manage Operators.", "يضيف المالك المشغّلين من شاشة إدارة المشغّلين."));
         }},
    };
    if (!cards_.isEmpty()) focusWhenShown(cards_.first());
}

// The books could not be read (a damaged file, one of a newer version, one held by another
// program): what is wrong, and the way back to the company list holding the keyboard.
void OperatorLoginScreen::showFailure() {
    mode_ = Mode::failed;
    areaLayout_->addWidget(new ErrorState(operators_.error(), area_));
    auto* back = new QPushButton(area_);
    back->setObjectName(QStringLiteral("backToCompanies"));
    areaLayout_->addWidget(back, 0, Qt::AlignHCenter);
    connect(back, &QPushButton::clicked, this, &OperatorLoginScreen::backToCompanies);
    translators_ = {
        {back, [back](const AppLocalizations& l) { back->setText(l.text("Back to companies", "العودة إلى الشركات")); }},
    };
    focusWhenShown(back);
}

void OperatorLoginScreen::backToGrid() {
    busy_ = false;
    // The mode must change before rebuild, which would otherwise see the PIN panel with its
    // operator still listed and return without doing anything. busy_ is cleared for the same
    // reason.
    mode_ = Mode::grid;
    // Copied first, because showGrid resets selected_.
    const std::optional<Operator> picked = selected_;
    rebuild();
    // The keyboard goes back to the name it came from.
    if (!picked) return;
    for (QWidget* card : std::as_const(cards_)) {
        // With two equal names the first card wins. If none matches, for example after a rename,
        // the keyboard stays on the first card, where showGrid put it.
        if (card->accessibleName() == picked->name) return focusWhenShown(card);
    }
}

void OperatorLoginScreen::backToCompanies() { context_.activeCompany().reset(); }

void OperatorLoginScreen::keyPressEvent(QKeyEvent* event) {
    // Masking leaves out modifiers such as the keypad flag, so that they don't spoil the
    // comparison. The match is then exact: Shift+Esc does not step back.
    const Qt::KeyboardModifiers held = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    if (event->key() == Qt::Key_Escape && held == Qt::NoModifier) {
        event->accept();
        if (mode_ == Mode::pin) return backToGrid();
        return backToCompanies();
    }
    if (event->key() == Qt::Key_O && held == (Qt::ControlModifier | Qt::AltModifier)) {
        event->accept();
        return backToCompanies();
    }
    // Other keys go to the base class, which ignores them so that a parent widget can still handle
    // them.
    QWidget::keyPressEvent(event);
}

// Swaps the grid for the PIN panel. `op` refers to the copy held by the clicked card's callback,
// and it stays valid after clearArea only because the card is deleted later, not at once.
void OperatorLoginScreen::showPinEntry(const Operator& op) {
    clearArea();
    mode_ = Mode::pin;
    selected_ = op;
    auto* head = new QWidget(area_);
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new InitialBadge(initialOf(op.name), head));
    row->addWidget(new StyledLabel(op.name, TextStyles::bodyStrong(), head), 1);
    auto* cancel = new QPushButton(head);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setProperty("variant", QStringLiteral("text"));
    row->addWidget(cancel);
    QLineEdit* pin = pinField(area_, QStringLiteral("pin"));
    auto* pinBox = new FormField(pin, area_);
    auto* error = new StyledLabel(TextStyles::danger(), area_);
    error->setObjectName(QStringLiteral("error"));
    error->setWordWrap(true);
    // setError finds this label by its object name and shows it only while there is text.
    error->hide();
    auto* logIn = new QPushButton(area_);
    logIn->setObjectName(QStringLiteral("logIn"));
    areaLayout_->addWidget(head);
    areaLayout_->addWidget(pinBox);
    areaLayout_->addWidget(error);
    areaLayout_->addWidget(logIn);
    connect(cancel, &QPushButton::clicked, this, &OperatorLoginScreen::backToGrid);
    connect(pin, &QLineEdit::returnPressed, this, &OperatorLoginScreen::signIn);
    connect(logIn, &QPushButton::clicked, this, &OperatorLoginScreen::signIn);
    translators_ = {
        {cancel, [cancel](const AppLocalizations& l) { cancel->setText(l.text("Cancel", "إلغاء")); }},
        {pinBox, [pinBox](const AppLocalizations& l) { pinBox->setLabel(l.text("PIN", "الرقم السري")); }},
        {logIn, [this, logIn](const AppLocalizations& l) {
             // The caption depends on busy_ as well as the language, which is why setBusy calls
             // retranslate.
             logIn->setText(busy_ ? l.text("Logging in…", "جارٍ تسجيل الدخول…") : l.text("Log In", "تسجيل الدخول"));
         }},
    };
    // This panel is opened straight from a card and not through rebuild, so it has to word itself.
    retranslate();
    focusWhenShown(pin);
}

void OperatorLoginScreen::showCreateFirst() {
    mode_ = Mode::createFirst;
    auto* title = new StyledLabel([](const AppTheme& t) { return t.textTheme().titleMedium; }, area_);
    auto* line = new StyledLabel([](const AppTheme& t) { return t.typography().body.withColor(t.scheme().onSurfaceVariant); }, area_);
    line->setWordWrap(true);
    auto* name = new QLineEdit(area_);
    name->setObjectName(QStringLiteral("name"));
    auto* nameBox = new FormField(name, area_);
    QLineEdit* pin = pinField(area_, QStringLiteral("newPin"));
    auto* pinBox = new FormField(pin, area_);
    QLineEdit* confirm = pinField(area_, QStringLiteral("confirmPin"));
    auto* confirmBox = new FormField(confirm, area_);
    auto* error = new StyledLabel(TextStyles::danger(), area_);
    error->setObjectName(QStringLiteral("error"));
    error->setWordWrap(true);
    error->hide();
    auto* create = new QPushButton(area_);
    create->setObjectName(QStringLiteral("create"));
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(0, 0, 0, 0);
    actions->addStretch();
    actions->addWidget(create);
    for (QWidget* w : {static_cast<QWidget*>(title), static_cast<QWidget*>(line), static_cast<QWidget*>(nameBox),
                       static_cast<QWidget*>(pinBox), static_cast<QWidget*>(confirmBox), static_cast<QWidget*>(error)}) {
        areaLayout_->addWidget(w);
    }
    auto* actionRow = new QWidget(area_);
    // Setting the layout moves the button under actionRow. button() still finds it, since
    // findChild searches nested children too.
    actionRow->setLayout(actions);
    areaLayout_->addWidget(actionRow);
    // Enter submits from the last field only; in the name and first PIN fields it is not
    // connected.
    connect(confirm, &QLineEdit::returnPressed, this, &OperatorLoginScreen::createFirst);
    connect(create, &QPushButton::clicked, this, &OperatorLoginScreen::createFirst);
    translators_ = {
        {title, [title](const AppLocalizations& l) { title->setText(l.text("Create the first operator", "إنشاء أول مستخدم")); }},
        {line, [line](const AppLocalizations& l) {
             line->setText(l.text("Every posting is attributed to whoever is logged in — set up at least one operator to continue.",
                                  "كل عملية ترحيل تُنسب لمن سجّل الدخول — أنشئ مستخدمًا واحدًا على الأقل للمتابعة."));
         }},
        {nameBox, [nameBox](const AppLocalizations& l) { nameBox->setLabel(l.text("Name", "الاسم")); }},
        {pinBox, [pinBox](const AppLocalizations& l) {
             pinBox->setLabel(l.text("PIN", "الرقم السري"));
             pinBox->setHint(l.text("At least 4 characters.", "4 أحرف على الأقل."));
         }},
        {confirmBox, [confirmBox](const AppLocalizations& l) { confirmBox->setLabel(l.text("Confirm PIN", "تأكيد الرقم السري")); }},
        {create, [create](const AppLocalizations& l) { create->setText(l.text("Create", "إنشاء")); }},
    };
    focusWhenShown(name);
}

void OperatorLoginScreen::focusWhenShown(QWidget* control) {
    // The page is rebuilt whenever the operators change, also while the shell is shown and the
    // user types elsewhere: a hidden page must not take the keyboard from them.
    focusOnShow_ = control;
    if (isVisible()) control->setFocus(Qt::OtherFocusReason);
}

void OperatorLoginScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The guarded pointer becomes null once its control is deleted, so a control of an old panel
    // is not focused.
    if (focusOnShow_) focusOnShow_->setFocus(Qt::OtherFocusReason);
}

// Both lookups return null when the current panel has no such control. setBusy relies on that: it
// tries both submit buttons and changes the one that exists.
QLineEdit* OperatorLoginScreen::field(const QString& name) const { return area_->findChild<QLineEdit*>(name); }
QPushButton* OperatorLoginScreen::button(const QString& name) const { return area_->findChild<QPushButton*>(name); }
QString OperatorLoginScreen::errorText() const { return error_; }

void OperatorLoginScreen::setError(const QString& text) {
    // The text is stored before the label is looked up, so errorText() answers even on a panel
    // without an error line.
    error_ = text;
    if (auto* label = area_->findChild<QLabel*>(QStringLiteral("error"))) {
        label->setText(text);
        label->setVisible(!text.isEmpty());
    }
}

void OperatorLoginScreen::setBusy(bool busy) {
    busy_ = busy;
    for (const QString& name : {QStringLiteral("logIn"), QStringLiteral("create")}) {
        if (QPushButton* b = button(name)) b->setEnabled(!busy);
    }
    retranslate();
}

void OperatorLoginScreen::signIn() {
    // Disabling the button is not enough: Enter in the PIN field calls this too, so busy_ has to
    // stop a second attempt.
    if (busy_ || !selected_) return;
    const std::int64_t id = selected_->id;
    // Id and PIN are read here, on the UI thread, because widgets must not be touched from the
    // worker.
    const QString pin = field(QStringLiteral("pin"))->text();
    setBusy(true);
    setError({});
    // The PIN is checked on the database's worker: each check derives a key slowly on purpose.
    struct Attempt {
        bool isRight = false;
        std::optional<QDateTime> lockedUntil;
    };
    OperatorRepository& operators = scope_.operators();
    scope_.database().submit<Attempt>(
        this,
        [&operators, id, pin] {
            Attempt attempt;
            attempt.isRight = operators.verifyPin(id, pin);
            if (attempt.isRight) {
                // The login time is stamped only after a right PIN, so refused attempts don't
                // change it.
                operators.touchLastLogin(id);
                return attempt;
            }
            attempt.lockedUntil = storedLockEnd(operators, id);
            return attempt;
        },
        [this, id](Attempt attempt) {
            // On success busy_ stays set, so no second attempt can start from this panel while the
            // session changes.
            if (attempt.isRight) {
                context_.operatorSession().signIn(id);
                return;
            }
            const AppLocalizations& l = AppLocalizations::require(this);
            const QDateTime now = context_.now();
            setBusy(false);
            // An end already past, or none at all, is told as a plain wrong PIN. With 90 seconds
            // left the sentence says (90 + 59) / 60 = 2 minutes.
            if (attempt.lockedUntil && now < *attempt.lockedUntil) {
                setError(lockOutSentence(l, lockMinutesLeft(*attempt.lockedUntil, now)));
            } else {
                setError(l.text("Incorrect PIN", "رقم سري غير صحيح"));
            }
            givePinBack();
        },
        [this](std::exception_ptr error) {
            setBusy(false);
            // The job's exception arrives as a pointer; rethrowing it lets the catch clauses
            // choose by type. A lock becomes a message with the minutes left, while anything else
            // goes to the general error reporter and leaves the panel usable.
            try {
                std::rethrow_exception(error);
            } catch (const OperatorLockedException& locked) {
                setError(lockOutSentence(AppLocalizations::require(this),
                                         lockMinutesLeft(locked.lockedUntil(), context_.now())));
                givePinBack();
            } catch (...) {
                context_.uncaughtErrors().report(error);
            }
        });
}

void OperatorLoginScreen::givePinBack() {
    // Refused, the PIN is typed again: the field takes the keyboard with what was typed selected,
    // so that the next keys replace it, whether it was sent from the field or from Log In.
    QLineEdit* pin = field(QStringLiteral("pin"));
    // The answer can arrive after the user has left the panel or while the page is hidden; then
    // there is no field to return to, or the keyboard belongs elsewhere.
    if (!pin || !isVisible()) return;
    pin->setFocus(Qt::OtherFocusReason);
    pin->selectAll();
}

// Checks the form in order and stops at the first problem, then creates the operator on the
// database's worker. PIN length is not tested here: the repository reports it as WeakPinException,
// handled below.
void OperatorLoginScreen::createFirst() {
    if (busy_) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    // Only the name is trimmed. Spaces in a PIN count, so " 1234" and "1234" do not match.
    const QString name = field(QStringLiteral("name"))->text().trimmed();
    const QString pin = field(QStringLiteral("newPin"))->text();
    const QString confirm = field(QStringLiteral("confirmPin"))->text();
    if (name.isEmpty()) return setError(l.text("Name is required", "الاسم مطلوب"));
    if (pin.isEmpty()) return setError(l.text("PIN is required", "الرقم السري مطلوب"));
    if (pin != confirm) return setError(l.text("PINs do not match", "الرقمان السريان غير متطابقين"));
    setBusy(true);
    setError({});
    OperatorRepository& operators = scope_.operators();
    scope_.database().submit<std::int64_t>(
        this, [&operators, name, pin] { return operators.createFirstOperator(name, pin); },
        [this](std::int64_t id) { context_.operatorSession().signIn(id); },
        [this](std::exception_ptr error) {
            const AppLocalizations& l = AppLocalizations::require(this);
            setBusy(false);
            try {
                std::rethrow_exception(error);
            } catch (const WeakPinException&) {
                setError(l.text("At least 4 characters.", "4 أحرف على الأقل."));
            } catch (const PermissionDeniedException&) {
                // A refusal gets the same sentence as the note under the grid, which tells the
                // user where operators are added.
                setError(l.text("An owner adds operators, in Manage Operators.", "يضيف المالك المشغّلين من شاشة إدارة المشغّلين."));
            } catch (...) {
                context_.uncaughtErrors().report(error);
            }
        });
}

void OperatorLoginScreen::retranslate() {
    const AppLocalizations& l = AppLocalizations::require(this);
    for (const Translator& t : translators_) {
        // A target may be deleted while its entry is still listed; skipping it keeps the lambda
        // from using a dangling pointer.
        if (t.target) t.apply(l);
    }
}

bool OperatorLoginScreen::event(QEvent* event) {
    // A change of language only sets texts on the existing controls. Rebuilding the panel instead
    // would lose what is typed and where the keyboard is.
    if (event->type() == kUiScopeChangedEvent) retranslate();
    return QWidget::event(event);
}

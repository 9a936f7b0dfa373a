#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class AppContext;
class AppLocalizations;
class CompanyScope;
class QBoxLayout;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class StyledLabel;

// The one place every report opens from: quick tiles, the catalogue in four sections, the
// reports opened lately and a search by title. Reports and their drill-downs open as frames on
// the hub's own stack inside the same tab; Escape or the back button returns one frame.
class ReportsHubScreen : public QWidget {
    Q_OBJECT

public:
    using TitleBuilder = std::function<QString(const AppLocalizations&)>;
    using BodyBuilder = std::function<QWidget*(QWidget* parent)>;

    static constexpr int kWideLayout = 760;
    static constexpr int kMaxRecents = 5;

    ReportsHubScreen(AppContext& context, CompanyScope& scope, QWidget* parent);
    ~ReportsHubScreen() override;

    // How many frames are stacked, the menu included.
    int depth() const { return static_cast<int>(frames_.size()); }
    // The title of the frame on top ("Reports" at the menu).
    QString frameTitle() const;
    QWidget* topBody() const;
    QToolButton* backButton() const { return back_; }
    // Ids of the reports opened lately, most recent first ("zatca" for the e-invoicing card).
    const QStringList& recentIds() const { return recents_; }

    // What the menu shows now: the quick tiles, each shown section with its cards, the no-match
    // line, and whether the side column stands beside the sections.
    struct MenuSection {
        QString title;
        QStringList cards;
    };
    struct MenuState {
        QStringList quick;
        std::vector<MenuSection> sections;
        QString noMatch;
        bool sideBeside = false;
    };
    const MenuState& menuState() const { return menuState_; }

    // The hub's own navigation, as the reports it shows call it.
    void openReport(const QString& id);
    void drillToLedger(std::int64_t ledgerId, const QString& ledgerName);
    void drillToVoucher(std::int64_t voucherId);
    void drillToReferenceVoucher(std::int64_t voucherId, const QString& title);
    void pop();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Frame {
        TitleBuilder title;
        QWidget* body;
        QPointer<QWidget> focusBefore;
        // The name of the control that held the keyboard before, found again under it where the
        // frame below was rebuilt meanwhile (the menu lists the report opened among the recent).
        QString focusBeforeName;
    };

    void push(TitleBuilder title, BodyBuilder body, QString focusBeforeName = {});
    void openZatca();
    void remember(const QString& id);
    void onQueryChanged();
    void rebuildMenu();
    void placeSideColumn();
    void refreshHeader();
    QWidget* reportBody(const QString& id, QWidget* parent);

    AppContext& context_;
    CompanyScope& scope_;
    std::vector<Frame> frames_;
    QStringList recents_;
    MenuState menuState_;
    QWidget* header_;
    QToolButton* back_;
    StyledLabel* title_;
    QStackedWidget* stack_;
    QWidget* menu_;
    QVBoxLayout* menuLayout_;
    QWidget* menuContent_ = nullptr;
    QBoxLayout* split_ = nullptr;
    bool shownOnce_ = false;
};

#pragma once

#include "features/help/presentation/help_topics.h"

#include <QFont>
#include <QString>
#include <QWidget>

#include <map>
#include <optional>

class FinancialIqCard;
class HelpText;
class QHBoxLayout;
class QLineEdit;
class QScrollArea;
class QSpacerItem;
class QVBoxLayout;
class StyledLabel;

// The help centre: a searchable list of topics beside the chosen topic's text and its quiz card.
// Every role may read it. The query and the selection live as long as the tab; a search that
// hides the selected topic does not forget it, and a change of language keeps it.
class HelpScreen : public QWidget {
    Q_OBJECT

public:
    explicit HelpScreen(QWidget* parent);

    QLineEdit* searchField() const { return search_; }
    // The titles of the listed topics, in order.
    QStringList listedTitles() const;
    // The key of the topic on show, none when nothing matches.
    std::optional<QString> shownKey() const { return shownKey_; }
    QString shownTitle() const;
    QStringList shownParagraphs() const;
    FinancialIqCard* quizCard() const { return card_; }
    // The header's end side, where the update check panel stands.
    QHBoxLayout* updatePanelSlot() const { return updateSlot_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The search field takes the focus the first time the tab is shown, ready for typing.
    bool isFocusPending_ = true;
    void retranslate();
    void rebuildRows();
    // Adds the row of `topic` at the end of the list, after the last row in the Tab order too.
    void addRow(const HelpTopic& topic);
    // Builds the rows the list has room for in the window, when not built yet; holds the room of
    // the others.
    void buildRowsThatFit();
    // Builds the rows left for after the first frame, in their place in the list.
    void buildPendingRows();
    // Sets the titles of the built rows in the language and font in force.
    void retitleRows();
    // The most room the topic list can have in the window: the rows that fit it are built first.
    int listRoomAtMost() const;
    void refresh();
    void showTopic(const std::optional<HelpTopic>& topic);
    void showNoTopic(bool shown);
    QString noTopicText() const;
    void select(const QString& key);
    void moveRowFocus(QWidget* from, int step);
    // Scrolls the quiz's answer, verdict and explanation into sight while "Try again" holds the
    // focus after an answer.
    void revealAnswer();

    HelpTopicSearch topics_{std::vector<HelpTopic>()};
    std::optional<AppLanguage> topicsLanguage_;
    QString query_;
    std::optional<QString> selectedKey_;
    std::optional<QString> shownKey_;
    QString shownLanguage_;
    StyledLabel* title_;
    HelpText* subtitle_;
    QHBoxLayout* updateSlot_;
    QLineEdit* search_;
    QWidget* list_;
    QVBoxLayout* rows_;
    std::map<QString, QWidget*> rowByKey_;
    QWidget* lastRow_ = nullptr;
    // Holds the room of the rows not built yet, so that the list does not move when they come.
    QSpacerItem* pendingRowsRoom_ = nullptr;
    QFont titleFont_;
    QString titleFontKey_;
    QScrollArea* viewScroll_;
    QWidget* view_ = nullptr;
    // What stands in the topic's place when nothing matches; made the first time it is needed.
    StyledLabel* noTopic_ = nullptr;
    FinancialIqCard* card_;
    // Whether the view keeps the quiz's feedback in sight as the layouts settle around it.
    bool revealsAnswer_ = false;
};

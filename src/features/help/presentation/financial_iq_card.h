#pragma once

#include "core/widgets/card_box.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class HelpText;
class QPushButton;
class QVBoxLayout;
class StyledLabel;

// How one answer of the quiz card stands: before an answer, the right answer, the user's wrong
// choice, or any other answer once the question is answered.
enum class IqOptionState { unanswered, correct, chosenWrong, other };

// One answer of the quiz card: a full-width box with the answer's text, bordered in the colour of
// its state, with a check mark on the right answer and a cross on a wrong choice. While it has an
// action, Enter, Space or a click runs it; without one it takes neither focus nor clicks.
class IqAnswerOption : public QWidget {
    Q_OBJECT

public:
    IqAnswerOption(const QString& text, QWidget* parent);

    void setState(IqOptionState state, std::function<void()> onPick);
    IqOptionState state() const { return state_; }
    bool isPickable() const { return static_cast<bool>(onPick_); }
    QString text() const;
    void setText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void restyle();
    void placeText();

    HelpText* label_;
    IqOptionState state_ = IqOptionState::unanswered;
    std::function<void()> onPick_;
};

// The quiz card under a help topic: the topic's first question with its four answers; once one
// is picked, the verdict, the explanation and "Try again". A topic without a question shows no
// card at all. The chosen answer lives only here: nothing is scored or kept.
class FinancialIqCard : public CardBox {
    Q_OBJECT

public:
    explicit FinancialIqCard(QWidget* parent);

    // Shows the question of another topic, unanswered; the same topic keeps its answer.
    void setTopic(const QString& topicKey);
    const QString& topic() const { return topic_; }
    std::optional<int> chosenIndex() const { return chosen_; }
    bool hasQuestion() const { return hasQuestion_; }

    const std::vector<IqAnswerOption*>& options() const { return options_; }
    // The verdict line, empty while unanswered.
    QString verdict() const;
    QPushButton* tryAgainButton() const { return tryAgain_; }
    // What an answer brings up, in the card's coordinates: from the chosen answer down to "Try
    // again", past the verdict and the explanation; empty while unanswered.
    QRect feedbackRect() const;

signals:
    // An answer was picked; the verdict and the explanation now show.
    void answered();

protected:
    bool event(QEvent* event) override;

private:
    void rebuild();
    // Adds one more answer box, after the others.
    void addOption();
    void refreshStates();
    void choose(int index);

    QString topic_;
    bool hasQuestion_ = false;
    std::optional<int> chosen_;
    QVBoxLayout* optionsLayout_;
    StyledLabel* header_;
    HelpText* prompt_;
    // The answer boxes of the question on show; every box made so far.
    std::vector<IqAnswerOption*> options_;
    std::vector<IqAnswerOption*> allOptions_;
    StyledLabel* verdict_;
    HelpText* explanation_;
    QPushButton* tryAgain_;
};

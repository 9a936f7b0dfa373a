#pragma once

#include "core/localization/app_language.h"
#include "data/db/tables/currencies_table.h"
#include "data/repositories/posting_acknowledgements.h"

#include <QString>

#include <functional>

class ApprovalRequiredException;
class PostingWarningException;
class QDialog;
class QWidget;

// `acknowledged` with the warning just asked added.
PostingAcknowledgements accepting(PostingAcknowledgements acknowledged, const PostingWarningException& warning);

// The title and body of the question asked for `warning`, amounts in `currency`.
struct PostingWarningText {
    QString title;
    QString body;
};
PostingWarningText postingWarningText(AppLanguage language, const PostingWarningException& warning, const Currency& currency);

// The body of the notice that a voucher went for approval instead of being posted.
QString submittedForApprovalText(AppLanguage language, const ApprovalRequiredException& held);

// Asks whether to post despite `warning`, without blocking. `onAnswer` gets true only when "Post
// anyway" was pressed; Cancel, Esc and closing the window all answer false. Gives the dialog,
// which deletes itself when it closes.
QDialog* confirmPostingWarning(QWidget* parent, const PostingWarningException& warning, const Currency& currency,
                               std::function<void(bool)> onAnswer);

// Tells that the voucher was held for approval; `onClosed` runs once the notice is closed.
QDialog* showSubmittedForApproval(QWidget* parent, const ApprovalRequiredException& held, std::function<void()> onClosed);

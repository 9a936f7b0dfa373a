#pragma once

#include "core/localization/app_language.h"
#include "data/db/app_database.h"
#include "data/repositories/recurring_voucher_repository.h"

#include <QString>

#include <exception>
#include <functional>
#include <optional>

class QWidget;

// A posting warning the operator may override, as the dialog shows it and as the next attempt
// acknowledges it.
struct PostingWarningText {
    QString title;
    QString body;
};

// The dialog texts for `error` when it is one of the three posting warnings, else none. Amounts
// are shown in `currency`.
std::optional<PostingWarningText> postingWarningText(AppLanguage language, std::exception_ptr error, const Currency& currency);

// `acknowledgements` with the flag of `error`'s warning kind set; the others are kept.
PostingAcknowledgements accepting(PostingAcknowledgements acknowledgements, std::exception_ptr error);

// Opens the "Post anyway" dialog over `parent` without blocking; `onAnswer` gets true only when
// "Post anyway" was pressed (closing it any other way is false).
void confirmPostingWarning(QWidget* parent, const PostingWarningText& warning, std::function<void(bool)> onAnswer);

// The notice that a voucher was held for approval instead of being posted.
void showSubmittedForApproval(QWidget* parent, std::exception_ptr approvalRequired);

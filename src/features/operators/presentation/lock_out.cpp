/*
 * Words a sign-in lock for the user, from its end time to whole minutes to a sentence in English
 * and Arabic, and looks up the stored end of an operator's lock.
 */
#include "features/operators/presentation/lock_out.h"

#include "data/repositories/operator_repository.h"
#include "l10n/app_localizations.h"

int lockMinutesLeft(const QDateTime& lockEnd, const QDateTime& now) {
    const qint64 seconds = now.msecsTo(lockEnd) / 1000;
    // Adding 59 before dividing rounds up: 61 seconds give 120 / 60 = 2, and 120 give 179 / 60 =
    // 2. At 60 or fewer, negative values included, the answer is 1.
    return seconds > 60 ? static_cast<int>((seconds + 59) / 60) : 1;
}

QString lockOutSentence(const AppLocalizations& l, int minutes) {
    const QString phrase = l.counted(minutes, {QStringLiteral("1 minute"), QStringLiteral("دقيقة واحدة")},
                                     {QString::number(minutes) + QStringLiteral(" minutes"),
                                      QString::number(minutes) + QStringLiteral(" دقائق")});
    return l.text(QStringLiteral("Too many wrong PINs. Try again in ") + phrase +
                      QStringLiteral(", or ask an owner to reset the PIN."),
                  QStringLiteral("محاولات كثيرة برقم سري خاطئ. حاول مرة أخرى بعد ") + phrase +
                      QStringLiteral("، أو اطلب من مالك إعادة تعيين الرقم السري."));
}

std::optional<QDateTime> storedLockEnd(const OperatorRepository& operators, std::int64_t operatorId) {
    for (const Operator& op : operators.allOperators()) {
        if (op.id == operatorId) return op.lockedUntil;
    }
    return std::nullopt;
}

#pragma once

#include <QDateTime>

#include <cstdint>
#include <optional>

class AppLocalizations;
class OperatorRepository;

// The whole minutes to show for a lock that ends at `lockEnd`: the seconds left rounded up to
// minutes when more than 60 remain, else 1 (also for a lock that has just run out).
int lockMinutesLeft(const QDateTime& lockEnd, const QDateTime& now);

// "Too many wrong PINs. Try again in 2 minutes, or ask an owner to reset the PIN."
QString lockOutSentence(const AppLocalizations& localizations, int minutes);

// The end of the operator's sign-in lock as stored, if any; read on the database's worker right
// after a wrong PIN, so that the wrong PIN which starts a lock is told as the lock.
std::optional<QDateTime> storedLockEnd(const OperatorRepository& operators, std::int64_t operatorId);

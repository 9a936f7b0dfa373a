#pragma once

#include <QDateTime>

#include <stdexcept>

// The refusals of operator management and PIN sign-in. The screens show sentences of their own;
// these texts describe the refusal for developers. None of them carries a PIN, hash or salt.

// Too many wrong PINs: sign-in refuses this operator without looking at the PIN until `lockedUntil`.
class OperatorLockedException : public std::runtime_error {
public:
    explicit OperatorLockedException(QDateTime lockedUntil);
    const QDateTime& lockedUntil() const { return lockedUntil_; }

private:
    QDateTime lockedUntil_;
};

// A new PIN shorter than the least length.
class WeakPinException : public std::runtime_error {
public:
    WeakPinException();
};

// An operator name that is empty once trimmed, or `isTaken`: equal to another operator's name
// without regard to letter case or surrounding blanks.
class OperatorNameRefusedException : public std::runtime_error {
public:
    explicit OperatorNameRefusedException(bool isTaken);
    bool isTaken() const { return isTaken_; }

private:
    bool isTaken_;
};

// The change would leave the company without an active owner.
class LastOwnerRoleException : public std::runtime_error {
public:
    LastOwnerRoleException();
};

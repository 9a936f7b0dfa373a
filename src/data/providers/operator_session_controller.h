#pragma once

#include <QObject>

#include <atomic>
#include <cstdint>
#include <optional>

// Who has signed in to the open company, if anyone. Every change of the open company empties it,
// so switching company, closing a year or opening a closed one signs the operator out.
//
// Changed on the interface thread only; the access guard reads it from the database's worker at
// the moment of each check, so the id is kept where both threads may look at once.
class OperatorSessionController : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    std::optional<std::int64_t> operatorId() const;
    bool isSignedIn() const { return operatorId().has_value(); }

    void signIn(std::int64_t operatorId);
    void clear();

signals:
    void changed();

private:
    // Operator ids start at 1; 0 stands for nobody.
    std::atomic<std::int64_t> operatorId_{0};
};

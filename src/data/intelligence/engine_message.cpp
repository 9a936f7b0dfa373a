/*
 * Turns messages into log text and into hash values. Both paths walk the argument map and pick a
 * branch by the variant's current alternative through a local visitor, so a new alternative in
 * EngineMessageArg has to be considered in both.
 */
#include "data/intelligence/engine_message.h"

#include <QHashFunctions>
#include <QStringList>

namespace {

QString argText(const EngineMessageArg& arg) {
    struct Visitor {
        QString operator()(const QDateTime& v) const { return v.toString(Qt::ISODateWithMs); }
        QString operator()(std::int64_t v) const { return QString::number(v); }
        // Six significant digits by default, so 1234567.0 prints as 1.23457e+06.
        QString operator()(double v) const { return QString::number(v); }
        QString operator()(const QString& v) const { return v; }
    };
    return std::visit(Visitor{}, arg);
}

std::size_t argHash(const EngineMessageArg& arg) {
    struct Visitor {
        // An instant hashes by its moment, as QDateTime compares.
        std::size_t operator()(const QDateTime& v) const { return qHash(v.toMSecsSinceEpoch()); }
        std::size_t operator()(std::int64_t v) const { return qHash(v); }
        std::size_t operator()(double v) const { return qHash(v); }
        std::size_t operator()(const QString& v) const { return qHash(v); }
    };
    // The alternative's index keeps 3 and 3.0, which are not equal, apart.
    return qHashMulti(0, arg.index(), std::visit(Visitor{}, arg));
}

}  // namespace

std::size_t qHash(const EngineMessage& message, std::size_t seed) noexcept {
    std::size_t pairs = 0;
    // Addition gives the same total in whatever order pairs are visited. Name and value are hashed
    // together first, so swapping the values of two names changes what is summed.
    for (const auto& [name, value] : message.args) pairs += qHashMulti(0, name, argHash(value));
    return qHashMulti(seed, static_cast<int>(message.code), pairs);
}

QString EngineMessage::toString() const {
    QStringList entries;
    for (const auto& [name, value] : args) entries << name + QStringLiteral(": ") + argText(value);
    return QStringLiteral("EngineMessage(") + enumName(code) + QStringLiteral(", {") + entries.join(QStringLiteral(", ")) +
           QStringLiteral("})");
}

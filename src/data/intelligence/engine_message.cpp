#include "data/intelligence/engine_message.h"

#include <QStringList>

namespace {

QString argText(const EngineMessageArg& arg) {
    struct Visitor {
        QString operator()(const QDateTime& v) const { return v.toString(Qt::ISODateWithMs); }
        QString operator()(std::int64_t v) const { return QString::number(v); }
        QString operator()(double v) const { return QString::number(v); }
        QString operator()(const QString& v) const { return v; }
    };
    return std::visit(Visitor{}, arg);
}

}  // namespace

QString EngineMessage::toString() const {
    QStringList entries;
    for (const auto& [name, value] : args) entries << name + QStringLiteral(": ") + argText(value);
    return QStringLiteral("EngineMessage(") + enumName(code) + QStringLiteral(", {") + entries.join(QStringLiteral(", ")) +
           QStringLiteral("})");
}

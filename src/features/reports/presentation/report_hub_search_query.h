#pragma once

#include <QObject>
#include <QString>

// The report hub's search text, as typed in the hub's top bar; the hub's menu filters by it.
class ReportHubSearchQuery : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    const QString& text() const { return text_; }
    void setText(const QString& text) {
        if (text == text_) return;
        text_ = text;
        emit changed();
    }

signals:
    void changed();

private:
    QString text_;
};

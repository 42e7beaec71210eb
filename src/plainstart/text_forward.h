#pragma once
// Forwards a worker's two final-message signals to callables on the receiving thread.
#include <QObject>
#include <QString>
#include <functional>

namespace plainstart {

class TextForward : public QObject {
    Q_OBJECT
public:
    explicit TextForward(QObject* parent = nullptr) : QObject(parent) {}
    std::function<void(const QString&)> to_user, to_model;

public slots:
    void user(const QString& t) {
        if (to_user) to_user(t);
    }
    void model(const QString& t) {
        if (to_model) to_model(t);
    }
};

}  // namespace plainstart

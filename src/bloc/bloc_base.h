#pragma once

#include <QObject>
#include <QString>

namespace softdesk {

// The untyped face of every controller: its name for log lines and the Qt
// signals views connect to.
class BlocBase : public QObject {
    Q_OBJECT
public:
    explicit BlocBase(QString name, QObject* parent = nullptr) : QObject(parent), _name(std::move(name)) {}

    const QString& blocName() const { return _name; }
    bool isClosed() const { return _closed; }

signals:
    // A new state was published; read it with state().
    void stateChanged();
    void closed();

protected:
    void markClosed() {
        if (_closed) return;
        _closed = true;
        emit closed();
    }

private:
    QString _name;
    bool _closed = false;
};

}  // namespace softdesk

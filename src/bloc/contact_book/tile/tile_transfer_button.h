#pragma once

#include <QString>
#include <QToolButton>

namespace softdesk {

class VoIPBloc;

// Hands the current call over to `number` (blind transfer). Active only
// while `isEnabled` and the engine has a talking call with nothing else
// ringing; it follows the engine, so it greys while a call connects or
// another rings.
class TileTransferButton : public QToolButton {
    Q_OBJECT
public:
    TileTransferButton(VoIPBloc* voip, QString number, bool isEnabled, QWidget* parent = nullptr);

    const QString& number() const { return _number; }
    bool isActive() const { return _active; }

private:
    void onState();
    void onPressed();

    VoIPBloc* _voip;
    QString _number;
    bool _isEnabled;
    bool _active = false;
    bool _first = true;
};

}  // namespace softdesk

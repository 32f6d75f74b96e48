#pragma once

#include <QToolButton>

namespace softdesk {

class VoIPBloc;

// The call icon at the end of a list row. A SIP name is dialled as it is,
// any other number as its digits; a number without digits is never dialled.
class TileCallButton : public QToolButton {
    Q_OBJECT
public:
    TileCallButton(VoIPBloc* voip, QString clientId, QString number, bool disabled = false,
                   QWidget* parent = nullptr);

    // What the engine is asked to dial ("" for nothing).
    static QString dialledNumber(const QString& number);
    const QString& number() const { return _number; }

private:
    void onPressed();

    VoIPBloc* _voip;
    QString _clientId;
    QString _number;
};

}  // namespace softdesk

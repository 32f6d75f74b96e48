#pragma once

#include <QColor>
#include <QIcon>
#include <QString>
#include <QTimer>
#include <QToolButton>

#include <optional>

namespace softdesk {

class VoIPBloc;

// A list-row picture of the application's pop-up menu set as an icon,
// black when active and grey when not.
QIcon tilePicture(const QString& name, bool active);
inline const QColor kTileInactive = QColor::fromRgba(0xFF9E9E9E);

// The call icon at the end of a list row. A SIP name is dialled as it is,
// any other number as its digits; a number without digits is never dialled.
// From a root page the call screen opens; over one (a sheet of the call
// screen) nothing is pushed, and `closeOnCall` closes the sheet.
class TileCallButton : public QToolButton {
    Q_OBJECT
public:
    TileCallButton(VoIPBloc* voip, std::optional<QString> clientId, QString number, bool isDisabled = false,
                   bool closeOnCall = false, QWidget* parent = nullptr);

    // What the engine is asked to dial ("" for nothing).
    static QString dialledNumber(const QString& number);
    const QString& number() const { return _number; }
    bool isDisabled() const { return _isDisabled; }
    // The tooltip waits this long after the button is made (tests shorten it).
    static void setTooltipDelayMs(int ms);

private:
    void onPressed();

    VoIPBloc* _voip;
    QString _clientId;
    QString _number;
    bool _isDisabled;
    bool _closeOnCall;
    QTimer _tooltip;
};

}  // namespace softdesk

#pragma once

#include "bloc/core/view/core_page_context.h"
#include "bloc/voip/voip_state.h"
#include "models/telephony_data.h"

#include <QColor>
#include <QWidget>

#include <optional>

class QLabel;

namespace softdesk {

class ElidedLabel;
class PutDownPhone;

// What the bars of the call strip share: their colours, the name they show
// for a call and the way they open the call screen.
namespace call_bars {

inline constexpr int kRowHeight = 60;
inline const QColor kGreen = QColor::fromRgba(0xFF59B75C);
inline const QColor kBlue = QColor::fromRgba(0xFF2F80ED);
inline const QColor kYellow = QColor::fromRgba(0xFFF7DC88);
inline const QColor kDark = QColor::fromRgba(0xFF1D221D);
inline const QColor kGrey = QColor::fromRgba(0xFF979797);

// The call's own name, else the one the telephony store knows for its number.
QString displayName(const ExtendedCall& call, TelephonyDataStoreRepository* telephony);
// The display name of the call a bar shows, made again only when what it is
// made of changes: the bars are refreshed on every tick of the talk time.
class DisplayName {
public:
    // True when the name changed since the last call.
    bool update(const ExtendedCall& call, TelephonyDataStoreRepository* telephony);
    const QString& text() const { return _text; }

private:
    QString _key;
    QString _text;
    bool _known = false;
};
// True when the page `widget` stands in is the navigator's top page.
bool isOwnPageOnTop(QWidget* widget);
// Opens the call screen over the navigator of `context`, with the number
// to show when one is given.
void pushCallView(QWidget* context, const std::optional<QString>& number = std::nullopt);
// Fills `widget` with `colour`.
void paintBackground(QWidget* widget, const QColor& colour);

}  // namespace call_bars

// The bar of the active call: its name, its talk time (or "Calling..."
// while it is dialled) and a hang-up button; a tap opens the call screen.
class CoreCallBarView : public QWidget {
    Q_OBJECT
public:
    explicit CoreCallBarView(CorePageContext context, QWidget* parent = nullptr);

    // Shows the active call of `state`; hides the bar when there is nothing
    // to show.
    void refresh(const VoIPState& state);

    QColor backgroundColor() const { return _colour; }
    QString nameText() const;
    QString statusText() const;
    bool showsSpyCall() const;
    PutDownPhone* hangUpButton() const { return _hangUp; }
    QString callId() const { return _callId; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void _onHangUp();
    void _restyle();

    CorePageContext _context;
    TelephonyData _telephonyData;
    call_bars::DisplayName _displayName;
    QString _callId;
    QColor _colour;
    ElidedLabel* _name;
    QLabel* _status;
    QLabel* _spy;
    PutDownPhone* _hangUp;
};

}  // namespace softdesk

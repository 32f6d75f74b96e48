#pragma once

#include "bloc/core/view/core_page_context.h"
#include "bloc/voip/voip_state.h"
#include "models/telephony_data.h"
#include "ui/buttons/phone_buttons.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;

namespace softdesk {

class ContactBookBloc;
class CoreWaitingCallListCallBarView;
class ElidedLabel;
class ModalOverlay;
class PowerDialerView;
class ScoutInfoQVDView;

// The round SMS button of the call screen's action row.
class SmsNumber : public QAbstractButton {
    Q_OBJECT
public:
    SmsNumber(std::function<void()> onPressed, QColor backgroundColor, double padding, double width,
              double height, QWidget* parent = nullptr);
    QColor backgroundColor() const { return _background; }
    QSize sizeHint() const override { return QSize(qRound(_w), qRound(_h)); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor _background;
    double _padding;
    double _w;
    double _h;
};

// The full screen of the active call. It keeps no call of its own: every
// engine state rebuilds it, and every control only adds an engine event or
// opens a sheet.
class CallView : public QWidget {
    Q_OBJECT
public:
    CallView(CorePageContext context, QWidget* opener, std::optional<QString> number = std::nullopt,
             QWidget* parent = nullptr);
    ~CallView() override;

    // Pushes a new call screen named "CallView" over the navigator of
    // `opener`, whose shell gives it its controllers.
    static void route(QWidget* opener, const std::optional<QString>& number = std::nullopt);
    // Dials `number` (outgoing, no client id) within the engine's limit of
    // live calls and pushes the call screen over `opener`; at the limit
    // shows "You have reached maximum active calls" over `alertHost`
    // instead. False when nothing was dialled.
    static bool dialAndRoute(QWidget* alertHost, VoIPBloc* voip, const QString& number, QWidget* opener);
    // The controllers of the shell `widget` stands in (through a call
    // screen, the shell page or the navigator's stack); empty when none.
    static std::optional<CorePageContext> contextOf(QWidget* widget);

    const CorePageContext& context() const { return _context; }
    QWidget* opener() const { return _opener; }
    // The contact book its sheets share, made and loaded on first use, so
    // that each opening shows the book without reading it again; none
    // without the shell's repositories.
    ContactBookBloc* contactBookBloc();
    std::optional<QString> number() const { return _number; }

    QColor screenColor() const { return _colour; }
    bool showCallBar() const { return _showCallBar; }
    CoreWaitingCallListCallBarView* callBarStrip() const { return _strip; }
    QScrollArea* body() const { return _scroll; }
    QToolButton* backButton() const { return _back; }
    // The power-dialer header: its own back arrow and the in-call bar.
    QWidget* powerDialerHeader() const { return _powerDialerHeader; }
    QToolButton* powerDialerBackButton() const { return _powerDialerBack; }
    PowerDialerView* powerDialerBar() const { return _powerDialerBar; }
    // The arrow, the divider and their margins beside the bar.
    static constexpr int kPowerDialerHeaderLead = 52;
    QWidget* actionRow() const { return _actions; }
    // The tooltips of the action row's buttons, left to right.
    QStringList actionTexts() const;
    QAbstractButton* actionButton(const QString& tooltip) const;
    // Mute or hold pressed and not yet reported by the agent.
    bool isActionPending(const QString& tooltip) const;
    QString nameText() const;
    // The name line as drawn: cut with an ellipsis when the column is narrow.
    QString nameShown() const;
    QString statusText() const;
    QString timerText() const;
    QString directionLabel() const;
    QStringList callerLines() const;
    QColor callerCardColor() const { return _cardColour; }
    QToolButton* copyButton() const { return _copy; }
    QWidget* callControls() const { return _controls; }
    QAbstractButton* createContactButton() const { return _createContact; }
    QAbstractButton* newCallButton() const { return _newCall; }
    QAbstractButton* dialpadButton() const { return _dialpad; }
    QString createContactText() const;
    QWidget* crmSlot() const { return _crmSlot; }
    // The site-sessions panel; absent without the caller-information lookups.
    ScoutInfoQVDView* sitePanel() const { return _sitePanel; }
    // The scroll offsets that show and hide the active-call bar.
    static constexpr int kShowBarOffset = 50;
    static constexpr int kHideBarOffset = 30;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The CRM panel of the active call's number (6 digits or more).
    void _updateCrmPanel();
    void _updateSitePanel();
    void _onState();
    void _onCoreState();
    void _onScroll(int offset);
    void _closeIfAsked();
    void _rebuildActions(const VoIPState& state);
    void _setPending(std::optional<bool>& pending, bool wanted);
    void _settlePending(const CallPtr& call);
    void _updatePowerDialerHeader();
    void _back_();
    void _backFromPowerDialer();
    void _copyNumber();
    void _onCreateContact();
    void _sendSms();
    void _hangUpTalking();
    void _hangUpSettingUp();
    QString _activeId() const;
    // A sheet of this screen: it closes with the screen, as its book and
    // buttons act through it.
    void _keepSheet(ModalOverlay* sheet);

    CorePageContext _context;
    QPointer<QWidget> _opener;
    std::optional<QString> _number;
    bool _showCallBar = false;
    bool _closing = false;
    QColor _colour = Qt::white;
    QColor _cardColour;
    TelephonyData _record;
    QString _actionsKey;
    std::unique_ptr<ContactBookBloc> _contactBook;
    QList<QPointer<ModalOverlay>> _sheets;
    // Mute and hold asked for on `_pendingCallId`, until the agent reports them.
    std::optional<bool> _pendingMute;
    std::optional<bool> _pendingHold;
    QString _pendingCallId;
    QTimer _pendingTimer;
    static constexpr int kPendingMs = 10000;

    QWidget* _topBar;
    QToolButton* _back;
    QWidget* _powerDialerHeader;
    QToolButton* _powerDialerBack;
    PowerDialerView* _powerDialerBar;
    CoreWaitingCallListCallBarView* _strip;
    QScrollArea* _scroll;
    ElidedLabel* _name;
    QToolButton* _copy;
    QLabel* _organisations;
    QLabel* _status;
    QLabel* _timer;
    QWidget* _card;
    QLabel* _hostLine;
    QLabel* _fromLine;
    QLabel* _toLine;
    QLabel* _cardIcon;
    QWidget* _controls;
    PhoneButton* _createContact;
    QLabel* _createContactLabel;
    PhoneButton* _newCall;
    PhoneButton* _dialpad;
    QWidget* _crmSlot;
    ScoutInfoQVDView* _sitePanel = nullptr;
    QWidget* _actions;
    QHBoxLayout* _actionsLayout;
};

}  // namespace softdesk

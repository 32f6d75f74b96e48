#pragma once

#include "bloc/core/view/core_calls_list_sheet.h"
#include "bloc/core/view/core_page_context.h"
#include "bloc/voip/voip_state.h"
#include "ui/widgets/modal_overlay.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QTimer;

namespace softdesk {

class CoreCallBarView;
class CoreCallingCallBarView;

// The bar that counts the calls that are not talking; a tap opens the
// sheet of all calls.
class CoreWaitingCallsBar : public QWidget {
    Q_OBJECT
public:
    explicit CoreWaitingCallsBar(QWidget* parent = nullptr);
    void setCount(int count);
    QString text() const;

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int _count = 0;
    QLabel* _label;
};

// The strip of call bars: the active call, a ringing or dialled call, the
// waiting-call count with its sheet of all calls, and the held call.
class CoreWaitingCallListCallBarView : public QWidget {
    Q_OBJECT
public:
    explicit CoreWaitingCallListCallBarView(CorePageContext context, QWidget* parent = nullptr);
    ~CoreWaitingCallListCallBarView() override;

    // True on the shell page; the call screen sets it while its page is
    // scrolled down.
    void setShowCallBar(bool show);
    bool showCallBar() const { return _showCallBar; }

    // The strip's height for `state` in logical pixels; also keeps the
    // layout flags it found.
    double getCallWaitingCallListCallBarViewHeight(const VoIPState& state);
    double callBarHeight() const { return _height; }
    bool isSeveralWaiting() const { return _isSeveralWaiting; }
    bool isOneWaiting() const { return _isOneWaiting; }
    bool isRingingBesideCall() const { return _isRingingBesideCall; }
    bool isActiveBarShown() const { return _isActiveBarShown; }

    // Opens the sheet of all calls.
    void callsListSlide();
    void closeCallsSheet();
    bool isSheetOpen() const { return _isSheetOpen; }
    QTimer* sheetTimer() const { return _sheetTimer; }
    CoreCallsListSheet* sheet() const { return _sheet; }
    ModalOverlay* sheetOverlay() const { return _sheetOverlay; }
    // The refresh period of the open sheet.
    static constexpr int kSheetRefreshMs = 1000;
    // Tests shorten it.
    void setSheetRefreshMs(int ms);

    CoreCallBarView* callBar() const { return _callBar; }
    CoreCallingCallBarView* callingBar() const { return _callingBar; }
    CoreWaitingCallsBar* waitingBar() const { return _waitingBar; }
    CoreCallListTile* heldRow() const { return _heldRow; }

    const CorePageContext& context() const { return _context; }
    // The name of the navigator's top route, as the shell records it.
    QString currentPageName();

protected:
    void changeEvent(QEvent* event) override;

private:
    void _onVoipState();
    void _autoRouteToCallView(const VoIPState& state);
    // Shows the rows that `state` asks for.
    void _holdCallList(const VoIPState& state);

    CorePageContext _context;
    QPointer<QTimer> _sheetTimer;
    bool _showCallBar = true;
    bool _isSeveralWaiting = false;
    bool _isOneWaiting = false;
    bool _isRingingBesideCall = false;
    bool _isActiveBarShown = false;
    double _height = 0;
    bool _isSheetOpen = false;
    bool _autoRoutePending = false;
    int _sheetRefreshMs = kSheetRefreshMs;

    CoreCallBarView* _callBar;
    CoreCallingCallBarView* _callingBar;
    CoreWaitingCallsBar* _waitingBar;
    CoreCallListTile* _heldRow;
    QPointer<CoreCallsListSheet> _sheet;
    QPointer<ModalOverlay> _sheetOverlay;
};

}  // namespace softdesk

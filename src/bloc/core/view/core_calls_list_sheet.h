#pragma once

#include "bloc/voip/voip_state.h"

#include <QColor>
#include <QWidget>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace softdesk {

class CoreWaitingCallListCallBarView;
class ElidedLabel;
class PickUpPhone;
class PutDownPhone;

// One call as a row: held (yellow, with its talk time and a transfer
// button), ringing in (blue, with an answer button) or else green; always
// a hang-up button. A tap makes the call active and opens the call screen.
class CoreCallListTile : public QWidget {
    Q_OBJECT
public:
    explicit CoreCallListTile(CoreWaitingCallListCallBarView* strip, QWidget* parent = nullptr);

    // Shows `call` as the engine's `state` has it now.
    void setCall(const CallPtr& call, const VoIPState& state);
    const CallPtr& call() const { return _call; }

    QColor backgroundColor() const { return _colour; }
    QString nameText() const;
    // The name as drawn (cut to the room it got).
    QString shownName() const;
    QString statusText() const;
    QString durationText() const;
    bool showsDuration() const;
    QToolButton* transferButton() const { return _transfer; }
    QColor transferColor() const { return _transferColour; }
    PickUpPhone* answerButton() const { return _answer; }
    PutDownPhone* hangUpButton() const { return _hangUp; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void _onTransfer();
    void _onAnswer();
    void _onHangUp();
    void _restyle();

    CoreWaitingCallListCallBarView* _strip;
    CallPtr _call;
    QColor _colour;
    QColor _transferColour;
    ElidedLabel* _name;
    QLabel* _duration;
    ElidedLabel* _status;
    QToolButton* _transfer;
    PickUpPhone* _answer;
    PutDownPhone* _hangUp;
};

// The sheet of all live calls, one row each, redrawn from the engine's
// current calls by its strip.
class CoreCallsListSheet : public QWidget {
    Q_OBJECT
public:
    explicit CoreCallsListSheet(CoreWaitingCallListCallBarView* strip, QWidget* parent = nullptr);

    void refresh();
    QList<CoreCallListTile*> rows() const { return _rows; }
    int refreshCount() const { return _refreshCount; }

private:
    CoreWaitingCallListCallBarView* _strip;
    QVBoxLayout* _list;
    QList<CoreCallListTile*> _rows;
    int _refreshCount = 0;
};

}  // namespace softdesk

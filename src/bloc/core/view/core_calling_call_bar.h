#pragma once

#include "bloc/core/view/core_call_bar.h"

#include "bloc/core/view/core_page_context.h"
#include "bloc/voip/voip_state.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QLabel;

namespace softdesk {

class ElidedLabel;
class PickUpPhone;
class PutDownPhone;

// The bar of the first call that rings or is being dialled: blue for an
// incoming call (with an answer button), green for an outgoing one, and a
// reject button for both; a tap makes it the active call and opens the
// call screen.
class CoreCallingCallBarView : public QWidget {
    Q_OBJECT
public:
    explicit CoreCallingCallBarView(CorePageContext context, QWidget* parent = nullptr);

    void refresh(const VoIPState& state);

    QColor backgroundColor() const { return _colour; }
    QString nameText() const;
    QString statusText() const;
    QString callId() const { return _callId; }
    PickUpPhone* answerButton() const { return _answer; }
    PutDownPhone* rejectButton() const { return _reject; }

    // How an answer or a tap opens the call screen (with the call's
    // number). Unset, the bar opens it only from its own page on top.
    void setOpenCallView(std::function<void(const QString& number)> open) { _openCallView = std::move(open); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void _onAnswer();
    void _onReject();
    void _restyle();
    void _openCallScreen();

    CorePageContext _context;
    QString _callId;
    QString _number;
    call_bars::DisplayName _displayName;
    QColor _colour;
    ElidedLabel* _name;
    QLabel* _status;
    PickUpPhone* _answer;
    PutDownPhone* _reject;
    std::function<void(const QString&)> _openCallView;
};

}  // namespace softdesk

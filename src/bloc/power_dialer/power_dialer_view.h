#pragma once

#include "bloc/core/view/core_page_context.h"
#include "bloc/power_dialer/power_dialer_state.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QHBoxLayout;
class QVBoxLayout;

namespace softdesk {

class PowerDialerBloc;
class PowerDialerNext;
class PowerDialerPause;
class PowerDialerPlay;
class SvgPicture;
class VoIPBloc;
class _PowerDialerView;

// The power-dialer bar: a strip of 60 px with the dialer's state and its
// start, next-call and pause buttons; hidden while the employee has no
// access or no numbers. `inCall` gives the call screen's look (white on
// transparent); elsewhere it is dark on light grey. Elsewhere, a strip that
// goes while the pointer is over the window keeps its room until the
// pointer leaves, so that nothing moves under the pointer.
class PowerDialerView : public QWidget {
    Q_OBJECT
public:
    PowerDialerView(CorePageContext context, bool inCall = false, QWidget* parent = nullptr);

    // A new inner view, which remembers no state seen before.
    void rebuild();
    _PowerDialerView* inner() const { return _inner; }

    static constexpr int kHeight = 60;
    // The strip is gone, its room kept until the pointer leaves the window.
    bool isCollapsePending() const { return _collapsePending; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _setShown(bool shown);
    void _collapse();

    CorePageContext _context;
    bool _inCall;
    bool _collapsePending = false;
    QPointer<QWidget> _watchedWindow;
    QHBoxLayout* _layout;
    _PowerDialerView* _inner = nullptr;
};

// What the bar shows for one state, and the call screen it opens when a
// start has dialled a new row.
class _PowerDialerView : public QWidget {
    Q_OBJECT
public:
    _PowerDialerView(PowerDialerBloc* bloc, VoIPBloc* voip, bool inCall, QWidget* parent = nullptr);

    QString titleText() const;
    // The countdown line or the error line; empty when none is shown.
    QString secondLineText() const;
    // The tooltips of the shown buttons, left to right.
    QStringList buttonTexts() const;
    PowerDialerPlay* playButton() const { return _play; }
    PowerDialerNext* nextButton() const { return _next; }
    PowerDialerPause* pauseButton() const { return _pause; }
    // How many times this view opened the call screen.
    int callViewsOpened() const { return _callViewsOpened; }

signals:
    // After each build: whether the bar shows anything.
    void shownChanged(bool shown);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _onState();
    void _onCallState();
    void _build();
    // The dialer's last result belongs to its own calls: the call screen of
    // another call does not show it.
    bool _showsLastResult() const;
    void _openCallViewIfStarted();
    void _onStart();
    void _onPause();

    QPointer<PowerDialerBloc> _bloc;
    QPointer<VoIPBloc> _voip;
    bool _inCall;
    std::optional<PowerDialerState> _previous;
    std::optional<PowerDialerState> _current;
    int _callViewsOpened = 0;
    bool _lastResultShown = true;
    QHBoxLayout* _row;
    QVBoxLayout* _column;
    SvgPicture* _picture;
    QLabel* _title;
    QLabel* _second;
    PowerDialerPlay* _play;
    PowerDialerNext* _next;
    PowerDialerPause* _pause;
};

}  // namespace softdesk

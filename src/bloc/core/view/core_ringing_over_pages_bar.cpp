/*
 * Keeps a ringing call of the shell within reach while another page covers the shell. Call-state
 * changes and navigator history changes both end in _refresh(), which weighs the first calling
 * call against the page on top. Until attach() has supplied a navigator there is no top page, so
 * the bar stays hidden.
 */
#include "bloc/core/view/core_ringing_over_pages_bar.h"

#include "bloc/call/call_view.h"
#include "bloc/core/view/core_call_bar.h"
#include "bloc/core/view/core_calling_call_bar.h"
#include "bloc/voip/voip_bloc.h"
#include "ui/navigation/navigator.h"

#include <QVBoxLayout>

namespace softdesk {

CoreRingingOverPagesBar::CoreRingingOverPagesBar(CorePageContext context, QWidget* shell)
    : QWidget(nullptr), _context(context), _shell(shell) {
    setObjectName(QStringLiteral("CoreRingingOverPagesBar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _callingBar = new CoreCallingCallBarView(_context, this);
    _callingBar->setOpenCallView([this](const QString& number) {
        if (_shell) call_bars::pushCallView(_shell, number);
    });
    layout->addWidget(_callingBar);
    setFixedHeight(call_bars::kRowHeight);
    hide();
    if (_context.voip) connect(_context.voip, &BlocBase::stateChanged, this, [this] { _refresh(); });
}

void CoreRingingOverPagesBar::attach(Navigator* navigator) {
    if (!navigator || navigator == _navigator) return;
    // Drops the old navigator's history connection only; the call-state one from the constructor
    // stays.
    if (_navigator) disconnect(_navigator, nullptr, this, nullptr);
    _navigator = navigator;
    navigator->setTopBar(this);
    connect(navigator, &Navigator::historyChanged, this, [this] { _refresh(); });
    _refresh();
}

void CoreRingingOverPagesBar::_refresh() {
    bool ringing = false;
    if (_context.voip && !_context.voip->isClosed()) {
        const VoIPState& state = _context.voip->state();
        const CallPtr first =
            state.callingCalls->isEmpty() ? nullptr : state.callingCalls->entries().front().second;
        ringing = first && first->isIncomingType() && first->isDialingStatus();
    }
    QWidget* top = _navigator ? _navigator->currentPage() : nullptr;
    const bool overAPage = top && top != _shell && !qobject_cast<CallView*>(top);
    if (ringing && overAPage) {
        _callingBar->refresh(_context.voip->state());
        // isHidden() reads the inner bar's own flag. isVisible() would be false as long as this
        // parent is hidden, so the row could not appear.
        setVisible(!_callingBar->isHidden());
    } else {
        hide();
    }
}

}  // namespace softdesk

#pragma once

// Keeps the typed number of the dial pad for as long as the shell page
// lives, so that leaving the tab or opening the call screen's dial pad
// finds it again.

#include "bloc/base/base_bloc.h"
#include "bloc/dialer/dialer_event.h"
#include "bloc/dialer/dialer_state.h"

namespace softdesk {

class DialerBloc : public BaseBloc<DialerState> {
public:
    DialerBloc();

private:
    QCoro::Task<> _phoneNumberChangedDialerEvent(PhoneNumberChangedDialerEvent e,
                                                 Emitter<DialerState> emitter);
};

}  // namespace softdesk

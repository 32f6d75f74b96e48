/*
 * Makes each reported text of the dial pad the new state as it stands; the handler is registered
 * as sequential, so the states follow the order of typing.
 */
#include "bloc/dialer/dialer_bloc.h"

namespace softdesk {

DialerBloc::DialerBloc() : BaseBloc<DialerState>(QStringLiteral("DialerBloc"), DialerState{}) {
    log.d("DialerBloc:constructor");
    on<PhoneNumberChangedDialerEvent>(&DialerBloc::_phoneNumberChangedDialerEvent, Transformer::Sequential);
}

QCoro::Task<> DialerBloc::_phoneNumberChangedDialerEvent(PhoneNumberChangedDialerEvent e,
                                                         Emitter<DialerState> emitter) {
    log.d("DialerBloc:_phoneNumberChangedDialerEvent");
    emitter(DialerState{e.number});
    co_return;
}

}  // namespace softdesk

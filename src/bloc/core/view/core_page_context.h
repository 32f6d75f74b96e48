#pragma once

// What every part of the shell page reads and drives: the shell's and the
// call engine's controllers (owned by the "/core" scope, alive as long as
// the page), the session controller for sign-out and the caller data of
// the call bars. The settings pages get it as their handle to the shell.
// Any pointer may be absent in a test of one part; the part then shows and
// sends nothing for it.

namespace softdesk {

class AuthenticationBloc;
class CoreBloc;
class SettingsRepository;
class TelephonyDataStoreRepository;
class VoIPBloc;

struct CorePageContext {
    CoreBloc* core = nullptr;
    VoIPBloc* voip = nullptr;
    AuthenticationBloc* authentication = nullptr;
    TelephonyDataStoreRepository* telephony = nullptr;
    // The root's settings record, which the settings pages change.
    SettingsRepository* settings = nullptr;
};

}  // namespace softdesk

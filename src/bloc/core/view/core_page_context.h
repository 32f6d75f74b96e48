#pragma once

// What every part of the shell page reads and drives: the shell's and the
// call engine's controllers (owned by the "/core" scope, alive as long as
// the page), the session controller for sign-out and the caller data of
// the call bars. The settings pages get it as their handle to the shell.
// Any pointer may be absent in a test of one part; the part then shows and
// sends nothing for it.

namespace softdesk {

class AppInfoRepository;
class AudioDeviceRepository;
class AuthenticationBloc;
class CallHistoryRepository;
class ClientsOnSiteRepository;
class ContactBookRepository;
class CoreBloc;
class EventsRepository;
class MessengerAPIRepository;
class MiniCrmRepository;
class SettingsRepository;
class PowerDialerBloc;
class ScoutInfoRepository;
class TelephonyDataStoreRepository;
class ToolsRepository;
class UserRepository;
class VoIPBloc;

struct CorePageContext {
    CoreBloc* core = nullptr;
    VoIPBloc* voip = nullptr;
    AuthenticationBloc* authentication = nullptr;
    TelephonyDataStoreRepository* telephony = nullptr;
    // The root's settings record, which the settings pages change.
    SettingsRepository* settings = nullptr;
    // What the debug screen reads besides.
    AppInfoRepository* appInfo = nullptr;
    AudioDeviceRepository* audioDevices = nullptr;
    ToolsRepository* tools = nullptr;
    // The call-history page's lists and the signed-in user.
    CallHistoryRepository* callHistory = nullptr;
    UserRepository* user = nullptr;
    // The shell's power dialer, which its bar shows and drives.
    PowerDialerBloc* powerDialer = nullptr;
    // The client editor's mini CRM and the server events.
    MiniCrmRepository* miniCrm = nullptr;
    EventsRepository* events = nullptr;
    // The contact book's shared repository (its cache is the root's; a
    // client editor's save makes it stale).
    ContactBookRepository* contactBook = nullptr;
    // The visitors page and the caller-information panels.
    ClientsOnSiteRepository* clientsOnSite = nullptr;
    ScoutInfoRepository* scoutInfo = nullptr;
    // The dialog list and the chat pages.
    MessengerAPIRepository* messenger = nullptr;
};

}  // namespace softdesk

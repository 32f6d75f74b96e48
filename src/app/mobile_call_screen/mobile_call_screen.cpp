/*
 * Gives the desktop a call screen whose operations only log a warning, so callers can use
 * appMobileCallScreen() without a platform test around each call.
 */
#include "app/mobile_call_screen/mobile_call_screen.h"

#include "base/app_logs.h"

namespace softdesk {

// False reports that this platform has no such screen; initialization() gives false too.
bool UnsupportedMobileCallScreen::isPlatformCompliant() {
    log.w("UnsupportedMobileCallScreen:isPlatformCompliant");
    return false;
}
void UnsupportedMobileCallScreen::startCall() { log.w("UnsupportedMobileCallScreen:startCall"); }
void UnsupportedMobileCallScreen::acceptIncomingCall() {
    log.w("UnsupportedMobileCallScreen:acceptIncomingCall");
}
void UnsupportedMobileCallScreen::rejectIncomingCall() {
    log.w("UnsupportedMobileCallScreen:rejectIncomingCall");
}
void UnsupportedMobileCallScreen::endCall() { log.w("UnsupportedMobileCallScreen:endCall"); }
void UnsupportedMobileCallScreen::endAllCalls() { log.w("UnsupportedMobileCallScreen:endAllCalls"); }
void UnsupportedMobileCallScreen::setMuted() { log.w("UnsupportedMobileCallScreen:setMuted"); }

// Created at first use and shared by all callers.
MobileCallScreen& appMobileCallScreen() {
    static UnsupportedMobileCallScreen screen;
    return screen;
}

}  // namespace softdesk

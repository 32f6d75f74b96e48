#pragma once

#include "base/app.h"

namespace softdesk {

// The phone's native call screen belongs to the mobile builds; on the
// desktop every operation only writes its warning.
class MobileCallScreen : public App {
public:
    virtual void startCall() = 0;
    virtual void acceptIncomingCall() = 0;
    virtual void rejectIncomingCall() = 0;
    virtual void endCall() = 0;
    virtual void endAllCalls() = 0;
    virtual void setMuted() = 0;
};

class UnsupportedMobileCallScreen : public MobileCallScreen {
public:
    bool isPlatformCompliant() override;
    void startCall() override;
    void acceptIncomingCall() override;
    void rejectIncomingCall() override;
    void endCall() override;
    void endAllCalls() override;
    void setMuted() override;

protected:
    QCoro::Task<bool> initialization() override { co_return false; }
    QString serviceName() const override { return "UnsupportedMobileCallScreen"; }
};

MobileCallScreen& appMobileCallScreen();

}  // namespace softdesk

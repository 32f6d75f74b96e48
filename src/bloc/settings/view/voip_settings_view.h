#pragma once

// The VoIP settings page: whether an incoming call is rejected during a
// conversation, and the user's own STUN server, which reaches the SIP agent
// at its next connection or at once with "Apply changes now".

#include "bloc/core/view/core_page_context.h"
#include "bloc/settings/view/settings_page.h"
#include "ui/widgets/modal_overlay.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;

namespace softdesk {

class SettingsCheckRow;
class SettingsRepository;
class STUNServerField;
class VoIPSettingsBloc;
class WarningButton;

class VoIPSettingsView : public SettingsPage {
    Q_OBJECT
public:
    static constexpr const char* kRouteName = "VoIPSettingsView";
    static SettingsPageRoute route(CorePageContext shell, ReturnButtonHandler returnButtonHandler);

    // `voip` is the call engine that "Apply changes now" reconnects (none in
    // a test of the page alone).
    VoIPSettingsView(SettingsRepository* settingsRepository, VoIPBloc* voip,
                     ReturnButtonHandler returnButtonHandler, QWidget* parent = nullptr);
    ~VoIPSettingsView() override;

    VoIPSettingsBloc* bloc() const { return _bloc.get(); }
    SettingsCheckRow* declineInbound() const { return _declineInbound; }
    STUNServerField* stunServer() const { return _stunServer; }
    QLabel* help() const { return _help; }
    WarningButton* applyButton() const { return _apply; }
    // The confirmation asked before a reconnect would end live calls.
    ModalOverlay* confirmDialog() const { return _confirm; }

    // What a press on "Apply changes now" does.
    void apply();

private:
    // The controls, made before the frame that holds them.
    struct Controls {
        std::unique_ptr<VoIPSettingsBloc> bloc;
        QList<QWidget*> sections;
        SettingsCheckRow* declineInbound = nullptr;
        STUNServerField* stunServer = nullptr;
        QLabel* help = nullptr;
        WarningButton* apply = nullptr;
    };
    static Controls makeControls(std::unique_ptr<VoIPSettingsBloc> controller);
    VoIPSettingsView(Controls controls, VoIPBloc* voip, ReturnButtonHandler returnButtonHandler,
                     QWidget* parent);
    void render();
    void reconnect();
    void openConfirmDialog();

    std::unique_ptr<VoIPSettingsBloc> _bloc;
    QPointer<VoIPBloc> _voip;
    SettingsCheckRow* _declineInbound = nullptr;
    STUNServerField* _stunServer = nullptr;
    QLabel* _help = nullptr;
    WarningButton* _apply = nullptr;
    QPointer<ModalOverlay> _confirm;
};

}  // namespace softdesk

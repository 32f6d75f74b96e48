#pragma once

#include "bloc/core/view/core_page_context.h"
#include "ui/buttons/custom_button.h"
#include "ui/elements/tr_label.h"
#include "ui/widgets/modal_overlay.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace softdesk {

class CancelButton;
class ModalOverlay;
class PrimaryButton;
class TrLabel;

// The close watcher: draws nothing; asks for confirmation of every close
// request and ends the application once no call is left.
class CoreCloseAppDialogView : public QWidget {
    Q_OBJECT
public:
    explicit CoreCloseAppDialogView(CorePageContext context, QWidget* parent = nullptr);
    ~CoreCloseAppDialogView() override;

    ModalOverlay* dialog() const { return _dialog; }
    TrLabel* text() const { return _text; }
    PrimaryButton* yesButton() const { return _yes; }
    CancelButton* noButton() const { return _no; }
    bool hasEnded() const { return _ended; }
    bool isGuardActive() const { return _guard.isActive(); }

    // After "Yes" the application ends within this time even when a call
    // never leaves the engine's state (5 s; tests shorten it).
    void setGuardInterval(int ms) { _guard.setInterval(ms); }

private:
    void rebuild();
    void openDialog();
    void closeDialog();
    void endWhenNoCall();
    void endApplication();

    CorePageContext _context;
    bool _lastCloseWindows = false;
    bool _ended = false;
    QPointer<ModalOverlay> _dialog;
    QPointer<TrLabel> _text;
    QPointer<PrimaryButton> _yes;
    QPointer<CancelButton> _no;
    QTimer _guard;
};

}  // namespace softdesk

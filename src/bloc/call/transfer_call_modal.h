#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace softdesk {

class ModalOverlay;
class VoIPBloc;

// The body of the "Transfer call" sheet: until the contact book lands, a
// number to hand the active call to, and the dial pad for a consultative
// transfer (dial the target as a new call, then join from the held row).
class TransferCallSheet : public QWidget {
    Q_OBJECT
public:
    TransferCallSheet(QWidget* opener, VoIPBloc* voip, QWidget* parent = nullptr);

    QLineEdit* numberField() const { return _number; }
    QToolButton* transferButton() const { return _transfer; }

signals:
    void done();

private:
    void _onTransfer();

    QWidget* _opener;
    VoIPBloc* _voip;
    QLineEdit* _number;
    QToolButton* _transfer;
};

// The "Transfer call" sheet over `context`: a blind transfer of the active
// call through the engine of the shell `opener` stands in.
ModalOverlay* transferCallModal(QWidget* opener, QWidget* context);

}  // namespace softdesk

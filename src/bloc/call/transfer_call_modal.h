#pragma once

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace softdesk {

class ContactBookBloc;
class ContactBookView;
class ModalOverlay;
class VoIPBloc;

// The body of the "Transfer call" sheet: a typed number to hand the active
// call to, and the contact book's colleagues and departments with their
// blind-transfer buttons. A consultative transfer goes through the dial pad
// (dial the target as a new call, then join from the held row).
class TransferCallSheet : public QWidget {
    Q_OBJECT
public:
    // `book`: the call screen's contact book, shown as it is; the sheet's
    // book makes its own when none.
    TransferCallSheet(QWidget* opener, VoIPBloc* voip, ContactBookBloc* book = nullptr,
                      QWidget* parent = nullptr);

    QLineEdit* numberField() const { return _number; }
    QToolButton* transferButton() const { return _transfer; }
    ContactBookView* contactBook() const { return _book; }

signals:
    void done();

private:
    void _onTransfer();

    QPointer<QWidget> _opener;
    QPointer<VoIPBloc> _voip;
    QLineEdit* _number;
    QToolButton* _transfer;
    ContactBookView* _book;
};

// The "Transfer call" sheet over `context`: a blind transfer of the active
// call through the engine of the shell `opener`, with the call screen's
// contact book when one is given.
ModalOverlay* transferCallModal(QWidget* opener, QWidget* context, ContactBookBloc* book = nullptr);

}  // namespace softdesk

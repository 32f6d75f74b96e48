#pragma once

// The accompanying-message dialog of a dialog transfer: opened from an
// employee's transfer-dialog button in the picker sheet, it sends the
// transfer with the typed note to the chat's controller.

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QObject;
class QPlainTextEdit;

namespace softdesk {

class ModalOverlay;
class PrimaryButtonWithoutBg;
class CancelButtonWithoutBg;

class TransferDialogModal : public QWidget {
    Q_OBJECT
public:
    TransferDialogModal(QString dialogId, QObject* hostBloc, QString fio, QString tarnId,
                        QWidget* parent = nullptr);

    QPlainTextEdit* messageField() const { return _message; }
    PrimaryButtonWithoutBg* sendButton() const { return _send; }
    CancelButtonWithoutBg* cancelButton() const { return _cancel; }
    bool isSendEnabled() const { return _isSendEnabled; }
    // The subtitle as shown: the receiving colleague named in it.
    QString subtitleText() const;

    // Set by transferDialogModal: the dialog's own overlay and the picker
    // sheet under it (none when opened elsewhere).
    void setOverlays(ModalOverlay* dialog, ModalOverlay* sheet);

    void onSend();
    void onCancel();

private:
    void _onTextChanged();

    QString _dialogId;
    QPointer<QObject> _hostBloc;
    QString _fio;
    QString _tarnId;
    bool _isSendEnabled = false;
    QString _text;
    QPlainTextEdit* _message = nullptr;
    PrimaryButtonWithoutBg* _send = nullptr;
    CancelButtonWithoutBg* _cancel = nullptr;
    QLabel* _subtitle = nullptr;
    QPointer<QWidget> _dialogOverlay;
    QPointer<QWidget> _sheetOverlay;
};

// Opens the dialog over the window of `context` (the pressed button) and
// returns at once.
ModalOverlay* transferDialogModal(QWidget* context, const QString& dialogId, QObject* hostBloc,
                                  const QString& fio, const QString& tarnId);

}  // namespace softdesk

#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace softdesk {

class VoIPBloc;

// The one action of an employee or department row of the contact book,
// from the book's mode: a blind transfer in the call screen's transfer
// picker, a dialog hand-over in the messenger's picker, else a call.
class TileActionButton : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString number;
        bool isTransferCall = false;
        bool closeOnCall = false;
        bool isTransferDialog = false;
        std::optional<bool> isTransferDialogDisabled;
        bool isDisabled = false;
        std::optional<QString> dialogId;
        std::optional<QString> tarnId;
        QString fio;
        QObject* hostBloc = nullptr;
    };

    TileActionButton(VoIPBloc* voip, Options options, QWidget* parent = nullptr);

    // The button it chose.
    QWidget* button() const { return _button; }

private:
    QWidget* _button;
};

}  // namespace softdesk

#pragma once

#include <QPointer>
#include <QString>
#include <QToolButton>

#include <optional>

namespace softdesk {

// Hands a messenger or SMS dialog over to an employee: opens the
// accompanying-message dialog (installed by the messenger through
// tile_routes). It is enabled only when not `isDisabled` (the user's own
// row) and both the dialog and the employee's manager id are known, and
// grey otherwise; for an employee without a manager id its tooltip says so.
class TileTransferDialogButton : public QToolButton {
    Q_OBJECT
public:
    static const char* const kNoMessengerText;

    TileTransferDialogButton(std::optional<QString> dialogId, std::optional<QString> tarnId, QString fio,
                             QObject* hostBloc, bool isDisabled, QWidget* parent = nullptr);

    bool acts() const;

private:
    void onPressed();

    std::optional<QString> _dialogId;
    std::optional<QString> _tarnId;
    QString _fio;
    QPointer<QObject> _hostBloc;
    bool _isDisabled;
};

}  // namespace softdesk

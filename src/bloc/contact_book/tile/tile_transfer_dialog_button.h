#pragma once

#include <QPointer>
#include <QString>
#include <QToolButton>

#include <optional>

namespace softdesk {

// Hands a messenger or SMS dialog over to an employee: opens the
// accompanying-message dialog (installed by the messenger through
// tile_routes). The icon is grey when `isDisabled`; a tap acts only when
// enabled and both the dialog and the employee's manager id are known.
class TileTransferDialogButton : public QToolButton {
    Q_OBJECT
public:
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

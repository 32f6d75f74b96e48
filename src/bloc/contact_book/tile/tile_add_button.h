#pragma once

#include "models/contact_book/client.h"

#include <QPointer>
#include <QString>
#include <QToolButton>

namespace softdesk {

// Adds `number` to an existing mini-CRM client through the client editor.
// The editor opens over the context given at creation, whatever the button
// is later moved to.
class TileAddButton : public QToolButton {
    Q_OBJECT
public:
    TileAddButton(QString number, bool crmIntegrationExists, Client client, QObject* hostBloc,
                  QWidget* hostContext, QWidget* parent = nullptr);

private:
    void onPressed();

    QString _number;
    bool _crmIntegrationExists;
    Client _client;
    QPointer<QObject> _hostBloc;
    QPointer<QWidget> _hostContext;
};

}  // namespace softdesk

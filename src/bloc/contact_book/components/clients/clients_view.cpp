/*
 * Keeps two pages in one stack, the search field over the client list and a notice for an empty
 * book, and chooses between them each time a state arrives. Both pages are built once in the
 * constructor, so a switch only changes which is shown. The list is handed each state too, even
 * while the notice covers it.
 */
#include "bloc/contact_book/components/clients/clients_view.h"

#include "base/app_logs.h"
#include "bloc/contact_book/components/clients/clients_filters_widget.h"
#include "bloc/contact_book/components/clients/clients_list_widget.h"
#include "ui/widgets/standard_pages.h"

#include <QCoreApplication>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace softdesk {

namespace {

const char* const kNoClientsText = QT_TRANSLATE_NOOP(
    "softdesk",
    "The list of clients is empty. Add the client to your Vexmoor project or contact the administrator.");

}  // namespace

ClientsView::ClientsView(ContactBookTabArgs args, QWidget* parent)
    : ContactBookTabView(parent), _args(std::move(args)) {
    setObjectName(QStringLiteral("ClientsView"));
    _stack = new QStackedLayout(this);
    _content = new QWidget(this);
    auto* column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _filters = new ClientsFilters(_args, _content);
    _filters->setContentsMargins(12, 0, 12, 0);
    column->addWidget(_filters);
    _list = new ClientsList(_args, _content);
    column->addWidget(_list, 1);
    _empty = new EmptyPage(QString::fromLatin1(kNoClientsText), this);
    _stack->addWidget(_content);
    _stack->addWidget(_empty);
}

bool ClientsView::showsEmptyPage() const { return _stack->currentWidget() == _empty; }

void ClientsView::setState(const ContactBookLoadedState& state) {
    log.d("ClientsView:setState");
    _state = state;
    // An absent contactBook counts as no clients. With totalItems 0, an empty search shows the
    // notice, while a search for "abc" keeps the content page.
    const bool hasClients = state.contactBook && state.contactBook->clientsData.totalItems != 0;
    // A search without result keeps the field (and its focus) on screen.
    _stack->setCurrentWidget(hasClients || !state.search.isEmpty() ? _content : _empty);
    _list->setState(state);
}

}  // namespace softdesk

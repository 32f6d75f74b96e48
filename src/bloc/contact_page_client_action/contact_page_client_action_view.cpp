/*
 * Shows the client editor and keeps its widgets in step with the controller: the constructor sends
 * a load event, and each state change lands in _onState, which brings up the loading page, the
 * form or an error page. What the user types lives in _rows, not in the widgets, so it outlasts
 * fields that are dropped and made again; _fields finds a row's widget by direction id, and
 * _deletedIds remembers removed directions. Validators and row edits end in _isSavedBtnDisabled,
 * which asks the controller to switch the save button. A save hands over _rows with a callback
 * that works without the page, and the saved state then closes the page.
 */
#include "bloc/contact_page_client_action/contact_page_client_action_view.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "base/task_helper.h"
#include "bloc/call/call_view.h"
#include "bloc/call_history/call_history_bloc.h"
#include "bloc/clients_on_site/clients_on_site_bloc.h"
#include "bloc/contact_book/contact_book_bloc.h"
#include "bloc/contact_page_client_action/contact_page_client_action_bloc.h"
#include "bloc/messenger/messenger_dialog_chat_bloc.h"
#include "bloc/voip/voip_bloc.h"
#include "repositories/telephony_data_store_repository.h"
#include "services/helpers/check_helpers.h"
#include "services/helpers/transformer_helper.h"
#include "ui/buttons/custom_button.h"
#include "ui/elements/list_separator.h"
#include "ui/form/contact_page_field.h"
#include "ui/helpers/popup_placement.h"
#include "ui/indicators/circular_indicator.h"
#include "ui/navigation/navigator.h"
#include "ui/notifications/snack_bar.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"
#include "ui/widgets/modal_overlay.h"
#include "ui/widgets/standard_pages.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace softdesk {

namespace {

// The macro only marks the text for extraction and leaves the English key in place; trKey looks it
// up when it is shown. The 5 is part of the text, so a change of kLimit needs new texts too.
const char* const kNumbersLimit = QT_TRANSLATE_NOOP("softdesk", "You can add up to 5 numbers to the contact");
const char* const kEmailsLimit = QT_TRANSLATE_NOOP("softdesk", "You can add up to 5 emails to the contact");
const char* const kMessengersLimit =
    QT_TRANSLATE_NOOP("softdesk", "You can add up to 5 messenger links to the contact");
// The labels the service gives its directions, shown translated.
[[maybe_unused]] const char* const kDirectionNames[] = {
    QT_TRANSLATE_NOOP("softdesk", "work"), QT_TRANSLATE_NOOP("softdesk", "home"),
    QT_TRANSLATE_NOOP("softdesk", "mobile"), QT_TRANSLATE_NOOP("softdesk", "other")};

// Lengths are QString sizes, and a text of exactly the minimum passes. kMinRow holds for phones,
// emails and messengers alike: a 9-character email is reported as too short before the email check
// is reached.
constexpr int kMinName = 2;
constexpr int kMinRow = 10;

// Takes the controller by value because a coroutine's parameters move into its frame: the
// ownership stays there across the suspension, while the view that gave it up can already be gone.
// A reference would dangle.
QCoro::Task<> closeAndRelease(std::unique_ptr<ContactPageClientActionBloc> bloc) {
    // The controller lives until its close has run.
    auto closeTask = bloc->close();
    co_await std::move(closeTask);
}

// Index of a kind in _sections, which is also the order of the sections on the form from top to
// bottom. Whatever is neither phone nor email shares the third one.
int indexOf(ClientContactType type) {
    switch (type) {
    case ClientContactType::phone: return 0;
    case ClientContactType::email: return 1;
    default: return 2;
    }
}

// A glyph drawn as an icon, for the kinds the kit has no picture of.
QIcon kindGlyph(const QString& glyph) { return glyphIcon(glyph, QColor::fromRgba(0xFF757575)); }

// The unique_ptr takes over the picture and frees it once its image is rendered. QIcon scales a
// pixmap down but not up, so an icon made here stays at 48 pixels at most.
QIcon pictureIcon(const QString& name, const QColor& color) {
    const std::unique_ptr<SvgPicture> picture(AppIcons::popupMenuIcon(name, color));
    return QIcon(QPixmap::fromImage(picture->render(QSize(48, 48))));
}

QIcon kindIcon(ClientContactType type) {
    const QColor grey = QColor::fromRgba(0xFF757575);
    switch (type) {
    case ClientContactType::phone: return kitIcon(QStringLiteral("call"), grey, 24);
    case ClientContactType::email: return kindGlyph(QStringLiteral("@"));
    default: return pictureIcon(QStringLiteral("send_message"), grey);
    }
}

QString hintOf(ClientContactType type) {
    switch (type) {
    case ClientContactType::phone: return QStringLiteral("Enter phone number");
    case ClientContactType::email: return QStringLiteral("Enter email address");
    case ClientContactType::messenger: return QStringLiteral("Enter messenger data");
    default: return QStringLiteral("Enter name");
    }
}

// Repeats the texts of hintOf, whose plain literals the extraction tool does not pick up. A hint
// changed there has to be changed here as well.
[[maybe_unused]] const char* const kHints[] = {
    QT_TRANSLATE_NOOP("softdesk", "Enter phone number"), QT_TRANSLATE_NOOP("softdesk", "Enter email address"),
    QT_TRANSLATE_NOOP("softdesk", "Enter messenger data"), QT_TRANSLATE_NOOP("softdesk", "Enter name")};

// Needs an openerBloc in every alternative of the arguments; a new alternative without one fails
// to compile. The explicit return type brings differing pointer types down to QObject*.
QObject* openerBlocOf(const ContactPageClientActionArgs& args) {
    return std::visit([](const auto& a) -> QObject* { return a.openerBloc; }, args);
}

}  // namespace

// Reduces the three kinds of arguments to one load event: adding brings a client id and the
// contact to add, editing an id alone, creating a ready client. The form and the error page are
// put into _stack later, when a state first calls for them.
ContactPageClientActionView::ContactPageClientActionView(ContactPageClientActionArgs args,
                                                         CorePageContext context, QWidget* opener,
                                                         QWidget* parent)
    : QWidget(parent), _args(std::move(args)), _context(context), _opener(opener) {
    setObjectName(QStringLiteral("ContactPageClientActionView"));
    std::optional<long long> clientId;
    std::optional<Client> templateClient;
    std::optional<ClientContact> contact;
    bool disabled = false;
    bool crm = false;
    if (const auto* add = std::get_if<AddContactPageClientActionArgs>(&_args)) {
        clientId = add->contactId;
        contact = add->contact;
        disabled = add->isDisabledSave;
        crm = add->crmIntegrationExists;
        _editTitle = true;
    } else if (const auto* edit = std::get_if<EditContactPageClientActionArgs>(&_args)) {
        clientId = edit->contactId;
        disabled = edit->isDisabledSave;
        crm = edit->crmIntegrationExists;
        _editTitle = true;
    } else if (const auto* create = std::get_if<CreateContactPageClientActionArgs>(&_args)) {
        clientId = create->client.id;
        templateClient = create->client;
        disabled = create->isDisabledSave;
        crm = create->crmIntegrationExists;
    }
    _bloc = std::make_unique<ContactPageClientActionBloc>(clientId, _context.events, _context.miniCrm,
                                                          _context.contactBook);

    _stack = new QStackedWidget();
    _loading = new LoadingView(_stack);
    _stack->addWidget(_loading);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SimplePage(
        _stack, _editTitle ? QStringLiteral("Edit contact") : QStringLiteral("Create new contact")));
    // Connected before the load event is added, so that no state it leads to is missed.
    connect(_bloc.get(), &BlocBase::stateChanged, this, [this] { _onState(); });
    followDisplay(this, [this] { _restyle(); });
    _bloc->add(ContactPageClientActionLoadEvent{_context.miniCrm, disabled, crm, templateClient, contact});
}

ContactPageClientActionView::~ContactPageClientActionView() {
    // Disconnected first, since closing the controller could still publish a state and _onState
    // would then run on a view that is being destroyed. After the move below _bloc is null.
    _bloc->disconnect(this);
    startTask(closeAndRelease(std::move(_bloc)), QStringLiteral("ContactPageClientActionView:dispose"));
}

[[maybe_unused]] static const char* const kTitles[] = {QT_TRANSLATE_NOOP("softdesk", "Edit contact"),
                                                       QT_TRANSLATE_NOOP("softdesk", "Create new contact")};

// Does nothing without an opener or a navigator for it. When the opener has no context to give,
// the page still opens, with a default CorePageContext.
void ContactPageClientActionView::route(QWidget* opener, const ContactPageClientActionArgs& args) {
    log.d("ContactPageClientActionView:route");
    Navigator* navigator = opener ? Navigator::of(opener) : nullptr;
    if (!navigator) return;
    const CorePageContext context = CallView::contextOf(opener).value_or(CorePageContext{});
    navigator->push(QStringLiteral("ContactPageClientActionView"),
                    new ContactPageClientActionView(args, context, opener));
}

QString ContactPageClientActionView::titleText() const {
    return trKey(_editTitle ? QStringLiteral("Edit contact") : QStringLiteral("Create new contact"));
}

// The number the editor was opened for, which the steps after a save report to the call engine. It
// comes from the arguments, so edits made in the form do not change it.
std::optional<QString> ContactPageClientActionView::number() const {
    if (const auto* add = std::get_if<AddContactPageClientActionArgs>(&_args)) return add->contact.value;
    if (const auto* edit = std::get_if<EditContactPageClientActionArgs>(&_args)) {
        if (edit->number.isEmpty()) return std::nullopt;
        return edit->number;
    }
    // Relies on create being the one alternative left; a fourth kind of arguments would make
    // std::get throw here.
    const auto& create = std::get<CreateContactPageClientActionArgs>(_args);
    if (auto phone = create.client.getMainPhone()) return phone->value;
    return std::nullopt;
}

ContactPageClientActionView::Section& ContactPageClientActionView::_section(ClientContactType type) {
    return _sections[indexOf(type)];
}

// Read from the layout rather than from _fields, so the list has the order shown on the page. It
// is empty before _buildForm has made the layouts.
QList<ContactPageField*> ContactPageClientActionView::rowFields(ClientContactType type) const {
    QList<ContactPageField*> out;
    const Section& s = _sections[indexOf(type)];
    if (!s.rows) return out;
    for (int i = 0; i < s.rows->count(); ++i)
        if (auto* f = qobject_cast<ContactPageField*>(s.rows->itemAt(i)->widget())) out << f;
    return out;
}

// Null for an id that has no field at the moment, which is how _syncSection tells the rows it
// still has to make.
ContactPageField* ContactPageClientActionView::rowField(long long id) const {
    auto it = _fields.find(id);
    return it == _fields.end() ? nullptr : it->second.data();
}

// Null while the section is full: _setAddArea swaps the button for the limit text and back, and
// addInfo is null in the opposite case.
QAbstractButton* ContactPageClientActionView::addButton(ClientContactType type) const {
    return _sections[indexOf(type)].addButton;
}

ErrorPage* ContactPageClientActionView::errorPage() const { return _error.data(); }

QLabel* ContactPageClientActionView::addInfo(ClientContactType type) const {
    return _sections[indexOf(type)].info;
}

void ContactPageClientActionView::_onState() {
    // A copy, so that the pointers taken into it below stay valid even if the controller moves on
    // to another state meanwhile.
    const ContactPageClientActionState state = _bloc->state();
    // Each published state differs from the one before (the controller
    // publishes no equal state), so the one-time alerts run once per change.
    if (const auto* loaded = std::get_if<ContactPageClientActionLoadedState>(&state)) {
        // Compared before _showLoaded, which stores the new number in _shownLoad. Edits keep the
        // load number, so the limit alert does not return each time a row or the button changes.
        const bool newLoad = loaded->load != _shownLoad;
        _showLoaded(*loaded, newLoad);
        if (newLoad && loaded->isSnackBarAlert &&
            std::holds_alternative<AddContactPageClientActionArgs>(_args)) {
            QPointer<ContactPageClientActionView> self(this);
            // Put off to the next turn of the event loop, when this state has been handled and the
            // form is the current page.
            QTimer::singleShot(0, this, [self] {
                if (self) SnackBarAlert::show(self, trKey(QString::fromLatin1(kNumbersLimit)));
            });
        }
    } else if (const auto* saved = std::get_if<ContactPageClientActionSavedState>(&state)) {
        _stack->setCurrentWidget(_loading);
        // Closing takes away this route and perhaps the opener's page as well, so it must run at
        // most once for a page, however many saved states arrive.
        if (!_afterSaveDone) {
            _afterSaveDone = true;
            _afterSave(saved->client);
        }
    } else if (const auto* error = std::get_if<ContactPageClientActionErrorState>(&state)) {
        // Not deleted on the spot, because its own retry may be what led here and its code could
        // still be running.
        if (_error) _error->deleteLater();
        QPointer<ContactPageClientActionBloc> bloc = _bloc.get();
        MiniCrmRepository* repository = _context.miniCrm;
        _error = new ErrorPage(QString::fromLatin1(ErrorPage::kLoadErrorText), [bloc, repository] {
            // The guarded pointer and the check are needed because the error page can outlast the
            // controller: the destructor gives _bloc away first, and the child widgets are
            // destroyed after it.
            if (bloc && !bloc->isClosed())
                bloc->add(ContactPageClientActionLoadEvent{repository, true, true});
        });
        _error->setHosts(_bloc->addresses());
        _stack->addWidget(_error);
        _stack->setCurrentWidget(_error);
        const QString text = error->message;
        QPointer<ContactPageClientActionView> self(this);
        QTimer::singleShot(0, this, [self, text] {
            if (self) SnackBarAlert::show(self, text);
        });
    } else {
        _stack->setCurrentWidget(_loading);
    }
    _previousKind = int(state.index());
}

// The form is built at the first loaded state and reused from then on. The client's name is filled
// in at that moment alone, so later states, reloads included, do not overwrite the typed one.
void ContactPageClientActionView::_showLoaded(const ContactPageClientActionLoadedState& state, bool newLoad) {
    const Client& client = state.client;
    // A _shownLoad of 0 means that nothing has been shown yet. With 0 stored, load 1 is the first
    // show and returns early below; load 2 after it is a reload and goes on to restore the user's
    // edits.
    const bool reload = newLoad && _shownLoad != 0;
    if (!_form) {
        _form = _buildForm();
        _name->field()->setText(client.fullName);
    }
    // A row the user deleted stays deleted, also when the client read again
    // (after a failed save) still lists its direction.
    const auto kept = [this](const std::vector<ClientContact>& directions) {
        std::vector<ClientContact> out;
        for (const ClientContact& d : directions)
            if (!_deletedIds.count(d.id)) out.push_back(d);
        return out;
    };
    _syncSection(ClientContactType::phone, kept(client.contactDirections.phones));
    _syncSection(ClientContactType::email, kept(client.contactDirections.emails));
    _syncSection(ClientContactType::messenger, kept(client.contactDirections.messengers));
    _save->setEnabled(!state.isDisabledSaveBtn);
    _shownLoad = state.load;
    _stack->setCurrentWidget(_form);
    if (!reload) return;
    // A reload (after a failed save) keeps what was typed: the name and
    // every row. Rows the client read again does not list (added before
    // the save) are shown again with their text; directions it lists that
    // the user deleted go again.
    std::vector<long long> listed;
    // Say the rows were 12, 15 and the new -1, the user deleted 15, and the service lists 12 and
    // 15. Then 12 stays, 15 gets a remove event and -1 an add event. _syncSection has just dropped
    // the field of -1, but its _rows entry is still there, so the field is made again with its
    // typed text once a state lists it.
    for (const auto* list : {&client.contactDirections.phones, &client.contactDirections.emails,
                             &client.contactDirections.messengers})
        for (const ClientContact& c : *list) {
            listed.push_back(c.id);
            if (_deletedIds.count(c.id))
                _bloc->add(ContactPageClientActionRemoveDirectionEvent{c.id, c.type});
        }
    for (const TextFieldData& row : _rows) {
        if (std::find(listed.begin(), listed.end(), row.id) != listed.end()) continue;
        ClientContact contact;
        contact.id = row.id;
        contact.type = row.type;
        contact.name = row.name;
        // The current text, since the fields write every change into the controller; initialValue
        // would bring back what was there before the edit.
        contact.value = row.controller->text;
        contact.isNew = row.isNew;
        contact.iri = row.iri;
        _bloc->add(ContactPageClientActionAddNewDirectionEvent{contact});
    }
    // A reload starts with the button disabled; the restored form decides.
    _isSavedBtnDisabled();
}

// Makes the frame alone: the name, three sections with empty row layouts and add areas, and the
// save button. It must run before _syncSection and _setAddArea, which fill those layouts without
// checking for them. The scroll area is what it returns, so _form is that and not the content
// inside it.
QWidget* ContactPageClientActionView::_buildForm() {
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("ContactPageClientActionForm"));
    content->setAttribute(Qt::WA_StyledBackground, true);
    content->setStyleSheet(QStringLiteral("#ContactPageClientActionForm { background: white; }"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 10, 16, 16);
    column->setSpacing(6);
    _name = new ContactPageField(
        QStringLiteral("Full name"), kitIcon(QStringLiteral("person"), QColor(0xFF757575), 24), QString(),
        QStringLiteral("Enter name"), [this](const QString& text) { return _validateName(text); }, nullptr,
        false, false, 50, content);
    _name->setObjectName(QStringLiteral("fullNameField"));
    column->addWidget(_name);
    for (int i = 0; i < 3; ++i) {
        if (i > 0) column->addWidget(SectionDivider(content));
        Section& s = _sections[i];
        s.rows = new QVBoxLayout();
        s.rows->setSpacing(4);
        column->addLayout(s.rows);
        s.addArea = new QWidget(content);
        auto* area = new QHBoxLayout(s.addArea);
        area->setContentsMargins(0, 0, 0, 0);
        column->addWidget(s.addArea);
    }
    column->addSpacing(12);
    _save = new PrimaryButton(
        trKey("Save contact"), [this] { _onSave(); }, 200, 48, true, styles::getFontSizeLarge(), 400,
        content);
    _save->setObjectName(QStringLiteral("saveContactButton"));
    column->addWidget(_save, 0, Qt::AlignHCenter);
    column->addStretch(1);
    auto* scroll = new ScrollBarWidget(content);
    scroll->setObjectName(QStringLiteral("ContactPageClientActionScroll"));
    // The content paints its own white; this keeps whatever part of the viewport it does not cover
    // white too.
    scroll->viewport()->setAutoFillBackground(true);
    {
        QPalette palette = scroll->viewport()->palette();
        palette.setColor(QPalette::Window, Qt::white);
        scroll->viewport()->setPalette(palette);
    }

    _stack->addWidget(scroll);
    return scroll;
}

// Texts that the code passes as plain literals, gathered so that the extraction tool finds them. A
// text changed at its place of use has to be changed here too.
[[maybe_unused]] static const char* const kFormTexts[] = {
    QT_TRANSLATE_NOOP("softdesk", "Full name"),         QT_TRANSLATE_NOOP("softdesk", "Save contact"),
    QT_TRANSLATE_NOOP("softdesk", "Add new number"),    QT_TRANSLATE_NOOP("softdesk", "Add new email"),
    QT_TRANSLATE_NOOP("softdesk", "Add new messenger"), QT_TRANSLATE_NOOP("softdesk", "Delete"),
    QT_TRANSLATE_NOOP("softdesk", "Can't be blank"),    QT_TRANSLATE_NOOP("softdesk", "Value is too short"),
    QT_TRANSLATE_NOOP("softdesk", "Invalid format")};

// Brings the section's fields to the number and order of `directions` and touches only those that
// differ, so a field that stays keeps its text and cursor while the user types.
void ContactPageClientActionView::_syncSection(ClientContactType type,
                                               const std::vector<ClientContact>& directions) {
    Section& s = _section(type);
    std::vector<long long> wanted;
    for (const ClientContact& d : directions)
        wanted.push_back(d.id);
    // Fields of directions no longer listed go.
    for (int i = s.rows->count() - 1; i >= 0; --i) {
        // Walked from the last index down, because a removal shifts the ones after it and a
        // forward walk would skip a field. The id is read back from the property that _makeRow
        // sets.
        QWidget* w = s.rows->itemAt(i)->widget();
        const long long id = w ? w->property("directionId").toLongLong() : 0;
        if (w && std::find(wanted.begin(), wanted.end(), id) == wanted.end()) {
            s.rows->removeWidget(w);
            // Only the widget's entry goes. The one in _rows stays, with the typed text, until
            // deleteRow takes it out; a reload depends on that. deleteLater is used because the
            // field's own menu may have started the removal.
            _fields.erase(id);
            w->deleteLater();
        }
    }
    for (int i = 0; i < int(directions.size()); ++i) {
        const ClientContact& d = directions[i];
        QPointer<ContactPageField> field = rowField(d.id);
        if (!field) {
            // addRow has already stored its row under the negative id, and a field made again
            // after a reload finds its typed text here. Without this lookup the row would be
            // doubled and would start from the service's value.
            auto row = std::find_if(_rows.begin(), _rows.end(),
                                    [&](const TextFieldData& r) { return r.id == d.id; });
            if (row == _rows.end()) {
                TextFieldData made;
                made.controller->text = d.value;
                made.id = d.id;
                made.type = d.type;
                made.name = d.name;
                // A direction without an iri counts as new here, whatever its own isNew says.
                made.isNew = !d.iri.has_value();
                made.initialValue = d.value;
                made.iri = d.iri;
                _rows.push_back(made);
                // Taken again from the end, because push_back may have moved the vector's storage
                // and left the old iterator invalid.
                row = _rows.end() - 1;
            }
            field = _makeRow(d, *row);
            _fields[d.id] = field;
        }
        // A field just made has index -1, so it is inserted at i; removing it first does nothing.
        // One already in its place is left alone, and going upwards from 0 means that the
        // positions before i are final.
        if (s.rows->indexOf(field) != i) {
            s.rows->removeWidget(field);
            s.rows->insertWidget(i, field);
        }
    }
    _setAddArea(type, int(directions.size()));
}

// `row` refers into _rows, which later additions and removals may move, so no lambda here captures
// it. The validator and the delete action keep the id and look the row up again; the text handler
// keeps the controller pointer.
ContactPageField* ContactPageClientActionView::_makeRow(const ClientContact& direction, TextFieldData& row) {
    const long long id = direction.id;
    const ClientContactType type = direction.type;
    auto* menu = new QToolButton();
    menu->setObjectName(QStringLiteral("rowMenu"));
    menu->setAutoRaise(true);
    menu->setIcon(kitIcon(QStringLiteral("more_vert"), QColor(0xFF757575), 24));
    menu->setPopupMode(QToolButton::InstantPopup);
    menu->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    menu->setCursor(Qt::PointingHandCursor);
    auto* items = new QMenu(menu);
    QAction* remove =
        items->addAction(pictureIcon(QStringLiteral("delete"), QColor(0xFF979797)), trKey("Delete"));
    keepMenuInWindow(items);
    menu->setMenu(items);
    auto* field = new ContactPageField(
        direction.name.toLower(), kindIcon(type), row.controller->text, hintOf(type),
        [this, id](const QString& text) { return _validateRow(id, text); }, menu, true, row.isNew, 50);
    field->setProperty("directionId", id);
    field->setObjectName(QStringLiteral("directionField"));
    connect(remove, &QAction::triggered, this, [this, id, type] { deleteRow(id, type); });
    // This is what keeps _rows current: the save, the restore after a reload and the row checks
    // for the button read the controller's text, not the widget.
    connect(field, &ContactPageField::textChanged, this,
            [controller = row.controller](const QString& text) { controller->text = text; });
    return field;
}

// areaCount remembers which content is up, 0 for the button and 1 for the limit text, and nothing
// is rebuilt while it stays the same. With a limit of 5, going from 3 to 4 rows changes nothing,
// going from 4 to 5 swaps the button for the text, and going back to 4 swaps it again.
void ContactPageClientActionView::_setAddArea(ClientContactType type, int count) {
    Section& s = _section(type);
    const bool full = count >= kLimit;
    const int shownState = full ? 1 : 0;
    if (s.areaCount == shownState) return;
    s.areaCount = shownState;
    auto* area = static_cast<QHBoxLayout*>(s.addArea->layout());
    // takeAt hands the layout item over, so it is deleted here; its widget is a separate object,
    // and the stretch has none. The widget goes by deleteLater, as the add button may still be
    // inside the click that filled the section.
    while (QLayoutItem* item = area->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    if (!full) {
        const char* key = type == ClientContactType::phone   ? "Add new number"
                          : type == ClientContactType::email ? "Add new email"
                                                             : "Add new messenger";
        auto* button = new QPushButton(kitIcon(QStringLiteral("add_call"), styles::kGreen, 24),
                                       trKey(QString::fromLatin1(key)), s.addArea);
        button->setIcon(kindGlyph(QStringLiteral("+")));
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setObjectName(QStringLiteral("addDirectionButton"));
        button->setFont(styles::font("Roboto", styles::getFontSizeMedium()));
        button->setStyleSheet(
            QStringLiteral("QPushButton { color: #4BAE50; text-align: left; border: none; "
                           "padding: 6px 0; }"));
        connect(button, &QPushButton::clicked, this, [this, type] { addRow(type); });
        area->addWidget(button);
        area->addStretch(1);
        s.addButton = button;
        // The other pointer is cleared because its widget was given to deleteLater above, and the
        // accessors would otherwise hand out a dangling pointer.
        s.info = nullptr;
    } else {
        const char* key = type == ClientContactType::phone   ? kNumbersLimit
                          : type == ClientContactType::email ? kEmailsLimit
                                                             : kMessengersLimit;
        auto* icon = new QLabel(s.addArea);
        icon->setPixmap(kitIcon(QStringLiteral("info"), styles::kGrey, 20).pixmap(20, 20));
        area->addWidget(icon);
        auto* text = new QLabel(trKey(QString::fromLatin1(key)), s.addArea);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setObjectName(QStringLiteral("directionLimitInfo"));
        text->setFont(styles::font("Roboto", styles::getFontSizeSmall()));
        text->setStyleSheet(QStringLiteral("color: #979797;"));
        area->addWidget(text, 1);
        s.info = text;
        s.addButton = nullptr;
    }
}

// Returns the message to show, empty for a valid name, with the first failed check winning: an
// empty text is blank, one character is too short, and from two on the format decides. Each run
// also works out the save button again.
QString ContactPageClientActionView::_validateName(const QString& text) {
    QString message;
    if (text.isEmpty()) {
        message = trKey("Can't be blank");
    } else if (text.size() < kMinName) {
        message = trKey("Value is too short");
    } else if (!checkContactNameIsValid(text)) {
        message = trKey("Invalid format");
    }
    _isSavedBtnDisabled();
    return message;
}

// Finds the row by id at each call. A field whose row is already deleted gets no message and
// leaves the button alone, since its text no longer counts for the save.
QString ContactPageClientActionView::_validateRow(long long id, const QString& text) {
    auto row = std::find_if(_rows.begin(), _rows.end(), [&](const TextFieldData& r) { return r.id == id; });
    if (row == _rows.end()) return {};
    row->hasError = false;
    QString message;
    if (text.isEmpty()) {
        message = trKey("Can't be blank");
    } else if (text.size() < kMinRow) {
        message = trKey("Value is too short");
    } else {
        bool valid = true;
        switch (row->type) {
        case ClientContactType::phone: valid = checkNumberIsValid(text); break;
        case ClientContactType::email: valid = checkIsEmail(text); break;
        default: valid = checkStringIsValid(text); break;
        }
        if (!valid) message = trKey("Invalid format");
    }
    // Stored before the button is worked out, because _isSavedBtnDisabled reads this flag from the
    // row.
    row->hasError = !message.isEmpty();
    _isSavedBtnDisabled();
    return message;
}

// Works out whether saving is blocked, by the caller, the name, an empty list of rows or a row
// that fails, and asks the controller for that value if need be. The button itself changes when
// the new state comes back through _showLoaded. Emails are checked here even if untouched; a
// stored phone whose validator has not run has no error flag and passes as long as it is not
// empty.
bool ContactPageClientActionView::_isSavedBtnDisabled(bool isDisabled) {
    // _name is null until _buildForm has stored the field; the empty name used then counts as
    // blocking.
    const QString name = _name ? _name->text() : QString();
    const bool nameBlocks = name.size() < kMinName || !checkContactNameIsValid(name);
    bool disabled = isDisabled || nameBlocks || _rows.empty();
    // The fields that keep the button disabled; each says why (a text the
    // user has not touched, such as a stored address, too).
    QList<QPointer<ContactPageField>> blocking;
    if (nameBlocks) blocking << QPointer<ContactPageField>(_name);
    // The rows are looked at only when nothing else blocks yet, and the first failing one ends the
    // search, so the user is told about one row at a time.
    if (!disabled) {
        for (const TextFieldData& row : _rows) {
            const QString& text = row.controller->text;
            if (row.hasError || text.isEmpty() ||
                (row.type == ClientContactType::email && !checkIsEmail(text))) {
                disabled = true;
                blocking << QPointer<ContactPageField>(rowField(row.id));
                break;
            }
        }
    }
    // validate() runs the field's validator, which calls this method again; the flag makes that
    // inner call skip the block and so ends the recursion. Empty fields are passed over, so a row
    // just added does not complain before the user has typed, and a message already shown is not
    // asked for twice.
    if (!_explaining) {
        _explaining = true;
        for (const QPointer<ContactPageField>& field : blocking)
            if (field && !field->text().isEmpty() && field->errorText().isEmpty()) field->validate();
        _explaining = false;
    }
    const auto* loaded = std::get_if<ContactPageClientActionLoadedState>(&_bloc->state());
    // Compared with what was last asked too: a keystroke may undo the one
    // before it while that one's event still waits.
    if (loaded &&
        (disabled != loaded->isDisabledSaveBtn || _requestedDisabled.value_or(disabled) != disabled)) {
        // Say the button is enabled and a keystroke breaks the name: true is asked for. The next
        // keystroke mends it before that event has run, so false equals the state still shown, yet
        // differs from the true last asked for, and is sent as well. Without this memory the
        // button would end up disabled over a valid form.
        _requestedDisabled = disabled;
        _bloc->add(ContactPageClientActionDisabledSaveBtnEvent{disabled});
    }
    return disabled;
}

void ContactPageClientActionView::addRow(ClientContactType type) {
    log.d("ContactPageClientActionView:addRow");
    ClientContact contact;
    contact.id = _bloc->newDirectionId();
    contact.type = type;
    contact.name = QStringLiteral("work");
    contact.isNew = true;
    TextFieldData row;
    row.id = contact.id;
    row.type = type;
    row.name = contact.name;
    row.isNew = true;
    // Stored before the event goes out, so that _syncSection finds this entry when the new
    // direction is listed and does not make another. Both carry the same negative id.
    _rows.push_back(row);
    _bloc->add(ContactPageClientActionAddNewDirectionEvent{contact});
    // Forced to true because the new row is empty; its validator takes over once the user types.
    _isSavedBtnDisabled(true);
}

// Three places have to forget the row: the controller's client through the event, _rows so that
// the save leaves it out, and _deletedIds so that a client read again does not bring it back.
void ContactPageClientActionView::deleteRow(long long id, ClientContactType type) {
    log.d("ContactPageClientActionView:deleteRow " + QString::number(id));
    _bloc->add(ContactPageClientActionRemoveDirectionEvent{id, type});
    _deletedIds.insert(id);
    std::erase_if(_rows, [id](const TextFieldData& r) { return r.id == id; });
    // Comes after the erase, since an empty or faulty row still in _rows would keep the button
    // disabled. Deleting the last row leaves _rows empty, which disables it too.
    _isSavedBtnDisabled();
}

void ContactPageClientActionView::_onSave() {
    log.d("ContactPageClientActionView:_onSave");
    const auto* loaded = std::get_if<ContactPageClientActionLoadedState>(&_bloc->state());
    // The state is asked as well as the button, because a click can arrive when the page is no
    // longer in its loaded state.
    if (!loaded || loaded->isDisabledSaveBtn) return;
    // The event gets its own copy of the list, and _rows stays behind: if the save fails, the
    // reload restores the form from it.
    _bloc->add(ContactPageClientActionSaveEvent{_rows, loaded->client.id, _name->text(), _afterSaveSteps()});
}

// Everything the callback needs is worked out now and captured by value or as a guarded pointer;
// `this` must stay out of it. The telephony repository is a plain pointer, so it has to outlive
// the save.
std::function<void(const Client&)> ContactPageClientActionView::_afterSaveSteps() const {
    // What the save tells the call engine and the opener does not need this
    // page: the user may leave it before the service answers.
    const std::optional<QString> n = number();
    const QString digits = n ? TransformerHelper::clearedPhoneNumber(*n) : QString();
    QPointer<VoIPBloc> voip = _context.voip;
    TelephonyDataStoreRepository* telephony = _context.telephony;
    QPointer<QObject> opener = openerBlocOf(_args);
    std::function<void(const Client&)> onSaved;
    if (const auto* edit = std::get_if<EditContactPageClientActionArgs>(&_args)) onSaved = edit->onSaved;
    return [n, digits, voip, telephony, opener, onSaved](const Client& saved) {
        log.d("ContactPageClientActionView:afterSave");
        if (voip && !voip->isClosed()) voip->add(SetClientNameToCallVoIPEvent{digits, saved.fullName});
        // Called ahead of the opener check, so whoever asked for the edit hears of the save even
        // when the opener is gone.
        if (onSaved) onSaved(saved);
        if (!opener) return;
        if (dynamic_cast<VoIPBloc*>(opener.data())) {
            if (n && telephony) {
                // Read, changed in three fields and written back, so that the rest of what is
                // stored for the number survives.
                TelephonyData data = telephony->getTelephonyData(*n);
                data.name = saved.fullName;
                data.crmId = saved.id;
                data.organizations = saved.organizations.getNames();
                telephony->setTelephonyData(*n, data);
            }
        } else if (auto* history = dynamic_cast<CallHistoryBloc*>(opener.data())) {
            if (!history->isClosed()) history->add(CallHistoryLoadEvent{});
        } else if (auto* visitors = dynamic_cast<ClientsOnSiteBloc*>(opener.data())) {
            if (!visitors->isClosed()) visitors->add(ClientsOnSiteLoadEvent{});
        } else if (auto* chat = dynamic_cast<MessengerDialogChatBloc*>(opener.data())) {
            // The chat looks its client up again to show the saved one.
            if (!chat->isClosed()) chat->add(MessengerDialogChatLoadEvent{true, true, std::nullopt});
        }
    };
}

// Decides whether the page beneath goes too. An opener that is the contact book stays open; any
// other closes after adding to a client, and after creating one unless it is a chat. After an
// edit, or without an opener, the editor alone closes.
void ContactPageClientActionView::_afterSave(const Client&) {
    log.d("ContactPageClientActionView:_afterSave");
    bool closeOpener = false;
    if (QObject* opener = openerBlocOf(_args)) {
        const bool fromBook = dynamic_cast<ContactBookBloc*>(opener) != nullptr;
        const bool fromChat = dynamic_cast<MessengerDialogChatBloc*>(opener) != nullptr;
        // A chat stays open under a client made from it.
        const bool adding = std::holds_alternative<AddContactPageClientActionArgs>(_args);
        const bool creating = std::holds_alternative<CreateContactPageClientActionArgs>(_args);
        closeOpener = !fromBook && (adding || (creating && !fromChat));
    }
    QPointer<ContactPageClientActionView> self(this);
    QPointer<QWidget> openerWidget = _opener;
    // Run from the event loop and not from inside _onState, because removing the route may destroy
    // the view that is still handling its state.
    QTimer::singleShot(0, this, [self, openerWidget, closeOpener] {
        if (!self) return;
        // Looked up before the removal, after which the view may no longer lead to its navigator.
        QPointer<Navigator> navigator = Navigator::of(self);
        if (!navigator) return;
        navigator->removeRoute(self);
        if (!closeOpener) return;
        // The sheet the editor was opened from, else the page under it.
        for (QWidget* w = openerWidget; w; w = w->parentWidget()) {
            if (auto* sheet = qobject_cast<ModalOverlay*>(w)) {
                sheet->close();
                return;
            }
        }
        // Reached when the opener is not inside a sheet or its widget is gone. The editor's own
        // route has been removed by now, so the pop takes the page that was under it.
        if (navigator->canPop()) navigator->pop();
    });
}

// May be called before the form exists, hence the check of _name. The name field is not in
// _fields, as it has no direction id, and so is restyled separately.
void ContactPageClientActionView::_restyle() {
    if (_name) _name->restyle();
    for (auto& [id, field] : _fields)
        if (field) field->restyle();
}

}  // namespace softdesk

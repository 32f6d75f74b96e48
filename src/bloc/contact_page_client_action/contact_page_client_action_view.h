#pragma once

#include "bloc/contact_book/tile/tile_routes_view.h"
#include "bloc/core/view/core_page_context.h"
#include "models/contact_book/text_field_data.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QAbstractButton;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace softdesk {

class ContactPageClientActionBloc;
class ContactPageField;
class ErrorPage;
struct ContactPageClientActionLoadedState;

// The client editor: the full name and up to 5 phones, 5 e-mail addresses
// and 5 messenger links, each checked as the user types; "Save contact"
// saves through the controller, then the call engine and the opener learn
// the saved name and the page closes.
class ContactPageClientActionView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLimit = 5;

    ContactPageClientActionView(ContactPageClientActionArgs args, CorePageContext context, QWidget* opener,
                                QWidget* parent = nullptr);
    ~ContactPageClientActionView() override;

    // Pushes the editor named "ContactPageClientActionView" over the
    // navigator of `opener`, whose shell gives it its repositories.
    static void route(QWidget* opener, const ContactPageClientActionArgs& args);

    ContactPageClientActionBloc* bloc() const { return _bloc.get(); }
    QString titleText() const;
    ContactPageField* nameField() const { return _name; }
    // The rows of one kind on screen, in order.
    QList<ContactPageField*> rowFields(ClientContactType type) const;
    ContactPageField* rowField(long long id) const;
    // The add button of a kind; none while the kind is full.
    QAbstractButton* addButton(ClientContactType type) const;
    // The info line of a full kind; none while there is room.
    QLabel* addInfo(ClientContactType type) const;
    QPushButton* saveButton() const { return _save; }
    ErrorPage* errorPage() const;
    const std::vector<TextFieldData>& rows() const { return _rows; }
    // As the row's Delete item does.
    void deleteRow(long long id, ClientContactType type);
    // As the add button of `type` does.
    void addRow(ClientContactType type);

    // The number of the call or chat the editor was opened for.
    std::optional<QString> number() const;

private:
    struct Section {
        QVBoxLayout* rows = nullptr;
        QWidget* addArea = nullptr;
        QPointer<QAbstractButton> addButton;
        QPointer<QLabel> info;
        int areaCount = -1;
    };

    void _onState();
    void _showLoaded(const ContactPageClientActionLoadedState& state, bool newLoad);
    QWidget* _buildForm();
    void _syncSection(ClientContactType type, const std::vector<ClientContact>& directions);
    ContactPageField* _makeRow(const ClientContact& direction, TextFieldData& row);
    void _setAddArea(ClientContactType type, int count);
    QString _validateName(const QString& text);
    QString _validateRow(long long id, const QString& text);
    // The save button's rule; tells the controller when its flag changes.
    bool _isSavedBtnDisabled(bool isDisabled = false);
    void _onSave();
    // The steps after a save that run whether or not the page is still open.
    std::function<void(const Client&)> _afterSaveSteps() const;
    // Closes the page (and the opener where the flow asks for it).
    void _afterSave(const Client& saved);
    void _restyle();
    Section& _section(ClientContactType type);

    ContactPageClientActionArgs _args;
    CorePageContext _context;
    QPointer<QWidget> _opener;
    std::unique_ptr<ContactPageClientActionBloc> _bloc;
    bool _editTitle = false;
    QStackedWidget* _stack = nullptr;
    QWidget* _loading = nullptr;
    QWidget* _form = nullptr;
    QPointer<ErrorPage> _error;
    ContactPageField* _name = nullptr;
    Section _sections[3];
    QPushButton* _save = nullptr;
    std::vector<TextFieldData> _rows;
    // The directions whose rows the user deleted.
    std::set<long long> _deletedIds;
    std::map<long long, QPointer<ContactPageField>> _fields;
    int _shownLoad = 0;
    std::optional<int> _previousKind;
    bool _afterSaveDone = false;
    // The last value asked of the controller: its events run later, so the
    // state may not show it yet.
    std::optional<bool> _requestedDisabled;
    // The save rule is showing why a field blocks the button (that field's
    // validator runs the rule again).
    bool _explaining = false;
};

}  // namespace softdesk
